// The TWR module view's display, wired into the view: the checks of ../twr/TwrDisplayChecks.h
// (which the product view runs as well) over its ten anchors, and what only the module view
// has: the map following centerAt, the 25-column tag table with its alarm column, and the alarm
// and gyroscope cells of streamed tags.
#include <QtTest>

#include <QTableWidget>

#include <memory>

#include "../twr/TwrDisplayChecks.h"
#include "Loc_client.h"
#include "ServicesFixture.h"
#include "m_twrView.h"
#include "testsupport.h"
#include "ui_m_twrView.h"

namespace {

using Checks = twrdisplay::Checks<m_twrView>;

const twrpositions::ViewKind kKind{TwrLayout::Module, QStringLiteral("Dask模组:TWR应用"),
                                   devsim::PositionFrameKind::Module};

} // namespace

class TestM_twrDisplay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingSetsUpMapAndTables();
    void streamedTagsOnMapAndTable();
    void waveformOfChosenTag() { Checks::waveformOfChosenTag(kKind); }
    void waveformNamesApartFromValues_data() { testsupport::addLanguageRows(); }
    void waveformNamesApartFromValues() {
        Checks::waveformNamesApartFromValues(kKind, m_services->client, QStringLiteral("m_twr"));
    }
    void positionLogOneLinePerRecord() { Checks::positionLogOneLinePerRecord(kKind); }
    void anchorEditMovesAnchorAndNextCircles() { Checks::anchorEditMovesAnchorAndNextCircles(kKind); }
    void mapButtons() { Checks::mapButtons(kKind, m_services->anchPos); }
    void mapZoomAndPanWhileStreaming() { Checks::mapZoomAndPanWhileStreaming(kKind); }
    void renderMapPage() { Checks::renderMapPage(kKind, QStringLiteral("m_twr_map.png")); }

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestM_twrDisplay::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.app_name = kKind.product;
}

void TestM_twrDisplay::cleanup() {
    m_services.reset();
    m_dir.reset();
}

// The shared opening checks; then the map follows centerAt, and the tag table has 25 columns
// with the alarm column before the battery.
void TestM_twrDisplay::openingSetsUpMapAndTables() {
    QCOMPARE(twrLayoutInfo(kKind.layout).anchorCount, 10); // what the shared checks count
    m_twrView view;
    Checks::openingSetsUpMapAndTables(view, kKind);
    if (QTest::currentTestFailed())
        return;
    emit view.centerAt(50, 60);
    QCOMPARE(view.ui->graphicsView->visibleRect().center(), QPointF(50, 60));
    QTableWidget* tags = view.ui->tableWidget_tagTable;
    QCOMPARE(tags->columnCount(), 25);
    QCOMPARE(tags->horizontalHeaderItem(m_twrView::ColumnAlarm)->text(), QStringLiteral("设备\n SOS报警"));
}

// The shared streaming checks; then each tag's row says it raised no alarm and shows its
// gyroscope's Z word.
void TestM_twrDisplay::streamedTagsOnMapAndTable() {
    m_twrView view;
    Checks::streamedTagsOnMapAndTable(view, kKind);
    if (QTest::currentTestFailed())
        return;
    QTableWidget* tags = view.ui->tableWidget_tagTable;
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(tags->item(n, m_twrView::ColumnAlarm)->text(), QStringLiteral("未报警"));
        QCOMPARE(tags->item(n, m_twrView::Column_Gz)->text(), QStringLiteral("0"));
    }
}

UWB_TEST_MAIN(TestM_twrDisplay)
#include "tst_m_twrdisplay.moc"
