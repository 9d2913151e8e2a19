// The TWR product view's console settings page; the checks are those of ../twr/TwrViewChecks.h,
// which the module view runs as well.
#include <QtTest>

#include <memory>

#include "../twr/TwrViewChecks.h"
#include "s_twrView.h"
#include "ui_s_twrView.h"

using Checks = twrchecks::Checks<s_twrView>;

// Wires a QtTest class to the shared console-settings checks in twrchecks::Checks for s_twrView.
// Each data slot forwards to the matching *_data function, which builds the rows. Each test slot
// fetches that row's columns and passes them to the matching check. The checks run while m_case
// holds a ConsoleCase, which init sets up and cleanup destroys.
class TestS_twrConsole : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and again before each of its data rows, so every
    // row starts from a newly built ConsoleCase. Resetting it in cleanup ends that case before the
    // next row begins.
    void init() { m_case = std::make_unique<twrchecks::ConsoleCase>(QStringLiteral("TWR系列:Kestro系列(开发板)")); }
    void cleanup() { m_case.reset(); }

    void settingsGroups_data() { Checks::settingsGroups_data(); }
    void settingsGroups() {
        QFETCH(QString, group);
        Checks::settingsGroups(group);
    }
    void fillShowsStoredSettings() { Checks::fillShowsStoredSettings(); }
    void methodFields_data() { Checks::methodFields_data(); }
    // Each QFETCH name and type must match a column added by Checks::methodFields_data. A missing
    // or mistyped column fails this test at run time, not at compile time.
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
    void storedPlanReadOnceOpened() { Checks::storedPlanReadOnceOpened(); }
    void newerPlanReplacesHeldOne_data() { Checks::newerPlanReplacesHeldOne_data(); }
    void newerPlanReplacesHeldOne() { Checks::newerPlanReplacesHeldOne(); }
    void endsWhileAPlanIsRead() { Checks::endsWhileAPlanIsRead(); }
    void choiceGoesBeforeStoredPlan_data() { Checks::choiceGoesBeforeStoredPlan_data(); }
    void choiceGoesBeforeStoredPlan() {
        QFETCH(bool, picture);
        QFETCH(QString, then);
        Checks::choiceGoesBeforeStoredPlan(picture, then);
    }
    void choiceAfterStoredPlanRead_data() { Checks::choiceAfterStoredPlanRead_data(); }
    void choiceAfterStoredPlanRead() {
        QFETCH(bool, picture);
        Checks::choiceAfterStoredPlanRead(picture);
    }
    void planShownAsRead_data() { Checks::planShownAsRead_data(); }
    void planShownAsRead() {
        QFETCH(QString, how);
        QFETCH(bool, palette);
        Checks::planShownAsRead(how, palette);
    }
    void applyWhileChosenPlanIsRead_data() { Checks::applyWhileChosenPlanIsRead_data(); }
    void applyWhileChosenPlanIsRead() {
        QFETCH(bool, stored);
        QFETCH(bool, readable);
        // The layout is fixed here rather than fetched from a row, so every data row of this check
        // runs with TwrLayout::Product.
        Checks::applyWhileChosenPlanIsRead(stored, readable, TwrLayout::Product);
    }
    void enginePort_data() { Checks::enginePort_data(); }
    void enginePort() {
        QFETCH(QString, typed);
        QFETCH(int, port);
        QFETCH(bool, taken);
        Checks::enginePort(typed, port, taken);
    }
    void appliedSettingsPersist() { Checks::appliedSettingsPersist(); }

private:
    // The pointer is non-null only between init and cleanup.
    std::unique_ptr<twrchecks::ConsoleCase> m_case;
};

UWB_TEST_MAIN(TestS_twrConsole)
#include "tst_s_twrconsole.moc"
