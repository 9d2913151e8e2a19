// Each product view's own menu bar: its "Data Export" entry, clicked as a user would, starts the
// logs of that view's product family and only those.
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

UWB_TEST_MAIN(TestViewMenus)
#include "tst_viewmenus.moc"
