// Strip chart under a steady load: 16 curves fed at 100 Hz each for 10 simulated
// minutes, by default every curve drawn, the chart on screen. The chart's clock is simulated,
// so the run takes as long as the work, not ten minutes. After each 10 ms tick the
// event loop runs once, which performs the queued replot as the running program would.
//
// Reports the time per addData, per replot (the queued replot together with its
// repaint, and QCustomPlot's own replot time), and the memory at the end.
//
// Another run, first, ticks "auto range" and "whole history", where the axes follow all
// the data, and compares the cost of one value after 10 s of history with its cost at the
// end of the history: one value must cost the same however long the chart has run.
//
// Usage: bench_plot [simulated seconds, default 600] [curves ticked visible, default 16] [autorange]
// (the chart starts with every curve hidden; the user ticks the ones to draw; "autorange"
// runs the auto range measurement only)
#include "widgetplot2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

class SimulatedPlot : public WidgetPlot2D {
public:
    qint64 nowMs = 0;

protected:
    qint64 elapsedMsecs() const override { return nowMs; }
};

// Resident and peak memory in MiB, from the kernel's view of this process.
void memoryMiB(double& rss, double& peak) {
    rss = peak = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            rss = parts[1].toDouble() / 1024.0;
        else if (parts[0] == "VmHWM:")
            peak = parts[1].toDouble() / 1024.0;
    }
}

double curveValue(int curve, double s) {
    return 10.0 * std::sin(0.5 * s + curve) + 0.3 * std::sin(37.0 * s * (curve + 1));
}

// Cost of one value at one point of the history.
struct ValueCost {
    double liveUs = 0;     // addData as the program runs: one replot after each tick (typical call)
    double liveMeanUs = 0; // the same, averaged (with the rare growth of a graph's storage)
    double withPassUs = 0; // addData plus its share of the event-loop pass (queued replot, repaint)
    double burstUs = 0;    // addData with no replot in between, caches warm (typical call)
};

double median(std::vector<qint64>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2] / 1e3;
}

// Feeds `curves` curves at `rateHz` with "auto range" and "whole history" ticked, every
// curve drawn. The cost of one value is measured twice at `earlySeconds` and at the end of
// `seconds`: over one simulated second with an event-loop pass (the queued replot) after
// every tick, as the program runs, and over the next second fed back to back, which shows
// the work of addData alone (the replot of a long history leaves the caches cold). Between
// the two points the history is filled quickly, with one event-loop pass per simulated second.
// Also reports how long fitting the axes to the whole history takes at the end.
void autoRangeCost(QApplication& app, int curves, int rateHz, int earlySeconds, int seconds, ValueCost& early,
                   ValueCost& late, double& fullFitMs) {
    SimulatedPlot chart;
    QStringList names;
    for (int i = 0; i < curves; ++i)
        names << QStringLiteral("curve %1").arg(i);
    chart.initGraphName(names);
    for (QCheckBox* box : chart.findChildren<QCheckBox*>())
        if (names.contains(box->text()))
            box->setChecked(true);
    chart.findChild<QCheckBox*>(QStringLiteral("autoRangeCheck"))->setChecked(true);
    chart.findChild<QCheckBox*>(QStringLiteral("fullShowCheck"))->setChecked(true);
    chart.resize(1009, 531);
    chart.show();
    app.processEvents();

    // The two measured seconds end at each point: the live one, then the burst.
    const qint64 ends[2] = {qint64(earlySeconds) * rateHz, qint64(seconds) * rateHz};
    enum Phase { Fill, Live, Burst };
    auto phaseOf = [&](qint64 tick, int& which) {
        for (which = 0; which < 2; ++which) {
            if (tick >= ends[which] - 2 * rateHz && tick < ends[which] - rateHz)
                return Live;
            if (tick >= ends[which] - rateHz && tick < ends[which])
                return Burst;
        }
        which = 0;
        return Fill;
    };
    QElapsedTimer t;
    qint64 liveNs[2] = {0, 0};
    qint64 passNs[2] = {0, 0};
    std::vector<qint64> live[2], burst[2];
    for (qint64 tick = 0; tick < ends[1]; ++tick) {
        chart.nowMs = tick * 1000 / rateHz;
        const double s = chart.nowMs / 1000.0;
        int which = 0;
        const Phase phase = phaseOf(tick, which);
        for (int c = 0; c < curves; ++c) {
            t.start();
            chart.addData(names[c], curveValue(c, s));
            const qint64 ns = t.nsecsElapsed();
            if (phase == Live) {
                liveNs[which] += ns;
                live[which].push_back(ns);
            } else if (phase == Burst) {
                burst[which].push_back(ns);
            }
        }
        if (phase == Live) {
            t.start();
            app.processEvents();
            passNs[which] += t.nsecsElapsed();
        } else if (tick % rateHz == 0) {
            app.processEvents();
        }
    }
    ValueCost* out[2] = {&early, &late};
    for (int i = 0; i < 2; ++i) {
        const double n = double(live[i].size());
        out[i]->liveMeanUs = liveNs[i] / 1e3 / n;
        out[i]->withPassUs = (liveNs[i] + passNs[i]) / 1e3 / n;
        out[i]->liveUs = median(live[i]);
        out[i]->burstUs = median(burst[i]);
    }

    // What a scan of every point costs now ("整图" does one).
    QCustomPlot* plot = chart.findChild<QCustomPlot*>(QStringLiteral("customPlot"));
    t.start();
    plot->rescaleAxes(false);
    fullFitMs = t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);

    int seconds = 600;
    if (argc > 1)
        seconds = std::max(1, std::atoi(argv[1]));
    const int curves = 16;
    int visible = curves;
    if (argc > 2)
        visible = std::clamp(std::atoi(argv[2]), 0, curves);
    const bool autoRangeOnly = argc > 3 && std::strcmp(argv[3], "autorange") == 0;
    const int rateHz = 100;
    const qint64 ticks = qint64(seconds) * rateHz;

    // Auto range first, alone in memory.
    const int earlySeconds = std::max(2, std::min(10, seconds));
    const int lateSeconds = std::max(4, seconds);
    ValueCost early, late;
    double fullFitMs = 0;
    autoRangeCost(app, curves, rateHz, earlySeconds, lateSeconds, early, late, fullFitMs);
    std::printf("auto range + whole history: %d curves (all drawn) x %d Hz, cost of one value\n", curves, rateHz);
    for (const auto& [at, cost] : {std::make_pair(earlySeconds, early), std::make_pair(lateSeconds, late)})
        std::printf("  at %4d s of history: addData %6.2f us back to back; as it runs %6.2f us typical, %6.2f us "
                    "average, %8.2f us with its share of the replot\n",
                    at, cost.burstUs, cost.liveUs, cost.liveMeanUs, cost.withPassUs);
    const double ratio = late.burstUs / early.burstUs;
    std::printf("  ratio %d s / %d s: addData %.2f back to back; as it runs %.2f typical, %.2f average, %.2f with the "
                "replot (which draws the whole history)\n",
                lateSeconds, earlySeconds, ratio, late.liveUs / early.liveUs, late.liveMeanUs / early.liveMeanUs,
                late.withPassUs / early.withPassUs);
    std::printf("  for comparison, one scan of the whole history (rescaleAxes) at %d s: %.2f ms\n", lateSeconds,
                fullFitMs);
    std::printf("  goal: the work of one value does not grow with the history (addData ratio < 1.5): %s\n",
                ratio < 1.5 ? "met" : "NOT met");
    if (autoRangeOnly)
        return 0;

    double rss0 = 0, peak0 = 0;
    memoryMiB(rss0, peak0);

    SimulatedPlot chart;
    QStringList names;
    for (int i = 0; i < curves; ++i)
        names << QStringLiteral("curve %1").arg(i);
    chart.initGraphName(names);
    for (QCheckBox* box : chart.findChildren<QCheckBox*>())
        if (names.indexOf(box->text()) >= 0 && names.indexOf(box->text()) < visible)
            box->setChecked(true);
    chart.resize(1009, 531);
    chart.show();
    app.processEvents();

    QCustomPlot* plot = chart.findChild<QCustomPlot*>(QStringLiteral("customPlot"));
    qint64 replots = 0;
    double replotMsSum = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
        ++replots;
        replotMsSum += plot->replotTime(false);
    });

    QElapsedTimer total;
    total.start();
    QElapsedTimer t;
    qint64 addNs = 0;
    qint64 addMaxNs = 0;
    qint64 loopNs = 0;
    qint64 loopMaxNs = 0;
    for (qint64 tick = 0; tick < ticks; ++tick) {
        chart.nowMs = tick * 1000 / rateHz;
        const double s = chart.nowMs / 1000.0;
        for (int c = 0; c < curves; ++c) {
            const double value = curveValue(c, s);
            t.start();
            chart.addData(names[c], value);
            const qint64 ns = t.nsecsElapsed();
            addNs += ns;
            addMaxNs = std::max(addMaxNs, ns);
        }
        t.start();
        app.processEvents();
        const qint64 ns = t.nsecsElapsed();
        loopNs += ns;
        loopMaxNs = std::max(loopMaxNs, ns);
    }
    const double wallS = total.nsecsElapsed() / 1e9;

    double rss = 0, peak = 0;
    memoryMiB(rss, peak);
    qint64 points = 0;
    for (int i = 0; i < plot->graphCount(); ++i)
        points += plot->graph(i)->data()->size();

    std::printf("strip chart: %d curves (%d drawn) x %d Hz x %d s simulated (%lld ticks), %lld points held\n", curves,
                visible, rateHz, seconds, static_cast<long long>(ticks), static_cast<long long>(points));
    std::printf("  addData:               %8.2f us average, %8.2f ms worst (%lld calls)\n",
                addNs / 1e3 / double(ticks * curves), addMaxNs / 1e6, static_cast<long long>(ticks * curves));
    std::printf("  event-loop pass:       %8.3f ms average, %8.2f ms worst (queued replot and repaint)\n",
                loopNs / 1e6 / double(ticks), loopMaxNs / 1e6);
    std::printf("  replot (QCustomPlot):  %8.3f ms average over %lld replots\n",
                replots ? replotMsSum / double(replots) : 0.0, static_cast<long long>(replots));
    std::printf("  memory at the end:     %8.1f MiB resident (%.1f MiB before the chart), peak %.1f MiB\n", rss, rss0,
                peak);
    std::printf("  wall time:             %8.1f s\n", wallS);
    std::printf("  goals: replot < 1 ms average: %s; memory < 200 MB: %s\n",
                (replots && replotMsSum / double(replots) < 1.0) ? "met" : "NOT met",
                (rss * 1024 * 1024 < 200e6) ? "met" : "NOT met");
    return 0;
}
