// Reading the old-protocol AOA anchor's JSON lines: a tag's measurement into the record (fields,
// units, fixed values, the angle of the position), the news of the tag lists with their
// addresses, which key wins when several are present, the debug texts, and what hostile lines
// (cut short, garbage, wrong JSON types, bad addresses, lengths past the buffer) do: nothing,
// with the record untouched and the reason on the debug output.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AoaOldLines.h"
#include "LogSupport.h"
#include "testsupport.h"

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// aoa::OldLine::Kind can be a column of the data tables below.
Q_DECLARE_METATYPE(aoa::OldLine::Kind)

namespace {

// A received line of the given bytes; `len` other than -1 replaces the length the decoder set.
CommunicationData_t received(const QByteArray& bytes, int len = -1) {
    CommunicationData_t d;
    // The count given to setCommunicationData is capped at COMMUNICATION_DATA_SIZE, so a row
    // longer than the buffer is cut to it rather than passed whole.
    setCommunicationData(&d, bytes.constData(), std::min(bytes.size(), COMMUNICATION_DATA_SIZE));
    // Lets a row claim a length that differs from its bytes: 0, a length that ends inside the
    // line, or 0xFFFF, which is past any buffer the rows fill.
    if (len >= 0)
        d.len = uint16_t(len);
    return d;
}

// "JS", four bytes, the document and the line end, as the anchor sends it.
QByteArray jsLine(const QByteArray& json, const QByteArray& four = "0001") {
    // For example, jsLine("{}") gives "JS0001{}\r\n". The four bytes after "JS" default to "0001",
    // and the hostile rows show that the parser does not read them.
    return "JS" + four + json + "\r\n";
}

// Every byte of the record, padding included, starts as `byte`. A field the parser writes then
// differs from the pattern, and byte-wise comparisons between two records filled alike are
// meaningful.
hd_aoapara_t filledRecord(int byte) {
    hd_aoapara_t hd;
    std::memset(static_cast<void*>(&hd), byte, sizeof hd);
    return hd;
}

// Compares raw bytes, padding included. This only means "unchanged" when both records began from
// the same filledRecord pattern, and it avoids float comparison rules for the float and double
// fields.
bool sameBytes(const hd_aoapara_t& a, const hd_aoapara_t& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The tags of a result as "addr64/addr16/join" texts, for comparing with a table.
QStringList tagTexts(const aoa::OldLine& line) {
    // Each arg fills the lowest remaining placeholder in turn. toUpper runs after each hex arg, so
    // "ab" reads back as "AB" whatever case the parser kept. For example, addr64 0xAB, addr16 0
    // and join false give "00000000000000AB/0000/0".
    QStringList out;
    for (const aoa::OldLine::Tag& t : line.tags)
        out << QString("%1/%2/%3")
                   .arg(t.addr64, 16, 16, QChar('0'))
                   .toUpper()
                   .arg(t.addr16, 4, 16, QChar('0'))
                   .toUpper()
                   .arg(int(t.join));
    return out;
}

using DebugLog = testsupport::DebugCapture;

// A complete measurement with every key.
const QByteArray FullTwr =
    R"({"TWR":{"T":123456,"a16":"1A2B","R":200,"V":1,"M":"49152","X":1,"Y":-2,"Z":70000,)"
    R"("Xcm":150,"Ycm":-200,"P":-12.5,"D":250}})";

} // namespace

// Each private slot is a test. A slot named with _data builds the row table that its same-named
// test slot reads with QFETCH and QTEST, once per row.
class TestAoaOldLines : public QObject {
    Q_OBJECT

private slots:
    // Every field the line sets, starting from a record of stray bytes so that a field left
    // unwritten shows; fields the line does not carry keep what the caller put there.
    void measurementFillsTheRecord() {
        // The 0x5A pattern makes fields expected to be zero, such as ancid, charge_state and the
        // gyro values, prove they were written rather than left over.
        hd_aoapara_t hd = filledRecord(0x5A);
        const hd_aoapara_t before = hd;
        // Parses FullTwr, the line that carries every measurement key at once.
        const aoa::OldLine r = aoa::parseOldLine(received(jsLine(FullTwr)), &hd);
        QCOMPARE(r.kind, aoa::OldLine::Measurement);
        QVERIFY(r.tags.isEmpty());

        const auto& hw = hd.hw;
        QCOMPARE(hd.rssi.firstPath_Estimating, 0.0f);
        QCOMPARE(hd.rssi.receive_Estimating, 0.0f);
        // "T":123456 lands unchanged in timer.
        QCOMPARE(hw.timer, 123456u);
        // The text "1A2B" is read as hexadecimal, giving 0x1A2B.
        QCOMPARE(hw.tagid, uint16_t(0x1A2B));
        // ancid is not among the line's keys, yet it comes out 0, so the parser writes it as a
        // fixed value.
        QCOMPARE(hw.ancid, uint16_t(0));
        // "R":200 becomes seq.
        QCOMPARE(hw.seq, uint16_t(200));
        QCOMPARE(hw.mask, uint16_t(1));
        QCOMPARE(hw.is_alarm, true);
        QCOMPARE(hw.is_lowbattery, false);
        QCOMPARE(hw.charge_state, 0);
        QCOMPARE(hw.battery_val, 0.0f);
        QCOMPARE(hw.is_anglecalibration, true);
        QCOMPARE(hw.is_rangecalibration, true);
        QCOMPARE(int(hw.remote.turn_up), 1);
        QCOMPARE(int(hw.remote.turn_down), 0);
        QCOMPARE(int(hw.remote.turn_right), 0);
        QCOMPARE(int(hw.remote.turn_left), 0);
        QCOMPARE(int(hw.remote.mode), 1);
        QCOMPARE(int(hw.remote.recal), 0);
        QCOMPARE(int(hw.remote.lock), 0);
        // X, Y and Z go to the accelerometer fields, while the gyro fields below come out as fixed
        // zeros.
        QCOMPARE(hw.sensor.a_x, uint16_t(1));
        QCOMPARE(hw.sensor.a_y, uint16_t(0xFFFE)); // kept to 16 bits
        // 70000 does not fit 16 bits: 70000 - 65536 = 4464 is what remains.
        QCOMPARE(hw.sensor.a_z, uint16_t(70000 & 0xFFFF));
        QCOMPARE(hw.sensor.g_x, uint16_t(0));
        QCOMPARE(hw.sensor.g_y, uint16_t(0));
        QCOMPARE(hw.sensor.g_z, uint16_t(0));
        // The centimetre keys are divided by 100: Xcm 150 gives 1.5 and Ycm -200 gives -2.0.
        QCOMPARE(hw.pos_loc.x, 1.5);
        QCOMPARE(hw.pos_loc.y, -2.0);
        QCOMPARE(hw.pdoa_deg, -12.5);
        // The radians follow from the degrees as deg / 180 * pi. With -12.5 degrees that is about
        // -0.2182. QCOMPARE on doubles allows a fuzzy match.
        QCOMPARE(hw.pdoa_rad, -12.5 / 180.0 * 3.141592653589793);
        // "D":250 is in centimetres and is stored as 2.5.
        QCOMPARE(hw.selfdata.range, 2.5f);
        // The expected angle is atan(x / y) in degrees, not atan2. Here atan(1.5 / -2.0) =
        // atan(-0.75), about -36.87, and the sign of y does not change the quadrant.
        const float angle = float(std::atan(1.5 / -2.0) * 180.0 / 3.141592653589793);
        QCOMPARE(hw.selfdata.angle, angle);
        // Slot 0 of filterdata gets the same range and angle as selfdata.
        QCOMPARE(hw.filterdata.anc[0].range, 2.5f);
        QCOMPARE(hw.filterdata.anc[0].angle, angle);

        // Not carried by the line: left as the caller had them.
        QCOMPARE(hw.pos_loc.z, before.hw.pos_loc.z);
        // None of these fields has a key in the line, so each must still hold the 0x5A pattern
        // copied into `before`.
        QCOMPARE(hw.tagMac, before.hw.tagMac);
        QCOMPARE(hw.tagslot, before.hw.tagslot);
        QCOMPARE(int(hw.dev_type), int(before.hw.dev_type));
        QCOMPARE(hw.filterdata.anc[0].rssi, before.hw.filterdata.anc[0].rssi);
        // Only anchor slot 0 is written. Every later slot, up to AOA_MAX_ANCHORS, must match
        // `before` byte for byte.
        for (int i = 1; i < AOA_MAX_ANCHORS; ++i)
            QVERIFY(std::memcmp(&hw.filterdata.anc[i], &before.hw.filterdata.anc[i],
                                sizeof hw.filterdata.anc[i]) == 0);
        QVERIFY(std::memcmp(&hd.test360, &before.test360, sizeof hd.test360) == 0);
    }

    // Hex digits in either case are accepted, and so is any number of leading zeros while the
    // value fits 16 bits. "00000001" gives 1, but the hostile row "10000" is rejected.
    void shortAddress_data() {
        QTest::addColumn<QString>("a16");
        QTest::addColumn<int>("tagid");
        QTest::newRow("8001") << "8001" << 0x8001;
        QTest::newRow("FFFF") << "FFFF" << 0xFFFF;
        QTest::newRow("lower case") << "abcd" << 0xABCD;
        QTest::newRow("one digit") << "7" << 7;
        QTest::newRow("leading zeros") << "00000001" << 1;
    }
    void shortAddress() {
        QFETCH(QString, a16);
        hd_aoapara_t hd = filledRecord(0);
        // Only a16 is present. This shows that a short address alone is enough for a Measurement,
        // with every other key read as absent.
        const QByteArray json = "{\"TWR\":{\"a16\":\"" + a16.toLatin1() + "\"}}";
        QCOMPARE(aoa::parseOldLine(received(jsLine(json)), &hd).kind, aoa::OldLine::Measurement);
        QTEST(int(hd.hw.tagid), "tagid");
    }

    // "M" is a decimal text; a JSON number there reads as 0 and sets no flag.
    void calibrationFlags_data() {
        // Each value in m is raw JSON, quotes included, and is spliced in as the value of "M".
        QTest::addColumn<QByteArray>("m");
        QTest::addColumn<bool>("angle");
        QTest::addColumn<bool>("range");
        QTest::newRow("49152: both") << QByteArray(R"("49152")") << true << true;
        QTest::newRow("16384: range only") << QByteArray(R"("16384")") << false << true;
        QTest::newRow("32768: angle only") << QByteArray(R"("32768")") << true << false;
        QTest::newRow("other bits") << QByteArray(R"("16383")") << false << false;
        QTest::newRow("number 49152") << QByteArray("49152") << false << false;
        // "C000" is 49152 in hexadecimal, but it is not decimal text, so no flag is set.
        QTest::newRow("hex text") << QByteArray(R"("C000")") << false << false;
    }
    void calibrationFlags() {
        QFETCH(QByteArray, m);
        hd_aoapara_t hd = filledRecord(0);
        const QByteArray json = R"({"TWR":{"a16":"1","M":)" + m + "}}";
        QCOMPARE(aoa::parseOldLine(received(jsLine(json)), &hd).kind, aoa::OldLine::Measurement);
        QTEST(hd.hw.is_anglecalibration, "angle");
        QTEST(hd.hw.is_rangecalibration, "range");
    }

    // The angle is the arctangent of x/y (between -90 and 90); at the origin it is 0, never NaN.
    void positionAndAngle_data() {
        QTest::addColumn<int>("xcm");
        QTest::addColumn<int>("ycm");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // A float column, because selfdata.angle is compared as float.
        QTest::addColumn<float>("angle");
        QTest::newRow("100,100") << 100 << 100 << 1.0 << 1.0 << 45.0f;
        QTest::newRow("-100,-100") << -100 << -100 << -1.0 << -1.0 << 45.0f;
        QTest::newRow("100,-100") << 100 << -100 << 1.0 << -1.0 << -45.0f;
        QTest::newRow("100,0") << 100 << 0 << 1.0 << 0.0 << 90.0f;
        QTest::newRow("-100,0") << -100 << 0 << -1.0 << 0.0 << -90.0f;
        QTest::newRow("0,250") << 0 << 250 << 0.0 << 2.5 << 0.0f;
        QTest::newRow("origin") << 0 << 0 << 0.0 << 0.0 << 0.0f;
    }
    void positionAndAngle() {
        QFETCH(int, xcm);
        QFETCH(int, ycm);
        QFETCH(float, angle);
        hd_aoapara_t hd = filledRecord(0);
        // Only Xcm and Ycm vary. D stays 250, so every row also checks range 2.5.
        const QByteArray json =
            QString(R"({"TWR":{"a16":"1","Xcm":%1,"Ycm":%2,"D":250}})").arg(xcm).arg(ycm).toLatin1();
        QCOMPARE(aoa::parseOldLine(received(jsLine(json)), &hd).kind, aoa::OldLine::Measurement);
        QTEST(hd.hw.pos_loc.x, "x");
        QTEST(hd.hw.pos_loc.y, "y");
        // Checked apart from the comparison, so that a NaN at the origin fails with a clear cause.
        QVERIFY(!std::isnan(hd.hw.selfdata.angle));
        QCOMPARE(hd.hw.selfdata.angle, angle);
        QCOMPARE(hd.hw.filterdata.anc[0].angle, angle);
        QCOMPARE(hd.hw.selfdata.range, 2.5f);
        QCOMPARE(hd.hw.filterdata.anc[0].range, 2.5f);
    }

    // A measurement key of another JSON type reads as if it were missing (0), the measurement
    // still counts: the record equals the one of a line without that key.
    void measurementKeyOfWrongType_data() {
        // Each row is one extra member, spliced after a16 as raw JSON.
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("T text") << QByteArray(R"("T":"123")");
        QTest::newRow("T fraction") << QByteArray(R"("T":1.5)");
        // 4294967296 is 2^32, one past the unsigned 32-bit range. It reads as 0 instead of
        // wrapping.
        QTest::newRow("T past int") << QByteArray(R"("T":4294967296)");
        QTest::newRow("R object") << QByteArray(R"("R":{"a":1})");
        QTest::newRow("V text") << QByteArray(R"("V":"1")");
        QTest::newRow("M number") << QByteArray(R"("M":49152)");
        QTest::newRow("M not a number") << QByteArray(R"("M":"abc")");
        QTest::newRow("X array") << QByteArray(R"("X":[1])");
        QTest::newRow("Xcm text") << QByteArray(R"("Xcm":"100")");
        QTest::newRow("Ycm bool") << QByteArray(R"("Ycm":true)");
        QTest::newRow("P text") << QByteArray(R"("P":"12.5")");
        QTest::newRow("D null") << QByteArray(R"("D":null)");
        // An unknown key with deep nesting is ignored entirely.
        QTest::newRow("unknown key") << QByteArray(R"("Q":[[[[1]]]])");
    }
    void measurementKeyOfWrongType() {
        QFETCH(QByteArray, member);
        hd_aoapara_t plain = filledRecord(0);
        hd_aoapara_t odd = filledRecord(0);
        // This reference record comes from the same line with no extra member.
        aoa::parseOldLine(received(jsLine(R"({"TWR":{"a16":"2"}})")), &plain);
        const QByteArray json = R"({"TWR":{"a16":"2",)" + member + "}}";
        QCOMPARE(aoa::parseOldLine(received(jsLine(json)), &odd).kind, aoa::OldLine::Measurement);
        // Byte equality shows the odd member changed nothing beyond what leaving it out does,
        // including where 0 is written for a missing key.
        QVERIFY(sameBytes(plain, odd));
        // The extra member did not disturb the a16 that sits before it.
        QCOMPARE(odd.hw.tagid, uint16_t(2));
    }

    // A measurement whose phase or distance is missing or no number is still one (read as 0),
    // but marked as none a calibration may count; a phase of any size is a number.
    void phaseAndRangeMissing_data() {
        // missing is the expected pdoaOrRangeMissing.
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("missing");
        QTest::newRow("both numbers") << QByteArray(R"("P":-12.5,"D":250)") << false;
        // 1e308 is still a JSON number, so it does not count as missing.
        QTest::newRow("huge phase") << QByteArray(R"("P":1e308,"D":250)") << false;
        QTest::newRow("no P") << QByteArray(R"("D":250)") << true;
        QTest::newRow("no D") << QByteArray(R"("P":4)") << true;
        QTest::newRow("P text") << QByteArray(R"("P":"4","D":250)") << true;
        QTest::newRow("D text") << QByteArray(R"("P":4,"D":"320")") << true;
        QTest::newRow("P null") << QByteArray(R"("P":null,"D":250)") << true;
        // 320.5 is not a whole number of centimetres, so D counts as missing, the same as text or
        // null.
        QTest::newRow("D not whole centimetres") << QByteArray(R"("P":4,"D":320.5)") << true;
        QTest::newRow("D past int") << QByteArray(R"("P":4,"D":4294967296)") << true;
    }
    void phaseAndRangeMissing() {
        QFETCH(QByteArray, members);
        // With the 0x5A pattern, a false result can only come from the parser writing the flag.
        hd_aoapara_t hd = filledRecord(0x5A);
        const QByteArray json = R"({"TWR":{"a16":"3",)" + members + "}}";
        QCOMPARE(aoa::parseOldLine(received(jsLine(json)), &hd).kind, aoa::OldLine::Measurement);
        QTEST(hd.hw.pdoaOrRangeMissing, "missing");
    }

    // Tag-list news: the tags in the order of the line, addresses and join flag; unusable
    // elements of a list are skipped, a list with none usable means nothing. The record is not
    // touched by any of them.
    void tagNews_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<aoa::OldLine::Kind>("kind");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("deleted");
        using K = aoa::OldLine;
        // A TagDeleted line yields no Tag entries. Its text goes to deleted unchanged, without hex
        // parsing.
        QTest::newRow("TagDeleted") << QByteArray(R"({"TagDeleted":"0011223344556677"})") << K::TagDeleted
                                    << QStringList() << "0011223344556677";
        // The byte 0xE9 is not valid UTF-8 here. The expected text is that byte read as Latin-1.
        QTest::newRow("TagDeleted Latin-1") << QByteArray("{\"TagDeleted\":\"caf\xE9\"}") << K::TagDeleted
                                            << QStringList() << QString::fromLatin1("caf\xE9");
        // TagAdded carries both addresses and marks the tag joined (1).
        QTest::newRow("TagAdded") << QByteArray(R"({"TagAdded":{"a64":"1122334455667788","a16":"8001"}})")
                                  << K::TagAdded << QStringList{"1122334455667788/8001/1"} << "";
        // NewTag and DList give only a 64-bit address. addr16 stays 0 and join stays 0.
        QTest::newRow("NewTag") << QByteArray(R"({"NewTag":"00000000000000ab"})") << K::NewTag
                                << QStringList{"00000000000000AB/0000/0"} << "";
        // Sixteen F digits is the largest 64-bit value and is accepted.
        QTest::newRow("NewTag highest") << QByteArray(R"({"NewTag":"FFFFFFFFFFFFFFFF"})") << K::NewTag
                                        << QStringList{"FFFFFFFFFFFFFFFF/0000/0"} << "";
        QTest::newRow("DList in order")
            << QByteArray(R"({"DList":["C","A","B"]})") << K::DList
            << QStringList{"000000000000000C/0000/0", "000000000000000A/0000/0", "000000000000000B/0000/0"}
            << "";
        // KList entries are objects with both addresses, and each entry has join 1.
        QTest::newRow("KList in order")
            << QByteArray(R"({"KList":[{"a64":"2","a16":"FFFF"},{"a64":"1","a16":"10"}]})") << K::KList
            << QStringList{"0000000000000002/FFFF/1", "0000000000000001/0010/1"} << "";
        // Only "1" and "6" survive. The rest are a number, non-hex text, a 0x prefix, null, an
        // empty text, an object, a leading space, a sign, and 17 digits that pass 64 bits.
        QTest::newRow("DList skips bad elements")
            << QByteArray(
                   R"({"DList":["1",5,"XY","0x2",null,"",{"a64":"3"}," 4","-5","10000000000000000","6"]})")
            << K::DList << QStringList{"0000000000000001/0000/0", "0000000000000006/0000/0"} << "";
        // Only the last element survives. The others are a bare text, a missing a16, a missing
        // a64, an a16 past FFFF, a non-hex a64, a numeric a16, and an empty array.
        QTest::newRow("KList skips bad elements")
            << QByteArray(R"({"KList":["1",{"a64":"1"},{"a16":"1"},{"a64":"1","a16":"10000"},)"
                          R"({"a64":"Z","a16":"1"},{"a64":"1","a16":1},[],{"a64":"7","a16":"7"}]})")
            << K::KList << QStringList{"0000000000000007/0007/1"} << "";
        // A list with no usable element gives Nothing rather than an empty DList.
        QTest::newRow("DList none usable")
            << QByteArray(R"({"DList":[1,"G",null]})") << K::Nothing << QStringList() << "";
        QTest::newRow("KList none usable")
            << QByteArray(R"({"KList":[{"a64":"1"}]})") << K::Nothing << QStringList() << "";
        QTest::newRow("NewTag not hex")
            << QByteArray(R"({"NewTag":"tag-1"})") << K::Nothing << QStringList() << "";
        // Seventeen hex digits are one digit more than 64 bits hold.
        QTest::newRow("NewTag 17 digits")
            << QByteArray(R"({"NewTag":"1FFFFFFFFFFFFFFFF"})") << K::Nothing << QStringList() << "";
        QTest::newRow("TagAdded no a16")
            << QByteArray(R"({"TagAdded":{"a64":"1122334455667788"}})") << K::Nothing << QStringList() << "";
        QTest::newRow("TagAdded a16 past FFFF")
            << QByteArray(R"({"TagAdded":{"a64":"1","a16":"12345"}})") << K::Nothing << QStringList() << "";
        QTest::newRow("TagAdded a64 not hex")
            << QByteArray(R"({"TagAdded":{"a64":"ghij","a16":"1"}})") << K::Nothing << QStringList() << "";
    }
    void tagNews() {
        QFETCH(QByteArray, json);
        QFETCH(aoa::OldLine::Kind, kind);
        // The 0x33 pattern plus sameBytes below shows that no tag-news line, nor any Nothing
        // result, writes to the record.
        hd_aoapara_t hd = filledRecord(0x33);
        const hd_aoapara_t before = hd;
        const aoa::OldLine r = aoa::parseOldLine(received(jsLine(json)), &hd);
        QCOMPARE(r.kind, kind);
        QTEST(tagTexts(r), "tags");
        QTEST(r.deleted, "deleted");
        QVERIFY(sameBytes(hd, before));
    }

    // Where several keys are present only the first of TWR, TagDeleted, TagAdded, NewTag,
    // DList, KList counts; an empty value or one of another type counts as absent.
    void keyPrecedence_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<aoa::OldLine::Kind>("kind");
        QTest::addColumn<QStringList>("tags");
        using K = aoa::OldLine;
        QTest::newRow("TWR over KList")
            << QByteArray(R"({"KList":[{"a64":"1","a16":"1"}],"TWR":{"a16":"5","D":100}})") << K::Measurement
            << QStringList();
        QTest::newRow("TagAdded over NewTag")
            << QByteArray(R"({"NewTag":"99","TagAdded":{"a64":"1","a16":"2"}})") << K::TagAdded
            << QStringList{"0000000000000001/0002/1"};
        QTest::newRow("TagDeleted over TagAdded")
            << QByteArray(R"({"TagAdded":{"a64":"1","a16":"2"},"TagDeleted":"1"})") << K::TagDeleted
            << QStringList();
        QTest::newRow("NewTag over DList") << QByteArray(R"({"DList":["1"],"NewTag":"2"})") << K::NewTag
                                           << QStringList{"0000000000000002/0000/0"};
        QTest::newRow("DList over KList") << QByteArray(R"({"KList":[{"a64":"1","a16":"1"}],"DList":["3"]})")
                                          << K::DList << QStringList{"0000000000000003/0000/0"};
        // An empty object counts as absent, so the next key in the order is used.
        QTest::newRow("empty TWR is absent")
            << QByteArray(R"({"TWR":{},"TagDeleted":"1"})") << K::TagDeleted << QStringList();
        QTest::newRow("TWR text is absent") << QByteArray(R"({"TWR":"x","NewTag":"4"})") << K::NewTag
                                            << QStringList{"0000000000000004/0000/0"};
        QTest::newRow("empty TagDeleted is absent") << QByteArray(R"({"TagDeleted":"","DList":["5"]})")
                                                    << K::DList << QStringList{"0000000000000005/0000/0"};
        QTest::newRow("NewTag array is absent")
            << QByteArray(R"({"NewTag":["6"],"KList":[{"a64":"6","a16":"6"}]})") << K::KList
            << QStringList{"0000000000000006/0006/1"};
        // A first key in an unusable form does not hand the line to the next one.
        QTest::newRow("bad TWR hides KList")
            << QByteArray(R"({"TWR":{"a16":"XYZ"},"KList":[{"a64":"1","a16":"1"}]})") << K::Nothing
            << QStringList();
        // TagAdded with no a16 is a non-empty object, so it counts as present. It is unusable, so
        // the whole line is Nothing even though NewTag is valid.
        QTest::newRow("bad TagAdded hides NewTag")
            << QByteArray(R"({"TagAdded":{"a64":"1"},"NewTag":"2"})") << K::Nothing << QStringList();
    }
    void keyPrecedence() {
        QFETCH(QByteArray, json);
        hd_aoapara_t hd = filledRecord(0);
        const aoa::OldLine r = aoa::parseOldLine(received(jsLine(json)), &hd);
        QTEST(r.kind, "kind");
        QTEST(tagTexts(r), "tags");
        // Only the TWR row carries "D":100, so a range of 1.0 confirms the measurement came from
        // the TWR object.
        if (r.kind == aoa::OldLine::Measurement)
            QCOMPARE(hd.hw.selfdata.range, 1.0f);
    }

    // start is a prefix that some captured line must begin with. holds is text that same line must
    // also contain, and an empty holds matches any line.
    void debugTexts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("holds");
        QTest::newRow("DList") << QByteArray(R"({"DList":["1"]})") << QString::fromUtf8("DList表获取\r\n")
                               << "";
        QTest::newRow("KList") << QByteArray(R"({"KList":[{"a64":"1","a16":"1"}]})")
                               << QString::fromUtf8("Klist表获取\r\n") << "";
        // holds is the deleted address, so the message must name the tag it refers to.
        QTest::newRow("TagDeleted") << QByteArray(R"({"TagDeleted":"00AABB"})") << QString::fromUtf8("删除")
                                    << "00AABB";
        QTest::newRow("TagAdded") << QByteArray(R"({"TagAdded":{"a64":"C0FFEE","a16":"8001"}})")
                                  << QString::fromUtf8("添加") << "C0FFEE";
    }
    void debugTexts() {
        QFETCH(QByteArray, json);
        QFETCH(QString, start);
        QFETCH(QString, holds);
        hd_aoapara_t hd = filledRecord(0);
        // Created before the parse, so the lines it collects include the ones printed by this
        // call.
        DebugLog log;
        aoa::parseOldLine(received(jsLine(json)), &hd);
        // One captured line has to meet both conditions; a prefix on one line and the text on
        // another do not count.
        const auto found = std::find_if(log.lines().begin(), log.lines().end(), [&](const QString& l) {
            return l.startsWith(start) && l.contains(holds);
        });
        // On failure, every captured line is shown, joined with " | ".
        QVERIFY2(found != log.lines().end(), qPrintable(log.lines().join(" | ")));
    }

    // Lines from a broken or hostile device: nothing results, the record keeps every byte and
    // the debug output says why. Rows that still carry something usable say what.
    void hostileLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("len"); // -1: the length of the bytes
        QTest::addColumn<aoa::OldLine::Kind>("kind");
        using K = aoa::OldLine;

        // "JS" followed by zero to four bytes: the header ends before any document starts.
        QTest::newRow("JS only") << QByteArray("JS") << -1 << K::Nothing;
        QTest::newRow("JS and 1 byte") << QByteArray("JS0") << -1 << K::Nothing;
        QTest::newRow("JS and 3 bytes") << QByteArray("JS000") << -1 << K::Nothing;
        QTest::newRow("JS and 4 bytes") << QByteArray("JS0000") << -1 << K::Nothing;
        // The length, not the bytes, decides what is read. A length of 0 drops a complete line.
        QTest::newRow("length 0, bytes behind") << jsLine(R"({"NewTag":"1"})") << 0 << K::Nothing;
        // jsLine("") is "JS0001\r\n", a header and a line end with no document.
        QTest::newRow("line end only") << jsLine("") << -1 << K::Nothing;
        QTest::newRow("cut short") << QByteArray(R"(JS0001{"TWR":{"a16":"1","D":250})") << -1 << K::Nothing;
        QTest::newRow("cut inside a text") << QByteArray("JS0001{\"TWR\":{\"a16\":\"1") << -1 << K::Nothing;
        // 14 bytes are "JS0001" plus the 8 bytes {"NewTag, so the document ends right after the
        // key name, before its closing quote.
        QTest::newRow("length cuts the line") << jsLine(R"({"NewTag":"1"})") << 14 << K::Nothing;
        QTest::newRow("garbage") << QByteArray("JS0001hello world\r\n") << -1 << K::Nothing;
        // A complete object followed by anything other than whitespace is rejected, as are two
        // objects in a row.
        QTest::newRow("garbage after object") << jsLine(R"({"NewTag":"1"}x)") << -1 << K::Nothing;
        QTest::newRow("two objects") << jsLine(R"({"NewTag":"1"}{"NewTag":"2"})") << -1 << K::Nothing;
        // The NUL comes before the closing brace, so the object is not complete before it.
        QTest::newRow("NUL inside") << jsLine(QByteArray(R"({"NewTag":"1")") + '\0' + "}") << -1
                                    << K::Nothing;
        // "JS" followed by all 256 byte values, 258 bytes in all. received() cuts this to the
        // buffer if the buffer is smaller.
        QByteArray binary = "JS";
        for (int i = 0; i < 256; ++i)
            binary += char(i);
        QTest::newRow("binary") << binary << -1 << K::Nothing;
        // The document must be an object. An array, number, text or null at the top is Nothing
        // even when it contains a valid key.
        QTest::newRow("array") << jsLine(R"([{"NewTag":"1"}])") << -1 << K::Nothing;
        QTest::newRow("number") << jsLine("5") << -1 << K::Nothing;
        QTest::newRow("text") << jsLine(R"("NewTag")") << -1 << K::Nothing;
        QTest::newRow("null") << jsLine("null") << -1 << K::Nothing;
        QTest::newRow("empty object") << jsLine("{}") << -1 << K::Nothing;
        // Key names match case-sensitively, so "twr" is not TWR.
        QTest::newRow("unknown keys") << jsLine(R"({"twr":{"a16":"1"},"Foo":1})") << -1 << K::Nothing;
        // Every key is present but empty, and each empty value counts as absent.
        QTest::newRow("all keys empty")
            << jsLine(R"({"TWR":{},"TagDeleted":"","TagAdded":{},"NewTag":"","DList":[],"KList":[]})") << -1
            << K::Nothing;

        // Each of the six keys with every JSON type but its own.
        const QList<QPair<QByteArray, QByteArray>> keys = {{"TWR", "object"},      {"TagDeleted", "text"},
                                                           {"TagAdded", "object"}, {"NewTag", "text"},
                                                           {"DList", "array"},     {"KList", "array"}};
        // The object value carries valid a64 and a16, so a text or array key given an object fails
        // on its type alone.
        const QList<QPair<QByteArray, QByteArray>> values = {
            {"text", R"("1")"}, {"number", "1"},       {"bool", "true"},
            {"null", "null"},   {"array", R"(["1"])"}, {"object", R"({"a64":"1","a16":"1"})"}};
        // Six keys times five wrong types gives thirty rows.
        for (const auto& key : keys) {
            for (const auto& value : values) {
                if (value.first == key.second)
                    continue;
                // Row names such as "TWR as text" come from the two pair names.
                QTest::addRow("%s as %s", key.first.constData(), value.first.constData())
                    << jsLine("{\"" + key.first + "\":" + value.second + "}") << -1 << K::Nothing;
            }
        }

        // The short address of a measurement must be hexadecimal and fit 16 bits, or there is
        // no measurement (not one of tag 0).
        for (const char* a16 : {"", "10000", "FFFFF", "GG", "-1", "0x1", " 1", "1 ", "+1", "1.0"})
            QTest::addRow("TWR a16 '%s'", a16)
                << jsLine("{\"TWR\":{\"a16\":\"" + QByteArray(a16) + "\",\"D\":250,\"Xcm\":1}}") << -1
                << K::Nothing;
        // Unlike the other measurement keys, a missing or non-text a16 drops the whole measurement
        // instead of reading as 0.
        QTest::newRow("TWR a16 missing") << jsLine(R"({"TWR":{"D":250}})") << -1 << K::Nothing;
        QTest::newRow("TWR a16 number") << jsLine(R"({"TWR":{"a16":1,"D":250}})") << -1 << K::Nothing;
        QTest::newRow("TWR a16 object") << jsLine(R"({"TWR":{"a16":{"x":"1"},"D":250}})") << -1 << K::Nothing;

        // Deep nesting that still fits the buffer.
        const int depth = (COMMUNICATION_DATA_SIZE - 40) / 2;
        const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
        QTest::newRow("deep arrays as TWR") << jsLine(R"({"TWR":)" + nested + "}") << -1 << K::Nothing;
        QTest::newRow("deep arrays unknown key") << jsLine(R"({"Q":)" + nested + "}") << -1 << K::Nothing;
        // Opening brackets only, never closed.
        QTest::newRow("deep arrays cut short")
            << jsLine(R"({"DList":)" + QByteArray(depth, '[')) << -1 << K::Nothing;
        // depth / 6 copies of the five-byte {"a": opener, which fits inside the buffer and is
        // never closed.
        QByteArray objects;
        for (int i = 0; i < depth / 6; ++i)
            objects += R"({"a":)";
        QTest::newRow("deep objects cut short") << jsLine(objects) << -1 << K::Nothing;

        // Huge lines within the buffer, and lengths that claim more than the buffer holds.
        const QByteArray digits(COMMUNICATION_DATA_SIZE - 30, 'F');
        QTest::newRow("huge address") << jsLine("{\"NewTag\":\"" + digits + "\"}") << -1 << K::Nothing;
        // The whole buffer is braces, with no "JS" header at all.
        QTest::newRow("huge garbage") << QByteArray(COMMUNICATION_DATA_SIZE, '{') << -1 << K::Nothing;
        // Compare this with the padded row below. The same 0xFFFF claim succeeds there, where
        // every byte up to COMMUNICATION_DATA_SIZE belongs to the line.
        QTest::newRow("length past the buffer") << jsLine(R"({"NewTag":"1"})") << 0xFFFF << K::Nothing;

        // Still usable.
        QByteArray padded = "JS0001" + QByteArray(R"({"NewTag":"1"})");
        // Trailing spaces fill the buffer exactly. Whitespace after the object is accepted, and
        // there is no line end.
        padded += QByteArray(COMMUNICATION_DATA_SIZE - padded.size(), ' ');
        QTest::newRow("full buffer, length past it") << padded << 0xFFFF << K::NewTag;
        QTest::newRow("full buffer") << padded << -1 << K::NewTag;
        // The "\r\n" is not required.
        QTest::newRow("no line end") << QByteArray(R"(JS0001{"NewTag":"1"})") << -1 << K::NewTag;
        // The explicit size keeps the NUL. The four bytes after "JS" may be anything, including
        // NUL and 0xFF, and are not checked.
        QTest::newRow("odd bytes before the document")
            << jsLine(R"({"NewTag":"1"})", QByteArray("{\0\xFF}", 4)) << -1 << K::NewTag;
    }
    void hostileLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, len);
        QFETCH(aoa::OldLine::Kind, kind);
        // The 0xA5 pattern lets sameBytes catch any written byte.
        hd_aoapara_t hd = filledRecord(0xA5);
        const hd_aoapara_t before = hd;
        DebugLog log;
        const aoa::OldLine r = aoa::parseOldLine(received(bytes, len), &hd);
        QCOMPARE(r.kind, kind);
        // The record stays untouched even for the usable rows, because none of them is a
        // measurement.
        QVERIFY(sameBytes(hd, before));
        if (kind == aoa::OldLine::Nothing) {
            QVERIFY(r.tags.isEmpty());
            QVERIFY(r.deleted.isEmpty());
            QVERIFY2(!log.lines().isEmpty(), "a dropped line says why on the debug output");
        } else {
            // Every usable row carries NewTag "1", so its one tag reads back as address 1 with no
            // short address and no join.
            QCOMPARE(tagTexts(r), QStringList{"0000000000000001/0000/0"});
        }
    }
};

UWB_TEST_MAIN(TestAoaOldLines)
#include "tst_aoaoldlines.moc"
