// The small rules that go with the tag records: the position smoothing ring, the tag status
// word, the 20-slot distance median, the ZARA peer word, the phase angle in radians and the
// names given to new tags.

#include "Command.h"
#include "testsupport.h"
#include "view_def.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

struct Pos {
    double x, y, z;
};

Pos p(int k) { return {k * 1.0, k * 10.0, k * 100.0}; }

} // namespace

class tst_record_rules : public QObject {
    Q_OBJECT

private slots:
    void smoothingRingKeepsLastN();
    void smoothingRingLimits_data();
    void smoothingRingLimits();
    void statusWord_data();
    void statusWord();
    void remoteBits_data();
    void remoteBits();
    void sensorAngles();
    void medianPassesFirstTwenty();
    void medianOfNewestTwenty();
    void medianMeanIsSinglePrecision();
    void zaraWord_data();
    void zaraWord();
    void zaraWordFromEntryBytes();
    void pdoaRadians_data();
    void pdoaRadians();
    void joinStateAndNames();
};

void tst_record_rules::smoothingRingKeepsLastN() {
    // Window of 3 after p1..p5: index 2, ready, slots hold p4, p5, p3.
    smoothFilter_t f;
    for (int k = 1; k <= 3; ++k) {
        QVERIFY(smoothFilter_store(&f, 3, p(k).x, p(k).y, p(k).z));
        QVERIFY(!f.motionFilterReady); // filled, but only the next store wraps
    }
    for (int k = 4; k <= 5; ++k)
        QVERIFY(smoothFilter_store(&f, 3, p(k).x, p(k).y, p(k).z));
    QCOMPARE(f.filterHisIdx, 2);
    QVERIFY(f.motionFilterReady);
    const int expected[3] = {4, 5, 3};
    for (int slot = 0; slot < 3; ++slot) {
        QCOMPARE(f.smoothXHis[slot], p(expected[slot]).x);
        QCOMPARE(f.smoothYHis[slot], p(expected[slot]).y);
        QCOMPARE(f.smoothZHis[slot], p(expected[slot]).z);
    }
    // Oldest at the index, newest just before it.
    QCOMPARE(f.smoothXHis[f.filterHisIdx], p(3).x);
    QCOMPARE(f.smoothXHis[f.filterHisIdx - 1], p(5).x);
}

void tst_record_rules::smoothingRingLimits_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("stores");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("ready");
    QTest::newRow("off") << 0 << 5 << false << 0 << false;
    QTest::newRow("negative is off") << -4 << 5 << false << 0 << false;
    QTest::newRow("one slot") << 1 << 3 << true << 1 << true;
    QTest::newRow("full ring, just filled") << 100 << 100 << true << 100 << false;
    QTest::newRow("full ring, wrapped") << 100 << 101 << true << 1 << true;
    // A settings file may hold any number; the ring never grows past 100 slots.
    QTest::newRow("longer than the ring") << 150 << 101 << true << 1 << true;
    QTest::newRow("far too long") << 100000 << 250 << true << 50 << true;
}

void tst_record_rules::smoothingRingLimits() {
    QFETCH(int, n);
    QFETCH(int, stores);
    QFETCH(bool, stored);
    QFETCH(int, index);
    QFETCH(bool, ready);
    smoothFilter_t f;
    for (int k = 1; k <= stores; ++k)
        QCOMPARE(smoothFilter_store(&f, n, k, k, k), stored);
    QCOMPARE(f.filterHisIdx, index);
    QCOMPARE(f.motionFilterReady, ready);
    if (stored)
        QCOMPARE(f.smoothXHis[index - 1], double(stores)); // the newest just before the index
}

void tst_record_rules::statusWord_data() {
    QTest::addColumn<quint32>("word");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("charge");
    QTest::addColumn<float>("volts");
    QTest::addColumn<int>("devType");
    QTest::addColumn<bool>("rangeCal");
    QTest::addColumn<bool>("angleCal");
    QTest::newRow("4.2 V, nothing else") << quint32(420u << 4) << false << false << 2 << 4.2f << 0 << false
                                         << false;
    QTest::newRow("3.7 V") << quint32(370u << 4) << false << false << 2 << 3.7f << 0 << false << false;
    QTest::newRow("bits 2 and 3: not charging") << quint32(0xC) << false << false << 0 << 0.0f << 0 << false
                                                << false;
    QTest::newRow("bit 3 alone: charging") << quint32(0x8) << false << false << 1 << 0.0f << 0 << false << false;
    QTest::newRow("bit 2 alone: full") << quint32(0x4) << false << false << 2 << 0.0f << 0 << false << false;
    QTest::newRow("low battery") << quint32(0x1) << true << false << 2 << 0.0f << 0 << false << false;
    QTest::newRow("alarm") << quint32(0x2) << false << true << 2 << 0.0f << 0 << false << false;
    QTest::newRow("battery bits all set") << quint32(0x3FF0) << false << false << 2 << 10.23f << 0 << false
                                          << false;
    QTest::newRow("bits 25 and 26: type 3") << quint32((1u << 25) | (1u << 26)) << false << false << 2 << 0.0f
                                            << 3 << false << false;
    QTest::newRow("type 5") << quint32(5u << 25) << false << false << 2 << 0.0f << 5 << false << false;
    QTest::newRow("bit 28 is not the type") << quint32(1u << 28) << false << false << 2 << 0.0f << 0 << false
                                            << false;
    QTest::newRow("range calibration") << quint32(1u << 14) << false << false << 2 << 0.0f << 0 << true << false;
    QTest::newRow("angle calibration") << quint32(1u << 15) << false << false << 2 << 0.0f << 0 << false << true;
    QTest::newRow("everything") << quint32(0xFFFFFFFFu) << true << true << 0 << 10.23f << 7 << true << true;
}

void tst_record_rules::statusWord() {
    QFETCH(quint32, word);
    QFETCH(bool, low);
    QFETCH(bool, alarm);
    QFETCH(int, charge);
    QFETCH(float, volts);
    QFETCH(int, devType);
    QFETCH(bool, rangeCal);
    QFETCH(bool, angleCal);

    hd_twrpara_t twr;
    twr_applyStatusWord(&twr.hw, word);
    QCOMPARE(twr.hw.is_lowbattery, low);
    QCOMPARE(twr.hw.is_alarm, alarm);
    QCOMPARE(twr.hw.charge_state, charge);
    QCOMPARE(twr.hw.battery_val, volts);
    QCOMPARE(int(twr.hw.dev_type), devType);

    hd_aoapara_t aoa;
    aoa_applyStatusWord(&aoa.hw, word);
    QCOMPARE(aoa.hw.is_lowbattery, low);
    QCOMPARE(aoa.hw.is_alarm, alarm);
    QCOMPARE(aoa.hw.charge_state, charge);
    QCOMPARE(aoa.hw.battery_val, volts);
    QCOMPARE(int(aoa.hw.dev_type), devType);
    QCOMPARE(aoa.hw.is_rangecalibration, rangeCal);
    QCOMPARE(aoa.hw.is_anglecalibration, angleCal);
}

void tst_record_rules::remoteBits_data() {
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QVector<int>>("fields"); // up, down, left, right, mode, recal, lock
    QTest::newRow("none") << quint32(0) << QVector<int>{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("up") << quint32(1u << 16) << QVector<int>{1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("down") << quint32(1u << 17) << QVector<int>{0, 1, 0, 0, 0, 0, 0};
    QTest::newRow("left") << quint32(1u << 18) << QVector<int>{0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("right") << quint32(1u << 19) << QVector<int>{0, 0, 0, 1, 0, 0, 0};
    QTest::newRow("mode 5") << quint32(5u << 20) << QVector<int>{0, 0, 0, 0, 5, 0, 0};
    QTest::newRow("recal") << quint32(1u << 23) << QVector<int>{0, 0, 0, 0, 0, 1, 0};
    QTest::newRow("lock is 0 or 1") << quint32(1u << 24) << QVector<int>{0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("neighbours ignored") << quint32(0xFE00FFFFu) << QVector<int>{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("all") << quint32(0x01FF0000u) << QVector<int>{1, 1, 1, 1, 7, 1, 1};
}

void tst_record_rules::remoteBits() {
    QFETCH(quint32, word);
    QFETCH(QVector<int>, fields);
    hd_aoapara_t aoa;
    aoa_applyStatusWord(&aoa.hw, word);
    const remote_t& r = aoa.hw.remote;
    const QVector<int> got{r.turn_up, r.turn_down, r.turn_left, r.turn_right, r.mode, r.recal, r.lock};
    QCOMPARE(got, fields);
}

void tst_record_rules::sensorAngles() {
    hd_twrpara_t::sensor_t s;
    s.a_x = 0x3F80; // 1.0f
    s.a_y = 0x0000;
    s.a_z = 0xC020; // -2.5f
    s.g_x = 0x0000;
    s.g_y = 0x4049; // 3.14159274f
    s.g_z = 0x0FDB;
    twr_applySensorAngles(&s);
    QCOMPARE(s.pitch, 1.0f);
    QCOMPARE(s.roll, -2.5f);
    QCOMPARE(s.yaw, 3.14159274f);
    // The words themselves stay as sent.
    QVERIFY(s.a_x == 0x3F80 && s.a_z == 0xC020 && s.g_y == 0x4049 && s.g_z == 0x0FDB);
}

void tst_record_rules::medianPassesFirstTwenty() {
    // Until the 20-slot window has been wrapped once, every distance passes unchanged, also
    // the 20th, which fills the window.
    tag_reports_t rp;
    for (int k = 1; k <= 20; ++k) {
        const double d = 1000.0 - 37.0 * k;
        QCOMPARE(tagReports_medianDistance(&rp, d), d);
    }
    QCOMPARE(rp.filterHisIdx, 20);
    QVERIFY(!rp.motionFilterReady);
    // The 21st is the first median of the 20 newest.
    const double out = tagReports_medianDistance(&rp, 5000.0);
    QVERIFY(rp.motionFilterReady);
    QCOMPARE(rp.filterHisIdx, 1);
    QCOMPARE(out, 611.5); // window 260, 297 ... 926 and 5000: middle 593 and 630
}

void tst_record_rules::medianOfNewestTwenty() {
    tag_reports_t rp;
    // 1..20 fill the window.
    for (int k = 1; k <= 20; ++k)
        tagReports_medianDistance(&rp, k * 100.0);
    // 21st value 2100 replaces 100: window 200..2100, middle values 1100 and 1200.
    QCOMPARE(tagReports_medianDistance(&rp, 2100.0), 1150.0);
    // An outlier moves the median by one step only: window 300..2100 and 1e6.
    QCOMPARE(tagReports_medianDistance(&rp, 1e6), 1250.0);
    // Unsorted history: the ring is sorted per call, the stored slots are not reordered.
    QCOMPARE(rp.estDistHis[0], 2100.0);
    QCOMPARE(rp.estDistHis[1], 1e6);
    QCOMPARE(rp.estDistHis[2], 300.0);
    // Slots past the 20-slot window are never touched.
    for (int i = DIST_MEDIAN_WINDOW; i < TAG_REPORTS_HISTORY; ++i)
        QCOMPARE(rp.estDistHis[i], 0.0);
}

void tst_record_rules::medianMeanIsSinglePrecision() {
    // Slot 0 gets replaced by the 21st value; afterwards the window holds ten 0.1 and ten
    // 0.2, so the middle values differ and their mean is taken in single precision.
    tag_reports_t rp;
    tagReports_medianDistance(&rp, 99.0);
    for (int k = 0; k < 10; ++k)
        tagReports_medianDistance(&rp, 0.1);
    for (int k = 0; k < 9; ++k)
        tagReports_medianDistance(&rp, 0.2);
    const double mean = tagReports_medianDistance(&rp, 0.2);
    QCOMPARE(mean, double((0.1f + 0.2f) / 2));
    QVERIFY(mean != (0.1 + 0.2) / 2);
}

void tst_record_rules::zaraWord_data() {
    QTest::addColumn<quint64>("word");
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("type");
    QTest::newRow("anchor 42 wristband") << (quint64(1) | (quint64(42) << 2) | (quint64(1) << 34)) << 1
                                         << quint32(42) << 1;
    QTest::newRow("unused entry") << quint64(0) << 0 << quint32(0) << 0;
    QTest::newRow("mode 3 remote 7") << (quint64(3) | (quint64(7) << 2) | (quint64(7) << 34)) << 3 << quint32(7)
                                     << 7;
    QTest::newRow("widest id") << (quint64(0xFFFFFFFFu) << 2) << 0 << quint32(0xFFFFFFFFu) << 0;
    QTest::newRow("upper bits ignored") << (~quint64(0) << 37 | (quint64(2) << 34) | (quint64(1000000) << 2))
                                        << 0 << quint32(1000000) << 2;
}

void tst_record_rules::zaraWord() {
    QFETCH(quint64, word);
    QFETCH(int, mode);
    QFETCH(quint32, id);
    QFETCH(int, type);
    QCOMPARE(zara_devWordId(word), id);
    hd_dstopara_t hd;
    hd.distance = 2.5f;
    zara_applyDevWord(&hd, word);
    QCOMPARE(hd.dev_mode, mode);
    QCOMPARE(quint32(hd.dev_id), id);
    QCOMPARE(hd.dev_type, type);
    QCOMPARE(hd.distance, 2.5f); // the word carries no distance
}

void tst_record_rules::zaraWordFromEntryBytes() {
    // On the wire the word is little-endian: the mode is the low two bits of the first
    // byte, the kind bits 2 to 4 of the fifth.
    const uint8_t entry[10] = {0xA9, 0x00, 0x00, 0x00, 0xE4, 0, 0, 0, 0xFA, 0x00};
    const uint64_t word = rd_u64le(entry);
    hd_dstopara_t hd;
    zara_applyDevWord(&hd, word);
    QCOMPARE(hd.dev_mode, 1);      // 0xA9 & 3
    QCOMPARE(hd.dev_id, 42);       // 0xA9 >> 2; the fifth byte's two low bits (0) end the id
    QCOMPARE(hd.dev_type, 1);      // (0xE4 >> 2) & 7; its top bits are not the kind
    QCOMPARE(int(rd_u16le(entry + 8)), 250);
}

void tst_record_rules::pdoaRadians_data() {
    QTest::addColumn<double>("deg");
    QTest::addColumn<double>("rad");
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("180") << 180.0 << 3.141592653589793;
    QTest::newRow("-90") << -90.0 << -90.0 / 180.0 * 3.141592653589793;
    QTest::newRow("45") << 45.0 << 45.0 / 180.0 * 3.141592653589793;
    QTest::newRow("720") << 720.0 << 4 * 3.141592653589793;
}

void tst_record_rules::pdoaRadians() {
    QFETCH(double, deg);
    QFETCH(double, rad);
    QCOMPARE(pdoa_degToRad(deg), rad);
}

void tst_record_rules::joinStateAndNames() {
    eg_aoapara_t eg;
    // Joined with a short address.
    QVERIFY(aoa_setJoinState(&eg, true, 0x1234));
    QVERIFY(eg.is_Join);
    QCOMPARE(int(eg.addr16), 0x1234);
    // Same report again: nothing changes.
    QVERIFY(!aoa_setJoinState(&eg, true, 0x1234));
    // A tag that is not joined keeps no short address, even when the reply carries one.
    QVERIFY(aoa_setJoinState(&eg, false, 0x1234));
    QVERIFY(!eg.is_Join);
    QCOMPARE(int(eg.addr16), 0);
    QVERIFY(!aoa_setJoinState(&eg, false, 0x5678));
    QCOMPARE(int(eg.addr16), 0);

    QCOMPARE(aoa_tagName(0x00A1B2C3D4E5F607ull), QStringLiteral("00A1B2C3D4E5F607"));
    QCOMPARE(aoa_tagName(0), QStringLiteral("0000000000000000"));
    QCOMPARE(aoa_tagName(0xFFFFFFFFFFFFFFFFull), QStringLiteral("FFFFFFFFFFFFFFFF"));
    QCOMPARE(zara_tagName(42), QStringLiteral("No.000042"));
    QCOMPARE(zara_tagName(1000000), QStringLiteral("No.1000000"));
}

UWB_TEST_MAIN(tst_record_rules)
#include "tst_record_rules.moc"
