// Log replay: the worker on its own thread replays frame logs written by the debug log
// functions, with their timing; lines past the length bound are skipped; the control window
// switches modes, seeks and stops; a log chosen while another plays replaces it; only regular
// files are replayed, a file without end stops when asked, and a log that grows while it is
// played ends at the lines it had.
#include <QAction>
#include <QDir>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <atomic>
#include <memory>

#include "CMessageBox.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "RePlay.h"
#include "ReplayClock.h"
#include "UiLanguage.h"
#include "testsupport.h"

using testsupport::ReplayClock;
using testsupport::waitFor;

namespace {

const QDateTime kStart(QDate(2024, 5, 1), QTime(14, 3, 7, 125));

using testsupport::logDataText;

QByteArray logLine(const QDateTime& t, const QByteArray& bytes, const char* end = "\n") {
    return testsupport::replayLogLine(t, bytes, end);
}

QByteArray frameOf(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 13 + seed);
    return b;
}

// A log line of exactly `size` bytes (its line end aside) carrying the byte 01.
QByteArray lineOfSize(qint64 size, const char* end = "\n") {
    const QByteArray head = logLine(kStart, "\x01", "");
    return head + QByteArray(int(size - head.size()), ' ') + end;
}

// A file without end as far as the replay can tell: 1 TB without a line end, sparse. False where
// the file system cannot hold it.
bool makeEndlessFile(const QString& name) {
    QFile endless(name);
    return endless.open(QIODevice::WriteOnly) && endless.resize(qint64(1) << 40);
}

// Counts the debug lines that tell of a skipped line, on whatever thread they are written.
std::atomic<int> g_skipNotes{0};
QtMessageHandler g_previousHandler = nullptr;
void countSkipNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QStringLiteral("日志行过长")))
        ++g_skipNotes;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

struct Arrival {
    QByteArray bytes;
};

// Counts the lines as the worker sends them, on its own thread: the GUI thread may see them late.
class SentLines : public QObject {
public:
    explicit SentLines(Pthread_ReplayLog* worker) {
        connect(worker, &Pthread_ReplayLog::Signal_add_log_msg, this, [this](QByteArray) { ++count; },
                Qt::DirectConnection);
    }
    std::atomic<int> count{0};
};

// Moves the replay's clock to 1 ms before `ms`, where `before` lines must be out (unless `ms` is
// 0), then `lateMs` past it, where `after` must be. Empty, or what went wrong.
QString dueAt(ReplayClock& clock, const SentLines& sent, qint64 ms, int before, int after, int lateMs) {
    if (ms > 0) {
        clock.setMs(ms - 1);
        if (!clock.looked())
            return QStringLiteral("the replay no longer looks at its clock");
        if (sent.count != before)
            return QStringLiteral("%1 lines out at %2 ms, not %3").arg(sent.count).arg(ms - 1).arg(before);
    }
    clock.setMs(ms + lateMs);
    testsupport::waitFor([&] { return sent.count >= after; });
    if (sent.count != after)
        return QStringLiteral("%1 lines out at %2 ms, not %3").arg(sent.count).arg(ms + lateMs).arg(after);
    return QString();
}

// How late the lines go out in turn, as on a busy machine: the line after a late one must still
// go out at its own time, not its distance after the late one.
int lateMs(int line) { return line % 2 ? 5 : 1; }

} // namespace

class TestReplay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replaysWhatTheLogWrote();
    void lineForms_data();
    void lineForms();
    void overlongLinesSkipped_data();
    void overlongLinesSkipped();
    void stopDuringLongGapEndsAtOnce();
    void closeAndReopenQuickly();
    void newChoiceReplacesThePlayingReplay();
    void newChoiceWhileCounting();
    void manualModeAndSeek();
    void leavingManualModeKeepsThePace_data();
    void leavingManualModeKeepsThePace();
    void closingTheWindowStopsTheReplay_data();
    void closingTheWindowStopsTheReplay();
    void modeFollowsTheField();
    void modeSurvivesALanguageSwitch_data();
    void modeSurvivesALanguageSwitch();
    void specialFilesNotReplayed_data();
    void specialFilesNotReplayed();
    void endlessFileStoppedByExit();
    void growingLogEndsAtItsCountedLines();

private:
    void writeFile(const QString& name, const QByteArray& content);
    void open(const QString& name);
    QList<QByteArray> bytesReceived() const;
    template <typename W> W* child(const char* name) { return m_window->findChild<W*>(QLatin1String(name)); }
    Pthread_ReplayLog* worker() const { return m_client->t_ReplayLog; }

    QScopedPointer<testsupport::TempWorkDir> m_dir;
    LocClient* m_client = nullptr;
    RePlay* m_window = nullptr;
    QList<Arrival> m_arrivals;
    QPair<int, int> m_progress{-1, -1};
};

void TestReplay::init() {
    m_dir.reset(new testsupport::TempWorkDir);
    m_client = new LocClient;
    Loc_CoreLayor::registry().locClient = m_client;
    m_window = new RePlay;
    m_arrivals.clear();
    m_progress = {-1, -1};
    // As a view connects it: queued into the GUI thread.
    connect(worker(), &Pthread_ReplayLog::Signal_add_log_msg, m_window,
            [this](QByteArray d) { m_arrivals.append({d}); }, Qt::QueuedConnection);
    connect(worker(), &Pthread_ReplayLog::progressChanged, m_window,
            [this](int v, int max) { m_progress = {v, max}; }, Qt::QueuedConnection);
}

void TestReplay::cleanup() {
    Loc_CoreLayor::registry() = Loc_CoreLayor::Registry();
    delete m_window;
    delete m_client; // stops a running replay and joins the worker's thread
    LocClient::setClock({});
    m_dir.reset();
}

void TestReplay::writeFile(const QString& name, const QByteArray& content) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// As the menu bar does it: the window first, then the request to the worker.
void TestReplay::open(const QString& name) {
    m_window->RePlay_Open(name);
    emit m_client->Start_ReplayLog(name);
}

QList<QByteArray> TestReplay::bytesReceived() const {
    QList<QByteArray> out;
    for (const Arrival& a : m_arrivals)
        out << a.bytes;
    return out;
}

// Frames written with the frame log function come back whole, in order, with their spacing.
void TestReplay::replaysWhatTheLogWrote() {
    QDateTime now = kStart;
    LocClient::setClock([&now] { return now; });
    QDir().mkpath(QStringLiteral("Logs"));
    m_client->_dbg_generateLogs("twr");
    const QList<int> offsets = {0, 40, 150, 160, 400, 400};
    const QList<int> sizes = {3, 1024, 30, 200, 1, 64};
    QList<QByteArray> frames;
    for (int i = 0; i < offsets.size(); ++i) {
        frames << frameOf(sizes[i], i);
        now = kStart.addMSecs(offsets[i]);
        m_client->_dbg_printfQT("data:%s", logDataText(frames.last()).constData());
    }
    const QStringList logs = QDir(QStringLiteral("Logs")).entryList({QStringLiteral("QtDebug_twr*")});
    QCOMPARE(logs.size(), 1);

    // On the replay's clock, moved on by the test: each line goes out once the time since the
    // start of the replay exceeds its logged distance from the first line, and not before. A
    // replay that waited each line's distance after the line before went out would hold the
    // third line until 155 ms, the second having gone out at 45 ms.
    ReplayClock clock(worker());
    SentLines sent(worker());
    open(QStringLiteral("Logs/") + logs.first());
    for (int i = 0; i < offsets.size(); ++i) {
        if (i > 0 && offsets[i] == offsets[i - 1])
            continue; // went out with the line before
        const QString wrong = dueAt(clock, sent, offsets[i], i, offsets.lastIndexOf(offsets[i]) + 1, lateMs(i));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    QVERIFY(waitFor([&] { return m_arrivals.size() == frames.size(); }));
    QCOMPARE(bytesReceived(), frames);
    QCOMPARE(m_arrivals[1].bytes.size(), 1024);
    QVERIFY(waitFor([&] { return m_progress == qMakePair(6, 6); }));
    QCOMPARE(child<QLabel>("labelProgress")->text(), QStringLiteral("6/6"));
}

void TestReplay::lineForms_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray a = logLine(kStart, QByteArray::fromHex("2a0123"));
    const QByteArray b = logLine(kStart, QByteArray::fromHex("0102"));
    const QList<QByteArray> ab = {QByteArray::fromHex("2a0123"), QByteArray::fromHex("0102")};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>();
    QTest::newRow("LF") << a + b << ab;
    QTest::newRow("CR LF") << logLine(kStart, QByteArray::fromHex("2a0123"), "\r\n") +
                                  logLine(kStart, QByteArray::fromHex("0102"), "\r\n")
                           << ab;
    QTest::newRow("last line without end") << a + b.trimmed() << ab;
    QTest::newRow("line without data:") << QByteArray("打印时间:2024-05-01 14:03:07.125,GETVER\n") + b
                                        << QList<QByteArray>{QByteArray(), ab[1]};
    QTest::newRow("empty line") << QByteArray("\n") + b << QList<QByteArray>{QByteArray(), ab[1]};
    QTest::newRow("upper case, no blanks") << QByteArray("打印时间:2024-05-01 14:03:07.125,data:2A0123\n")
                                           << QList<QByteArray>{ab[0]};
    // Times that do not read pace nothing: an hour apart, yet both go out at once.
    QTest::newRow("times without milliseconds")
        << QByteArray("打印时间:2024-05-01 14:03:07,data:01 \n打印时间:2024-05-01 15:03:07,data:02 \n")
        << QList<QByteArray>{QByteArray("\x01"), QByteArray("\x02")};
    QTest::newRow("time going backwards") << logLine(kStart.addSecs(3600), "\x01") + logLine(kStart, "\x02")
                                          << QList<QByteArray>{QByteArray("\x01"), QByteArray("\x02")};
}

void TestReplay::lineForms() {
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, expected);
    writeFile(QStringLiteral("in.log"), content);
    open(QStringLiteral("in.log"));
    const QPair<int, int> done(expected.size(), expected.size());
    QVERIFY(waitFor([&] { return m_progress == done && m_arrivals.size() == expected.size(); }));
    QVERIFY(waitFor([&] { return !worker()->isFeeding(); }));
    QCOMPARE(bytesReceived(), expected);
    QCOMPARE(child<QLabel>("labelProgress")->text(), QStringLiteral("%1/%1").arg(expected.size()));
}

void TestReplay::overlongLinesSkipped_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("skipped");
    const qint64 max = Pthread_ReplayLog::MaxLineBytes;
    const QByteArray a = logLine(kStart, "a");
    const QByteArray b = logLine(kStart, "b");
    QTest::newRow("at the bound") << lineOfSize(max) + b << QList<QByteArray>{"\x01", "b"} << 2 << 0;
    QTest::newRow("at the bound, CR LF") << lineOfSize(max, "\r\n") + b << QList<QByteArray>{"\x01", "b"} << 2 << 0;
    QTest::newRow("one past the bound") << lineOfSize(max + 1) + b << QList<QByteArray>{"b"} << 2 << 1;
    QTest::newRow("between good lines") << a + lineOfSize(3 * max) + b << QList<QByteArray>{"a", "b"} << 3 << 1;
    QTest::newRow("last, without line end") << a + lineOfSize(max + 1, "") << QList<QByteArray>{"a"} << 2 << 1;
    // A log of one endless line (no line end at all), read past in pieces.
    QTest::newRow("no line end at all") << QByteArray(int(5 * max), 'x') << QList<QByteArray>() << 1 << 1;
}

// A line longer than the bound is read past: it counts as a line, sends nothing, paces nothing
// and leaves one note; the lines around it replay as usual.
void TestReplay::overlongLinesSkipped() {
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, lines);
    QFETCH(int, skipped);
    writeFile(QStringLiteral("long.log"), content);
    g_skipNotes = 0;
    g_previousHandler = qInstallMessageHandler(countSkipNotes);
    open(QStringLiteral("long.log"));
    const QPair<int, int> done(lines, lines);
    const bool finished =
        waitFor([&] { return m_progress == done && m_arrivals.size() == expected.size(); }, testsupport::kEventWaitMs) &&
        waitFor([&] { return !worker()->isFeeding(); }, testsupport::kEventWaitMs);
    qInstallMessageHandler(g_previousHandler);
    QVERIFY(finished);
    QCOMPARE(bytesReceived(), expected);
    QCOMPARE(g_skipNotes.load(), skipped);
}

// A stop in the middle of a long gap ends the replay at once; the awaited line never goes out.
void TestReplay::stopDuringLongGapEndsAtOnce() {
    writeFile(QStringLiteral("gap.log"), logLine(kStart, "\x01") + logLine(kStart.addSecs(3600), "\x02"));
    open(QStringLiteral("gap.log"));
    QVERIFY(m_window->isVisible());
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));
    QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QVERIFY(waitFor([&] { return !worker()->isFeeding(); }));
    QCOMPARE(m_arrivals.size(), 1);
    QCOMPARE(worker()->m_replay.load(), false);
}

// Closing and at once opening another file: the old replay does not run on beside the new one.
// The replay's clock stands still until the new file's first line is out, then passes the time
// of both second lines, the old file's first: a replay running on would show it in between.
void TestReplay::closeAndReopenQuickly() {
    writeFile(QStringLiteral("a.log"), logLine(kStart, "a") + logLine(kStart.addMSecs(2000), "A"));
    writeFile(QStringLiteral("b.log"), logLine(kStart, "b") + logLine(kStart.addMSecs(2500), "B"));
    ReplayClock clock(worker());
    open(QStringLiteral("a.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));
    QTest::mouseClick(child<QPushButton>("pushButton_close_2"), Qt::LeftButton);
    open(QStringLiteral("b.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 2; }));
    QCOMPARE(child<QLineEdit>("lineEdit")->text(), QStringLiteral("b.log"));
    clock.setMs(3000);
    QVERIFY(waitFor([&] { return m_arrivals.size() == 3; }));
    QVERIFY(waitFor([&] { return !worker()->isFeeding(); }));
    QCOMPARE(bytesReceived(), (QList<QByteArray>{"a", "b", "B"}));
}

// The user chooses log B while A plays, with lines of A sent and not yet handled: A ends at once
// and B plays from its start. What was sent of A is handled first, while the window names A and
// into A's copy log; then the window names B, and B's lines go into a copy log of B's own. Each
// handled line is written to the copy log on the GUI thread, as the DEO view writes its lines.
void TestReplay::newChoiceReplacesThePlayingReplay() {
    QByteArray a, b;
    for (int i = 0; i < 300; ++i)
        a += logLine(kStart.addMSecs(100 * i), QByteArray("A") + QByteArray::number(i));
    for (int i = 0; i < 50; ++i)
        b += logLine(kStart, QByteArray("B") + QByteArray::number(i));
    writeFile(QStringLiteral("a.log"), a);
    writeFile(QStringLiteral("b.log"), b);
    LocClient::setClock([] { return kStart; });
    QVERIFY(QDir().mkpath(QStringLiteral("Logs")));
    QStringList named;
    connect(worker(), &Pthread_ReplayLog::Signal_add_log_msg, m_window,
            [this, &named](QByteArray d) {
                named << child<QLineEdit>("lineEdit")->text();
                m_client->_dbg_log2logPrintf("%s", d.constData());
            },
            Qt::QueuedConnection);

    ReplayClock clock(worker());
    SentLines sent(worker());
    open(QStringLiteral("a.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));
    QCOMPARE(child<QLineEdit>("lineEdit")->text(), QStringLiteral("a.log"));
    // Three more lines of A go out; the GUI thread has not handled them when B is chosen.
    clock.setMs(301);
    QElapsedTimer sending;
    sending.start();
    while (sent.count < 4 && sending.elapsed() < testsupport::kEventWaitMs)
        QThread::yieldCurrentThread();
    QCOMPARE(sent.count.load(), 4);
    open(QStringLiteral("b.log"));
    // Past the time of A's next line: a replay of A going on would send it now.
    clock.setMs(450);
    QVERIFY(waitFor([&] { return m_arrivals.size() > 4; }));
    QCOMPARE(m_arrivals[4].bytes, QByteArray("B0"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 54 && !worker()->isFeeding(); }));

    QList<QByteArray> expected;
    QStringList expectedNames;
    for (int i = 0; i < 4; ++i)
        expected << QByteArray("A") + QByteArray::number(i);
    for (int i = 0; i < 50; ++i)
        expected << QByteArray("B") + QByteArray::number(i);
    QCOMPARE(bytesReceived(), expected);
    for (int i = 0; i < expected.size(); ++i)
        expectedNames << (i < 4 ? QStringLiteral("a.log") : QStringLiteral("b.log"));
    QCOMPARE(named, expectedNames);
    QCOMPARE(child<QLineEdit>("lineEdit")->text(), QStringLiteral("b.log"));
    QCOMPARE(child<QLabel>("labelProgress")->text(), QStringLiteral("50/50"));

    // One copy log for each replay, each with its own replay's lines.
    const QStringList copies = QDir(QStringLiteral("Logs")).entryList({QStringLiteral("log2log*")}, QDir::Files, QDir::Name);
    QCOMPARE(copies, (QStringList{"log2log(2024-05-01 14.03).log", "log2log(2024-05-01 14.03)_2.log"}));
    const auto linesOf = [](const QString& name) {
        QList<QByteArray> data;
        for (const QByteArray& line : testsupport::fileContent(QStringLiteral("Logs/") + name).split('\n'))
            if (!line.isEmpty())
                data << line.mid(line.indexOf(',') + 1);
        return data;
    };
    QCOMPARE(linesOf(copies[0]), expected.mid(0, 4));
    QCOMPARE(linesOf(copies[1]), expected.mid(4));
}

// Another log chosen while the one chosen before is still being counted (a file as large as a
// disk): the counting ends and the new choice plays.
void TestReplay::newChoiceWhileCounting() {
    if (!makeEndlessFile(QStringLiteral("endless.log")))
        QSKIP("the file system cannot hold a sparse file of 1 TB");
    writeFile(QStringLiteral("b.log"), logLine(kStart, "b"));
    open(QStringLiteral("endless.log"));
    QVERIFY(waitFor([&] { return child<QLineEdit>("lineEdit")->text() == QLatin1String("endless.log"); }));
    open(QStringLiteral("b.log"));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(1, 1) && m_arrivals.size() == 1; }));
    QCOMPARE(bytesReceived(), QList<QByteArray>{"b"});
    QCOMPARE(child<QLineEdit>("lineEdit")->text(), QStringLiteral("b.log"));
}

// Manual mode holds the replay; a seek sends the chosen line at once; automatic mode then goes
// on with the next line, timed from the seek. The replay's clock is the test's.
void TestReplay::manualModeAndSeek() {
    // Line 0 at once, line 1 two seconds later, then one every 300 ms.
    QByteArray content;
    for (int i = 0; i < 10; ++i)
        content += logLine(kStart.addMSecs(i == 0 ? 0 : 2000 + 300 * (i - 1)), QByteArray(1, char(i)));
    writeFile(QStringLiteral("ten.log"), content);
    ReplayClock clock(worker());
    SentLines sent(worker());
    open(QStringLiteral("ten.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));

    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("手动模式读取"));
    QVERIFY(child<QSlider>("sliderProgress")->isEnabled());
    QCOMPARE(worker()->m_autoPlayMode.load(), false);
    // Past the time line 1 was due: manual mode holds it.
    const qint64 seekMs = 2300;
    clock.setMs(seekMs);
    QTest::qWait(100);
    QCOMPARE(sent.count.load(), 1);
    QCOMPARE(m_arrivals.size(), 1);

    // Beyond the last line: ignored.
    worker()->setReplayPosition(10);
    QCOMPARE(worker()->m_manualSeek.load(), false);

    // The user drags the slider to 5: the sixth line goes out at once.
    QSlider* slider = child<QSlider>("sliderProgress");
    QCOMPARE(slider->maximum(), 10);
    slider->setSliderDown(true);
    slider->setSliderPosition(5);
    slider->setSliderDown(false);
    QVERIFY(waitFor([&] { return m_arrivals.size() == 2; }));
    QCOMPARE(m_arrivals.last().bytes, QByteArray(1, char(5)));
    QVERIFY(waitFor([&] { return child<QLabel>("labelProgress")->text() == QLatin1String("5/10"); }));
    clock.setMs(seekMs + 100);
    QTest::qWait(100);
    QCOMPARE(m_arrivals.size(), 2);

    // Automatic again, 100 ms after the seek: paced by the logged spacing from the seek on, line 6
    // is due 300 ms after it and line 9 1200 ms after it. Timed from the start of the file
    // instead, all would be overdue; timed from the switch back, each would come 100 ms late.
    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("自动模式读取"));
    for (const QPair<qint64, int>& due : QList<QPair<qint64, int>>{{300, 2}, {1200, 5}}) {
        const QString wrong = dueAt(clock, sent, seekMs + due.first, due.second, due.second + 1, 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    QVERIFY(waitFor([&] { return m_arrivals.size() == 6; }));
    QCOMPARE(bytesReceived(),
             (QList<QByteArray>{QByteArray(1, 0), "\x05", "\x06", "\x07", "\x08", "\x09"}));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(9, 10); }));
}

// Lines every 100 ms; the user switches to manual mode at 250 ms, with line 3 waiting for its time,
// and back to automatic 3 s later. Each line's time on the replay's clock as it goes out: the
// replay goes on where it stood, line 3 50 ms after the switch back (what it still had to wait),
// and the lines after it at the log's spacing, not all at once. After a seek to line 5 at the
// switch to manual mode, line 6 is overdue as the replay resumes: it goes out at once, the
// lines after it at the log's spacing.
void TestReplay::leavingManualModeKeepsThePace_data() {
    QTest::addColumn<int>("seekTo"); // -1: none
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<qint64>("firstDelayMs"); // after the switch back
    QTest::newRow("manual mode, no seek") << -1 << 3 << qint64(50);
    QTest::newRow("seek, then 3 s in manual mode") << 5 << 6 << qint64(0);
}

void TestReplay::leavingManualModeKeepsThePace() {
    QFETCH(int, seekTo);
    QFETCH(int, firstLine);
    QFETCH(qint64, firstDelayMs);
    const int lines = 100;
    const int spacingMs = 100;
    QByteArray content;
    for (int i = 0; i < lines; ++i)
        content += logLine(kStart.addMSecs(spacingMs * i), QByteArray(1, char(i)));
    writeFile(QStringLiteral("paced.log"), content);
    ReplayClock clock(worker());
    SentLines sent(worker());
    // Each line as it goes out, with the time the replay's clock reads then.
    QMutex outMutex;
    QList<QPair<int, qint64>> out;
    QObject context;
    connect(worker(), &Pthread_ReplayLog::Signal_add_log_msg, &context,
            [&](QByteArray bytes) {
                QMutexLocker lock(&outMutex);
                out << qMakePair(int(uint8_t(bytes.at(0))), clock.ms());
            },
            Qt::DirectConnection);
    open(QStringLiteral("paced.log"));
    QVERIFY(waitFor([&] { return sent.count == 1; }));
    const QString early = dueAt(clock, sent, 200, 2, 3, 50);
    QVERIFY2(early.isEmpty(), qPrintable(early));

    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(worker()->m_autoPlayMode.load(), false);
    if (seekTo >= 0) {
        worker()->setReplayPosition(seekTo);
        QVERIFY(waitFor([&] { return sent.count == 4; }));
    }
    const qint64 backMs = 3250;
    clock.setMs(backMs);
    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(worker()->m_autoPlayMode.load(), true);
    // The clock moved on in steps of 10 ms, each looked at before the next.
    const qint64 stepMs = 10;
    for (qint64 t = backMs; t <= backMs + 1000; t += stepMs) {
        clock.setMs(t);
        QVERIFY(clock.looked());
    }

    QMutexLocker lock(&outMutex);
    QList<QPair<int, qint64>> resumed;
    for (const auto& line : out)
        if (line.first >= firstLine)
            resumed << line;
    QString times;
    for (const auto& line : resumed)
        times += QStringLiteral(" %1@%2").arg(line.first).arg(line.second);
    QVERIFY2(resumed.size() >= 8, qPrintable(times));
    QVERIFY2(
        resumed[0].first == firstLine && qAbs(resumed[0].second - (backMs + firstDelayMs)) <= stepMs,
        qPrintable(QStringLiteral("first line out after the switch back at %1 ms:").arg(backMs) + times));
    for (int i = 1; i < resumed.size(); ++i)
        QVERIFY2(resumed[i].first == resumed[i - 1].first + 1 &&
                     qAbs(resumed[i].second - resumed[i - 1].second - spacingMs) <= stepMs,
                 qPrintable(QStringLiteral("spacing of the log %1 ms:").arg(spacingMs) + times));
}

// However the shown window is closed, the replay ends with it, as with its buttons: lines every
// 100 ms, the window closed after the first, the replay's clock then 3 s on.
void TestReplay::closingTheWindowStopsTheReplay_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close()") << "close";
    QTest::newRow("the window system's close (Alt+F4)") << "system";
    QTest::newRow("Exit") << "pushButton_close";
    QTest::newRow("the strip's close button") << "pushButton_close_2";
}

void TestReplay::closingTheWindowStopsTheReplay() {
    QFETCH(QString, how);
    QByteArray content;
    for (int i = 0; i < 100; ++i)
        content += logLine(kStart.addMSecs(100 * i), QByteArray(1, char(i)));
    writeFile(QStringLiteral("shown.log"), content);
    ReplayClock clock(worker());
    SentLines sent(worker());
    open(QStringLiteral("shown.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));
    QVERIFY(testsupport::waitExposed(m_window));

    if (how == QLatin1String("close")) {
        m_window->close();
    } else if (how == QLatin1String("system")) {
        // What the platform hands the window when the window manager closes it.
        QCloseEvent event;
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
    } else {
        QTest::mouseClick(m_window->findChild<QPushButton*>(how), Qt::LeftButton);
    }
    QVERIFY(!m_window->isVisible());
    clock.setMs(3000);
    QVERIFY(waitFor([&] { return !worker()->isFeeding() || sent.count >= 31; }));
    QCOMPARE(sent.count.load(), 1);
    QCOMPARE(worker()->m_replay.load(), false);
}

// The mode button decides by the text in the field, which the user can edit.
void TestReplay::modeFollowsTheField() {
    QLineEdit* field = child<QLineEdit>("lineEdit_2");
    QCOMPARE(field->text(), QStringLiteral("自动模式读取"));
    QVERIFY(!child<QSlider>("sliderProgress")->isEnabled());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("xyz"));
    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("自动模式读取"));
    QCOMPARE(worker()->m_autoPlayMode.load(), true);
    QTest::mouseClick(child<QPushButton>("pushButton_mode"), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("手动模式读取"));
    QCOMPARE(worker()->m_autoPlayMode.load(), false);
}

// The interface language switched from the menu while the window is open, as the menu does it
// (the global settings, its translator), with the switch's notice closed; the texts built in code
// change at once, the field still shows the mode in the old language.
void TestReplay::modeSurvivesALanguageSwitch_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("manualBefore");
    QTest::newRow("Chinese to English, automatic to manual") << "Chinese" << false;
    QTest::newRow("Chinese to English, manual to automatic") << "Chinese" << true;
    QTest::newRow("English to Chinese, automatic to manual") << "English" << false;
    QTest::newRow("English to Chinese, manual to automatic") << "English" << true;
}

void TestReplay::modeSurvivesALanguageSwitch() {
    QFETCH(QString, from);
    QFETCH(bool, manualBefore);
    const bool english = from == QLatin1String("English");
    Menu::s_translationDir = QStringLiteral(UWB_QM_DIR);
    m_client->global_para.language = from;
    Menu menu;
    const auto choose = [&menu](const char* entry) {
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->text() == QLatin1String(entry))
                a->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CMessageBox*>(w))
                w->close();
    };
    // Its translator in force first, as after a start in that language.
    choose(english ? "  English" : "  Chinese");
    QCOMPARE(m_client->global_para.language, from);

    writeFile(QStringLiteral("slow.log"), logLine(kStart, "\x01") + logLine(kStart.addSecs(3600), "\x02"));
    open(QStringLiteral("slow.log"));
    QVERIFY(waitFor([&] { return m_arrivals.size() == 1; }));
    QLineEdit* field = child<QLineEdit>("lineEdit_2");
    QSlider* slider = child<QSlider>("sliderProgress");
    QPushButton* mode = child<QPushButton>("pushButton_mode");
    QCOMPARE(field->text(), english ? QStringLiteral("Automatic playback") : QStringLiteral("自动模式读取"));
    if (manualBefore)
        QTest::mouseClick(mode, Qt::LeftButton);
    QCOMPARE(slider->isEnabled(), manualBefore);
    const QString shown = field->text();

    choose(english ? "  Chinese" : "  English");
    QCOMPARE(m_client->global_para.language, english ? QStringLiteral("Chinese") : QStringLiteral("English"));
    QCOMPARE(field->text(), shown);

    QTest::mouseClick(mode, Qt::LeftButton);
    QCOMPARE(slider->isEnabled(), !manualBefore);
    QCOMPARE(worker()->m_autoPlayMode.load(), manualBefore);
    QCOMPARE(field->text(),
             manualBefore ? uiText("RePlay", "自动模式读取") : uiText("RePlay", "手动模式读取"));
    // And back with the next press.
    QTest::mouseClick(mode, Qt::LeftButton);
    QCOMPARE(slider->isEnabled(), manualBefore);
    QCOMPARE(worker()->m_autoPlayMode.load(), !manualBefore);
}

void TestReplay::specialFilesNotReplayed_data() {
    using testsupport::SpecialFile;
    testsupport::addSpecialFileRows({SpecialFile::Fifo, SpecialFile::LinkToDevice, SpecialFile::Folder});
}

// What is not a regular file is not replayed and does not hold the worker: a FIFO would keep it
// in the opening for ever, a device would never end. The replay asked for next plays.
void TestReplay::specialFilesNotReplayed() {
    QFETCH(testsupport::SpecialFile, kind);
    UWB_MAKE_SPECIAL_FILE(kind, QStringLiteral("special.log"));
    writeFile(QStringLiteral("after.log"), logLine(kStart, "a"));
    open(QStringLiteral("special.log"));
    open(QStringLiteral("after.log"));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(1, 1) && m_arrivals.size() == 1; }));
    QCOMPARE(bytesReceived(), QList<QByteArray>{"a"});
    QVERIFY(testsupport::specialFileIntact(kind, QStringLiteral("special.log")));
}

// A file without end as far as the worker can tell (1 TB without a line end, sparse): the
// window's Exit ends its counting at once, and the next replay plays.
void TestReplay::endlessFileStoppedByExit() {
    if (!makeEndlessFile(QStringLiteral("endless.log")))
        QSKIP("the file system cannot hold a sparse file of 1 TB");
    open(QStringLiteral("endless.log"));
    QVERIFY(waitFor([&] { return worker()->isFeeding(); }));
    QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !worker()->isFeeding(); }));
    QCOMPARE(m_progress, qMakePair(-1, -1)); // never counted to its end

    writeFile(QStringLiteral("after.log"), logLine(kStart, "a"));
    open(QStringLiteral("after.log"));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(1, 1) && m_arrivals.size() == 1; }));
}

// Playing the frame log of the running session with data export on: every replayed line is
// logged into the file again. The replay ends at the lines it counted, at n/n; started again,
// it plays the file as it has grown.
void TestReplay::growingLogEndsAtItsCountedLines() {
    const int lines = 20;
    QByteArray content;
    for (int i = 0; i < lines; ++i)
        content += logLine(kStart, QByteArray(1, char(i)));
    writeFile(QStringLiteral("frames.log"), content);
    // Appended by the worker's thread as each line goes out, before the next one is read.
    QObject logger;
    connect(worker(), &Pthread_ReplayLog::Signal_add_log_msg, &logger,
            [](QByteArray bytes) {
                QFile f(QStringLiteral("frames.log"));
                if (f.open(QIODevice::Append))
                    f.write(logLine(kStart, bytes));
            },
            Qt::DirectConnection);
    int highest = 0;
    connect(worker(), &Pthread_ReplayLog::progressChanged, m_window,
            [&](int value, int) { highest = qMax(highest, value); }, Qt::QueuedConnection);

    open(QStringLiteral("frames.log"));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(lines, lines) && !worker()->isFeeding(); }));
    QCOMPARE(m_arrivals.size(), lines);
    QCOMPARE(highest, lines);
    QCOMPARE(child<QLabel>("labelProgress")->text(), QStringLiteral("%1/%1").arg(lines));

    open(QStringLiteral("frames.log"));
    QVERIFY(waitFor([&] { return m_progress == qMakePair(2 * lines, 2 * lines) && !worker()->isFeeding(); }));
    QCOMPARE(m_arrivals.size(), 3 * lines);
    QCOMPARE(highest, 2 * lines);
}

UWB_TEST_MAIN(TestReplay)
#include "tst_replay.moc"
