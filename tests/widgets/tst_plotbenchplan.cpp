// The strip-chart benchmark's layout of a run: every measured stretch holds ticks and none
// overlaps another, whatever the history length (short runs used to measure nothing and take
// the median of an empty list).
#include "../../bench/plot_bench_plan.h"
#include "testsupport.h"

#include <QtTest>

class TestPlotBenchPlan : public QObject {
    Q_OBJECT

private slots:
    void stretches_data();
    void stretches();
    void median();
};

void TestPlotBenchPlan::stretches_data() {
    QTest::addColumn<long long>("seconds");
    for (long long s : {1LL, 2LL, 5LL, 10LL, 11LL, 12LL, 60LL, 600LL, 3600LL, 3601LL, 86400LL, 7 * 86400LL})
        QTest::addRow("%lld s", s) << s;
}

void TestPlotBenchPlan::stretches() {
    QFETCH(long long, seconds);
    const plotbench::Plan p = plotbench::plan(seconds, 100);
    QCOMPARE(p.ticks, seconds * 100);
    // The thinned part is stepped through a simulated second at a time, so it ends on one;
    // the last hour (or the whole of a shorter run) is fed at the full rate.
    QCOMPARE(p.thinned.begin, 0LL);
    QCOMPARE(p.thinned.end % 100, 0LL);
    QCOMPARE(p.ticks - p.thinned.end, std::min(seconds, plotbench::kFullRateSeconds) * 100);
    QCOMPARE(p.fill.begin, p.thinned.end);
    QVERIFY(p.fill.size() >= 0);
    QVERIFY(p.window.size() > 0);
    QVERIFY(p.wholeHistory.size() > 0);
    QCOMPARE(p.window.begin, p.fill.end);
    QCOMPARE(p.wholeHistory.begin, p.window.end);
    QCOMPARE(p.wholeHistory.end, p.ticks);
}

void TestPlotBenchPlan::median() {
    QVERIFY(std::isnan(plotbench::median({})));
    QCOMPARE(plotbench::median({3.0}), 3.0);
    QCOMPARE(plotbench::median({5.0, 1.0, 4.0}), 4.0);
}

UWB_TEST_MAIN(TestPlotBenchPlan)
#include "tst_plotbenchplan.moc"
