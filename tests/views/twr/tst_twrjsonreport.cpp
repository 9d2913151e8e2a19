// The JSON position report of the TWR views: its exact text for a known record and clock, the
// values of every member, the time text, numbers that are not finite, and the carrier record.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "TwrJsonReport.h"
#include "testsupport.h"

namespace {

// Tag 7 at (1.5, 2.25, 0): the record the report's worked example names.
hd_twrpara_t knownRecord() {
    // Fields the report leaves out are still filled with telling values: g_x is 9 and the device's
    // own hw.pos_loc is (9, 9, 9), so if either leaked into the text, exactText would fail. The
    // expected coord (1.5, 2.25, 0) can only come from sw.pos_loc.
    hd_twrpara_t r;
    r.hw.tagid = 7;
    r.hw.seq = 300;
    r.hw.is_alarm = false;
    r.hw.is_lowbattery = false;
    r.hw.charge_state = 2;
    r.hw.battery_val = 3.7f;
    r.hw.sensor.a_x = 1;
    r.hw.sensor.a_y = 2;
    r.hw.sensor.a_z = 65535;
    r.hw.sensor.g_x = 9; // not part of the report
    r.hw.heartrate = 0;
    r.hw.pos_loc = {9.0, 9.0, 9.0}; // the device's own position is not reported
    r.sw.Coord_valid = true;
    r.sw.pos_loc = {1.5, 2.25, 0.0};
    return r;
}

// One fixed clock keeps the time member predictable. Its seconds (42) are dropped, so every report
// made with it reads "2024-03-01 09.05".
const QDateTime kClock(QDate(2024, 3, 1), QTime(9, 5, 42));

} // namespace

// Each slot builds a record, passes it to twrJsonReport or twrReportCarrier, and checks either the
// raw bytes or the parsed members. The only things the slots share are knownRecord and kClock.
class TestTwrJsonReport : public QObject {
    Q_OBJECT

private slots:
    void exactText();
    void memberValues();
    void timeText_data();
    void timeText();
    void nonFiniteCoordinateIsNull();
    void largestValuesFitTheCarrier();
    void carrierHoldsTheTextAndZeros();
};

// Keys in ascending order, four spaces per level, integral numbers without a point, the battery
// as the widened single-precision value, a closing line feed.
void TestTwrJsonReport::exactText() {
    // The float 3.7f, widened to double, prints as 3.700000047683716 rather than 3.7, so the
    // battery is written from the widened value without rounding. The double 0.0 for z prints as a
    // bare 0.
    const QByteArray expected = "{\n"
                                "    \"tag\": {\n"
                                "        \"cmd\": {\n"
                                "            \"cmd\": \"update\",\n"
                                "            \"cmd_type\": \"rpt\"\n"
                                "        },\n"
                                "        \"tag_info\": {\n"
                                "            \"acc\": {\n"
                                "                \"tag_acc_x\": 1,\n"
                                "                \"tag_acc_y\": 2,\n"
                                "                \"tag_acc_z\": 65535\n"
                                "            },\n"
                                "            \"battery_val\": 3.700000047683716,\n"
                                "            \"charge_state\": 2,\n"
                                "            \"coord\": {\n"
                                "                \"x\": 1.5,\n"
                                "                \"y\": 2.25,\n"
                                "                \"z\": 0\n"
                                "            },\n"
                                "            \"heartrate\": 0,\n"
                                "            \"is_alarm\": false,\n"
                                "            \"is_lowbattery\": false,\n"
                                "            \"seq\": 300,\n"
                                "            \"tagID\": 7,\n"
                                "            \"time\": \"2024-03-01 09.05\"\n"
                                "        }\n"
                                "    }\n"
                                "}\n";
    // The two strings go in as cmd_type and then cmd: "rpt" lands under cmd_type and "update"
    // under cmd, as memberValues confirms with "a" and "b".
    QCOMPARE(twrJsonReport(knownRecord(), QStringLiteral("rpt"), QStringLiteral("update"), kClock), expected);
}

// Every member comes from its own field: each value distinct, the flags set.
void TestTwrJsonReport::memberValues() {
    // Every value differs from every other, so a member read from the wrong field fails at least
    // one comparison below.
    hd_twrpara_t r;
    r.hw.tagid = 65535;
    r.hw.seq = 12;
    r.hw.is_alarm = true;
    r.hw.is_lowbattery = true;
    r.hw.charge_state = 1;
    r.hw.battery_val = 4.25f;
    r.hw.sensor.a_x = 100;
    r.hw.sensor.a_y = 200;
    r.hw.sensor.a_z = 300;
    r.hw.heartrate = 72;
    r.sw.pos_loc = {-3.125, 40.5, 1.75};
    const QJsonObject doc =
        QJsonDocument::fromJson(twrJsonReport(r, QStringLiteral("a"), QStringLiteral("b"), kClock)).object();
    // QJsonObject::keys returns the keys sorted, so comparing whole lists checks that the wanted
    // members are there and that no other member is.
    QCOMPARE(doc.keys(), QStringList{QStringLiteral("tag")});
    const QJsonObject tag = doc.value(QStringLiteral("tag")).toObject();
    QCOMPARE(tag.keys(), (QStringList{QStringLiteral("cmd"), QStringLiteral("tag_info")}));
    const QJsonObject cmd = tag.value(QStringLiteral("cmd")).toObject();
    QCOMPARE(cmd.value(QStringLiteral("cmd_type")).toString(), QStringLiteral("a"));
    QCOMPARE(cmd.value(QStringLiteral("cmd")).toString(), QStringLiteral("b"));
    const QJsonObject info = tag.value(QStringLiteral("tag_info")).toObject();
    // The ten members are tagID, seq, is_alarm, is_lowbattery, charge_state, battery_val,
    // heartrate, coord, acc and time.
    QCOMPARE(info.size(), 10);
    QCOMPARE(info.value(QStringLiteral("tagID")).toInt(), 65535);
    QCOMPARE(info.value(QStringLiteral("seq")).toInt(), 12);
    // The flag must be a JSON boolean rather than a number; toBool on a number gives false.
    QVERIFY(info.value(QStringLiteral("is_alarm")).isBool());
    QCOMPARE(info.value(QStringLiteral("is_alarm")).toBool(), true);
    QCOMPARE(info.value(QStringLiteral("is_lowbattery")).toBool(), true);
    QCOMPARE(info.value(QStringLiteral("charge_state")).toInt(), 1);
    // 4.25 is exact in single precision, so the widened value equals 4.25 exactly, unlike 3.7f in
    // exactText.
    QCOMPARE(info.value(QStringLiteral("battery_val")).toDouble(), 4.25);
    QCOMPARE(info.value(QStringLiteral("heartrate")).toInt(), 72);
    const QJsonObject coord = info.value(QStringLiteral("coord")).toObject();
    QCOMPARE(coord.value(QStringLiteral("x")).toDouble(), -3.125);
    QCOMPARE(coord.value(QStringLiteral("y")).toDouble(), 40.5);
    QCOMPARE(coord.value(QStringLiteral("z")).toDouble(), 1.75);
    const QJsonObject acc = info.value(QStringLiteral("acc")).toObject();
    QCOMPARE(acc.value(QStringLiteral("tag_acc_x")).toInt(), 100);
    QCOMPARE(acc.value(QStringLiteral("tag_acc_y")).toInt(), 200);
    QCOMPARE(acc.value(QStringLiteral("tag_acc_z")).toInt(), 300);
}

void TestTwrJsonReport::timeText_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    // The rows together pin the format yyyy-MM-dd HH.mm: seconds dropped, a dot between the hour
    // and the minute, a 24-hour clock, and zero-padding down to midnight's 00.00.
    QTest::newRow("morning, zero-padded") << kClock << QStringLiteral("2024-03-01 09.05");
    QTest::newRow("same minute, other second") << QDateTime(QDate(2024, 3, 1), QTime(9, 5, 0))
                                               << QStringLiteral("2024-03-01 09.05");
    QTest::newRow("afternoon is 24-hour") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))
                                          << QStringLiteral("2023-12-31 23.59");
    QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 2), QTime(0, 0)) << QStringLiteral("2025-01-02 00.00");
}

void TestTwrJsonReport::timeText() {
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    // The helper is checked on its own first, then the same text is expected in the report's time
    // member for the same clock.
    QCOMPARE(twrReportTime(when), text);
    const QJsonObject info = QJsonDocument::fromJson(twrJsonReport(knownRecord(), "rpt", "update", when))
                                 .object()["tag"].toObject()["tag_info"].toObject();
    QCOMPARE(info.value(QStringLiteral("time")).toString(), text);
}

void TestTwrJsonReport::nonFiniteCoordinateIsNull() {
    // NaN and infinity have no JSON form. The report writes null for them, and the final parse
    // check shows the document still reads as JSON.
    hd_twrpara_t r = knownRecord();
    r.sw.pos_loc.x = std::numeric_limits<double>::quiet_NaN();
    r.sw.pos_loc.y = std::numeric_limits<double>::infinity();
    const QByteArray text = twrJsonReport(r, "rpt", "update", kClock);
    // The trailing comma and line feed tie each null to its line inside the indented coord block,
    // ahead of the next member.
    QVERIFY2(text.contains("\"x\": null,\n"), text.constData());
    QVERIFY2(text.contains("\"y\": null,\n"), text.constData());
    QVERIFY(!QJsonDocument::fromJson(text).isNull());
}

// The longest values every field can hold.
void TestTwrJsonReport::largestValuesFitTheCarrier() {
    // Each field is set to its longest printed form: the minimum int for the charge state, the
    // most negative float for the battery, 17-digit coordinates with three-digit exponents, and a
    // year-9999 date.
    hd_twrpara_t r;
    r.hw.tagid = 65535;
    r.hw.seq = 65535;
    r.hw.is_alarm = true;
    r.hw.is_lowbattery = true;
    r.hw.charge_state = std::numeric_limits<int>::min();
    r.hw.battery_val = -std::numeric_limits<float>::max();
    r.hw.sensor.a_x = r.hw.sensor.a_y = r.hw.sensor.a_z = 65535;
    r.hw.heartrate = 65535;
    r.sw.pos_loc = {-1.2345678901234567e-300, -9.876543210987654e+300, -0.1234567890123456};
    const QByteArray text =
        twrJsonReport(r, QStringLiteral("rpt"), QStringLiteral("update"), QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
    // The worst-case text must stay under 760 bytes; on failure, the message gives the actual
    // size.
    QVERIFY2(text.size() < 760, QByteArray::number(text.size()).constData());
    // A len equal to the text size shows the carrier took the text whole, rather than giving len 0
    // as it does for an oversized text.
    const CommunicationData_t data = twrReportCarrier(text);
    QCOMPARE(int(data.len), text.size());
}

// `len` counts every byte of the text, the final line feed included; every byte after it is 0.
void TestTwrJsonReport::carrierHoldsTheTextAndZeros() {
    const QByteArray text = twrJsonReport(knownRecord(), "rpt", "update", kClock);
    const CommunicationData_t data = twrReportCarrier(text);
    QCOMPARE(int(data.len), text.size());
    // QByteArray(buf, len) copies exactly len bytes, so the comparison sees the text without the
    // zero padding after it.
    QCOMPARE(QByteArray(data.buf, data.len), text);
    QCOMPARE(data.buf[data.len - 1], '\n');
    // Every byte from len up to COMMUNICATION_DATA_SIZE must be zero, so nothing but the document
    // sits in the buffer.
    for (int i = data.len; i < COMMUNICATION_DATA_SIZE; ++i)
        QCOMPARE(data.buf[i], '\0');
    // Too long for the buffer: nothing is sent rather than half a document.
    const CommunicationData_t tooLong = twrReportCarrier(QByteArray(COMMUNICATION_DATA_SIZE + 1, 'x'));
    // One byte over the buffer size already gives len 0. An oversized text is dropped whole, never
    // cut to fit.
    QCOMPARE(int(tooLong.len), 0);
}

UWB_TEST_MAIN(TestTwrJsonReport)
#include "tst_twrjsonreport.moc"
