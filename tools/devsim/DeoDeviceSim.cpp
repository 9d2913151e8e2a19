/*
 * Builds the DEO reply lines from a DeoSettings, packs the peers into full and high-rate report
 * payloads, and plays the device in DeoDeviceRole. A settings command arrives in an anccfg or
 * tagcfg frame, is recorded and signalled, and is then answered. A set command is taken into a
 * copy of the settings that replaces them only when every value reads; its answer is deoReply of
 * the matching GET keyword. Both report kinds share one sequence counter, which rises by one per
 * report.
 */
#include "DeoDeviceSim.h"

#include <cmath>
#include <tuple>

namespace devsim {

namespace {

QByteArray n(int v) { return QByteArray::number(v); }
QByteArray m6(double v) { return QByteArray::number(v, 'f', 6); }

// Rounds to whole centimetres and clamps to the 16 bits of the field: 2.345 m gives 235, a
// negative distance gives 0, 700 m gives 65535.
uint16_t centimetres(double metres) {
    const double cm = std::round(metres * 100.0);
    return uint16_t(cm < 0 ? 0 : (cm > 65535 ? 65535 : cm));
}

// Writes `out` only on success, so a failed word leaves the field as it was; take then drops the
// whole copy anyway.
bool toInt(const QByteArray& word, int* out) {
    bool ok = false;
    const int v = word.toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

bool toDouble(const QByteArray& word, double* out) {
    bool ok = false;
    const double v = word.toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

bool DeoSettings::operator==(const DeoSettings& o) const {
    // Ties every field, so a field added to DeoSettings but left out of this list is ignored by ==
    // and !=.
    const auto all = [](const DeoSettings& s) {
        return std::tie(s.software, s.hardware, s.id, s.role, s.cap, s.net, s.pa, s.power, s.alarmType,
                        s.ancAlarm, s.ancWarning, s.tagAlarm, s.tagWarning, s.warningEnable, s.vanishTime,
                        s.antennaDelay, s.accMin, s.accMax, s.accTimes, s.chargeWork, s.alarmBattery, s.beep,
                        s.sleepWithAnchor, s.sleepWithoutAnchor, s.tagType);
    };
    return all(*this) == all(o);
}

QByteArray deoReply(const QByteArray& keyword, const DeoSettings& s) {
    QByteArray r;
    if (keyword == "GETVER")
        r = "getver software:" + s.software + ",hardware:" + s.hardware;
    else if (keyword == "GETCFG")
        r = "getcfg id:" + n(s.id) + " role:" + n(s.role) + " cap:" + n(s.cap) + " net:" + QByteArray::number(s.net, 16) +
            " pa:" + n(s.pa) + " rssi:" + QByteArray::number(s.power, 16);
    else if (keyword == "GETALARM")
        r = "getalarm type:" + n(s.alarmType) + " anc_alarmdist:" + m6(s.ancAlarm) + " anc_warningdist:" +
            m6(s.ancWarning) + " tag_alarmdist:" + m6(s.tagAlarm) + " tag_warningdist:" + m6(s.tagWarning) +
            " warning_enable:" + n(s.warningEnable) + " vanish_time:" + n(s.vanishTime);
    else if (keyword == "GETANTD")
        r = "getAntD ant:" + n(s.antennaDelay);
    else if (keyword == "GETTAG")
        r = "gettag acc_min:" + n(s.accMin) + " acc_max:" + n(s.accMax) + " acc_times:" + n(s.accTimes) +
            " chg_work:" + n(s.chargeWork) + " alarm_battery:" + m6(s.alarmBattery) + " beep:" + n(s.beep) +
            " haveanc_sleep:" + n(s.sleepWithAnchor) + " noneanc_sleep:" + n(s.sleepWithoutAnchor);
    else if (keyword == "GETTYPE")
        r = "gettype " + n(s.tagType);
    else
        return QByteArray();
    return r + "\r\n";
}

QByteArray deoFullReport(const QVector<DeoPeer>& peers, uint16_t addr16, uint32_t sn) {
    // The header fields set below are fixed; zeroed gives every other field of the report 0.
    deo_position_t r = zeroed<deo_position_t>();
    r.addr16 = addr16;
    r.role = 1;
    r.cap = 100;
    r.sn = sn;
    r.alarm_type = 1;
    r.anc_alarmdist = 3.0f;
    r.anc_warningdist = 5.0f;
    r.tag_alarmdist = 3.0f;
    r.tag_warningdist = 5.0f;
    r.warning_enable = 1;
    r.vanish_time = 1000;
    for (const DeoPeer& p : peers) {
        // Peers are placed by their own slot, not by their order; two peers with one slot leave
        // the later one in it.
        if (p.slot < 0 || p.slot >= DEO_POSITION_ENTRIES)
            continue;
        deo_dev_para_t d{};
        d.is_lowbattery = p.lowBattery;
        d.is_alarm = p.alarm;
        // Charger bits: both set = not charging, standby alone = charging, otherwise full.
        d.is_chrg = p.chargeState == 0;
        d.is_tdby = p.chargeState == 0 || p.chargeState == 1;
        // Hundredths of a volt, kept to the field's 10 bits: 3.6 V gives 360, while 10.24 V gives
        // 1024 & 0x3FF = 0.
        d.battery_val = uint16_t(std::lround(p.battery * 100.0) & 0x3FF);
        d.dev_mode = uint8_t(p.devMode);
        d.dev_id = uint8_t(p.devId);
        d.dev_type = uint8_t(p.devType);
        r.tof_Ax[p.slot].dev_para = deoDevWord(d);
        r.tof_Ax[p.slot].distance = centimetres(p.distance);
    }
    return deoPositionPayload(r);
}

QByteArray deoHighRateReport(const QVector<DeoPeer>& peers, int cap, uint16_t addr16, uint32_t sn) {
    deo_hposition_t r = zeroed<deo_hposition_t>();
    r.addr16 = addr16;
    r.role = 1;
    r.sn = sn;
    // Peers fill the entries in list order, and their slot is not used: 25 peers give 20 entries
    // and onlineCnt 20, and cap -1 announces 20 as well.
    const int count = qMin(peers.size(), DEO_HPOSITION_ENTRIES);
    r.cap = uint8_t(cap < 0 ? count : cap);
    r.onlineCnt = uint8_t(count);
    for (int i = 0; i < count; ++i) {
        deo_dev2_para_t d{};
        d.dev_mode = uint8_t(peers[i].devMode);
        d.dev_id = uint8_t(peers[i].devId);
        d.dev_type = uint8_t(peers[i].devType);
        r.tof_Ax[i].dev_para = deoDev2Word(d);
        r.tof_Ax[i].distance = centimetres(peers[i].distance);
    }
    return deoHPositionPayload(r);
}

DeoDeviceRole::DeoDeviceRole(Kind kind, QObject* parent)
    : QObject(parent), m_kind(kind), m_settings(factorySettings()) {}

DeoSettings DeoDeviceRole::factorySettings() const {
    DeoSettings s;
    // Only the role follows the kind; restore therefore uses the kind held at that moment, which
    // setKind may have changed.
    s.role = m_kind == Tag ? 0 : 1;
    return s;
}

bool DeoDeviceRole::take(const QByteArray& keyword, const QList<QByteArray>& args) {
    // Works on a copy, so a command that fails part-way changes nothing. A SET keyword not listed
    // here keeps ok true and leaves the settings as they were.
    DeoSettings s = m_settings;
    bool ok = true;
    if (keyword == "SETCFG") {
        ok = args.size() == 6 && toInt(args[0], &s.id) && toInt(args[1], &s.role) && toInt(args[2], &s.cap) &&
             toInt(args[4], &s.pa);
        bool hex = false;
        // Net and power are hexadecimal: "setcfg 3 1 50 1111 1 1f" gives net 0x1111 and power
        // 0x1f. Power is read only when net has read.
        if (ok)
            s.net = args[3].toUInt(&hex, 16);
        int power = 0;
        if (ok && hex) {
            power = args[5].toInt(&hex, 16);
            s.power = power;
        }
        ok = ok && hex;
    } else if (keyword == "SETALARM") {
        ok = args.size() == 7 && toInt(args[0], &s.alarmType) && toDouble(args[1], &s.ancAlarm) &&
             toDouble(args[2], &s.ancWarning) && toDouble(args[3], &s.tagAlarm) && toDouble(args[4], &s.tagWarning) &&
             toInt(args[5], &s.warningEnable) && toInt(args[6], &s.vanishTime);
    } else if (keyword == "SETANTD") {
        ok = args.size() == 1 && toInt(args[0], &s.antennaDelay);
    } else if (keyword == "SETTAG") {
        ok = args.size() == 8 && toInt(args[0], &s.accMin) && toInt(args[1], &s.accMax) && toInt(args[2], &s.accTimes) &&
             toInt(args[3], &s.chargeWork) && toDouble(args[4], &s.alarmBattery) && toInt(args[5], &s.beep) &&
             toInt(args[6], &s.sleepWithAnchor) && toInt(args[7], &s.sleepWithoutAnchor);
    }
    if (ok)
        m_settings = s;
    return ok;
}

bool DeoDeviceRole::apply(const QByteArray& command) {
    const QList<QByteArray> words = command.simplified().split(' ');
    const QByteArray keyword = words.value(0).toUpper();
    // Anything that is not a SET command returns false without being parsed.
    return keyword.startsWith("SET") && take(keyword, words.mid(1));
}

bool DeoDeviceRole::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    if (frame.type != Cmd_Type_uwb_anccfg && frame.type != Cmd_Type_uwb_tagcfg)
        return false;
    // Recorded and signalled before the silent and unanswered checks, so commands() also lists the
    // commands that get no answer.
    m_commands.append(frame.payload);
    emit commandReceived(frame.payload);
    const QList<QByteArray> words = frame.payload.simplified().split(' ');
    const QByteArray keyword = words.value(0).toUpper();
    const QList<QByteArray> args = words.mid(1);
    if (m_silent || m_unanswered.contains(keyword))
        return true;

    QByteArray reply;
    if (keyword == "SAVE") {
        reply = "save ok\r\n";
    } else if (keyword == "RESTORE") {
        m_settings = factorySettings();
        reply = "restore ok\r\n";
    } else if (keyword.startsWith("SET")) {
        // The reply is sent even when the values do not read; it then shows the unchanged
        // settings. "SETANTD" is answered as "GETANTD", with "getAntD ant:<delay>".
        take(keyword, args);
        reply = deoReply("GET" + keyword.mid(3), m_settings);
    } else {
        reply = deoReply(keyword, m_settings);
    }
    // replyOverride can replace the text; an empty result sends nothing. The reply frame type
    // follows the device's kind, not the type of the frame that came in.
    reply = finishReply(frame.payload, reply);
    if (!reply.isEmpty())
        sim.sendFrame(m_kind == Anchor ? Cmd_Type_uwb_anccfg : Cmd_Type_uwb_tagcfg, reply);
    return true;
}

bool DeoDeviceRole::sendFullReport(DeviceSim& sim, const QVector<DeoPeer>& peers) {
    // Post-increment: the first report carries sn 0. High-rate reports use the same counter.
    return sim.sendFrame(Cmd_Type_uwb_position, deoFullReport(peers, 1, m_sn++));
}

bool DeoDeviceRole::sendHighRateReport(DeviceSim& sim, const QVector<DeoPeer>& peers, int cap) {
    return sim.sendFrame(Cmd_Type_deo_position_high, deoHighRateReport(peers, cap, 1, m_sn++));
}

} // namespace devsim
