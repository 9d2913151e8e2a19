// Bounds the debug lines that a peer's traffic calls for: a line written for every frame,
// datagram or report (a frame with a wrong check, a forwarded report) would otherwise reach the
// program's standard error as fast as the peer sends, and from a desktop start fill the desktop
// session's log. Every such line has a limiter of its own, its kind:
//
//     static LineLimiter lines("异常数据1");
//     if (lines.admit())
//         qDebug() << "异常数据1" << ...;
//
// The first PerSecond lines of a kind within a second are written as ever; the rest of that
// second are only counted, and once the second is over one line says how many were left out
// ("异常数据1: 4990 more such lines left out within a second (at most 10 a second are written)").
// That count is written before the next line of the kind, or by a timer as the second ends where
// the thread has an event loop, so the count of a burst's last second is not held back. The line
// itself is built only when it is admitted. Lines that are not written per frame need none.
//
// A limiter may be used from any thread. The debug logs under ./Logs are written apart from it and
// keep every line.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <memory>

class LineLimiter {
public:
    // Lines of one kind written within a second.
    static constexpr int PerSecond = 10;
    static constexpr qint64 SecondMs = 1000;

    // `kind` names the lines in the count line (their fixed text, or what they show); it must
    // outlive the limiter (a literal). The count line goes where the lines go: to the debug
    // output, to the debug output of a logging category (whose lines are admitted only while
    // its debug output is on), or to a C stream (lines written with printf).
    explicit LineLimiter(const char* kind);
    LineLimiter(const char* kind, QMessageLogger::CategoryFunction category);
    LineLimiter(const char* kind, std::FILE* stream);
    ~LineLimiter();
    LineLimiter(const LineLimiter&) = delete;
    LineLimiter& operator=(const LineLimiter&) = delete;

    // Whether a line of this kind is written now: the caller writes it only then. Writes the
    // count of an earlier second that is over first.
    bool admit();
    // Writes the count of a second that is over, if lines were left out in it (what the timer
    // does as the second ends).
    void flush();

    // The clock the limiters read, in milliseconds that never go back; null restores the
    // system's monotonic clock. For tests, which step it.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

    // The count line of `leftOut` lines of `kind`.
    static QString countLine(const char* kind, qint64 leftOut);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
