// The keeper of device values: a write carries back what the device reported for every field the
// user has not edited since, also where the widget clamped, rounded or could not show it; a field
// the user edited sends what it shows, also when the edit ends on the value it showed before.
// Only the program's own fills (inside a Filling scope) leave the kept value in place.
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

// One kind of field: a widget, how the device's value is shown in it, an edit through the widget
// that ends on the value it shows, and how a write reads it.
struct Field {
    std::unique_ptr<QWidget> widget;
    std::function<void(const QString&)> show;
    std::function<void()> editBack;
    std::function<QString()> value;
};

// Replaces the text of a box by typing, as a user selecting all and typing over it.
void typeOver(QWidget* w, const QString& text) {
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

Field makeField(const QString& kind) {
    Field f;
    if (kind == QLatin1String("spin")) {
        auto* w = new QSpinBox;
        w->setRange(0, 120);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toInt()); };
        f.editBack = [w] { typeOver(w, QString::number(w->value())); };
        f.value = [w] { return QString::number(w->value()); };
    } else if (kind == QLatin1String("double")) {
        auto* w = new QDoubleSpinBox;
        w->setDecimals(3);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toDouble()); };
        f.editBack = [w] { typeOver(w, QString::number(w->value(), 'f', 3)); };
        f.value = [w] { return QString::number(w->value(), 'f', 3); };
    } else if (kind == QLatin1String("combo") || kind == QLatin1String("editable combo")) {
        auto* w = new QComboBox;
        w->addItems({QStringLiteral("10"), QStringLiteral("20")});
        w->setEditable(kind == QLatin1String("editable combo"));
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setCurrentText(v); };
        if (w->isEditable()) {
            f.editBack = [w] { typeOver(w->lineEdit(), w->currentText()); };
        } else {
            // The next item by the keyboard, then back to the one shown.
            f.editBack = [w] {
                QTest::keyClick(w, Qt::Key_Down);
                QTest::keyClick(w, Qt::Key_Up);
            };
        }
        f.value = [w] { return w->currentText(); };
    } else if (kind == QLatin1String("line")) {
        auto* w = new QLineEdit;
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setText(v.toUpper()); };
        f.editBack = [w] { typeOver(w, w->text()); };
        f.value = [w] { return w->text(); };
    } else if (kind == QLatin1String("check")) {
        auto* w = new QCheckBox;
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setChecked(v.toInt() != 0); };
        f.editBack = [w] {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        };
        f.value = [w] { return w->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    } else {
        auto* w = new QSlider(Qt::Horizontal);
        w->setRange(0, 10);
        f.widget.reset(w);
        f.show = [w](const QString& v) { w->setValue(v.toInt()); };
        f.editBack = [w] {
            QTest::keyClick(w, Qt::Key_Right);
            QTest::keyClick(w, Qt::Key_Left);
        };
        f.value = [w] { return QString::number(w->value()); };
    }
    return f;
}

// A reply's value put into the field as the program fills it.
void fill(Field& f, RawValueKeeper& keeper, const QString& device) {
    const RawValueKeeper::Filling filling;
    f.show(device);
    keeper.keep(f.widget.get(), device);
}

} // namespace

class TestRawValueKeeper : public QObject {
    Q_OBJECT

private slots:
    void keptUntilEdited_data();
    void keptUntilEdited();
    void programChanges_data();
    void programChanges();
    void setSpin_data();
    void setSpin();
    void setDoubleSpin_data();
    void setDoubleSpin();
    void setCheck_data();
    void setCheck();
    void setComboText_data();
    void setComboText();
    void laterReplyReplaces();
    void withoutReplyOwnValue();
    void goneWidget();
    void realTexts_data();
    void realTexts();
};

void TestRawValueKeeper::keptUntilEdited_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("shown"); // what the widget shows of it
    QTest::newRow("spin box clamps") << "spin" << "150" << "120";
    QTest::newRow("spin box in range") << "spin" << "30" << "30";
    QTest::newRow("decimal box rounds") << "double" << "0.0036" << "0.004";
    QTest::newRow("combo box lacks the item") << "combo" << "40" << "10";
    QTest::newRow("editable combo box, typed text") << "editable combo" << "20" << "20";
    QTest::newRow("line edit upper-cases") << "line" << "abcd" << "ABCD";
    QTest::newRow("check box flattens") << "check" << "2" << "1";
    QTest::newRow("slider clamps") << "slider" << "-3" << "0";
}

// Untouched: the device's text. Edited through the widget by keyboard or mouse, even back to what
// it showed: the widget's value, until the next reply.
void TestRawValueKeeper::keptUntilEdited() {
    QFETCH(QString, kind);
    QFETCH(QString, device);
    QFETCH(QString, shown);
    RawValueKeeper keeper;
    Field f = makeField(kind);
    QWidget* w = f.widget.get();
    w->show();
    QVERIFY(testsupport::waitExposed(w));
    QCOMPARE(keeper.toDevice(w, f.value()), f.value()); // nothing read yet
    fill(f, keeper, device);
    QCOMPARE(f.value(), shown);
    QVERIFY(keeper.holds(w));
    QCOMPARE(keeper.toDevice(w, f.value()), device);

    f.editBack();
    QCOMPARE(f.value(), shown);
    QVERIFY(!keeper.holds(w));
    QCOMPARE(keeper.toDevice(w, f.value()), shown);

    fill(f, keeper, device);
    QCOMPARE(keeper.toDevice(w, f.value()), device);
}

void TestRawValueKeeper::programChanges_data() {
    QTest::addColumn<bool>("filling");
    QTest::newRow("inside a fill: kept") << true;
    QTest::newRow("outside a fill: released") << false;
}

// The program changing a kept field: its own fill (a later reply's other fields, a language switch
// putting texts back) keeps the device's value; any other change releases it, also one that
// comes back to the value shown.
void TestRawValueKeeper::programChanges() {
    QFETCH(bool, filling);
    QSpinBox spin;
    spin.setRange(0, 255);
    QComboBox combo;
    combo.addItems({"10", "25", "50", "100"});
    combo.setCurrentIndex(2);
    QLineEdit line;
    RawValueKeeper keeper;
    keeper.setSpin(&spin, 300);
    keeper.setComboText(&combo, "30");
    line.setText("AB");
    keeper.keep(&line, "ab");
    {
        std::unique_ptr<RawValueKeeper::Filling> scope;
        if (filling)
            scope = std::make_unique<RawValueKeeper::Filling>();
        QCOMPARE(RawValueKeeper::filling(), filling);
        spin.setValue(254);
        spin.setValue(255);
        combo.setCurrentIndex(1);
        combo.setCurrentIndex(2);
        line.setText("AB2");
        line.setText("AB");
    }
    QVERIFY(!RawValueKeeper::filling());
    QCOMPARE(keeper.toDevice(&spin, QString::number(spin.value())), filling ? QString("300") : QString("255"));
    QCOMPARE(keeper.toDevice(&combo, combo.currentText()), filling ? QString("30") : QString("50"));
    QCOMPARE(keeper.toDevice(&line, line.text()), filling ? QString("ab") : QString("AB"));
}

// A spin box of -1 to 255 (a device id): values it clamps are written back as reported.
void TestRawValueKeeper::setSpin_data() {
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("fits") << qint64(42) << 42 << "42";
    QTest::newRow("minimum") << qint64(-1) << -1 << "-1";
    QTest::newRow("above the range") << qint64(300) << 255 << "300";
    QTest::newRow("below the range") << qint64(-5) << -1 << "-5";
    QTest::newRow("past int") << qint64(5000000000LL) << 255 << "5000000000";
}

void TestRawValueKeeper::setSpin() {
    QFETCH(qint64, reported);
    QFETCH(int, shown);
    QFETCH(QString, written);
    QSpinBox box;
    box.setRange(-1, 255);
    RawValueKeeper keeper;
    keeper.setSpin(&box, reported);
    QCOMPARE(box.value(), shown);
    const auto own = [&box] { return QString::number(box.value()); };
    QCOMPARE(keeper.toDevice(&box, own()), written);
    // A value the box shows as it came is not kept.
    QCOMPARE(keeper.holds(&box), written != QString::number(shown));
    // The user's own value wins, also set back to the one shown.
    box.setValue(7);
    QCOMPARE(keeper.toDevice(&box, own()), QStringLiteral("7"));
    box.setValue(shown);
    QCOMPARE(keeper.toDevice(&box, own()), QString::number(shown));
}

// A distance field of 0.00 to 99.99: clamped or rounded values go back as reported; a value that
// fits at single precision (the devices' own) is not kept.
void TestRawValueKeeper::setDoubleSpin_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("reported");
    QTest::addColumn<QString>("raw"); // as the reply's page writes it; empty: the exact text
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("fits") << 2 << 2.5 << "2.5" << 2.5 << "2.5";
    QTest::newRow("clamped") << 2 << 150.0 << "150" << 99.99 << "150";
    QTest::newRow("rounded") << 2 << 3.456 << "3.456" << 3.46 << "3.456";
    QTest::newRow("negative") << 2 << -1.0 << "-1" << 0.0 << "-1";
    QTest::newRow("single precision fits") << 3 << double(0.1f) << "" << 0.1 << "0.1";
    QTest::newRow("rounded, exact text") << 3 << 0.0126 << "" << 0.013 << "0.0126";
}

void TestRawValueKeeper::setDoubleSpin() {
    QFETCH(int, decimals);
    QFETCH(double, reported);
    QFETCH(QString, raw);
    QFETCH(double, shown);
    QFETCH(QString, written);
    QDoubleSpinBox box;
    box.setDecimals(decimals);
    RawValueKeeper keeper;
    const auto own = [&box] { return RawValueKeeper::realText(box.value()); };
    keeper.setDoubleSpin(&box, reported, raw);
    QCOMPARE(box.value(), shown);
    QCOMPARE(keeper.toDevice(&box, own()), written);
    QCOMPARE(keeper.holds(&box), float(shown) != float(reported));
    box.setValue(1.25);
    QCOMPARE(keeper.toDevice(&box, own()), QStringLiteral("1.25"));
}

void TestRawValueKeeper::setCheck_data() {
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("afterToggle");
    QTest::newRow("0") << qint64(0) << false << "0" << "1";
    QTest::newRow("1") << qint64(1) << true << "1" << "0";
    QTest::newRow("2") << qint64(2) << true << "2" << "0";
    QTest::newRow("-1") << qint64(-1) << true << "-1" << "0";
}

void TestRawValueKeeper::setCheck() {
    QFETCH(qint64, reported);
    QFETCH(bool, checked);
    QFETCH(QString, written);
    QFETCH(QString, afterToggle);
    QCheckBox box;
    RawValueKeeper keeper;
    const auto own = [&box] { return box.isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    keeper.setCheck(&box, reported);
    QCOMPARE(box.isChecked(), checked);
    QCOMPARE(keeper.toDevice(&box, own()), written);
    box.toggle();
    QCOMPARE(keeper.toDevice(&box, own()), afterToggle);
}

// A capacity combo of 10, 25, 50 and 100 showing 50: a capacity it lacks keeps the selection.
void TestRawValueKeeper::setComboText_data() {
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("an item") << "25" << "25" << "25";
    QTest::newRow("no item") << "30" << "50" << "30";
}

void TestRawValueKeeper::setComboText() {
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QComboBox box;
    box.addItems({"10", "25", "50", "100"});
    box.setCurrentIndex(2);
    RawValueKeeper keeper;
    keeper.setComboText(&box, reported);
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(keeper.toDevice(&box, box.currentText()), written);
    box.setCurrentIndex(0);
    QCOMPARE(keeper.toDevice(&box, box.currentText()), QStringLiteral("10"));
}

// A later reply replaces what an earlier one left: a value that fits now makes the keeper forget
// the field, one that does not replaces the kept text.
void TestRawValueKeeper::laterReplyReplaces() {
    QSpinBox spin;
    spin.setRange(0, 65536);
    QComboBox combo;
    combo.addItems({"10", "25", "50", "100"});
    RawValueKeeper keeper;
    keeper.setSpin(&spin, 70000);
    keeper.setComboText(&combo, "30");
    QCOMPARE(keeper.toDevice(&spin, QString::number(spin.value())), QStringLiteral("70000"));
    QCOMPARE(keeper.toDevice(&combo, combo.currentText()), QStringLiteral("30"));
    keeper.setSpin(&spin, 65536);
    keeper.setComboText(&combo, "10");
    QCOMPARE(keeper.toDevice(&spin, QString::number(spin.value())), QStringLiteral("65536"));
    QCOMPARE(keeper.toDevice(&combo, combo.currentText()), QStringLiteral("10"));
    QVERIFY(!keeper.holds(&spin));

    QSpinBox other;
    other.setRange(10, 1000);
    {
        const RawValueKeeper::Filling filling;
        other.setValue(5);
        keeper.keep(&other, QStringLiteral("5"));
    }
    {
        const RawValueKeeper::Filling filling;
        other.setValue(2000);
        keeper.keep(&other, QStringLiteral("2000"));
    }
    QCOMPARE(keeper.toDevice(&other, QStringLiteral("1000")), QStringLiteral("2000"));
}

// Nothing read, forgotten or cleared: a field sends its own value.
void TestRawValueKeeper::withoutReplyOwnValue() {
    QSpinBox spin;
    spin.setRange(-1, 3);
    QLineEdit edit;
    RawValueKeeper keeper;
    QCOMPARE(keeper.toDevice(&spin, QStringLiteral("0")), QStringLiteral("0"));
    keeper.setSpin(&spin, 9);
    keeper.forget(&spin);
    QCOMPARE(keeper.toDevice(&spin, QStringLiteral("3")), QStringLiteral("3"));
    edit.setText(QStringLiteral("EF"));
    keeper.keep(&edit, QStringLiteral("ef"));
    keeper.setSpin(&spin, 9);
    keeper.clear();
    QCOMPARE(keeper.toDevice(&edit, edit.text()), QStringLiteral("EF"));
    QCOMPARE(keeper.toDevice(&spin, QStringLiteral("3")), QStringLiteral("3"));
}

// A widget deleted after its reply leaves nothing behind that a new widget at its address could
// pick up; no widget at all has nothing kept.
void TestRawValueKeeper::goneWidget() {
    RawValueKeeper keeper;
    auto* spin = new QSpinBox;
    spin->setRange(0, 10);
    keeper.setSpin(spin, 99);
    QVERIFY(keeper.holds(spin));
    const QWidget* address = spin;
    delete spin;
    QVERIFY(!keeper.holds(address));
    QCOMPARE(keeper.toDevice(address, QStringLiteral("x")), QStringLiteral("x"));
    keeper.keep(nullptr, QStringLiteral("1"));
    QCOMPARE(keeper.toDevice(nullptr, QStringLiteral("x")), QStringLiteral("x"));
}

// Reals as the commands write them, and the shortest text that reads back as the same number.
void TestRawValueKeeper::realTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("real, six digits") << RawValueKeeper::realText(0.0180000001) << "0.018";
    QTest::newRow("real, whole") << RawValueKeeper::realText(1.0) << "1";
    QTest::newRow("real, negative") << RawValueKeeper::realText(-12.5) << "-12.5";
    QTest::newRow("exact float") << RawValueKeeper::exactText(0.1f) << "0.1";
    QTest::newRow("exact float, past six digits") << RawValueKeeper::exactText(1.2345678f) << "1.2345678";
    QTest::newRow("exact double") << RawValueKeeper::exactText(0.1234567890123) << "0.1234567890123";
}

void TestRawValueKeeper::realTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

UWB_TEST_MAIN(TestRawValueKeeper)
#include "tst_rawvaluekeeper.moc"
