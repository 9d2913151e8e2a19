// Title bar: button sets, the maximise/restore cycle on a real window, dragging, and the
// arithmetic that brings a window back onto the screen it is on now.
#include "Title.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A frameless window carrying a bar, attached the way every window of the program does it.
struct BarWindow {
    // Frameless, so the cases drive the window only through the bar, as the program's windows are
    // driven.
    QWidget window;
    // Made with `window` as its Qt parent, so it goes when the window does; the layout keeps it
    // along the top above a stretch.
    Title* bar;
    // With `attach` false the bar is never given a window to act on, which
    // barWithoutWindowOnlySwitchesButtons relies on.
    explicit BarWindow(ButtonType type = MIN_MAX_BUTTON, bool attach = true) {
        window.setWindowFlags(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        bar = new Title(&window);
        layout->addWidget(bar);
        layout->addStretch();
        bar->setTitleContent(QStringLiteral(" Brenlow[TWR v3.6.3]"));
        bar->setButtonType(type);
        if (attach)
            bar->setAttachedWindow(&window);
    }
    // Finds a bar button by its object name; findChild yields null when no button has that name,
    // and callers dereference it at once.
    QPushButton* button(const char* name) { return bar->findChild<QPushButton*>(QLatin1String(name)); }
};

// Sends a synthetic mouse event straight to `target` with sendEvent, so it is handled before this
// returns and the real cursor never moves; the global point is mapped into the target's own
// coordinates.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& global) {
    const QPoint local = target->mapFromGlobal(global);
    // As Qt reports it: after a release no button is held, while during a press, double-click or
    // move the given one is. A move has no button of its own that caused it, so the event's button
    // is NoButton for moves.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent ev(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
}

} // namespace

class TitleTest : public QObject {
    Q_OBJECT

private slots:
    void restoreRect_data();
    void restoreRect();
    void buttonSets_data();
    void buttonSets();
    void maximiseAndRestore();
    void barWithoutWindowOnlySwitchesButtons();
    void doubleClick_data();
    void doubleClick();
    void dragMovesWindowWithAnyButton();
    void noDragWhileMaximised();
    void closeButtonClosesWindow();
    void minimiseButtonMinimises();
};

// Each row: the remembered top-left and size, the screen's full and available geometry, and the
// rectangle expected back.
void TitleTest::restoreRect_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("full");
    QTest::addColumn<QRect>("avail");
    QTest::addColumn<QRect>("expected");

    // The same 1920 by 1080 screen twice: whole, and less 40 rows at the bottom for the available
    // area.
    const QRect hd(0, 0, 1920, 1080);
    const QRect hdTaskbar(0, 0, 1920, 1040);
    QTest::newRow("top-left on screen") << QPoint(100, 100) << QSize(800, 600) << hd << hdTaskbar
                                        << QRect(100, 100, 800, 600);
    QTest::newRow("partly off screen, top-left on it: unchanged")
        << QPoint(1800, 1000) << QSize(800, 600) << hd << hdTaskbar << QRect(1800, 1000, 800, 600);
    // Whether to move is judged against the full geometry: y 1079 is below the available area's
    // last row, 1039, yet nothing moves.
    QTest::newRow("top-left on the last pixel: unchanged")
        << QPoint(1919, 1079) << QSize(400, 300) << hd << hdTaskbar << QRect(1919, 1079, 400, 300);
    // From a screen to the right: x maps to 1.5 widths, then the right edge is pulled in.
    QTest::newRow("from the right, clamped to the right edge")
        << QPoint(2880, 540) << QSize(400, 300) << hd << hdTaskbar << QRect(1519, 520, 400, 300);
    // Extent of the available geometry, origin of the full one; negative x truncates toward zero.
    QTest::newRow("screen left of the primary, truncation toward zero")
        << QPoint(-1000, 2000) << QSize(300, 200) << QRect(-1280, 0, 1280, 1024) << QRect(-1280, 0, 1000, 1024)
        << QRect(-1061, 823, 300, 200);
    // Both coordinates come before the available area, so the rectangle is placed at its left 0
    // and top 40.
    QTest::newRow("above and left, clamped to the top bar")
        << QPoint(-500, -300) << QSize(400, 300) << hd << QRect(0, 40, 1920, 1040) << QRect(0, 40, 400, 300);
    // Here -81 is the available right edge 1919 minus the width 2000, and -161 is 1039 minus 1200:
    // the far-edge clamp decides when both cannot hold.
    QTest::newRow("larger than the area: far edges inside, near edges outside")
        << QPoint(3000, 100) << QSize(2000, 1200) << hd << hdTaskbar << QRect(-81, -161, 2000, 1200);
}

// Worked through the row from a screen to the left: x is 280 of the full width 1280 along, so 280
// × 1000 / 1280 = 218.75 of the available width, and -1280 + 218.75 = -1061.25 truncates to -1061;
// y is pulled in to 1023 − 200 = 823.
void TitleTest::restoreRect() {
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QRect, full);
    QFETCH(QRect, avail);
    QFETCH(QRect, expected);
    QCOMPARE(Title::adjustedRestoreRect(pos, size, full, avail), expected);
}

// Each row lists the types set in turn and, for min, restore, max and close, whether that button
// shows afterwards.
void TitleTest::buttonSets_data() {
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<bool>>("shown"); // min, restore, max, close

    // Until a type is set a bar shows all four buttons, restore included.
    QTest::newRow("not set yet: all four") << QList<int>{} << QList<bool>{true, true, true, true};
    QTest::newRow("MIN_BUTTON") << QList<int>{MIN_BUTTON} << QList<bool>{true, false, false, true};
    QTest::newRow("MIN_MAX_BUTTON") << QList<int>{MIN_MAX_BUTTON} << QList<bool>{true, false, true, true};
    QTest::newRow("ONLY_CLOSE_BUTTON") << QList<int>{ONLY_CLOSE_BUTTON} << QList<bool>{false, false, false, true};
    QTest::newRow("unknown value hides nothing") << QList<int>{7} << QList<bool>{true, true, true, true};
    // Setting a type only hides buttons: MIN_MAX_BUTTON after ONLY_CLOSE_BUTTON leaves min and max
    // hidden.
    QTest::newRow("a later set never shows a button")
        << QList<int>{ONLY_CLOSE_BUTTON, MIN_MAX_BUTTON} << QList<bool>{false, false, false, true};
}

void TitleTest::buttonSets() {
    QFETCH(QList<int>, types);
    QFETCH(QList<bool>, shown);
    // Never shown, which is why the check reads isHidden: isVisible is false for every button of
    // an unshown bar.
    Title bar;
    for (int t : types)
        bar.setButtonType(ButtonType(t));
    // In the order of the `shown` column.
    const char* names[] = {"titleMin", "titleRestore", "titleMax", "titleClose"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(!bar.findChild<QPushButton*>(QLatin1String(names[i]))->isHidden(), shown.at(i));
}

// Maximising sets the window's geometry to its screen's available area and leaves the window state
// alone; restoring gives back the geometry from before.
void TitleTest::maximiseAndRestore() {
    BarWindow w;
    w.window.setGeometry(120, 90, 420, 260);
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    // Read after the window is exposed, since the window system may have changed the geometry that
    // was asked for.
    const QRect before = w.window.geometry();
    QScreen* screen = w.window.windowHandle()->screen();
    QVERIFY(screen);

    QSignalSpy maxSpy(w.bar, &Title::signalButtonMaxClicked);
    QTest::mouseClick(w.button("titleMax"), Qt::LeftButton);
    QCOMPARE(maxSpy.count(), 1);
    UWB_TRY_COMPARE(w.window.geometry(), screen->availableGeometry());
    QVERIFY(w.button("titleMax")->isHidden());
    QVERIFY(!w.button("titleRestore")->isHidden());
    QVERIFY(!(w.window.windowState() & Qt::WindowMaximized));

    QSignalSpy restoreSpy(w.bar, &Title::signalButtonRestoreClicked);
    QTest::mouseClick(w.button("titleRestore"), Qt::LeftButton);
    QCOMPARE(restoreSpy.count(), 1);
    UWB_TRY_COMPARE(w.window.geometry(), before);
    QVERIFY(!w.button("titleMax")->isHidden());
    QVERIFY(w.button("titleRestore")->isHidden());
}

// Without an attached window a click still swaps max for restore, but neither it nor a drag
// changes the window's geometry.
void TitleTest::barWithoutWindowOnlySwitchesButtons() {
    BarWindow w(MIN_MAX_BUTTON, /*attach=*/false);
    w.window.setGeometry(50, 60, 300, 200);
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    const QRect before = w.window.geometry();

    QTest::mouseClick(w.button("titleMax"), Qt::LeftButton);
    QVERIFY(w.button("titleMax")->isHidden());
    QVERIFY(!w.button("titleRestore")->isHidden());
    // Lets a queued geometry change arrive, so that the comparison with `before` shows none came.
    QTest::qWait(50);
    QCOMPARE(w.window.geometry(), before);

    // Press, move and release on the bar, 40 pixels down and right: with an attached window this
    // would drag it.
    const QPoint start = w.bar->mapToGlobal(QPoint(5, 5));
    sendMouse(w.bar, QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(w.bar, QEvent::MouseMove, Qt::LeftButton, start + QPoint(40, 40));
    sendMouse(w.bar, QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(40, 40));
    QTest::qWait(50);
    QCOMPARE(w.window.geometry(), before);
}

// Double-clicking the bar maximises only when the bar has a max button.
void TitleTest::doubleClick_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("maximises");
    QTest::newRow("MIN_MAX_BUTTON") << int(MIN_MAX_BUTTON) << true;
    QTest::newRow("MIN_BUTTON") << int(MIN_BUTTON) << false;
    QTest::newRow("ONLY_CLOSE_BUTTON") << int(ONLY_CLOSE_BUTTON) << false;
}

void TitleTest::doubleClick() {
    QFETCH(int, type);
    QFETCH(bool, maximises);
    BarWindow w{ButtonType(type)};
    w.window.setGeometry(80, 70, 360, 240);
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    const QRect before = w.window.geometry();
    const QRect avail = w.window.windowHandle()->screen()->availableGeometry();
    QSignalSpy maxSpy(w.bar, &Title::signalButtonMaxClicked);

    const QPoint at = w.bar->mapToGlobal(QPoint(10, 10));
    // A lone double-click event, with no press or release around it, is all the bar needs.
    sendMouse(w.bar, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    QCOMPARE(maxSpy.count(), maximises ? 1 : 0);
    if (!maximises) {
        QTest::qWait(50);
        QCOMPARE(w.window.geometry(), before);
        return;
    }
    UWB_TRY_COMPARE(w.window.geometry(), avail);
    // Mapped anew: the bar moved with the window when it was maximised, so the old point may no
    // longer lie on it.
    sendMouse(w.bar, QEvent::MouseButtonDblClick, Qt::LeftButton, w.bar->mapToGlobal(QPoint(10, 10)));
    UWB_TRY_COMPARE(w.window.geometry(), before);
}

// A fresh window per button at the same place, so one pass's moves do not carry into the next.
void TitleTest::dragMovesWindowWithAnyButton() {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        BarWindow w;
        w.window.setGeometry(100, 100, 300, 200);
        w.window.show();
        QVERIFY(testsupport::waitExposed(&w.window));
        const QPoint origin = w.window.pos();
        const QPoint start = w.bar->mapToGlobal(QPoint(8, 8));
        sendMouse(w.bar, QEvent::MouseButtonPress, button, start);
        sendMouse(w.bar, QEvent::MouseMove, button, start + QPoint(30, 20));
        sendMouse(w.bar, QEvent::MouseMove, button, start + QPoint(45, 25));
        sendMouse(w.bar, QEvent::MouseButtonRelease, button, start + QPoint(45, 25));
        // The window follows the pointer's whole travel from the press point.
        UWB_TRY_COMPARE(w.window.pos(), origin + QPoint(45, 25));
        // After the release further moves do nothing.
        sendMouse(w.bar, QEvent::MouseMove, Qt::NoButton, start + QPoint(90, 90));
        // Lets any queued move land before the position is checked again.
        QTest::qWait(20);
        QCOMPARE(w.window.pos(), origin + QPoint(45, 25));
    }
}

// Once the window fills the available area, a drag on the bar leaves it there.
void TitleTest::noDragWhileMaximised() {
    BarWindow w;
    w.window.setGeometry(100, 100, 300, 200);
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    QTest::mouseClick(w.button("titleMax"), Qt::LeftButton);
    const QRect avail = w.window.windowHandle()->screen()->availableGeometry();
    UWB_TRY_COMPARE(w.window.geometry(), avail);

    const QPoint start = w.bar->mapToGlobal(QPoint(8, 8));
    sendMouse(w.bar, QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(w.bar, QEvent::MouseMove, Qt::LeftButton, start + QPoint(50, 50));
    sendMouse(w.bar, QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(50, 50));
    QTest::qWait(50);
    QCOMPARE(w.window.geometry(), avail);
}

// Min is clicked first and its signal checked; showNormal brings the window back before close is
// clicked.
void TitleTest::closeButtonClosesWindow() {
    BarWindow w;
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    QSignalSpy minSpy(w.bar, &Title::signalButtonMinClicked);
    QTest::mouseClick(w.button("titleMin"), Qt::LeftButton);
    QCOMPARE(minSpy.count(), 1);
    w.window.showNormal();
    QTest::mouseClick(w.button("titleClose"), Qt::LeftButton);
    UWB_TRY_VERIFY(!w.window.isVisible());
}

void TitleTest::minimiseButtonMinimises() {
    BarWindow w;
    w.window.show();
    QVERIFY(testsupport::waitExposed(&w.window));
    QVERIFY(!w.window.isMinimized());
    QTest::mouseClick(w.button("titleMin"), Qt::LeftButton);
    UWB_TRY_VERIFY(w.window.windowState() & Qt::WindowMinimized);
    QVERIFY(w.window.isMinimized());
    // Minimising is not closing: the window is still there to come back.
    QVERIFY(w.window.isVisible());
    // Brought back so the case does not end with the window minimised.
    w.window.showNormal();
    UWB_TRY_VERIFY(!w.window.isMinimized());
}

UWB_TEST_MAIN(TitleTest)
#include "tst_title.moc"
