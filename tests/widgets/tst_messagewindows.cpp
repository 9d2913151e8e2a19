// The message window, the About box and the help window: what the user sees, how each closes,
// and that only the help window keeps the application running.
#include "About.h"
#include "CMessageBox.h"
#include "Guide.h"
#include "testsupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Collects every visible CMessageBox among the application's top-level windows, in the order
// topLevelWidgets() gives them rather than the order they were created; hidden boxes and other
// windows are skipped.
QList<CMessageBox*> openMessages() {
    QList<CMessageBox*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CMessageBox*>(w); box && box->isVisible())
            result << box;
    return result;
}

QString labelText(QWidget* w, const char* name) {
    return w->findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

class MessageWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void messageShowsItselfAndClosesByEitherButton_data();
    void messageShowsItselfAndClosesByEitherButton();
    void twoMessagesTwoWindows();
    void onlyCountingWindowsKeepTheApplication();
    void aboutShowsVersionAndEachClosesOnItsOwn();
    void guidePagesFollowTheRadioButtons();
};

// Each row names one of the message window's two buttons by object name, so the test body runs
// once for each button.
void MessageWindowsTest::messageShowsItselfAndClosesByEitherButton_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("confirm") << QStringLiteral("pushButton");
    QTest::newRow("close") << QStringLiteral("pushButton_2");
}

void MessageWindowsTest::messageShowsItselfAndClosesByEitherButton() {
    QFETCH(QString, button);
    const QString text = QStringLiteral(" 校准参数已生成,验证是否写入基站.\n   第一步:[读取所有参数]\n   第二步:[保存所有参数]");
    // No show() call follows, so the next check passes only if the constructor shows the window
    // itself; the QPointer turns null once the window is deleted.
    QPointer<CMessageBox> box = new CMessageBox(QStringLiteral(" 提示"), text, nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(testsupport::waitExposed(box));
    QCOMPARE(labelText(box, "label_4"), QStringLiteral(" 提示"));
    QCOMPARE(labelText(box, "label_5"), text);
    // Lines break at the line feeds only: a long line is not wrapped.
    QVERIFY(!box->findChild<QLabel*>(QStringLiteral("label_5"))->wordWrap());
    // An exact comparison: a frameless top-level window with no other flags set.
    QCOMPARE(box->windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint | Qt::Window));
    QVERIFY(!box->testAttribute(Qt::WA_QuitOnClose));

    QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    // The pointer becomes null only on deletion, so clicking either button must destroy the
    // window, not merely hide it.
    UWB_TRY_VERIFY(box.isNull());
}

void MessageWindowsTest::twoMessagesTwoWindows() {
    new CMessageBox(QStringLiteral(" 提示"), QStringLiteral("坐标系参数导入成功!!!!"), nullptr);
    new CMessageBox(QStringLiteral(" 提示"), QStringLiteral("图标参数导入成功!!!!"), nullptr);
    // Exactly two boxes must be visible; which one counts as first depends on the top-level widget
    // order, and the test does not rely on it.
    QList<CMessageBox*> boxes = openMessages();
    QCOMPARE(boxes.size(), 2);
    QPointer<CMessageBox> first = boxes.at(0);
    QPointer<CMessageBox> second = boxes.at(1);
    // Calling close() alone must lead to deletion, and the other box must stay open.
    first->close();
    UWB_TRY_VERIFY(first.isNull());
    QVERIFY(second && second->isVisible());
    second->close();
    UWB_TRY_VERIFY(second.isNull());
}

// The application quits when the last window that counts for quitting closes: message windows
// and About boxes do not count, the help window does. Quitting is observed on a real event loop.
void MessageWindowsTest::onlyCountingWindowsKeepTheApplication() {
    // If the application never quits, the guard ends exec() with 99, so the comparison with 0
    // fails instead of the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });

    QWidget view;
    view.setAttribute(Qt::WA_QuitOnClose, true);
    view.show();
    // Only the view has WA_QuitOnClose set here; the message box and About box are the windows
    // that must not keep the loop running.
    QPointer<CMessageBox> box = new CMessageBox(QStringLiteral(" 提示"), QStringLiteral("x"), nullptr);
    QPointer<About> about = new About(nullptr);
    about->show();
    // The close is queued with a zero delay so that it happens inside exec(), once the event loop
    // is running.
    QTimer::singleShot(0, &view, &QWidget::close);
    guard.start(testsupport::kEventWaitMs);
    QCOMPARE(QApplication::exec(), 0);
    // Quitting may take the open message and About windows with it; close what is left.
    if (box)
        box->close();
    if (about)
        about->close();
    UWB_TRY_VERIFY(box.isNull() && about.isNull());

    // In the second half the Guide counts for quitting, so closing the view must leave the loop
    // running until the Guide closes 100 ms later.
    Guide guide;
    view.show();
    guide.show();
    bool runningAfterViewClosed = false;
    QTimer::singleShot(0, &view, &QWidget::close);
    // The flag is set only if the loop is still running after the view has closed; guide.close()
    // then ends exec() with 0.
    QTimer::singleShot(100, &guide, [&] {
        runningAfterViewClosed = true;
        guide.close();
    });
    guard.start(testsupport::kEventWaitMs);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(runningAfterViewClosed);
}

void MessageWindowsTest::aboutShowsVersionAndEachClosesOnItsOwn() {
    QPointer<About> a = new About(nullptr);
    QPointer<About> b = new About(nullptr);
    // Unlike CMessageBox, About does not show itself when constructed.
    QVERIFY(!a->isVisible()); // the menu bar shows it
    a->show();
    b->show();
    QCOMPARE(labelText(a, "label_6"), QStringLiteral("v3.6.3"));
    QVERIFY(a->windowFlags() & Qt::FramelessWindowHint);

    QTest::mouseClick(a->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    UWB_TRY_VERIFY(a.isNull());
    // Closing one About box leaves the other open.
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
    UWB_TRY_VERIFY(b.isNull());
}

void MessageWindowsTest::guidePagesFollowTheRadioButtons() {
    // The Guide is a stack object that is reopened after close(), so closing it must hide the
    // window and not delete it.
    Guide guide;
    guide.show();
    QVERIFY(testsupport::waitExposed(&guide));
    auto* stack = guide.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    // Reads the first label of whichever page is current.
    auto currentText = [stack] { return stack->currentWidget()->findChild<QLabel*>()->text(); };
    QCOMPARE(currentText(), QStringLiteral("111"));
    QVERIFY(guide.findChild<QRadioButton*>(QStringLiteral("radioButton"))->isChecked());

    const QStringList names = {"radioButton_2", "radioButton_3", "radioButton_4",
                               "radioButton_5", "radioButton_6", "radioButton"};
    const QStringList pages = {"222", "333", "444", "555", "666", "111"};
    // names[i] pairs with pages[i]: for example, i=0 clicks radioButton_2 and expects page "222";
    // the last step returns to the first page, "111".
    for (int i = 0; i < names.size(); ++i) {
        QTest::mouseClick(guide.findChild<QRadioButton*>(names.at(i)), Qt::LeftButton);
        QCOMPARE(currentText(), pages.at(i));
    }

    // After selecting page six, closing and reopening the window must keep that page current
    // rather than reset it to "111".
    QTest::mouseClick(guide.findChild<QRadioButton*>(QStringLiteral("radioButton_6")), Qt::LeftButton);
    guide.close();
    QVERIFY(!guide.isVisible());
    guide.show();
    QCOMPARE(currentText(), QStringLiteral("666"));
}

UWB_TEST_MAIN(MessageWindowsTest)
#include "tst_messagewindows.moc"
