/*
 * Plays an AOA anchor, or with answers as a tag an AOA tag, for the desktop program over a device
 * link. Command frames of type anccfg or tagcfg reach onFrame, which records them through
 * takeCommand and, unless the device is silent or the word is ignored, sends each (frame type,
 * text) pair that answer() builds while it changes m_settings and m_tags. Position reports go the
 * other way: sendPositions, the stream timer and the feed timer all call sendReport, which gets
 * bytes from the virtual report(), sends them through sendBytes and then steps the tag's sequence
 * number. feedScript arms the feed state (m_feedScript, m_feedNext, m_feedBatch) and feedTick
 * drains it one batch at a time.
 */
#include "AoaAnchorSim.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

#include "SimProgram.h"

namespace devsim {

namespace {

constexpr double Pi = 3.141592653589793;

// Appends CRLF and converts to Latin-1, so every text reply ends the way the device's lines do.
QByteArray line(const QString& text) {
    return (text + QStringLiteral("\r\n")).toLatin1();
}

QList<QByteArray> words(const QByteArray& command) {
    // simplified() trims both ends and folds runs of whitespace into one space, so "  setslot   20
    // " splits into "setslot" and "20"; a blank text gives a list holding one empty word.
    return command.simplified().split(' ');
}

// A phase angle in the anchor's 32-bit field: rounded, held to its ends.
int32_t phaseField(double deg) {
    // NaN has no integer to round to, so it is sent as 0.
    if (std::isnan(deg))
        return 0;
    // Clamping in double before the cast keeps a huge value such as 1e12 at 2147483647 rather than
    // converting out of range; 12.5 rounds away from zero to 13.
    return int32_t(qBound(-2147483648.0, std::round(deg), 2147483647.0));
}

// Writes *out only when the word parses as a decimal int, so a bad field such as "x" leaves the
// stored setting as it was.
bool toInt(const QByteArray& word, int* out) {
    bool ok = false;
    const int v = word.toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

// Starts from the struct's defaults and overwrites the listed values; the offsets, filterOn,
// versions, tag type and tag ID keep those defaults.
AoaAnchorSettings AoaAnchorSettings::beyondTheFields(int ancId, int slot, int filterCoefficient) {
    AoaAnchorSettings s;
    s.net = QStringLiteral("00AB");
    s.ancId = ancId;
    s.userCmd = 7;
    s.klist = 9;
    s.slot = slot;
    s.filterCoefficient = filterCoefficient;
    s.accMin = 2000;
    s.accMax = -5;
    s.accTimes = 1001;
    s.alarmBattery = QStringLiteral("6.25");
    s.pa = 2;
    s.chgWork = 2;
    s.power = 0x10;
    s.faultyRanges = 1500;
    s.dlist = 3;
    s.rate = 5;
    s.filter = 0;
    return s;
}

// setcfg carries its seven fields in the order answer() reads them: Dlist 3, KList 9, net 00AB,
// anchor ID 7, rate 5, filter 0, user command 7; settag's power 16 is parsed in decimal.
QList<QByteArray> AoaAnchorSettings::offTheDefaults() {
    return {"setcfg 3 9 00AB 7 5 0 7", "setslot 5000", "setfilter 2 80",
            "settag 2000 -5 1001 2 3.123457 2 16 1500"};
}

bool AoaAnchorSettings::operator==(const AoaAnchorSettings& o) const {
    // Packs every setting into one tuple so that the tuples compare field by field; the net is
    // compared by its hex value, and a net text that does not parse as hex counts as -1.
    const auto all = [](const AoaAnchorSettings& s) {
        bool ok = false;
        const uint net = s.net.toUInt(&ok, 16);
        return std::make_tuple(ok ? qint64(net) : -1, s.dlist, s.klist, s.ancId, s.rate, s.filter, s.userCmd,
                               s.pdoaOffset, s.rngOffset, s.slot, s.filterOn, s.filterCoefficient, s.software,
                               s.hardware, s.accMin, s.accMax, s.accTimes, s.chgWork, s.alarmBattery, s.pa,
                               s.power, s.faultyRanges, s.tagType, s.tagId);
    };
    return all(*this) == all(o);
}

AoaAnchorSim::AoaAnchorSim(QObject* parent) : QObject(parent) {}

// Copies the snapshot m_factory, taken when the object was built, but carries over the current
// versions, tag ID and tag type, so a test that changed those still sees them after rtoken.
void AoaAnchorSim::restoreFactorySettings() {
    AoaAnchorSettings s = m_factory;
    s.software = m_settings.software;
    s.hardware = m_settings.hardware;
    s.tagId = m_settings.tagId;
    s.tagType = m_settings.tagType;
    m_settings = s;
}

uint16_t AoaAnchorSim::wordSum(uint64_t a) {
    // Masks out each 16-bit word and sums the four in 64 bits, then truncates: 0x0123456789ABCDEF
    // gives 0x0123+0x4567+0x89AB+0xCDEF = 0x19E24, kept as 0x9E24.
    return uint16_t(((a >> 48) & 0xFFFF) + ((a >> 32) & 0xFFFF) + ((a >> 16) & 0xFFFF) + (a & 0xFFFF));
}

QByteArray AoaAnchorSim::hex64(uint64_t a) {
    // Sixteen upper-case hex digits, zero-padded: 0xC0FFEE01 becomes 00000000C0FFEE01.
    return QStringLiteral("%1").arg(qulonglong(a), 16, 16, QLatin1Char('0')).toUpper().toLatin1();
}

AoaSimTag& AoaAnchorSim::addTag(uint64_t addr64, bool joined, uint16_t addr16, double angleDeg,
                                double rangeM) {
    AoaSimTag t;
    t.addr64 = addr64;
    t.joined = joined;
    t.addr16 = addr16;
    t.angleDeg = angleDeg;
    t.rangeM = rangeM;
    t.status = uint32_t(370) << 4; // 3.70 V
    // A tag already stored at addr64 is replaced whole; the returned reference points into m_tags,
    // so hold it only until the map next changes.
    m_tags.insert(addr64, t);
    return m_tags[addr64];
}

AoaSimTag* AoaAnchorSim::tag(uint64_t addr64) {
    auto it = m_tags.find(addr64);
    // Null for an unknown address; otherwise a pointer into m_tags, with the same lifetime as
    // addTag's reference.
    return it == m_tags.end() ? nullptr : &it.value();
}

QList<QByteArray> AoaAnchorSim::commandsStartingWith(const QByteArray& word) const {
    QList<QByteArray> out;
    // Compares the raw text as received, case-sensitively and without trimming, so "setcfg" finds
    // neither "SETCFG 1" nor " setcfg 1".
    for (const QByteArray& c : m_commands)
        if (c.startsWith(word))
            out << c;
    return out;
}

QString AoaAnchorSim::hex16(uint v) {
    return QStringLiteral("%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QByteArray AoaAnchorSim::commandWord(const QByteArray& command) {
    return words(command).value(0).toUpper();
}

QByteArray AoaAnchorSim::listLine(const char* word, const AoaSimTag& t, int slot) const {
    // F, S and M are always 0001; only the leading word, the slot and the two addresses vary. The
    // slot is shown in four hex digits, so slot 10 reads 000A.
    return line(QStringLiteral("%1 slot:%2,a64:%3,a16:%4,F:0001,S:0001,M:0001")
                    .arg(QLatin1String(word), hex16(uint(slot)), QString::fromLatin1(hex64(t.addr64)),
                         hex16(t.addr16)));
}

QByteArray AoaAnchorSim::cfgLine() const {
    const AoaAnchorSettings& s = m_settings;
    bool ok = false;
    const uint net = s.net.toUInt(&ok, 16);
    return line(
        QStringLiteral("getcfg Dlist:%1 KList:%2 Net:%3 AncID:%4 Rate:%5 Filter:%6 UserCmd:%7 pdoaOffset:%8 "
                       "rngOffset:%9")
            .arg(s.dlist)
            .arg(s.klist)
            .arg(QStringLiteral("%1").arg(ok ? net & 0xFFFF : 0, 4, 16, QLatin1Char('0')).toUpper())
            .arg(s.ancId)
            .arg(s.rate)
            .arg(s.filter)
            .arg(s.userCmd)
            .arg(s.pdoaOffset)
            .arg(s.rngOffset));
}

QByteArray AoaAnchorSim::tagLine() const {
    const AoaAnchorSettings& s = m_settings;
    // Power is printed in hex without padding, so 16 reads 10 and 0x1f reads 1F.
    return line(
        QStringLiteral("gettag acc_min:%1 acc_max:%2 acc_times:%3 chg_work:%4 alarm_battery:%5 uwb_pa:%6 "
                       "uwb_power:%7 faultyRanges:%8")
            .arg(s.accMin)
            .arg(s.accMax)
            .arg(s.accTimes)
            .arg(s.chgWork)
            .arg(s.alarmBattery)
            .arg(s.pa)
            .arg(QString::number(s.power, 16).toUpper())
            .arg(s.faultyRanges));
}

QList<QPair<uint8_t, QByteArray>> AoaAnchorSim::answer(const QByteArray& command) {
    QList<QPair<uint8_t, QByteArray>> out;
    const QList<QByteArray> w = words(command);
    // Command words match case-insensitively through upper; any word not listed below yields an
    // empty list, so no reply is sent.
    if (w.isEmpty())
        return out;
    const QByteArray word = w.at(0);
    const QByteArray upper = word.toUpper();
    AoaAnchorSettings& s = m_settings;
    const uint8_t anc = Cmd_Type_uwb_anccfg;
    const uint8_t tagPage = Cmd_Type_uwb_tagcfg;

    if (upper == "GETDLIST") {
        // Only heard tags are listed, one frame each, in the map's ascending address order.
        for (const AoaSimTag& t : qAsConst(m_tags))
            if (!t.joined)
                out << qMakePair(anc,
                                 line(QStringLiteral("DList %1").arg(QString::fromLatin1(hex64(t.addr64)))));
    } else if (upper == "GETKLIST") {
        // Slots are not stored per tag; they count 0, 1, 2... among the joined tags in address
        // order, so leaving one renumbers those after it.
        int slot = 0;
        for (const AoaSimTag& t : qAsConst(m_tags))
            if (t.joined)
                out << qMakePair(anc, listLine("KList", t, slot++));
    } else if (upper == "GETVER") {
        out << qMakePair(anc,
                         line(QStringLiteral("getver software:%1,hardware:%2").arg(s.software, s.hardware)));
    } else if (upper == "GETCFG") {
        out << qMakePair(anc, cfgLine());
    } else if (upper == "SETCFG") {
        // Values are stored only when all seven fields are present and the first two are numbers;
        // after that a bad number keeps its old value, while the net text is stored whatever it
        // holds. Every setcfg is answered with the resulting getcfg line.
        if (w.size() == 8 && toInt(w.at(1), &s.dlist) && toInt(w.at(2), &s.klist)) {
            s.net = QString::fromLatin1(w.at(3));
            toInt(w.at(4), &s.ancId);
            toInt(w.at(5), &s.rate);
            toInt(w.at(6), &s.filter);
            toInt(w.at(7), &s.userCmd);
        }
        out << qMakePair(anc, cfgLine());
    } else if (upper == "GETSLOT" || upper == "SETSLOT") {
        // A setslot with the wrong count of fields is still answered, with the slot unchanged.
        if (upper == "SETSLOT" && w.size() == 2)
            toInt(w.at(1), &s.slot);
        out << qMakePair(anc, line(QStringLiteral("getslot %1").arg(s.slot)));
    } else if (upper == "GETFILTER" || upper == "SETFILTER") {
        // As with setslot, a malformed setfilter changes nothing but still gets the getfilter
        // line.
        if (upper == "SETFILTER" && w.size() == 3) {
            toInt(w.at(1), &s.filterOn);
            toInt(w.at(2), &s.filterCoefficient);
        }
        out << qMakePair(anc,
                         line(QStringLiteral("getfilter %1 %2").arg(s.filterOn).arg(s.filterCoefficient)));
    } else if (upper == "GETTYPE") {
        out << qMakePair(tagPage, line(QStringLiteral("gettype %1").arg(s.tagType)));
    } else if (upper == "GETID") {
        const QString id = QString::fromLatin1(hex64(s.tagId));
        out << qMakePair(tagPage, line(QStringLiteral("getid %1").arg(id)));
    } else if (upper == "GETTAG" || upper == "SETTAG") {
        // Needs exactly eight values; the alarm voltage is kept as the text given, and power is
        // parsed as a decimal unsigned, so 16 stores 0x10.
        if (upper == "SETTAG" && w.size() == 9) {
            toInt(w.at(1), &s.accMin);
            toInt(w.at(2), &s.accMax);
            toInt(w.at(3), &s.accTimes);
            toInt(w.at(4), &s.chgWork);
            s.alarmBattery = QString::fromLatin1(w.at(5));
            toInt(w.at(6), &s.pa);
            bool ok = false;
            const uint power = w.at(7).toUInt(&ok);
            if (ok)
                s.power = power;
            toInt(w.at(8), &s.faultyRanges);
        }
        out << qMakePair(tagPage, tagLine());
    } else if (upper == "ADDTAG") {
        bool ok = false;
        // The address and the check are both read in hex; a missing field fails to parse. "addtag
        // 0123456789ABCDEF 9E24" passes the check, and any words after the check are not read.
        const uint64_t a64 = w.size() >= 2 ? w.at(1).toULongLong(&ok, 16) : 0;
        bool sumOk = false;
        const uint sum = w.size() >= 3 ? w.at(2).toUInt(&sumOk, 16) : 0;
        // A wrong check is refused: no answer.
        if (!ok || !sumOk || sum != wordSum(a64))
            return out;
        AoaSimTag* t = tag(a64);
        // An unknown address is added first, so addtag can join a tag the anchor never heard.
        if (!t)
            t = &addTag(a64, false, 0, 0.0, 1.0);
        t->joined = true;
        // A tag keeps its short address across deltag and addtag; only a tag with none takes the
        // next one from m_nextAddr16, which starts at 0x1A00 and counts up.
        if (t->addr16 == 0)
            t->addr16 = m_nextAddr16++;
        // TagAdded always shows slot 0000, whatever the tag's place in the KList.
        out << qMakePair(anc, listLine("TagAdded", *t, 0));
    } else if (upper == "DELTAG") {
        bool ok = false;
        // An unknown or unparsable address changes nothing but is still answered, echoed as 16 hex
        // digits, or all zeros when it did not parse.
        const uint64_t a64 = w.size() >= 2 ? w.at(1).toULongLong(&ok, 16) : 0;
        if (AoaSimTag* t = ok ? tag(a64) : nullptr)
            t->joined = false;
        out << qMakePair(anc, line(QStringLiteral("TagDeleted %1").arg(QString::fromLatin1(hex64(a64)))));
    } else if (upper == "SAVE" || upper == "SAVER") {
        // Nothing is stored; this reply is all that SAVE does here.
        out << qMakePair(anc, line(QStringLiteral("save ok")));
    } else if (upper == "RTOKEN") {
        // Adds no reply, so the program sees nothing until it reads the settings back.
        restoreFactorySettings();
    } else if (upper == "PDOAOFF" || upper == "RNGOFF") {
        // The program writes a negative offset as its 16-bit complement; the anchor keeps it
        // signed. No reply: the program reads the offsets back with GETCFG.
        bool ok = false;
        // Example: "rngoff 65526" keeps 0xFFF6, stored as -10. A missing or extra word leaves the
        // offset unchanged.
        const uint v = w.value(1).toUInt(&ok);
        if (ok && w.size() == 2)
            (upper == "PDOAOFF" ? s.pdoaOffset : s.rngOffset) = int16_t(uint16_t(v & 0xFFFF));
    }
    return out;
}

bool AoaAnchorSim::takeCommand(const QByteArray& command) {
    // Every command is recorded and signalled before the answer decision, including those that
    // will go unanswered.
    m_commands << command;
    emit commandReceived(command);
    const QList<QByteArray> w = words(command);
    // The ignore list is compared with the first word as sent, case-insensitively.
    return !(m_silent || (!w.isEmpty() && m_ignored.contains(QString::fromLatin1(w.at(0)), Qt::CaseInsensitive)));
}

bool AoaAnchorSim::sendBytes(const QByteArray& bytes) {
    // An attached device takes precedence over a bare link; with neither, nothing is sent and the
    // result is false.
    if (m_sim)
        return m_sim->sendRaw(bytes);
    return m_link && m_link->send(bytes);
}

bool AoaAnchorSim::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    // Other frame types are left to other roles; any anccfg or tagcfg frame is taken (true) even
    // when it goes unanswered.
    if (frame.type != Cmd_Type_uwb_anccfg && frame.type != Cmd_Type_uwb_tagcfg)
        return false;
    // Remembered here, so later position reports and NewTag lines go through this device.
    m_sim = &sim;
    if (!takeCommand(frame.payload))
        return true;
    // An override takes the place of the first answer, in its frame type.
    bool first = true;
    for (const auto& reply : answer(frame.payload)) {
        // Answering as a tag moves every reply into a tagcfg frame; otherwise each keeps the type
        // answer() chose. Only the first reply is passed the command; later ones get an empty one.
        sim.sendFrame(m_asTag ? uint8_t(Cmd_Type_uwb_tagcfg) : reply.first,
                      first ? finishReply(frame.payload, reply.second)
                            : finishReply(QByteArray(), reply.second));
        first = false;
    }
    return true;
}

QByteArray AoaAnchorSim::positionFrame(const AoaSimTag& t, bool rssi) const {
    const int k = m_settings.ancId;
    // Angle rounds to whole degrees and range to centimetres: 30.4° gives 30 and 2.0 m gives 200.
    const int16_t angle = int16_t(std::lround(t.angleDeg));
    const long cm = std::lround(t.rangeM * 100.0);
    QByteArray payload;
    if (rssi) {
        auto r = zeroed<aoa_rssi_position_t>();
        r.timer = m_timer;
        r.anc_addr16 = uint16_t(k);
        r.tag_addr16 = t.addr16;
        r.tag_sn = t.seq;
        // Only anchor IDs 0 to 3 fill an entry of tag_tof_Ax and set mask bit k (ID 2 gives mask
        // 0x04); with any other ID those stay zeroed and only tof_self carries the measurement.
        if (k >= 0 && k < 4) {
            r.tag_mask = uint8_t(1u << k);
            r.tag_tof_Ax[k].angle = angle;
            r.tag_tof_Ax[k].range = uint16_t(cm);
            r.tag_tof_Ax[k].rssi = t.rssi;
        }
        r.tag_detailpara = t.status;
        r.tof_self.angle = angle;
        r.tof_self.range = uint16_t(cm);
        // raw_degrees takes the phase angle when one is set, else the rounded angle.
        r.tof_self.raw_degrees = t.phaseDeg ? phaseField(*t.phaseDeg) : angle;
        payload = aoaRssiPositionPayload(r);
    } else {
        auto r = zeroed<aoa_position_t>();
        r.timer = m_timer;
        r.anc_addr16 = uint16_t(k);
        r.tag_addr16 = t.addr16;
        r.tag_sn = t.seq;
        if (k >= 0 && k < 4) {
            r.tag_mask = uint8_t(1u << k);
            r.tag_tof_Ax[k].angle = angle;
            r.tag_tof_Ax[k].range = int16_t(cm);
        }
        r.tag_detailpara = t.status;
        r.tof_self.angle = angle;
        r.tof_self.range = int16_t(cm);
        r.tof_self.raw_degrees = t.phaseDeg ? phaseField(*t.phaseDeg) : angle;
        payload = aoaPositionPayload(r);
    }
    // A payloadBytes at or above the payload's size leaves it whole.
    if (t.payloadBytes >= 0)
        payload.truncate(t.payloadBytes);
    // Address 0 when no device is attached.
    return deviceFrame(rssi ? Cmd_Type_aoa_rssi_position : Cmd_Type_uwb_position,
                       m_sim ? m_sim->address() : 0, payload);
}

// Subclasses replace this to change the report's format while still using sendReport's pausing and
// sequence counting.
QByteArray AoaAnchorSim::report(const AoaSimTag& t, bool rssi) const { return positionFrame(t, rssi); }

void AoaAnchorSim::sendPositions(bool rssi) {
    // With nothing attached, the anchor clock does not advance either.
    if (!attached())
        return;
    // The clock advances by 100 once per round, so all tags reported in one round share a timer
    // value.
    m_timer += 100;
    for (AoaSimTag& t : m_tags) {
        if (t.joined)
            sendReport(t, rssi);
    }
}

// The sequence number advances only when a report is sent, and wraps from 255 to 0 as a uint8_t.
void AoaAnchorSim::sendReport(AoaSimTag& t, bool rssi) {
    if (reportsPaused())
        return;
    sendBytes(report(t, rssi));
    ++t.seq;
}

bool AoaAnchorSim::feedMeasurements(uint64_t addr64, int count, double phaseDeg, double rangeM, bool rssi,
                                    int batch) {
    // A negative count gives an empty script; its timer still starts, and the first tick emits
    // fed() having sent nothing.
    return feedScript(addr64, QVector<AoaMeasurement>(qMax(0, count), AoaMeasurement{phaseDeg, rangeM}), rssi,
                      batch);
}

bool AoaAnchorSim::feedScript(uint64_t addr64, const QVector<AoaMeasurement>& script, bool rssi, int batch,
                              int intervalMs, int leadMs) {
    AoaSimTag* t = tag(addr64);
    if (!t || !attached())
        return false;
    t->status &= ~((1u << 14) | (1u << 15));
    // A new call replaces any script in progress and starts again at its first measurement.
    m_feedTag = addr64;
    m_feedScript = script;
    m_feedNext = 0;
    // A batch below 1 becomes 1, and a negative interval becomes 0.
    m_feedBatch = qMax(1, batch);
    m_feedIntervalMs = qMax(0, intervalMs);
    m_feedRssi = rssi;
    if (!m_feed) {
        m_feed = new QTimer(this);
        // A device's pace: a report a tenth of a second late is a report late, not early.
        m_feed->setTimerType(Qt::PreciseTimer);
        connect(m_feed, &QTimer::timeout, this, &AoaAnchorSim::feedTick);
    }
    // A negative leadMs waits one interval. The first tick puts the timer back on the interval.
    m_feed->start(leadMs >= 0 ? leadMs : m_feedIntervalMs);
    return true;
}

void AoaAnchorSim::feedTick() {
    AoaSimTag* t = tag(m_feedTag);
    // Each report advances the clock by 100, unlike a sendPositions round. The tag is looked up
    // again on each tick because it may have been removed meanwhile.
    for (int i = 0; t && i < m_feedBatch && m_feedNext < m_feedScript.size(); ++i, ++m_feedNext) {
        const AoaMeasurement& m = m_feedScript.at(m_feedNext);
        t->phaseDeg = m.phaseDeg;
        t->rangeM = m.rangeM;
        t->phaseAs = m.phaseAs;
        t->rangeAs = m.rangeAs;
        t->payloadBytes = m.payloadBytes;
        m_timer += 100;
        sendReport(*t, m_feedRssi);
    }
    if (m_feed->interval() != m_feedIntervalMs)
        m_feed->setInterval(m_feedIntervalMs);
    // A vanished tag ends the script at once, and fed() is still emitted.
    if (!t)
        m_feedNext = m_feedScript.size();
    if (m_feedNext >= m_feedScript.size()) {
        m_feed->stop();
        emit fed();
    }
}

// Unlike the position reports, the NewTag line goes only through an attached device, always in an
// anccfg frame; with a bare link nothing is sent.
void AoaAnchorSim::reportNewTag(uint64_t addr64) {
    if (!tag(addr64))
        addTag(addr64, false, 0, 0.0, 1.0);
    if (m_sim)
        m_sim->sendFrame(Cmd_Type_uwb_anccfg,
                         line(QStringLiteral("NewTag %1").arg(QString::fromLatin1(hex64(addr64)))));
}

// The rssi choice is read on every tick, so a later call changes it while the stream runs; the
// stream and feed timers run independently.
void AoaAnchorSim::stream(int ms, bool rssi) {
    m_streamRssi = rssi;
    if (!m_stream) {
        m_stream = new QTimer(this);
        connect(m_stream, &QTimer::timeout, this, [this] { sendPositions(m_streamRssi); });
    }
    if (ms > 0)
        m_stream->start(ms);
    else
        m_stream->stop();
}

// Returns 2 when the pseudo-terminal cannot be opened; otherwise the event loop's exit code.
int runAoaAnchorProgram(uint64_t address, int timeout, bool asTag) {
    std::unique_ptr<PtyLink> link = PtyLink::openAnnouncedPair();
    if (!link)
        return 2;
    DeviceSim sim(link.get(), address);
    // The device takes the role from a unique_ptr; attach() lets reports go out before any frame
    // arrives.
    AoaAnchorSim* anchor = sim.addRole(std::make_unique<AoaAnchorSim>());
    anchor->attach(&sim);
    QObject::connect(anchor, &AoaAnchorSim::commandReceived, &printCommand);
    QObject::connect(&sim, &DeviceSim::lineReceived, &printCommand);
    anchor->setAnswersAsTag(asTag);
    // A tag hears no tags of its own: it lists none and reports no positions.
    if (!asTag) {
        anchor->addTag(0x0123456789ABCDEFull, true, 0x1A2B, 30.0, 2.0);
        anchor->addTag(0x00000000C0FFEE01ull, true, 0x1A2C, -20.0, 3.5);
        anchor->addTag(0x00000000C0FFEE02ull, false, 0, 0.0, 1.0);
    }
    // The joined tags walk slowly across the anchor's field of view.
    QTimer walk;
    double phase = 0.0;
    QObject::connect(&walk, &QTimer::timeout, [&] {
        phase += 0.05;
        for (AoaSimTag& t : anchor->tags()) {
            if (!t.joined)
                continue;
            // Each tag's low address nibble offsets its motion: 0x1A2B adds 11 rad and 0x1A2C adds
            // 12, so the two move out of step. Angles stay within ±45° and ranges between 1.5 and
            // 3.5 m.
            t.angleDeg = 45.0 * std::sin(phase + double(t.addr16 & 0xF));
            t.rangeM = 2.5 + std::cos(phase * 0.7 + double(t.addr16 & 0xF));
        }
        // Sends type-1 frames; as a tag there are no joined tags, so nothing is sent.
        anchor->sendPositions(false);
    });
    walk.start(200);
    scheduleStop(timeout, link.get());
    return QCoreApplication::exec();
}

} // namespace devsim
