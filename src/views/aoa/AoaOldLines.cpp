#include "AoaOldLines.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

#include "LineLimiter.h"

namespace aoa {

namespace {

constexpr double Pi = 3.141592653589793;

// "JS" and the four bytes nobody reads come before the document.
constexpr int DocumentOffset = 6;

// A hexadecimal text of digits only (no sign, prefix or blanks) whose value is at most `max`.
// The anchor writes addresses this way; anything else would name a tag that does not exist.
bool readHex(const QJsonValue& v, quint64 max, quint64* out) {
    if (!v.isString())
        return false;
    const QString text = v.toString();
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 16); // fails on more than 64 bits
    if (!ok || value > max)
        return false;
    *out = value;
    return true;
}

bool readAddr64(const QJsonValue& v, quint64* out) {
    return readHex(v, std::numeric_limits<quint64>::max(), out);
}

bool readAddr16(const QJsonValue& v, quint16* out) {
    quint64 value = 0;
    if (!readHex(v, 0xFFFF, &value))
        return false;
    *out = quint16(value);
    return true;
}

// A tag given as an object with "a64" and "a16" ("TagAdded" and the "KList" elements).
bool readJoinedTag(const QJsonValue& v, OldLine::Tag* tag) {
    if (!v.isObject())
        return false;
    const QJsonObject o = v.toObject();
    OldLine::Tag t;
    if (!readAddr64(o.value("a64"), &t.addr64) || !readAddr16(o.value("a16"), &t.addr16))
        return false;
    t.join = true;
    *tag = t;
    return true;
}

// A JSON number without a fraction that fits an int: what toInt() reads as it stands (it reads
// anything else as 0).
bool isWholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d == std::trunc(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
}

// Fills the record from a "TWR" object whose "a16" has already been read.
void fillMeasurement(const QJsonObject& twr, quint16 tagid, hd_aoapara_t* hd) {
    hd_aoapara_t::hw_t& hw = hd->hw;
    hd->rssi.firstPath_Estimating = 0.0f;
    hd->rssi.receive_Estimating = 0.0f;

    hw.timer = uint32_t(twr.value("T").toInt());
    hw.tagid = tagid;
    hw.ancid = 0;
    hw.seq = uint16_t(twr.value("R").toInt());
    hw.mask = 1;

    hw.is_alarm = twr.value("V").toInt() != 0;
    hw.is_lowbattery = false;
    hw.charge_state = 0;
    hw.battery_val = 0.0f;

    // The flag word travels as a decimal text; a JSON number here reads as 0 (no flags).
    const int flags = twr.value("M").toString().toInt();
    hw.is_anglecalibration = (flags & 0x8000) != 0;
    hw.is_rangecalibration = (flags & 0x4000) != 0;

    // The line carries no remote-control state.
    hw.remote.turn_up = 1;
    hw.remote.turn_down = 0;
    hw.remote.turn_right = 0;
    hw.remote.turn_left = 0;
    hw.remote.mode = 1;
    hw.remote.recal = 0;
    hw.remote.lock = 0;

    hw.sensor.a_x = uint16_t(twr.value("X").toInt());
    hw.sensor.a_y = uint16_t(twr.value("Y").toInt());
    hw.sensor.a_z = uint16_t(twr.value("Z").toInt());
    hw.sensor.g_x = 0;
    hw.sensor.g_y = 0;
    hw.sensor.g_z = 0;

    hw.pos_loc.x = twr.value("Xcm").toInt() / 100.0;
    hw.pos_loc.y = twr.value("Ycm").toInt() / 100.0;

    // The phase and the distance read as 0 when they are missing or no number, as the other
    // keys do; such a line is still shown, but it is no measurement a calibration may count.
    const QJsonValue phase = twr.value("P");
    const QJsonValue distance = twr.value("D");
    hw.pdoa_deg = phase.toDouble();
    hw.pdoa_rad = pdoa_degToRad(hw.pdoa_deg);
    hw.pdoaOrRangeMissing = !phase.isDouble() || !isWholeNumber(distance);

    const float range = float(distance.toInt() / 100.0);
    // The arctangent of the quotient: -90..90 degrees. At the origin the quotient 0/0 has no
    // value, and a NaN would reach the table, the curves and the log; the angle there is 0.
    const bool origin = hw.pos_loc.x == 0.0 && hw.pos_loc.y == 0.0;
    const float angle = origin ? 0.0f : float(std::atan(hw.pos_loc.x / hw.pos_loc.y) * 180.0 / Pi);
    hw.selfdata.range = range;
    hw.selfdata.angle = angle;
    hw.filterdata.anc[0].range = range;
    hw.filterdata.anc[0].angle = angle;
}

// "DList" (addresses as texts) or "KList" (objects with both addresses): the usable elements
// in order; an unusable one is skipped, it would register a tag with address 0.
QVector<OldLine::Tag> readList(const QJsonArray& list, bool joined) {
    QVector<OldLine::Tag> tags;
    for (int i = 0; i < list.size(); ++i) {
        OldLine::Tag t;
        const bool ok = joined ? readJoinedTag(list.at(i), &t) : readAddr64(list.at(i), &t.addr64);
        static LineLimiter skipped("list element skipped, no usable address");
        if (ok)
            tags.append(t);
        else if (skipped.admit())
            qDebug() << (joined ? "KList" : "DList") << "element" << i
                     << "skipped, no usable address:" << list.at(i);
    }
    return tags;
}

OldLine withTags(OldLine::Kind kind, const QVector<OldLine::Tag>& tags) {
    OldLine line;
    if (tags.isEmpty())
        return line;
    line.kind = kind;
    line.tags = tags;
    return line;
}

// The lines of a JSON line dropped, whatever the reason.
LineLimiter& droppedLines() {
    static LineLimiter lines("JSON line dropped");
    return lines;
}

} // namespace

OldLine parseOldLine(const CommunicationData_t& data, hd_aoapara_t* hd) {
    OldLine line;
    const int len = std::min<int>(data.len, COMMUNICATION_DATA_SIZE);
    if (len <= DocumentOffset) {
        if (droppedLines().admit())
            qDebug() << "JSON line dropped: no document after its first" << DocumentOffset << "bytes";
        return line;
    }

    const QByteArray utf8 = QString::fromLatin1(data.buf + DocumentOffset, len - DocumentOffset).toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        if (droppedLines().admit())
            qDebug() << "JSON line dropped:" << error.errorString() << "at offset" << error.offset;
        return line;
    }
    if (!doc.isObject()) {
        if (droppedLines().admit())
            qDebug() << "JSON line dropped: the document is not an object";
        return line;
    }
    const QJsonObject root = doc.object();

    const QJsonObject twr = root.value("TWR").toObject();
    const QString tagDeleted = root.value("TagDeleted").toString();
    const QJsonObject tagAdded = root.value("TagAdded").toObject();
    const QString newTag = root.value("NewTag").toString();
    const QJsonArray dList = root.value("DList").toArray();
    const QJsonArray kList = root.value("KList").toArray();

    if (!twr.isEmpty()) {
        quint16 tagid = 0;
        if (!readAddr16(twr.value("a16"), &tagid)) {
            static LineLimiter noTag("TWR dropped");
            if (noTag.admit())
                qDebug() << "TWR dropped: no hexadecimal 16-bit tag address in" << twr.value("a16");
            return line;
        }
        if (hd)
            fillMeasurement(twr, tagid, hd);
        line.kind = OldLine::Measurement;
        return line;
    }

    if (!tagDeleted.isEmpty()) {
        static LineLimiter deleted("删除");
        if (deleted.admit())
            qDebug() << "删除" << tagDeleted;
        line.kind = OldLine::TagDeleted;
        line.deleted = tagDeleted;
        return line;
    }

    if (!tagAdded.isEmpty()) {
        OldLine::Tag t;
        if (!readJoinedTag(tagAdded, &t)) {
            static LineLimiter unusable("TagAdded dropped");
            if (unusable.admit())
                qDebug() << "TagAdded dropped: no usable a64/a16 in" << tagAdded;
            return line;
        }
        static LineLimiter added("添加");
        if (added.admit())
            qDebug() << "添加" << tagAdded;
        return withTags(OldLine::TagAdded, {t});
    }

    if (!newTag.isEmpty()) {
        OldLine::Tag t;
        if (!readAddr64(newTag, &t.addr64)) {
            static LineLimiter unusable("NewTag dropped");
            if (unusable.admit())
                qDebug() << "NewTag dropped: not a hexadecimal 64-bit address:" << newTag;
            return line;
        }
        return withTags(OldLine::NewTag, {t});
    }

    if (!dList.isEmpty()) {
        static LineLimiter lists("DList表获取");
        if (lists.admit())
            qDebug() << "DList表获取\r\n";
        return withTags(OldLine::DList, readList(dList, false));
    }

    if (!kList.isEmpty()) {
        static LineLimiter lists("Klist表获取");
        if (lists.admit())
            qDebug() << "Klist表获取\r\n";
        return withTags(OldLine::KList, readList(kList, true));
    }

    static LineLimiter ignored("JSON line ignored");
    if (ignored.admit())
        qDebug() << "JSON line ignored: none of its keys is usable";
    return line;
}

} // namespace aoa
