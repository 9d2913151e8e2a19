// The keeper of reported values that a settings field cannot show as they are: what a write
// sends for each kind of field, after a reply, untouched and after the user changed it.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

#include "DeoRawValueKeeper.h"
#include "testsupport.h"

class TestDeoRawValueKeeper : public QObject {
    Q_OBJECT

private slots:
    void spinBox_data();
    void spinBox();
    void doubleSpinBox_data();
    void doubleSpinBox();
    void checkBox_data();
    void checkBox();
    void comboBox_data();
    void comboBox();
    void laterFittingReplyForgets();
    void goneFieldWritesNothingKept();
};

// A spin box of -1 to 255 (a device id): values it clamps are written back as reported.
void TestDeoRawValueKeeper::spinBox_data() {
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("fits") << qint64(42) << 42 << "42";
    QTest::newRow("minimum") << qint64(-1) << -1 << "-1";
    QTest::newRow("above the range") << qint64(300) << 255 << "300";
    QTest::newRow("below the range") << qint64(-5) << -1 << "-5";
    QTest::newRow("past int") << qint64(5000000000LL) << 255 << "5000000000";
}

void TestDeoRawValueKeeper::spinBox() {
    QFETCH(qint64, reported);
    QFETCH(int, shown);
    QFETCH(QString, written);
    QSpinBox box;
    box.setRange(-1, 255);
    DeoRawValueKeeper keeper;
    keeper.setSpin(&box, reported);
    QCOMPARE(box.value(), shown);
    QCOMPARE(keeper.spinText(&box), written);
    QCOMPARE(keeper.holdsRaw(&box), written != QString::number(shown));
    // The user's own value wins, also when it equals the clamped one again later.
    box.setValue(7);
    QCOMPARE(keeper.spinText(&box), QStringLiteral("7"));
    box.setValue(shown);
    QCOMPARE(keeper.spinText(&box), written);
}

// A distance field of 0.00 to 99.99: clamped or rounded values go back as reported.
void TestDeoRawValueKeeper::doubleSpinBox_data() {
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("fits") << 2.5 << 2.5 << "2.5";
    QTest::newRow("clamped") << 150.0 << 99.99 << "150";
    QTest::newRow("rounded") << 3.456 << 3.46 << "3.456";
    QTest::newRow("negative") << -1.0 << 0.0 << "-1";
}

void TestDeoRawValueKeeper::doubleSpinBox() {
    QFETCH(double, reported);
    QFETCH(double, shown);
    QFETCH(QString, written);
    QDoubleSpinBox box;
    DeoRawValueKeeper keeper;
    const auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    keeper.setDoubleSpin(&box, reported, g6(reported));
    QCOMPARE(box.value(), shown);
    QCOMPARE(keeper.doubleSpinText(&box, g6), written);
    box.setValue(1.25);
    QCOMPARE(keeper.doubleSpinText(&box, g6), QStringLiteral("1.25"));
}

void TestDeoRawValueKeeper::checkBox_data() {
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("afterToggle");
    QTest::newRow("0") << qint64(0) << false << "0" << "1";
    QTest::newRow("1") << qint64(1) << true << "1" << "0";
    QTest::newRow("2") << qint64(2) << true << "2" << "0";
    QTest::newRow("-1") << qint64(-1) << true << "-1" << "0";
}

void TestDeoRawValueKeeper::checkBox() {
    QFETCH(qint64, reported);
    QFETCH(bool, checked);
    QFETCH(QString, written);
    QFETCH(QString, afterToggle);
    QCheckBox box;
    DeoRawValueKeeper keeper;
    keeper.setCheck(&box, reported);
    QCOMPARE(box.isChecked(), checked);
    QCOMPARE(keeper.checkText(&box), written);
    box.toggle();
    QCOMPARE(keeper.checkText(&box), afterToggle);
}

// A capacity combo of 10, 25, 50 and 100 showing 50: a capacity it lacks keeps the selection.
void TestDeoRawValueKeeper::comboBox_data() {
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("an item") << "25" << "25" << "25";
    QTest::newRow("no item") << "30" << "50" << "30";
}

void TestDeoRawValueKeeper::comboBox() {
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QComboBox box;
    box.addItems({"10", "25", "50", "100"});
    box.setCurrentIndex(2);
    DeoRawValueKeeper keeper;
    keeper.setComboText(&box, reported);
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(keeper.comboText(&box), written);
    box.setCurrentIndex(0);
    QCOMPARE(keeper.comboText(&box), QStringLiteral("10"));
}

// A second reply the field can show replaces the kept value.
void TestDeoRawValueKeeper::laterFittingReplyForgets() {
    QSpinBox spin;
    spin.setRange(0, 65536);
    QComboBox combo;
    combo.addItems({"10", "25", "50", "100"});
    DeoRawValueKeeper keeper;
    keeper.setSpin(&spin, 70000);
    keeper.setComboText(&combo, "30");
    QCOMPARE(keeper.spinText(&spin), QStringLiteral("70000"));
    QCOMPARE(keeper.comboText(&combo), QStringLiteral("30"));
    keeper.setSpin(&spin, 65536);
    keeper.setComboText(&combo, "10");
    QCOMPARE(keeper.spinText(&spin), QStringLiteral("65536"));
    QCOMPARE(keeper.comboText(&combo), QStringLiteral("10"));
    QVERIFY(!keeper.holdsRaw(&spin));
}

// A field deleted after its reply leaves nothing behind that a new field at its address could pick up.
void TestDeoRawValueKeeper::goneFieldWritesNothingKept() {
    DeoRawValueKeeper keeper;
    auto* spin = new QSpinBox;
    spin->setRange(0, 10);
    keeper.setSpin(spin, 99);
    QVERIFY(keeper.holdsRaw(spin));
    const QWidget* address = spin;
    delete spin;
    QVERIFY(!keeper.holdsRaw(address));
}

UWB_TEST_MAIN(TestDeoRawValueKeeper)
#include "tst_deorawvaluekeeper.moc"
