// Strip chart under a steady load: 16 curves fed at 100 Hz each over a simulated history of
// any length (a day or a week included), the chart on screen. The chart's clock is simulated, so
// the history is filled as fast as the work allows ("compressed"), with one event-loop pass, and
// so one replot, per simulated second. History older than the last hour is fed thinned, one
// value per curve and simulated second with "whole history" ticked and a replot per simulated
// minute: the chart keeps it as buckets of 3.2 s and wider, as many as at the full rate. Then two stretches of two simulated
// seconds each, with an event-loop pass after every 10 ms tick as the running program would
// do, measure what a redraw costs at that history length:
//   - the default 20 s time window on the newest data;
//   - "auto range" and "whole history" ticked: the axes span every value of the run.
// Reports the redraw time (QCustomPlot's own replot time, and the whole event-loop pass with
// the repaint), the processor time the replot took (without waits for the X server, which a
// loaded machine stretches), the cost of one addData, and the memory held at the end.
//
// Usage: bench_plot [simulated seconds, default 600] [curves ticked visible, default 16]
//                   [picture of the chart at the end, PNG]
// (the chart starts with every curve hidden; the user ticks the ones to draw). Typical:
//   taskset -c 2,3 bench_plot 3600      one hour
//   taskset -c 2,3 bench_plot 86400     one day
//   taskset -c 2,3 bench_plot 604800    one week
// A high-density screen, through Qt's own scale factor (any ratio, 1.5 too); the report names
// the device pixel ratio the chart was drawn at:
//   QT_SCALE_FACTOR=2 taskset -c 2,3 bench_plot 3600
#include "plot_bench_plan.h"
#include "widgetplot2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A slow wave with a fast ripple, and once a simulated hour a short spike on each curve, so
// the whole-history view has peaks to keep.
double curveValue(int curve, double s) {
    const double spike = std::fmod(s + 60.0 * curve, 3600.0) < 0.05 ? 40.0 : 0.0;
    return 10.0 * std::sin(0.5 * s + curve) + 0.3 * std::sin(37.0 * s * (curve + 1)) + spike;
}

struct Redraws {
    std::vector<double> replotMs; // QCustomPlot's replot time
    std::vector<double> passMs;   // the event-loop pass: queued replot and repaint
    std::vector<double> cpuMs;    // the GUI thread's processor time in the replot (waits for the X server left out)
    double mean(const std::vector<double>& v) const {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / double(v.size());
    }
    double worst(const std::vector<double>& v) const { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
    void print(const char* what) const {
        std::printf("  redraw, %-34s %7.3f ms average, %7.3f ms median, %7.2f ms worst (replot); event-loop pass "
                    "%7.3f ms average, %7.2f ms worst (%zu redraws); processor time in the replot %7.3f ms median\n",
                    what, mean(replotMs), plotbench::median(replotMs), worst(replotMs), mean(passMs), worst(passMs),
                    replotMs.size(), plotbench::median(cpuMs));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);

    long long seconds = 600;
    if (argc > 1)
        seconds = std::max(1LL, std::atoll(argv[1]));
    const int curves = 16;
    int visible = curves;
    if (argc > 2)
        visible = std::clamp(std::atoi(argv[2]), 0, curves);
    const int rateHz = 100;
    const plotbench::Plan plan = plotbench::plan(seconds, rateHz);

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
    Redraws* measuring = nullptr;
    double cpuAtStart = 0;
    QObject::connect(plot, &QCustomPlot::beforeReplot, [&] { cpuAtStart = threadCpuMs(); });
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
        if (measuring) {
            measuring->replotMs.push_back(plot->replotTime(false));
            measuring->cpuMs.push_back(threadCpuMs() - cpuAtStart);
        }
    });

    Redraws window, whole;
    QElapsedTimer total;
    total.start();
    QElapsedTimer t;
    std::vector<double> addUs;     // one value, in the measured stretches
    qint64 fillAddNs = 0;          // every value of the full-rate fill
    QCheckBox* wholeHistory = chart.findChild<QCheckBox*>(QStringLiteral("fullShowCheck"));
    // A new second moves the scroll bar, which replots the time window at once; the whole-history
    // view stays where it is, so the thinned part, a new second at every value, is fed with it
    // ticked and replots only at the event-loop pass.
    wholeHistory->setChecked(plan.thinned.size() > 0);
    for (qint64 tick = 0; tick < plan.ticks; tick += tick < plan.thinned.end ? rateHz : 1) {
        const bool thinned = tick < plan.thinned.end;
        if (tick == plan.thinned.end)
            wholeHistory->setChecked(false);
        if (tick == plan.wholeHistory.begin) {
            chart.findChild<QCheckBox*>(QStringLiteral("autoRangeCheck"))->setChecked(true);
            wholeHistory->setChecked(true);
        }
        const bool inFill = tick < plan.fill.end;
        measuring = inFill ? nullptr : (tick < plan.window.end ? &window : &whole);
        chart.nowMs = tick * 1000 / rateHz;
        const double s = chart.nowMs / 1000.0;
        for (int c = 0; c < curves; ++c) {
            const double value = curveValue(c, s);
            t.start();
            chart.addData(names[c], value);
            const qint64 ns = t.nsecsElapsed();
            if (!inFill)
                addUs.push_back(ns / 1e3);
            else if (!thinned)
                fillAddNs += ns;
        }
        if (!inFill || (thinned ? tick % (60 * rateHz) == 0 : tick % rateHz == 0)) {
            t.start();
            app.processEvents();
            if (measuring)
                measuring->passMs.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    measuring = nullptr;
    if (argc > 3)
        chart.grab().save(QString::fromLocal8Bit(argv[3]));
    const double wallS = total.nsecsElapsed() / 1e9;

    double rss = 0, peak = 0;
    memoryMiB(rss, peak);

    const double hours = double(seconds) / 3600.0;
    std::printf(
        "strip chart: %d curves (%d drawn) x %d Hz, %lld s of history (%.2f h, %lld ticks, filled "
        "compressed: one replot per simulated second; the %lld s before the last hour thinned to a value "
        "per second and a replot per minute), %g device pixels to a pixel\n",
        curves, visible, rateHz, seconds, hours, static_cast<long long>(plan.ticks),
        static_cast<long long>(plan.thinned.size() / rateHz), plot->bufferDevicePixelRatio());
    window.print("20 s window on the newest data:");
    whole.print("auto range + whole history:");
    std::printf("  addData:               %8.3f us average over the fill, %6.3f us median at the end\n",
                plan.fill.size() ? fillAddNs / 1e3 / double(plan.fill.size() * curves) : 0.0,
                plotbench::median(addUs));
    std::printf("  memory at the end:     %8.1f MiB resident (%.1f MiB before the chart), peak %.1f MiB\n", rss, rss0,
                peak);
    std::printf("  wall time:             %8.1f s\n", wallS);
    const double worstAverage = std::max(window.mean(window.replotMs), whole.mean(whole.replotMs));
    std::printf("  goals: redraw < 2 ms average in both views: %s; memory < 256 MiB: %s\n",
                worstAverage < 2.0 ? "met" : "NOT met", peak < 256.0 ? "met" : "NOT met");
    return 0;
}
