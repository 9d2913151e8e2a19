// Global settings file (round trip, missing, malformed and special files, the copy of a file
// that does not read) and the service client's shutdown: settings written, replay worker stopped
// and joined, links released.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <sys/stat.h>

#include "BoundedXml.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "testsupport.h"

namespace {

const QString kGlobalFile = QStringLiteral("./config/global_Config.xml");

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QDomElement parsedGlobalCfg(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QDomElement();
    QDomDocument doc;
    if (!doc.setContent(&f))
        return QDomElement();
    if (doc.documentElement().tagName() != QLatin1String("config"))
        return QDomElement();
    return doc.documentElement().firstChildElement(QStringLiteral("global_cfg"));
}

} // namespace

class TestLocClient : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    void cleanup() { m_dir.reset(); }

    void roundTrip_data() {
        QTest::addColumn<bool>("appAuto");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QString>("language");
        QTest::newRow("defaults") << false << QString() << true << QString();
        QTest::newRow("remembered product") << true << QStringLiteral("TWR系列:Kestro系列(开发板)") << true
                                            << QStringLiteral("Chinese");
        QTest::newRow("old protocol, English") << false << QStringLiteral("Dask模组:ZARA应用") << false
                                               << QStringLiteral("English");
        QTest::newRow("markup in the name") << true << QStringLiteral("a<b>&\"c' d") << false
                                            << QStringLiteral("Fran\u00e7ais");
    }
    // Written on first save into a directory that does not exist yet; read back unchanged.
    void roundTrip() {
        QFETCH(bool, appAuto);
        QFETCH(QString, appName);
        QFETCH(bool, newVersion);
        QFETCH(QString, language);
        QVERIFY(!QDir(QStringLiteral("config")).exists());
        {
            LocClient client;
            client.global_para.app_auto = appAuto;
            client.global_para.app_name = appName;
            client.global_para.adp_newVersion = newVersion;
            client.global_para.language = language;
        } // the destructor saves

        const QDomElement cfg = parsedGlobalCfg(kGlobalFile);
        QVERIFY(!cfg.isNull());
        QCOMPARE(cfg.attributes().count(), 4);
        QCOMPARE(cfg.attribute(QStringLiteral("app_auto")), appAuto ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(cfg.attribute(QStringLiteral("app_name")), appName);
        QCOMPARE(cfg.attribute(QStringLiteral("adp_newVersion")),
                 newVersion ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(cfg.attribute(QStringLiteral("language")), language);

        LocClient again;
        QCOMPARE(again.global_para.app_auto, appAuto);
        QCOMPARE(again.global_para.app_name, appName);
        QCOMPARE(again.global_para.adp_newVersion, newVersion);
        QCOMPARE(again.global_para.language, language);
        QCOMPARE(again.global_para.serial, true);
    }

    void readCases_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("appAuto");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QString>("language");
        QTest::newRow("no file") << QByteArray() << false << QString() << true << QString();
        QTest::newRow("malformed") << QByteArray("<config><global_cfg app_auto=\"1\"") << false << QString() << true
                                   << QString();
        QTest::newRow("other root") << QByteArray("<settings><global_cfg app_auto=\"1\" app_name=\"x\"/></settings>")
                                    << false << QString() << true << QString();
        QTest::newRow("no global_cfg") << QByteArray("<config><other app_auto=\"1\"/></config>") << false << QString()
                                       << true << QString();
        QTest::newRow("missing protocol means old")
            << QByteArray("<config><global_cfg app_auto=\"1\" app_name=\"DEO系列:Kestro系列(开发板)\" "
                          "language=\"English\"/></config>")
            << true << QStringLiteral("DEO系列:Kestro系列(开发板)") << false << QStringLiteral("English");
        QTest::newRow("not numbers are false")
            << QByteArray("<config><global_cfg app_auto=\"yes\" app_name=\"\" adp_newVersion=\"true\" "
                          "language=\"\"/></config>")
            << false << QString() << false << QString();
        QTest::newRow("last of several wins")
            << QByteArray("<config><global_cfg app_auto=\"1\" app_name=\"A\" adp_newVersion=\"0\" language=\"English\"/>"
                          "<!-- note --><global_cfg app_auto=\"0\" app_name=\"B\" adp_newVersion=\"2\" "
                          "language=\"Chinese\"/></config>")
            << false << QStringLiteral("B") << true << QStringLiteral("Chinese");
        // Past the reader's bounds: read as no settings at all, without a crash at start.
        QTest::newRow("nested 50,000 deep")
            << "<config><global_cfg app_auto=\"1\" app_name=\"A\"/>" + QByteArray("<x>").repeated(50000) +
                   QByteArray("</x>").repeated(50000) + "</config>"
            << false << QString() << true << QString();
        QTest::newRow("past the size bound")
            << "<config><global_cfg app_auto=\"1\" app_name=\"A\"/>" + QByteArray(int(boundedxml::MaxFileBytes), ' ') +
                   "</config>"
            << false << QString() << true << QString();
    }
    void readCases() {
        QFETCH(QByteArray, content);
        QFETCH(bool, appAuto);
        QFETCH(QString, appName);
        QFETCH(bool, newVersion);
        QFETCH(QString, language);
        if (!content.isEmpty())
            writeFile(kGlobalFile, content);
        LocClient client;
        QCOMPARE(client.global_para.app_auto, appAuto);
        QCOMPARE(client.global_para.app_name, appName);
        QCOMPARE(client.global_para.adp_newVersion, newVersion);
        QCOMPARE(client.global_para.language, language);
    }

    // A file that does not read is kept beside the one the exit writes, as the views keep
    // theirs: the language, protocol and start choices it held are not lost.
    void unreadableFileKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = "<config><global_cfg app_auto=\"1\" app_name=\"A\" language=\"English\"/>";
        QTest::newRow("cut short") << QByteArray(good + "<x");
        QTest::newRow("nested too deep")
            << good + QByteArray("<x>").repeated(100) + QByteArray("</x>").repeated(100) + "</config>";
        QTest::newRow("too large") << good + QByteArray(int(boundedxml::MaxFileBytes), ' ') + "</config>";
        QTest::newRow("not UTF-8") << QByteArray(good + "<x v=\"\xff\xfe\"/></config>");
        QTest::newRow("other root") << QByteArray("<settings><global_cfg app_auto=\"1\"/></settings>");
    }
    void unreadableFileKeptAside() {
        QFETCH(QByteArray, content);
        writeFile(kGlobalFile, content);
        {
            LocClient client;
            QCOMPARE(client.global_para.app_auto, false);
            client.global_para.language = QStringLiteral("Chinese");
        }
        QCOMPARE(parsedGlobalCfg(kGlobalFile).attribute(QStringLiteral("language")), QStringLiteral("Chinese"));
        QVERIFY(testsupport::fileContent(kGlobalFile + QStringLiteral(".unreadable")) == content);
    }

    // At exit, a file past the reader's bound that is sparse and huge is kept by its name: it
    // was copied whole (5 GB took 45 s and signals meanwhile were not heard; 1 TiB fills the disk).
    void hugeUnreadableFileKeptByName() {
        writeFile(kGlobalFile, "<config><global_cfg");
        if (!QFile(kGlobalFile).resize(qint64(1) << 40))
            QSKIP("the file system cannot hold a sparse file of this size");
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(kGlobalFile).constData(), &before), 0);
        {
            LocClient client;
            client.global_para.language = QStringLiteral("English");
        }
        QCOMPARE(parsedGlobalCfg(kGlobalFile).attribute(QStringLiteral("language")),
                 QStringLiteral("English"));
        struct stat kept {};
        QCOMPARE(::stat(QFile::encodeName(kGlobalFile + QStringLiteral(".unreadable")).constData(), &kept),
                 0);
        QCOMPARE(kept.st_ino, before.st_ino);
        QCOMPARE(qint64(kept.st_size), qint64(1) << 40);
    }

    // The name the file is kept under is the program's: a link there to a document of the user's
    // is left as it is, and the file that does not read stays too, the exit's save skipped. The
    // file once replaced the document.
    void linkAtTheKeptNameLeftAlone() {
        writeFile(kGlobalFile, "<config><global_cfg");
        writeFile(QStringLiteral("document.txt"), "my document");
        QVERIFY(QFile::link(QStringLiteral("../document.txt"), kGlobalFile + QStringLiteral(".unreadable")));
        {
            LocClient client;
            client.global_para.language = QStringLiteral("English");
        }
        QCOMPARE(testsupport::fileContent(QStringLiteral("document.txt")), QByteArray("my document"));
        QCOMPARE(testsupport::fileContent(kGlobalFile), QByteArray("<config><global_cfg"));
        QVERIFY(QFileInfo(kGlobalFile + QStringLiteral(".unreadable")).isSymLink());
    }

    void specialFileLeftAlone_data() {
        testsupport::addSpecialFileRows({testsupport::SpecialFile::Fifo, testsupport::SpecialFile::LinkToDevice});
    }
    // A FIFO is not waited on at start, a device behind a link is not written at exit: the
    // defaults are used and the thing stays as it is, with no copy of it.
    void specialFileLeftAlone() {
        QFETCH(testsupport::SpecialFile, kind);
        UWB_MAKE_SPECIAL_FILE(kind, kGlobalFile);
        {
            LocClient client;
            QCOMPARE(client.global_para.adp_newVersion, true);
            QVERIFY(client.global_para.app_name.isEmpty());
            client.global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
        }
        QVERIFY(testsupport::specialFileIntact(kind, kGlobalFile));
        QVERIFY(!QFileInfo::exists(kGlobalFile + QStringLiteral(".unreadable")));
    }

    // A file that cannot be written (a directory in its place) is reported and skipped.
    void unwritableFile() {
        QVERIFY(QDir().mkpath(kGlobalFile));
        LocClient client;
        client.saveConfigFile();
        QVERIFY(QFileInfo(kGlobalFile).isDir());
    }

    // The replay worker's thread runs from construction; at exit a running replay is stopped
    // and the thread joined before the worker and the client are gone; the links go with them.
    void exitStopsWorkerAndLinks() {
        QFile log(QStringLiteral("big.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200000; ++i)
            log.write("打印时间:2024-05-01 14:03:07.125,data:2a 01 23 \n");
        log.close();

        auto* client = new LocClient;
        QPointer<Pthread_ReplayLog> worker = client->t_ReplayLog;
        QVERIFY(worker);
        QPointer<QThread> thread = worker->thread();
        QVERIFY(thread && thread != QThread::currentThread());
        QVERIFY(thread->isRunning());
        QPointer<SerialTool> serial = client->_serialtool;
        QPointer<NetworkTool> network = client->_networktool;

        int received = 0;
        QObject sink; // lines still queued when the case ends go with it
        connect(worker.data(), &Pthread_ReplayLog::Signal_add_log_msg, &sink, [&](QByteArray data) {
            QCOMPARE(data, QByteArray("\x2a\x01\x23", 3));
            ++received;
        });
        emit client->Start_ReplayLog(QStringLiteral("big.log"));
        QVERIFY(testsupport::waitFor([&] { return received > 0; }));

        delete client;
        QVERIFY(worker.isNull());
        QVERIFY(thread.isNull());
        QVERIFY(serial.isNull());
        QVERIFY(network.isNull());
    }

    // A replay waiting for a late line when the program ends: it stops, and a replay queued
    // behind it is dropped instead of played before the thread sees the quit.
    void exitDropsQueuedReplays() {
        QFile first(QStringLiteral("first.log"));
        QVERIFY(first.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i)
            first.write("打印时间:2024-05-01 14:03:07.125,data:2a 01 23 \n");
        first.write("打印时间:2024-05-01 15:03:07.125,data:2a 01 23 \n"); // an hour later
        first.close();
        QFile second(QStringLiteral("second.log"));
        QVERIFY(second.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5; ++i)
            second.write("打印时间:2024-05-01 14:03:07.125,data:55 \n");
        second.close();

        auto* client = new LocClient;
        int received = 0;
        QObject sink;
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, &sink, [&](QByteArray) { ++received; });
        emit client->Start_ReplayLog(QStringLiteral("first.log"));
        emit client->Start_ReplayLog(QStringLiteral("second.log"));
        QVERIFY(testsupport::waitFor([&] { return received == 100; }));

        delete client;
        QTest::qWait(100); // lines already sent still arrive
        QCOMPARE(received, 100);
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestLocClient)
#include "tst_locclient.moc"
