// Log replay worker: lives on a thread of its own and feeds the lines of a recorded frame
// log back to the open view as bytes, with the time gaps they had when they were logged.
//
// A line reads "打印时间:yyyy-MM-dd hh:mm:ss.zzz,data:2a 01 23 " and becomes the bytes after
// "data:". In automatic mode each line goes out when the time since the start of the replay
// (or the last seek) exceeds its distance from the first line; in manual mode the replay
// window seeks to a line, which goes out at once.
//
// Manual mode holds the replay's clock: the time from the switch to manual mode until the switch
// back is not counted, so automatic reading goes on where it stood, the line it waited for after
// what it still had to wait. A seek sends its line and sets the clock going again from that line;
// when automatic reading resumes long after it, the next line goes out at once and the ones after
// it at their logged spacing from it: lines never pour out for the time the replay stood.
//
// Lines are read with a bound on their length, so that no file (a log without line ends, a
// file that is no log at all) makes the worker hold more than a bounded piece of it. Only a
// regular file is replayed, and only as much of it as it held when the replay began: the lines
// then counted are the lines replayed, however the file grows meanwhile (a frame log that the
// replayed frames are logged into again). A stop ends the counting and the seeking too, between
// any two pieces read.
//
// The worker waits in short sleeps and re-reads its controls between them, so stopping,
// switching to manual mode or seeking takes effect within ControlStepMs, even in the middle
// of a long gap; while nothing is due it sleeps.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class Pthread_ReplayLog : public QObject {
    Q_OBJECT

public:
    // Longest single sleep: the controls are looked at least this often.
    static constexpr int ControlStepMs = 10;
    // Longest line replayed, in bytes without its line end. The frame log's longest line (a
    // frame of 1024 bytes) is about 3 KB; a longer line is read past, never held whole: it
    // counts as a line, goes out as nothing and leaves one debug line.
    static constexpr qint64 MaxLineBytes = 1024 * 1024;

    explicit Pthread_ReplayLog(QObject* parent = nullptr);

    // Nanoseconds on a monotonic clock, now: what the pacing is timed by (the system's steady
    // clock unless a test sets its own while no replay runs).
    std::function<qint64()> clockNs;

    // Control fields, written by the replay window on the GUI thread while the worker runs.
    std::atomic<bool> m_replay{false};      // a replay may run; clearing it ends the running one
    std::atomic<qint64> m_totalLines{0};    // lines of the current file
    std::atomic<qint64> m_currentLine{0};   // lines read (automatic) or the line to seek to (manual)
    std::atomic<bool> m_autoPlayMode{true}; // timed reading; false = manual
    std::atomic<bool> m_manualSeek{false};  // a seek to m_currentLine is pending

    // GUI thread: seek to a line (0 <= position < m_totalLines), switching to manual reading.
    void setReplayPosition(int position);
    // GUI thread: switches between automatic and manual reading; manual reading holds the clock.
    void setAutoPlayMode(bool automatic);

    // GUI thread: ends the running replay at once and drops every replay request already
    // queued behind it (closing the replay window, choosing another log).
    void stopAll();
    // GUI thread: called before each new request, so that the request is played even after an
    // earlier stopAll() (requests queued before that stop stay dropped).
    void acceptRequests();

    // True from the start of a replay until the GUI thread has handled every line it emitted:
    // bytes that arrive meanwhile may be replayed ones.
    bool isFeeding() const { return m_feeding->load() > 0; }

    // The bytes of one log line: the hexadecimal text after the first "data:" (none without it).
    static QByteArray lineBytes(const QString& line);
    // The logged time of a line in milliseconds since the epoch; false when the text before the
    // first "," is not "打印时间:yyyy-MM-dd hh:mm:ss.zzz".
    static bool lineTime(const QString& line, qint64* msecs);

public slots:
    // Replays one file; returns when the file is done or the replay was stopped.
    void ReplayLog_loopdevnt(const QString& path);

signals:
    // A replay begins with the file `path`, before any of its lines: everything emitted before
    // (the lines of a replay it ended) has been emitted, and, queued, is handled first.
    void replayStarted(QString path);
    void Signal_add_log_msg(QByteArray data);
    void progressChanged(int value, int max);

private:
    // Closing the window must end the running replay and the ones queued behind it, also when
    // a new one is opened right after. Each opening posts a numbered marker into the worker's
    // queue ahead of its request; a close cancels every number handed out so far.
    std::atomic<quint64> m_stopEpoch{0};    // bumped by stopAll(); a running replay ends when it changes
    std::atomic<qint64> m_markersPosted{0}; // GUI thread: numbers handed out by acceptRequests()
    std::atomic<qint64> m_cancelBelow{0};   // requests under a marker below this are dropped
    std::atomic<qint64> m_currentMarker{0}; // worker thread: the last marker dequeued
    // The clock held by manual mode: since when (on clockNs, -1 while it runs), and the held time
    // that automatic reading has not yet taken into its pace.
    std::atomic<qint64> m_heldSinceNs{-1};
    std::atomic<qint64> m_heldNs{0};
    // Replays started and not yet drained on the GUI thread; shared with the queued call that
    // counts a replay out, which may run after the worker is gone.
    std::shared_ptr<std::atomic<int>> m_feeding = std::make_shared<std::atomic<int>>(0);
};
