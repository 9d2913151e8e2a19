#include "Pthread_ReplayLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "RegularFile.h"

namespace {

const QString kTimePrefix = QStringLiteral("打印时间:");

// Digits at text[at .. at+n); -1 unless all n are decimal digits.
int digits(const QString& text, int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(at + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// Offsets are kept within about a century, so their nanoseconds fit 64 bits.
constexpr qint64 kMaxOffsetMs = 100LL * 366 * 24 * 3600 * 1000;

void sleepNs(qint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

// The lines of the first `limit` bytes of a file, each at most MaxLineBytes long; a longer one
// is read past in pieces and reported without its content. A line ends at "\n", a "\r" before
// it is dropped, and the text after the last line end, when there is any, is a line too. What the
// file gains beyond the limit is never read; once `stopped` holds, the file reads as ended.
class LineReader {
public:
    enum Result { Line, TooLong, End };

    LineReader(QFile& file, qint64 limit, std::function<bool()> stopped)
        : m_file(file), m_limit(limit), m_stopped(std::move(stopped)) {}

    void rewind() {
        m_file.seek(0);
        m_read = 0;
        m_buffer.clear();
        m_pos = 0;
        m_searched = 0;
    }

    Result next(QByteArray* line) {
        bool tooLong = false;
        for (;;) {
            // What was searched before holds no line end: each byte is looked at once.
            const int end = m_buffer.indexOf('\n', qMax(m_pos, m_searched));
            m_searched = end >= 0 ? 0 : m_buffer.size();
            if (end >= 0) {
                const int from = m_pos;
                m_pos = end + 1;
                if (tooLong || end - from > Pthread_ReplayLog::MaxLineBytes + 1)
                    return TooLong;
                *line = m_buffer.mid(from, end - from);
                if (line->endsWith('\r'))
                    line->chop(1);
                if (line->size() > Pthread_ReplayLog::MaxLineBytes)
                    return TooLong;
                return Line;
            }
            // No line end in what is buffered: past the bound, the piece is dropped.
            if (m_buffer.size() - m_pos > Pthread_ReplayLog::MaxLineBytes + 1) {
                tooLong = true;
                m_buffer.clear();
                m_pos = 0;
                m_searched = 0;
            }
            if (!fill()) {
                const int from = m_pos;
                m_pos = m_buffer.size();
                if (tooLong)
                    return TooLong;
                if (from == m_buffer.size())
                    return End;
                *line = m_buffer.mid(from);
                if (line->endsWith('\r'))
                    line->chop(1);
                return line->size() > Pthread_ReplayLog::MaxLineBytes ? TooLong : Line;
            }
        }
    }

    // True when no line is left.
    bool atEnd() { return m_pos == m_buffer.size() && !fill(); }

    // Skips up to `count` lines.
    void skip(qint64 count) {
        QByteArray ignored;
        for (qint64 i = 0; i < count && next(&ignored) != End; ++i) {
        }
    }

private:
    // Reads the next piece of the file behind what is buffered; false at the end of the file.
    bool fill() {
        m_buffer.remove(0, m_pos);
        m_searched = qMax(0, m_searched - m_pos);
        m_pos = 0;
        if (m_read >= m_limit || m_stopped())
            return false;
        const QByteArray piece = m_file.read(std::min(kPieceBytes, m_limit - m_read));
        if (piece.isEmpty())
            return false;
        m_read += piece.size();
        m_buffer += piece;
        return true;
    }

    static constexpr qint64 kPieceBytes = 64 * 1024;
    QFile& m_file;
    const qint64 m_limit;
    const std::function<bool()> m_stopped;
    qint64 m_read = 0; // bytes of the file read so far
    QByteArray m_buffer;
    int m_pos = 0;      // start of what is not yet taken
    int m_searched = 0; // end of what is known to hold no line end
};

} // namespace

Pthread_ReplayLog::Pthread_ReplayLog(QObject* parent) : QObject(parent) {
    clockNs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    qDebug() << "日志回放线程/构造函数";
}

void Pthread_ReplayLog::setReplayPosition(int position) {
    if (position < 0 || position >= m_totalLines)
        return;
    // The clock goes again from the sought line.
    m_heldSinceNs = -1;
    m_currentLine = position;
    m_autoPlayMode = false;
    m_manualSeek = true;
}

void Pthread_ReplayLog::setAutoPlayMode(bool automatic) {
    if (automatic) {
        // Handed over before the mode: the worker that sees automatic mode sees the held time too.
        const qint64 since = m_heldSinceNs.exchange(-1);
        if (since >= 0)
            m_heldNs += clockNs() - since;
    } else if (m_autoPlayMode && m_heldSinceNs < 0) {
        m_heldSinceNs = clockNs();
    }
    m_autoPlayMode = automatic;
}

void Pthread_ReplayLog::stopAll() {
    m_cancelBelow = m_markersPosted.load() + 1;
    m_stopEpoch.fetch_add(1);
    m_replay = false;
}

void Pthread_ReplayLog::acceptRequests() {
    // The marker reaches the worker in queue order, just ahead of the request that follows it.
    const qint64 marker = m_markersPosted.fetch_add(1) + 1;
    QMetaObject::invokeMethod(
        this, [this, marker] { m_currentMarker = marker; }, Qt::QueuedConnection);
}

QByteArray Pthread_ReplayLog::lineBytes(const QString& line) {
    const int marker = line.indexOf(QLatin1String("data:"));
    if (marker < 0)
        return QByteArray();
    return QByteArray::fromHex(line.mid(marker + 5).toLatin1());
}

bool Pthread_ReplayLog::lineTime(const QString& line, qint64* msecs) {
    // "打印时间:" then exactly "yyyy-MM-dd hh:mm:ss.zzz", up to the first ",".
    const int comma = line.indexOf(QLatin1Char(','));
    const int end = comma < 0 ? line.size() : comma;
    const int p = kTimePrefix.size();
    if (end != p + 23 || !line.startsWith(kTimePrefix))
        return false;
    const auto sep = [&](int at, char c) { return line.at(p + at) == QLatin1Char(c); };
    if (!sep(4, '-') || !sep(7, '-') || !sep(10, ' ') || !sep(13, ':') || !sep(16, ':') || !sep(19, '.'))
        return false;
    const int year = digits(line, p, 4), month = digits(line, p + 5, 2), day = digits(line, p + 8, 2);
    const int hour = digits(line, p + 11, 2), minute = digits(line, p + 14, 2), second = digits(line, p + 17, 2);
    const int ms = digits(line, p + 20, 3);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0 || !date.isValid() ||
        !time.isValid())
        return false;
    *msecs = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    return true;
}

void Pthread_ReplayLog::ReplayLog_loopdevnt(const QString& path) {
    // Taken before the drop check: a stop that comes after this point changes the epoch.
    const quint64 epoch = m_stopEpoch.load();
    if (m_currentMarker.load() < m_cancelBelow.load()) {
        qDebug() << "回放线程: 回放已取消" << path;
        return;
    }
    // Closing the window and the end of the program stop everything, the reading of the file
    // included; m_replay is set for the replay only once the file has been counted.
    const auto cancelled = [&] { return m_stopEpoch.load() != epoch; };
    const auto stopped = [&] { return !m_replay || cancelled(); };
    emit replayStarted(path);

    // Only a regular file: a FIFO would hold the worker in the opening, a device never ends.
    QFile file;
    const regularfile::OpenResult opened = regularfile::openForReading(file, path);
    if (!opened.ok()) {
        qDebug() << "回放线程: 无法打开日志文件" << opened.error;
        return;
    }

    // Counted in until the GUI thread has taken every line emitted before the count-out.
    m_feeding->fetch_add(1);
    struct CountOut {
        std::shared_ptr<std::atomic<int>> feeding;
        ~CountOut() {
            auto counter = feeding;
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [counter] { counter->fetch_sub(1); }, Qt::QueuedConnection);
            else
                counter->fetch_sub(1);
        }
    } countOut{m_feeding};

    // The file as it is now: the lines counted are the lines replayed, however it grows
    // meanwhile (a frame log that the replayed frames are logged into again).
    LineReader in(file, file.size(), cancelled);
    QByteArray raw;
    qint64 total = 0;
    while (in.next(&raw) != LineReader::End)
        ++total;
    if (cancelled())
        return;
    m_totalLines = total;
    in.rewind();
    emit progressChanged(0, int(total));

    qint64 startNs = clockNs(); // of the replay, or of the last seek, moved on by the time held
    bool haveReference = false;
    qint64 reference = 0;
    m_currentLine = 0;
    m_heldNs = 0;
    // A hold begun while the file was counted holds from here.
    for (qint64 since = m_heldSinceNs; since >= 0 && since < startNs;)
        if (m_heldSinceNs.compare_exchange_weak(since, startNs))
            break;
    m_replay = true;
    bool manualPass = false; // the last pass was in manual mode
    bool resuming = false;   // automatic reading has just resumed

    // The line read in automatic mode and not yet sent: it waits for its time.
    bool pending = false;
    QByteArray pendingBytes;
    qint64 pendingDueMs = 0;
    qint64 lastDueMs = 0;

    // Due time of a line relative to the reference; a line whose time does not read goes out
    // right after the one before it, and the first readable time becomes the reference.
    const auto dueOf = [&](const QString& line) {
        qint64 t = 0;
        if (!lineTime(line, &t))
            return lastDueMs;
        if (!haveReference) {
            haveReference = true;
            reference = t;
        }
        return std::clamp(t - reference, -kMaxOffsetMs, kMaxOffsetMs);
    };

    // The next line as text; false (after one debug line) for a line past the bound.
    qint64 lineNumber = 0; // of the line last read, from 1
    const auto readLine = [&](LineReader::Result result, QString* line) {
        if (result == LineReader::TooLong) {
            qDebug() << "回放线程: 日志行过长, 跳过" << "行" << lineNumber << "最长" << MaxLineBytes;
            return false;
        }
        *line = QString::fromUtf8(raw);
        return true;
    };

    while ((pending || !in.atEnd()) && !stopped()) {
        if (m_autoPlayMode) {
            // Read after the mode: the time manual mode held the clock is not counted.
            startNs += m_heldNs.exchange(0);
            resuming = resuming || manualPass;
            manualPass = false;
            if (!pending) {
                const LineReader::Result result = in.next(&raw);
                ++lineNumber;
                const qint64 current = m_currentLine.fetch_add(1) + 1;
                emit progressChanged(int(current), int(m_totalLines.load()));
                QString line;
                if (!readLine(result, &line))
                    continue; // skipped: nothing goes out, nothing is waited for
                pendingBytes = lineBytes(line);
                pendingDueMs = dueOf(line);
                lastDueMs = pendingDueMs;
                pending = true;
            }
            // Due once the time since the start exceeds the line's offset.
            qint64 remainNs = pendingDueMs * 1000000 - (clockNs() - startNs);
            if (remainNs < 0 && resuming) {
                // Overdue as automatic reading resumes (a seek long before): this line goes out
                // now, and the next ones keep their logged distance from it.
                startNs -= remainNs + 1;
                remainNs = -1;
            }
            resuming = false;
            if (remainNs < 0) {
                // Checked after the clock was read: a switch to manual mode meanwhile holds the
                // line, as it holds the clock, and a stop (another log chosen, the window closed)
                // ends the replay; a line due only after either must not go out.
                if (!m_autoPlayMode || stopped())
                    continue;
                // A hold that ended since the time held was last counted: counted, the line's
                // time is looked at again.
                if (const qint64 held = m_heldNs.exchange(0)) {
                    startNs += held;
                    continue;
                }
                emit Signal_add_log_msg(pendingBytes);
                pending = false;
            } else {
                sleepNs(std::min<qint64>(remainNs + 1, qint64(ControlStepMs) * 1000000));
            }
        } else if (m_manualSeek.exchange(false)) {
            manualPass = true;
            pending = false;
            const qint64 target = m_currentLine.load();
            in.rewind();
            in.skip(target);
            startNs = clockNs();
            m_heldNs = 0;
            if (in.atEnd())
                continue;
            const LineReader::Result result = in.next(&raw);
            lineNumber = target + 1;
            emit progressChanged(int(target), int(m_totalLines.load()));
            haveReference = false;
            lastDueMs = 0;
            QString line;
            if (!readLine(result, &line))
                continue;
            dueOf(line);
            emit Signal_add_log_msg(lineBytes(line));
        } else {
            // Manual mode with nothing to do: sleep until the window changes something.
            manualPass = true;
            sleepNs(qint64(ControlStepMs) * 1000000);
        }
    }
    file.close();
}
