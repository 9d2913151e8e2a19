// On small screens, a small laptop's 1024 by 600 and a common laptop's 1366 by 768, every view
// opens with its whole title bar on the screen, so it can be moved, maximised and closed, and
// every page stays usable: the window fits the screen, its pages scroll instead of squeezing
// their spin boxes and combo boxes below their size. CTest runs this program on an X server of
// each size; the checks hold on any screen. With UWB_SHOT_DIR set, every page of every view is
// saved as a picture, to look at.
#include <QtTest>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>

#include "AppFonts.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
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

namespace {

enum ViewKind { STwr, MTwr, SAoa, MAoa, TDeo, MZara, SZara };

// One view of each kind, with the product that makes it use its serial row.
struct ViewRow {
    const char* name;
    ViewKind kind;
    const char* product;
};

const ViewRow kViews[] = {
    {"s_twr", STwr, "TWR系列:Kestro系列(开发板)"},   {"m_twr", MTwr, "Dask模组:TWR应用"},
    {"s_aoa", SAoa, "AOA系列:开发板(验证级产品)"},   {"m_aoa", MAoa, "Dask模组:AOA应用"},
    {"t_deo", TDeo, "DEO系列:Kestro系列(开发板)"}, {"m_zara", MZara, "Dask模组:ZARA应用"},
    {"s_zara", SZara, "ZARA系列:Dask系列"},
};

ProductView* makeView(ViewKind kind) {
    switch (kind) {
    case STwr: return new s_twrView;
    case MTwr: return new m_twrView;
    case SAoa: return new s_aoaView;
    case MAoa: return new m_aoaView;
    case TDeo: return new t_deoView;
    case MZara: return new m_zaraView;
    default: return new s_zaraView;
    }
}

QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The widget's least size as its layout must honour it: its minimum size hint, unless its own
// fixed maximum is smaller.
QSize leastSize(const QWidget* w) { return w->minimumSizeHint().boundedTo(w->maximumSize()); }

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // A test function per language (every row opens a view and goes through all its pages).
    void viewFitsTheScreenInChinese_data() { viewRows("Chinese"); }
    void viewFitsTheScreenInChinese() { viewFitsTheScreen(); }
    void viewFitsTheScreenInEnglish_data() { viewRows("English"); }
    void viewFitsTheScreenInEnglish() { viewFitsTheScreen(); }

private:
    static void viewRows(const char* language);
    void viewFitsTheScreen();
    void checkTwrConsolePage(ProductView* w, QTabWidget* tabs);
    // The view of the row's kind in the row's language, opened as the product would open it.
    ProductView* openView(ViewKind kind, const char* product, const QString& language);

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
    std::unique_ptr<ProductView> m_view;
    QTranslator m_translator;
};

void TestSmallScreen::initTestCase() {
    // The application's fonts and style sheet: they decide the controls' sizes.
    installFontSubstitutes();
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
}

void TestSmallScreen::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>(testsupport::ServicesFixture::Client);
}

void TestSmallScreen::cleanup() {
    m_view.reset();
    m_services.reset();
    m_dir.reset();
    QCoreApplication::removeTranslator(&m_translator);
}

ProductView* TestSmallScreen::openView(ViewKind kind, const char* product, const QString& language) {
    if (m_translator.load(QStringLiteral(UWB_QM_DIR "/") +
                          (language == QLatin1String("English") ? QStringLiteral("en.qm") : QStringLiteral("ch.qm"))))
        QCoreApplication::installTranslator(&m_translator);
    m_services->client->global_para.language = language;
    m_services->client->global_para.app_name = QString::fromUtf8(product);
    m_view.reset(makeView(kind));
    m_view->showView();
    if (!testsupport::waitExposed(m_view.get()))
        return nullptr;
    return m_view.get();
}

void TestSmallScreen::viewRows(const char* language) {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("language");
    for (const ViewRow& v : kViews)
        QTest::addRow("%s %s", v.name, language) << int(v.kind) << QString::fromUtf8(v.product) << language;
}

// The title bar and the whole window lie on the screen, and on every page each spin box and
// combo box has at least its least size: a page too tall or too wide for the screen scrolls.
void TestSmallScreen::viewFitsTheScreen() {
    QFETCH(int, kind);
    QFETCH(QString, product);
    QFETCH(QString, language);
    ProductView* w = openView(ViewKind(kind), product.toUtf8().constData(), language);
    QVERIFY(w);
    const QRect area = availableArea();
    Title* title = w->findChild<Title*>();
    QVERIFY(title);
    const QRect bar(title->mapToGlobal(QPoint(0, 0)), title->size());
    QVERIFY2(area.contains(bar), qPrintable(QStringLiteral("title bar %1,%2 %3x%4 outside %5x%6")
                                                .arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())
                                                .arg(area.width()).arg(area.height())));
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("window %1x%2 on %3x%4")
                                                               .arg(w->width()).arg(w->height())
                                                               .arg(area.width()).arg(area.height())));
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QStringList squeezed;
        QList<QWidget*> controls;
        for (QAbstractSpinBox* box : tabs->currentWidget()->findChildren<QAbstractSpinBox*>())
            controls << box;
        for (QComboBox* box : tabs->currentWidget()->findChildren<QComboBox*>())
            controls << box;
        for (QWidget* c : qAsConst(controls)) {
            const QSize least = leastSize(c);
            if (c->isVisible() && (c->width() < least.width() || c->height() < least.height()))
                squeezed << QStringLiteral("%1 %2x%3 < %4x%5")
                                .arg(c->objectName()).arg(c->width()).arg(c->height())
                                .arg(least.width()).arg(least.height());
        }
        if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
            w->grab().save(QStringLiteral("%1/%2x%3 %4 page%5.png")
                               .arg(qEnvironmentVariable("UWB_SHOT_DIR"))
                               .arg(area.width()).arg(area.height())
                               .arg(QString::fromLatin1(QTest::currentDataTag())).arg(page));
        QVERIFY2(squeezed.isEmpty(), qPrintable(tabs->tabText(page) + QStringLiteral(": ") + squeezed.join(", ")));
    }
    if (ViewKind(kind) == STwr || ViewKind(kind) == MTwr)
        checkTwrConsolePage(w, tabs);
}

// The TWR console page: the algorithm combo is wide enough for its longest entry and, from a
// 1366 pixel wide screen on (narrower ones scroll the page sideways), the tag table shows its
// header and each tag's identity and position columns whole; the further columns are reached by
// scrolling the table at any screen size.
void TestSmallScreen::checkTwrConsolePage(ProductView* w, QTabWidget* tabs) {
    auto* algorithm = w->findChild<QComboBox*>(QStringLiteral("comboBox"));
    auto* table = w->findChild<QTableWidget*>(QStringLiteral("tableWidget_tagTable"));
    QVERIFY(algorithm && table);
    tabs->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tab_2")));
    QCoreApplication::processEvents();
    QVERIFY(algorithm->isVisible() && table->isVisible());
    QVERIFY2(algorithm->width() >= algorithm->sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(algorithm->width()).arg(algorithm->sizeHint().width())));
    if (availableArea().width() < 1366)
        return;
    QHeaderView* header = table->horizontalHeader();
    QVERIFY2(header->height() >= header->sizeHint().height(),
             qPrintable(QStringLiteral("header %1 < %2").arg(header->height()).arg(header->sizeHint().height())));
    const int zColumn = 3; // identity, X, Y, Z
    const int shown = table->viewport()->width();
    const int needed = table->columnViewportPosition(zColumn) + table->columnWidth(zColumn);
    QVERIFY2(needed <= shown, qPrintable(QStringLiteral("columns to Z need %1, the table shows %2").arg(needed).arg(shown)));
}

UWB_TEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
