// The replay worker's clock in a test's hand: it reads the time the test set, plus a nanosecond
// for every look the worker took (its time never stands still), whatever the machine's clock
// does meanwhile. Shared with the worker, which may look once more after a failed case.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <memory>

#include "Pthread_ReplayLog.h"
#include "testsupport.h"

namespace testsupport {

class ReplayClock {
public:
    explicit ReplayClock(Pthread_ReplayLog* worker) {
        worker->clockNs = [state = m_state] { return state->setNs.load() + ++state->looks; };
    }
    // From now on the clock reads `ms` (more than it read before).
    void setMs(qint64 ms) { m_state->setNs = ms * 1000000; }
    // The time last set, in whole milliseconds: what the clock reads now, from any thread.
    qint64 ms() const { return m_state->setNs / 1000000; }
    // Waits until the worker has looked at the clock twice more: what it made of the time read
    // at the first look, a line sent included, has happened by the second.
    bool looked() const {
        const qint64 from = m_state->looks;
        return waitFor([&] { return m_state->looks >= from + 2; });
    }

private:
    struct State {
        std::atomic<qint64> setNs{0};
        std::atomic<qint64> looks{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The frame log's data text: two lower-case digits and a blank per byte.
inline QByteArray logDataText(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes)
        out += QByteArray(1, c).toHex() + ' ';
    return out;
}

// The frame log's line for `bytes` at time `t`.
inline QByteArray replayLogLine(const QDateTime& t, const QByteArray& bytes, const char* end = "\n") {
    return "打印时间:" + t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8() + ",data:" +
           logDataText(bytes) + end;
}

} // namespace testsupport
