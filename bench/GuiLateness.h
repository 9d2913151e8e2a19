// What the live-display benchmarks measure on the GUI thread while data streams in: how late
// the event loop serves a 5 ms precise timer (worst and 99th percentile) and how many frames a
// widget paints per second. Header only; each benchmark includes it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace benchgui {

// Runs the event loop for `ms` milliseconds, sleeping while there is nothing to do as the
// program's own loop does (a loop that polls would keep a core busy and crowd out the rest).
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A wheel notch (a delta of 120 one way, -120 the other) over the middle of `screen`, a graphics
// view's viewport.
inline void wheelAtCentre(QWidget* screen, int delta) {
    const QPoint at = screen->rect().center();
    QWheelEvent event(at, screen->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(screen, &event);
}

// A 5 ms precise timer that notes how late each of its ticks comes.
class LatenessProbe {
public:
    static constexpr int TickMs = 5;

    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 us = m_since.nsecsElapsed() / 1000 - TickMs * 1000;
            m_lateUs.push_back(std::max<qint64>(0, us));
            m_atMs.push_back(m_clock.elapsed());
            m_since.restart();
        });
    }

    void start() {
        m_lateUs.clear();
        m_atMs.clear();
        m_since.start();
        m_clock.start();
        m_timer.start(TickMs);
    }
    void stop() { m_timer.stop(); }

    double worstMs() const {
        return m_lateUs.empty() ? 0.0 : *std::max_element(m_lateUs.begin(), m_lateUs.end()) / 1000.0;
    }
    // The lateness that `fraction` of the ticks stay within (0.99: the 99th percentile).
    double percentileMs(double fraction) const {
        if (m_lateUs.empty())
            return 0.0;
        std::vector<qint64> sorted = m_lateUs;
        const size_t at = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())));
        std::nth_element(sorted.begin(), sorted.begin() + long(at), sorted.end());
        return sorted[at] / 1000.0;
    }
    size_t ticks() const { return m_lateUs.size(); }
    // Seconds from the start to the latest tick.
    double worstAtSeconds() const {
        if (m_lateUs.empty())
            return 0.0;
        const auto at = std::max_element(m_lateUs.begin(), m_lateUs.end()) - m_lateUs.begin();
        return m_atMs[size_t(at)] / 1000.0;
    }
    // How many ticks came later than `ms`.
    long long lateTicks(double ms) const {
        return std::count_if(m_lateUs.begin(), m_lateUs.end(), [ms](qint64 us) { return us > ms * 1000.0; });
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_clock;
    std::vector<qint64> m_lateUs;
    std::vector<qint64> m_atMs;
};

// Counts the paint events a widget gets (for a graphics view: its viewport).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    long long count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QWidget* m_widget;
    long long m_count = 0;
};

// The goals of a streaming phase (a bound of 0 is not judged) and what it measured.
struct Goals {
    double worstMs = 50;
    double p99Ms = 16;
    double minFps = 30;
    double maxFps = 0;
};

struct PhaseResult {
    double seconds = 0;
    double worstMs = 0;
    double worstAt = 0; // seconds into the phase
    long long over16 = 0;
    long long over50 = 0;
    double p99Ms = 0;
    double fps = 0;

    bool meets(const Goals& g) const {
        return (g.worstMs <= 0 || worstMs < g.worstMs) && (g.p99Ms <= 0 || p99Ms < g.p99Ms) && fps >= g.minFps &&
               (g.maxFps <= 0 || fps <= g.maxFps);
    }
};

// Runs the event loop for `seconds` while `probe` measures and `painted` counts the frames.
inline PhaseResult measure(int seconds, QWidget* painted) {
    LatenessProbe probe;
    PaintCounter frames(painted);
    QElapsedTimer clock;
    clock.start();
    probe.start();
    settle(seconds * 1000);
    probe.stop();
    PhaseResult r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.worstMs = probe.worstMs();
    r.worstAt = probe.worstAtSeconds();
    r.over16 = probe.lateTicks(16);
    r.over50 = probe.lateTicks(50);
    r.p99Ms = probe.percentileMs(0.99);
    r.fps = frames.count() / r.seconds;
    return r;
}

// One line: "<what>: worst GUI lateness 12.3 ms (at 4.2 s; ticks over 16/50 ms: 3/0), p99 4.5 ms,
// 59.8 frames painted/s over 10 s (goals: ...) met".
inline void print(const char* what, const PhaseResult& r, const Goals* judged) {
    std::printf("%s: worst GUI lateness %.1f ms (at %.1f s; ticks over 16/50 ms: %lld/%lld), p99 %.1f ms, %.1f frames "
                "painted/s over %.0f s",
                what, r.worstMs, r.worstAt, r.over16, r.over50, r.p99Ms, r.fps, r.seconds);
    if (!judged) {
        std::printf(" (not judged)\n");
    } else {
        std::printf(" (goals:");
        if (judged->worstMs > 0)
            std::printf(" worst < %.0f ms", judged->worstMs);
        if (judged->p99Ms > 0)
            std::printf(", p99 < %.0f ms", judged->p99Ms);
        if (judged->minFps > 0)
            std::printf(", >= %.0f frames/s", judged->minFps);
        if (judged->maxFps > 0)
            std::printf(", <= %.0f frames/s", judged->maxFps);
        std::printf(") %s\n", r.meets(*judged) ? "met" : "MISSED");
    }
    std::fflush(stdout);
}

} // namespace benchgui
