// Position frames of the TWR views into the tag record: the range correction, the product,
// module and old frames (built by the device simulator's encoder, which shares no code with
// the decoders), short payloads, and the coordinate message sent back to a tag.
#include <QtTest>

#include <cmath>
#include <limits>

#include "FrameBuilder.h"
#include "TwrPositionDecode.h"
#include "testsupport.h"

using namespace devsim;

namespace {

// Wraps a whole frame in a CommunicationData_t through setCommunicationData, so that a test can
// pass the frame to twrFramePayload just as the decoder would hand it on.
CommunicationData_t carried(const QByteArray& bytes) {
    CommunicationData_t d;
    setCommunicationData(&d, bytes.constData(), bytes.size());
    return d;
}

// Builds a product record that is zero except for the tag address, the mask and the listed (slot,
// distance) pairs. A slot may hold a distance while its mask bit is clear, which lets the tests
// check that the decoder ignores such a distance.
twr_position_t productRecord(uint16_t tag, uint16_t mask, std::initializer_list<std::pair<int, uint16_t>> dists) {
    auto r = zeroed<twr_position_t>();
    r.tag_addr16 = tag;
    r.tag_mask = mask;
    for (const auto& d : dists)
        r.tof[d.first].dist = d.second;
    return r;
}

} // namespace

class TestTwrPositionDecode : public QObject {
    Q_OBJECT

private slots:
    void correctRange_data();
    void correctRange();
    void productRanges_data();
    void productRanges();
    void productStatusWord_data();
    void productStatusWord();
    void productIdentityAttitudeSignal();
    void moduleFrame_data();
    void moduleFrame();
    void oldFrame();
    void shortPayloadReadsZero_data();
    void shortPayloadReadsZero();
    void coordSyncMessage();
};

// Each row is raw, a and b for twrCorrectRange and the int it must return. The function computes a
// * raw + b in double, truncates toward zero, holds any overflow at the int limits and returns 0
// for NaN. For example, 655350 * 1.001 + 0.25 = 656005.6 gives 656005.
void TestTwrPositionDecode::correctRange_data() {
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("range");
    QTest::newRow("plain: 123 cm") << 1230.0 << 1.0 << 0.0 << 1230;
    // 50 * 1 - 0.5 = 49.5, and truncation gives 49 where rounding would give 50.
    QTest::newRow("truncated, not rounded") << 50.0 << 1.0 << -0.5 << 49;
    // 10 - 10.5 = -0.5 truncates toward zero to 0, not to -1.
    QTest::newRow("toward zero below zero") << 10.0 << 1.0 << -10.5 << 0;
    QTest::newRow("negative result") << 10.0 << 1.0 << -20.0 << -10;
    QTest::newRow("old frame, signed raw") << -5.0 << 1.0 << 0.0 << -5;
    QTest::newRow("scale in double") << 655350.0 << 1.001 << 0.25 << 656005;
    QTest::newRow("overflow held at the top") << 655350.0 << 1e6 << 0.0 << std::numeric_limits<int>::max();
    QTest::newRow("overflow held at the bottom") << 655350.0 << -1e6 << 0.0 << std::numeric_limits<int>::min();
    QTest::newRow("infinite factor") << 100.0 << std::numeric_limits<double>::infinity() << 0.0
                                     << std::numeric_limits<int>::max();
    QTest::newRow("not a number counts as no range") << 100.0 << std::nan("") << 0.0 << 0;
    // Infinity minus infinity is NaN, so this row must give 0 like the NaN factor above, not an
    // int limit.
    QTest::newRow("inf minus inf counts as no range")
        << 100.0 << std::numeric_limits<double>::infinity() << -std::numeric_limits<double>::infinity() << 0;
}

void TestTwrPositionDecode::correctRange() {
    QFETCH(double, raw);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, range);
    QCOMPARE(twrCorrectRange(raw, a, b), range);
}

// The product decoder multiplies each distance by 10 before the correction, so 123 becomes raw
// 1230. With b -0.5 that is 1229.5, which truncates to 1229.
void TestTwrPositionDecode::productRanges_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<double>("paraB");
    QTest::addColumn<QVector<int>>("ranges");
    QVector<int> none(16, 0);

    QVector<int> r = none;
    r[0] = 1230;
    QTest::newRow("123 cm") << twrPositionPayload(productRecord(1, 0x0001, {{0, 123}})) << 0.0 << r;
    r[0] = 1229;
    QTest::newRow("123 cm, b -0.5") << twrPositionPayload(productRecord(1, 0x0001, {{0, 123}})) << -0.5 << r;
    r = none;
    r[0] = 10;
    r[15] = 20;
    // Mask 0x8001 sets only bits 0 and 15, so the distances in slots 1 and 14 are dropped. Slots 0
    // and 15 give 1 * 10 and 2 * 10.
    QTest::newRow("bits 0 and 15 only")
        << twrPositionPayload(productRecord(1, 0x8001, {{0, 1}, {1, 7}, {14, 9}, {15, 2}})) << 0.0 << r;
    r = none;
    r[2] = 40;
    // Mask 0x0006 sets bits 1 and 2. Slot 1 has its bit but 0 cm, slot 2 gives 40, and slot 3's
    // 500 is dropped because bit 3 is clear.
    QTest::newRow("bit set with 0 cm and clear bit with a range keep 0")
        << twrPositionPayload(productRecord(1, 0x0006, {{1, 0}, {2, 4}, {3, 500}})) << 0.0 << r;
    // 65535 * 10 = 655350 fits in an int, so the largest distance passes through unclamped in all
    // 16 slots.
    r = QVector<int>(16, 655350);
    QTest::newRow("largest ranges in all slots")
        << twrPositionPayload(productRecord(1, 0xFFFF,
                                            {{0, 65535}, {1, 65535}, {2, 65535}, {3, 65535}, {4, 65535}, {5, 65535},
                                             {6, 65535}, {7, 65535}, {8, 65535}, {9, 65535}, {10, 65535},
                                             {11, 65535}, {12, 65535}, {13, 65535}, {14, 65535}, {15, 65535}}))
        << 0.0 << r;
}

void TestTwrPositionDecode::productRanges() {
    QFETCH(QByteArray, payload);
    QFETCH(double, paraB);
    QFETCH(QVector<int>, ranges);
    hd_twrpara_t hd;
    // Coord_valid is set beforehand so that the check at the end proves the decoder clears the
    // software position flag rather than leaving it as it was.
    hd.sw.Coord_valid = true;
    twrDecodeProductPosition(reinterpret_cast<const uint8_t*>(payload.constData()), payload.size(), 1.0, paraB, &hd);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(hd.hw.range[i], ranges[i]);
    QVERIFY(!hd.sw.Coord_valid);
}

// The status word holds the battery in hundredths of a volt from bit 4 upward, so 420 << 4 reads
// 4.2 V and every bit set reads 10.23 V. Bits 2 and 3 give the charge state: both set is 0, bit 3
// alone is 1, and bit 2 alone or neither is 2. Bits from 25 upward give the device type, which is
// 7 when every bit is set.
void TestTwrPositionDecode::productStatusWord_data() {
    QTest::addColumn<quint32>("word");
    QTest::addColumn<float>("battery");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("low");
    QTest::addColumn<int>("charge");
    QTest::addColumn<int>("devType");
    QTest::newRow("4.2 V, nothing else") << quint32(420u << 4) << 4.2f << false << false << 2 << 0;
    QTest::newRow("bits 2 and 3: not charging") << quint32(0xC) << 0.0f << false << false << 0 << 0;
    QTest::newRow("bit 3 alone: charging") << quint32(0x8) << 0.0f << false << false << 1 << 0;
    QTest::newRow("bit 2 alone: full") << quint32(0x4) << 0.0f << false << false << 2 << 0;
    QTest::newRow("alarm and low battery") << quint32(0x3) << 0.0f << true << true << 2 << 0;
    QTest::newRow("bits 25 and 26: device type 3") << quint32((1u << 25) | (1u << 26)) << 0.0f << false << false << 2
                                                   << 3;
    QTest::newRow("every bit") << quint32(0xFFFFFFFFu) << 10.23f << true << true << 0 << 7;
}

void TestTwrPositionDecode::productStatusWord() {
    QFETCH(quint32, word);
    auto r = productRecord(3, 0, {});
    r.t2a_sensor.tag_detailpara = word;
    const QByteArray p = twrPositionPayload(r);
    hd_twrpara_t hd;
    twrDecodeProductPosition(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), 1.0, 0.0, &hd);
    QTEST(hd.hw.battery_val, "battery");
    QTEST(hd.hw.is_alarm, "alarm");
    QTEST(hd.hw.is_lowbattery, "low");
    QTEST(hd.hw.charge_state, "charge");
    QTEST(int(hd.hw.dev_type), "devType");
}

// The attitude words pair up as IEEE single-precision floats, high half first: a_x with a_y gives
// pitch, a_z with g_x gives roll, and g_y with g_z gives yaw. The raw words must also be kept as
// they are.
void TestTwrPositionDecode::productIdentityAttitudeSignal() {
    auto r = productRecord(0xBEEF, 0, {});
    r.timer = 0xA1B2C3D4u;
    r.anc_addr16 = 0x1234;
    r.tag_sn = 250;
    r.pos.tag_res = 2;
    r.pos.tag_x = 1.5f;
    r.pos.tag_y = -2.25f;
    r.pos.tag_z = 0.75f;
    r.rssi = {1, 2, 3, 4, 5, 6, 7, 8};
    r.t2a_sensor.a_x = 0x3F80; // pitch 1.0
    r.t2a_sensor.a_y = 0x0000;
    r.t2a_sensor.a_z = 0xC000; // roll -2.0
    r.t2a_sensor.g_x = 0x0000;
    r.t2a_sensor.g_y = 0x4049; // yaw 3.1415927
    r.t2a_sensor.g_z = 0x0FDB;
    const QByteArray p = twrPositionPayload(r);
    QCOMPARE(p.size(), TWR_POSITION_SIZE);
    hd_twrpara_t hd;
    twrDecodeProductPosition(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), 1.0, 0.0, &hd);
    QCOMPARE(hd.hw.timer, 0xA1B2C3D4u);
    QCOMPARE(hd.hw.ancid, uint16_t(0x1234));
    QCOMPARE(hd.hw.tagid, uint16_t(0xBEEF));
    QCOMPARE(hd.hw.seq, uint16_t(250));
    QVERIFY(hd.hw.Coord_valid);
    QCOMPARE(hd.hw.pos_loc.x, 1.5);
    QCOMPARE(hd.hw.pos_loc.y, -2.25);
    QCOMPARE(hd.hw.pos_loc.z, 0.75);
    QCOMPARE(hd.hw.sensor.a_x, uint16_t(0x3F80));
    QCOMPARE(hd.hw.sensor.g_z, uint16_t(0x0FDB));
    QCOMPARE(hd.hw.sensor.pitch, 1.0f);
    QCOMPARE(hd.hw.sensor.roll, -2.0f);
    QCOMPARE(hd.hw.sensor.yaw, 3.1415927f);
    // The eight signal bytes of the frame land in the rssi fields in this order. The estimated
    // first path and the heart rate are not in the frame and must read 0.
    const int rssi[8] = {hd.rssi.maxNoise, hd.rssi.firstPathAmp1, hd.rssi.stdNoise, hd.rssi.firstPathAmp2,
                         hd.rssi.firstPathAmp3, hd.rssi.maxGrowthCIR, hd.rssi.rxPreamCount, hd.rssi.firstPath};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(rssi[i], i + 1);
    QCOMPARE(hd.rssi.firstPath_Estimating, 0.0f);
    QCOMPARE(hd.hw.heartrate, uint16_t(0));
}

// The module status word uses the same battery and charge bits as the product word. Mask 0x0201
// sets bits 0 and 9, and with b -0.5, 1230 and 90 truncate to 1229 and 89.
void TestTwrPositionDecode::moduleFrame_data() {
    QTest::addColumn<quint16>("mask");
    QTest::addColumn<double>("paraB");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QVector<int>>("ranges");
    QTest::addColumn<float>("battery");
    QTest::addColumn<int>("charge");
    QVector<int> r(16, 0);
    r[0] = 1230;
    r[9] = 90;
    QTest::newRow("anchors 0 and 9") << quint16(0x0201) << 0.0 << quint32(0) << r << 0.0f << 2;
    r[0] = 1229;
    r[9] = 89;
    QTest::newRow("b -0.5 truncates") << quint16(0x0201) << -0.5 << quint32(0) << r << 0.0f << 2;
    r = QVector<int>(16, 0);
    r[0] = 1230;
    QTest::newRow("bits 10 to 15 give no range, a bit with 0 cm neither")
        << quint16(0xFC05) << 0.0 << quint32(0x3FF0 | 0x8) << r << 10.23f << 1;
}

void TestTwrPositionDecode::moduleFrame() {
    QFETCH(quint16, mask);
    QFETCH(double, paraB);
    QFETCH(quint32, status);
    QFETCH(QVector<int>, ranges);
    auto rec = zeroed<m_twr_position_t>();
    rec.timer = 77;
    rec.anc_addr16 = 5;
    rec.tag_addr16 = 300;
    rec.tag_sn = 9;
    rec.tag_mask = mask;
    rec.tof[0].dist = 123;
    rec.tof[1].dist = 1;
    rec.tof[2].dist = 0;
    rec.tof[9].dist = 9;
    rec.pos = {true, 1.0f, 2.0f, 3.0f};
    rec.t2a_sensor = status;
    const QByteArray p = mTwrPositionPayload(rec);
    QCOMPARE(p.size(), M_TWR_POSITION_SIZE);
    hd_twrpara_t hd;
    hd.sw.Coord_valid = true;
    twrDecodeModulePosition(reinterpret_cast<const uint8_t*>(p.constData()), p.size(), 1.0, paraB, &hd);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(hd.hw.range[i], ranges[i]);
    // The mask is copied whole, including the high bits that gave no range.
    QCOMPARE(hd.hw.mask, mask);
    QCOMPARE(hd.hw.tagid, uint16_t(300));
    QCOMPARE(hd.hw.ancid, uint16_t(5));
    QCOMPARE(hd.hw.timer, 77u);
    QCOMPARE(hd.hw.seq, uint16_t(9));
    QVERIFY(hd.hw.Coord_valid);
    QCOMPARE(hd.hw.pos_loc.z, 3.0);
    QTEST(hd.hw.battery_val, "battery");
    QTEST(hd.hw.charge_state, "charge");
    // The module frame carries no attitude or signal data, so those fields must come out zero.
    QCOMPARE(hd.hw.sensor.a_x, uint16_t(0));
    QCOMPARE(hd.rssi.maxNoise, 0);
    QVERIFY(!hd.sw.Coord_valid);
}

void TestTwrPositionDecode::oldFrame() {
    auto g = zeroed<twr_old_General_t>();
    g.timer = 1000;
    g.tagid = 65535;
    g.ancid = 3;
    g.seq = 200;
    g.mask = 0x85; // anchors 0, 2, 7
    g.rawrange[0] = 3000;
    g.rawrange[1] = 4000; // bit clear
    g.rawrange[2] = -5;
    g.rawrange[7] = 0x0A0D0A0D; // CR LF inside the frame
    g.kalman_enable = true;
    g.pos_enable = false;
    g.dimen = 3;
    g.ancmask = 0x0F;
    g.Coord_valid = true;
    g.pos_loc = {1.0f, 2.0f, -3.0f};
    const QByteArray frame = oldTwrFrame(g);
    QCOMPARE(frame.size(), OLD_TWR_FRAME_SIZE);

    hd_twrpara_t hd;
    // The record is filled with values in advance so the checks below can show that the old
    // decoder clears the fields the old frame lacks: battery, charge state and signal.
    hd.rssi.maxNoise = 99;
    hd.hw.battery_val = 3.0f;
    twrDecodeOldPosition(reinterpret_cast<const uint8_t*>(frame.constData()), frame.size(), 1.0, 0.0, &hd);
    QCOMPARE(hd.hw.tagid, uint16_t(65535));
    QCOMPARE(hd.hw.ancid, uint16_t(3));
    QCOMPARE(hd.hw.seq, uint16_t(200));
    QCOMPARE(hd.hw.mask, uint16_t(0x85));
    // The old frame's raw ranges pass through the same correction. A negative raw value stays
    // negative, and a range whose mask bit is clear reads 0 even though the frame holds a value.
    QCOMPARE(hd.hw.range[0], 3000);
    QCOMPARE(hd.hw.range[1], 0);
    QCOMPARE(hd.hw.range[2], -5);
    QCOMPARE(hd.hw.range[7], 0x0A0D0A0D);
    QVERIFY(hd.hw.kalman_enable);
    QVERIFY(!hd.hw.pos_enable);
    QCOMPARE(int(hd.hw.dimen), 3);
    QCOMPARE(int(hd.hw.ancmask), 0x0F);
    // The device's own solution is copied whatever pos_enable says.
    QVERIFY(hd.hw.Coord_valid);
    QCOMPARE(hd.hw.pos_loc.z, -3.0);
    QCOMPARE(hd.hw.charge_state, 0);
    QCOMPARE(hd.hw.battery_val, 0.0f);
    QCOMPARE(hd.rssi.maxNoise, 0);
}

// Each row is a frame and the payload length that twrFramePayload must report for it. The decoder
// then has to read zeros wherever the payload ends early.
void TestTwrPositionDecode::shortPayloadReadsZero_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("payloadLen");
    auto rec = productRecord(0x0102, 0x0007, {{0, 100}, {1, 200}, {2, 300}});
    const QByteArray full = twrPositionPayload(rec);
    // The tag address survives, the mask is cut after its first byte, no range arrives.
    QTest::newRow("10 payload bytes") << deviceFrame(Cmd_Type_uwb_position, 1, full.left(10)) << 10;
    QTest::newRow("no payload") << deviceFrame(Cmd_Type_uwb_position, 1, QByteArray()) << 0;
    // A length field that claims more than the frame holds reads no further than the frame.
    FrameFaults faults;
    faults.overrideLength = true;
    faults.length = 18 + 160;
    const QByteArray lying =
        frame(Cmd_Type_uwb_position, Cmd_Direct_C_Resp, 1, ADDR_PC, full.left(10), faults);
    QTest::newRow("length field larger than the frame") << lying << 10;
    // With a frame too short to hold any payload, twrFramePayload must report a length of 0.
    QTest::newRow("five-byte frame") << QByteArray("*\x00\x00\x00#", 5) << 0;
}

void TestTwrPositionDecode::shortPayloadReadsZero() {
    QFETCH(QByteArray, frame);
    QFETCH(int, payloadLen);
    CommunicationData_t d = carried(frame);
    // Bytes past the frame in the carrier must not be read as payload.
    std::memset(d.buf + d.len, 0x55, sizeof d.buf - d.len);
    int len = -1;
    const uint8_t* p = twrFramePayload(d, &len);
    QCOMPARE(len, payloadLen);
    hd_twrpara_t hd;
    twrDecodeProductPosition(p, len, 1.0, 0.0, &hd);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(hd.hw.range[i], 0);
    // At most the first mask byte arrives in these payloads, so the high byte must be zero.
    QCOMPARE(hd.hw.mask & 0xFF00, 0);
    QCOMPARE(hd.hw.battery_val, 0.0f);
    // Only payloads of at least 8 bytes reach the tag address, so shorter rows skip this check.
    if (payloadLen >= 8)
        QCOMPARE(hd.hw.tagid, uint16_t(0x0102));
}

void TestTwrPositionDecode::coordSyncMessage() {
    hd_twrpara_t hd;
    hd.hw.tagid = 0x0102;
    hd.sw.pos_loc.x = 1.25;
    hd.sw.pos_loc.y = -2.5;
    hd.sw.pos_loc.z = 0.0;
    // The extra byte after the message is a guard. If it still reads 0xAA afterwards, the writer
    // has written no more than TS_A2T_COORD_SIZE bytes.
    uint8_t out[TS_A2T_COORD_SIZE + 1] = {};
    out[TS_A2T_COORD_SIZE] = 0xAA;
    QCOMPARE(twrCoordSyncMessage(hd, twrCoordSyncTime(1700000000), out), TS_A2T_COORD_SIZE);
    // The whole message is compared byte by byte with a fixed hex string. Comparing the hex forms
    // makes any mismatch readable in the test log.
    const QByteArray expected = QByteArray::fromHex("03" "0201" "0000a03f" "000020c0" "00000000" "80615465");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), TS_A2T_COORD_SIZE).toHex(), expected.toHex());
    QCOMPARE(out[TS_A2T_COORD_SIZE], uint8_t(0xAA));
    // The time word wraps at 32 bits.
    QCOMPARE(twrCoordSyncTime(qint64(1) << 32), 28800u);
}

UWB_TEST_MAIN(TestTwrPositionDecode)
#include "tst_twrpositiondecode.moc"
