// The distance filter of the TWR views: the single-precision recursion itself, a slot that
// starts from its first range, ranges of 0 and cleared mask bits, the switch, and the slots of
// different tags and anchors kept apart.
#include <QtTest>

#include "TwrRangeFilter.h"
#include "testsupport.h"

namespace {

// A record of one tag with the given ranges (0: none) and mask.
hd_twrpara_t record(uint16_t tag, uint16_t mask, const QVector<int>& ranges) {
    hd_twrpara_t hd;
    hd.hw.tagid = tag;
    hd.hw.mask = mask;
    for (int i = 0; i < ranges.size() && i < 16; ++i)
        hd.hw.range[i] = ranges[i];
    return hd;
}

} // namespace

class TestTwrRangeFilter : public QObject {
    Q_OBJECT

private slots:
    void recursionFromZero_data();
    void recursionFromZero();
    void seededSlot_data();
    void seededSlot();
    void maskAndAnchorCount();
    void switchedOff();
    void slotsAreIndependent();
};

// The step is the filter's recursion unchanged: from an empty slot a constant 5000 mm climbs
// as 59, 174, 338, 544, 780, ..., 2117 at the 10th and 3950 at the 20th step.
void TestTwrRangeFilter::recursionFromZero_data() {
    QTest::addColumn<float>("z");
    QTest::addColumn<QVector<int>>("at");       // step numbers, from 1
    QTest::addColumn<QVector<int>>("expected"); // estimates after those steps
    QTest::newRow("5000 mm") << 5000.0f << QVector<int>{1, 2, 3, 4, 5, 10, 20}
                             << QVector<int>{59, 174, 338, 544, 780, 2117, 3950};
    QTest::newRow("-5000 mm truncates toward zero") << -5000.0f << QVector<int>{1, 2} << QVector<int>{-59, -174};
}

void TestTwrRangeFilter::recursionFromZero() {
    QFETCH(float, z);
    QFETCH(QVector<int>, at);
    QFETCH(QVector<int>, expected);
    float x = 0.0f, p = 0.0f;
    QVector<int> got;
    for (int step = 1; step <= at.last(); ++step) {
        const int out = twrKalmanStep(&x, &p, z);
        QVERIFY(std::abs(out) <= std::abs(int(z)));
        if (at.contains(step))
            got << out;
    }
    QCOMPARE(got, expected);
}

// A slot starts from its tag's first range to the anchor; a range of 0 leaves it as it was.
void TestTwrRangeFilter::seededSlot_data() {
    QTest::addColumn<QVector<int>>("ranges");   // anchor 0's range in successive records
    QTest::addColumn<QVector<int>>("filtered"); // sw.kalmanrange[0] of each record
    QTest::newRow("constant 5000 reads 5000 at once") << QVector<int>{5000, 5000, 5000, 5000}
                                                      << QVector<int>{5000, 5000, 5000, 5000};
    QTest::newRow("step to 6000 is filtered") << QVector<int>{5000, 6000, 6000, 6000, 6000}
                                              << QVector<int>{5000, 5023, 5056, 5098, 5146};
    QTest::newRow("no range between leaves the slot") << QVector<int>{5000, 0, 6000, 6000}
                                                      << QVector<int>{5000, 0, 5023, 5056};
    QTest::newRow("first ranges missing") << QVector<int>{0, 0, 4000, 4000} << QVector<int>{0, 0, 4000, 4000};
    QTest::newRow("negative first range seeds too") << QVector<int>{-5, 100} << QVector<int>{-5, -2};
}

void TestTwrRangeFilter::seededSlot() {
    QFETCH(QVector<int>, ranges);
    QFETCH(QVector<int>, filtered);
    TwrRangeFilterState state;
    QVector<int> got;
    for (int r : ranges) {
        hd_twrpara_t hd = record(7, 0x0001, {r});
        twrFilterRanges(&state, &hd, 16, true);
        got << hd.sw.kalmanrange[0];
    }
    QCOMPARE(got, filtered);
}

void TestTwrRangeFilter::maskAndAnchorCount() {
    TwrRangeFilterState state;
    QVector<int> ranges(16, 0);
    for (int i = 0; i < 16; ++i)
        ranges[i] = 1000 * (i + 1);
    // Only anchor 3's bit: only its entry and slot change.
    hd_twrpara_t hd = record(1, 0x0008, ranges);
    twrFilterRanges(&state, &hd, 16, true);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(hd.sw.kalmanrange[i], i == 3 ? 4000 : 0);
    QCOMPARE(state.seeded, uint16_t(0x0008));

    // The module's ten anchors: bits 10 to 15 are not filtered, whatever they say.
    hd_twrpara_t module = record(1, 0xFFFF, ranges);
    twrFilterRanges(&state, &module, 10, true);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(module.sw.kalmanrange[i], i < 10 ? 1000 * (i + 1) : 0);
    QCOMPARE(state.seeded, uint16_t(0x03FF));
    QCOMPARE(state.x_last[12], 0.0f);
}

void TestTwrRangeFilter::switchedOff() {
    TwrRangeFilterState state;
    hd_twrpara_t first = record(1, 0x0001, {5000});
    twrFilterRanges(&state, &first, 16, true);
    const TwrRangeFilterState before = state;

    // Off: copies of every range, mask or not, and the state stays frozen.
    hd_twrpara_t off = record(1, 0x0001, {9000, 1234, 0, 77});
    twrFilterRanges(&state, &off, 16, false);
    QCOMPARE(off.sw.kalmanrange[0], 9000);
    QCOMPARE(off.sw.kalmanrange[1], 1234);
    QCOMPARE(off.sw.kalmanrange[3], 77);
    QCOMPARE(state.x_last[0], before.x_last[0]);
    QCOMPARE(state.p_last[0], before.p_last[0]);

    // On again: resumes from the frozen slot.
    hd_twrpara_t on = record(1, 0x0001, {6000});
    twrFilterRanges(&state, &on, 16, true);
    QCOMPARE(on.sw.kalmanrange[0], 5023);

    // A tag the view keeps no state for gets its ranges unfiltered.
    hd_twrpara_t stateless = record(1, 0x0001, {6000});
    twrFilterRanges(nullptr, &stateless, 16, true);
    QCOMPARE(stateless.sw.kalmanrange[0], 6000);
}

void TestTwrRangeFilter::slotsAreIndependent() {
    TwrRangeFilterState tag5, tag6;
    for (int k = 0; k < 5; ++k) {
        hd_twrpara_t a = record(5, 0x0003, {5000, 7000});
        twrFilterRanges(&tag5, &a, 16, true);
    }
    hd_twrpara_t b = record(6, 0x0003, {2000, 3000});
    twrFilterRanges(&tag6, &b, 16, true);
    QCOMPARE(b.sw.kalmanrange[0], 2000);
    QCOMPARE(b.sw.kalmanrange[1], 3000);
    hd_twrpara_t a = record(5, 0x0003, {5000, 7000});
    twrFilterRanges(&tag5, &a, 16, true);
    QCOMPARE(a.sw.kalmanrange[0], 5000);
    QCOMPARE(a.sw.kalmanrange[1], 7000);
}

UWB_TEST_MAIN(TestTwrRangeFilter)
#include "tst_twrrangefilter.moc"
