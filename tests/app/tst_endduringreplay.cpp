// The end of the program while the replay reads a file without end (1 TB without a line end,
// sparse): a kill (SIGTERM) and closing the view end it at once, as they do at any other time,
// and every view's settings and the global settings are written. The application object is the
// program's own, built as main() builds it, with the signals caught as main() catches them; the
// replay is started from the open view's menu as a user starts it.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPushButton>

#include <csignal>
#include <unistd.h>

#include "EndSignals.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "s_twrView.h"
#include "testsupport.h"

using testsupport::waitFor;

namespace {

int g_argc = 1;
char g_arg0[] = "app_tst_endduringreplay";
char* g_argv[] = {g_arg0, nullptr};

const char* const kViewFiles[] = {"twr", "mtwr", "maoa", "aoa", "deo", "mdsto", "zara"};
const char kProduct[] = "TWR系列:Kestro系列(开发板)";

QDomElement rootOf(const QString& path) {
    QFile f(path);
    QDomDocument doc;
    return f.open(QIODevice::ReadOnly) && doc.setContent(&f) ? doc.documentElement() : QDomElement();
}

} // namespace

class TestEndDuringReplay : public QObject {
    Q_OBJECT

private slots:
    void endsAtOnce_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("SIGTERM") << true;
        QTest::newRow("view closed") << false;
    }

    void endsAtOnce() {
        QFETCH(bool, bySignal);
        testsupport::TempWorkDir dir;
        dir.installTranslations();
        QVERIFY(QDir().mkpath(QStringLiteral("config")));
        QFile global(QStringLiteral("config/global_Config.xml"));
        QVERIFY(global.open(QIODevice::WriteOnly));
        global.write(QStringLiteral("<config><global_cfg app_auto=\"1\" app_name=\"%1\" adp_newVersion=\"1\" "
                                    "language=\"Chinese\"/></config>")
                         .arg(QString::fromUtf8(kProduct))
                         .toUtf8());
        global.close();
        QFile endless(QStringLiteral("endless.log"));
        QVERIFY(endless.open(QIODevice::WriteOnly));
        if (!endless.resize(qint64(1) << 40))
            QSKIP("the file system cannot hold a sparse file of 1 TB");
        endless.close();
        const QString path = QFileInfo(endless).absoluteFilePath();
        Menu::s_openFileName = [path](QWidget*, const QString&, const QString&) { return path; };

        QVERIFY(EndSignals::catchSignals());
        {
            Loc_CoreLayor app(g_argc, g_argv);
            EndSignals endSignals;
            QWidget* view = Loc_CoreLayor::stwrView();
            QVERIFY(view->isVisible());
            Menu* menu = view->findChild<Menu*>();
            QVERIFY(menu);
            QTest::mouseClick(menu->findChild<QPushButton*>(QStringLiteral("pushButton_replayLog")), Qt::LeftButton);
            Pthread_ReplayLog* worker = Loc_CoreLayor::locClient()->t_ReplayLog;
            QVERIFY(waitFor([&] { return worker->isFeeding(); }));

            if (bySignal)
                ::kill(::getpid(), SIGTERM);
            else // from the running loop, as a user's click comes
                QTimer::singleShot(0, view, [view] { view->close(); });
            // Only a failure reaches this: the loop was to end at once.
            QTimer::singleShot(testsupport::kEventWaitMs, &app, [] { QCoreApplication::exit(99); });
            QCOMPARE(app.exec(), 0);
        } // the application object ends here: the replay stops, every view saves
        Menu::s_openFileName = nullptr;

        const QDomElement cfg =
            rootOf(QStringLiteral("config/global_Config.xml")).firstChildElement(QStringLiteral("global_cfg"));
        QCOMPARE(cfg.attribute(QStringLiteral("app_name")), QString::fromUtf8(kProduct));
        for (const char* folder : kViewFiles) {
            const QString file = QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(folder));
            QVERIFY2(!rootOf(file).isNull(), qPrintable(file));
        }
    }
};

// The case builds the program's own application object.
int main(int argc, char* argv[]) {
    testsupport::prepareProcess();
    TestEndDuringReplay tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_endduringreplay.moc"
