// The raw values of a settings page: a field that a reply filled and the user left alone sends
// back what the device reported, whatever the widget could show; a field the user changed
// sends what it shows.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>

#include "AoaRawValueKeeper.h"
#include "testsupport.h"

class TestAoaRawValueKeeper : public QObject {
    Q_OBJECT

private slots:
    void untouchedFieldSendsRaw_data();
    void untouchedFieldSendsRaw();
    void fieldWithoutReplySendsItsValue();
    void laterReplyReplacesRaw();
    void goneWidgetHasNoRaw();
};

namespace {

// A field of each kind, as a settings page holds it.
std::unique_ptr<QWidget> makeField(const QString& kind) {
    // A range of -1 to 3 lets a reply of 4 be clamped to 3 and a user change then flip it to 0.
    if (kind == QLatin1String("spin")) {
        auto* spin = new QSpinBox;
        spin->setRange(-1, 3);
        return std::unique_ptr<QWidget>(spin);
    }
    if (kind == QLatin1String("double")) {
        auto* spin = new QDoubleSpinBox;
        // The default two decimals make a reply of 3.333 show as 3.33.
        spin->setRange(0.0, 5.0);
        return std::unique_ptr<QWidget>(spin);
    }
    if (kind == QLatin1String("combo")) {
        // With only two items, a reply index of 7 names none of them.
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        return std::unique_ptr<QWidget>(combo);
    }
    return std::unique_ptr<QWidget>(new QCheckBox);
}

// What a reply does to the field, and what a user does afterwards.
void putReply(QWidget* w, int value) {
    // The reply's value goes in the way each widget takes it: spin and combo directly, the double
    // spin in thousandths (3333 becomes 3.333), and the check box checked for any nonzero value,
    // so a reply of 2 shows only as checked.
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        dspin->setValue(value / 1000.0);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value);
    else if (auto* box = qobject_cast<QCheckBox*>(w))
        box->setChecked(value != 0);
}

// Each change differs from what the rows' replies leave: the spin flips between 0 and 1 (a clamped
// 3 becomes 0), the double spin goes to 1.25, the combo to index 1, and the box toggles.
void userChanges(QWidget* w) {
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(spin->value() == 0 ? 1 : 0);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        dspin->setValue(1.25);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(1);
    else if (auto* box = qobject_cast<QCheckBox*>(w))
        box->setChecked(!box->isChecked());
}

} // namespace

void TestAoaRawValueKeeper::untouchedFieldSendsRaw_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reply");     // what the device reported
    QTest::addColumn<QString>("raw");   // its text in the command
    QTest::addColumn<QString>("shown"); // the field's own text
    QTest::addColumn<bool>("touch");
    QTest::addColumn<QString>("sent");
    // Untouched, the raw text goes out, otherwise the shown one. A reply of 4 in a spin of -1 to 3
    // shows 3 but sends 4 until the user changes it.
    QTest::newRow("clamped, untouched") << "spin" << 4 << "4"
                                        << "3" << false << "4";
    QTest::newRow("clamped, changed") << "spin" << 4 << "4"
                                      << "0" << true << "0";
    QTest::newRow("in range, untouched") << "spin" << 2 << "2"
                                         << "2" << false << "2";
    QTest::newRow("rounded, untouched") << "double" << 3333 << "3.333"
                                        << "3.33" << false << "3.333";
    QTest::newRow("rounded, changed") << "double" << 3333 << "3.333"
                                      << "1.25" << true << "1.25";
    QTest::newRow("no item, untouched") << "combo" << 7 << "7"
                                        << "-1" << false << "7";
    QTest::newRow("no item, chosen") << "combo" << 7 << "7"
                                     << "1" << true << "1";
    QTest::newRow("check box, untouched") << "check" << 2 << "2"
                                          << "1" << false << "2";
}

void TestAoaRawValueKeeper::untouchedFieldSendsRaw() {
    QFETCH(QString, kind);
    QFETCH(int, reply);
    QFETCH(QString, raw);
    QFETCH(bool, touch);
    std::unique_ptr<QWidget> field = makeField(kind);
    AoaRawValueKeeper keeper;
    // The reply fills the widget first and remember comes after, so the raw text is paired with
    // what the widget then shows. A change after that drops it.
    putReply(field.get(), reply);
    keeper.remember(field.get(), raw);
    if (touch)
        userChanges(field.get());
    QFETCH(QString, shown);
    QTEST(keeper.textFor(field.get(), shown), "sent");
    // hasRaw follows the same rule: the raw text is kept while the field is untouched and gone
    // once it changes.
    QCOMPARE(keeper.hasRaw(field.get()), !touch);
}

// A user who changes a field and changes it back has changed nothing: the raw value goes out.
void TestAoaRawValueKeeper::fieldWithoutReplySendsItsValue() {
    QSpinBox spin;
    spin.setRange(-1, 3);
    AoaRawValueKeeper keeper;
    // Before any remember, textFor passes the shown text through.
    QCOMPARE(keeper.textFor(&spin, QStringLiteral("0")), QStringLiteral("0"));
    // 9 clamps to 3. After 1 and then 3 the spin shows what it showed at remember time, so the raw
    // 9 still goes out. Only forget drops it.
    spin.setValue(9);
    keeper.remember(&spin, QStringLiteral("9"));
    spin.setValue(1);
    spin.setValue(3);
    QCOMPARE(keeper.textFor(&spin, QStringLiteral("3")), QStringLiteral("9"));
    keeper.forget(&spin);
    QCOMPARE(keeper.textFor(&spin, QStringLiteral("3")), QStringLiteral("3"));
}

void TestAoaRawValueKeeper::laterReplyReplacesRaw() {
    QSpinBox spin;
    spin.setRange(10, 1000);
    AoaRawValueKeeper keeper;
    // With a range of 10 to 1000, 5 shows as 10 and 2000 as 1000. The second remember replaces the
    // first, so 2000 is sent.
    spin.setValue(5);
    keeper.remember(&spin, QStringLiteral("5"));
    spin.setValue(2000);
    keeper.remember(&spin, QStringLiteral("2000"));
    QCOMPARE(keeper.textFor(&spin, QStringLiteral("1000")), QStringLiteral("2000"));
}

void TestAoaRawValueKeeper::goneWidgetHasNoRaw() {
    AoaRawValueKeeper keeper;
    QWidget* gone = nullptr;
    {
        auto spin = std::make_unique<QSpinBox>();
        spin->setValue(1);
        keeper.remember(spin.get(), QStringLiteral("77"));
        gone = spin.get();
    }
    // Once the widget is destroyed, the keeper reports no raw text for its address.
    QVERIFY(!keeper.hasRaw(gone));
    // A null widget is ignored by remember, and textFor returns the shown text for it.
    keeper.remember(nullptr, QStringLiteral("1"));
    QCOMPARE(keeper.textFor(nullptr, QStringLiteral("x")), QStringLiteral("x"));
}

UWB_TEST_MAIN(TestAoaRawValueKeeper)
#include "tst_aoarawvaluekeeper.moc"
