// Debug logs: file names, line formats with a fixed clock, flushing, the frame log holding the
// whole frame, the replay copy log, what stands at a log's name, the logs of a run as root in a
// user's folder.
#include <QtTest>

#include <QDir>
#include <QFile>

#include <map>

#include <unistd.h>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "LogSupport.h"
#include "testsupport.h"

using testsupport::hexLine;
using testsupport::LogsLink;
using testsupport::readFile;
using testsupport::SpecialFile;

class TestLogs : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_log.reset(new testsupport::LoggingClient);
        m_client = m_log->client.data();
    }
    void cleanup() { m_log.reset(); }

    void fileNames_data() {
        QTest::addColumn<QByteArray>("family");
        QTest::newRow("twr") << QByteArray("twr");
        QTest::newRow("aoa") << QByteArray("aoa");
        QTest::newRow("deo") << QByteArray("deo");
        QTest::newRow("zara") << QByteArray("zara");
    }
    // The log directory does not exist before; it is created when the logs start.
    void fileNames() {
        QFETCH(QByteArray, family);
        QVERIFY(!QDir(QStringLiteral("Logs")).exists());
        m_client->_dbg_generateLogs(family.constData());
        const QString f = QString::fromLatin1(family);
        QVERIFY(QFile::exists(QStringLiteral("./Logs/%1(2024-05-01 14.03).log").arg(f)));
        QVERIFY(QFile::exists(QStringLiteral("./Logs/QtDebug_%1(2024-05-01 14.03).log").arg(f)));
    }

    // Each name takes the time afresh: a start just before a new minute can name the two
    // logs with different minutes.
    void namesTakeTheTimeEach() {
        QList<QDateTime> times{QDateTime(QDate(2024, 5, 1), QTime(14, 3, 59, 900)),
                               QDateTime(QDate(2024, 5, 1), QTime(14, 4, 0, 100))};
        LocClient::setClock([times]() mutable { return times.size() > 1 ? times.takeFirst() : times.first(); });
        m_client->_dbg_generateLogs("twr");
        QVERIFY(QFile::exists(QStringLiteral("./Logs/twr(2024-05-01 14.03).log")));
        QVERIFY(QFile::exists(QStringLiteral("./Logs/QtDebug_twr(2024-05-01 14.04).log")));
    }

    // Each line reaches the file at once (read while the file is still open).
    void lineFormats() {
        m_client->_dbg_generateLogs("twr");
        m_client->_dbg_printf("hw:(timer:%d tagid:%d)\r\n", 1234, 7);
        m_client->_dbg_printfQT("data:%s", "2a 01 23 ");
        QCOMPARE(readFile(QStringLiteral("./Logs/twr(2024-05-01 14.03).log")),
                 QByteArray("打印时间:2024-05-01 14:03:07,hw:(timer:1234 tagid:7)\r\n"));
        QCOMPARE(readFile(QStringLiteral("./Logs/QtDebug_twr(2024-05-01 14.03).log")),
                 QByteArray("打印时间:2024-05-01 14:03:07.125,data:2a 01 23 \n"));
    }

    // The frame log keeps the whole message; the position log keeps its 1023-byte limit.
    void messageLimits() {
        m_client->_dbg_generateLogs("deo");
        const QByteArray longText(3000, 'a');
        m_client->_dbg_printfQT("data:%s", longText.constData());
        m_client->_dbg_printf("%s", longText.constData());
        QCOMPARE(readFile(QStringLiteral("./Logs/QtDebug_deo(2024-05-01 14.03).log")),
                 "打印时间:2024-05-01 14:03:07.125,data:" + longText + "\n");
        QCOMPARE(readFile(QStringLiteral("./Logs/deo(2024-05-01 14.03).log")),
                 "打印时间:2024-05-01 14:03:07," + longText.left(1023));
    }

    // Writing before the logs start, or when a log could not be opened, writes nothing and
    // does not crash.
    void unopenedLogsAreSkipped() {
        m_client->_dbg_printf("before %d\r\n", 1);
        m_client->_dbg_printfQT("data:%s", "00 ");
        m_client->_dbg_log2logPrintf("%s", "x");
        QVERIFY(!QDir(QStringLiteral("Logs")).exists());

        QFile blocker(QStringLiteral("Logs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the directory should be
        blocker.close();
        m_client->_dbg_generateLogs("aoa");
        m_client->_dbg_log2logCreate();
        m_client->_dbg_printf("after %d\r\n", 2);
        m_client->_dbg_printfQT("data:%s", "01 ");
        m_client->_dbg_log2logPrintf("%s", "y");
        QCOMPARE(QFileInfo(QStringLiteral("Logs")).size(), qint64(0));
    }

    void replayCopyLog() {
        const QString name = QStringLiteral("./Logs/log2log(2024-05-01 14.03).log");
        m_client->_dbg_log2logPrintf("%s", "not yet");
        QVERIFY(!QFile::exists(name));
        m_client->_dbg_log2logCreate();
        QVERIFY(m_client->log2log_flag);
        m_client->_dbg_log2logPrintf("%s", "Online Cnt:1");
        QCOMPARE(readFile(name), QByteArray("打印时间:2024-05-01 14:03:07.125,Online Cnt:1\n"));
        m_client->_dbg_log2logClose();
        QVERIFY(!m_client->log2log_flag);
        m_client->_dbg_log2logPrintf("%s", "after close");
        QCOMPARE(readFile(name), QByteArray("打印时间:2024-05-01 14:03:07.125,Online Cnt:1\n"));
    }

    void sameMinuteKeepsEarlierLogs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stem");
        QTest::newRow("position log") << "position"
                                      << "./Logs/twr(2024-05-01 14.03)";
        QTest::newRow("frame log") << "frame"
                                   << "./Logs/QtDebug_twr(2024-05-01 14.03)";
        QTest::newRow("replay copy log") << "log2log"
                                         << "./Logs/log2log(2024-05-01 14.03)";
    }
    // A second data export, or a replay started again, within the same minute never empties
    // the earlier log: each start writes to the next free name, with a counter before the
    // extension.
    void sameMinuteKeepsEarlierLogs() {
        QFETCH(QString, kind);
        QFETCH(QString, stem);
        const auto startAndWrite = [&](const char* text) {
            if (kind == "log2log") {
                m_client->_dbg_log2logCreate();
                m_client->_dbg_log2logPrintf("%s", text);
            } else {
                m_client->_dbg_generateLogs("twr");
                if (kind == "position")
                    m_client->_dbg_printf("%s\r\n", text);
                else
                    m_client->_dbg_printfQT("data:%s", text);
            }
        };
        const auto line = [&](const char* text) {
            if (kind == "position")
                return QByteArray("打印时间:2024-05-01 14:03:07,") + text + "\r\n";
            return QByteArray("打印时间:2024-05-01 14:03:07.125,") + (kind == "frame" ? "data:" : "") + text +
                   "\n";
        };
        startAndWrite("first");
        startAndWrite("second");
        startAndWrite("third");
        QCOMPARE(readFile(stem + ".log"), line("first"));
        QCOMPARE(readFile(stem + "_2.log"), line("second"));
        QCOMPARE(readFile(stem + "_3.log"), line("third"));
    }

    void takenNameLeftAlone_data() {
        QTest::addColumn<QString>("taken"); // what stands at the log's name
        QTest::addColumn<QString>("kept");  // where a link there leads to: a file, or nothing
        QTest::newRow("FIFO") << "FIFO" << QString();
        QTest::newRow("link to a device") << "link to a device" << QString();
        QTest::newRow("folder") << "folder" << QString();
        QTest::newRow("link to a file") << "link"
                                        << "kept";
        QTest::newRow("link to nothing") << "link"
                                         << "nothing";
    }
    // Whatever stands at a log's name is left as it is, and never written through: the log
    // takes the next free name.
    void takenNameLeftAlone() {
        QFETCH(QString, taken);
        QFETCH(QString, kept);
        const QString name = QStringLiteral("./Logs/twr(2024-05-01 14.03).log");
        const std::map<QString, SpecialFile> special{
            {QStringLiteral("FIFO"), SpecialFile::Fifo},
            {QStringLiteral("link to a device"), SpecialFile::LinkToDevice},
            {QStringLiteral("folder"), SpecialFile::Folder}};
        QVERIFY(QDir().mkdir(QStringLiteral("Logs")));
        if (kept.isEmpty()) {
            UWB_MAKE_SPECIAL_FILE(special.at(taken), name);
        } else {
            if (kept == QLatin1String("kept"))
                QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(QDir::current().absoluteFilePath(kept), name));
        }
        m_client->_dbg_generateLogs("twr");
        m_client->_dbg_printf("%s\r\n", "new");
        QCOMPARE(readFile(QStringLiteral("./Logs/twr(2024-05-01 14.03)_2.log")),
                 QByteArray("打印时间:2024-05-01 14:03:07,new\r\n"));
        if (kept.isEmpty()) {
            QVERIFY(testsupport::specialFileIntact(special.at(taken), name));
            return;
        }
        QVERIFY(QFileInfo(name).isSymLink());
        QCOMPARE(QFile::exists(QStringLiteral("nothing")), false);
        QCOMPARE(QFileInfo(QStringLiteral("kept")).size(), qint64(0));
    }

    void madeForTheFolderOwner_data() { testsupport::addLogsFolderRows(); }
    // In a user's folder, a run as root (sudo, to reach a serial port) makes the logs of a data
    // export and of a replay, and their folder, as the settings saves make theirs: they are the
    // owner's of the folder they are made in, and the user's link leads them only to where the
    // user could make them. Acting as the user, the logs are made as before.
    void madeForTheFolderOwner() {
        const testsupport::LogsFolderRow row = testsupport::LogsFolderRow::fetched();
        if (::geteuid() != 0)
            QSKIP("only root may set up the folders and links of another user");
        QVERIFY(row.setUp());
        UWB_AS_ORDINARY_USER(user, row.asUser);
        m_client->_dbg_generateLogs("twr");
        m_client->_dbg_log2logCreate();
        QCOMPARE(m_client->logsOpen(), row.made);
        const QStringList logs{QStringLiteral("twr(2024-05-01 14.03).log"),
                               QStringLiteral("QtDebug_twr(2024-05-01 14.03).log"),
                               QStringLiteral("log2log(2024-05-01 14.03).log")};
        QCOMPARE(testsupport::ownedEntries(row.folder()),
                 testsupport::ownedBy(row.owner(), row.made ? logs : QStringList()));
        QCOMPARE(QFileInfo(QStringLiteral("Logs")).isSymLink(), row.link != LogsLink::None);
    }

private:
    QScopedPointer<testsupport::LoggingClient> m_log;
    LocClient* m_client = nullptr;
};

UWB_TEST_MAIN(TestLogs)
#include "tst_logs.moc"
