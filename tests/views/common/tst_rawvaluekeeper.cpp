// The keeper of device values: a write carries back what the device reported for every field the
// user has not changed since, also where the widget clamped or could not show it.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <functional>
#include <memory>

#include "RawValueKeeper.h"
#include "testsupport.h"

namespace {

// One kind of field: a widget, how the device's value is shown in it, how a user changes it and
// how a write reads it.
struct Field {
    std::unique_ptr<QWidget> widget;
    std::function<void(const QString&)> show;
    std::function<void()> userChange;
    std::function<QString()> value;
};

Field makeField(const QString& kind) {
    Field f;
    if (kind == QLatin1String("spin")) {
        auto* w = new QSpinBox;
        w->setRange(0, 120);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toInt()); };
        f.userChange = [w] { w->stepDown(); };
        f.value = [w] { return QString::number(w->value()); };
    } else if (kind == QLatin1String("double")) {
        auto* w = new QDoubleSpinBox;
        w->setDecimals(3);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toDouble()); };
        f.userChange = [w] { w->stepUp(); };
        f.value = [w] { return QString::number(w->value(), 'f', 3); };
    } else if (kind == QLatin1String("combo")) {
        auto* w = new QComboBox;
        w->addItems({QStringLiteral("10"), QStringLiteral("20")});
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setCurrentText(v); };
        f.userChange = [w] { w->setCurrentIndex(w->currentIndex() == 0 ? 1 : 0); };
        f.value = [w] { return w->currentText(); };
    } else if (kind == QLatin1String("line")) {
        auto* w = new QLineEdit;
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setText(v.toUpper()); };
        f.userChange = [w] { w->setText(w->text() + QLatin1Char('9')); };
        f.value = [w] { return w->text(); };
    } else if (kind == QLatin1String("check")) {
        auto* w = new QCheckBox;
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setChecked(v.toInt() != 0); };
        f.userChange = [w] { w->toggle(); };
        f.value = [w] { return w->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    } else {
        auto* w = new QSlider;
        w->setRange(0, 10);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toInt()); };
        f.userChange = [w] { w->setValue(w->value() == 0 ? 1 : 0); };
        f.value = [w] { return QString::number(w->value()); };
    }
    return f;
}

} // namespace

class TestRawValueKeeper : public QObject {
    Q_OBJECT

private slots:
    void untouchedKeepsDeviceValue_data();
    void untouchedKeepsDeviceValue();
    void untrackedChanges();
    void destroyedWidget();
};

void TestRawValueKeeper::untouchedKeepsDeviceValue_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("shown"); // what the widget shows of it
    QTest::newRow("spin box clamps") << "spin" << "150" << "120";
    QTest::newRow("spin box in range") << "spin" << "30" << "30";
    QTest::newRow("decimal box rounds") << "double" << "0.0036" << "0.004";
    QTest::newRow("combo box lacks the item") << "combo" << "40" << "10";
    QTest::newRow("line edit upper-cases") << "line" << "abcd" << "ABCD";
    QTest::newRow("check box flattens") << "check" << "2" << "1";
    QTest::newRow("slider clamps") << "slider" << "-3" << "0";
}

// Untouched: the device's text; changed by the user: the widget's value, until the next device
// value.
void TestRawValueKeeper::untouchedKeepsDeviceValue() {
    QFETCH(QString, kind);
    QFETCH(QString, device);
    QFETCH(QString, shown);
    RawValueKeeper keeper;
    Field f = makeField(kind);
    QWidget* w = f.widget.get();
    QCOMPARE(keeper.toDevice(w, f.value()), f.value()); // nothing read yet
    keeper.fromDevice(w, device, [&] { f.show(device); });
    QCOMPARE(f.value(), shown);
    QVERIFY(keeper.holds(w));
    QCOMPARE(keeper.toDevice(w, f.value()), device);

    f.userChange();
    QVERIFY(!keeper.holds(w));
    QCOMPARE(keeper.toDevice(w, f.value()), f.value());

    keeper.fromDevice(w, device, [&] { f.show(device); });
    QCOMPARE(keeper.toDevice(w, f.value()), device);
}

// Changes inside untracked() (a retranslation, the page's own set-up) are not the user's.
void TestRawValueKeeper::untrackedChanges() {
    RawValueKeeper keeper;
    QLineEdit edit;
    keeper.fromDevice(&edit, QStringLiteral("ab"), [&] { edit.setText(QStringLiteral("AB")); });
    keeper.untracked([&] { edit.setText(QStringLiteral("AB ")); });
    QCOMPARE(keeper.toDevice(&edit, edit.text()), QStringLiteral("ab"));
    edit.setText(QStringLiteral("CD"));
    QCOMPARE(keeper.toDevice(&edit, edit.text()), QStringLiteral("CD"));
    keeper.fromDevice(&edit, QStringLiteral("ef"), [&] { edit.setText(QStringLiteral("EF")); });
    keeper.clear();
    QCOMPARE(keeper.toDevice(&edit, edit.text()), QStringLiteral("EF"));
}

void TestRawValueKeeper::destroyedWidget() {
    RawValueKeeper keeper;
    auto* spin = new QSpinBox;
    keeper.fromDevice(spin, QStringLiteral("7"), [&] { spin->setValue(7); });
    QVERIFY(keeper.holds(spin));
    delete spin;
    QVERIFY(!keeper.holds(spin));
}

UWB_TEST_MAIN(TestRawValueKeeper)
#include "tst_rawvaluekeeper.moc"
