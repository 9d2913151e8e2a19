#include "LineLimiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

std::atomic<LineLimiter::Clock> g_clock{nullptr};

qint64 nowMs() {
    if (const LineLimiter::Clock clock = g_clock.load(std::memory_order_relaxed))
        return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A timer can be set on this thread: it has an event loop to run it.
bool timersRun() { return QCoreApplication::instance() && QAbstractEventDispatcher::instance(); }

} // namespace

struct LineLimiter::State {
    State(const char* k, QMessageLogger::CategoryFunction c, std::FILE* s) : kind(k), category(c), stream(s) {}

    const char* const kind;
    const QMessageLogger::CategoryFunction category;
    std::FILE* const stream;

    std::mutex mutex;
    bool open = false;    // a second has begun with a line of this kind
    qint64 start = 0;     // when it began
    int written = 0;      // lines written in it
    qint64 leftOut = 0;   // lines left out in it
    bool timerSet = false;

    // Ends the second when it is over at `now`: the lines left out in it (0 when none, or when
    // it is not over).
    qint64 endIfOver(qint64 now) {
        if (!open || now - start < SecondMs)
            return 0;
        open = false;
        return leftOut;
    }

    bool enabled() const { return !category || category().isDebugEnabled(); }

    void writeCount(qint64 n) const {
        if (n <= 0)
            return;
        const QString line = countLine(kind, n);
        if (stream)
            std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
        else if (category && enabled())
            QMessageLogger().debug(category).noquote() << line;
        else if (!category)
            qDebug().noquote() << line;
    }
};

namespace {

void flushState(const std::shared_ptr<LineLimiter::State>& s);

// Runs flushState() as the second of `s` ends, `delay` ms from now.
void setTimer(const std::shared_ptr<LineLimiter::State>& s, qint64 delay) {
    const std::weak_ptr<LineLimiter::State> weak = s;
    QTimer::singleShot(int(qBound<qint64>(1, delay, LineLimiter::SecondMs)), Qt::PreciseTimer, [weak] {
        if (const std::shared_ptr<LineLimiter::State> alive = weak.lock())
            flushState(alive);
    });
}

void flushState(const std::shared_ptr<LineLimiter::State>& s) {
    const qint64 now = nowMs();
    qint64 count = 0;
    qint64 delay = -1;
    {
        const std::lock_guard<std::mutex> lock(s->mutex);
        s->timerSet = false;
        count = s->endIfOver(now);
        // Early (a clock of a test not yet stepped): again when the second ends.
        if (s->open && s->leftOut > 0 && timersRun()) {
            s->timerSet = true;
            delay = s->start + LineLimiter::SecondMs - now;
        }
    }
    s->writeCount(count);
    if (delay >= 0)
        setTimer(s, delay);
}

} // namespace

LineLimiter::LineLimiter(const char* kind) : m_state(std::make_shared<State>(kind, nullptr, nullptr)) {}

LineLimiter::LineLimiter(const char* kind, QMessageLogger::CategoryFunction category)
    : m_state(std::make_shared<State>(kind, category, nullptr)) {}

LineLimiter::LineLimiter(const char* kind, std::FILE* stream)
    : m_state(std::make_shared<State>(kind, nullptr, stream)) {}

LineLimiter::~LineLimiter() = default;

bool LineLimiter::admit() {
    State& s = *m_state;
    if (!s.enabled())
        return false;
    const qint64 now = nowMs();
    qint64 count = 0;
    qint64 delay = -1;
    bool admitted = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        count = s.endIfOver(now);
        if (!s.open) {
            s.open = true;
            s.start = now;
            s.written = 0;
            s.leftOut = 0;
        }
        admitted = s.written < PerSecond;
        if (admitted) {
            ++s.written;
        } else {
            ++s.leftOut;
            if (!s.timerSet && timersRun()) {
                s.timerSet = true;
                delay = s.start + SecondMs - now;
            }
        }
    }
    s.writeCount(count);
    if (delay >= 0)
        setTimer(m_state, delay);
    return admitted;
}

void LineLimiter::flush() { flushState(m_state); }

void LineLimiter::setClock(Clock clock) { g_clock.store(clock, std::memory_order_relaxed); }

QString LineLimiter::countLine(const char* kind, qint64 leftOut) {
    return QStringLiteral("%1: %2 more such lines left out within a second (at most %3 a second are written)")
        .arg(QString::fromUtf8(kind), QString::number(leftOut), QString::number(PerSecond));
}
