// The TWR product view's display, wired into the view: the checks of ../twr/TwrDisplayChecks.h
// (which the module view runs as well) over its sixteen anchors.
#include <QtTest>

#include <memory>

#include "../twr/TwrDisplayChecks.h"
#include "Loc_client.h"
#include "ServicesFixture.h"
#include "s_twrView.h"
#include "testsupport.h"
#include "ui_s_twrView.h"

namespace {

using Checks = twrdisplay::Checks<s_twrView>;

// Runs the shared TWR display checks against the product view, each slot handing kKind to one
// Checks function. init builds a fresh temporary work directory and services fixture before every
// test function and sets the client's app name to kKind's product; cleanup releases both.
const twrpositions::ViewKind kKind{TwrLayout::Product, QStringLiteral("TWR系列:Kestro系列(开发板)"),
                                   devsim::PositionFrameKind::Product};

} // namespace

class TestS_twrDisplay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The shared checks count the layout's anchors; the product has sixteen.
    void openingSetsUpMapAndTables() {
        // Checked before any view is built, so a layout with another anchor count fails on this
        // comparison first.
        QCOMPARE(twrLayoutInfo(kKind.layout).anchorCount, 16);
        s_twrView view;
        Checks::openingSetsUpMapAndTables(view, kKind);
    }
    void streamedTagsOnMapAndTable() {
        s_twrView view;
        Checks::streamedTagsOnMapAndTable(view, kKind);
    }
    void waveformOfChosenTag() { Checks::waveformOfChosenTag(kKind); }
    void waveformNamesApartFromValues_data() { testsupport::addLanguageRows(); }
    void waveformNamesApartFromValues() {
        // Runs once per row that addLanguageRows adds in the _data slot; the client comes from the
        // fixture that init creates.
        Checks::waveformNamesApartFromValues(kKind, m_services->client, QStringLiteral("s_twr"));
    }
    void positionLogOneLinePerRecord() { Checks::positionLogOneLinePerRecord(kKind); }
    void anchorEditMovesAnchorAndNextCircles() { Checks::anchorEditMovesAnchorAndNextCircles(kKind); }
    void mapButtons() { Checks::mapButtons(kKind, m_services->anchPos); }
    void mapZoomAndPanWhileStreaming() { Checks::mapZoomAndPanWhileStreaming(kKind); }
    void renderMapPage() { Checks::renderMapPage(kKind, QStringLiteral("s_twr_map.png")); }

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestS_twrDisplay::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.app_name = kKind.product;
}

void TestS_twrDisplay::cleanup() {
    // Services are released before the work directory, the reverse of the order init creates them
    // in.
    m_services.reset();
    m_dir.reset();
}

UWB_TEST_MAIN(TestS_twrDisplay)
#include "tst_s_twrdisplay.moc"
