// The 360-degree unit choice, fed with type-101 frames built by the device side's encoder:
// the per-unit summaries and their order, the four choice rules, the failure count and its
// reset, direction, smoothing, distance median and position, the state kept per tag (two tags
// in different directions must not pull each other), and hostile frames.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "AoaRecords.h"
#include "Aoa360Selection.h"
#include "FrameBuilder.h"
#include "LogSupport.h"
#include "testsupport.h"

using namespace devsim;

namespace {

// One sample of a unit. frame101 narrows both values to int16_t, so anything outside 16 bits
// arrives wrapped.
struct Sample {
    int angle;
    int rssi;
};

// One unit's record in a frame: its distance and up to ten samples.
struct Unit {
    // The distance as the unit reports it, in centimetres. The placed range comes out 300 more, so
    // the default of 200 gives 500.
    int dist = 0;
    // frame101 writes only the first ten samples. The frame's other slots stay zero, and the
    // selection has to skip them as empty samples.
    QVector<Sample> samples;
};
using Units = QVector<Unit>; // units 0 to 3; missing ones send nothing

// Builds a unit with n identical samples. n above ten is cut to ten by frame101. The default
// distance of 200 is what the choice rows expect to see placed as 500.
Unit same(int n, int angle, int rssi, int dist = 200) {
    Unit u;
    u.dist = dist;
    for (int i = 0; i < n; ++i)
        u.samples << Sample{angle, rssi};
    return u;
}

// A unit with no samples and distance 0. It holds a place in Units so that later entries land on
// units 2 or 3, since the index in Units is the unit number.
const Unit none;

// Starts from a zeroed record, so units and slots left out read as zero. The fixed identities here
// (timer, unit address 9, mask 0x0F) are what identities() reads back. Units past the fourth and
// samples past the tenth are dropped.
QByteArray frame101(quint16 tag, const Units& units, uint8_t sn = 7) {
    auto r = zeroed<aoa_MuliAngleRssi_position_t>();
    r.timer = 0xA1B2C3D4u;
    r.anc_addr16 = 9;
    r.tag_addr16 = tag;
    r.tag_sn = sn;
    r.tag_mask = 0x0F;
    for (int k = 0; k < units.size() && k < 4; ++k) {
        r.last_tof2[k].dist = int16_t(units[k].dist);
        for (int j = 0; j < units[k].samples.size() && j < 10; ++j) {
            r.last_tof2[k].arr[j].angle = int16_t(units[k].samples[j].angle);
            r.last_tof2[k].arr[j].rssi = int16_t(units[k].samples[j].rssi);
        }
    }
    // Every status bit is set, so identities() can check each field decoded from the word.
    r.tag_detailpara = 0xFFFFFFFFu;
    return deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, 1, aoaMuliAngleRssiPayload(r));
}

using testsupport::received;
using testsupport::zeroRecord;

using DebugLog = testsupport::DebugCapture;

// The outcome of one decode: whether a position came out, and the record as filled.
struct Decoded {
    bool placed;
    hd_aoapara_t hd;
};

// Starts from zeroRecord, so any field the selection does not write stays zero. choice() relies on
// this when it expects lastAnchIdx to be the caller's zero after a frame that is not placed.
Decoded decode(aoa::Aoa360Selection& sel, const QByteArray& frame) {
    Decoded d{false, zeroRecord()};
    d.placed = sel.decode(received(frame), &d.hd);
    return d;
}

// Joins the unit numbers in sort_AoA order; "3120" means unit 3 sorted first. Units are single
// digits, so the string reads one way only.
QString orderOf(const hd_aoapara_t& hd) {
    QString s;
    for (const anchAoA_t& a : hd.test360.sort_AoA)
        s += QString::number(a.anchId);
    return s;
}

// Absolute tolerance, 1e-4 unless a case passes a wider or narrower one.
bool near(double a, double b, double tol = 1e-4) {
    return std::fabs(a - b) <= tol;
}

// The address most cases use. tagsKeepTheirOwnState also passes it as the second tag, so that both
// tags share one state.
constexpr quint16 Tag = 0x0102;
// The trace line of the reset after the fifth failure in a row. choice() expects it only in the
// reset row, and failureCount counts it.
const QString ResetText = QStringLiteral("连续5次失败,则重新选择基站");

} // namespace

// Lets QTest::addColumn and QFETCH carry Unit and Units as row data.
Q_DECLARE_METATYPE(Unit)
Q_DECLARE_METATYPE(Units)

class TestAoa360Selection : public QObject {
    Q_OBJECT

private slots:
    void identities();
    void summaries_data();
    void summaries();
    void order_data();
    void order();
    void choice_data();
    void choice();
    void failureCount_data();
    void failureCount();
    void distanceMedian();
    void distanceWithTheOffset_data();
    void distanceWithTheOffset();
    void debugText();
    void debugTextOff();
    void tagsKeepTheirOwnState_data();
    void tagsKeepTheirOwnState();
    void tagTableIsBounded();
    void hostile_data();
    void hostile();
};

// No units, so no position comes out. The identities and the status word are still copied from the
// record, and the sequence number 201 comes back as seq.
void TestAoa360Selection::identities() {
    aoa::Aoa360Selection sel;
    const Decoded d = decode(sel, frame101(0xBEEF, {}, 201));
    QCOMPARE(d.placed, false);
    QCOMPARE(d.hd.hw.timer, 0xA1B2C3D4u);
    QCOMPARE(d.hd.hw.tagid, quint16(0xBEEF));
    QCOMPARE(d.hd.hw.ancid, quint16(9));
    QCOMPARE(d.hd.hw.seq, quint16(201));
    QCOMPARE(d.hd.hw.mask, quint16(0x0F));
    // The tag's status word travels in these frames too: every bit of it set.
    QCOMPARE(d.hd.hw.battery_val, 10.23f);
    QCOMPARE(d.hd.hw.is_alarm, true);
    QCOMPARE(d.hd.hw.remote.lock, quint8(1));
    QCOMPARE(d.hd.hw.dev_type, quint8(7));
}

// Summary of unit 0 alone.
void TestAoa360Selection::summaries_data() {
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<int>("rssiCnt");
    QTest::addColumn<int>("rssiAvg");
    QTest::addColumn<int>("angleCnt");
    QTest::addColumn<int>("angleAvg");

    // One Unit is reused across the rows. Each row replaces its samples while dist stays 0.
    Unit u;
    u.samples = {{30, 0}, {40, -60}, {0, 0}};
    // Samples with strength 0 are skipped for both sums, and that includes the seven zero slots
    // frame101 leaves. Only {40,-60} is counted: one sample each, averages -60 and 40.
    QTest::newRow("strength 0 is an empty sample") << u << 1 << -60 << 1 << 40;
    u.samples = {{90, -50}, {20, -70}};
    // Strength averages (-50-70)/2 = -60 over both samples. Angle 90 is left out of the angle sum,
    // so the angle comes from 20 alone.
    QTest::newRow("angle 90 counts for strength only") << u << 2 << -60 << 1 << 20;
    u.samples = {{-7, -3}, {0, -4}};
    // Sums -7 and -7 divided by 2 give -3.5, which is truncated to -3 rather than rounded down to
    // -4.
    QTest::newRow("averages truncate towards zero") << u << 2 << -3 << 2 << -3;
    u.samples = {{20000, 1}, {20000, 1}};
    // 20000+20000 = 40000, which wraps in 16 bits to 40000-65536 = -25536. Halved that is -12768.
    QTest::newRow("angle sum wraps at 16 bits") << u << 2 << 1 << 2 << -12768;
    u.samples = {{0, 30000}, {0, 30000}, {0, 30000}};
    // 90000 wraps to 90000-65536 = 24464, and 24464/3 = 8154.67 truncates to 8154.
    QTest::newRow("strength sum wraps at 16 bits") << u << 3 << 8154 << 3 << 0;
    u.samples = {{90, 0}};
    // The only sample has strength 0, so nothing is counted. Both averages come out 0 rather than
    // from a division by zero.
    QTest::newRow("no samples: averages 0") << u << 0 << 0 << 0 << 0;
}

// Searches for unit 0 by anchId, because its place in sort_AoA depends on the strengths. The
// distance must also be copied into tof2.
void TestAoa360Selection::summaries() {
    QFETCH(Unit, unit);
    aoa::Aoa360Selection sel;
    const Decoded d = decode(sel, frame101(Tag, {unit}));
    const anchAoA_t* s = nullptr;
    for (const anchAoA_t& a : d.hd.test360.sort_AoA)
        if (a.anchId == 0)
            s = &a;
    QVERIFY(s);
    QTEST(s->rssiCnt, "rssiCnt");
    QTEST(int(s->rssiAvg), "rssiAvg");
    QTEST(s->angleCnt, "angleCnt");
    QTEST(int(s->angleAvg), "angleAvg");
    QCOMPARE(s->tof2.dist, int16_t(unit.dist));
}

// Sorted by average strength, lowest first. -80(3), -70(1), -60(2), -50(0) gives "3120". The ties
// at -70 keep unit 1 before unit 3. Units with no samples go last even when a sampled unit's
// average of 500 is above their zero.
void TestAoa360Selection::order_data() {
    QTest::addColumn<Units>("units");
    QTest::addColumn<QString>("order");
    QTest::newRow("ascending strength")
        << Units{same(1, 0, -50), same(1, 0, -70), same(1, 0, -60), same(1, 0, -80)} << "3120";
    QTest::newRow("equal averages keep unit order")
        << Units{same(1, 0, -50), same(1, 0, -70), same(1, 0, -40), same(1, 0, -70)} << "1302";
    QTest::newRow("units without samples last, whatever the others' averages")
        << Units{none, same(1, 0, 500), same(1, 0, -10), none} << "2103";
    QTest::newRow("nothing anywhere: unit order") << Units{} << "0123";
}

void TestAoa360Selection::order() {
    QFETCH(Units, units);
    aoa::Aoa360Selection sel;
    QTEST(orderOf(decode(sel, frame101(Tag, units)).hd), "order");
}

// One frame after a preset state of the tag.
void TestAoa360Selection::choice_data() {
    QTest::addColumn<int>("lastAnch");
    QTest::addColumn<int>("failures");
    QTest::addColumn<float>("filtered");
    QTest::addColumn<Units>("units");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("raw");             // when placed
    QTest::addColumn<float>("filteredAfter"); // when placed
    QTest::addColumn<int>("lastAnchAfter");
    QTest::addColumn<int>("failuresAfter");
    QTest::addColumn<QString>("debug"); // a line containing this, when not empty

    // Rule a compares the first two units in sorted order. The lead is the second's average less
    // the first's, and the first unit is chosen when the lead is at least 3: -77-(-80) = 3 chooses
    // unit 0, while a lead of 2 chooses nothing.
    const QString a = QStringLiteral("合理情况1：信号强度差值大于限定值 ");
    QTest::newRow("a: lead 2 chooses nothing") << -1 << 0 << 0.0f << Units{same(6, 10, -80), same(6, 10, -78)}
                                               << false << 0 << 0.0f << -1 << 0 << QString();
    QTest::newRow("a: lead 3 chooses the first")
        << -1 << 0 << 0.0f << Units{same(6, 10, -80), same(6, 10, -77)} << true << 10 << 1.0f << 0 << 0
        << a + "3 基站编号 0";
    // The empty summaries average 0, so the lead is 0-(-70) = 70 and unit 2 is chosen. Unit k at
    // angle a gives k·90+a, so unit 2 at 0 gives 180.
    QTest::newRow("a: only unit 2, -70, lead over an empty summary")
        << -1 << 0 << 0.0f << Units{none, none, same(6, 0, -70)} << true << 180 << 9.0f << 2 << 0
        << a + "70 基站编号 2";
    // Unit 2 at +5 sorts after no one, but the lead over the empty summaries is 0-5 = -5, so
    // nothing is chosen.
    QTest::newRow("a: only unit 2, +5, lead -5")
        << -1 << 0 << 0.0f << Units{none, none, same(6, 0, 5)} << false << 0 << 0.0f << -1 << 0 << QString();
    // The rule-a trace appears, yet five angle samples give no position. Six give one in the rows
    // that follow.
    QTest::newRow("a: chosen with 5 angle samples gives no position")
        << -1 << 0 << 0.0f << Units{same(5, 10, -70)} << false << 0 << 0.0f << -1 << 0 << a + "70";
    // A lead of 1 fails rule a. Unit 0 at +30 (raw 30) and unit 1 at -20 (raw 70) lean towards
    // each other, so the last unit is kept. A position sets the failure count back from 2 to 0.
    QTest::newRow("b: straddling pair keeps the last unit 0")
        << 0 << 2 << 30.0f << Units{same(6, 30, -60), same(6, -20, -61)} << true << 30 << 30.0f << 0 << 0
        << "合理情况2：";
    QTest::newRow("b: straddling pair keeps the last unit 1")
        << 1 << 0 << 70.0f << Units{same(6, 30, -60), same(6, -20, -61)} << true << 70 << 70.0f << 1 << 0
        << "合理情况2：";
    // Units 3 and 0 count as neighbours across north. Unit 3 at 40 gives 310, and smoothing from
    // 300 takes a tenth of the 10 difference, giving 301.
    QTest::newRow("b: (3, 0) straddles")
        << 3 << 0 << 300.0f << Units{same(6, -10, -60), none, none, same(6, 40, -62)} << true << 310 << 301.0f
        << 3 << 0 << "合理情况2：";
    QTest::newRow("b: both pointing the same side: nothing")
        << 0 << 0 << 0.0f << Units{same(6, 30, -60), same(6, 20, -61)} << false << 0 << 0.0f << 0 << 0
        << QString();
    // Sorted first are unit 2 (-61) and unit 0 (-60), which are not neighbours, so rule b does not
    // apply and the state is left as it was.
    QTest::newRow("b: units not neighbours: nothing")
        << 0 << 0 << 0.0f << Units{same(6, 30, -60), none, same(6, -20, -61)} << false << 0 << 0.0f << 0 << 0
        << QString();
    // Rule c: one of the first two units has fewer than five angle samples, so the other is
    // chosen, here the last unit 1 at 90+5 = 95. The trace shows both counts.
    QTest::newRow("c: first has 4 angle samples, the second is chosen")
        << 1 << 0 << 95.0f << Units{same(4, 10, -61), same(8, 5, -60)} << true << 95 << 95.0f << 1 << 0
        << "合理情况3：, 参数小于5 4 8";
    QTest::newRow("c: second has 4, the first is chosen")
        << 0 << 0 << 10.0f << Units{same(6, 10, -61), same(4, 5, -60)} << true << 10 << 10.0f << 0 << 0
        << "合理情况3：, 参数小于5 6 4";
    // Chosen with only five samples: no position, and the failure count stays 3, where an F frame
    // would raise it.
    QTest::newRow("c: first chosen with 5 samples: no position, state kept")
        << 0 << 3 << 10.0f << Units{same(5, 10, -61), same(4, 5, -60)} << false << 0 << 0.0f << 0 << 3
        << "合理情况3：, 参数小于5 5 4";
    // The last unit, 3, is neither of the two sorted first, so rule c chooses nothing.
    QTest::newRow("c: the last unit is neither of the two: nothing")
        << 3 << 0 << 10.0f << Units{same(4, 10, -61), same(8, 5, -60), none, same(1, 0, -50)} << false << 0
        << 0.0f << 3 << 0 << QString();
    // 3·90+80 = 350. Unit 0 at -10 wraps from -10 to 350 as well.
    QTest::newRow("raw: unit 3 at 80 is 350")
        << -1 << 0 << 340.0f << Units{none, none, none, same(6, 80, -70)} << true << 350 << 341.0f << 3 << 0
        << QString();
    QTest::newRow("raw: unit 0 at -10 is 350")
        << -1 << 0 << 340.0f << Units{same(6, -10, -70)} << true << 350 << 341.0f << 0 << 0 << QString();
    // Smoothing takes the short way round: raw 10 from 350 is +20, and a tenth of it gives 352.
    // Raw 350 from 5 is -15, giving 3.5.
    QTest::newRow("smoothing across north: 350 and raw 10 give 352")
        << -1 << 0 << 350.0f << Units{same(6, 10, -70)} << true << 10 << 352.0f << 0 << 0 << "滤波系数 0.1";
    QTest::newRow("smoothing back across north: 5 and raw 350 give 3.5")
        << -1 << 0 << 5.0f << Units{same(6, -10, -70)} << true << 350 << 3.5f << 0 << 0 << QString();
    // Once a last unit is set, that unit having no angle sample counts as a failure before rule a
    // is tried. Here unit 1's lead of 60 would otherwise have chosen it. The count goes from 2 to
    // 3.
    QTest::newRow("failure: last unit without angle sample")
        << 0 << 2 << 0.0f << Units{none, same(6, 0, -60)} << false << 0 << 0.0f << 0 << 3
        << "上一次的基站无效,暂不做处理 2 0";
    // Strength alone is not enough: samples at angle 90 leave unit 0 without an angle sample, so
    // the count goes from 0 to 1.
    QTest::newRow("failure: angle 90 samples are no angle samples")
        << 0 << 0 << 0.0f << Units{same(6, 90, -70), same(6, 0, -60)} << false << 0 << 0.0f << 0 << 1
        << "上一次的基站无效,暂不做处理 0 0";
    // The fifth failure in a row clears the last unit to -1 and leaves the count at 5.
    QTest::newRow("failure: the fifth resets the choice")
        << 2 << 4 << 0.0f << Units{none, same(6, 0, -60)} << false << 0 << 0.0f << -1 << 5 << ResetText;
}

// stateOf creates the tag's entry, so the preset state is in place before the one frame is
// decoded.
void TestAoa360Selection::choice() {
    QFETCH(int, lastAnch);
    QFETCH(int, failures);
    QFETCH(float, filtered);
    QFETCH(Units, units);
    QFETCH(bool, placed);
    QFETCH(QString, debug);

    aoa::Aoa360Selection sel;
    aoa::Aoa360Selection::TagState* st = sel.stateOf(Tag);
    QVERIFY(st);
    st->lastAnchId = lastAnch;
    st->lastAnchValidCnt = failures;
    st->filtered_angle360 = filtered;

    DebugLog log;
    const Decoded d = decode(sel, frame101(Tag, units));
    QCOMPARE(d.placed, placed);
    QTEST(st->lastAnchId, "lastAnchAfter");
    QTEST(st->lastAnchValidCnt, "failuresAfter");
    if (!debug.isEmpty())
        QVERIFY2(log.contains(debug), qPrintable(log.lines().join('\n')));
    QCOMPARE(log.contains(ResetText), debug == ResetText);

    // Without a position, neither the smoothed angle nor the distance may change, and the position
    // stays at the origin.
    if (!placed) {
        QCOMPARE(st->filtered_angle360, filtered);
        QCOMPARE(st->filtered_dist, 0.0);
        QCOMPARE(d.hd.hw.pos_loc.x, 0.0);
        QCOMPARE(d.hd.hw.pos_loc.y, 0.0);
        QCOMPARE(d.hd.test360.view.lastAnchIdx, 0); // untouched: the caller's zero
        return;
    }
    QFETCH(int, raw);
    QFETCH(float, filteredAfter);
    QVERIFY2(near(st->filtered_angle360, filteredAfter), qPrintable(QString::number(st->filtered_angle360)));
    QCOMPARE(d.hd.test360.view.lastAnchIdx, st->lastAnchId);
    QCOMPARE(d.hd.test360.view.lastRawAngle, raw);
    QCOMPARE(d.hd.test360.view.lastFilterAngle, int(st->filtered_angle360));
    // Every unit here reports 200 cm; the 3 m offset makes 500.
    QCOMPARE(d.hd.test360.view.lastRange, 500);
    QCOMPARE(st->filtered_dist, 500.0);
    // x takes the sine and y the cosine, so 0 degrees points along +y and 90 along +x, at 5 m.
    const double r = st->filtered_angle360 * M_PI / 180.0;
    QVERIFY(near(d.hd.hw.pos_loc.x, std::sin(r) * 5.0, 1e-9));
    QVERIFY(near(d.hd.hw.pos_loc.y, std::cos(r) * 5.0, 1e-9));
    QCOMPARE(d.hd.hw.pos_loc.z, 0.0);
}

// After unit 0 has been chosen: V = a position from unit 0, F = unit 0 has no angle sample,
// N = unit 0 has samples but too few for a position.
void TestAoa360Selection::failureCount_data() {
    QTest::addColumn<QString>("frames");
    QTest::addColumn<int>("lastAnch");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("lastPlaced");
    QTest::addColumn<int>("resets");
    // The count starts at 0 after the first V. The sixth F, with no last unit, chooses unit 1 by
    // its lead of 60 over the empty summaries and gives a position.
    QTest::newRow("four failures keep unit 0") << "FFFF" << 0 << 4 << false << 0;
    QTest::newRow("five failures reset") << "FFFFF" << -1 << 5 << false << 1;
    QTest::newRow("after the reset the choice starts afresh") << "FFFFFF" << 1 << 0 << true << 1;
    QTest::newRow("a position between sets the count back") << "FFFVFFFF" << 0 << 4 << false << 0;
    // N has unit 0's samples, so it is no failure. Rule a chooses unit 0 again, but three samples
    // give no position, so the count is neither raised nor cleared.
    QTest::newRow("samples without position leave the count") << "FFNNFF" << 0 << 4 << false << 0;
    QTest::newRow("samples without position do not stop the reset") << "FFNFFF" << -1 << 5 << false << 1;
}

void TestAoa360Selection::failureCount() {
    QFETCH(QString, frames);
    const QByteArray v = frame101(Tag, {same(6, 10, -60)});
    const QByteArray f = frame101(Tag, {none, same(6, 0, -60)});
    const QByteArray n = frame101(Tag, {same(3, 10, -60)});
    aoa::Aoa360Selection sel;
    // Makes unit 0 the last unit. The capture starts only afterwards, so resets are counted from
    // the sequence alone.
    QVERIFY(decode(sel, v).placed);
    DebugLog log;
    bool placed = false;
    for (const QChar c : frames)
        placed = decode(sel, c == 'V' ? v : c == 'F' ? f : n).placed;
    QTEST(placed, "lastPlaced");
    QTEST(sel.stateOf(Tag)->lastAnchId, "lastAnch");
    QTEST(sel.stateOf(Tag)->lastAnchValidCnt, "failures");
    QTEST(int(log.lines().filter(ResetText).size()), "resets");
}

// A unit reports the distance less 3 m, nearer than 3 m a negative one: the tag is placed at the
// distance with the 3 m added, also at the unit itself; only a sum below 0 gives a report
// without a position or distance.
void TestAoa360Selection::distanceWithTheOffset_data() {
    QTest::addColumn<int>("dist");  // as the unit reports it, centimetres
    QTest::addColumn<int>("range"); // the distance placed, centimetres; -1: none
    QTest::newRow("5 m") << 200 << 500;
    QTest::newRow("3 m") << 0 << 300;
    QTest::newRow("2.5 m") << -50 << 250;
    QTest::newRow("1 m") << -200 << 100;
    QTest::newRow("at the unit") << -300 << 0;
    QTest::newRow("1 cm past the unit") << -301 << -1;
}

void TestAoa360Selection::distanceWithTheOffset() {
    QFETCH(int, dist);
    QFETCH(int, range);
    aoa::Aoa360Selection sel;
    const Decoded d = decode(sel, frame101(Tag, {same(6, 10, -60, dist)}));
    QVERIFY(d.placed); // a report either way
    // Below zero the tag gets a report at the origin with distance 0 rather than a negative range.
    const double metres = range < 0 ? 0.0 : range / 100.0;
    QCOMPARE(d.hd.test360.view.lastRange, std::max(range, 0));
    QCOMPARE(d.hd.hw.selfdata.range, float(metres));
    QCOMPARE(d.hd.hw.filterdata.anc[0].range, float(metres));
    QCOMPARE(sel.stateOf(Tag)->filtered_dist, metres * 100.0);
    const double r = sel.stateOf(Tag)->filtered_angle360 * M_PI / 180.0;
    QVERIFY(near(d.hd.hw.pos_loc.x, std::sin(r) * metres, 1e-9));
    QVERIFY(near(d.hd.hw.pos_loc.y, std::cos(r) * metres, 1e-9));
}

// The first 20 distances pass as they are; the 21st is the first median of 20.
void TestAoa360Selection::distanceMedian() {
    aoa::Aoa360Selection sel;
    for (int i = 0; i < 20; ++i) {
        // Ranges 500, then 310 to 490 in steps of 10. The 21st frame pushes 500, the oldest, out
        // of the window of 20.
        const int dist = i == 0 ? 200 : i * 10;
        const Decoded d = decode(sel, frame101(Tag, {same(6, 10, -60, dist)}));
        QVERIFY(d.placed);
        QCOMPARE(d.hd.test360.view.lastRange, dist + 300);
        QVERIFY(near(std::hypot(d.hd.hw.pos_loc.x, d.hd.hw.pos_loc.y), (dist + 300) / 100.0, 1e-9));
    }
    // Window: 310 ... 490 and 1300; the 10th and 11th of them are 400 and 410.
    const Decoded d = decode(sel, frame101(Tag, {same(6, 10, -60, 1000)}));
    QVERIFY(d.placed);
    QCOMPARE(d.hd.test360.view.lastRange, 405);
    QCOMPARE(sel.stateOf(Tag)->filtered_dist, 405.0);
    QVERIFY(near(std::hypot(d.hd.hw.pos_loc.x, d.hd.hw.pos_loc.y), 4.05, 1e-9));

    // The filter's own contract: unchanged until 20 are kept.
    aoa::Aoa360Selection::TagState st;
    // A fresh TagState holds fewer than 20 distances, so the value passes unchanged.
    double x = 7.0;
    aoa::Aoa360Selection::motionFilterD(st, &x);
    QCOMPARE(x, 7.0);
}

void TestAoa360Selection::debugText() {
    aoa::Aoa360Selection sel;
    DebugLog log;
    // The sequence number 42 must appear in the first trace line.
    QVERIFY(decode(sel, frame101(Tag, {same(6, 10, -60)}, 42)).placed);
    const QStringList& l = log.lines();
    QVERIFY2(l.size() >= 4, qPrintable(l.join('\n')));
    // The filtered angle 1 in the final line is 0 plus a tenth of the raw 10.
    QCOMPARE(l.first(), QStringLiteral("\"有效基站Idx:0, 角度:10, 强度:-60, 序号:42\""));
    QVERIFY(l.contains(QStringLiteral("合理情况1：信号强度差值大于限定值 60 基站编号 0")));
    QVERIFY(l.contains(QStringLiteral("最终基站ID 0 原始角度 10 滤波角度 1 滤波系数 0.1")));
    // The dump lists all ten slots of each unit. The four slots frame101 left empty show as 0(0),
    // and units 1 to 3 hold nothing.
    QString sample = QStringLiteral(" 角度:10(-60),").repeated(6) + QStringLiteral(" 角度:0(0),").repeated(4);
    QString expected =
        QStringLiteral("基站:0, 距离200 【平均强度:-60(6）, 平均角度:10(6)】") + sample + "\r\n";
    for (int k = 1; k < 4; ++k)
        expected += QStringLiteral("基站:%1, 距离0 【平均强度:0(0）, 平均角度:0(0)】").arg(k) +
                    QStringLiteral(" 角度:0(0),").repeated(10) + "\r\n";
    QCOMPARE(l.last(), expected);
}

// With the trace switched off the choice writes nothing and decides as before.
void TestAoa360Selection::debugTextOff() {
    const QByteArray frame = frame101(Tag, {same(6, 10, -60)}, 42);
    // Decoded before the rule below is set, so this instance runs with the trace on.
    aoa::Aoa360Selection traced;
    const Decoded on = decode(traced, frame);
    QLoggingCategory::setFilterRules(QStringLiteral("uwb.aoa.debug=false"));
    aoa::Aoa360Selection quiet;
    DebugLog log;
    const Decoded off = decode(quiet, frame);
    // An empty rule string clears the filter, so later cases trace again.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    QVERIFY(on.placed && off.placed);
    QCOMPARE(off.hd.hw.pos_loc.x, on.hd.hw.pos_loc.x);
    QCOMPARE(off.hd.hw.pos_loc.y, on.hd.hw.pos_loc.y);
    QCOMPARE(off.hd.test360.view.lastRawAngle, on.hd.test360.view.lastRawAngle);
}

// Two tags, one at 45 degrees and 5 m (unit 0), one at 225 degrees and 10 m (unit 2), with
// their frames interleaved. Each tag's state must follow its own tag only; with one state for
// both (the same address) neither would come out right.
void TestAoa360Selection::tagsKeepTheirOwnState_data() {
    QTest::addColumn<quint16>("secondTag");
    QTest::addColumn<bool>("separate");
    QTest::newRow("two addresses, two states") << quint16(0x0203) << true;
    QTest::newRow("one address: the shared state goes wrong") << Tag << false;
}

void TestAoa360Selection::tagsKeepTheirOwnState() {
    QFETCH(quint16, secondTag);
    QFETCH(bool, separate);
    // Tag A: unit 0 at 45 gives 45 degrees and 200+300 cm. Tag B: unit 2 at 45 gives 225 degrees
    // and 700+300 cm.
    const QByteArray a = frame101(Tag, {same(6, 45, -60, 200)});
    const QByteArray b = frame101(secondTag, {none, none, same(6, 45, -65, 700)});
    aoa::Aoa360Selection sel;
    Decoded lastA{}, lastB{};
    int placedA = 0, placedB = 0;
    // At a tenth per frame, 150 frames leave 45·0.9^150 of the start's error, far below the 0.01
    // checked. They also fill the distance window of 20.
    for (int i = 0; i < 150; ++i) {
        lastA = decode(sel, a);
        placedA += lastA.placed;
        lastB = decode(sel, b);
        placedB += lastB.placed;
    }
    const bool aRight = lastA.placed && lastA.hd.test360.view.lastAnchIdx == 0 &&
                        near(lastA.hd.hw.pos_loc.x, 5 * std::sin(M_PI / 4), 1e-3) &&
                        near(lastA.hd.hw.pos_loc.y, 5 * std::cos(M_PI / 4), 1e-3);
    const bool bRight = lastB.placed && lastB.hd.test360.view.lastAnchIdx == 2 &&
                        near(lastB.hd.hw.pos_loc.x, 10 * std::sin(M_PI * 5 / 4), 1e-3) &&
                        near(lastB.hd.hw.pos_loc.y, 10 * std::cos(M_PI * 5 / 4), 1e-3);
    if (separate) {
        QCOMPARE(sel.trackedTags(), 2);
        QCOMPARE(placedA, 150);
        QCOMPARE(placedB, 150);
        QVERIFY2(aRight, qPrintable(QString("%1 %2").arg(lastA.hd.hw.pos_loc.x).arg(lastA.hd.hw.pos_loc.y)));
        QVERIFY2(bRight, qPrintable(QString("%1 %2").arg(lastB.hd.hw.pos_loc.x).arg(lastB.hd.hw.pos_loc.y)));
        QCOMPARE(lastA.hd.test360.view.lastRange, 500);
        QCOMPARE(lastB.hd.test360.view.lastRange, 1000);
        QVERIFY(near(sel.stateOf(Tag)->filtered_angle360, 45.0, 0.01));
        QVERIFY(near(sel.stateOf(secondTag)->filtered_angle360, 225.0, 0.01));
    } else {
        QCOMPARE(sel.trackedTags(), 1);
        QVERIFY(!(aRight && bRight));
        // With one shared state, at least one of the 300 frames gives no position.
        QVERIFY(placedA + placedB < 300);
    }
}

void TestAoa360Selection::tagTableIsBounded() {
    aoa::Aoa360Selection sel;
    // Addresses 0 to MaxTags-1 fill the table, so the next address finds no room.
    for (int t = 0; t < aoa::Aoa360Selection::MaxTags; ++t)
        QVERIFY(sel.stateOf(quint16(t)));
    QCOMPARE(sel.trackedTags(), aoa::Aoa360Selection::MaxTags);
    const quint16 further = quint16(aoa::Aoa360Selection::MaxTags);
    QVERIFY(!sel.stateOf(further));

    DebugLog log;
    const Units seen{same(6, 10, -60)};
    // A tag refused a state still gets identities and summaries, but no position and no new entry,
    // and the refusal is traced with its address.
    const Decoded refused = decode(sel, frame101(further, seen));
    QCOMPARE(refused.placed, false);
    QCOMPARE(refused.hd.hw.tagid, further); // identities and summaries still come out
    QCOMPARE(refused.hd.test360.sort_AoA[0].angleCnt, 6);
    QCOMPARE(refused.hd.hw.pos_loc.x, 0.0);
    QVERIFY2(log.contains(QStringLiteral("no position for tag %1").arg(further)),
             qPrintable(log.lines().join('\n')));
    QCOMPARE(sel.trackedTags(), aoa::Aoa360Selection::MaxTags);
    // A tag already kept goes on as before.
    QVERIFY(decode(sel, frame101(5, seen)).placed);
}

void TestAoa360Selection::hostile_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("order");

    const QByteArray full = frame101(Tag, {same(6, 10, -60)});
    // Wraps only the first keep bytes of the full frame's payload in a new device frame.
    const auto cut = [&](int keep) {
        return deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, 1, full.mid(FRAME_PAYLOAD_OFFSET, keep));
    };
    // Unit 0's record starts at payload byte 10; 3 samples reach byte 24.
    QTest::newRow("payload cut after three samples") << cut(24) << false << 0 << 0 << "0123";
    QTest::newRow("payload cut inside the identities") << cut(5) << false << 0 << 0 << "0123";
    QTest::newRow("no payload") << cut(0) << false << 0 << 0 << "0123";
    // Three bytes, not even a whole header.
    QTest::newRow("a few bytes of header only") << full.left(3) << false << 0 << 0 << "0123";
    QTest::newRow("all-zero payload")
        << deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, 1, QByteArray(AOA_MULI_POSITION_SIZE, 0)) << false
        << 0 << 0 << "0123";
    // Six angles of 32767 sum to 196602, which wraps to -6, so the average is -1 and unit 0 gives
    // 359. The range 32767+300 = 33067 does not fit in 16 bits, yet comes out whole.
    QTest::newRow("largest angles and distance")
        << frame101(Tag, {same(6, 32767, -60, 32767)}) << true << 359 << 33067 << "0123";
    // A negative distance: a report, but no position and no distance.
    QTest::newRow("smallest angles and distance")
        << frame101(Tag, {same(6, -32768, -60, -32768)}) << true << 0 << 0 << "0123";
    // Unit 1 sums to -32768. Divided by six and truncated that is -5461, and 90-5461 = -5371 wraps
    // to 29. Unit 1 sorts first, since the empty units average 0.
    Unit one = same(5, 0, -60);
    one.samples.prepend(Sample{-32768, -60});
    QTest::newRow("one extreme angle among six") << frame101(Tag, {none, one}) << true << 29 << 500 << "1023";
    // The lowest strength sorts first. With one angle sample per unit, no position comes out.
    QTest::newRow("extreme strength, one sample")
        << frame101(Tag, {same(1, 0, -32768), same(1, 0, 32767)}) << false << 0 << 0 << "0123";
}

void TestAoa360Selection::hostile() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, placed);
    aoa::Aoa360Selection sel;
    const Decoded d = decode(sel, frame);
    QCOMPARE(d.placed, placed);
    QTEST(orderOf(d.hd), "order");
    QVERIFY(std::isfinite(d.hd.hw.pos_loc.x) && std::isfinite(d.hd.hw.pos_loc.y));
    if (!placed) {
        QCOMPARE(d.hd.hw.pos_loc.x, 0.0);
        QCOMPARE(d.hd.hw.pos_loc.y, 0.0);
        return;
    }
    QTEST(d.hd.test360.view.lastRawAngle, "raw");
    QTEST(d.hd.test360.view.lastRange, "range");
    const float f = sel.stateOf(d.hd.hw.tagid)->filtered_angle360;
    // Checks that extreme input leaves the smoothed angle in 0 to 360 and places the tag at its
    // range in metres, to within 1 cm.
    QVERIFY(f >= 0.0f && f <= 360.0f);
    QVERIFY(near(std::hypot(d.hd.hw.pos_loc.x, d.hd.hw.pos_loc.y),
                 std::fabs(d.hd.test360.view.lastRange / 100.0), 0.01));
}

UWB_TEST_MAIN(TestAoa360Selection)
#include "tst_aoa360selection.moc"
