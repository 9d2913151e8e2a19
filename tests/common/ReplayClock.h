// The replay worker's clock in a test's hand: it reads the time the test set, plus a nanosecond
// for every look the worker took (its time never stands still), whatever the machine's clock
// does meanwhile. Shared with the worker, which may look once more after a failed case.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

#include "Loc_client.h"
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

// A frame log of the given frames replaying into the open views, one line at a time as the test
// says: its first line carries nothing and goes out as the replay starts, line k + 1 once the
// replay's clock reads k + 1 ms.
class PacedReplay {
public:
    PacedReplay(LocClient* client, const QList<QByteArray>& frames)
        : m_worker(client->t_ReplayLog), m_clock(m_worker), m_lineCount(int(frames.size())) {
        const QDateTime start(QDate(2024, 5, 1), QTime(9, 30, 0, 0));
        QByteArray log =
            "打印时间:" + start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8() + ",start\n";
        for (int k = 0; k < frames.size(); ++k)
            log += replayLogLine(start.addMSecs(k + 1), frames[k]);
        const QString path = m_dir.filePath(QStringLiteral("replayed.log"));
        QFile file(path);
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
            return;
        file.close();
        // Queued after the views' own connections: a line counted here has been handled by them.
        QObject::connect(
            m_worker, &Pthread_ReplayLog::Signal_add_log_msg, &m_context, [this] { ++m_lines; },
            Qt::QueuedConnection);
        emit client->Start_ReplayLog(path);
        m_started = waitFor([this] { return m_lines == 1; });
    }
    // Lets the rest go and waits until the views have handled it.
    ~PacedReplay() {
        if (!m_started)
            return;
        m_clock.setMs(m_lineCount + 1);
        waitFor([this] { return !m_worker->isFeeding(); });
    }
    PacedReplay(const PacedReplay&) = delete;
    PacedReplay& operator=(const PacedReplay&) = delete;

    bool started() const { return m_started; }
    bool done() const { return m_next >= m_lineCount; }
    // Lets the next line go out and waits until the views have handled it.
    bool next() {
        if (!m_started || done())
            return false;
        ++m_next;
        m_clock.setMs(m_next);
        return waitFor([this] { return m_lines == m_next + 1; });
    }

private:
    QTemporaryDir m_dir;
    Pthread_ReplayLog* m_worker;
    ReplayClock m_clock;
    QObject m_context;
    int m_lineCount;
    int m_lines = 0;
    int m_next = 0;
    bool m_started = false;
};

} // namespace testsupport
