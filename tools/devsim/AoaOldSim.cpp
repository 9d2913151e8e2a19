/*
 * Plays an anchor of the old protocol: plain command lines on a bare link with no frames, answered
 * in text or, in JSON mode, as "JS" lines carrying a hex length and a compact JSON document. Bytes
 * from the link go through m_lines into commands, which takeCommand records and answer() replies
 * to; answer() defers to the frame anchor for everything except the list and tag commands in JSON
 * mode. report() replaces the binary position frame with a TWR JSON line, still sent through the
 * base class's sendReport.
 */
#include "AoaOldSim.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

#include "SimProgram.h"

namespace devsim {

namespace {

constexpr double Pi = 3.141592653589793;

QString hex64Text(uint64_t a) {
    return QString::fromLatin1(AoaAnchorSim::hex64(a));
}

QJsonObject addresses(const AoaSimTag& t) {
    return QJsonObject{{QStringLiteral("a64"), hex64Text(t.addr64)},
                       {QStringLiteral("a16"), AoaAnchorSim::hex16(t.addr16)}};
}

// A number of a measurement, written as the tag's line is to write it.
void putNumber(QJsonObject* object, const QString& key, const QJsonValue& number, OldLineField as) {
    // Missing writes nothing; Text writes the number with 17 significant digits, so 12.5 becomes
    // "12.5".
    if (as == OldLineField::Number)
        object->insert(key, number);
    else if (as == OldLineField::Text)
        object->insert(key, QString::number(number.toDouble(), 'g', 17));
}

} // namespace

AoaOldSim::AoaOldSim(QObject* parent) : AoaAnchorSim(parent) {}

void AoaOldSim::serve(DeviceLink* link) {
    // No device is attached, so sendBytes and the position reports go straight to this link.
    m_link = link;
    connect(link, &DeviceLink::received, this, &AoaOldSim::onBytes);
}

bool AoaOldSim::onFrame(DeviceSim&, const ParsedFrame&) {
    // Refuses every frame: this device speaks in lines only.
    return false;
}

void AoaOldSim::onBytes(const QByteArray& bytes) {
    for (const QByteArray& command : m_lines.feed(bytes)) {
        if (!takeCommand(command))
            continue;
        // An override takes the place of the first answer.
        bool first = true;
        for (const auto& reply : answer(command)) {
            // Unlike onFrame, later replies are sent unchanged, and each goes through sendHeld
            // with replyDelayMs and duplicateAfterMs.
            sendHeld(m_link, this, first ? finishReply(command, reply.second) : reply.second, replyDelayMs,
                     duplicateAfterMs);
            first = false;
        }
    }
}

QByteArray AoaOldSim::jsonLine(const QJsonObject& object) {
    const QByteArray doc = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The length is the byte count of the compact JSON, capped at 0xFFFF, in four hex digits: a
    // 26-byte document gives "JS001A" before it.
    const int n = qMin(doc.size(), 0xFFFF);
    return "JS" + hex16(uint(n)).toLatin1() + doc + "\r\n";
}

QList<QPair<uint8_t, QByteArray>> AoaOldSim::answer(const QByteArray& command) {
    const QByteArray word = commandWord(command);
    const uint8_t anc = Cmd_Type_uwb_anccfg;
    QList<QPair<uint8_t, QByteArray>> out;
    // Outside JSON mode, and for every other command, the new protocol's text answers stand.
    if (!m_json || !(word == "GETDLIST" || word == "GETKLIST" || word == "ADDTAG" || word == "DELTAG"))
        return AoaAnchorSim::answer(command);
    if (word == "GETDLIST" || word == "GETKLIST") {
        const bool joined = word == "GETKLIST";
        QJsonArray list;
        // Heard tags are listed as bare a64 strings and joined ones as {a64, a16} objects, all in
        // one line even when the list is empty.
        for (const AoaSimTag& t : qAsConst(tags()))
            if (t.joined == joined)
                list.append(joined ? QJsonValue(addresses(t)) : QJsonValue(hex64Text(t.addr64)));
        out << qMakePair(
            anc, jsonLine(QJsonObject{{joined ? QStringLiteral("KList") : QStringLiteral("DList"), list}}));
        return out;
    }
    // addtag and deltag change the tags as in the new protocol; only the news differ.
    if (AoaAnchorSim::answer(command).isEmpty())
        return out;
    bool ok = false;
    const uint64_t a64 = command.simplified().split(' ').value(1).toULongLong(&ok, 16);
    if (word == "ADDTAG") {
        if (const AoaSimTag* t = tag(a64))
            out << qMakePair(anc, jsonLine(QJsonObject{{QStringLiteral("TagAdded"), addresses(*t)}}));
    } else {
        out << qMakePair(anc, jsonLine(QJsonObject{{QStringLiteral("TagDeleted"), hex64Text(a64)}}));
    }
    return out;
}

QByteArray AoaOldSim::report(const AoaSimTag& t, bool) const {
    // Xcm = cm·sin(angle) and Ycm = cm·cos(angle): 2 m at 30° gives Xcm 100 and Ycm 173. V is
    // status bit 1, and M holds status bits 14 and 15 as decimal text.
    const double cm = t.rangeM * 100.0;
    const double r = t.angleDeg * Pi / 180.0;
    QJsonObject twr{
        {QStringLiteral("T"), qint64(m_timer)},
        {QStringLiteral("a16"), hex16(t.addr16)},
        {QStringLiteral("R"), int(t.seq)},
        {QStringLiteral("V"), int((t.status >> 1) & 1u)},
        {QStringLiteral("M"), QString::number(t.status & 0xC000u)},
        {QStringLiteral("X"), 0},
        {QStringLiteral("Y"), 0},
        {QStringLiteral("Z"), 0},
        {QStringLiteral("Xcm"), qint64(std::lround(cm * std::sin(r)))},
        {QStringLiteral("Ycm"), qint64(std::lround(cm * std::cos(r)))},
    };
    // P falls back to the rounded angle when no phase is set; the rssi choice does not change the
    // line.
    putNumber(&twr, QStringLiteral("P"),
              t.phaseDeg ? QJsonValue(*t.phaseDeg) : QJsonValue(qint64(std::lround(t.angleDeg))), t.phaseAs);
    putNumber(&twr, QStringLiteral("D"), qint64(std::lround(cm)), t.rangeAs);
    return jsonLine(QJsonObject{{QStringLiteral("TWR"), twr}});
}

void AoaOldSim::reportNewTag(uint64_t addr64) {
    if (!tag(addr64))
        addTag(addr64, false, 0, 0.0, 1.0);
    // Unlike the base class, this goes through sendBytes, as a JSON line or a plain "NewTag" line.
    sendBytes(m_json ? jsonLine(QJsonObject{{QStringLiteral("NewTag"), hex64Text(addr64)}})
                     : "NewTag " + hex64(addr64) + "\r\n");
}

// The same three walking tags as the frame anchor, served over a bare link without a DeviceSim.
int runAoaOldProgram(int timeout) {
    std::unique_ptr<PtyLink> link = PtyLink::openAnnouncedPair();
    if (!link)
        return 2;
    AoaOldSim anchor;
    anchor.serve(link.get());
    QObject::connect(&anchor, &AoaAnchorSim::commandReceived, &printCommand);
    anchor.addTag(0x0123456789ABCDEFull, true, 0x1A2B, 30.0, 2.0);
    anchor.addTag(0x00000000C0FFEE01ull, true, 0x1A2C, -20.0, 3.5);
    anchor.addTag(0x00000000C0FFEE02ull, false, 0, 0.0, 1.0);
    QTimer walk;
    double phase = 0.0;
    QObject::connect(&walk, &QTimer::timeout, [&] {
        phase += 0.05;
        for (AoaSimTag& t : anchor.tags()) {
            if (!t.joined)
                continue;
            t.angleDeg = 45.0 * std::sin(phase + double(t.addr16 & 0xF));
            t.rangeM = 2.5 + std::cos(phase * 0.7 + double(t.addr16 & 0xF));
        }
        anchor.sendPositions(false);
    });
    walk.start(200);
    scheduleStop(timeout, link.get());
    return QCoreApplication::exec();
}

} // namespace devsim
