// A strip-chart curve's history over runs of days, its clock compressed: every bucket series
// stays within a bound that does not grow with the run, what a series keeps of the run is
// exactly the smallest and the largest value of each of its newest buckets, the widest still
// reaches back to the first value, and a view of the whole run (or of any stretch of it) is
// drawn from a series that covers it, as finely as a history that forgot nothing would draw
// the whole run, peaks included.
#include "CurveHistory.h"
#include "testsupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Run {
    std::vector<QCPGraphData> fed; // in the order they came, gaps (NaN) included
    std::vector<QCPGraphData> peaks;
};

// What a series of `width` second buckets would hold had it forgotten nothing: for every
// bucket that got a number, its first smallest and first largest value, in the order they
// came.
std::vector<QCPGraphData> summary(const std::vector<QCPGraphData>& fed, double width) {
    std::vector<QCPGraphData> out;
    double bucket = std::numeric_limits<double>::quiet_NaN();
    QCPGraphData low, high;
    auto close = [&] {
        if (std::isnan(bucket))
            return;
        const bool lowFirst = low.key <= high.key;
        out.push_back(lowFirst ? low : high);
        out.push_back(lowFirst ? high : low);
    };
    for (const QCPGraphData& d : fed) {
        if (std::isnan(d.value))
            continue;
        const double b = std::floor(d.key / width);
        if (b != bucket) {
            close();
            bucket = b;
            low = high = d;
        } else if (d.value < low.value) {
            low = d;
        } else if (d.value > high.value) {
            high = d;
        }
    }
    close();
    return out;
}

std::vector<QCPGraphData> pointsOf(const QCPGraphDataContainer& data) {
    return std::vector<QCPGraphData>(data.constBegin(), data.constEnd());
}

bool same(const QCPGraphData& a, const QCPGraphData& b) { return a.key == b.key && a.value == b.value; }

QString describe(const QCPGraphData& d) { return QString("(%1, %2)").arg(d.key, 0, 'f', 3).arg(d.value); }

} // namespace

class TestCurveHistory : public QObject {
    Q_OBJECT

private slots:
    // The runs short enough that no series has dropped anything yet but the recent ones, and
    // apart, the long one, which alone takes the sanitizer build much of a minute on a busy
    // machine.
    void longRun_data();
    void longRun();
    void longRunWidening_data();
    void longRunWidening() { longRun(); }

private:
    static void addRunColumns();
};

void TestCurveHistory::addRunColumns() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("step");
}

void TestCurveHistory::longRun_data() {
    addRunColumns();
    QTest::newRow("two hours, a value a second") << 2.0 * 3600 << 1.0;
    QTest::newRow("a day, a value a second") << 86400.0 << 1.0;
    QTest::newRow("a week, a value a second") << 7 * 86400.0 << 1.0;
}

// Longer than the widest series holds at its first width: its buckets widen.
void TestCurveHistory::longRunWidening_data() {
    addRunColumns();
    QTest::newRow("ninety days, a value every 20 s") << 90 * 86400.0 << 20.0;
}

void TestCurveHistory::longRun() {
    QFETCH(double, seconds);
    QFETCH(double, step);
    CurveHistory history;
    const int levels = history.levelCount();
    QVERIFY(levels > 0);

    // A slow wave with noise in half steps (so equal values recur), three lone extremes, a
    // gap and a pause of five hours a third of the way in. Keys are a time of day.
    const double start = 12345.678;
    const long long count = (long long)(seconds / step);
    const long long pauseAt = count / 3;
    const long long pauseSteps = (long long)(5 * 3600 / step);
    const QVector<long long> peakAt{2, count * 4 / 10, count - (long long)(3600 / step)};
    const QVector<double> peakValue{500, -400, 321};
    QRandomGenerator random(7);
    Run run;
    run.fed.reserve(size_t(count));
    for (long long i = 0; i < count; ++i) {
        const double key = start + double(i + (i >= pauseAt ? pauseSteps : 0)) * step;
        double value = std::round(2 * (10 * std::sin(key / 3000) + random.bounded(6.0))) / 2;
        if (i == count / 2)
            value = std::numeric_limits<double>::quiet_NaN();
        if (peakAt.contains(i)) {
            value = peakValue[peakAt.indexOf(i)];
            run.peaks.push_back(QCPGraphData(key, value));
        }
        history.add(key, value);
        run.fed.push_back(QCPGraphData(key, value));
        // Bounded at every moment of the run, not only at its end. At a value a second the
        // newest minutes fit too.
        if (i % (long long)(86400 / step) == 0 || i == count - 1) {
            QCOMPARE(history.levelCount(), levels);
            for (int l = 0; l < levels; ++l)
                QVERIFY2(history.levelData(l).size() <= 2 * CurveHistory::kMaxBuckets,
                         qPrintable(QString("series of %1 s buckets holds %2 points after %3 s")
                                        .arg(history.levelWidth(l))
                                        .arg(history.levelData(l).size())
                                        .arg(key - start)));
        }
    }

    // Each series kept beyond the newest minutes holds the newest buckets of a complete one,
    // whole and exact; the widest holds all of it.
    std::vector<std::vector<QCPGraphData>> complete(static_cast<size_t>(levels));
    for (int l = 0; l < levels; ++l) {
        const double width = history.levelWidth(l);
        if (width < CurveHistory::kLongTermBucket)
            continue;
        complete[size_t(l)] = summary(run.fed, width);
        const std::vector<QCPGraphData>& all = complete[size_t(l)];
        const std::vector<QCPGraphData> kept = pointsOf(history.levelData(l));
        QVERIFY2(!kept.empty() && kept.size() <= all.size(), qPrintable(QString::number(width)));
        const auto tail = all.end() - std::ptrdiff_t(kept.size());
        const auto differs = std::mismatch(kept.begin(), kept.end(), tail, same);
        if (differs.first != kept.end())
            QFAIL(qPrintable(QString("%1 s buckets: kept %2 where a complete series has %3")
                                 .arg(width)
                                 .arg(describe(*differs.first))
                                 .arg(describe(*differs.second))));
        if (l == levels - 1)
            QCOMPARE(kept.size(), all.size());
    }

    const QCPRange whole(start, run.fed.back().key);
    for (int columns : {600, 1000, 3800}) {
        // The whole run, drawn on a plot `columns` pixels wide, comes from the finest series
        // whose complete form would fit: what a history that forgot nothing would draw.
        const int maxPoints = 2 * columns + 2;
        int finest = levels - 1;
        for (int l = 0; l < levels; ++l)
            if (!complete[size_t(l)].empty() && complete[size_t(l)].size() <= size_t(maxPoints)) {
                finest = l;
                break;
            }
        const QSharedPointer<QCPGraphDataContainer> drawn = history.seriesFor(whole, maxPoints);
        QVERIFY2(drawn.data() == &history.levelData(finest),
                 qPrintable(QString("%1 columns: expected the %2 s buckets").arg(columns).arg(history.levelWidth(finest))));
        QCOMPARE(size_t(drawn->size()), complete[size_t(finest)].size());
        for (const QCPGraphData& peak : run.peaks)
            QVERIFY2(std::any_of(drawn->constBegin(), drawn->constEnd(),
                                 [&](const QCPGraphData& d) { return same(d, peak); }),
                     qPrintable(QString("%1 columns: peak %2 not drawn").arg(columns).arg(describe(peak))));

        // Stretches of the run, old and new: each is drawn from a series that reaches back
        // to its start (a bucket series from the start of its first bucket).
        for (const QCPRange& range : {QCPRange(start, start + 3600), QCPRange(start + seconds / 2, start + seconds / 2 + 86400),
                                      QCPRange(whole.upper - 86400, whole.upper), QCPRange(whole.upper - 60, whole.upper)}) {
            const QSharedPointer<QCPGraphDataContainer> series = history.seriesFor(range, maxPoints);
            QVERIFY(!series->isEmpty());
            double from = series->constBegin()->key;
            for (int l = 0; l < levels; ++l)
                if (series.data() == &history.levelData(l))
                    from = std::floor(from / history.levelWidth(l)) * history.levelWidth(l);
            QVERIFY2(from <= std::max(range.lower, start),
                     qPrintable(QString("%1 columns, %2 s to %3 s: drawn from %4 s on")
                                    .arg(columns)
                                    .arg(range.lower - start)
                                    .arg(range.upper - start)
                                    .arg(from - start)));
        }
    }
}

UWB_TEST_MAIN(TestCurveHistory)
#include "tst_curvehistory.moc"
