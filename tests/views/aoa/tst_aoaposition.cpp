// Decoding the AOA position frames (types 1 and 100) into the measurement record, checked
// against frames built by the device side's independent encoder: the fields and their units,
// the status word, the position from the reporting anchor's entry, and what a hostile frame
// (anchor numbers past 3, short payloads, masks with high bits) does.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "AoaRecords.h"
#include "AoaPosition.h"
#include "FrameBuilder.h"
#include "testsupport.h"

using namespace devsim;

namespace {

using testsupport::received;
using testsupport::zeroRecord;

// One anchor entry as the tests write it. The builders cast both fields to 16 bits, so a value
// outside that range wraps before it is sent.
struct Entry {
    int angle;
    int range; // centimetres as sent (a raw 16-bit value)
};

// Builds a whole type-1 frame from a zeroed record. The fixed fields (timer, tag 0x1A2B, sequence
// 200, sensors, phase -45, 360 angle 270 in direction 3) are the ones fieldsOfBothTypes expects.
// Entries past the fourth are dropped and unset ones stay zero. The range goes through int16_t, so
// the decoder must read it signed.
QByteArray type1(int ancId, const QVector<Entry>& entries, Entry self = {0, 0}, uint32_t status = 0,
                 uint8_t mask = 0x0F) {
    auto r = zeroed<aoa_position_t>();
    r.timer = 123456;
    r.anc_addr16 = uint16_t(ancId);
    r.tag_addr16 = 0x1A2B;
    r.tag_sn = 200;
    r.tag_mask = mask;
    for (int i = 0; i < entries.size() && i < 4; ++i) {
        r.tag_tof_Ax[i].angle = int16_t(entries[i].angle);
        r.tag_tof_Ax[i].range = int16_t(entries[i].range);
    }
    // The status word goes in as given, so statusWord's rows set its bits directly.
    r.tag_detailpara = status;
    r.tag_acc = {1, 2, 65535};
    r.tag_gcc = {4, 5, 6};
    r.tof_self.angle = int16_t(self.angle);
    r.tof_self.range = int16_t(self.range);
    r.tof_self.raw_degrees = -45;
    r.cloudAngle = {270, 3};
    return deviceFrame(Cmd_Type_uwb_position, 1, aoaPositionPayload(r));
}

// The type-100 counterpart: each entry also carries a strength, taken from rssi by position and 0
// where rssi is short, and the range goes through uint16_t. The own range is fixed at 0xFFFB so
// that its unsigned reading can be checked too.
QByteArray type100(int ancId, const QVector<Entry>& entries, const QVector<int>& rssi = {}) {
    auto r = zeroed<aoa_rssi_position_t>();
    r.anc_addr16 = uint16_t(ancId);
    r.tag_addr16 = 7;
    r.tag_mask = 0x0F;
    for (int i = 0; i < entries.size() && i < 4; ++i) {
        r.tag_tof_Ax[i].angle = int16_t(entries[i].angle);
        r.tag_tof_Ax[i].range = uint16_t(entries[i].range);
        r.tag_tof_Ax[i].rssi = int16_t(i < rssi.size() ? rssi[i] : 0);
    }
    r.tof_self.range = 0xFFFB;
    return deviceFrame(Cmd_Type_aoa_rssi_position, 1, aoaRssiPositionPayload(r));
}

// A frame whose payload is cut to `keep` bytes (the length field says so).
QByteArray cut(const QByteArray& full, int keep) {
    // mid() keeps at most `keep` bytes after the payload offset, and deviceFrame builds a fresh
    // frame around them. The length field and checksum therefore match the short payload, and only
    // the decoder's own size checks can tell that it is cut.
    const QByteArray payload = full.mid(FRAME_PAYLOAD_OFFSET, keep);
    return deviceFrame(uint8_t(full[FRAME_TYPE_OFFSET]), 1, payload);
}

} // namespace

class TestAoaPosition : public QObject {
    Q_OBJECT

private slots:
    void fieldsOfBothTypes();
    void statusWord_data();
    void statusWord();
    void position_data();
    void position();
    void cutShort_data();
    void cutShort();
    void maskBits_data();
    void maskBits();
};

// Every field and its unit; type 1 reads ranges signed, type 100 unsigned and carries strengths.
void TestAoaPosition::fieldsOfBothTypes() {
    hd_aoapara_t hd = zeroRecord();
    // Ranges are centimetres: 200 becomes 2.0 m, -150 (read signed) -1.5 m, and the own range 250
    // becomes 2.5 m.
    const QByteArray f1 = type1(1, {{10, 100}, {30, 200}, {-5, -150}, {0, 0}}, {12, 250});
    // The decoder returns how many payload bytes it took, here the whole type-1 size.
    QCOMPARE(aoa::decodePositionPayload(received(f1), &hd, false), AOA_POSITION_SIZE);
    const auto& hw = hd.hw;
    QCOMPARE(hw.timer, 123456u);
    QCOMPARE(hw.tagid, quint16(0x1A2B));
    QCOMPARE(hw.ancid, quint16(1));
    QCOMPARE(hw.seq, quint16(200));
    QCOMPARE(hw.mask, quint16(0x0F));
    QCOMPARE(hw.filterdata.anc[1].angle, 30.0f);
    QCOMPARE(hw.filterdata.anc[1].range, 2.0f);
    QCOMPARE(hw.filterdata.anc[2].range, -1.5f);
    // Type 1 carries no strength, so it keeps the zeroed record's value.
    QCOMPARE(hw.filterdata.anc[0].rssi, 0.0f);
    QCOMPARE(hw.selfdata.angle, 12.0f);
    QCOMPARE(hw.selfdata.range, 2.5f);
    // The phase keeps raw_degrees -45 in degrees and also converts it to radians as deg / 180 · π.
    QCOMPARE(hw.pdoa_deg, -45.0);
    QVERIFY(qAbs(hw.pdoa_rad - (-45.0 / 180.0 * M_PI)) < 1e-12);
    // 65535 comes back as 65535, so the sensor fields are read unsigned.
    QCOMPARE(hw.sensor.a_z, quint16(65535));
    QCOMPARE(hw.sensor.g_x, quint16(4));
    QCOMPARE(hw.cloudAngle.angle_360, quint16(270));
    QCOMPARE(hw.cloudAngle.angle_dir, quint8(3));
    // Decoding alone leaves the tag MAC and the position's z at zero.
    QCOMPARE(hw.tagMac, quint64(0));
    QCOMPARE(hw.pos_loc.z, 0.0);

    hd = zeroRecord();
    // Entry 0 carries range 0xFFFB, which read signed would be -5 cm.
    const QByteArray f100 = type100(0, {{0, 0xFFFB}, {20, 300}}, {-70, -81});
    QCOMPARE(aoa::decodePositionPayload(received(f100), &hd, true), AOA_RSSI_POSITION_SIZE);
    // Read unsigned, 0xFFFB is 65531 cm, so 655.31 m. The own range, set to the same raw value by
    // type100, decodes the same way.
    QVERIFY(qAbs(hd.hw.filterdata.anc[0].range - 655.31f) < 1e-3f);
    QVERIFY(qAbs(hd.hw.selfdata.range - 655.31f) < 1e-3f);
    // Strengths come through as sent, with no scaling.
    QCOMPARE(hd.hw.filterdata.anc[1].rssi, -81.0f);
    QCOMPARE(hd.hw.filterdata.anc[0].rssi, -70.0f);
}

void TestAoaPosition::statusWord_data() {
    QTest::addColumn<uint>("word");
    QTest::addColumn<int>("charge");
    QTest::addColumn<float>("battery");
    QTest::addColumn<int>("lock");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("devType");
    QTest::addColumn<bool>("alarm");
    // Charger bit 2 and standby bit 3 set charge_state: both set gives 0, standby alone 1, and
    // charger alone or neither 2.
    QTest::newRow("charging and standby: not charging")
        << (1u << 2 | 1u << 3) << 0 << 0.0f << 0 << 0 << 0 << false;
    QTest::newRow("standby alone: charging") << (1u << 3) << 1 << 0.0f << 0 << 0 << 0 << false;
    QTest::newRow("charger alone: full") << (1u << 2) << 2 << 0.0f << 0 << 0 << 0 << false;
    QTest::newRow("neither: full") << 0u << 2 << 0.0f << 0 << 0 << 0 << false;
    // Battery sits from bit 4 in hundredths: 370 gives 3.7.
    QTest::newRow("battery 370") << (370u << 4) << 2 << 3.7f << 0 << 0 << 0 << false;
    // Sets lock bit 24, mode 5 from bit 20, type 5 from bit 25 and alarm bit 1 together, to check
    // that none of them spills into another.
    QTest::newRow("lock, mode 5, type 5, alarm")
        << (1u << 24 | 5u << 20 | 5u << 25 | 1u << 1) << 2 << 0.0f << 1 << 5 << 5 << true;
}

void TestAoaPosition::statusWord() {
    QFETCH(uint, word);
    hd_aoapara_t hd = zeroRecord();
    // Anchor 0 with no entries, so only the status word differs between rows.
    aoa::decodePositionPayload(received(type1(0, {}, {}, word)), &hd, false);
    QTEST(hd.hw.charge_state, "charge");
    QFETCH(float, battery);
    // Compared with a tolerance, since 370 in hundredths need not equal 3.7f exactly as a float.
    QVERIFY(qAbs(hd.hw.battery_val - battery) < 1e-6f);
    QTEST(int(hd.hw.remote.lock), "lock");
    QTEST(int(hd.hw.remote.mode), "mode");
    QTEST(int(hd.hw.dev_type), "devType");
    QTEST(hd.hw.is_alarm, "alarm");
}

void TestAoaPosition::position_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("missing"); // no position: no entry for the anchor number, or one cut off
    const QVector<Entry> four = {{10, 100}, {30, 200}, {-30, 200}, {90, 300}};
    // Position comes from the entry whose index equals the anchor number: entry 1 at 30° and 200
    // cm gives x = 2·sin 30° = 1 and y = 2·cos 30° = √3. The own angle and range (70, 999) play no
    // part.
    QTest::newRow("entry 1 at 30 degrees, 2 m")
        << type1(1, four, {70, 999}) << false << true << 1.0 << std::sqrt(3.0) << false;
    QTest::newRow("entry 2 at -30 degrees")
        << type1(2, four) << false << true << -1.0 << std::sqrt(3.0) << false;
    // At 90° and 300 cm the point lies on the x axis, x = 3 and y = 0, and still counts as placed.
    QTest::newRow("right angle is placed") << type1(3, four) << false << true << 3.0 << 0.0 << false;
    // A zero range puts the point at the origin whatever the angle, and it still counts as placed.
    QTest::newRow("zero range: origin") << type1(0, {{40, 0}}) << false << true << 0.0 << 0.0 << false;
    QTest::newRow("type 100") << type100(1, four) << true << true << 1.0 << std::sqrt(3.0) << false;
    // Anchor numbers past the four entries name none: the frame, whole, has no position.
    QTest::newRow("anchor 4") << type1(4, four) << false << false << 0.0 << 0.0 << true;
    QTest::newRow("anchor 65535") << type1(65535, four) << false << false << 0.0 << 0.0 << true;
    QTest::newRow("type 100, anchor 7") << type100(7, four) << true << false << 0.0 << 0.0 << true;
    // A payload cut before the reporting anchor's entry ends: no position from missing bytes.
    QTest::newRow("cut inside entry 1") << cut(type1(1, four), 16) << false << false << 0.0 << 0.0 << true;
    QTest::newRow("cut after entry 1")
        << cut(type1(1, four), 18) << false << true << 1.0 << std::sqrt(3.0) << false;
    // Type-100 entries take six bytes each from byte 10, so with 20 bytes entry 1 (16 to 21) is
    // incomplete. With 28 bytes the payload stops exactly where entry 3 would begin.
    QTest::newRow("cut inside a type-100 entry")
        << cut(type100(1, four), 20) << true << false << 0.0 << 0.0 << true;
    QTest::newRow("type 100, cut before entry 3")
        << cut(type100(3, four), 28) << true << false << 0.0 << 0.0 << true;
    // An empty payload gives no position, even for anchor 0.
    QTest::newRow("empty payload") << cut(type1(0, four), 0) << false << false << 0.0 << 0.0 << true;
}

void TestAoaPosition::position() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, rssi);
    hd_aoapara_t hd = zeroRecord();
    // position120 gets the decoded length along with the record; the cut rows expect it to refuse
    // an entry that lies past that length.
    const int len = aoa::decodePositionPayload(received(frame), &hd, rssi);
    QTEST(aoa::position120(&hd, len, rssi), "placed");
    QFETCH(double, x);
    QFETCH(double, y);
    QVERIFY2(qAbs(hd.hw.pos_loc.x - x) < 1e-6 && qAbs(hd.hw.pos_loc.y - y) < 1e-6,
             qPrintable(QStringLiteral("%1, %2").arg(hd.hw.pos_loc.x).arg(hd.hw.pos_loc.y)));
    QCOMPARE(hd.hw.pos_loc.z, 0.0);
    // positionMissing is set both for anchor numbers past 3 and for a cut entry, and stays false
    // when the point is placed.
    QTEST(hd.hw.positionMissing, "missing");
}

// A payload cut short (its checksum holding) marks what it did not bring whole: the anchor
// entries, the status word, the own angle and distance, the phase with them, the 360° angle. A
// field cut in its middle is as missing as one cut off whole.
void TestAoaPosition::cutShort_data() {
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("entriesMissing");
    QTest::addColumn<bool>("selfMissing");
    QTest::addColumn<bool>("pdoaOrRangeMissing");
    QTest::addColumn<bool>("cloudAngleMissing");
    QTest::addColumn<bool>("statusMissing");
    QTest::newRow("type 1, whole") << false << AOA_POSITION_SIZE << 0 << false << false << false << false;
    QTest::newRow("type 1, without its reserve") << false << 53 << 0 << false << false << false << false;
    // Type 1 ends its 360 angle at 53, so 52 bytes cut into it. Bytes from 53 on are not checked,
    // which is why 53 counts as whole.
    QTest::newRow("type 1, cut in the 360 angle") << false << 52 << 0 << false << false << true << false;
    QTest::newRow("type 1, without the 360 angle") << false << 50 << 0 << false << false << true << false;
    QTest::newRow("type 1, cut in the phase") << false << 48 << 0 << false << true << true << false;
    QTest::newRow("type 1, without the phase") << false << 46 << 0 << false << true << true << false;
    // Own angle and range take 42 to 45. Cutting inside the range also marks the phase as missing,
    // since the phase goes with them.
    QTest::newRow("type 1, cut in the own range") << false << 45 << 0 << true << true << true << false;
    QTest::newRow("type 1, without own angle and range") << false << 42 << 0 << true << true << true << false;
    // The status word spans 26 to 29, so 29 bytes cut into it and mark it and everything after it.
    QTest::newRow("type 1, cut in the status word") << false << 29 << 0 << true << true << true << true;
    QTest::newRow("type 1, without the status word") << false << 26 << 0 << true << true << true << true;
    // 21 bytes end inside entry 2 (18 to 21), so entries 2 and 3 are missing, mask 0xC. With 10
    // bytes the payload ends before entry 0, giving 0xF.
    QTest::newRow("type 1, cut in entry 2") << false << 21 << 0xC << true << true << true << true;
    QTest::newRow("type 1, without entries") << false << 10 << 0xF << true << true << true << true;
    QTest::newRow("type 1, empty") << false << 0 << 0xF << true << true << true << true;
    QTest::newRow("type 100, whole") << true << AOA_RSSI_POSITION_SIZE << 0 << false << false << false
                                     << false;
    QTest::newRow("type 100, without the 360 angle") << true << 58 << 0 << false << false << true << false;
    QTest::newRow("type 100, cut in the phase") << true << 56 << 0 << false << true << true << false;
    QTest::newRow("type 100, without the phase") << true << 54 << 0 << false << true << true << false;
    QTest::newRow("type 100, without own angle and range")
        << true << 50 << 0 << true << true << true << false;
    QTest::newRow("type 100, cut in the status word") << true << 37 << 0 << true << true << true << true;
    // Entry 3's strength spans 32 to 33, so 33 bytes leave only entry 3 missing, 0x8, although its
    // angle and range arrived. The type-100 status word (34 to 37) is missing too.
    QTest::newRow("type 100, cut in the strength of entry 3")
        << true << 33 << 0x8 << true << true << true << true;
}

void TestAoaPosition::cutShort() {
    QFETCH(bool, rssi);
    QFETCH(int, bytes);
    const QVector<Entry> four = {{10, 100}, {30, 200}, {-30, 200}, {90, 300}};
    const QByteArray whole = rssi ? type100(1, four, {-60, -61, -62, -63}) : type1(1, four, {12, 250});
    hd_aoapara_t hd = zeroRecord();
    // For each cut the decoder reports exactly the bytes it was given, zero included.
    QCOMPARE(aoa::decodePositionPayload(received(cut(whole, bytes)), &hd, rssi), bytes);
    QTEST(int(hd.hw.entriesMissing), "entriesMissing");
    QTEST(hd.hw.selfMissing, "selfMissing");
    QTEST(hd.hw.pdoaOrRangeMissing, "pdoaOrRangeMissing");
    QTEST(hd.hw.cloudAngleMissing, "cloudAngleMissing");
    QTEST(hd.hw.statusMissing, "statusMissing");
    // entryMissing must agree with entriesMissing bit by bit. Index 4 names no entry and is not
    // reported missing, even when all four bits are set.
    for (uint32_t k = 0; k < 4; ++k)
        QCOMPARE(aoa::entryMissing(hd.hw, k), ((hd.hw.entriesMissing >> k) & 1) != 0);
    QVERIFY(!aoa::entryMissing(hd.hw, 4));
}

void TestAoaPosition::maskBits_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("set");
    // maskBit reads bit id of the 16-bit mask. Ids of 16 and above, including 32 and 65535, give
    // false even with every bit set.
    QTest::newRow("bit 0") << 0x01 << 0u << true;
    QTest::newRow("bit 3 clear") << 0x07 << 3u << false;
    QTest::newRow("bit 15") << 0x8000 << 15u << true;
    QTest::newRow("id 16 names no bit") << 0xFFFF << 16u << false;
    QTest::newRow("id 32 names no bit") << 0xFFFF << 32u << false;
    QTest::newRow("id 65535 names no bit") << 0xFFFF << 65535u << false;
}

void TestAoaPosition::maskBits() {
    QFETCH(int, mask);
    QFETCH(uint, id);
    QTEST(aoa::maskBit(uint16_t(mask), id), "set");
}

UWB_TEST_MAIN(TestAoaPosition)
#include "tst_aoaposition.moc"
