// The DEO position reports as the view reads them: the full report into slots by entry, the
// high-rate report into slots by device id, and the high-rate line of the replay copy log.
#include <QtTest>

#include "DeoFrames.h"
#include "FrameBuilder.h"
#include "testsupport.h"

namespace {

// Packs one full-report entry's device word through devsim::deoDevWord from a zeroed
// deo_dev_para_t, so any flag not passed stays clear. The battery is given in hundredths of a
// volt: the tests below expect 370 to decode as 3.70 and 1023 as 10.23.
uint32_t devWord(int id, int mode, int type, int batteryCentivolts, bool chrg, bool tdby, bool alarm = false,
                 bool low = false) {
    deo_dev_para_t d{};
    d.dev_id = uint8_t(id);
    d.dev_mode = uint8_t(mode);
    d.dev_type = uint8_t(type);
    d.battery_val = uint16_t(batteryCentivolts);
    d.is_chrg = chrg;
    d.is_tdby = tdby;
    d.is_alarm = alarm;
    d.is_lowbattery = low;
    return devsim::deoDevWord(d);
}

// Builds a high-rate entry word, which holds only id, mode and type. With no battery or charge
// bits, every slot decoded from such a word reads battery 0 and charge state 0, as
// highRateBySlotOfDeviceId checks.
uint16_t dev2Word(int id, int mode = 0, int type = 0) {
    deo_dev2_para_t d{};
    d.dev_id = uint8_t(id);
    d.dev_mode = uint8_t(mode);
    d.dev_type = uint8_t(type);
    return devsim::deoDev2Word(d);
}

// Turns the struct into the payload bytes the device would send and decodes them as the view does.
// The payload's own length goes to deo_decodePosition, so the decoder can stop at the end of a
// short report (see fullReportShortPayloadReadsZero).
hd_deopara_t decodeFull(const deo_position_t& pos) {
    const QByteArray payload = devsim::deoPositionPayload(pos);
    hd_deopara_t hd;
    deo_decodePosition(reinterpret_cast<const uint8_t*>(payload.constData()), payload.size(), &hd);
    return hd;
}

// The record holds 20 entries: a report as the wire carries it (94 bytes) decoded into it.
hd_deopara_t decodeHigh(const deo_hposition_t& pos) {
    // Decoding takes two steps, as it does for a real frame: bytes to the wire struct through
    // deo_hposition_decode, then that struct into the view's slot record.
    const QByteArray payload = devsim::deoHPositionPayload(pos);
    const deo_hposition_t wire =
        deo_hposition_decode(reinterpret_cast<const uint8_t*>(payload.constData()), payload.size());
    hd_deopara_t hd;
    deo_decodeHighPosition(wire, &hd);
    return hd;
}

} // namespace

// Each private slot is a QtTest case. A slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TestDeoFrames : public QObject {
    Q_OBJECT

private slots:
    void fullReportHeaderAndSlots();
    void fullReportChargeState_data();
    void fullReportChargeState();
    void fullReportShortPayloadReadsZero();
    void highRateBySlotOfDeviceId_data();
    void highRateBySlotOfDeviceId();
    void highRateLine();
};

// Entry i fills slot i whatever device it names; every bit field and unit lands in its place.
void TestDeoFrames::fullReportHeaderAndSlots() {
    // Starts from all zeros, so every entry not set below has an empty device word and distance 0.
    deo_position_t pos = devsim::zeroed<deo_position_t>();
    pos.timer = 123456;
    pos.addr16 = 0xBEEF;
    pos.role = 1;
    pos.cap = 50;
    pos.sn = 77;
    pos.alarm_type = 1;
    pos.anc_alarmdist = 3.5f;
    pos.anc_warningdist = 5.25f;
    pos.tag_alarmdist = 2.0f;
    pos.tag_warningdist = 4.0f;
    pos.warning_enable = 1;
    // Entry 7 names device 42. Slot 7 must receive it and slot 42 must stay empty, which shows
    // that the full report places entries by position, not by device id.
    pos.tof_Ax[7].dev_para = devWord(42, 1, 1, 370, false, true, true, true);
    pos.tof_Ax[7].distance = 1234;
    // Puts every field at the top of its range: id 255, battery 1023 (10.23 V) and distance 65535
    // cm (655.35 m). A field that overflowed into its neighbour would show up here.
    pos.tof_Ax[99].dev_para = devWord(255, 2, 7, 1023, true, false);
    pos.tof_Ax[99].distance = 65535;
    const hd_deopara_t hd = decodeFull(pos);
    QCOMPARE(hd.timer, 123456u);
    QCOMPARE(hd.devid, uint16_t(0xBEEF));
    QCOMPARE(hd.role, uint16_t(1));
    QCOMPARE(hd.cap, uint8_t(50));
    QCOMPARE(hd.sn, 77u);
    QCOMPARE(hd.alarm_type, uint8_t(1));
    QCOMPARE(hd.anc_alarmdist, 3.5f);
    QCOMPARE(hd.anc_warningdist, 5.25f);
    QCOMPARE(hd.tag_alarmdist, 2.0f);
    QCOMPARE(hd.tag_warningdist, 4.0f);
    QCOMPARE(hd.warning_enable, uint8_t(1));

    const hd_deopara_t::tof_t& s7 = hd.tof_Ax[7];
    QCOMPARE(s7.dev_id, 42);
    QCOMPARE(s7.dev_mode, 1);
    QCOMPARE(s7.dev_type, 1);
    QCOMPARE(s7.battery_val, 3.70f);
    QCOMPARE(s7.charge_state, 1);
    QVERIFY(s7.is_alarm);
    QVERIFY(s7.is_lowbattery);
    // Distances arrive in centimetres and are shown in metres: 1234 cm becomes 12.34f.
    QCOMPARE(s7.distance, 12.34f);
    // Slot 42, the id named by entry 7, is untouched, so nothing is copied into a slot by device
    // id.
    QCOMPARE(hd.tof_Ax[42].distance, 0.0f);

    const hd_deopara_t::tof_t& s99 = hd.tof_Ax[99];
    QCOMPARE(s99.dev_id, 255);
    QCOMPARE(s99.dev_mode, 2);
    QCOMPARE(s99.dev_type, 7);
    QCOMPARE(s99.battery_val, 10.23f);
    QCOMPARE(s99.distance, 655.35f);
    QVERIFY(!s99.is_alarm);
}

// Four rows cover every charge combination: charger and standby bits both set give 0, standby
// alone gives 1, and the charger bit alone or neither bit gives 2.
void TestDeoFrames::fullReportChargeState_data() {
    QTest::addColumn<bool>("chrg");
    QTest::addColumn<bool>("tdby");
    QTest::addColumn<int>("state");
    QTest::newRow("both: not charging") << true << true << 0;
    QTest::newRow("standby alone: charging") << false << true << 1;
    QTest::newRow("charger alone: full") << true << false << 2;
    QTest::newRow("neither: full") << false << false << 2;
}

void TestDeoFrames::fullReportChargeState() {
    QFETCH(bool, chrg);
    QFETCH(bool, tdby);
    QFETCH(int, state);
    deo_position_t pos = devsim::zeroed<deo_position_t>();
    pos.tof_Ax[0].dev_para = devWord(1, 0, 0, 0, chrg, tdby);
    pos.tof_Ax[0].distance = 100;
    QCOMPARE(decodeFull(pos).tof_Ax[0].charge_state, state);
}

// A report cut short reads zeros where its bytes end: no slot past them gets a distance.
void TestDeoFrames::fullReportShortPayloadReadsZero() {
    deo_position_t pos = devsim::zeroed<deo_position_t>();
    for (int i = 0; i < DEO_POSITION_ENTRIES; ++i) {
        pos.tof_Ax[i].dev_para = devWord(i, 0, 0, 370, false, false);
        pos.tof_Ax[i].distance = uint16_t(100 + i);
    }
    // Keeps only the 33 header bytes and ten 6-byte entries (33 + 6 * 10 = 93 bytes), so entries 0
    // to 9 are present and the cut falls exactly where entry 10 would begin.
    const QByteArray payload = devsim::deoPositionPayload(pos).left(33 + 6 * 10);
    hd_deopara_t hd;
    deo_decodePosition(reinterpret_cast<const uint8_t*>(payload.constData()), payload.size(), &hd);
    // Entry 9, the last inside the cut, keeps its distance: 100 + 9 = 109 cm, read as 1.09 m.
    QCOMPARE(hd.tof_Ax[9].distance, 1.09f);
    // Every slot after the cut, up to DEO_MAX_SLOTS, reads distance 0 rather than bytes from
    // beyond the payload.
    for (int i = 10; i < DEO_MAX_SLOTS; ++i)
        QCOMPARE(hd.tof_Ax[i].distance, 0.0f);
}

// Entries as (device id, centimetres); slots as (slot, device id, metres) for the filled ones.
void TestDeoFrames::highRateBySlotOfDeviceId_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<QVector<QPoint>>("entries");
    QTest::addColumn<QVector<QPoint>>("filled"); // slot, centimetres
    // Entries are listed in wire order. Here the only entry with a non-zero id is entry 7, naming
    // device 42 at 250 cm, so slot 42 reads 2.50 m.
    QTest::newRow("entry 7 names device 42")
        << 8 << QVector<QPoint>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {42, 250}}
        << QVector<QPoint>{{42, 250}};
    // The report's cap limits how many entries are read: four entries are given, cap is 3, and
    // device 4 gets no slot.
    QTest::newRow("cap 3 takes three entries")
        << 3 << QVector<QPoint>{{1, 100}, {2, 200}, {3, 300}, {4, 400}} << QVector<QPoint>{{1, 100}, {2, 200}, {3, 300}};
    // Id 150 has no slot and is skipped. Device 5 has distance 0 and is skipped too. Device 99 is
    // the highest id that fills a slot.
    QTest::newRow("id above 99 and distance 0 skipped")
        << 3 << QVector<QPoint>{{150, 100}, {5, 0}, {99, 990}} << QVector<QPoint>{{99, 990}};
    // Device 6 appears in two entries. Its slot holds the later 700 cm (7.00 m), not the earlier
    // 100 cm.
    QTest::newRow("later entry of one device wins")
        << 2 << QVector<QPoint>{{6, 100}, {6, 700}} << QVector<QPoint>{{6, 700}};
    // The report carries 20 entries; a cap beyond that must not read past them.
    QVector<QPoint> twenty;
    QVector<QPoint> twentySlots;
    // Entry i names device i + 1 at 10 * (i + 1) cm. The last entry, index 19, fills slot 20 with
    // 200 cm, and with cap 255 nothing is read past entry 19.
    for (int i = 0; i < DEO_HPOSITION_ENTRIES; ++i) {
        twenty << QPoint(i + 1, 10 * (i + 1));
        twentySlots << QPoint(i + 1, 10 * (i + 1));
    }
    QTest::newRow("cap 255 takes the 20 entries") << 255 << twenty << twentySlots;
    // A cap of 0 reads no entries, even though one is filled.
    QTest::newRow("cap 0 takes none") << 0 << QVector<QPoint>{{1, 100}} << QVector<QPoint>{};
}

void TestDeoFrames::highRateBySlotOfDeviceId() {
    QFETCH(int, cap);
    QFETCH(QVector<QPoint>, entries);
    QFETCH(QVector<QPoint>, filled);
    deo_hposition_t pos = devsim::zeroed<deo_hposition_t>();
    pos.cap = uint8_t(cap);
    // Entries past entries.size() stay zeroed. Every given entry has mode 1 and type 2, so a
    // filled slot can be checked for both values.
    for (int i = 0; i < entries.size(); ++i) {
        pos.tof_Ax[i].dev_para = dev2Word(entries[i].x(), 1, 2);
        pos.tof_Ax[i].distance = uint16_t(entries[i].y());
    }
    const hd_deopara_t hd = decodeHigh(pos);
    // The high-rate report carries no alarm settings, so these header fields decode as zero.
    QCOMPARE(hd.cap, uint8_t(cap));
    QCOMPARE(hd.alarm_type, uint8_t(0));
    QCOMPARE(hd.anc_alarmdist, 0.0f);
    QCOMPARE(hd.warning_enable, uint8_t(0));
    QMap<int, int> expected;
    for (const QPoint& p : filled)
        expected.insert(p.x(), p.y());
    // Checks every slot. A filled slot carries its own index as device id and the expected
    // distance. An empty slot reads id -1, distance 0 and mode 0.
    for (int slot = 0; slot < DEO_MAX_SLOTS; ++slot) {
        const hd_deopara_t::tof_t& s = hd.tof_Ax[slot];
        if (expected.contains(slot)) {
            QCOMPARE(s.dev_id, slot);
            // Converts centimetres to metres the way the decoder is expected to: 250 / 100.0 =
            // 2.5, narrowed to float.
            QCOMPARE(s.distance, float(expected.value(slot) / 100.0));
            QCOMPARE(s.dev_mode, 1);
            QCOMPARE(s.dev_type, 2);
        } else {
            QCOMPARE(s.dev_id, -1);
            QCOMPARE(s.distance, 0.0f);
            QCOMPARE(s.dev_mode, 0);
        }
        // Every slot, filled or not, reads zero battery, charge state 0 and no alarm, because the
        // high-rate entry word has no bits for them.
        QCOMPARE(s.battery_val, 0.0f);
        QCOMPARE(s.charge_state, 0);
        QVERIFY(!s.is_alarm);
    }
}

// All 20 entries, whatever cap and the online count say, with raw centimetres.
void TestDeoFrames::highRateLine() {
    deo_hposition_t pos = devsim::zeroed<deo_hposition_t>();
    // Timer, address and serial number sit near the top of their 32-bit and 16-bit ranges, so the
    // line must print them as unsigned decimals.
    pos.timer = 4000000000u;
    pos.addr16 = 65535;
    pos.sn = 4294967295u;
    // An online count of 200 and a cap of 3 do not limit the line, which still lists all 20
    // entries.
    pos.onlineCnt = 200;
    pos.cap = 3;
    pos.tof_Ax[0].dev_para = dev2Word(255, 3, 7);
    pos.tof_Ax[0].distance = 65535;
    pos.tof_Ax[19].dev_para = dev2Word(9);
    pos.tof_Ax[19].distance = 7;
    // The expected text prints the address 65535 right after "addr:,". Entry 0 prints as
    // "id:255,65535 " with the distance in raw centimetres; mode and type do not appear in the
    // line.
    QString expected = QStringLiteral("Online Cnt:200, timer:4000000000, sn:4294967295, addr:,65535 id:255,65535 ");
    // Entries 1 to 18 are zeroed and print as "id:0,0 ". Entry 19 follows as id 9 at 7 cm.
    for (int i = 1; i < 19; ++i)
        expected += QStringLiteral("id:0,0 ");
    expected += QStringLiteral("id:9,7 ");
    QCOMPARE(deo_highRateLine(pos), expected);
}

UWB_TEST_MAIN(TestDeoFrames)
#include "tst_deoframes.moc"
