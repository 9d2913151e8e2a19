// The bound on the debug lines written once per frame, datagram or report: the first lines of a
// kind within a second go out, the rest of that second are counted, and one line says how many
// were left out once the second is over. The limiters' clock stands still here and is stepped.
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "LineLimiter.h"
#include "testsupport.h"

using testsupport::SteppedLineClock;

namespace {

Q_LOGGING_CATEGORY(lcLines, "uwb.test.lines")

struct Message {
    QString category;
    QString text;
};
QList<Message> g_messages;

void capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
    g_messages << Message{QString::fromLatin1(context.category), text};
}

const char* const kKind = "异常数据1";

// A count line of kKind: the number it says, or -1 for any other line.
qint64 countIn(const QString& line) {
    static const QRegularExpression form(QStringLiteral(
        "^异常数据1: (\\d+) more such lines left out within a second \\(at most 10 a second are written\\)$"));
    const QRegularExpressionMatch m = form.match(line);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// What was written, runs of lines shortened: "L10 C15 L1" is ten lines, a count of 15, a line.
QString summary(const QList<Message>& messages) {
    QStringList out;
    int run = 0;
    for (const Message& m : messages) {
        const qint64 count = countIn(m.text);
        if (count < 0 && m.text == QLatin1String("line")) {
            ++run;
            continue;
        }
        if (run > 0)
            out << QStringLiteral("L%1").arg(run);
        run = 0;
        out << (count >= 0 ? QStringLiteral("C%1").arg(count) : QStringLiteral("?") + m.text);
    }
    if (run > 0)
        out << QStringLiteral("L%1").arg(run);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestLineLimiter : public QObject {
    Q_OBJECT

private slots:
    void init() {
        g_messages.clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void boundsEachSecond_data();
    void boundsEachSecond();
    void countWrittenAsTheSecondEnds_data();
    void countWrittenAsTheSecondEnds();
    void categoryLines();
    void streamLines();
    void threadsShareTheBound();
};

void TestLineLimiter::boundsEachSecond_data() {
    // Steps "t:n": at t ms from the start, n lines are offered; "t:F": at t the limiter is
    // flushed, as its timer does when a second ends.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("written");
    QTest::newRow("as many as the bound") << "0:10 5000:F" << "L10";
    QTest::newRow("a burst, counted with the next line") << "0:25 1000:1" << "L10 C15 L1";
    QTest::newRow("a burst, counted as the second ends") << "0:25 999:F 1000:F 1000:1" << "L10 C15 L1";
    QTest::newRow("a second runs from its first line") << "500:5 1400:10 1499:1 1500:1" << "L10 C6 L1";
    QTest::newRow("a count for each second of a flood")
        << "0:15 1000:15 2000:15 3000:F" << "L10 C5 L10 C5 L10 C5";
    QTest::newRow("a quiet second counts nothing") << "0:12 1000:1 3000:1 5000:F" << "L10 C2 L2";
    QTest::newRow("a count is written once") << "0:11 1000:F 2000:F 2000:1" << "L10 C1 L1";
}

void TestLineLimiter::boundsEachSecond() {
    QFETCH(QString, steps);
    QFETCH(QString, written);
    SteppedLineClock clock;
    const qint64 start = SteppedLineClock::now();
    LineLimiter lines(kKind);
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const QStringList parts = step.split(QLatin1Char(':'));
        SteppedLineClock::step(start + parts[0].toLongLong() - SteppedLineClock::now());
        if (parts[1] == QLatin1String("F")) {
            lines.flush();
            continue;
        }
        for (int i = 0; i < parts[1].toInt(); ++i)
            if (lines.admit())
                qDebug("line");
    }
    QCOMPARE(summary(g_messages), written);
}

void TestLineLimiter::countWrittenAsTheSecondEnds_data() {
    QTest::addColumn<bool>("early"); // the timer comes while the second still runs by the clock
    QTest::newRow("the second over as the timer comes") << false;
    // A timer that comes a little early by the limiters' clock (here: a clock not yet stepped) set
    // none again: the count waited for the next line of its kind.
    QTest::newRow("the timer early") << true;
}

// With an event loop the count of a burst comes without a further line, once its second is over.
void TestLineLimiter::countWrittenAsTheSecondEnds() {
    QFETCH(bool, early);
    // Timers of a thread come in the order they are due: once the test's own, set after the
    // limiter's and due later, has come, the limiter's has too.
    const auto timersCome = [] {
        QTimer later;
        later.setSingleShot(true);
        later.setTimerType(Qt::PreciseTimer);
        QSignalSpy came(&later, &QTimer::timeout);
        later.start(10);
        return came.wait(testsupport::kEventWaitMs);
    };
    SteppedLineClock clock;
    LineLimiter lines(kKind);
    for (int i = 0; i < 10; ++i)
        QVERIFY(lines.admit());
    SteppedLineClock::step(999);
    QVERIFY(!lines.admit()); // the timer set for 1 ms on, when the second ends
    QVERIFY(!lines.admit());
    if (early) {
        QVERIFY(timersCome());
        QVERIFY(g_messages.isEmpty());
    }
    SteppedLineClock::step(1);
    QVERIFY(timersCome());
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(countIn(g_messages[0].text), qint64(2));
}

// Lines of a logging category: the count goes to that category, and while its debug output is
// off nothing is admitted or counted.
void TestLineLimiter::categoryLines() {
    SteppedLineClock clock;
    LineLimiter lines(kKind, lcLines);
    QLoggingCategory::setFilterRules(QStringLiteral("uwb.test.lines.debug=false"));
    for (int i = 0; i < 25; ++i)
        QVERIFY(!lines.admit());
    SteppedLineClock::step(1000);
    lines.flush();
    QVERIFY(g_messages.isEmpty());

    QLoggingCategory::setFilterRules(QString());
    int admitted = 0;
    for (int i = 0; i < 12; ++i)
        admitted += lines.admit() ? 1 : 0;
    QCOMPARE(admitted, 10);
    SteppedLineClock::step(1000);
    lines.flush();
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(countIn(g_messages[0].text), qint64(2));
    QCOMPARE(g_messages[0].category, QStringLiteral("uwb.test.lines"));
}

// Lines written with printf: the count goes to the same stream.
void TestLineLimiter::streamLines() {
    SteppedLineClock clock;
    std::FILE* stream = std::tmpfile();
    QVERIFY(stream);
    {
        LineLimiter lines(kKind, stream);
        for (int i = 0; i < 13; ++i)
            if (lines.admit())
                std::fprintf(stream, "line\n");
        SteppedLineClock::step(1000);
        lines.flush();
    }
    QVERIFY(g_messages.isEmpty());
    std::rewind(stream);
    QByteArray text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, stream))
        text += buf;
    std::fclose(stream);
    const QStringList got = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(got.size(), 11);
    QCOMPARE(got.count(QStringLiteral("line")), 10);
    QCOMPARE(countIn(got.last()), qint64(3));
}

// Threads offering lines of one kind at once: the bound holds for them together and every line
// left out is counted.
void TestLineLimiter::threadsShareTheBound() {
    SteppedLineClock clock;
    LineLimiter lines(kKind);
    std::atomic<int> admitted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                admitted += lines.admit() ? 1 : 0;
        });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(admitted.load(), 10);
    SteppedLineClock::step(1000);
    lines.flush();
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(countIn(g_messages[0].text), qint64(3990));
}

UWB_TEST_MAIN(TestLineLimiter)
#include "tst_linelimiter.moc"
