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
#include <unistd.h>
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
// it, whatever the test runner ignores (the program keeps a signal ignored at its start); with
// SIGCHLD ignored where asked, as a careless parent may leave it.
class Program : public QProcess {
public:
    bool childrenIgnored = false;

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
        if (childrenIgnored)
            std::signal(SIGCHLD, SIG_IGN);
    }
};

// Sets up `dir` for a run of the remembered TWR product whose stored floor plan (a picture the
// program's walks pass) the test reader reads as `script` says: the built program in `dir`/bin
// with the test reader beside it as its picture reader (the program runs only the reader beside
// it), which writes what it tells beside the plan, in `dir`. The program's path, empty where it
// could not be set up.
QString programReadingWith(const testsupport::TempWorkDir& dir, const QByteArray& script) {
    dir.installTranslations();
    dir.openToReaders();
    writeGlobal(QStringLiteral("1"), QStringLiteral("TWR系列:Kestro系列(开发板)"));
    const QString plan = dir.path() + QStringLiteral("/plan.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QFile base(QStringLiteral("config/twr/BasePara_Config.xml"));
    QFile said(QStringLiteral("testreader.script"));
    const QString bin = dir.path() + QStringLiteral("/bin");
    const QString program = bin + QStringLiteral("/uwbassistant");
    const bool made =
        !QTest::currentTestFailed() && picture.save(plan, "PNG") &&
        QDir().mkpath(QStringLiteral("config/twr")) && base.open(QIODevice::WriteOnly) &&
        base.write("<config><map Map_path=\"" + plan.toHtmlEscaped().toUtf8() + "\"/></config>") > 0 &&
        said.open(QIODevice::WriteOnly) && said.write(script) == script.size() && QDir().mkpath(bin) &&
        (::link(UWB_PROGRAM, QFile::encodeName(program).constData()) == 0 ||
         QFile::copy(QStringLiteral(UWB_PROGRAM), program)) &&
        QFile::copy(QStringLiteral(UWB_TEST_READER), bin + QStringLiteral("/uwb-picreader"));
    return made ? program : QString();
}

// The process id written into `name`; 0 where there is none.
int idIn(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}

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
    // picture reader on the way rather than leaving it running, and what the reader started
    // with it. The reader here is held: it never ends by itself (as a decode that takes long), so
    // the end meets it every run.
    void endsWhileAFloorPlanIsDecoded() {
        testsupport::TempWorkDir dir;
        const QString program = programReadingWith(dir, "fork child.pid\ntell reader.pid\nsleep");
        QVERIFY(!program.isEmpty());
        const QString plan = dir.path() + QStringLiteral("/plan.png");

        QByteArray output;
        runAndSignal(
            dir.path(), SIGTERM, QProcessEnvironment::systemEnvironment(),
            [](const QByteArray&) { return QFile::exists(QStringLiteral("reader.pid")); }, &output, program);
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
        // The reader was killed and reaped by the program, not left behind, nor what it started.
        QVERIFY2(output.contains("picture reading stopped"), output.constData());
        QVERIFY2(!output.contains("a picture is still being read"), output.constData());
        const int reader = idIn(QStringLiteral("reader.pid"));
        QVERIFY(reader > 0);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(reader)));
        const int child = idIn(QStringLiteral("child.pid"));
        QVERIFY(child > 0);
        QVERIFY2(waitFor([&] { return testsupport::killedOrGone(child); }),
                 qPrintable(QString::number(child)));
    }

    // The program killed outright while its reader runs: the reader ends with it.
    void readerEndsWithTheKilledProgram() {
        testsupport::TempWorkDir dir;
        const QString program = programReadingWith(dir, "tell reader.pid\nsleep");
        QVERIFY(!program.isEmpty());
        runAndSignal(
            dir.path(), SIGKILL, QProcessEnvironment::systemEnvironment(),
            [](const QByteArray&) { return QFile::exists(QStringLiteral("reader.pid")); }, nullptr, program);
        if (QTest::currentTestFailed())
            return;
        const int reader = idIn(QStringLiteral("reader.pid"));
        QVERIFY(reader > 0);
        const bool ended = waitFor([&] { return testsupport::killedOrGone(reader); });
        if (!ended)
            ::kill(reader, SIGKILL); // the test has failed: it leaves nothing behind
        QVERIFY2(ended, qPrintable(QString::number(reader)));
    }

    // Started with SIGCHLD ignored: the program reads its floor plan all the same, its reader
    // reaped by the program and its lines said once it ended.
    void readsWithChildSignalIgnoredAtStart() {
        testsupport::TempWorkDir dir;
        const QString program = programReadingWith(dir, "say-process\nexit 10");
        QVERIFY(!program.isEmpty());
        QByteArray output;
        runAndSignal(
            dir.path(), SIGTERM, QProcessEnvironment::systemEnvironment(),
            [](const QByteArray& said) { return said.contains("NoNewPrivs: 1"); }, &output, program, true);
    }

private:
    // Starts the built program in `folder`, waits until its first window is up and sends it the
    // signal; it must end as closing the window ends it.
    // With `ready`, the signal waits for it as well (given what the program wrote so far); `said` gets what
    // the program wrote. With `path`, that program runs instead of the built one; `childrenIgnored`, with
    // SIGCHLD ignored. SIGKILL ends it outright: nothing else is looked at.
    void runAndSignal(const QString& folder, int signo,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const std::function<bool(const QByteArray& output)>& ready = nullptr,
                      QByteArray* said = nullptr, const QString& path = QStringLiteral(UWB_PROGRAM),
                      bool childrenIgnored = false) {
        Program program;
        program.childrenIgnored = childrenIgnored;
        program.setProgram(path);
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
            QVERIFY2(waitFor([&] { return ready(output); }, limit), output.constData());

        ::kill(pid_t(program.processId()), signo);
        QVERIFY(waitFor([&] { return program.state() == QProcess::NotRunning; }, limit));
        output += program.readAllStandardError();
        if (said)
            *said = output;
        if (signo == SIGKILL)
            return;
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, output.constData());
        QCOMPARE(program.exitCode(), 0);
    }
};

UWB_TEST_MAIN(TestEndSignals)
#include "tst_endsignals.moc"
