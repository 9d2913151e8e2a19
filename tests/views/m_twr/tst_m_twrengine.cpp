// The TWR module view's link to the positioning engine (a real TCP server on 127.0.0.1 plays
// the engine) and its 3D page; the checks are those of ../twr/TwrViewChecks.h, which the product
// view runs as well.
#include <QtTest>

#include <memory>

#include "../twr/TwrViewChecks.h"
#include "m_twrView.h"
#include "ui_m_twrView.h"

using Checks = twrchecks::Checks<m_twrView>;

class TestM_twrEngine : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<twrchecks::ConsoleCase>(QStringLiteral("Dask模组:TWR应用")); }
    void cleanup() { m_case.reset(); }

    void engineLink() { Checks::engineLink(); }
    void refusedApplyKeepsLink_data() { Checks::refusedApplyKeepsLink_data(); }
    void refusedApplyKeepsLink() {
        QFETCH(bool, up);
        QFETCH(QString, typed);
        Checks::refusedApplyKeepsLink(up, typed);
    }
    void reconnectAsksEveryFiveSeconds() { Checks::reconnectAsksEveryFiveSeconds(); }
    void engineApplyDuringAttempt_data() { Checks::engineApplyDuringAttempt_data(); }
    void engineApplyDuringAttempt() {
        QFETCH(bool, otherPort);
        Checks::engineApplyDuringAttempt(otherPort);
    }
    void engineLetGoWhenStalled_data() { Checks::engineLetGoWhenStalled_data(); }
    void engineLetGoWhenStalled() {
        QFETCH(int, readsPerSecond);
        QFETCH(bool, otherPort);
        Checks::engineLetGoWhenStalled(readsPerSecond, otherPort);
    }
    void engineAttemptRetriedByTheTimer() { Checks::engineAttemptRetriedByTheTimer(); }
    void page3DOpensWithStoredLook() { Checks::page3DOpensWithStoredLook(); }
    void page3DApply() { Checks::page3DApply(); }
    void renderPages() { Checks::renderPages(QStringLiteral("m_twr")); }

private:
    std::unique_ptr<twrchecks::ConsoleCase> m_case;
};

UWB_TEST_MAIN(TestM_twrEngine)
#include "tst_m_twrengine.moc"
