// The program ended from outside: a kill (SIGTERM), Ctrl+C in its terminal (SIGINT) and the end
// of the desktop session (SIGHUP) end it the way closing its window does, also when its settings
// files are FIFOs or links to a device, which it neither waits on nor writes. The built program
// runs as a child process in the case's own working directory on the test's X display; what its
// exit writes (the global settings and every view's settings) must be there afterwards.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <csignal>
#include <functional>

#include "testsupport.h"

using testsupport::waitFor;

namespace {

// The folders of the views' settings files, which the application object writes on its way out
// beside the global settings.
const char* const kViewFiles[] = {"twr", "mtwr", "maoa", "aoa", "deo", "mdsto", "zara"};

// The document element of an XML file; null when the file is missing or is no complete XML.
QDomElement rootOf(const QString& path) {
    QFile f(path);
    QDomDocument doc;
    return f.open(QIODevice::ReadOnly) && doc.setContent(&f) ? doc.documentElement() : QDomElement();
}

void writeGlobal(const QString& appAuto, const QString& appName) {
    QDir().mkpath(QStringLiteral("config"));
    QFile f(QStringLiteral("config/global_Config.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("<config>\n <global_cfg app_auto=\"%1\" app_name=\"%2\" adp_newVersion=\"1\" "
                           "language=\"Chinese\"/>\n</config>\n")
                .arg(appAuto, appName.toHtmlEscaped())
                .toUtf8());
}

// The program with the three signals at their default action, as a desktop or a terminal starts
// it, whatever the test runner ignores (the program keeps a signal ignored at its start).
class Program : public QProcess {
public:
    ~Program() override {
        if (state() != NotRunning) { // a failed case leaves no program behind
            kill();
            waitForFinished();
        }
    }

protected:
    void setupChildProcess() override {
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
    }
};

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT

private slots:
    void endsLikeClosingTheWindow_data() {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("product"); // remembered and opened at start; none: the selection window
        QTest::newRow("SIGTERM, selection window") << int(SIGTERM) << QString();
        QTest::newRow("SIGINT, selection window") << int(SIGINT) << QString();
        QTest::newRow("SIGHUP, TWR product view") << int(SIGHUP) << QStringLiteral("TWR系列:Kestro系列(开发板)");
    }

    void endsLikeClosingTheWindow() {
        QFETCH(int, signo);
        QFETCH(QString, product);
        testsupport::TempWorkDir dir;
        dir.installTranslations();
        if (!product.isEmpty())
            writeGlobal(QStringLiteral("1"), product);

        runAndSignal(dir.path(), signo);
        if (QTest::currentTestFailed())
            return;

        const QDomElement global =
            rootOf(QStringLiteral("config/global_Config.xml")).firstChildElement(QStringLiteral("global_cfg"));
        QVERIFY2(!global.isNull(), "the global settings were not written");
        QCOMPARE(global.attribute(QStringLiteral("app_name")), product);
        for (const char* view : kViewFiles) {
            const QString path = QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(view));
            QVERIFY2(!rootOf(path).isNull(), qPrintable(path));
        }
    }

    void specialSettingsFiles_data() {
        QTest::addColumn<testsupport::SpecialFile>("kind");
        QTest::addColumn<int>("signo");
        // Once the program waited for a writer before any window, and no signal ended it.
        QTest::newRow("FIFOs, SIGTERM") << testsupport::SpecialFile::Fifo << int(SIGTERM);
        QTest::newRow("FIFOs, SIGINT") << testsupport::SpecialFile::Fifo << int(SIGINT);
        // Once the exit replaced the device with a file of settings text.
        QTest::newRow("links to a device, SIGTERM") << testsupport::SpecialFile::LinkToDevice << int(SIGTERM);
    }
    // The global settings file and a view's settings file are no regular files: the program
    // starts with their defaults, ends on a signal like closing its window, leaves both as they
    // are and writes the other views' settings.
    void specialSettingsFiles() {
        QFETCH(testsupport::SpecialFile, kind);
        QFETCH(int, signo);
        testsupport::TempWorkDir dir;
        dir.installTranslations();
        const QString global = QStringLiteral("config/global_Config.xml");
        const QString deo = QStringLiteral("config/deo/BasePara_Config.xml");
        UWB_MAKE_SPECIAL_FILE(kind, global);
        UWB_MAKE_SPECIAL_FILE(kind, deo);

        runAndSignal(dir.path(), signo);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(testsupport::specialFileIntact(kind, global));
        QVERIFY(testsupport::specialFileIntact(kind, deo));
        for (const char* view : kViewFiles) {
            const QString path = QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(view));
            if (path != deo)
                QVERIFY2(!rootOf(path).isNull(), qPrintable(path));
        }
    }

    // The remembered TWR product's floor plan is being decoded when a signal comes: the program
    // ends all the same, with every setting saved, the plan's path among them, and kills its
    // picture reader on the way rather than leaving it running. The reader here is held: it
    // never ends by itself (as a decode that takes long), so the end meets it every run.
    void endsWhileAFloorPlanIsDecoded() {
        testsupport::TempWorkDir dir;
        dir.installTranslations();
        writeGlobal(QStringLiteral("1"), QStringLiteral("TWR系列:Kestro系列(开发板)"));
        const QString plan = dir.path() + QStringLiteral("/plan.png");
        {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QVERIFY(picture.save(plan, "PNG"));
        }
        QVERIFY(QDir().mkpath(QStringLiteral("config/twr")));
        QFile base(QStringLiteral("config/twr/BasePara_Config.xml"));
        QVERIFY(base.open(QIODevice::WriteOnly));
        base.write("<config><map Map_path=\"" + plan.toHtmlEscaped().toUtf8() + "\"/></config>");
        base.close();
        // Says its process id once it has started, then waits for ever in the same process.
        const QString reader = dir.path() + QStringLiteral("/held-reader");
        const QString pidFile = dir.path() + QStringLiteral("/reader.pid");
        QFile script(reader);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\nexec sleep 600\n")
                         .arg(pidFile)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("UWB_PICTURE_READER"), reader);

        QByteArray output;
        runAndSignal(dir.path(), SIGTERM, environment, [&] { return QFile::exists(pidFile); }, &output);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(!rootOf(QStringLiteral("config/global_Config.xml")).isNull());
        for (const char* view : kViewFiles) {
            const QString path = QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(view));
            QVERIFY2(!rootOf(path).isNull(), qPrintable(path));
        }
        for (const char* path : {"config/twr/AnchPara_Config.xml", "config/mtwr/AnchPara_Config.xml"})
            QVERIFY2(!rootOf(QLatin1String(path)).isNull(), path);
        QCOMPARE(rootOf(QStringLiteral("config/twr/BasePara_Config.xml"))
                     .firstChildElement(QStringLiteral("map"))
                     .attribute(QStringLiteral("Map_path")),
                 plan);
        // The reader was killed and reaped by the program, not left behind.
        QVERIFY2(output.contains("picture reading stopped"), output.constData());
        QVERIFY2(!output.contains("a picture is still being read"), output.constData());
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid.readAll().trimmed()))));
    }

private:
    // Starts the built program in `folder`, waits until its first window is up and sends it the
    // signal; it must end as closing the window ends it.
    // With `ready`, the signal waits for it as well; `said` gets what the program wrote.
    void runAndSignal(const QString& folder, int signo,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const std::function<bool()>& ready = nullptr, QByteArray* said = nullptr) {
        Program program;
        program.setProgram(QStringLiteral(UWB_PROGRAM));
        program.setWorkingDirectory(folder);
        program.setProcessEnvironment(environment);
        QByteArray output;
        connect(&program, &QProcess::readyReadStandardError, [&] { output += program.readAllStandardError(); });
        program.start();
        QVERIFY2(program.waitForStarted(testsupport::kEventWaitMs), qPrintable(program.errorString()));
        // Waits for the last settings file read at start-up: the settings are in, and the signal,
        // sent from here on, is handled by the event loop, after the first window is up. The whole
        // program starts and ends here, every window of it, in the sanitizer build on a busy
        // machine: several times the usual limit.
        const int limit = 5 * testsupport::kEventWaitMs;
        QVERIFY2(waitFor([&] { return output.contains("deo/BasePara_Config.xml"); }, limit), output.constData());
        QVERIFY2(!QFile::exists(QStringLiteral("config/twr/AnchPara_Config.xml")), "written before the end");
        if (ready)
            QVERIFY2(waitFor(ready, limit), output.constData());

        ::kill(pid_t(program.processId()), signo);
        QVERIFY(waitFor([&] { return program.state() == QProcess::NotRunning; }, limit));
        output += program.readAllStandardError();
        if (said)
            *said = output;
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, output.constData());
        QCOMPARE(program.exitCode(), 0);
    }
};

UWB_TEST_MAIN(TestEndSignals)
#include "tst_endsignals.moc"
