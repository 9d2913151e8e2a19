// The TWR module view's position road end to end: the UWB module's position frames from the
// device simulator over a real pseudo-terminal into the view's table, map and engine reports,
// and the same frames replayed from a frame log. The checks are those of
// ../twr/TwrPositionChecks.h, which the product view runs as well.
#include <QtTest>

#include "../twr/TwrPositionChecks.h"
#include "ServicesFixture.h"
#include "m_twrView.h"
#include "ui_m_twrView.h"

namespace {

using Checks = twrpositions::Checks<m_twrView>;

const twrpositions::ViewKind kKind{TwrLayout::Module, QStringLiteral("Dask模组:TWR应用"),
                                   devsim::PositionFrameKind::Module};

} // namespace

class TestM_twrPositions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("uwb.twr.pipeline.debug=false")); }
    void init() {
        m_dir = std::make_unique<testsupport::TempWorkDir>();
        m_services = std::make_unique<testsupport::ServicesFixture>();
        m_services->client->global_para.language = QStringLiteral("Chinese");
        m_services->client->global_para.app_name = kKind.product;
    }
    void cleanup() {
        twrchecks::closeMessages();
        m_services.reset();
        m_dir.reset();
    }

    void livePositions() { Checks::livePositions(kKind); }
    void replayedPositions() { Checks::replayedPositions(kKind); }
    void tagBound() { Checks::tagBound(kKind); }

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

UWB_TEST_MAIN(TestM_twrPositions)
#include "tst_m_twrpositions.moc"
