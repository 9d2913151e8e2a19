// Log replay worker: lives on a thread of its own and feeds the lines of a recorded frame log
// back to the open view as bytes.
//
// Minimal version: it reads the file and emits every line's bytes in order, without the recorded
// timing and without manual seeking; the paced replay comes with the replay window.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

class Pthread_ReplayLog : public QObject {
    Q_OBJECT

public:
    explicit Pthread_ReplayLog(QObject* parent = nullptr);

    // Control fields, written by the replay window on the GUI thread while the worker runs.
    std::atomic<bool> m_replay{false};
    std::atomic<qint64> m_totalLines{0};
    std::atomic<qint64> m_currentLine{0};
    std::atomic<bool> m_autoPlayMode{true};
    std::atomic<bool> m_manualSeek{false};

    // GUI thread: seek to a line (0 <= position < m_totalLines), switching to manual reading.
    void setReplayPosition(int position);

    // The bytes of one log line: the hexadecimal text after the first "data:".
    static QByteArray lineBytes(const QString& line);

public slots:
    // Replays one file; returns when the file is done or m_replay was cleared.
    void ReplayLog_loopdevnt(const QString& path);

signals:
    void Signal_add_log_msg(QByteArray data);
    void progressChanged(int value, int max);
};
