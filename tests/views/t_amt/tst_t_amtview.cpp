// The RTK view's window: its form as the user meets it (the five pages in order, every control by
// name, class, parent, range, step, start value and text, where each sits in its page's grids, the
// keyboard order, the fence tables), the style sheets its widgets carry and what they make of the
// disabled states, the masked caster password, and a form that reacts to nothing beyond its own
// widgets.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTranslator>

#include "AppFonts.h"
#include "FormStyles.h"
#include "GraphicsView.h"
#include "Menu.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "t_amtView.h"
#include "testsupport.h"
#include "ui_t_amtView.h"

namespace {

const int kMax = 16777215;

// A label's text as the user reads it (some captions are rich text).
QString plain(const QString& text) { return QTextDocumentFragment::fromHtml(text).toPlainText(); }

// The tab page a widget lies on, by object name; empty outside the pages.
QString pageOf(const QWidget* w, const QTabWidget* tabs) {
    // Walks the pages by index and returns the first one that holds the widget at any depth below
    // it. Widgets in the title bar, menu bar or link panel match no page.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(w))
            return tabs->widget(i)->objectName();
    }
    // An empty name is what the formObjects rows expect for controls outside the tab pages, such
    // as the link panel's serial and network frames.
    return QString();
}

// Item texts in their order, so a combo box compares directly with the QStringList in its row. An
// empty combo box gives an empty list, which is what the row for comboBox_2 holds.
QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Which sheet each widget of the form carries: a shared style by its one definition, or one of
// the form's own one-line sheets; every other widget carries none.
QMap<QString, QString> expectedSheets() {
    using formstyles::Style;
    using formstyles::styleSheet;
    // Each row pairs one sheet with every widget that carries it. Shared styles are taken from
    // formstyles::styleSheet, so the test follows their single definition. The one-off sheets are
    // written out in full because only one or a few widgets use them.
    const QList<QPair<QString, QStringList>> table = {
        {styleSheet(Style::Tab), {"tabWidget"}},
        {QStringLiteral("QFrame{\n\tbackground-color: rgb(200, 200, 200);\n}"), {"frame"}},
        {styleSheet(Style::IconButton),
         {"pushButton_connect", "pushButton_serial", "pushButton_open", "pushButton_server", "pushButton_showRect",
          "pushButton_clearTrack"}},
        {styleSheet(Style::GroupBox),
         {"groupBox_9", "groupBox_7", "groupBox_11", "groupBox_3", "groupBox_4", "groupBox_10", "groupBox_5",
          "groupBox_13", "groupBox_17", "groupBox", "groupBox_24", "groupBox_25", "groupBox_28", "groupBox_27"}},
        {styleSheet(Style::PushButton),
         {"pushButton_thirdTcp", "pushButton_coord", "pushButton_show", "pushButton_writeLTE", "pushButton_readLTE",
          "pushButton_saveLTE", "pushButton_restoreLTE", "pushButton_sendLTE_1", "pushButton_sendLTE_2",
          "pushButton_sendLTE_3", "pushButton_sendLTE_4", "pushButton_sendLTE_5", "pushButton_sendLTE_6",
          "pushButton_sendLTE_7", "pushButton_sendLTE_8", "pushButton_writeProcess", "pushButton_readProcess",
          "pushButton_saveProcess", "pushButton_restoreProcess", "pushButton_writeProcessRTK",
          "pushButton_readProcessRTK", "pushButton_saveProcessRTK", "pushButton_restoreProcessRTK",
          "pushButton_saveProcessRTK_MP3"}},
        {styleSheet(Style::PlainPushButton),
         {"pushButton_fence", "pushButton_fence2", "pushButton_fence3", "pushButton_fence4", "pushButton_track",
          "pushButton_grid"}},
        {styleSheet(Style::CheckBox), {"checkBox_37"}},
        {styleSheet(Style::PlainCheckBox),
         {"checkBox_5", "checkBox_9", "checkBox_8", "checkBox_10", "checkBox", "checkBox_2", "checkBox_3",
          "checkBox_showFence", "checkBox_12"}},
        {styleSheet(Style::RedCheckBox), {"checkBox_4"}},
        {styleSheet(Style::SpinBox), {"spinBox_3"}},
        {styleSheet(Style::DoubleSpinBox),
         {"doubleSpinBox_6", "doubleSpinBox_4", "doubleSpinBox_9", "doubleSpinBox_7", "doubleSpinBox_11",
          "doubleSpinBox_10"}},
        {styleSheet(Style::Table),
         {"tableWidget_fenceTable", "tableWidget_fenceTable_2", "tableWidget_tagTableProcess",
          "tableWidget_tagTableProcessRTK"}},
        {QStringLiteral("color: rgb(255, 0, 0);"),
         {"label_45", "label_44", "label_46", "label_47", "label_43", "label_77"}},
        {QStringLiteral("border-image: url(:/pic/disconnect.png);"), {"label_62"}},
    };
    // The table is turned around into name → sheet. QMap::insert replaces the earlier value, so a
    // name listed under two sheets would keep only the later one and count once in styleSheets'
    // final size check.
    QMap<QString, QString> sheets;
    for (const auto& row : table) {
        for (const QString& name : row.second)
            sheets.insert(name, row.first);
    }
    return sheets;
}

// Everything a user could see of the form's controls, by object name, for telling that an action
// changed nothing beyond its own widget.
QMap<QString, QString> snapshot(const QWidget* root) {
    // Builds one string per named widget: the enabled and hidden flags, then the part a user can
    // read for its kind. Frames, group boxes and other kinds not listed add only the two flags.
    // Comparing two snapshots shows whether anything visible changed.
    QMap<QString, QString> state;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Unnamed children and Qt's internal "qt_" parts are left out, such as a spin box's inner
        // line edit or a scroll area's viewport, so each entry is one of the form's own widgets.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // isHidden reports an explicit hide, not whether the widget is on screen at the moment.
        // Its value for children of a page that is not current therefore stays the same when the
        // page changes.
        QString s = QStringLiteral("%1 %2 ").arg(w->isEnabled()).arg(w->isHidden());
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            s += QStringLiteral("%1 %2").arg(b->isChecked()).arg(b->text());
        else if (auto* e = qobject_cast<const QLineEdit*>(w))
            s += e->text();
        else if (auto* sp = qobject_cast<const QAbstractSpinBox*>(w))
            s += sp->text();
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            s += QString::number(c->currentIndex());
        else if (auto* p = qobject_cast<const QProgressBar*>(w))
            s += QString::number(p->value());
        else if (auto* l = qobject_cast<const QLabel*>(w))
            s += l->text();
        else if (auto* t = qobject_cast<const QTabWidget*>(w))
            s += QString::number(t->currentIndex());
        else if (auto* st = qobject_cast<const QStackedWidget*>(w))
            s += QString::number(st->currentIndex());
        else if (auto* tw = qobject_cast<const QTableWidget*>(w)) {
            // A table records its size, then each existing cell's text and check state as a
            // number. For example, a console fence table starts
            // "4x3|左下顶点:2|0.00000000:0|0.00000000:0…", because Qt::Checked is 2 and a cell with no
            // check data reads as Unchecked, 0.
            s += QStringLiteral("%1x%2").arg(tw->rowCount()).arg(tw->columnCount());
            for (int r = 0; r < tw->rowCount(); ++r) {
                for (int c = 0; c < tw->columnCount(); ++c) {
                    // Cells never filled have no item and are skipped, so an empty table records
                    // only its size.
                    if (const QTableWidgetItem* it = tw->item(r, c))
                        s += QStringLiteral("|%1:%2").arg(it->text()).arg(int(it->checkState()));
                }
            }
        }
        // Keyed by object name. Two widgets with the same name would leave only the one found
        // last.
        state.insert(w->objectName(), s);
    }
    return state;
}

// Marks every text it translates and notes the contexts asked for.
class MarkingTranslator : public QTranslator {
public:
    // Collects every context that translate is asked for. textsThroughTranslatorOnRequest reads it
    // after retranslateUi.
    QSet<QString> contexts;
    // Reporting itself as not empty makes the translator count as holding translations.
    // QCoreApplication then consults it, and installing it posts the language change that the test
    // depends on.
    bool isEmpty() const override { return false; }
    // Returns the source text in square brackets, so a translated text is easy to tell from an
    // untranslated one. For example, "密码：" comes back as "[密码：]". The disambiguation text and the
    // plural count are ignored.
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        // translate is const in QTranslator, so recording the context needs a const_cast on the
        // collecting object.
        const_cast<MarkingTranslator*>(this)->contexts.insert(QString::fromUtf8(context));
        return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
    }
};

} // namespace

// The slots run in the order they are declared. One ServicesFixture lives for the whole case. The
// read-only, table-driven checks share one lazily built view, and every test that shows, clicks or
// changes widgets builds its own view.
class TestT_amtView : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before any test slot. cleanupTestCase runs once after the last one.
    void initTestCase();
    void cleanupTestCase();

    void windowAndPages();
    // Each _data slot fills a table of rows. QtTest then runs the slot of the same name once per
    // row, and QFETCH reads that row's columns.
    void formObjects_data();
    void formObjects();
    void gridPlaces_data();
    void gridPlaces();
    void gridsHoldNothingElse();
    void keyboardOrder_data();
    void keyboardOrder();
    void trackPage();
    void fenceTables_data();
    void fenceTables();
    void fieldLimits();
    void passwordIsMasked();
    void styleSheets();
    void styleSheetEffects();
    void tableHeadersUnderAppSheet();
    void nothingConnected();
    void setupUiNamesOnlyUnnamed();
    void textsThroughTranslatorOnRequest();
    void renderPages();

private:
    // One untouched view for the table-driven checks that only read the form.
    t_amtView& fresh();

    // Held for the whole test case and released only in cleanupTestCase, after the shared view.
    std::unique_ptr<testsupport::ServicesFixture> m_services;
    // Null until fresh() is first called. From then on, formObjects and gridPlaces read it row
    // after row.
    std::unique_ptr<t_amtView> m_fresh;
};

// The services come up once, before the first view of any test is constructed.
void TestT_amtView::initTestCase() { m_services = std::make_unique<testsupport::ServicesFixture>(); }

// The shared view is destroyed before the services, the reverse of the order they were made in.
void TestT_amtView::cleanupTestCase() {
    m_fresh.reset();
    m_services.reset();
}

// The view is built on the first call and returned on every later one. Rows of formObjects and
// gridPlaces therefore all read the same untouched form. A test that changed this view would
// change what later rows see.
t_amtView& TestT_amtView::fresh() {
    if (!m_fresh)
        m_fresh = std::make_unique<t_amtView>();
    return *m_fresh;
}

// A plain framed window, hidden after construction, with the title bar, menu bar, link panel and
// the five pages in order, the first one current.
void TestT_amtView::windowAndPages() {
    // A view of its own, never shown, so its state is the one setupUi leaves.
    t_amtView view;
    QCOMPARE(view.objectName(), QStringLiteral("t_amtView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("Form"));
    // The size set in the form, 1158 by 795, with no show or layout pass changing it yet.
    QCOMPARE(view.size(), QSize(1158, 795));
    QVERIFY(view.isWindow());
    // Construction alone does not show the window.
    QVERIFY(view.isHidden());
    // The window keeps the platform frame. The Frameless hint is not among its flags.
    QVERIFY(!(view.windowFlags() & Qt::FramelessWindowHint));
    // No behaviour of its own: nothing beyond what a QWidget declares.
    QCOMPARE(t_amtView::staticMetaObject.methodCount(), QWidget::staticMetaObject.methodCount());
    // Properties are compared the same way as methods: an equal count means the view declares no
    // property of its own.
    QCOMPARE(t_amtView::staticMetaObject.propertyCount(), QWidget::staticMetaObject.propertyCount());

    // Equal minimum and maximum heights fix the title bar at 35 pixels.
    QCOMPARE(view.ui->widget->minimumHeight(), 35);
    QCOMPARE(view.ui->widget->maximumHeight(), 35);
    // Only a lower bound is set for the menu's width, so it can grow.
    QCOMPARE(view.ui->Menu_widget->minimumWidth(), 100);

    // Page names, titles and icon resources are parallel lists indexed by tab position.
    QTabWidget* tabs = view.ui->tabWidget;
    const QStringList pages{"tab_2DMap", "tab_Control", "tab_3", "tab_UwbAlarm", "tab_RtkAlarm"};
    const QStringList titles{"轨迹显示(2D)", "控制台配置", "LTE配置", "解析站(UWB报警器)", "解析站(RTK报警器)"};
    const QStringList icons{":/pic/2Dmap2.png", ":/pic/console.png", ":/pic/4G.png", ":/pic/under_para.png",
                            ":/pic/under_para.png"};
    // Exactly five pages. Any added or removed page fails here before the loop indexes the lists.
    QCOMPARE(tabs->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
        QCOMPARE(tabs->tabText(i), titles[i]);
        // QIcon has no equality, so both icons are rendered at 20 pixels and the images are
        // compared.
        QCOMPARE(tabs->tabIcon(i).pixmap(20).toImage(), QIcon(icons[i]).pixmap(20).toImage());
    }
    // The track page, index 0, is the one shown first.
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->iconSize(), QSize(20, 20));
    // With ElideNone, the long Chinese tab titles are shown whole, not cut with an ellipsis.
    QCOMPARE(tabs->elideMode(), Qt::ElideNone);
}

// Every control: class, parent, page, fixed width, enabled state, start value or text, range, step.
void TestT_amtView::formObjects_data() {
    // Columns of one control's description. Which of them formObjects reads depends on the
    // widget's class.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");  // fixed width, 0: none
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("value"); // text, checked, value or combo items
    // Minimum, maximum and step are read only for spin boxes and progress bars. Other rows leave
    // them at 0.
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    // An invalid QVariant marks a row whose value formObjects does not check. Only the class,
    // parent, page, enabled state and width are compared for it.
    const QVariant none;
    // The value comes before the optional width, enabled flag and range. For example, the
    // spinBox_3 row reads as value 10, no fixed width, disabled, range 0 to 1000, step 1.
    auto row = [](const QString& name, const char* cls, const char* parent, const char* page, const QVariant& value,
                  int width = 0, bool enabled = true, double lo = 0, double hi = 0, double step = 0) {
        // The row is named after the object, so a failure message shows which control failed.
        // Class, parent and page names are plain ASCII and go through fromLatin1.
        QTest::newRow(qPrintable(name)) << name << QString::fromLatin1(cls) << QString::fromLatin1(parent)
                                        << QString::fromLatin1(page) << width << enabled << value << lo << hi << step;
    };
    // Captions are Chinese, so they are decoded as UTF-8. Wrapping them in a QVariant lets labels,
    // edits, buttons and group boxes share the value column.
    auto text = [](const char* t) { return QVariant(QString::fromUtf8(t)); };
    // Title bar, menu bar, link panel.
    row("widget", "Title", "t_amtView", "", none);
    row("Menu_widget", "Menu", "frame", "", none);
    row("Serial_frame", "QFrame", "frame", "", none);
    row("Network_frame", "QFrame", "frame", "", none);
    row("label", "QLabel", "Serial_frame", "", text("串口"));
    // An empty list: the serial port combo box starts with no entries, so its current index is
    // expected to be -1.
    row("comboBox_2", "QComboBox", "Serial_frame", "", QStringList());
    // Icon-only buttons have empty text and a fixed width of 30. The empty text also exempts them
    // from the minimum height check in formObjects.
    row("pushButton_connect", "QPushButton", "Serial_frame", "", text(""), 30);
    row("pushButton_serial", "QPushButton", "Serial_frame", "", text(""), 30);
    row("label_39", "QLabel", "Network_frame", "", text("服务器"));
    row("lineEdit", "QLineEdit", "Network_frame", "", text("8080"), 80);
    row("pushButton_open", "QPushButton", "Network_frame", "", text(""), 30);
    row("pushButton_server", "QPushButton", "Network_frame", "", text(""), 30);
    // Track page.
    row("tableWidget_tagTable", "QTableWidget", "tab_2DMap", "tab_2DMap", none);
    row("stackedWidget", "QStackedWidget", "tab_2DMap", "tab_2DMap", none);
    // The map view's parent is "page", the first page of stackedWidget, though its tab is still
    // tab_2DMap.
    row("graphicsView", "GraphicsView", "page", "tab_2DMap", none);
    row("frame_2", "QFrame", "tab_2DMap", "tab_2DMap", none);
    row("label_105", "QLabel", "frame_2", "tab_2DMap", text("轨迹地图显示："));
    // Only the first of the four display radio buttons starts checked.
    row("radioButton", "QRadioButton", "frame_2", "tab_2DMap", true);
    row("label_97", "QLabel", "frame_2", "tab_2DMap", text("在线地图显示："));
    row("radioButton_2", "QRadioButton", "frame_2", "tab_2DMap", false);
    row("label_99", "QLabel", "frame_2", "tab_2DMap", text("天空视图显示："));
    row("radioButton_3", "QRadioButton", "frame_2", "tab_2DMap", false);
    row("label_100", "QLabel", "frame_2", "tab_2DMap", text("卫星信号显示："));
    row("radioButton_4", "QRadioButton", "frame_2", "tab_2DMap", false);
    row("label_3", "QLabel", "frame_2", "tab_2DMap", text("返回中心点："));
    row("pushButton_showRect", "QPushButton", "frame_2", "tab_2DMap", text(""), 30);
    row("label_2", "QLabel", "frame_2", "tab_2DMap", text("清除历史点："));
    row("pushButton_clearTrack", "QPushButton", "frame_2", "tab_2DMap", text(""), 30);
    // Console page.
    const char* c = "tab_Control";
    row("groupBox_9", "QGroupBox", c, c, text("轨迹设置"), 320);
    row("label_31", "QLabel", "groupBox_9", c, text("轨迹个数："));
    // The track count spin box starts disabled at 10, with range 0 to 1000 and step 1.
    row("spinBox_3", "QSpinBox", "groupBox_9", c, 10, 0, false, 0, 1000, 1);
    row("label_12", "QLabel", "groupBox_9", c, text("显示历史轨迹："));
    row("checkBox_5", "QCheckBox", "groupBox_9", c, true, 160);
    row("pushButton_track", "QPushButton", "groupBox_9", c, text("轨迹参数导入"));
    row("groupBox_7", "QGroupBox", c, c, text(" 围栏设置(UWB报警器)"), 320);
    row("label_45", "QLabel", "groupBox_7", c, text("围栏数据导入：将【解析站(UWB可接报警器)】的围栏数据 一键导入到【控制台配置】。"));
    row("pushButton_fence", "QPushButton", "groupBox_7", c, text("围栏参数导入"));
    row("label_44", "QLabel", "groupBox_7", c, text("围栏数据导出：将【控制台配置】的围栏数据 一键导入到【解析站(UWB可接报警器)】。"));
    row("pushButton_fence2", "QPushButton", "groupBox_7", c, text("围栏参数导出"));
    row("groupBox_11", "QGroupBox", c, c, text(" 围栏设置(RTK 报警器)"), 320);
    row("label_46", "QLabel", "groupBox_11", c, text("围栏数据导入：将【解析站(RTK可接报警器)】的围栏数据 一键导入到【控制台配置】。"));
    row("pushButton_fence3", "QPushButton", "groupBox_11", c, text("围栏参数导入"));
    row("label_47", "QLabel", "groupBox_11", c, text("围栏数据导出：将【控制台配置】的围栏数据 一键导入到【解析站(RTK可接报警器)】。"));
    row("pushButton_fence4", "QPushButton", "groupBox_11", c, text("围栏参数导出"));
    row("groupBox_3", "QGroupBox", c, c, text("第三方接口设置"), 320);
    row("label_61", "QLabel", "groupBox_3", c, text("连接状态："));
    // The connection state label has no text to compare. Its look comes from the border-image
    // sheet that styleSheets checks, and its width is fixed at 25.
    row("label_62", "QLabel", "groupBox_3", c, none, 25);
    row("label_60", "QLabel", "groupBox_3", c, text("TCP/IP地址："));
    row("lineEdit_thirdIP", "QLineEdit", "groupBox_3", c, text(""), 160);
    row("label_58", "QLabel", "groupBox_3", c, text("TCP/端口："));
    row("lineEdit_thirdPort", "QLineEdit", "groupBox_3", c, text(""), 160);
    row("label_59", "QLabel", "groupBox_3", c, text("保存/自动连接："));
    row("checkBox_9", "QCheckBox", "groupBox_3", c, true, 160);
    row("pushButton_thirdTcp", "QPushButton", "groupBox_3", c, text("第三方参数导入"));
    row("groupBox_4", "QGroupBox", c, c, text("坐标系设置"), 320);
    row("label_18", "QLabel", "groupBox_4", c, text("参考点经度："));
    row("lineEdit_46", "QLineEdit", "groupBox_4", c, text(""), 160);
    row("label_34", "QLabel", "groupBox_4", c, text("参考点维度："));
    row("lineEdit_31", "QLineEdit", "groupBox_4", c, text(""), 160);
    row("label_30", "QLabel", "groupBox_4", c, text("参考点高度："));
    row("lineEdit_47", "QLineEdit", "groupBox_4", c, text(""), 160);
    row("label_50", "QLabel", "groupBox_4", c, text("左下顶点X轴(米)："));
    // The lower-left corner coordinates range from -1000 to 1000. Width and height below start at
    // 10 and cannot go under 0.
    row("doubleSpinBox_6", "QDoubleSpinBox", "groupBox_4", c, 0.0, 0, true, -1000, 1000, 1);
    row("label_49", "QLabel", "groupBox_4", c, text("左下顶点Y轴(米)："));
    row("doubleSpinBox_4", "QDoubleSpinBox", "groupBox_4", c, 0.0, 0, true, -1000, 1000, 1);
    row("label_52", "QLabel", "groupBox_4", c, text("坐标系宽度(米)："));
    row("doubleSpinBox_9", "QDoubleSpinBox", "groupBox_4", c, 10.0, 0, true, 0, 1000, 1);
    row("label_51", "QLabel", "groupBox_4", c, text("坐标系高度(米)："));
    row("doubleSpinBox_7", "QDoubleSpinBox", "groupBox_4", c, 10.0, 0, true, 0, 1000, 1);
    row("label_42", "QLabel", "groupBox_4", c, text("坐标系显示："));
    row("checkBox_8", "QCheckBox", "groupBox_4", c, true, 160);
    row("label_53", "QLabel", "groupBox_4", c, text("原点显示："));
    row("checkBox_10", "QCheckBox", "groupBox_4", c, true, 160);
    row("pushButton_coord", "QPushButton", "groupBox_4", c, text("坐标系参数导入"));
    row("groupBox_10", "QGroupBox", c, c, text("显示设置"), 320);
    row("label_33", "QLabel", "groupBox_10", c, text("原点图标显示："));
    row("checkBox", "QCheckBox", "groupBox_10", c, true, 160);
    row("label_16", "QLabel", "groupBox_10", c, text("原点经纬度显示："));
    row("checkBox_2", "QCheckBox", "groupBox_10", c, true, 160);
    row("label_17", "QLabel", "groupBox_10", c, text("标签名称显示："));
    row("checkBox_3", "QCheckBox", "groupBox_10", c, true, 160);
    row("label_15", "QLabel", "groupBox_10", c, text("显示电子围栏："));
    // The fence display check box is the one check box on this page that starts unchecked and has
    // no fixed width.
    row("checkBox_showFence", "QCheckBox", "groupBox_10", c, false);
    row("pushButton_show", "QPushButton", "groupBox_10", c, text("图标参数导入"));
    row("groupBox_5", "QGroupBox", c, c, text("坐标系设置"), 320);
    row("label_56", "QLabel", "groupBox_5", c, text("栅格宽度(米)："));
    row("doubleSpinBox_11", "QDoubleSpinBox", "groupBox_5", c, 0.0, 0, true, 0, 1000, 1);
    row("label_57", "QLabel", "groupBox_5", c, text("栅格高度(米)："));
    row("doubleSpinBox_10", "QDoubleSpinBox", "groupBox_5", c, 0.0, 0, true, 0, 1000, 1);
    row("label_55", "QLabel", "groupBox_5", c, text("栅格显示："));
    row("checkBox_12", "QCheckBox", "groupBox_5", c, true, 160);
    row("pushButton_grid", "QPushButton", "groupBox_5", c, text("栅格参数导入"));
    // The fence table's contents are checked in fenceTables. Here only its place in the form is
    // checked.
    row("tableWidget_fenceTable", "QTableWidget", c, c, none);
    // LTE page.
    const char* l = "tab_3";
    row("groupBox_13", "QGroupBox", l, l, text("LTE配置"), 320);
    row("label_147", "QLabel", "groupBox_13", l, text("Ntrip配置(仅移动站)："));
    row("checkBox_37", "QCheckBox", "groupBox_13", l, false, 160);
    row("label_90", "QLabel", "groupBox_13", l, text("服务器地址："));
    row("lineEdit_36", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_107", "QLabel", "groupBox_13", l, text("端口："));
    row("lineEdit_38", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_101", "QLabel", "groupBox_13", l, text("用户名："));
    row("lineEdit_37", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_91", "QLabel", "groupBox_13", l, text("密码："));
    row("lineEdit_45", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_115", "QLabel", "groupBox_13", l, text("挂载点："));
    row("lineEdit_43", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_146", "QLabel", "groupBox_13", l, text("软件版本："));
    row("lineEdit_49", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("label_145", "QLabel", "groupBox_13", l, text("硬件版本："));
    row("lineEdit_48", "QLineEdit", "groupBox_13", l, text(""), 160);
    row("groupBox_17", "QGroupBox", l, l, text("命令提示框"), 320);
    row("label_102", "QLabel", "groupBox_17", l, text("命令目标："));
    // The command target field starts disabled, showing "TTL通信". The disabled state also keeps it
    // out of the keyboard order.
    row("lineEdit_8", "QLineEdit", "groupBox_17", l, text("TTL通信"), 160, false);
    row("label_103", "QLabel", "groupBox_17", l, text("命令提示："));
    row("lineEdit_9", "QLineEdit", "groupBox_17", l, text(""), 160);
    row("label_110", "QLabel", "groupBox_17", l, text("命令进度："));
    // A progress bar starts at 0 with range 0 to 100. The step column is unused for it.
    row("progressBar_3", "QProgressBar", "groupBox_17", l, 0, 160, true, 0, 100);
    row("pushButton_writeLTE", "QPushButton", "groupBox_17", l, text("导入所有参数"));
    row("pushButton_readLTE", "QPushButton", "groupBox_17", l, text("读取所有参数"));
    row("pushButton_saveLTE", "QPushButton", "groupBox_17", l, text("保存所有参数"));
    row("pushButton_restoreLTE", "QPushButton", "groupBox_17", l, text("恢复出厂模式"));
    row("groupBox", "QGroupBox", l, l, text("Lte命令集"), 320);
    // Command label numbers run 155 to 162, that is 154 + n. For n = 1 the row is label_155 with
    // lineEdit_50 and pushButton_sendLTE_1, and for n = 8 it is label_162, lineEdit_57,
    // pushButton_sendLTE_8.
    const int commandLabels[8] = {155, 156, 157, 158, 159, 160, 161, 162};
    for (int n = 1; n <= 8; ++n) {
        row(QStringLiteral("label_%1").arg(commandLabels[n - 1]), "QLabel", "groupBox", l,
            QStringLiteral("命令%1：").arg(n));
        row(QStringLiteral("lineEdit_%1").arg(49 + n), "QLineEdit", "groupBox", l, text(""), 160);
        row(QStringLiteral("pushButton_sendLTE_%1").arg(n), "QPushButton", "groupBox", l, text("发送"));
    }
    // Seven separator frames, one between each pair of the eight command rows.
    for (const char* line : {"line_12", "line_14", "line_17", "line_18", "line_19", "line_20", "line_21"})
        row(line, "QFrame", "groupBox", l, none);
    row("tableWidget_fenceTable_2", "QTableWidget", l, l, none);
    // The two alarm station pages: the same boxes under two sets of names.
    struct Alarm {
        // The page's object name, used as both parent and page for its two group boxes and its
        // table.
        const char* page;
        QStringList n; // names, in the order of the rows below
    };
    // Both alarm pages list 30 names in the same order: index 0 is the parameter box and 1–17 its
    // rows, 18 is the command box and 19–28 its contents, 29 is the table. The loop below uses
    // these positions for both pages.
    const Alarm alarms[2] = {
        {"tab_UwbAlarm",
         {"groupBox_24", "label_38", "comboBox_3", "label_32", "doubleSpinBox_12", "label_106", "comboBox_4",
          "label_37", "doubleSpinBox_15", "label_35", "doubleSpinBox_13", "label_36", "doubleSpinBox_14", "label_41",
          "doubleSpinBox_18", "label_104", "comboBox_5", "label_43", "groupBox_25", "label_112", "lineEdit_11",
          "label_111", "lineEdit_10", "label_113", "progressBar_7", "pushButton_writeProcess",
          "pushButton_readProcess", "pushButton_saveProcess", "pushButton_restoreProcess",
          "tableWidget_tagTableProcess"}},
        {"tab_RtkAlarm",
         {"groupBox_28", "label_63", "comboBox_12", "label_71", "doubleSpinBox_24", "label_108", "comboBox_13",
          "label_76", "doubleSpinBox_26", "label_64", "doubleSpinBox_22", "label_70", "doubleSpinBox_23", "label_75",
          "doubleSpinBox_25", "label_109", "comboBox_14", "label_77", "groupBox_27", "label_131", "lineEdit_21",
          "label_132", "lineEdit_22", "label_133", "progressBar_9", "pushButton_writeProcessRTK",
          "pushButton_readProcessRTK", "pushButton_saveProcessRTK", "pushButton_restoreProcessRTK",
          "tableWidget_tagTableProcessRTK"}},
    };
    // The condition note in label_43 / label_77. It is compared after plain() strips any markup.
    const QString note = QStringLiteral("高度报警/围栏报警条件说明：高度报警判断一定处在围栏报警前提下,如果电子围栏报警, "
                                        "但高度值处在安全高度(高度小于安全值或大于警告值), 则电子围栏被取消报警。");
    for (const Alarm& a : alarms) {
        const QStringList& n = a.n;
        const char* p = a.page;
        // The two box names are kept as Latin-1 byte arrays for the whole iteration, because row
        // takes the parent as a C string and the pointer must stay valid while it is used.
        const QByteArray params = n[0].toLatin1(), tip = n[18].toLatin1();
        // The parameter group box has a fixed width of 320, like every group box on the other
        // pages.
        row(n[0], "QGroupBox", p, p, text("设备参数"), 320);
        row(n[1], "QLabel", params, p, text("电压报警类型："));
        row(n[2], "QComboBox", params, p, QStringList{"禁用电压报警", "使能电压报警"}, 160);
        row(n[3], "QLabel", params, p, text("电压报警值(v)："));
        // Voltage alarm: 3.5 at start, range 0 to 10, step 0.01. fieldLimits shows the step at
        // work.
        row(n[4], "QDoubleSpinBox", params, p, 3.5, 160, true, 0, 10, 0.01);
        row(n[5], "QLabel", params, p, text("高度报警类型："));
        row(n[6], "QComboBox", params, p, QStringList{"禁用高度报警", "高度(内)报警", "高度(外)报警"}, 160);
        row(n[7], "QLabel", params, p, text("高度校准值(m)："));
        // The four height fields share range -1000 to 1000 and step 0.1. They start at 10, 10, 5
        // and 3.
        row(n[8], "QDoubleSpinBox", params, p, 10.0, 160, true, -1000, 1000, 0.1);
        row(n[9], "QLabel", params, p, text("高度警告值(m)："));
        row(n[10], "QDoubleSpinBox", params, p, 10.0, 160, true, -1000, 1000, 0.1);
        row(n[11], "QLabel", params, p, text("高度报警值(m)："));
        row(n[12], "QDoubleSpinBox", params, p, 5.0, 160, true, -1000, 1000, 0.1);
        row(n[13], "QLabel", params, p, text("高度安全值(m)："));
        row(n[14], "QDoubleSpinBox", params, p, 3.0, 160, true, -1000, 1000, 0.1);
        row(n[15], "QLabel", params, p, text("围栏报警类型："));
        row(n[16], "QComboBox", params, p, QStringList{"禁用围栏报警", "围栏(内)报警", "围栏(外)报警"}, 160);
        row(n[17], "QLabel", params, p, note);
        row(n[18], "QGroupBox", p, p, text("命令提示框"), 320);
        row(n[19], "QLabel", tip, p, text("命令目标："));
        row(n[20], "QLineEdit", tip, p, text("TTL通信"), 160, false);
        row(n[21], "QLabel", tip, p, text("命令提示："));
        row(n[22], "QLineEdit", tip, p, text(""), 160);
        row(n[23], "QLabel", tip, p, text("命令进度："));
        row(n[24], "QProgressBar", tip, p, 0, 160, true, 0, 100);
        row(n[25], "QPushButton", tip, p, text("导入所有参数"));
        row(n[26], "QPushButton", tip, p, text("读取所有参数"));
        row(n[27], "QPushButton", tip, p, text("保存所有参数"));
        row(n[28], "QPushButton", tip, p, text("恢复出厂模式"));
        row(n[29], "QTableWidget", p, p, none);
    }
    // Only the RTK page has the start-up height check and the audio button. The button sits on the
    // page itself, outside both group boxes.
    row("label_78", "QLabel", "groupBox_28", "tab_RtkAlarm", text("开机自检高度："));
    row("checkBox_4", "QCheckBox", "groupBox_28", "tab_RtkAlarm", false, 160);
    row("pushButton_saveProcessRTK_MP3", "QPushButton", "tab_RtkAlarm", "tab_RtkAlarm", text("播放  音频"));
}

void TestT_amtView::formObjects() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QString, page);
    QFETCH(int, width);
    QFETCH(bool, enabled);
    QFETCH(QVariant, value);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    t_amtView& view = fresh();
    // Exactly one match per name, so every object name in the form is unique. A duplicate or a
    // missing widget fails here.
    const QList<QWidget*> found = view.findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* w = found.first();
    // The class comes from the widget's own meta-object, so promoted widgets show their own class
    // (Title, Menu, GraphicsView), not a Qt base class.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // The direct parent widget. Layouts are not widgets, so a control inside a group box's grid
    // still has the group box as its parent.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(pageOf(w, view.ui->tabWidget), page);
    QCOMPARE(w->isEnabled(), enabled);
    // A fixed width is checked as equal minimum and maximum widths. Rows with width 0 skip this
    // check.
    if (width) {
        QCOMPARE(w->minimumWidth(), width);
        QCOMPARE(w->maximumWidth(), width);
    }
    // Rows without a value end after the structural checks.
    if (!value.isValid())
        return;
    // Casts are tried from the most specific kind down. QCheckBox, QRadioButton and QPushButton
    // are separate QAbstractButton subclasses, so each lands in its own branch.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QCOMPARE(spin->value(), value.toInt());
        // Integer limits are widened to double to match the table's double columns.
        QCOMPARE(double(spin->minimum()), minimum);
        QCOMPARE(double(spin->maximum()), maximum);
        QCOMPARE(double(spin->singleStep()), step);
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        QCOMPARE(dspin->value(), value.toDouble());
        QCOMPARE(dspin->minimum(), minimum);
        QCOMPARE(dspin->maximum(), maximum);
        QCOMPARE(dspin->singleStep(), step);
        // Two decimals for every double spin box. This is why fieldLimits reads a 0.01 step on 3.5
        // as "3.51".
        QCOMPARE(dspin->decimals(), 2);
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        QCOMPARE(bar->value(), value.toInt());
        QCOMPARE(double(bar->minimum()), minimum);
        QCOMPARE(double(bar->maximum()), maximum);
        // The percentage text is centred in the bar.
        QCOMPARE(bar->alignment(), Qt::AlignCenter);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QCOMPARE(comboItems(combo), value.toStringList());
        // A combo box with items starts on its first one, and an empty one has index -1.
        QCOMPARE(combo->currentIndex(), combo->count() ? 0 : -1);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(check->isChecked(), value.toBool());
        // Check boxes carry no text of their own. The caption is the separate label to their left
        // in the same row.
        QVERIFY(check->text().isEmpty());
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QCOMPARE(radio->isChecked(), value.toBool());
        QVERIFY(radio->text().isEmpty());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QCOMPARE(edit->text(), value.toString());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        // plain() turns the label's text into what the user reads, so rich-text captions compare
        // with their plain Chinese text.
        QCOMPARE(plain(label->text()), value.toString());
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        QCOMPARE(button->text(), value.toString());
        // Buttons with a caption are at least 25 pixels high. Icon-only buttons are exempt and
        // have a fixed width instead.
        if (!button->text().isEmpty())
            QVERIFY(button->minimumHeight() >= 25);
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        QCOMPARE(box->title(), value.toString());
        // Every group box title uses the same font family, 11 points and bold.
        QCOMPARE(box->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(box->font().pointSize(), 11);
        QVERIFY(box->font().bold());
    } else {
        // A row with a value for a widget kind not handled above fails, so no value is silently
        // left unchecked.
        QFAIL("a value for a widget the test does not read");
    }
}

// Where things sit in their grids, and what each labelled row holds, left to right.
void TestT_amtView::gridPlaces_data() {
    // One row places one widget or nested layout in one grid.
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("item"); // widget or layout
    QTest::addColumn<QRect>("cell");   // column, row, column span, row span
    QTest::addColumn<QStringList>("holds");
    // The lambda takes row before column, but the QRect is built as (column, row, column span, row
    // span). For example, at("gridLayout_7", "tableWidget_tagTable", 0, 0, 1, 2) gives QRect(0, 0,
    // 2, 1): row 0, column 0, across two columns.
    auto at = [](const char* grid, const char* item, int row, int col, int rowSpan = 1, int colSpan = 1,
                 QStringList holds = {}) {
        // Row names join grid and item, for example "gridLayout_2 tabWidget", since one item name
        // alone may appear under several grids.
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(grid, item)))
            << QString::fromLatin1(grid) << QString::fromLatin1(item) << QRect(col, row, colSpan, rowSpan) << holds;
    };
    // holds lists the named items inside a nested layout, left to right or top to bottom. Here
    // that is the title bar above the frame.
    at("gridLayout_2", "verticalLayout_4", 0, 0, 1, 1, {"widget", "frame"});
    at("gridLayout_2", "tabWidget", 1, 0);
    at("gridLayout", "Menu_widget", 0, 0);
    at("gridLayout", "Serial_frame", 0, 2);
    at("gridLayout", "Network_frame", 0, 3);
    at("gridLayout_15", "label", 0, 0);
    at("gridLayout_15", "comboBox_2", 0, 1);
    at("gridLayout_15", "pushButton_connect", 0, 2);
    at("gridLayout_15", "pushButton_serial", 0, 3);
    at("gridLayout_25", "label_39", 0, 0);
    at("gridLayout_25", "lineEdit", 0, 1);
    at("gridLayout_25", "pushButton_open", 0, 2);
    at("gridLayout_25", "pushButton_server", 0, 3);
    // Track page and its side panel.
    at("gridLayout_7", "tableWidget_tagTable", 0, 0, 1, 2);
    at("gridLayout_7", "stackedWidget", 1, 0);
    at("gridLayout_7", "frame_2", 1, 1);
    at("gridLayout_31", "graphicsView", 0, 0);
    // The side panel uses rows 1, 2, 3, 5, 6 and 7, each spanning both columns. Rows 0 and 4 hold
    // nothing named, and a spacer sits further down at row 18.
    at("gridLayout_4", "horizontalLayout_76", 1, 0, 1, 2, {"label_105", "radioButton"});
    at("gridLayout_4", "horizontalLayout_64", 2, 0, 1, 2, {"label_97", "radioButton_2"});
    at("gridLayout_4", "horizontalLayout_69", 3, 0, 1, 2, {"label_99", "radioButton_3"});
    at("gridLayout_4", "horizontalLayout_74", 5, 0, 1, 2, {"label_100", "radioButton_4"});
    at("gridLayout_4", "horizontalLayout_3", 6, 0, 1, 2, {"label_3", "pushButton_showRect"});
    at("gridLayout_4", "horizontalLayout_2", 7, 0, 1, 2, {"label_2", "pushButton_clearTrack"});
    // Console page.
    at("gridLayout_6", "verticalLayout", 0, 0, 5, 1, {"groupBox_4", "groupBox_10", "groupBox_5"});
    at("gridLayout_6", "groupBox_9", 0, 1);
    at("gridLayout_6", "groupBox_7", 1, 1);
    at("gridLayout_6", "groupBox_11", 2, 1);
    at("gridLayout_6", "groupBox_3", 3, 1);
    at("gridLayout_6", "tableWidget_fenceTable", 0, 2, 5, 1);
    at("gridLayout_11", "horizontalLayout_13", 0, 0, 1, 1, {"label_31", "spinBox_3"});
    at("gridLayout_11", "horizontalLayout_14", 1, 0, 1, 1, {"label_12", "checkBox_5"});
    at("gridLayout_11", "pushButton_track", 2, 0);
    at("gridLayout_27", "label_45", 0, 0);
    // The import button sits at row 3, so rows 1 and 2 of this grid hold nothing named.
    at("gridLayout_27", "pushButton_fence", 3, 0);
    at("gridLayout_27", "label_44", 4, 0);
    at("gridLayout_27", "pushButton_fence2", 5, 0);
    at("gridLayout_29", "label_46", 0, 0);
    at("gridLayout_29", "pushButton_fence3", 3, 0);
    at("gridLayout_29", "label_47", 4, 0);
    at("gridLayout_29", "pushButton_fence4", 5, 0);
    at("gridLayout_24", "horizontalLayout_63", 0, 0, 1, 1, {"label_61", "label_62"});
    at("gridLayout_24", "horizontalLayout_62", 1, 0, 1, 1, {"label_60", "lineEdit_thirdIP"});
    at("gridLayout_24", "horizontalLayout_56", 2, 0, 1, 1, {"label_58", "lineEdit_thirdPort"});
    at("gridLayout_24", "horizontalLayout_57", 3, 0, 1, 1, {"label_59", "checkBox_9"});
    at("gridLayout_24", "pushButton_thirdTcp", 5, 0);
    at("gridLayout_14", "horizontalLayout_11", 0, 0, 1, 1, {"label_18", "lineEdit_46"});
    at("gridLayout_14", "horizontalLayout_6", 1, 0, 1, 1, {"label_34", "lineEdit_31"});
    at("gridLayout_14", "horizontalLayout_18", 2, 0, 1, 1, {"label_30", "lineEdit_47"});
    at("gridLayout_14", "horizontalLayout_46", 3, 0, 1, 1, {"label_50", "doubleSpinBox_6"});
    at("gridLayout_14", "horizontalLayout_45", 4, 0, 1, 1, {"label_49", "doubleSpinBox_4"});
    at("gridLayout_14", "horizontalLayout_51", 6, 0, 1, 1, {"label_52", "doubleSpinBox_9"});
    at("gridLayout_14", "horizontalLayout_47", 7, 0, 1, 1, {"label_51", "doubleSpinBox_7"});
    at("gridLayout_14", "horizontalLayout_41", 8, 0, 1, 1, {"label_42", "checkBox_8"});
    at("gridLayout_14", "horizontalLayout_49", 9, 0, 1, 1, {"label_53", "checkBox_10"});
    at("gridLayout_14", "pushButton_coord", 13, 0);
    at("gridLayout_3", "horizontalLayout_16", 1, 0, 1, 1, {"label_33", "checkBox"});
    at("gridLayout_3", "horizontalLayout_15", 2, 0, 1, 1, {"label_16", "checkBox_2"});
    at("gridLayout_3", "horizontalLayout_17", 3, 0, 1, 1, {"label_17", "checkBox_3"});
    at("gridLayout_3", "horizontalLayout_39", 4, 0, 1, 1, {"label_15", "checkBox_showFence"});
    at("gridLayout_3", "pushButton_show", 5, 0);
    at("gridLayout_17", "horizontalLayout_52", 0, 0, 1, 1, {"label_56", "doubleSpinBox_11"});
    at("gridLayout_17", "horizontalLayout_53", 1, 0, 1, 1, {"label_57", "doubleSpinBox_10"});
    at("gridLayout_17", "horizontalLayout_55", 4, 0, 1, 1, {"label_55", "checkBox_12"});
    at("gridLayout_17", "pushButton_grid", 5, 0);
    // LTE page.
    at("gridLayout_39", "verticalLayout_10", 0, 0, 1, 1, {"groupBox_13", "groupBox_17"});
    at("gridLayout_39", "verticalLayout_11", 0, 1, 1, 1, {"groupBox"});
    at("gridLayout_39", "tableWidget_fenceTable_2", 0, 2);
    at("gridLayout_13", "horizontalLayout_138", 0, 0, 1, 1, {"label_147", "checkBox_37"});
    at("gridLayout_13", "horizontalLayout_84", 1, 0, 1, 1, {"label_90", "lineEdit_36"});
    at("gridLayout_13", "horizontalLayout_100", 2, 0, 1, 1, {"label_107", "lineEdit_38"});
    at("gridLayout_13", "horizontalLayout_86", 3, 0, 1, 1, {"label_101", "lineEdit_37"});
    at("gridLayout_13", "horizontalLayout_85", 4, 0, 1, 1, {"label_91", "lineEdit_45"});
    at("gridLayout_13", "horizontalLayout_103", 7, 0, 1, 1, {"label_115", "lineEdit_43"});
    at("gridLayout_13", "horizontalLayout_137", 8, 0, 1, 1, {"label_146", "lineEdit_49"});
    at("gridLayout_13", "horizontalLayout_136", 9, 0, 1, 1, {"label_145", "lineEdit_48"});
    at("gridLayout_18", "horizontalLayout_90", 0, 0, 1, 2, {"label_102", "lineEdit_8"});
    at("gridLayout_18", "horizontalLayout_96", 1, 0, 1, 2, {"label_103", "lineEdit_9"});
    at("gridLayout_18", "horizontalLayout_101", 2, 0, 1, 2, {"label_110", "progressBar_3"});
    at("gridLayout_18", "pushButton_writeLTE", 3, 0);
    at("gridLayout_18", "pushButton_readLTE", 3, 1);
    at("gridLayout_18", "pushButton_saveLTE", 4, 0);
    at("gridLayout_18", "pushButton_restoreLTE", 4, 1);
    // Command rows sit on even grid rows and separators on odd ones. n = 1 puts its row at 0 and
    // line_12 at 1, and n = 8 puts its row at 14 with no line after. That makes 15 named items,
    // the count gridsHoldNothingElse expects for gridLayout_5.
    const char* commandRows[8] = {"horizontalLayout_4", "horizontalLayout_5", "horizontalLayout_7",
                                  "horizontalLayout_9", "horizontalLayout_10", "horizontalLayout_12",
                                  "horizontalLayout_21", "horizontalLayout_22"};
    const char* lines[7] = {"line_12", "line_14", "line_17", "line_18", "line_19", "line_20", "line_21"};
    for (int n = 1; n <= 8; ++n) {
        at("gridLayout_5", commandRows[n - 1], 2 * (n - 1), 0, 1, 1,
           {QStringLiteral("label_%1").arg(154 + n), QStringLiteral("lineEdit_%1").arg(49 + n),
            QStringLiteral("pushButton_sendLTE_%1").arg(n)});
        if (n < 8)
            at("gridLayout_5", lines[n - 1], 2 * n - 1, 0);
    }
    // Alarm station pages.
    at("gridLayout_19", "verticalLayout_8", 0, 0, 1, 1, {"groupBox_24", "groupBox_25"});
    at("gridLayout_19", "tableWidget_tagTableProcess", 0, 1);
    at("gridLayout_34", "groupBox_28", 0, 0);
    at("gridLayout_34", "groupBox_27", 1, 0);
    at("gridLayout_34", "pushButton_saveProcessRTK_MP3", 2, 0);
    at("gridLayout_34", "tableWidget_tagTableProcessRTK", 0, 1, 4, 1);
    at("gridLayout_8", "horizontalLayout_40", 1, 0, 1, 1, {"label_38", "comboBox_3"});
    at("gridLayout_8", "horizontalLayout_35", 2, 0, 1, 1, {"label_32", "doubleSpinBox_12"});
    at("gridLayout_8", "horizontalLayout_75", 4, 0, 1, 1, {"label_106", "comboBox_4"});
    at("gridLayout_8", "horizontalLayout_38", 6, 0, 1, 1, {"label_37", "doubleSpinBox_15"});
    at("gridLayout_8", "horizontalLayout_36", 7, 0, 1, 1, {"label_35", "doubleSpinBox_13"});
    at("gridLayout_8", "horizontalLayout_37", 8, 0, 1, 1, {"label_36", "doubleSpinBox_14"});
    at("gridLayout_8", "horizontalLayout_50", 9, 0, 1, 1, {"label_41", "doubleSpinBox_18"});
    at("gridLayout_8", "horizontalLayout_73", 11, 0, 1, 1, {"label_104", "comboBox_5"});
    at("gridLayout_8", "label_43", 12, 0);
    at("gridLayout_33", "horizontalLayout_70", 1, 0, 1, 1, {"label_63", "comboBox_12"});
    at("gridLayout_33", "horizontalLayout_88", 2, 0, 1, 1, {"label_71", "doubleSpinBox_24"});
    at("gridLayout_33", "horizontalLayout_77", 4, 0, 1, 1, {"label_108", "comboBox_13"});
    at("gridLayout_33", "horizontalLayout_123", 5, 0, 1, 1, {"label_78", "checkBox_4"});
    at("gridLayout_33", "horizontalLayout_122", 6, 0, 1, 1, {"label_76", "doubleSpinBox_26"});
    at("gridLayout_33", "horizontalLayout_71", 7, 0, 1, 1, {"label_64", "doubleSpinBox_22"});
    at("gridLayout_33", "horizontalLayout_72", 8, 0, 1, 1, {"label_70", "doubleSpinBox_23"});
    at("gridLayout_33", "horizontalLayout_121", 9, 0, 1, 1, {"label_75", "doubleSpinBox_25"});
    at("gridLayout_33", "horizontalLayout_87", 11, 0, 1, 1, {"label_109", "comboBox_14"});
    at("gridLayout_33", "label_77", 12, 0);
    // The two command boxes share one shape. In each list, [0] is the grid, [1..9] are three
    // triples of row layout, label and field, and [10..13] are the four buttons.
    for (const auto& tip : {QStringList{"gridLayout_10", "horizontalLayout_98", "label_112", "lineEdit_11",
                                        "horizontalLayout_89", "label_111", "lineEdit_10", "horizontalLayout_99",
                                        "label_113", "progressBar_7", "pushButton_writeProcess",
                                        "pushButton_readProcess", "pushButton_saveProcess",
                                        "pushButton_restoreProcess"},
                            QStringList{"gridLayout_32", "horizontalLayout_118", "label_131", "lineEdit_21",
                                        "horizontalLayout_119", "label_132", "lineEdit_22", "horizontalLayout_120",
                                        "label_133", "progressBar_9", "pushButton_writeProcessRTK",
                                        "pushButton_readProcessRTK", "pushButton_saveProcessRTK",
                                        "pushButton_restoreProcessRTK"}}) {
        // The grid name is kept as bytes for this iteration, since at takes C strings.
        const QByteArray g = tip[0].toLatin1();
        // Row r uses tip[1 + 3r] as its layout across two columns, holding tip[2 + 3r] and tip[3 +
        // 3r]. For r = 1 that is horizontalLayout_89 holding label_111 and lineEdit_10.
        for (int r = 0; r < 3; ++r)
            at(g, qPrintable(tip[1 + 3 * r]), r, 0, 1, 2, {tip[2 + 3 * r], tip[3 + 3 * r]});
        // Buttons fill a two-by-two block: b / 2 picks row 3 or 4 and b % 2 the column. Write is
        // at (3,0), read at (3,1), save at (4,0) and restore at (4,1).
        for (int b = 0; b < 4; ++b)
            at(g, qPrintable(tip[10 + b]), 3 + b / 2, b % 2);
    }
}

namespace {

// A layout item's name: its widget's name, else its nested layout's name, else empty for a spacer.
QString itemName(QLayoutItem* it) {
    if (it->widget())
        return it->widget()->objectName();
    if (it->layout())
        return it->layout()->objectName();
    return QString();
}

// The named widgets a layout holds, in order (spacers left out).
QStringList heldNames(QLayout* layout) {
    QStringList names;
    for (int i = 0; i < layout->count(); ++i) {
        const QString n = itemName(layout->itemAt(i));
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

// The form's grid of that name (the title and menu bars have layouts of their own).
QGridLayout* formGrid(t_amtView& view, const QString& name) {
    for (QGridLayout* g : view.findChildren<QGridLayout*>(name)) {
        QWidget* owner = g->parentWidget();
        if (!view.ui->widget->isAncestorOf(owner) && !view.ui->Menu_widget->isAncestorOf(owner) &&
            owner != view.ui->widget && owner != view.ui->Menu_widget)
            return g;
    }
    return nullptr;
}

} // namespace

// Reads the shared view and checks one grid placement per row.
void TestT_amtView::gridPlaces() {
    QFETCH(QString, grid);
    QFETCH(QString, item);
    QFETCH(QRect, cell);
    QFETCH(QStringList, holds);
    t_amtView& view = fresh();
    QGridLayout* layout = formGrid(view, grid);
    QVERIFY(layout);
    // If the name occurred twice in the grid, the later index would win. A name that is absent
    // leaves -1 and fails the next check.
    int index = -1;
    for (int i = 0; i < layout->count(); ++i) {
        if (itemName(layout->itemAt(i)) == item)
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(item));
    int row, col, rowSpan, colSpan;
    // getItemPosition gives the row, column and spans of the item at that index within the grid.
    layout->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
    QCOMPARE(QRect(col, row, colSpan, rowSpan), cell);
    // A non-empty holds means the item is a nested layout. Its named contents must match in order.
    if (!holds.isEmpty())
        QCOMPARE(heldNames(layout->itemAt(index)->layout()), holds);
}

// The rows not listed stay empty: each grid holds only what the table above places in it.
void TestT_amtView::gridsHoldNothingElse() {
    // Named items per grid. Each count equals the number of gridPlaces rows for that grid, so a
    // widget added to any row not listed there changes the total. For example, gridLayout_14 has
    // ten rows above.
    const QMap<QString, int> counts{
        {"gridLayout_4", 6},  {"gridLayout_6", 6},  {"gridLayout_11", 3}, {"gridLayout_27", 4},
        {"gridLayout_29", 4}, {"gridLayout_24", 5}, {"gridLayout_14", 10}, {"gridLayout_3", 5},
        {"gridLayout_17", 4}, {"gridLayout_13", 8}, {"gridLayout_5", 15}, {"gridLayout_8", 9},
        {"gridLayout_33", 10}, {"gridLayout_34", 4}, {"gridLayout_19", 2}, {"gridLayout_39", 3}};
    t_amtView view;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        QGridLayout* layout = formGrid(view, it.key());
        QVERIFY2(layout, qPrintable(it.key()));
        QCOMPARE(heldNames(layout).size(), it.value());
    }
    // The one spacer of the side panel ends its column at row 18.
    QGridLayout* side = view.ui->gridLayout_4;
    for (int i = 0; i < side->count(); ++i) {
        if (side->itemAt(i)->spacerItem() && !side->itemAt(i)->layout()) {
            int row, col, rs, cs;
            side->getItemPosition(i, &row, &col, &rs, &cs);
            QCOMPARE(row, 18);
        }
    }
}

// The Tab key follows the order the fields were made in, not the rows on screen.
void TestT_amtView::keyboardOrder_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order");
    // The chain follows creation order, not screen order. lineEdit_43 comes third, although
    // lineEdit_37 and lineEdit_45 sit above it, and checkBox_37 comes after lineEdit_48 though it
    // is the first row.
    QTest::newRow("LTE page") << QStringLiteral("tab_3")
                              << QStringList{"lineEdit_36", "lineEdit_38", "lineEdit_43", "lineEdit_45",
                                             "lineEdit_48", "checkBox_37", "lineEdit_37", "lineEdit_49",
                                             "lineEdit_9", "pushButton_writeLTE", "pushButton_readLTE",
                                             "pushButton_saveLTE", "pushButton_restoreLTE", "lineEdit_52",
                                             "pushButton_sendLTE_3", "lineEdit_57", "pushButton_sendLTE_8",
                                             "lineEdit_55", "pushButton_sendLTE_6", "lineEdit_50",
                                             "pushButton_sendLTE_1", "lineEdit_54", "pushButton_sendLTE_5",
                                             "lineEdit_53", "pushButton_sendLTE_4", "lineEdit_56",
                                             "pushButton_sendLTE_7", "lineEdit_51", "pushButton_sendLTE_2",
                                             "tableWidget_fenceTable_2"};
    // lineEdit_11 is not in this list: it is the disabled target field, so the loop skips it.
    QTest::newRow("UWB alarm page") << QStringLiteral("tab_UwbAlarm")
                                    << QStringList{"comboBox_3", "doubleSpinBox_13", "comboBox_4", "comboBox_5",
                                                   "doubleSpinBox_14", "doubleSpinBox_12", "doubleSpinBox_18",
                                                   "doubleSpinBox_15", "lineEdit_10", "pushButton_writeProcess",
                                                   "pushButton_readProcess", "pushButton_saveProcess",
                                                   "pushButton_restoreProcess", "tableWidget_tagTableProcess"};
    // On the RTK page the table is the first stop, before any of the parameter fields.
    QTest::newRow("RTK alarm page") << QStringLiteral("tab_RtkAlarm")
                                    << QStringList{"tableWidget_tagTableProcessRTK", "comboBox_12",
                                                   "doubleSpinBox_22", "comboBox_13", "comboBox_14",
                                                   "doubleSpinBox_23", "doubleSpinBox_24", "doubleSpinBox_25",
                                                   "doubleSpinBox_26", "checkBox_4", "lineEdit_22",
                                                   "pushButton_writeProcessRTK", "pushButton_readProcessRTK",
                                                   "pushButton_saveProcessRTK", "pushButton_restoreProcessRTK",
                                                   "pushButton_saveProcessRTK_MP3"};
}

void TestT_amtView::keyboardOrder() {
    QFETCH(QString, page);
    QFETCH(QStringList, order);
    t_amtView view;
    QWidget* p = view.findChild<QWidget*>(page);
    QVERIFY(p);
    QStringList seen;
    // Starts with the widget after the view in the focus chain and walks until the chain comes
    // back round to the view.
    QWidget* w = view.nextInFocusChain();
    // The guard stops the walk after 10000 steps, in case the chain never returns to the view.
    for (int guard = 0; w != &view && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        // Only enabled widgets on the page that accept focus by Tab count. Labels, frames and
        // disabled fields such as the target edits fall out here.
        if (!p->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled())
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue; // the inner parts of a spin box or table
        seen << w->objectName();
    }
    QCOMPARE(seen, order);
}

// The tag table with its numbered headers, the map page set aside, the side panel's one group.
void TestT_amtView::trackPage() {
    // The track page's tag table, map stack and display radio buttons.
    t_amtView view;
    QTableWidget* tags = view.ui->tableWidget_tagTable;
    // Eighteen columns but no header items. The header then shows section numbers, counted from 1,
    // so column 17 is labelled "18".
    QCOMPARE(tags->columnCount(), 18);
    QCOMPARE(tags->rowCount(), 0);
    for (int c = 0; c < 18; ++c)
        QVERIFY(!tags->horizontalHeaderItem(c));
    QCOMPARE(tags->model()->headerData(17, Qt::Horizontal).toString(), QStringLiteral("18"));
    QVERIFY(tags->verticalHeader()->isHidden());
    QCOMPARE(tags->verticalHeader()->defaultSectionSize(), 30);
    QCOMPARE(tags->horizontalHeader()->minimumSectionSize(), 25);
    QCOMPARE(tags->minimumHeight(), 150);
    QCOMPARE(tags->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    QStackedWidget* stack = view.ui->stackedWidget;
    QCOMPARE(stack->count(), 4);
    // The stack starts on its second page, not on "page", which holds the map view.
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page"));
    QVERIFY(stack->widget(0)->isAncestorOf(view.ui->graphicsView));
    QCOMPARE(stack->frameShape(), QFrame::Panel);

    // One group: checking another button unchecks the first and leaves the map page where it was.
    view.show();
    // The view must be exposed before the mouse click is delivered to a radio button on it.
    QVERIFY(testsupport::waitExposed(&view));
    // The four radio buttons share the parent frame_2, so checking one unchecks the others
    // automatically, with no code of the view involved.
    QTest::mouseClick(view.ui->radioButton_3, Qt::LeftButton);
    QVERIFY(view.ui->radioButton_3->isChecked());
    QVERIFY(!view.ui->radioButton->isChecked());
    QVERIFY(!view.ui->radioButton_2->isChecked());
    QVERIFY(!view.ui->radioButton_4->isChecked());
    // Nothing is connected to the radio buttons, so the stack stays on index 1.
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(view.ui->radioButton_4->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/pic/Signal Level.png")).pixmap(16).toImage());
    QCOMPARE(view.ui->pushButton_showRect->iconSize(), QSize(25, 25));
    QCOMPARE(view.ui->pushButton_clearTrack->iconSize(), QSize(22, 22));
    QCOMPARE(view.ui->pushButton_connect->iconSize(), QSize(16, 16));
    QCOMPARE(view.ui->pushButton_server->iconSize(), QSize(25, 25));
    QCOMPARE(view.ui->comboBox_2->count(), 0);
    QVERIFY(!view.ui->comboBox_2->hasFrame());
}

// The four fence tables: size, headers (there but hidden), corners, check cells, alignment.
void TestT_amtView::fenceTables_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("columnHeaderShown");
    QTest::addColumn<bool>("rowHeaderItems"); // "新建行" on every row
    QTest::addColumn<bool>("centred");        // coordinate cells centred
    // Console and LTE tables hide their column headers and give every row a "新建行" header item. The
    // alarm tables show their headers and centre their coordinates. The LTE table has no columns
    // at all.
    QTest::newRow("console page") << QStringLiteral("tableWidget_fenceTable") << 3 << false << true << false;
    QTest::newRow("LTE page") << QStringLiteral("tableWidget_fenceTable_2") << 0 << false << true << false;
    QTest::newRow("UWB alarm page") << QStringLiteral("tableWidget_tagTableProcess") << 3 << true << false << true;
    QTest::newRow("RTK alarm page") << QStringLiteral("tableWidget_tagTableProcessRTK") << 3 << true << false << true;
}

void TestT_amtView::fenceTables() {
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(bool, columnHeaderShown);
    QFETCH(bool, rowHeaderItems);
    QFETCH(bool, centred);
    t_amtView view;
    auto* t = view.findChild<QTableWidget*>(name);
    QVERIFY(t);
    // Every fence table has four rows, one per corner, even the LTE table with no columns.
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(t->columnCount(), columns);
    QVERIFY(t->verticalHeader()->isHidden());
    // Section highlighting is set on the row header even though that header is hidden.
    QVERIFY(t->verticalHeader()->highlightSections());
    QCOMPARE(t->horizontalHeader()->isHidden(), !columnHeaderShown);
    QVERIFY(!t->isSortingEnabled());
    for (int r = 0; r < 4; ++r) {
        // The row header items exist with text although the row header is never shown.
        if (rowHeaderItems)
            QCOMPARE(t->verticalHeaderItem(r)->text(), QStringLiteral("新建行"));
        else
            QVERIFY(!t->verticalHeaderItem(r));
    }
    // The LTE table has no cells to check beyond its rows.
    if (!columns)
        return;
    const QStringList headers{"编号(电子围栏)", "经度(电子围栏)", "维度(电子围栏)"};
    const QStringList corners{"左下顶点", "右下顶点", "右上顶点", "左上顶点"};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headers[c]);
    for (int r = 0; r < 4; ++r) {
        // Corners in order lower-left, lower-right, upper-right, upper-left, each corner cell
        // checked.
        QCOMPARE(t->item(r, 0)->text(), corners[r]);
        QCOMPARE(t->item(r, 0)->checkState(), Qt::Checked);
        for (int c = 1; c < 3; ++c) {
            // Coordinates are text with eight decimals. They carry no check state data at all,
            // which is not the same as an Unchecked state.
            QCOMPARE(t->item(r, c)->text(), QStringLiteral("0.00000000"));
            QCOMPARE(t->item(r, c)->data(Qt::CheckStateRole), QVariant());
            // A text alignment of 0 means none was set. The alarm tables' coordinates are centred.
            QCOMPARE(t->item(r, c)->textAlignment(), centred ? int(Qt::AlignCenter) : 0);
        }
        // Every cell can be edited and the corner's check toggled.
        QVERIFY(t->item(r, 0)->flags() & Qt::ItemIsEditable);
        QVERIFY(t->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
    }
}

// The ranges at work: what a field takes and where one step leads.
void TestT_amtView::fieldLimits() {
    t_amtView view;
    Ui::t_amtView* ui = view.ui;
    // Both voltage fields clamp -1 to 0 and 11 to 10. From 3.5 one step of 0.01 shows "3.51" with
    // two decimals.
    for (QDoubleSpinBox* voltage : {ui->doubleSpinBox_12, ui->doubleSpinBox_24}) {
        voltage->setValue(-1);
        QCOMPARE(voltage->value(), 0.0);
        voltage->setValue(11);
        QCOMPARE(voltage->value(), 10.0);
        voltage->setValue(3.5);
        voltage->stepBy(1);
        QCOMPARE(voltage->text(), QStringLiteral("3.51"));
    }
    // This height field starts at 10 and steps by 0.1, giving "10.10".
    ui->doubleSpinBox_15->stepBy(1);
    QCOMPARE(ui->doubleSpinBox_15->text(), QStringLiteral("10.10"));
    // Values outside the range are clamped, not refused: -5000 becomes -1000, -1 on the width
    // becomes 0, and 5000 on the grid width shows "1000.00".
    ui->doubleSpinBox_6->setValue(-5000);
    QCOMPARE(ui->doubleSpinBox_6->value(), -1000.0);
    ui->doubleSpinBox_9->setValue(-1);
    QCOMPARE(ui->doubleSpinBox_9->value(), 0.0);
    ui->doubleSpinBox_11->setValue(5000);
    QCOMPARE(ui->doubleSpinBox_11->text(), QStringLiteral("1000.00"));
    // The port field has only a length limit and no validator, so any text is accepted.
    QCOMPARE(ui->lineEdit_thirdPort->maxLength(), 100000);
    QVERIFY(!ui->lineEdit_thirdPort->validator());
    // 32767 is QLineEdit's default maximum length, so the IP field keeps Qt's default.
    QCOMPARE(ui->lineEdit_thirdIP->maxLength(), 32767);
    // The coordinate-system captions and fields line up on their left.
    QCOMPARE(ui->label_18->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(ui->lineEdit_46->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The explanatory note wraps and the fence's display box keeps its odd size limits.
    QVERIFY(ui->label_43->wordWrap());
    QCOMPARE(ui->label_43->font().family(), QStringLiteral("Algerian"));
    QCOMPARE(ui->checkBox_showFence->iconSize(), QSize(22, 22));
    // The start-up height check box has a 7-point underlined font, though it shows no text.
    QCOMPARE(ui->checkBox_4->font().pointSize(), 7);
    QVERIFY(ui->checkBox_4->font().underline());
    // Each send button is at most 40 pixels wide, narrower than its row's line edit.
    QCOMPARE(ui->pushButton_sendLTE_1->maximumWidth(), 40);
    QCOMPARE(ui->pushButton_thirdTcp->maximumHeight(), 25);
}

// The caster password never shows in the clear.
void TestT_amtView::passwordIsMasked() {
    t_amtView view;
    QLineEdit* pwd = view.ui->lineEdit_45;
    // Password echo mode shows mask characters instead of the typed ones.
    QCOMPARE(pwd->echoMode(), QLineEdit::Password);
    // Typed key by key, as a user would enter it.
    QTest::keyClicks(pwd, QStringLiteral("s3cret"));
    QCOMPARE(pwd->text(), QStringLiteral("s3cret"));
    // text() holds the password while displayText() shows only the mask, so the typed word never
    // appears on screen.
    QVERIFY(!pwd->displayText().contains(QStringLiteral("s3cret")));
    // The user name field next to it echoes normally.
    QCOMPARE(view.ui->lineEdit_37->echoMode(), QLineEdit::Normal);
}

// Each widget carries the one definition of its kind; the others carry none of their own.
void TestT_amtView::styleSheets() {
    t_amtView view;
    const QMap<QString, QString> expected = expectedSheets();
    QSet<QString> met;
    // The title bar and menu bar set their own sheets, so they and everything inside them are left
    // out of the comparison.
    QWidget* frameWidgets[] = {view.ui->widget, view.ui->Menu_widget};
    for (QWidget* w : view.findChildren<QWidget*>()) {
        bool inBar = false;
        for (QWidget* bar : frameWidgets)
            inBar = inBar || bar->isAncestorOf(w);
        if (inBar || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue; // the title and menu bars style themselves
        // Names missing from the table give an empty string, so every other named widget must
        // carry no sheet at all.
        const QString want = expected.value(w->objectName());
        QVERIFY2(w->styleSheet() == want, qPrintable(w->objectName()));
        // Records each listed widget that was found carrying its sheet.
        if (!want.isEmpty())
            met.insert(w->objectName());
    }
    // Every listed name must have been met. A widget renamed or removed from the form fails here,
    // though no single comparison above failed.
    QCOMPARE(met.size(), expected.size());
}

namespace {

// grab() paints the widget with its sheet into a pixmap. The point is in the widget's own
// coordinates.
QColor pixelAt(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }

} // namespace

// What the sheets make of the states: a disabled push button turns grey, a plain one stays blue;
// a disabled check box of the one sheet shows its own picture, of the plain sheet the same as
// enabled; the disabled spin box is grey; the tabs are white on blue, darker when selected.
void TestT_amtView::styleSheetEffects() {
    t_amtView view;
    Ui::t_amtView* ui = view.ui;
    view.show();
    QVERIFY(testsupport::waitExposed(&view));
    // The cursor goes to the bottom-left corner of the view, so no hover rule changes the sampled
    // colours.
    QCursor::setPos(view.mapToGlobal(QPoint(2, view.height() - 2))); // hover nothing
    const QColor blue(0, 170, 255), grey(210, 210, 210);
    // Samples near the top edge at the horizontal centre, a point of the button's background
    // rather than its text.
    auto top = [](QWidget* w) { return QPoint(w->width() / 2, 3); };

    // On the LTE page, pushButton_writeLTE carries the PushButton sheet: blue when enabled, grey
    // once disabled.
    ui->tabWidget->setCurrentWidget(ui->tab_3);
    QCOMPARE(pixelAt(ui->pushButton_writeLTE, top(ui->pushButton_writeLTE)), blue);
    ui->pushButton_writeLTE->setEnabled(false);
    QCOMPARE(pixelAt(ui->pushButton_writeLTE, top(ui->pushButton_writeLTE)), grey);

    // checkBox_37 carries the CheckBox sheet, whose disabled state draws differently from the
    // enabled one.
    const QImage enabled37 = ui->checkBox_37->grab().toImage();
    ui->checkBox_37->setEnabled(false);
    QVERIFY(ui->checkBox_37->grab().toImage() != enabled37);

    ui->tabWidget->setCurrentWidget(ui->tab_Control);
    // pushButton_track carries the plain sheet: still blue while disabled.
    ui->pushButton_track->setEnabled(false);
    QCOMPARE(pixelAt(ui->pushButton_track, top(ui->pushButton_track)), blue);
    const QImage enabled5 = ui->checkBox_5->grab().toImage();
    ui->checkBox_5->setEnabled(false);
    // checkBox_5 has the plain check box sheet, so the disabled widget renders identically to the
    // enabled one.
    QCOMPARE(ui->checkBox_5->grab().toImage(), enabled5);
    // spinBox_3 starts disabled, and its sheet paints it grey.
    QCOMPARE(pixelAt(ui->spinBox_3, QPoint(ui->spinBox_3->width() / 2, 4)), grey);

    QTabBar* bar = ui->tabWidget->tabBar();
    // The selected tab is the console page, index 1. The other sampled tab is index 0. Each is
    // read 3 pixels in from its left edge and 2 above its bottom.
    const QRect selected = bar->tabRect(ui->tabWidget->currentIndex());
    const QRect other = bar->tabRect(0);
    QCOMPARE(bar->grab().toImage().pixelColor(selected.left() + 3, selected.bottom() - 2), QColor(80, 130, 180));
    QCOMPARE(bar->grab().toImage().pixelColor(other.left() + 3, other.bottom() - 2), QColor(120, 170, 220));
}

// Under the program's own style sheet the alarm pages' tables show the table style's header: 30
// pixels high with a blue line below (the form's styles come after setupUi has laid the headers
// out, and must still reach them).
void TestT_amtView::tableHeadersUnderAppSheet() {
    // The program's own sheet from the resources is applied to the whole application, as at
    // start-up.
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    {
        t_amtView view;
        view.show();
        QVERIFY(testsupport::waitExposed(&view));
        const QList<QPair<QWidget*, QTableWidget*>> tables = {
            {view.ui->tab_UwbAlarm, view.ui->tableWidget_tagTableProcess},
            {view.ui->tab_RtkAlarm, view.ui->tableWidget_tagTableProcessRTK}};
        for (const auto& page : tables) {
            // Bringing the page forward shows its table and lays out the header before it is
            // measured.
            view.ui->tabWidget->setCurrentWidget(page.first);
            QHeaderView* header = page.second->horizontalHeader();
            UWB_TRY_VERIFY(header->isVisible());
            // The header must be at least 30 pixels high, and its bottom pixel row must have the
            // blue of the table style's line.
            QVERIFY2(header->height() >= 30, qPrintable(page.second->objectName()));
            const QImage image = header->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 1), QColor(77, 123, 255));
        }
    }
    // Clearing the application sheet returns later tests to the default look.
    qApp->setStyleSheet(QString());
}

// Clicking, checking, choosing, typing and editing cells changes nothing beyond the widget itself
// (and, for a radio button, its group), and opens no window.
void TestT_amtView::nothingConnected() {
    t_amtView view;
    Ui::t_amtView* ui = view.ui;
    view.show();
    QVERIFY(testsupport::waitExposed(&view));
    // Counts visible top-level widgets. It is taken again after each action, so any dialog or new
    // window would raise the count.
    auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    };
    const int shownWindows = windows();
    // Targets are the named widgets on the five pages and in the link panel. The title and menu
    // bars are left out.
    QList<QWidget*> targets;
    QWidget* linkPanel[] = {ui->Serial_frame, ui->Network_frame};
    for (QWidget* area : {static_cast<QWidget*>(ui->tabWidget), linkPanel[0], linkPanel[1]}) {
        for (QWidget* w : area->findChildren<QWidget*>()) {
            if (!w->objectName().startsWith(QLatin1String("qt_")) && !w->objectName().isEmpty())
                targets << w;
        }
    }
    int acted = 0;
    for (QWidget* w : targets) {
        // The widget's page is brought forward before the first snapshot, so the page change is
        // not counted as a change made by the action.
        for (int i = 0; i < ui->tabWidget->count(); ++i) {
            if (ui->tabWidget->widget(i)->isAncestorOf(w))
                ui->tabWidget->setCurrentIndex(i);
        }
        QMap<QString, QString> before = snapshot(&view);
        // The acted-on widget's own entry is excluded from the comparison, since its own state is
        // meant to change.
        QSet<QString> own{w->objectName()};
        // A radio button's siblings in frame_2 are excluded too, because checking one unchecks the
        // others.
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            for (QRadioButton* r : ui->frame_2->findChildren<QRadioButton*>())
                own.insert(r->objectName());
            radio->click();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Disabled buttons are skipped, since clicking them does nothing and would prove
            // nothing.
            if (!b->isEnabled())
                continue;
            b->click();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // A combo box with fewer than two items cannot change, so it is skipped. The others
            // jump to their last item.
            if (c->count() < 2)
                continue;
            c->setCurrentIndex(c->count() - 1);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!e->isEnabled())
                continue;
            // A typed "7" changes the edit's text, its own entry only.
            QTest::keyClicks(e, QStringLiteral("7"));
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            if (!s->isEnabled())
                continue;
            // One step up changes the spin box's displayed text.
            s->stepUp();
        } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
            // Only the three-column fence tables have a cell at (1,1). The tag table has no rows
            // and the LTE table no columns. A coordinate is edited and row 2's corner unchecked.
            if (!t->item(1, 1))
                continue; // the empty tables
            t->item(1, 1)->setText(QStringLiteral("9.5"));
            t->item(2, 0)->setCheckState(Qt::Unchecked);
        } else {
            // Labels, frames, group boxes, progress bars and other passive widgets are not acted
            // on and do not count.
            continue;
        }
        ++acted;
        QMap<QString, QString> after = snapshot(&view);
        // Both snapshots drop the widget's own entries. Every remaining widget must read exactly
        // as before.
        for (const QString& n : own) {
            before.remove(n);
            after.remove(n);
        }
        QVERIFY2(before == after, qPrintable(w->objectName()));
        QCOMPARE(windows(), shownWindows);
    }
    // More than 80 actions must have run, so the loop cannot pass by skipping most of the form.
    QVERIFY(acted > 80);
}

// setupUi names only a widget that has no name yet.
void TestT_amtView::setupUiNamesOnlyUnnamed() {
    // A widget that already has a name keeps it after setupUi.
    QWidget named;
    named.setObjectName(QStringLiteral("rtk"));
    Ui::t_amtView a;
    a.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("rtk"));
    QWidget unnamed;
    Ui::t_amtView b;
    b.setupUi(&unnamed);
    // An unnamed widget receives the form's name from setupUi.
    QCOMPARE(unnamed.objectName(), QStringLiteral("t_amtView"));
}

// Texts go through the translator under the view's context, and only when retranslateUi runs:
// a language change on its own leaves the form as it is.
void TestT_amtView::textsThroughTranslatorOnRequest() {
    t_amtView view;
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking); // sends a language change to every widget
    // The language change is delivered, yet the texts below stay as they were. The view does not
    // retranslate on that event by itself.
    QCoreApplication::processEvents();
    QCOMPARE(view.ui->tabWidget->tabText(2), QStringLiteral("LTE配置"));
    QCOMPARE(view.ui->label_91->text(), QStringLiteral("密码："));
    // Contexts asked for so far are forgotten, so only those from retranslateUi remain.
    marking.contexts.clear();

    // The LTE page moves from index 2 to index 0. retranslateUi sets each title by its page's
    // index, so "[LTE配置]" lands on tab 0 and the map page's title on tab 1.
    view.ui->tabWidget->tabBar()->moveTab(2, 0); // tab titles follow their page, not their place
    view.ui->retranslateUi(&view);
    // The translator is removed before the checks, so a failing comparison does not leave it
    // installed for later tests.
    QCoreApplication::removeTranslator(&marking);
    // Every text was looked up under the single context "t_amtView".
    QCOMPARE(marking.contexts, QSet<QString>{QStringLiteral("t_amtView")});
    QCOMPARE(view.ui->tabWidget->tabText(0), QStringLiteral("[LTE配置]"));
    QCOMPARE(view.ui->tabWidget->tabText(1), QStringLiteral("[轨迹显示(2D)]"));
    QCOMPARE(view.ui->label_91->text(), QStringLiteral("[密码：]"));
    QCOMPARE(view.ui->comboBox_14->itemText(2), QStringLiteral("[围栏(外)报警]"));
    QCOMPARE(view.ui->tableWidget_tagTableProcessRTK->item(3, 0)->text(), QStringLiteral("[左上顶点]"));
    QCOMPARE(view.ui->lineEdit_8->text(), QStringLiteral("[TTL通信]"));
    // The password field has no text to translate and stays empty. Likewise, checkBox_4 gains no
    // caption.
    QCOMPARE(view.ui->lineEdit_45->text(), QString());
    QVERIFY(view.ui->checkBox_4->text().isEmpty());
    // uic's retranslateUi turns sorting off while it rewrites table items and then restores the
    // earlier setting. Here that setting stays off.
    QVERIFY(!view.ui->tableWidget_tagTableProcessRTK->isSortingEnabled());
}

// With UWB_SHOT_DIR set, saves every page in both languages at the form's size, to look at.
void TestT_amtView::renderPages() {
    // Without UWB_SHOT_DIR set, the test is skipped and writes nothing.
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set UWB_SHOT_DIR to render the pages");
    // Creates the directory and any missing parents.
    QDir().mkpath(dir);
    // As the program looks: its style sheet and font substitutes.
    installFontSubstitutes();
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    // Each language's .qm file is loaded from UWB_QM_DIR and installed before the view is built,
    // so setupUi already shows translated texts.
    for (const char* lang : {"ch", "en"}) {
        // The translator is local to the iteration and removed before it is destroyed at the end
        // of the loop body.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(UWB_QM_DIR "/") + QLatin1String(lang) + QStringLiteral(".qm")));
        QCoreApplication::installTranslator(&translator);
        t_amtView view;
        view.show();
        QVERIFY(testsupport::waitExposed(&view));
        for (int i = 0; i < view.ui->tabWidget->count(); ++i) {
            view.ui->tabWidget->setCurrentIndex(i);
            // A short wait lets the newly current page paint before it is grabbed.
            QTest::qWait(50);
            // Files are named by language and page index, for example "t_amt_en_page3.png" for the
            // fourth page in English.
            view.grab().save(QStringLiteral("%1/t_amt_%2_page%3.png").arg(dir, QLatin1String(lang)).arg(i));
        }
        QCoreApplication::removeTranslator(&translator);
    }
    // The sheet is cleared again, as in tableHeadersUnderAppSheet.
    qApp->setStyleSheet(QString());
}

UWB_TEST_MAIN(TestT_amtView)
#include "tst_t_amtview.moc"
