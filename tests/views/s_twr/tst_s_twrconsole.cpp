// The TWR product view's console settings page, its link to the positioning engine (a real
// TCP server on 127.0.0.1 plays the engine) and its 3D page; the checks are those of
// ../twr/TwrViewChecks.h, which the module view runs as well.
#include <QtTest>

#include "../twr/TwrViewChecks.h"
#include "Loc_client.h"
#include "ServicesFixture.h"
#include "s_twrView.h"
#include "ui_s_twrView.h"

using Checks = twrchecks::Checks<s_twrView>;

class TestS_twrConsole : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempWorkDir>();
        m_services = std::make_unique<testsupport::ServicesFixture>();
        m_services->client->global_para.language = QStringLiteral("Chinese");
        m_services->client->global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
    }
    void cleanup() {
        twrchecks::closeMessages();
        m_services.reset();
        m_dir.reset();
    }

    void settingsGroups_data() { Checks::settingsGroups_data(); }
    void settingsGroups() {
        QFETCH(QString, group);
        Checks::settingsGroups(group);
    }
    void fillShowsStoredSettings() { Checks::fillShowsStoredSettings(); }
    void methodFields_data() { Checks::methodFields_data(); }
    void methodFields() {
        QFETCH(int, method);
        QFETCH(bool, rangeFilter);
        QFETCH(bool, smoothing);
        QFETCH(bool, kalman);
        Checks::methodFields(method, rangeFilter, smoothing, kalman);
    }
    void floorPlan_data() { Checks::floorPlan_data(); }
    void floorPlan() {
        QFETCH(QString, stored);
        QFETCH(QString, choose);
        QFETCH(QString, label);
        QFETCH(QString, path);
        QFETCH(bool, loaded);
        QFETCH(bool, warned);
        Checks::floorPlan(stored, choose, label, path, loaded, warned);
    }
    void enginePort_data() { Checks::enginePort_data(); }
    void enginePort() {
        QFETCH(QString, typed);
        QFETCH(int, port);
        QFETCH(bool, taken);
        Checks::enginePort(typed, port, taken);
    }
    void engineLink() { Checks::engineLink(); }
    void reconnectAsksEveryFiveSeconds() { Checks::reconnectAsksEveryFiveSeconds(); }
    void page3DOpensWithStoredLook() { Checks::page3DOpensWithStoredLook(); }
    void page3DApply() { Checks::page3DApply(); }
    void appliedSettingsPersist() { Checks::appliedSettingsPersist(); }
    void renderPages() { Checks::renderPages(QStringLiteral("s_twr")); }

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

UWB_TEST_MAIN(TestS_twrConsole)
#include "tst_s_twrconsole.moc"
