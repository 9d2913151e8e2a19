// The named form style sheets: a form names a widget's style by property and gets the one text;
// and what the styles make a user see in the states that tell them apart (disabled buttons and
// check boxes, selected tabs).
#include <QtTest>

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "FormStyles.h"
#include "testsupport.h"

using formstyles::Style;

namespace {

QColor centre(QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestFormStyles : public QObject {
    Q_OBJECT

private slots:
    void namesAndTexts();
    void appliedByName();
    void buttons_data();
    void buttons();
    void checkBoxes_data();
    void checkBoxes();
    void selectedTab();
};

// Every style has one name and one non-empty text, and the names read back.
void TestFormStyles::namesAndTexts() {
    const Style all[] = {Style::Tab,         Style::IconButton,    Style::GroupBox,    Style::PushButton,
                         Style::PlainPushButton, Style::CheckBox,  Style::PlainCheckBox, Style::RedCheckBox,
                         Style::SpinBox,     Style::DoubleSpinBox, Style::Table};
    QSet<QString> names;
    QSet<QString> texts;
    for (Style s : all) {
        const QString name = formstyles::styleName(s);
        QVERIFY(!name.isEmpty());
        QVERIFY(!formstyles::styleSheet(s).isEmpty());
        Style back;
        QVERIFY(formstyles::styleFromName(name, &back));
        QCOMPARE(int(back), int(s));
        names << name;
        texts << formstyles::styleSheet(s);
    }
    QCOMPARE(names.size(), int(std::size(all)));
    QCOMPARE(texts.size(), int(std::size(all)));
    QVERIFY(!formstyles::styleFromName(QStringLiteral("IconButton"), nullptr));
    QVERIFY(formstyles::styleSheet(Style::RedCheckBox).contains(QStringLiteral("color: rgb(255, 0, 0)")));
}

// A widget that names a style gets it, the root included; an unknown name and a widget that names
// none keep their own style sheet.
void TestFormStyles::appliedByName() {
    QWidget root;
    root.setProperty(formstyles::StyleProperty, QStringLiteral("groupBox"));
    auto* named = new QPushButton(&root);
    named->setProperty(formstyles::StyleProperty, QStringLiteral("iconButton"));
    auto* unknown = new QPushButton(&root);
    unknown->setProperty(formstyles::StyleProperty, QStringLiteral("fancy"));
    unknown->setStyleSheet(QStringLiteral("QPushButton{color: red;}"));
    auto* plain = new QPushButton(&root);
    QCOMPARE(formstyles::applyFormStyles(&root), 2);
    QCOMPARE(root.styleSheet(), formstyles::styleSheet(Style::GroupBox));
    QCOMPARE(named->styleSheet(), formstyles::styleSheet(Style::IconButton));
    QCOMPARE(unknown->styleSheet(), QStringLiteral("QPushButton{color: red;}"));
    QVERIFY(plain->styleSheet().isEmpty());
    QCOMPARE(formstyles::applyFormStyles(nullptr), 0);
}

void TestFormStyles::buttons_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("push button") << int(Style::PushButton) << true << QColor(0, 170, 255);
    QTest::newRow("push button disabled") << int(Style::PushButton) << false << QColor(210, 210, 210);
    QTest::newRow("plain push button disabled stays blue") << int(Style::PlainPushButton) << false
                                                          << QColor(0, 170, 255);
    QTest::newRow("icon button") << int(Style::IconButton) << true << QColor(120, 170, 220);
    QTest::newRow("icon button disabled") << int(Style::IconButton) << false << QColor(210, 210, 210);
}

void TestFormStyles::buttons() {
    QFETCH(int, style);
    QFETCH(bool, enabled);
    QFETCH(QColor, colour);
    QPushButton button;
    button.setStyleSheet(formstyles::styleSheet(Style(style)));
    button.resize(80, 30);
    button.setEnabled(enabled);
    QCOMPARE(centre(&button), colour);
}

// A disabled box shows the disabled image with the check-box style, and the image of its state
// with the plain one.
void TestFormStyles::checkBoxes_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("disabledLooksLikeEnabled");
    QTest::newRow("check box") << int(Style::CheckBox) << false;
    QTest::newRow("red check box") << int(Style::RedCheckBox) << false;
    QTest::newRow("plain check box") << int(Style::PlainCheckBox) << true;
}

void TestFormStyles::checkBoxes() {
    QFETCH(int, style);
    QFETCH(bool, disabledLooksLikeEnabled);
    auto look = [style](bool checked, bool enabled) {
        QCheckBox box;
        box.setStyleSheet(formstyles::styleSheet(Style(style)));
        box.setChecked(checked);
        box.setEnabled(enabled);
        box.resize(24, 24);
        return box.grab().toImage();
    };
    QVERIFY(look(true, true) != look(false, true));
    QCOMPARE(look(true, false) == look(true, true), disabledLooksLikeEnabled);
    if (!disabledLooksLikeEnabled)
        QCOMPARE(look(true, false), look(false, false));
}

// Tabs: white text on rgb(120, 170, 220), the selected one rgb(80, 130, 180).
void TestFormStyles::selectedTab() {
    QTabWidget tabs;
    tabs.setObjectName(QStringLiteral("tabWidget"));
    tabs.setStyleSheet(formstyles::styleSheet(Style::Tab));
    tabs.addTab(new QWidget, QStringLiteral("    "));
    tabs.addTab(new QWidget, QStringLiteral("    "));
    tabs.resize(400, 200);
    tabs.setCurrentIndex(0);
    tabs.show();
    QVERIFY(testsupport::waitExposed(&tabs));
    QTabBar* bar = tabs.tabBar();
    const QImage image = bar->grab().toImage();
    QCOMPARE(image.pixelColor(bar->tabRect(0).center()), QColor(80, 130, 180));
    QCOMPARE(image.pixelColor(bar->tabRect(1).center()), QColor(120, 170, 220));
}

UWB_TEST_MAIN(TestFormStyles)
#include "tst_formstyles.moc"
