// A ZARA device: it ranges with a set of peer devices and reports its distance to each of them,
// and it answers the text commands with which the program reads and writes its settings.
//
// Commands come in frames of type 2 as text lines ("GETCFG\r\n", "setcfg 7 1 20 1111 1 33\r\n");
// the keyword is read without regard to letter case. Replies go back in frames of type 2 as text
// without a line end (with CR LF when replyCrLf is set), in the devices' formats:
//   GETVER            -> "getver <software> <hardware>"
//   GETCFG            -> "getcfg <id> <role> <capacity> <network> <pa> <power>"
//   GETANTD           -> "getAntD <antenna delay>"
//   GETMPARA          -> "getmpara <production code> <production time>"
//   setcfg a b c d e f-> stores the six values, answers as GETCFG
//   setAntD n         -> stores the delay, answers as GETANTD
//   save              -> "save ok"
//   restore           -> back to the factory settings, "restore ok"
// Anything else gets no answer. A set command with the wrong number of values is refused
// without an answer, so the program's command is retried and finally fails.
//
// Distance reports are frames of type 113 (a 216-byte record): the device's own id, then one
// entry per peer (peer word and distance in centimetres), at most 20.
#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QObject>
#include <QVector>

#include <cstdint>

#include "DeviceSim.h"

class QTimer;

namespace devsim {

// One peer the device ranges with.
struct ZaraPeer {
    uint32_t id = 0;         // 0 marks an unused entry
    uint16_t distanceCm = 0;
    uint8_t type = 0;        // 0 learning board, 1 wristband, other remote control
    uint8_t mode = 0;        // 1 anchor, other tag
};

// What the device holds, as the texts its replies carry; a test may put any text here, also
// values that the program's widgets cannot show.
struct ZaraSettings {
    QByteArray id = "7";
    QByteArray role = "1";
    QByteArray cap = "20";
    QByteArray net = "1111";
    QByteArray pa = "1";
    QByteArray rssi = "33";
    QByteArray antDelay = "3070";
    QByteArray software = "V1.2";
    QByteArray hardware = "H3.4";
    QByteArray productCode = "abc123";
    QByteArray productTime = "2024-05-06";
};

class ZaraDeviceRole : public QObject, public Role {
    Q_OBJECT

public:
    explicit ZaraDeviceRole(uint32_t ownId = 1, QObject* parent = nullptr);
    ~ZaraDeviceRole() override;

    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    // The settings the device holds now; restore brings back factory().
    ZaraSettings settings;
    static ZaraSettings factory() { return ZaraSettings(); }
    // While false the device takes commands (and records them) but never answers.
    bool answering = true;

    // The answer to one command text, with what it changes applied; empty when there is none.
    QByteArray replyTo(const QByteArray& command);
    // Every command text received, in order, without its line end.
    const QList<QByteArray>& commands() const { return m_commands; }

    uint32_t ownId() const { return m_ownId; }
    void setPeers(const QVector<ZaraPeer>& peers) { m_peers = peers; }
    const QVector<ZaraPeer>& peers() const { return m_peers; }
    // The record of the next report: the first 20 peers.
    zara_position_t positionRecord() const;
    // Sends one report.
    bool report(DeviceSim& sim);
    // Sends a report now and then every `intervalMs` until stopReports().
    void startReports(DeviceSim& sim, int intervalMs);
    void stopReports();
    int reportsSent() const { return m_reports; }

signals:
    void commandReceived(QByteArray command);

private:
    QByteArray configReply() const;

    uint32_t m_ownId;
    QVector<ZaraPeer> m_peers;
    QList<QByteArray> m_commands;
    QTimer* m_timer = nullptr;
    uint32_t m_clock = 0;
    uint32_t m_sn = 0;
    int m_reports = 0;
};

// The device as a program: "uwb-devsim zara --pty [--id N] [--peers id:cm[:type[:mode]],...]
// [--interval ms] [--silent] [--timeout S]". Prints the path of the pseudo-terminal the program
// opens as its serial port, reports the peers' distances every interval and answers the settings
// commands until it is stopped or the time given has passed. Returns the exit status.
QList<QCommandLineOption> zaraDeviceOptions();
int runZaraDevice(const QStringList& arguments);

} // namespace devsim
