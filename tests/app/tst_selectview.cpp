// Product selection: every product path opens its view and stores its short name and
// app_auto; groups, series and RTK devices open nothing; the remembered product at start-up.
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "SelectView.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Indexes into m_views, in the order initTestCase fills that array; NoView (-1) is what
// visibleView returns when no view is shown, and the data rows store it as int(NoView).
enum View { MTwr, MAoa, MZara, STwr, SAoa, SZara, TDeo, NoView = -1 };

// One selectable product: its tree path in each language with levels joined by '/', the short name
// a choice of it must leave in app_name, and the view it must open. Several rows share one view.
struct ProductRow {
    const char* chinese;
    const char* english;
    const char* shortName;
    View view;
};

// Tree paths (levels joined by '/') of the thirteen products, in both languages.
const ProductRow kProducts[] = {
    {"UWB模组/TWR应用", "UWB Modules/TWR Application", "Dask模组:TWR应用", MTwr},
    {"UWB模组/AOA应用", "UWB Modules/AOA Application", "Dask模组:AOA应用", MAoa},
    {"UWB模组/ZARA应用", "UWB Modules/ZARA Application", "Dask模组:ZARA应用", MZara},
    {"UWB产品/TWR系列/Kestro系列(开发板)", "UWB Products/TWR Series/Kestro Series (Development Board)",
     "TWR系列:Kestro系列(开发板)", STwr},
    {"UWB产品/TWR系列/Kestro系列(高性能产品)", "UWB Products/TWR Series/Kestro Series (High Performance Product)",
     "TWR系列:Kestro系列(高性能产品)", STwr},
    {"UWB产品/TWR系列/Varn系列(消费级产品)", "UWB Products/TWR Series/Varn Series (Consumer Product)",
     "TWR系列:Varn系列(消费级产品)", STwr},
    {"UWB产品/AOA系列/开发板(验证级产品)", "UWB Products/AOA Series/Development Board (Validation Product)",
     "AOA系列:开发板(验证级产品)", SAoa},
    {"UWB产品/AOA系列/Lumo系列(消费级产品)", "UWB Products/AOA Series/Lumo Series (Consumer Product)",
     "AOA系列:Lumo系列(消费级产品)", SAoa},
    {"UWB产品/AOA系列/Fenra系列(消费级产品)", "UWB Products/AOA Series/Fenra Series (Consumer Product)",
     "AOA系列:Fenra系列(消费级产品)", SAoa},
    {"UWB产品/DEO系列/Kestro系列(开发板)", "UWB Products/DEO Series/Kestro Series (Development Board)",
     "DEO系列:Kestro系列(开发板)", TDeo},
    {"UWB产品/DEO系列/Kestro系列(高性能产品)", "UWB Products/DEO Series/Kestro Series (High Performance Product)",
     "DEO系列:Kestro系列(高性能产品)", TDeo},
    {"UWB产品/DEO系列/Varn系列(消费级产品)", "UWB Products/DEO Series/Varn Series (Consumer Product)",
     "DEO系列:Varn系列(消费级产品)", TDeo},
    {"UWB产品/ZARA系列/Dask系列", "UWB Products/ZARA Series/Dask Series", "ZARA系列:Dask系列", SZara},
};


} // namespace

// Each test builds a fresh SelectView in the language it needs, while the client and the seven
// product views live for the whole run in the registry. Each test drives the tree with real mouse
// events, then checks which view became visible and what global_para holds.
class SelectViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void choosing_data();
    void choosing();
    void treeAndTextsFollowLanguage_data();
    void treeAndTextsFollowLanguage();
    void rtkShowsNoticeAndOpensNothing_data();
    void rtkShowsNoticeAndOpensNothing();
    void tickingWithoutChoiceOrUntickingDoesNothing();
    void labelShowsTheWholeText_data();
    void labelShowsTheWholeText();
    void startUp_data();
    void startUp();

private:
    void build(const QString& language);
    QTreeWidgetItem* item(const QString& path) const;
    void doubleClick(QTreeWidgetItem* it);
    void click(QTreeWidgetItem* it);
    int visibleView() const;
    // Widgets are found by object name, so these return null if the form names them differently.
    QLabel* label() const { return m_select->findChild<QLabel*>(QStringLiteral("label")); }
    QCheckBox* checkBox() const { return m_select->findChild<QCheckBox*>(QStringLiteral("checkBox")); }
    QTreeWidget* tree() const { return m_select->findChild<QTreeWidget*>(QStringLiteral("treeWidget")); }

    // Owned by the test and deleted in cleanupTestCase, after the views.
    LocClient* m_client = nullptr;
    // Indexed by View; filled once in initTestCase.
    QWidget* m_views[7] = {};
    // Recreated by build in each test and deleted in cleanup.
    SelectView* m_select = nullptr;
};

// Creates the client and one of each view once for the whole run, stores each in its registry
// slot, and keeps the views in m_views.
void SelectViewTest::initTestCase() {
    auto& reg = Loc_CoreLayor::registry();
    m_client = new LocClient();
    reg.locClient = m_client;
    auto* mtwr = new m_twrView();
    auto* maoa = new m_aoaView();
    auto* mzara = new m_zaraView();
    auto* stwr = new s_twrView();
    auto* saoa = new s_aoaView();
    auto* szara = new s_zaraView();
    auto* tdeo = new t_deoView();
    reg.mtwrView = mtwr;
    reg.maoaView = maoa;
    // The ZARA views go into the mdstoView and sdstoView slots.
    reg.mdstoView = mzara;
    reg.stwrView = stwr;
    reg.saoaView = saoa;
    reg.sdstoView = szara;
    reg.tdeoView = tdeo;
    // The order must match the View enum, because visibleView reports an index and the tests
    // compare it with View values: tdeo sits at index 6, which is TDeo.
    QWidget* views[7] = {mtwr, maoa, mzara, stwr, saoa, szara, tdeo};
    std::copy(views, views + 7, m_views);
}

// Views are deleted first, then the client. Assigning a default Registry afterwards leaves no
// registry pointer to the deleted objects.
void SelectViewTest::cleanupTestCase() {
    for (QWidget* v : m_views)
        delete v;
    delete m_client;
    Loc_CoreLayor::registry() = Loc_CoreLayor::Registry();
}

// Every test starts with all views hidden and a default global_para, so visibleView and the
// app_name and app_auto checks see only what that test caused. The language is set later, by
// build.
void SelectViewTest::init() {
    for (QWidget* v : m_views)
        v->hide();
    m_client->global_para = global_para_t();
}

// The registry slot is cleared as well, so it never points at the deleted selection window.
void SelectViewTest::cleanup() {
    delete m_select;
    m_select = nullptr;
    Loc_CoreLayor::registry().selectView = nullptr;
}

void SelectViewTest::build(const QString& language) {
    // The language must be set before construction: treeAndTextsFollowLanguage checks the tree and
    // texts straight after build, without changing the language afterwards.
    m_client->global_para.language = language;
    m_select = new SelectView(nullptr);
    Loc_CoreLayor::registry().selectView = m_select;
}

// Walks the path one level at a time, matching column-0 text among the top-level items first and
// then among the current item's children. It returns null at the first level with no match, and
// takes the first match if names repeat. For example, "UWB模组/TWR应用" finds the top-level "UWB模组",
// then its child "TWR应用".
QTreeWidgetItem* SelectViewTest::item(const QString& path) const {
    const QStringList parts = path.split('/');
    QTreeWidgetItem* current = nullptr;
    for (const QString& text : parts) {
        QTreeWidgetItem* next = nullptr;
        const int n = current ? current->childCount() : tree()->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = current ? current->child(i) : tree()->topLevelItem(i);
            if (c->text(0) == text)
                next = c;
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

// The parents are not expanded here: choosing expands them first. The item must be scrolled into
// view before its rectangle's centre is usable as a viewport point.
void SelectViewTest::doubleClick(QTreeWidgetItem* it) {
    tree()->scrollToItem(it);
    const QPoint at = tree()->visualItemRect(it).center();
    // What a user's double click delivers: a click, then the second press as a double click.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void SelectViewTest::click(QTreeWidgetItem* it) {
    // Ancestors are expanded so the item is shown; visualItemRect gives nothing usable for an item
    // inside a collapsed branch.
    for (QTreeWidgetItem* p = it->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree()->scrollToItem(it);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualItemRect(it).center());
}

// Returns the index of the one visible view, NoView if none is visible, and -2 if several are. A
// test expecting a single view or none then fails when two views open.
int SelectViewTest::visibleView() const {
    int found = NoView;
    for (int i = 0; i < 7; ++i) {
        if (m_views[i]->isVisible()) {
            if (found != NoView)
                return -2; // more than one
            found = i;
        }
    }
    return found;
}

// Each product gets four rows: Chinese or English, each by double click or by click and tick,
// which makes 52 rows. The Chinese tick rows pass an empty language, which
// treeAndTextsFollowLanguage shows also yields the Chinese tree. The expected short name is the
// same in both languages.
void SelectViewTest::choosing_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("tick"); // click, then tick "remember", instead of a double click
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("view");

    for (const ProductRow& p : kProducts) {
        QTest::addRow("zh double %s", p.chinese) << "Chinese" << QString::fromUtf8(p.chinese) << false
                                                  << QString::fromUtf8(p.shortName) << int(p.view);
        QTest::addRow("zh tick %s", p.chinese) << "" << QString::fromUtf8(p.chinese) << true
                                                << QString::fromUtf8(p.shortName) << int(p.view);
        QTest::addRow("en double %s", p.english) << "English" << QString::fromUtf8(p.english) << false
                                                  << QString::fromUtf8(p.shortName) << int(p.view);
        QTest::addRow("en tick %s", p.english) << "English" << QString::fromUtf8(p.english) << true
                                                << QString::fromUtf8(p.shortName) << int(p.view);
    }
    // Groups, series and RTK devices. Each is tried by double click and by tick (22 rows), and
    // each must open no view, leave app_name empty and leave app_auto false.
    const char* nothing[][2] = {
        {"Chinese", "UWB模组"},          {"Chinese", "UWB产品"},
        {"Chinese", "UWB产品/TWR系列"},  {"Chinese", "UWB产品/ZARA系列"},
        {"Chinese", "RTK产品"},          {"Chinese", "RTK产品/RTK产品-Pirel"},
        {"Chinese", "RTK产品/RTK产品-Welby"},
        {"English", "UWB Modules"},      {"English", "UWB Products/DEO Series"},
        {"English", "RTK Products"},     {"English", "RTK Products/Device-Sovan"},
    };
    for (auto& row : nothing) {
        for (bool tick : {false, true})
            QTest::addRow("%s %s %s", row[0], tick ? "tick" : "double", row[1])
                << row[0] << QString::fromUtf8(row[1]) << tick << QString() << int(NoView);
    }
}

// By tick, the item is clicked (which expands its ancestors) and then the remember box is clicked.
// By double click, the ancestors are expanded first. A product must hide the selection window and
// store its short name, with app_auto equal to tick, so a double click opens without remembering.
void SelectViewTest::choosing() {
    QFETCH(QString, language);
    QFETCH(QString, path);
    QFETCH(bool, tick);
    QFETCH(QString, shortName);
    QFETCH(int, view);

    build(language);
    m_select->show();
    // Mouse events at item rectangles only reach a window that is shown on screen.
    QVERIFY(testsupport::waitExposed(m_select));
    QTreeWidgetItem* it = item(path);
    QVERIFY2(it, qPrintable(path));

    if (tick) {
        click(it);
        checkBox()->click();
    } else {
        for (QTreeWidgetItem* p = it->parent(); p; p = p->parent())
            p->setExpanded(true);
        doubleClick(it);
    }

    const global_para_t& g = m_client->global_para;
    QCOMPARE(visibleView(), view);
    if (view == NoView) {
        QVERIFY(m_select->isVisible());
        QCOMPARE(g.app_name, QString());
        QCOMPARE(g.app_auto, false);
    } else {
        QVERIFY(!m_select->isVisible());
        QCOMPARE(g.app_name, shortName);
        QCOMPARE(g.app_auto, tick);
    }
}

void SelectViewTest::treeAndTextsFollowLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("checkText");
    QTest::addColumn<QStringList>("groups");
    // Only the exact value "English" switches languages: an empty value and "english" both give
    // the Chinese texts. The English tree starts collapsed, so expanded is false.
    QTest::newRow("Chinese") << "Chinese" << true << QStringLiteral("记住选择/打开")
                             << QStringList{"UWB模组", "UWB产品", "RTK产品"};
    QTest::newRow("empty means Chinese") << "" << true << QStringLiteral("记住选择/打开")
                                         << QStringList{"UWB模组", "UWB产品", "RTK产品"};
    QTest::newRow("other value means Chinese") << "english" << true << QStringLiteral("记住选择/打开")
                                               << QStringList{"UWB模组", "UWB产品", "RTK产品"};
    QTest::newRow("English") << "English" << false << QStringLiteral("Remember Selection / Open")
                             << QStringList{"UWB Modules", "UWB Products", "RTK Products"};
}

void SelectViewTest::treeAndTextsFollowLanguage() {
    QFETCH(QString, language);
    QFETCH(bool, expanded);
    QFETCH(QString, checkText);
    QFETCH(QStringList, groups);
    build(language);
    QCOMPARE(checkBox()->text(), checkText);
    // The form's own text, through whatever translator the views installed (the TWR views
    // install theirs from the program's folder when it loads).
    QCOMPARE(label()->text(), QCoreApplication::translate("SelectView", "选择产品名称..."));
    QCOMPARE(tree()->topLevelItemCount(), groups.size());
    // Counts every group plus every child that has children. Seven are expected, three groups and
    // four series, and each must follow the language's expanded state.
    int branches = 0;
    for (int i = 0; i < groups.size(); ++i) {
        QTreeWidgetItem* g = tree()->topLevelItem(i);
        QCOMPARE(g->text(0), groups.at(i));
        QCOMPARE(g->isExpanded(), expanded);
        ++branches;
        for (int j = 0; j < g->childCount(); ++j) {
            if (g->child(j)->childCount()) {
                QCOMPARE(g->child(j)->isExpanded(), expanded);
                ++branches;
            }
        }
    }
    QCOMPARE(branches, 7); // three groups and four series
    // The second and third groups must each have four children.
    QCOMPARE(tree()->topLevelItem(1)->childCount(), 4);
    QCOMPARE(tree()->topLevelItem(2)->childCount(), 4);
}

void SelectViewTest::rtkShowsNoticeAndOpensNothing_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    QTest::newRow("Chinese") << "Chinese" << QStringLiteral("RTK产品/RTK产品-Tresk")
                             << QStringLiteral("请联系我们,下载RTK专用版本!");
    QTest::newRow("English") << "English" << QStringLiteral("RTK Products/Device-Pirel")
                             << QStringLiteral("Please contact us to download the RTK dedicated version!");
}

// A product is clicked first, then an RTK device. The label must show the notice instead, and
// ticking afterwards leaves the box checked but opens nothing and stores nothing.
void SelectViewTest::rtkShowsNoticeAndOpensNothing() {
    QFETCH(QString, language);
    QFETCH(QString, path);
    QFETCH(QString, notice);
    build(language);
    m_select->show();
    QVERIFY(testsupport::waitExposed(m_select));

    // A module first, so the label has a product in it that the RTK click must replace.
    click(item(language == "English" ? "UWB Modules/AOA Application" : "UWB模组/AOA应用"));
    QVERIFY(label()->text() != QCoreApplication::translate("SelectView", "选择产品名称..."));
    click(item(path));
    QCOMPARE(label()->text(), notice);

    // The box stays ticked, yet with an RTK notice in the label no view may open.
    checkBox()->click();
    QVERIFY(checkBox()->isChecked());
    QCOMPARE(visibleView(), int(NoView));
    QVERIFY(m_select->isVisible());
    QCOMPARE(m_client->global_para.app_name, QString());
    QCOMPARE(m_client->global_para.app_auto, false);
}

// Rows cover a product path, an RTK notice, and the longest English product path, whose text needs
// the most room.
void SelectViewTest::labelShowsTheWholeText_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese product") << "Chinese" << QStringLiteral("UWB产品/AOA系列/Fenra系列(消费级产品)")
                                     << QStringLiteral("UWB产品:AOA系列:Fenra系列(消费级产品)");
    QTest::newRow("Chinese RTK") << "Chinese" << QStringLiteral("RTK产品/RTK产品-Tresk")
                                 << QStringLiteral("请联系我们,下载RTK专用版本!");
    QTest::newRow("English product") << "English"
                                     << QStringLiteral("UWB Products/TWR Series/Kestro Series (High Performance Product)")
                                     << QStringLiteral("UWB Products:TWR Series:Kestro Series (High Performance Product)");
    QTest::newRow("English longest product")
        << "English" << QStringLiteral("UWB Products/AOA Series/Development Board (Validation Product)")
        << QStringLiteral("UWB Products:AOA Series:Development Board (Validation Product)");
    QTest::newRow("English RTK") << "English" << QStringLiteral("RTK Products/Device-Pirel")
                                 << QStringLiteral("Please contact us to download the RTK dedicated version!");
}

void SelectViewTest::labelShowsTheWholeText() {
    // The label must show the whole choice at the window's own size: nothing cut off.
    QFETCH(QString, language);
    QFETCH(QString, path);
    QFETCH(QString, text);
    build(language);
    m_select->show();
    QVERIFY(testsupport::waitExposed(m_select));
    click(item(path));
    QCOMPARE(label()->text(), text);
    QApplication::processEvents(); // the layout follows the new text

    // Measures the text with the label's own alignment and wrap flags inside its contents
    // rectangle; both the width and the height must fit.
    const QRect room = label()->contentsRect();
    const int flags = int(label()->alignment()) | (label()->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = label()->fontMetrics().boundingRect(room, flags, text);
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QString("needs %1 x %2, has %3 x %4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
    // The label's rectangle, mapped into the window, must lie inside the window, so the window
    // edge cuts off no part of it.
    QVERIFY(m_select->rect().contains(QRect(label()->mapTo(m_select, QPoint(0, 0)), label()->size())));
    // A product path wraps, if at all, after its series: a group or series name ("TWR Series")
    // is never split over two lines.
    const int lastColon = text.lastIndexOf(QLatin1Char(':'));
    // Only product paths contain a colon; RTK notices skip this check. The text is laid out at the
    // label's width, and the first line must reach past the last colon. For "UWB Products:TWR
    // Series:…" the last colon is at index 23, so the first line must hold at least 24 characters.
    if (lastColon > 0) {
        QTextLayout layout(text, label()->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(room.width());
        layout.endLayout();
        QVERIFY2(first.textLength() > lastColon, qPrintable(text.left(first.textLength())));
    }
    // When UWB_SHOT_DIR is set, a picture of the window is saved under the data tag with spaces
    // turned into underscores, e.g. "English RTK" gives select_English_RTK.png.
    if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
        m_select->grab().save(qEnvironmentVariable("UWB_SHOT_DIR") + QStringLiteral("/select_%1.png")
                                                                          .arg(QString::fromLatin1(QTest::currentDataTag())
                                                                                   .replace(' ', '_')));
}

// The box is ticked while the label names no product, then a product is chosen and the second
// click unticks the box. Neither step may open a view or store a name.
void SelectViewTest::tickingWithoutChoiceOrUntickingDoesNothing() {
    build("Chinese");
    m_select->show();
    // The window is not waited on to be exposed here: this click goes to the box directly, not to
    // an item rectangle.
    checkBox()->click(); // ticked, but the label names no product
    QVERIFY(checkBox()->isChecked());
    QCOMPARE(visibleView(), int(NoView));

    click(item("UWB产品/TWR系列/Varn系列(消费级产品)"));
    QCOMPARE(label()->text(), QStringLiteral("UWB产品:TWR系列:Varn系列(消费级产品)"));
    checkBox()->click(); // unticked: nothing
    QVERIFY(!checkBox()->isChecked());
    QCOMPARE(visibleView(), int(NoView));
    QVERIFY(m_select->isVisible());
    QCOMPARE(m_client->global_para.app_name, QString());
}

// Every remembered product must open its view. A name that is not remembered, an empty name, a
// name that matches no product and the RTK flag must all open nothing.
void SelectViewTest::startUp_data() {
    QTest::addColumn<bool>("appAuto");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<int>("view");
    for (const ProductRow& p : kProducts)
        QTest::addRow("remembered %s", p.shortName) << true << QString::fromUtf8(p.shortName) << int(p.view);
    QTest::newRow("not remembered") << false << QStringLiteral("Dask模组:TWR应用") << int(NoView);
    QTest::newRow("remembered, empty name") << true << QString() << int(NoView);
    // An edited settings file: nothing to open, so the user must see the selection.
    QTest::newRow("remembered, names no product") << true << QStringLiteral("TWR系列:Kestro") << int(NoView);
    QTest::newRow("remembered RTK flag") << true << QStringLiteral("RTK_SPECIAL_FLAG") << int(NoView);
}

// The remembered values are set before build, and openView is called without showing the
// selection. The selection must be visible only when no view opened, and both remembered values
// must come through unchanged.
void SelectViewTest::startUp() {
    QFETCH(bool, appAuto);
    QFETCH(QString, appName);
    QFETCH(int, view);
    m_client->global_para.app_auto = appAuto;
    m_client->global_para.app_name = appName;
    build("Chinese");
    m_select->openView();

    QCOMPARE(visibleView(), view);
    QCOMPARE(m_select->isVisible(), view == NoView);
    // Opening at start keeps the remembered choice as it was.
    QCOMPARE(m_client->global_para.app_auto, appAuto);
    QCOMPARE(m_client->global_para.app_name, appName);
}

UWB_TEST_MAIN(SelectViewTest)
#include "tst_selectview.moc"
