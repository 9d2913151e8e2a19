// A DEO distance-alarm device: it answers the settings commands the program sends (in frames
// of type 2) and reports its distances to other devices, in the full report of 100 slots
// (frame type 1) or the high-rate report of 20 entries (frame type 112).
//
// Commands and replies are text lines ending in CR LF:
//   GETVER                 -> getver software:<sw>,hardware:<hw>
//   GETCFG                 -> getcfg id:<id> role:<role> cap:<cap> net:<hex> pa:<pa> rssi:<power, hex>
//   GETALARM               -> getalarm type:<t> anc_alarmdist:<m> anc_warningdist:<m> tag_alarmdist:<m>
//                             tag_warningdist:<m> warning_enable:<e> vanish_time:<s>
//   GETANTD                -> getAntD ant:<delay>
//   GETTAG                 -> gettag acc_min:<n> acc_max:<n> acc_times:<n> chg_work:<0|1>
//                             alarm_battery:<V> beep:<0|1> haveanc_sleep:<ms> noneanc_sleep:<ms>
//   GETTYPE                -> gettype <type>
//   setcfg id role cap net pa power(hex), setalarm type a b c d enable vanish, setAntD delay,
//   settag acc_min acc_max acc_times chg_work battery beep with_anchor without_anchor
//                          -> the settings are taken, then answered as the matching GET reads them
//   save                   -> save ok
//   restore                -> the factory settings come back; restore ok
// Distances and the battery voltage are written with six decimals, as "%f" writes them. A set
// command with the wrong number of values changes nothing and is answered all the same. The
// device answers as an anchor (frames of type 2, role 1) or as a tag (type 3, role 0); a restore
// keeps the role its kind gives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVector>

#include <cstdint>

#include "DeviceSim.h"

namespace devsim {

struct DeoSettings {
    QByteArray software = "V1.2";
    QByteArray hardware = "H3";
    int id = 3;
    int role = 1; // 1 an anchor, 0 a tag
    int cap = 50;
    uint32_t net = 0x1111;
    int pa = 1;
    int power = 0x1f; // the transmit power setcfg sets, reported as the getcfg reply's "rssi"
    int alarmType = 1;
    double ancAlarm = 3.0;
    double ancWarning = 5.0;
    double tagAlarm = 3.0;
    double tagWarning = 5.0;
    int warningEnable = 1;
    int vanishTime = 1000;
    int antennaDelay = 16336;
    int accMin = 90;
    int accMax = 110;
    int accTimes = 10;
    int chargeWork = 1;
    double alarmBattery = 3.5;
    int beep = 1;
    int sleepWithAnchor = 1500;
    int sleepWithoutAnchor = 5000;
    int tagType = 1;

    bool operator==(const DeoSettings& o) const;
    bool operator!=(const DeoSettings& o) const { return !(*this == o); }
};

// The reply line (with CR LF) a device holding `s` sends to a command keyword (upper case:
// GETVER, GETCFG, GETALARM, GETANTD, GETTAG, GETTYPE); empty for any other keyword.
QByteArray deoReply(const QByteArray& keyword, const DeoSettings& s);

// One device the reporting device sees.
struct DeoPeer {
    int slot = 0;           // entry of the full report
    int devId = 0;          // the device's own id (the high-rate report's slot)
    double distance = 0.0;  // metres
    int devType = 0;        // 0 learning board, 1 wristband, else remote control
    int devMode = 0;        // 1 anchor, else tag
    double battery = 0.0;   // volts
    int chargeState = 2;    // 0 not charging, 1 charging, 2 fully charged
    bool alarm = false;
    bool lowBattery = false;
};

// The payload of a full report (type 1) with the peers in their slots (a slot outside 0..99 is
// left out), and of a high-rate report (type 112) with the peers as its first entries (at most
// 20) and `cap` as the entry count it announces (-1: the number of peers).
QByteArray deoFullReport(const QVector<DeoPeer>& peers, uint16_t addr16 = 1, uint32_t sn = 0);
QByteArray deoHighRateReport(const QVector<DeoPeer>& peers, int cap = -1, uint16_t addr16 = 1, uint32_t sn = 0);

class DeoDeviceRole : public QObject, public Role {
    Q_OBJECT

public:
    enum Kind { Anchor, Tag };
    explicit DeoDeviceRole(Kind kind = Anchor, QObject* parent = nullptr);

    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    DeoSettings& settings() { return m_settings; }
    // Takes a set command ("setAntD 17000") as if the program had sent it, without answering;
    // false when it is none or its values do not all read.
    bool apply(const QByteArray& command);
    // Keywords (upper case, e.g. "GETTAG") the device leaves unanswered; `all` answers nothing.
    void setUnanswered(const QSet<QByteArray>& keywords) { m_unanswered = keywords; }
    void setSilent(bool all) { m_silent = all; }

    // Every command text received, CR LF included, in order.
    const QList<QByteArray>& commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }

    // Sends a report from the device.
    bool sendFullReport(DeviceSim& sim, const QVector<DeoPeer>& peers);
    bool sendHighRateReport(DeviceSim& sim, const QVector<DeoPeer>& peers, int cap = -1);

signals:
    void commandReceived(QByteArray text);

private:
    // The settings of a device of this kind as it leaves the factory.
    DeoSettings factorySettings() const;
    // Takes a set command's values; false when it does not have them all.
    bool take(const QByteArray& keyword, const QList<QByteArray>& args);

    Kind m_kind;
    DeoSettings m_settings;
    QSet<QByteArray> m_unanswered;
    bool m_silent = false;
    QList<QByteArray> m_commands;
    uint32_t m_sn = 0;
};

} // namespace devsim
