// Each product view's own menu bar: its "Data Export" entry, clicked as a user would, starts the
// logs of that view's product family and only those. Each view, as it opens, names the settings
// files of its own that the end of the run cannot write.
#include <QtTest>

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "ServicesFixture.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds one product view and opens it, as the selection window does.
template <typename V> QWidget* openView() {
    auto* view = new V();
    view->showView();
    return view;
}

using ViewFactory = QWidget* (*)();
const ViewFactory kViews[] = {openView<m_twrView>, openView<m_aoaView>,  openView<m_zaraView>, openView<s_twrView>,
                              openView<s_aoaView>, openView<s_zaraView>, openView<t_deoView>};

} // namespace

class TestViewMenus : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempWorkDir>();
        m_services = std::make_unique<testsupport::ServicesFixture>();
    }
    void cleanup() {
        m_services.reset();
        m_dir.reset();
    }
    void viewsDataExportStartsItsOwnLogs_data();
    void viewsDataExportStartsItsOwnLogs();
    void dataExportSaysWhenNoLogCanBeMade();
    void viewsTellTheirUnwritableSettings_data();
    void viewsTellTheirUnwritableSettings();

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestViewMenus::viewsDataExportStartsItsOwnLogs_data() {
    QTest::addColumn<int>("view"); // index into kViews
    QTest::addColumn<QString>("family");
    QTest::newRow("TWR module view") << 0 << "twr";
    QTest::newRow("AOA module view") << 1 << "aoa";
    QTest::newRow("ZARA module view") << 2 << "zara";
    QTest::newRow("TWR product view") << 3 << "twr";
    QTest::newRow("AOA product view") << 4 << "aoa";
    QTest::newRow("ZARA product view") << 5 << "zara";
    QTest::newRow("DEO view") << 6 << "deo";
}

void TestViewMenus::viewsDataExportStartsItsOwnLogs() {
    // The export button of an opened view's own menu bar starts that view's logs, named
    // after its product family, and only those.
    QFETCH(int, view);
    QFETCH(QString, family);
    std::unique_ptr<QWidget> opened(kViews[view]());
    QVERIFY(testsupport::waitExposed(opened.get()));
    Menu* bar = opened->findChild<Menu*>();
    QVERIFY(bar);
    QPushButton* exportButton = bar->findChild<QPushButton*>(QStringLiteral("pushButton_createLog"));
    QVERIFY(exportButton && exportButton->isVisible());
    QVERIFY(!QDir(QStringLiteral("Logs")).exists());

    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY(!exportButton->isEnabled());
    QStringList files = QDir(QStringLiteral("Logs")).entryList(QDir::Files, QDir::Name);
    const QString stamp = QStringLiteral("\\(\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d.*\\)\\.log$");
    QCOMPARE(files.size(), 2);
    QVERIFY2(files.filter(QRegularExpression(QStringLiteral("^QtDebug_") + family + stamp)).size() == 1,
             qPrintable(files.join(", ")));
    QVERIFY2(files.filter(QRegularExpression(QStringLiteral("^") + family + stamp)).size() == 1,
             qPrintable(files.join(", ")));

    // The frame log is the view's: a debug line written now lands in it.
    m_services->client->_dbg_printfQT("export check %d", view);
    const QString frameLog = files.filter(QStringLiteral("QtDebug_")).first();
    QFile log(QStringLiteral("Logs/") + frameLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(QByteArray("export check ") + QByteArray::number(view)));
}

void TestViewMenus::dataExportSaysWhenNoLogCanBeMade() {
    // A log folder the user may write but not search (mode 0600): the button greyed as if the
    // export had begun, and no log was ever written. The export is tried; the user is told, the
    // button stays available and the view logs nothing.
    UWB_AS_ORDINARY_USER(user, true);
    QVERIFY(QDir().mkdir(QStringLiteral("Logs")));
    QCOMPARE(::chmod("Logs", 0600), 0);
    std::unique_ptr<s_twrView> view(new s_twrView());
    view->showView();
    QVERIFY(testsupport::waitExposed(view.get()));
    QPushButton* exportButton =
        view->findChild<Menu*>()->findChild<QPushButton*>(QStringLiteral("pushButton_createLog"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY(exportButton->isEnabled());
    QCOMPARE(testsupport::ViewCase::messageTexts(),
             QStringList{QStringLiteral(" 无法导出数据: 文件夹\"%1\"无法写入")
                             .arg(QDir::current().absoluteFilePath(QStringLiteral("Logs")))});
    QVERIFY(!view->m_create_Log);
    testsupport::ViewCase::closeMessageBoxes();
}

void TestViewMenus::viewsTellTheirUnwritableSettings_data() {
    QTest::addColumn<int>("view"); // index into kViews
    QTest::addColumn<QStringList>("files");
    QTest::newRow("TWR module view") << 0
                                     << QStringList{"config/mtwr/BasePara_Config.xml",
                                                    "config/mtwr/AnchPara_Config.xml"};
    QTest::newRow("AOA module view") << 1 << QStringList{"config/aoa/BasePara_Config.xml"};
    QTest::newRow("ZARA module view") << 2 << QStringList{"config/mdsto/BasePara_Config.xml"};
    QTest::newRow("TWR product view") << 3
                                      << QStringList{"config/twr/BasePara_Config.xml",
                                                     "config/twr/AnchPara_Config.xml"};
    QTest::newRow("AOA product view") << 4 << QStringList{"config/maoa/BasePara_Config.xml"};
    QTest::newRow("ZARA product view") << 5 << QStringList{"config/zara/BasePara_Config.xml"};
    QTest::newRow("DEO view") << 6 << QStringList{"config/deo/BasePara_Config.xml"};
}

void TestViewMenus::viewsTellTheirUnwritableSettings() {
    // After one run as root every settings file is root's: the view that opens names the global
    // settings file and its own files, and no other view's.
    QFETCH(int, view);
    QFETCH(QStringList, files);
    if (::geteuid() != 0)
        QSKIP("only root may leave the settings files of another user's");
    const QString global = QStringLiteral("config/global_Config.xml");
    const QStringList all{global,
                          "config/mtwr/BasePara_Config.xml",
                          "config/mtwr/AnchPara_Config.xml",
                          "config/aoa/BasePara_Config.xml",
                          "config/mdsto/BasePara_Config.xml",
                          "config/twr/BasePara_Config.xml",
                          "config/twr/AnchPara_Config.xml",
                          "config/maoa/BasePara_Config.xml",
                          "config/zara/BasePara_Config.xml",
                          "config/deo/BasePara_Config.xml"};
    for (const QString& file : all) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<config/>\n");
    }
    UWB_AS_ORDINARY_USER(user, true);
    std::unique_ptr<QWidget> opened(kViews[view]());
    QStringList lines;
    for (const QString& file : QStringList{global} + files)
        lines << QStringLiteral(" 设置文件\"%1\"无法写入(文件属于其他用户), 其中的更改不会保存")
                     .arg(QDir::current().absoluteFilePath(file));
    QCOMPARE(testsupport::ViewCase::messageTexts(), QStringList{lines.join(QLatin1Char('\n'))});
    testsupport::ViewCase::closeMessageBoxes();
}

UWB_TEST_MAIN(TestViewMenus)
#include "tst_viewmenus.moc"
