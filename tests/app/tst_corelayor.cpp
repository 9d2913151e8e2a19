// The application object: construction and deletion order, style sheet, start-up translator,
// the remembered product, the quitting rules and the numeric locale. Every case builds and
// destroys its own application object in a fresh working directory.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTranslator>

#include <clocale>
#include <functional>

#include "AnchPos.h"
#include "BoundedXml.h"
#include "Console.h"
#include "Guide.h"
#include "HeldPictures.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Pthread_ReplayLog.h"
#include "SelectView.h"
#include "ProductView.h"
#include "Upgrade.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

namespace {

int g_argc = 1;
char g_arg0[] = "core_tst_corelayor";
char* g_argv[] = {g_arg0, nullptr};

QStringList g_messages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

int indexOfMessage(const QString& part) {
    for (int i = 0; i < g_messages.size(); ++i)
        if (g_messages.at(i).contains(part))
            return i;
    return -1;
}

void writeGlobal(const QString& appAuto, const QString& appName, const QString& language) {
    QDir().mkpath(QStringLiteral("config"));
    QFile f(QStringLiteral("config/global_Config.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString xml = QStringLiteral("<config>\n <global_cfg app_auto=\"%1\" app_name=\"%2\" adp_newVersion=\"1\" "
                                 "language=\"%3\"/>\n</config>\n")
                      .arg(appAuto, appName.toHtmlEscaped(), language);
    f.write(xml.toUtf8());
}

QList<QWidget*> viewsOf() {
    return {Loc_CoreLayor::mtwrView(), Loc_CoreLayor::maoaView(), Loc_CoreLayor::mdstoView(),
            Loc_CoreLayor::stwrView(), Loc_CoreLayor::saoaView(), Loc_CoreLayor::sdstoView(),
            Loc_CoreLayor::tdeoView()};
}

// The settings files of each view, in the order of viewsOf().
const QList<QStringList> kViewFiles = {
    {"config/mtwr/BasePara_Config.xml", "config/mtwr/AnchPara_Config.xml"},
    {"config/aoa/BasePara_Config.xml"},
    {"config/mdsto/BasePara_Config.xml"},
    {"config/twr/BasePara_Config.xml", "config/twr/AnchPara_Config.xml"},
    {"config/maoa/BasePara_Config.xml"},
    {"config/zara/BasePara_Config.xml"},
    {"config/deo/BasePara_Config.xml"},
};

// Every attribute of an XML file as "element path:attribute" -> value, a repeated element
// numbered by its place, so that two files compare parsed whatever the order of attributes.
QMap<QString, QString> attributesOf(const QString& path) {
    QMap<QString, QString> out;
    QFile f(path);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return out;
    std::function<void(const QDomElement&, const QString&)> walk = [&](const QDomElement& e, const QString& at) {
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i)
            out.insert(at + QLatin1Char(':') + attrs.item(i).nodeName(), attrs.item(i).nodeValue());
        int n = 0;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement(), ++n)
            walk(c, QStringLiteral("%1/%2[%3]").arg(at, c.tagName()).arg(n));
    };
    walk(doc.documentElement(), doc.documentElement().tagName());
    return out;
}

// Gives every number in a settings file another value as the program would write it: a switch
// (0 or 1) turned over, any other number one more, with as many decimals as it had. An anchor's
// ID stays: it names the anchor's row in the table, which has a fixed set of them.
void changeEveryNumber(const QString& path) {
    QFile f(path);
    QDomDocument doc;
    QVERIFY2(f.open(QIODevice::ReadOnly) && doc.setContent(&f), qPrintable(path));
    f.close();
    std::function<void(QDomElement)> walk = [&](QDomElement e) {
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            QDomAttr a = attrs.item(i).toAttr();
            if (a.name() == QLatin1String("ID"))
                continue;
            const QString v = a.value();
            bool number = false;
            const double x = v.toDouble(&number);
            if (!number)
                continue;
            if (v == QLatin1String("0") || v == QLatin1String("1"))
                a.setValue(v == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"));
            else
                a.setValue(QString::number(x + 1, 'f', v.contains(QLatin1Char('.')) ? v.section(QLatin1Char('.'), 1).size() : 0));
        }
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c);
    };
    walk(doc.documentElement());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(doc.toByteArray());
}

} // namespace

class TestCoreLayor : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir.reset(new testsupport::TempWorkDir);
        g_messages.clear();
    }
    void cleanup() {
        qInstallMessageHandler(nullptr);
        m_dir.reset();
    }

    // LocClient first, then the translator, then the windows (views in their order); at exit
    // the fixed deletion order, the global file written before any view's file, worker thread
    // joined and every accessor entry forgotten.
    void constructionAndDeletionOrder() {
        qInstallMessageHandler(captureMessage);
        QScopedPointer<Loc_CoreLayor> app(new Loc_CoreLayor(g_argc, g_argv));
        QCOMPARE(Loc_CoreLayor::instance(), app.data());

        const int client = indexOfMessage(QStringLiteral("Location示例初始化 构造函数"));
        const int translator = indexOfMessage(QStringLiteral("翻译完成"));
        QVERIFY(client >= 0);
        QVERIFY(translator > client);
        int previous = translator;
        for (const char* dir : {"mtwr/", "/aoa/", "mdsto/", "/twr/", "maoa/", "/zara/", "/deo/"}) {
            const int at = indexOfMessage(QLatin1String(dir) + QStringLiteral("BasePara_Config.xml"));
            QVERIFY2(at > previous, dir);
            previous = at;
        }

        QStringList deleted;
        bool globalBeforeViews = false;
        auto track = [&](QObject* obj, const QString& name) {
            QVERIFY(obj);
            connect(obj, &QObject::destroyed, [&deleted, name] { deleted << name; });
        };
        track(Loc_CoreLayor::anchPos(), QStringLiteral("anchPos"));
        track(Loc_CoreLayor::console(), QStringLiteral("console"));
        track(Loc_CoreLayor::guide(), QStringLiteral("guide"));
        track(Loc_CoreLayor::upgrade(), QStringLiteral("upgrade"));
        track(Loc_CoreLayor::selectView(), QStringLiteral("selectView"));
        track(Loc_CoreLayor::locClient(), QStringLiteral("client"));
        track(Loc_CoreLayor::stwrView(), QStringLiteral("s_twr"));
        track(Loc_CoreLayor::saoaView(), QStringLiteral("s_aoa"));
        track(Loc_CoreLayor::sdstoView(), QStringLiteral("s_zara"));
        track(Loc_CoreLayor::tdeoView(), QStringLiteral("t_deo"));
        track(Loc_CoreLayor::mtwrView(), QStringLiteral("m_twr"));
        track(Loc_CoreLayor::maoaView(), QStringLiteral("m_aoa"));
        track(Loc_CoreLayor::mdstoView(), QStringLiteral("m_zara"));
        connect(Loc_CoreLayor::locClient(), &QObject::destroyed, [&globalBeforeViews] {
            globalBeforeViews = QFile::exists(QStringLiteral("config/global_Config.xml")) &&
                                !QFile::exists(QStringLiteral("config/twr/BasePara_Config.xml"));
        });
        QPointer<QThread> replayThread = Loc_CoreLayor::locClient()->t_ReplayLog->thread();

        app.reset();
        QCOMPARE(deleted, QStringList({"anchPos", "console", "guide", "upgrade", "selectView", "client", "s_twr",
                                       "s_aoa", "s_zara", "t_deo", "m_twr", "m_aoa", "m_zara"}));
        QVERIFY(globalBeforeViews);
        for (const char* dir : {"twr", "mtwr", "maoa", "aoa", "deo", "mdsto", "zara"})
            QVERIFY2(QFile::exists(QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(dir))), dir);
        QVERIFY(replayThread.isNull());
        QVERIFY(!Loc_CoreLayor::locClient());
        QVERIFY(!Loc_CoreLayor::stwrView());
        QVERIFY(!Loc_CoreLayor::selectView());
    }

    // Every view's base file nested just past the reader's depth bound, the way a file nested
    // 50,000 deep once crashed every start in the TWR view's constructor (and one 20,000 deep
    // the save at exit): the program starts with the remembered view shown, and at exit each
    // view writes a file that reads, keeping the user's file beside it unchanged.
    void baseFilesPastDepthBound() {
        const QByteArray deep = "<config><grid Grid_H=\"3\">" + QByteArray("<d>").repeated(boundedxml::MaxDepth) +
                                QByteArray("</d>").repeated(boundedxml::MaxDepth) + "</grid></config>";
        const char* const dirs[] = {"twr", "mtwr", "maoa", "aoa", "deo", "mdsto", "zara"};
        for (const char* dir : dirs) {
            QVERIFY(QDir().mkpath(QStringLiteral("config/") + QLatin1String(dir)));
            QFile f(QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(dir)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(deep), qint64(deep.size()));
        }
        writeGlobal(QStringLiteral("1"), QStringLiteral("TWR系列:Kestro系列(开发板)"), QString());
        {
            Loc_CoreLayor app(g_argc, g_argv);
            QVERIFY(reinterpret_cast<QWidget*>(Loc_CoreLayor::stwrView())->isVisible());
        }
        for (const char* dir : dirs) {
            const QString path = QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(dir));
            QDomDocument doc;
            QVERIFY2(boundedxml::readFile(path, &doc).ok(), dir);
            QVERIFY2(doc.documentElement().firstChildElement(QStringLiteral("grid")).firstChildElement().isNull(), dir);
            QFile kept(path + QStringLiteral(".unreadable"));
            QVERIFY2(kept.open(QIODevice::ReadOnly), dir);
            QVERIFY2(kept.readAll() == deep, dir);
        }
    }

    // The application-wide style sheet is the compiled-in one and reaches plain widgets.
    void styleSheetApplied() {
        Loc_CoreLayor app(g_argc, g_argv);
        QFile qss(QStringLiteral(":/style.qss"));
        QVERIFY(qss.open(QIODevice::ReadOnly));
        QVERIFY(!app.styleSheet().isEmpty());
        QCOMPARE(app.styleSheet(), QString::fromLatin1(qss.readAll()));
        QWidget plain;
        plain.ensurePolished();
        QCOMPARE(plain.palette().color(QPalette::Window), QColor(221, 221, 221));
    }

    void translatorPath_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("workDirFile"); // copied to ./transport/<file>; none: no ./transport
        QTest::addColumn<QString>("shown");       // a form text as the start-up translation gives it
        const QString en = QStringLiteral("Product Series");
        const QString ch = QStringLiteral("产品系列选择");
        QTest::newRow("Chinese") << QStringLiteral("Chinese") << QStringLiteral("./transport/ch.qm")
                                 << QStringLiteral("ch.qm") << ch;
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("./transport/en.qm")
                                 << QStringLiteral("en.qm") << en;
        QTest::newRow("empty") << QString() << QStringLiteral("./transport/en.qm") << QStringLiteral("en.qm") << en;
        QTest::newRow("lower case") << QStringLiteral("chinese") << QStringLiteral("./transport/en.qm")
                                    << QStringLiteral("en.qm") << en;
        QTest::newRow("other") << QStringLiteral("Deutsch") << QStringLiteral("./transport/en.qm")
                               << QStringLiteral("en.qm") << en;
        // Started from a folder without translations: the program's own are found beside it.
        QTest::newRow("English, no ./transport") << QStringLiteral("English") << QStringLiteral("./transport/en.qm")
                                                 << QString() << en;
        QTest::newRow("Chinese, no ./transport") << QStringLiteral("Chinese") << QStringLiteral("./transport/ch.qm")
                                                 << QString() << ch;
        // The working directory's file comes first: here an en.qm that leaves the forms Chinese.
        QTest::newRow("./transport first") << QStringLiteral("English") << QStringLiteral("./transport/en.qm")
                                           << QStringLiteral("ch.qm") << ch;
    }
    // The start-up translator loads the chosen file, and the application object says so.
    void translatorPath() {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, workDirFile);
        QFETCH(QString, shown);
        QCOMPARE(Loc_CoreLayor::translationFileFor(language), file);
        if (!workDirFile.isEmpty()) {
            QDir().mkpath(QStringLiteral("transport"));
            QVERIFY(QFile::copy(QStringLiteral(UWB_QM_DIR "/") + workDirFile, file));
        }
        writeGlobal(QStringLiteral("0"), QString(), language);
        qInstallMessageHandler(captureMessage);
        {
            Loc_CoreLayor app(g_argc, g_argv);
            QTranslator startUp;
            QVERIFY(Loc_CoreLayor::loadTranslation(startUp, language));
            QCOMPARE(startUp.translate("SelectView", "产品系列选择"), shown);
        }
        qInstallMessageHandler(nullptr);
        const int at = indexOfMessage(QStringLiteral("翻译完成"));
        QVERIFY(at >= 0);
        QVERIFY2(g_messages.at(at).endsWith(QLatin1String("true")), qPrintable(g_messages.at(at)));
    }

    void startupWindow_data() {
        QTest::addColumn<QString>("appAuto");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<int>("view"); // index into viewsOf(), -1: the selection window
        QTest::newRow("nothing remembered") << QStringLiteral("0") << QString() << -1;
        QTest::newRow("remembered, not auto") << QStringLiteral("0") << QStringLiteral("Dask模组:TWR应用") << -1;
        QTest::newRow("TWR module") << QStringLiteral("1") << QStringLiteral("Dask模组:TWR应用") << 0;
        QTest::newRow("ZARA product") << QStringLiteral("1") << QStringLiteral("ZARA系列:Dask系列") << 5;
        QTest::newRow("DEO") << QStringLiteral("1") << QStringLiteral("DEO系列:Varn系列(消费级产品)") << 6;
        QTest::newRow("unknown product") << QStringLiteral("1") << QStringLiteral("no such product") << -1;
    }
    // A remembered product opens at start without the selection window; a name that denotes
    // no product still shows the selection window, so the program never runs invisibly.
    void startupWindow() {
        QFETCH(QString, appAuto);
        QFETCH(QString, appName);
        QFETCH(int, view);
        writeGlobal(appAuto, appName, QString());
        Loc_CoreLayor app(g_argc, g_argv);
        const QList<QWidget*> views = viewsOf();
        for (int i = 0; i < views.size(); ++i)
            QCOMPARE(views.at(i)->isVisible(), i == view);
        QCOMPARE(reinterpret_cast<QWidget*>(Loc_CoreLayor::selectView())->isVisible(), view < 0);
    }

    void settingsOfUnopenedViewsRoundTrip_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<int>("view"); // index into viewsOf() of the view opened, -1: none
        QTest::newRow("selection window") << QString() << -1;
        QTest::newRow("TWR module opened") << QStringLiteral("Dask模组:TWR应用") << 0;
    }
    // A view not opened in a run makes none of its widgets, yet writes at exit what it read at
    // start: a setting held only by a widget that was never made would be lost.
    void settingsOfUnopenedViewsRoundTrip() {
        QFETCH(QString, appName);
        QFETCH(int, view);
        { Loc_CoreLayor first(g_argc, g_argv); } // every view's files, as it writes them
        QList<QList<QMap<QString, QString>>> stored;
        for (const QStringList& files : kViewFiles) {
            stored.append(QList<QMap<QString, QString>>());
            for (const QString& file : files) {
                changeEveryNumber(file);
                stored.last().append(attributesOf(file));
                QVERIFY2(stored.last().last().size() > 3, qPrintable(file));
            }
        }
        writeGlobal(QStringLiteral("1"), appName, QString());
        {
            Loc_CoreLayor app(g_argc, g_argv);
            const QList<QWidget*> views = viewsOf();
            QTRY_VERIFY_WITH_TIMEOUT(view < 0 || views.at(view)->isVisible(), testsupport::kEventWaitMs);
            for (int i = 0; i < views.size(); ++i) {
                if (i != view)
                    QVERIFY2(!qobject_cast<ProductView*>(views.at(i))->formMade(), qPrintable(kViewFiles.at(i).first()));
            }
        }
        for (int i = 0; i < kViewFiles.size(); ++i) {
            if (i == view)
                continue;
            for (int f = 0; f < kViewFiles.at(i).size(); ++f)
                QCOMPARE(attributesOf(kViewFiles.at(i).at(f)), stored.at(i).at(f));
        }
    }

    // Closing the opened view ends the program although tool windows are open; an open guide
    // window keeps it running until it is closed too.
    void quittingRules() {
        writeGlobal(QStringLiteral("1"), QStringLiteral("AOA系列:开发板(验证级产品)"), QString());
        Loc_CoreLayor app(g_argc, g_argv);
        QWidget* view = reinterpret_cast<QWidget*>(Loc_CoreLayor::saoaView());
        QVERIFY(view->isVisible());

        QTimer::singleShot(0, [view] {
            reinterpret_cast<QWidget*>(Loc_CoreLayor::console())->show();
            reinterpret_cast<QWidget*>(Loc_CoreLayor::anchPos())->show();
            reinterpret_cast<QWidget*>(Loc_CoreLayor::upgrade())->show();
            view->close();
        });
        QTimer::singleShot(testsupport::kEventWaitMs, &app, [] { QCoreApplication::exit(99); });
        QCOMPARE(app.exec(), 0);

        bool stillRunning = false;
        QTimer::singleShot(0, [view] {
            reinterpret_cast<QWidget*>(Loc_CoreLayor::guide())->show();
            view->show();
            view->close();
        });
        QTimer::singleShot(300, [&stillRunning] {
            stillRunning = true;
            reinterpret_cast<QWidget*>(Loc_CoreLayor::guide())->close();
        });
        QTimer::singleShot(testsupport::kEventWaitMs, &app, [] { QCoreApplication::exit(99); });
        QCOMPARE(app.exec(), 0);
        QVERIFY(stillRunning);
    }

    void floorPlanReadWhenItsViewOpens_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<int>("view");        // index into viewsOf() of the view opened, -1: none
        QTest::addColumn<QString>("folder");  // the settings folder of the plan read; none: no plan is
        QTest::newRow("TWR product") << QStringLiteral("TWR系列:Kestro系列(开发板)") << 3 << QStringLiteral("twr");
        QTest::newRow("TWR module") << QStringLiteral("Dask模组:TWR应用") << 0 << QStringLiteral("mtwr");
        QTest::newRow("AOA product") << QStringLiteral("AOA系列:开发板(验证级产品)") << 4 << QString();
        QTest::newRow("selection window") << QString() << -1 << QString();
    }
    // Both TWR views' settings name a floor plan, whose reading is held. Only the opened view's
    // plan is read, away from the GUI thread: the window shows meanwhile, and the application's
    // end returns with every view's settings saved while the reading is still held. Another
    // product's start never reads a TWR plan.
    void floorPlanReadWhenItsViewOpens() {
        QFETCH(QString, appName);
        QFETCH(int, view);
        QFETCH(QString, folder);
        testsupport::HeldPictures held;
        QStringList plans;
        for (const char* dir : {"twr", "mtwr"}) {
            const QString plan = QDir::current().absoluteFilePath(QLatin1String(dir) + QStringLiteral("-plan.png"));
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(plan, "PNG"));
            QVERIFY(QDir().mkpath(QStringLiteral("config/") + QLatin1String(dir)));
            QFile base(QStringLiteral("config/%1/BasePara_Config.xml").arg(QLatin1String(dir)));
            QVERIFY(base.open(QIODevice::WriteOnly));
            base.write("<config><map Map_path=\"" + plan.toHtmlEscaped().toUtf8() + "\"/></config>");
            held.hold(plan);
            plans << plan;
        }
        const QStringList read =
            folder.isEmpty() ? QStringList() : QStringList{plans.at(folder == QLatin1String("twr") ? 0 : 1)};
        writeGlobal(QStringLiteral("1"), appName, QString());
        {
            Loc_CoreLayor app(g_argc, g_argv);
            QWidget* shown = view < 0 ? reinterpret_cast<QWidget*>(Loc_CoreLayor::selectView()) : viewsOf().at(view);
            QVERIFY(shown->isVisible());
            QVERIFY(testsupport::waitExposed(shown));
            if (!read.isEmpty())
                UWB_TRY_VERIFY(held.began(read.first()));
            QCOMPARE(held.started(), read);
        }
        QCOMPARE(PictureLoader::waitForReads(0), read.isEmpty());
        for (const QStringList& files : kViewFiles)
            for (const QString& file : files)
                QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(held.onGuiThread(), QStringList());
        for (const QString& plan : plans)
            held.release(plan);
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
        QCOMPARE(held.started(), read);
    }

    // QApplication takes the numeric locale from the environment; the program puts "C" back.
    void numericLocaleIsC() {
        const QByteArray saved = qgetenv("LC_NUMERIC");
        qputenv("LC_NUMERIC", "C.utf8");
        std::setlocale(LC_NUMERIC, "C.utf8");
        {
            Loc_CoreLayor app(g_argc, g_argv);
            QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", 1.5);
            QCOMPARE(QByteArray(text), QByteArray("1.50"));
        }
        qputenv("LC_NUMERIC", saved);
        std::setlocale(LC_NUMERIC, "C");
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

// Each case builds its own application object, so the program starts without one.
int main(int argc, char* argv[]) {
    testsupport::prepareProcess();
    TestCoreLayor tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_corelayor.moc"
