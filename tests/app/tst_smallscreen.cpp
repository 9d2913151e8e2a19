// On a small screen (1024 by 600) every view opens with its whole title bar on the screen, so it
// can be moved, maximised and closed. CTest runs this program on an X server of that size.
#include <QtTest>

#include <QGuiApplication>
#include <QScreen>

#include "Loc_CoreLayor.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void titleBarOnScreen_data();
    void titleBarOnScreen();
};

void TestSmallScreen::titleBarOnScreen_data() {
    QTest::addColumn<int>("view");
    const char* names[] = {"s_twr", "m_twr", "s_aoa", "m_aoa", "t_deo", "m_zara", "s_zara"};
    for (int i = 0; i < 7; ++i)
        QTest::newRow(names[i]) << i;
}

void TestSmallScreen::titleBarOnScreen() {
    QFETCH(int, view);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.width() > 1024 || area.height() > 600)
        QSKIP("needs a screen of at most 1024 by 600");
    testsupport::ServicesFixture services(testsupport::ServicesFixture::Client);
    std::unique_ptr<ProductView> w;
    switch (view) {
    case 0: w.reset(new s_twrView); break;
    case 1: w.reset(new m_twrView); break;
    case 2: w.reset(new s_aoaView); break;
    case 3: w.reset(new m_aoaView); break;
    case 4: w.reset(new t_deoView); break;
    case 5: w.reset(new m_zaraView); break;
    default: w.reset(new s_zaraView); break;
    }
    w->showView();
    QVERIFY(testsupport::waitExposed(w.get()));
    Title* title = w->findChild<Title*>();
    QVERIFY(title);
    const QRect bar(title->mapToGlobal(QPoint(0, 0)), title->size());
    QVERIFY2(area.contains(bar), qPrintable(QStringLiteral("title bar %1,%2 %3x%4 outside %5x%6")
                                                .arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())
                                                .arg(area.width()).arg(area.height())));
}

UWB_TEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
