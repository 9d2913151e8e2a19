// A TWR anchor network that answers the anchor self-positioning command.
//
// The PC sends "anchPos <period> <antenna delay> <id0> ... <id7>\r\n" in a frame of type 2.
// A non-zero period starts the anchors' mutual ranging: the simulator then sends one
// anchor-distance frame (type 80) at once and another every interval until a command
// with period 0 stops it. The ranges come from the anchors' known places, rounded to
// centimetres; places without an anchor (-1, or an id the simulator does not know) read 0.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QVector>

#include <cstdint>

#include "FrameBuilder.h"

class QSocketNotifier;
class QTimer;

namespace devsim {

// One type-80 payload as a device lays it out (215 bytes).
struct AncPositionRecord {
    uint32_t timer = 0;
    uint16_t anc_addr16 = 0;
    uint8_t tag_sn = 0;
    uint64_t ancMac[8] = {};
    uint16_t ancId[8] = {};
    uint16_t dist[8][8] = {}; // centimetres
};
QByteArray ancPositionPayload(const AncPositionRecord& r);

// What a device read from one "anchPos" command.
struct AnchPosCommand {
    bool valid = false;
    int period = 0;
    int antennaDelay = 0;
    int ids[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
// Parses the text of the command; valid is false unless it has the keyword and ten integers.
AnchPosCommand parseAnchPosCommand(const QByteArray& text);

class AnchPosSim : public QObject {
    Q_OBJECT

public:
    explicit AnchPosSim(QObject* parent = nullptr);
    ~AnchPosSim() override;

    // Places an anchor (metres).
    void setAnchor(int id, double x, double y, double z = 0.0);
    // The 64-bit address a known anchor reports: a fixed prefix and its id.
    static uint64_t anchorMac(int id);
    // Milliseconds between distance frames while ranging (default 100).
    void setInterval(int ms);

    // Plays the device on a file descriptor (the master side of a pseudo-terminal):
    // reads the PC's bytes from it and writes the answers to it. The descriptor stays
    // the caller's.
    void attach(int fd);
    void detach();

    // Handles bytes from the PC (what attach() feeds in).
    void feed(const QByteArray& bytes);

    // The distance matrix for a command's anchors, as the next frame will carry it.
    AncPositionRecord measure(const int ids[8]) const;

    bool isRanging() const { return m_ranging; }
    AnchPosCommand lastCommand() const { return m_last; }
    int commandsReceived() const { return m_commands; }
    int framesSent() const { return m_framesSent; }

signals:
    // Every frame the simulator sends.
    void frameSent(QByteArray frame);
    void commandReceived(devsim::AnchPosCommand cmd);

private:
    void sendDistances();
    void writeOut(const QByteArray& bytes);
    void readFd();

    struct Place {
        double x, y, z;
    };
    QMap<int, Place> m_anchors;
    FrameReader m_reader;
    AnchPosCommand m_last;
    QTimer* m_timer = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    int m_fd = -1;
    bool m_ranging = false;
    int m_commands = 0;
    int m_framesSent = 0;
    uint8_t m_sn = 0;
};

} // namespace devsim
