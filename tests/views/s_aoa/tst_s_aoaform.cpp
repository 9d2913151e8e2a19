// The AOA product view's form on its own: the widgets the view's code reaches by name with their
// classes, ranges, steps, start values, enabled states and combo choices; the seven pages in
// their order; the shared style of each widget family; the slots the form binds by name; and
// every page drawn in both languages at the form's size, with nothing a user reads cut off.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <memory>

#include "GraphicsView.h"
#include "Menu.h"
#include "FormChecks.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "testsupport.h"
#include "ui_s_aoaView.h"
#include "widgetplot2d.h"

namespace {

// A plain widget that carries every slot the view binds by name, each recording its call.
class SlotProbe : public QWidget {
    Q_OBJECT

public:
    // Names of the slots reached, in call order; slotsBoundByName compares it with the order in
    // which it clicked the buttons.
    QStringList calls;

public slots:
    // setupUi connects signals by slot name (on_<object name>_<signal>), so each slot fires only
    // if a widget with exactly that object name exists in the form.
    void on_pushButton_serial_clicked() { calls << QStringLiteral("pushButton_serial"); }
    void on_pushButton_connect_clicked() { calls << QStringLiteral("pushButton_connect"); }
    void on_pushButton_showRect_clicked() { calls << QStringLiteral("pushButton_showRect"); }
    void on_pushButton_clearTrack_clicked() { calls << QStringLiteral("pushButton_clearTrack"); }
    void on_pushButton_lookwave_clicked() { calls << QStringLiteral("pushButton_lookwave"); }
    void on_pushButton_coord_clicked() { calls << QStringLiteral("pushButton_coord"); }
    void on_pushButton_show_clicked() { calls << QStringLiteral("pushButton_show"); }
    void on_pushButton_track_clicked() { calls << QStringLiteral("pushButton_track"); }
    void on_pushButton_grid_clicked() { calls << QStringLiteral("pushButton_grid"); }
    void on_pushButton_calibration_clicked() { calls << QStringLiteral("pushButton_calibration"); }
    void on_pushButton_testTrack_clicked() { calls << QStringLiteral("pushButton_testTrack"); }
    void on_pushButton_write_clicked() { calls << QStringLiteral("pushButton_write"); }
    void on_pushButton_read_clicked() { calls << QStringLiteral("pushButton_read"); }
    void on_pushButton_save_clicked() { calls << QStringLiteral("pushButton_save"); }
    void on_pushButton_restore_clicked() { calls << QStringLiteral("pushButton_restore"); }
    void on_pushButton_write_3_clicked() { calls << QStringLiteral("pushButton_write_3"); }
    void on_pushButton_read_3_clicked() { calls << QStringLiteral("pushButton_read_3"); }
    void on_pushButton_save_3_clicked() { calls << QStringLiteral("pushButton_save_3"); }
    void on_pushButton_restore_3_clicked() { calls << QStringLiteral("pushButton_restore_3"); }
    void on_pushButton_write_4_clicked() { calls << QStringLiteral("pushButton_write_4"); }
    void on_pushButton_read_4_clicked() { calls << QStringLiteral("pushButton_read_4"); }
    void on_pushButton_save_4_clicked() { calls << QStringLiteral("pushButton_save_4"); }
    void on_pushButton_restore_4_clicked() { calls << QStringLiteral("pushButton_restore_4"); }
    void on_pushButton_write_5_clicked() { calls << QStringLiteral("pushButton_write_5"); }
    void on_pushButton_read_5_clicked() { calls << QStringLiteral("pushButton_read_5"); }
    void on_pushButton_save_5_clicked() { calls << QStringLiteral("pushButton_save_5"); }
    void on_pushButton_restore_5_clicked() { calls << QStringLiteral("pushButton_restore_5"); }
    // Bound to the int overload of currentIndexChanged, so the new index is recorded with the
    // name.
    void on_comboBox_3_currentIndexChanged(int index) {
        calls << QStringLiteral("comboBox_3:%1").arg(index);
    }
};

// The form built on a plain widget, as the view's constructor builds it.
struct Form {
    // The host is a SlotProbe, so the by-name connection made in setupUi finds these recording
    // slots instead of the view's own.
    SlotProbe host;
    // Holds pointers to widgets owned by host; declared after host, so it goes first and host then
    // deletes the widgets.
    Ui_s_aoaView ui;
    Form() { ui.setupUi(&host); }

    // Returns null when no child of that name and type exists.
    template <typename T = QWidget>
    T* find(const QString& name) {
        return host.findChild<T*>(name);
    }
    // The index of the page a widget lies on; -1 outside the pages.
    int pageOf(const QWidget* w) const {
        // First page that contains the widget; widgets of the header strip are on none and give
        // -1.
        for (int i = 0; i < ui.tabWidget->count(); ++i)
            if (ui.tabWidget->widget(i)->isAncestorOf(w))
                return i;
        return -1;
    }
};

// The text a widget shows in one line, if it is one whose text can be cut.
QString shownText(const QWidget* w) {
    // Labels are read through testsupport::plainText, buttons by their text; any other widget
    // gives an empty string, which pagesRender skips.
    if (auto* label = qobject_cast<const QLabel*>(w))
        return testsupport::plainText(label);
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    return QString();
}

// The ten integer spin boxes sharing one style sheet. spinBox and spinBox_2 are not members.
const QStringList kIntegerFamily = {"spinBox_3", "spinBox_5", "spinBox_6", "spinBox_7", "spinBox_8",
                                    "spinBox_14", "spinBox_16", "spinBox_17", "spinBox_18", "spinBox_19"};

} // namespace

class TestS_aoaForm : public QObject {
    Q_OBJECT

private slots:
    // Each test builds its Form on fresh services.
    void init();
    void cleanup();

    // The form, a test function per part of it (a view is built for every row).
    void formViewPages_data() { formRows(FormPart::ViewPages); }
    void formViewPages() { formObject(); }
    void formAnchorPages_data() { formRows(FormPart::AnchorPages); }
    void formAnchorPages() { formObject(); }
    void formTagAnd360PagesAndCommandButtons_data() { formRows(FormPart::TagAnd360PagesAndCommandButtons); }
    void formTagAnd360PagesAndCommandButtons() { formObject(); }
    void pages();
    void statusIcons_data();
    void statusIcons();
    void styleFamilies_data();
    void styleFamilies();
    void sidePanels();
    void slotsBoundByName();
    void pagesRender_data();
    void pagesRender();

private:
    // The header strip and the map, waveform and console pages; the anchor pages; the rest.
    enum class FormPart { ViewPages, AnchorPages, TagAnd360PagesAndCommandButtons };
    static void formRows(FormPart part);
    void formObject();

    // Built in init and reset in cleanup, so the form of every test sees its own services.
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestS_aoaForm::init() {
    // The menu bar reads the application's settings client.
    m_services = std::make_unique<testsupport::ServicesFixture>();
}

void TestS_aoaForm::cleanup() {
    m_services.reset();
}

// ---------------------------------------------------------------------------
// The widgets the view's code relies on
// ---------------------------------------------------------------------------

void TestS_aoaForm::formRows(FormPart part) {
    // One row per widget, so a failure names the widget that broke.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("page"); // tab index, -1 for the header strip
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariantList>("range"); // minimum, maximum, step, decimals of number fields
    QTest::addColumn<QVariant>("value");     // start value; combo: current index; table: columns
    QTest::addColumn<QStringList>("items");  // combo boxes' choices

    // TablePart is given the part asked for; rows.part marks the section that the following rows
    // belong to.
    testsupport::TablePart<FormPart> rows(part);
    // Defaults: enabled, no range, no value, no choices. Rows list only what they check.
    auto row = [&rows](const char* name, const char* cls, int page, bool enabled = true,
                       QVariantList range = {}, QVariant value = {}, QStringList items = {}) {
        rows.newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << page << enabled << range
                          << value << items;
    };
    // Expected text of buttons that show only an icon, and of line edits that start blank.
    const QString empty;
    // Starting text of the disabled line edit in each command box.
    const QString ttl = QStringLiteral("TTL通信");
    // The single choice of the two disabled role combos.
    const QStringList role = {QStringLiteral("基站")};

    // Header strip
    rows.part(FormPart::ViewPages);
    row("widget", "Title", -1);
    row("Menu_widget", "Menu", -1);
    row("Serial_frame", "QFrame", -1);
    // An empty combo has current index -1.
    row("comboBox_2", "QComboBox", -1, true, {}, -1);
    row("pushButton_connect", "QPushButton", -1, true, {}, empty);
    row("pushButton_serial", "QPushButton", -1, true, {}, empty);
    // 2D track
    row("graphicsView", "GraphicsView", 0);
    row("pushButton_showRect", "QPushButton", 0, true, {}, empty);
    row("pushButton_clearTrack", "QPushButton", 0, true, {}, empty);
    // The view-mode combo: two choices, the first selected.
    row("comboBox_3", "QComboBox", 0, true, {}, 0,
        {QStringLiteral("120°视图(对应参数：本身角度)"), QStringLiteral("360°视图(对应参数：360°角度)")});
    row("frame_4", "QFrame", 0);
    row("pushButton_testTrack", "QPushButton", 0, true, {}, empty);
    // Integer ranges are {minimum, maximum, step}; here 0 to 99 in steps of 1, starting at 0.
    row("spinBox_2", "QSpinBox", 0, true, {0, 99, 1}, 0);
    row("spinBox", "QSpinBox", 0, true, {0, 99, 1}, 0);
    // Read-only fields of the 2D page are disabled widgets, not read-only line edits (formObject
    // also checks isReadOnly is false).
    row("lineEdit_19", "QLineEdit", 0, false, {}, empty);
    row("lineEdit_20", "QLineEdit", 0, false, {}, empty);
    row("lineEdit_22", "QLineEdit", 0, false, {}, empty);
    row("groupBox_14", "QGroupBox", 0);
    row("comboBox_9", "QComboBox", 0, true, {}, -1);
    // Double ranges add the decimals: 0.00 to 99.99, step 1.0, two decimals, starting at 3.0.
    row("doubleSpinBox_13", "QDoubleSpinBox", 0, true, {0.0, 99.99, 1.0, 2}, 3.0);
    // Progress bars give only minimum and maximum.
    row("progressBar_3", "QProgressBar", 0, true, {0, 100}, 0);
    row("pushButton_calibration", "QPushButton", 0, true, {}, QStringLiteral("基站天线校准"));
    row("lineEdit_37", "QLineEdit", 0, false, {}, empty);
    row("lineEdit_38", "QLineEdit", 0, false, {}, empty);
    // Waveform
    row("comboBox", "QComboBox", 1, true, {}, -1);
    row("pushButton_lookwave", "QPushButton", 1, true, {}, QStringLiteral("查看波形"));
    row("widget_CH1", "WidgetPlot2D", 1);
    // Console
    row("doubleSpinBox_7", "QDoubleSpinBox", 2, true, {0.0, 1000.0, 1.0, 2}, 10.0);
    row("checkBox_8", "QCheckBox", 2, true, {}, true);
    row("checkBox_10", "QCheckBox", 2, true, {}, true);
    row("pushButton_coord", "QPushButton", 2, true, {}, QStringLiteral("坐标系参数导入"));
    row("checkBox", "QCheckBox", 2, false, {}, true);
    row("checkBox_3", "QCheckBox", 2, true, {}, true);
    row("pushButton_show", "QPushButton", 2, true, {}, QStringLiteral("图标参数导入"));
    // A disabled spin box with range 0 to 1000 and start value 10.
    row("spinBox_3", "QSpinBox", 2, false, {0, 1000, 1}, 10);
    row("checkBox_5", "QCheckBox", 2, true, {}, true);
    row("pushButton_track", "QPushButton", 2, true, {}, QStringLiteral("轨迹参数导入"));
    row("doubleSpinBox_9", "QDoubleSpinBox", 2, true, {0.0, 1000.0, 1.0, 2}, 0.0);
    row("doubleSpinBox_10", "QDoubleSpinBox", 2, true, {0.0, 1000.0, 1.0, 2}, 0.0);
    row("checkBox_12", "QCheckBox", 2, true, {}, true);
    row("pushButton_grid", "QPushButton", 2, true, {}, QStringLiteral("栅格参数导入"));
    // The tag table has 26 columns; pagesRender scrolls to the last one.
    row("tableWidget_tagTable", "QTableWidget", 2, true, {}, 26);
    // Anchor, new protocol
    rows.part(FormPart::AnchorPages);
    row("lineEdit_15", "QLineEdit", 3, true, {}, QStringLiteral("1111"));
    row("comboBox_7", "QComboBox", 3, false, {}, 0, role);
    // -1 is both the minimum and the start value.
    row("spinBox_5", "QSpinBox", 3, true, {-1, 3, 1}, -1);
    row("spinBox_6", "QSpinBox", 3, false, {1, 4, 1}, 1);
    row("spinBox_7", "QSpinBox", 3, true, {10, 1000, 1}, 20);
    row("comboBox_8", "QComboBox", 3, true, {}, 0,
        {QStringLiteral("通用格式(推荐使用)"), QStringLiteral("Json格式"), QStringLiteral("小车跟随格式"),
         QStringLiteral("小车定位格式"), QStringLiteral("通用格式(添加RSSI)")});
    row("groupBox_13", "QGroupBox", 3);
    row("lineEdit_21", "QLineEdit", 3, false, {}, empty);
    row("lineEdit_23", "QLineEdit", 3, false, {}, empty);
    row("spinBox_8", "QSpinBox", 3, true, {2, 50, 1}, 30);
    row("checkBox_19", "QCheckBox", 3, true, {}, true);
    row("lineEdit_2", "QLineEdit", 3, true, {}, empty);
    row("lineEdit_3", "QLineEdit", 3, true, {}, empty);
    row("lineEdit_7", "QLineEdit", 3, false, {}, ttl);
    row("lineEdit_6", "QLineEdit", 3, true, {}, empty);
    row("progressBar_2", "QProgressBar", 3, true, {0, 100}, 0);
    // The configuration pages' tables have five columns and, per formObject, no visible header.
    row("tableWidget_tagTable_2", "QTableWidget", 3, true, {}, 5);
    // Anchor, old protocol
    row("lineEdit_17", "QLineEdit", 4, true, {}, QStringLiteral("1111"));
    row("comboBox_13", "QComboBox", 4, false, {}, 0, role);
    row("comboBox_12", "QComboBox", 4, true, {}, 0,
        {QStringLiteral("JSON格式(上位机)"), QStringLiteral("Hex格式(小车编队)"), QStringLiteral("Hex格式(小车定位)")});
    row("spinBox_14", "QSpinBox", 4, true, {-1, 3, 1}, -1);
    row("checkBox_21", "QCheckBox", 4, true, {}, true);
    row("lineEdit_27", "QLineEdit", 4, false, {}, empty);
    row("lineEdit_26", "QLineEdit", 4, false, {}, empty);
    row("lineEdit_8", "QLineEdit", 4, true, {}, empty);
    row("lineEdit_9", "QLineEdit", 4, true, {}, empty);
    row("lineEdit_11", "QLineEdit", 4, false, {}, ttl);
    row("lineEdit_10", "QLineEdit", 4, true, {}, empty);
    row("progressBar_5", "QProgressBar", 4, true, {0, 100}, 0);
    row("tableWidget_tagTable_3", "QTableWidget", 4, true, {}, 5);
    // Tag
    rows.part(FormPart::TagAnd360PagesAndCommandButtons);
    row("lineEdit_24", "QLineEdit", 5, false, {}, empty);
    row("lineEdit_25", "QLineEdit", 5, false, {}, empty);
    row("spinBox_16", "QSpinBox", 5, true, {-1, 1000, 1}, 90);
    row("spinBox_17", "QSpinBox", 5, true, {-1, 1000, 1}, 110);
    row("spinBox_18", "QSpinBox", 5, true, {-1, 1000, 1}, 10);
    row("checkBox_24", "QCheckBox", 5, true, {}, true);
    row("doubleSpinBox_8", "QDoubleSpinBox", 5, true, {0.0, 5.0, 0.1, 2}, 3.5);
    row("checkBox_23", "QCheckBox", 5, true, {}, false);
    row("lineEdit_14", "QLineEdit", 5, false, {}, QStringLiteral("0x1f"));
    row("spinBox_19", "QSpinBox", 5, true, {-1, 1000, 1}, 10);
    row("lineEdit_16", "QLineEdit", 5, true, {}, empty);
    row("lineEdit_18", "QLineEdit", 5, true, {}, empty);
    row("lineEdit_13", "QLineEdit", 5, false, {}, ttl);
    row("lineEdit_12", "QLineEdit", 5, true, {}, empty);
    row("progressBar_6", "QProgressBar", 5, true, {0, 100}, 0);
    row("tableWidget_tagTable_4", "QTableWidget", 5, true, {}, 5);
    // 360° unit
    row("lineEdit_35", "QLineEdit", 6, true, {}, empty);
    row("lineEdit_36", "QLineEdit", 6, true, {}, empty);
    row("lineEdit_56", "QLineEdit", 6, false, {}, ttl);
    row("lineEdit_40", "QLineEdit", 6, true, {}, empty);
    row("progressBar_7", "QProgressBar", 6, true, {0, 100}, 0);
    row("tableWidget_tagTable_6", "QTableWidget", 6, true, {}, 5);
    // The sixteen command buttons: one page each, enabled, with their captions.
    const struct {
        const char* suffix;
        int page;
    } boxes[] = {{"", 3}, {"_3", 4}, {"_4", 5}, {"_5", 6}};
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"pushButton_write", "导入所有参数"},
                   {"pushButton_read", "读取所有参数"},
                   {"pushButton_save", "保存所有参数"},
                   {"pushButton_restore", "恢复出厂模式"}};
    // 4 boxes × 4 buttons = 16 rows, e.g. "pushButton_save_4" on page 5 with caption "保存所有参数".
    for (const auto& box : boxes)
        for (const auto& b : buttons) {
            // The name is built at run time, so the row goes through rows.newRow directly; the
            // caption is UTF-8 and needs fromUtf8.
            const QByteArray name = QByteArray(b.name) + box.suffix;
            rows.newRow(name.constData())
                << QString::fromLatin1(name) << QStringLiteral("QPushButton") << box.page << true
                << QVariantList() << QVariant(QString::fromUtf8(b.text)) << QStringList();
        }
}

// Only setupUi runs here, not the view's constructor, so these are the form's own start values.
void TestS_aoaForm::formObject() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(bool, enabled);
    QFETCH(QVariantList, range);
    QFETCH(QVariant, value);
    QFETCH(QStringList, items);
    Form form;
    QWidget* w = form.find(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // The page comes from the widget's ancestors, not from its layout.
    QCOMPARE(form.pageOf(w), page);
    // isEnabled also reflects a disabled ancestor, so a widget inside a disabled frame fails an
    // "enabled" row.
    QCOMPARE(w->isEnabled(), enabled);
    // isHidden checks only an explicit hide: the host is never shown, so isVisible would be false
    // for every widget.
    QVERIFY(!w->isHidden());
    // The branches cover sibling classes, so at most one applies. Missing entries in range read as
    // 0 through QVariant's conversion.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QCOMPARE(spin->minimum(), range.value(0).toInt());
        QCOMPARE(spin->maximum(), range.value(1).toInt());
        QCOMPARE(spin->singleStep(), range.value(2).toInt());
        QCOMPARE(spin->value(), value.toInt());
        QVERIFY(!spin->isReadOnly());
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        QCOMPARE(dspin->minimum(), range.value(0).toDouble());
        QCOMPARE(dspin->maximum(), range.value(1).toDouble());
        QCOMPARE(dspin->singleStep(), range.value(2).toDouble());
        QCOMPARE(dspin->decimals(), range.value(3).toInt());
        QCOMPARE(dspin->value(), value.toDouble());
        QVERIFY(!dspin->isReadOnly());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Combos give their current index in the value column: 0 for the filled ones, -1 for empty
        // ones.
        QCOMPARE(combo->currentIndex(), value.toInt());
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, items);
        // An empty combo shows no text.
        if (items.isEmpty())
            QVERIFY(combo->currentText().isEmpty());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QCOMPARE(edit->text(), value.toString());
        QVERIFY(!edit->isReadOnly());
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(box->isChecked(), value.toBool());
        // The check boxes carry no text of their own.
        QVERIFY(box->text().isEmpty());
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        QCOMPARE(bar->minimum(), range.value(0).toInt());
        QCOMPARE(bar->maximum(), range.value(1).toInt());
        QCOMPARE(bar->value(), value.toInt());
        // Every progress bar centres its text.
        QCOMPARE(bar->alignment(), Qt::AlignCenter);
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        // The value column gives the column count; the tables start with no rows and no header
        // items.
        QCOMPARE(table->columnCount(), value.toInt());
        QCOMPARE(table->rowCount(), 0);
        for (int c = 0; c < table->columnCount(); ++c)
            QVERIFY(!table->horizontalHeaderItem(c));
        QVERIFY(table->verticalHeader()->isHidden());
        // The tag table shows its header; the configuration pages' tables show none.
        QCOMPARE(table->horizontalHeader()->isHidden(), value.toInt() == 5);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        // Buttons are compared by caption; an empty caption is expected for the icon-only buttons.
        QCOMPARE(button->text(), value.toString());
    }
}

// The tab widget: seven pages in their order, each with its icon and title, page 5 current.
void TestS_aoaForm::pages() {
    Form form;
    // setupUi sets the object name and size of the host from the form.
    QCOMPARE(form.host.objectName(), QStringLiteral("s_aoaView"));
    QCOMPARE(form.host.size(), QSize(1108, 825));
    QCOMPARE(form.host.windowTitle(), QStringLiteral("Form"));
    QVERIFY(!form.host.windowIcon().isNull());
    QTabWidget* tabs = form.ui.tabWidget;
    // Object names of the seven pages in tab order.
    const QStringList objects = {"tabWidgetPage",      "tab_3", "tab_2", "tabPage_newSetting",
                                 "tabPage_oldSetting", "tab",   "tab_5"};
    const QStringList titles = {QStringLiteral("轨迹显示(2D)"), QStringLiteral("波形分析"),
                                QStringLiteral("控制台配置"),   QStringLiteral("基站配置(新)"),
                                QStringLiteral("基站配置(旧)"), QStringLiteral("标签配置(新)"),
                                QStringLiteral("360 °配置")};
    QCOMPARE(tabs->count(), 7);
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), objects[i]);
        QCOMPARE(tabs->tabText(i), titles[i]);
        QVERIFY(!tabs->tabIcon(i).isNull());
        QVERIFY(tabs->isTabEnabled(i));
    }
    // Index 5, the tag page ("tab"), is current as the form is built.
    QCOMPARE(tabs->currentIndex(), 5);
    QCOMPARE(tabs->currentWidget(), form.ui.tab);
    // Titles are never elided; pagesRender checks instead that all seven tabs fit without scroll
    // buttons.
    QCOMPARE(tabs->elideMode(), Qt::ElideNone);
    QCOMPARE(tabs->iconSize(), QSize(20, 20));
    // The header strip's fixed height and the tag table's header geometry.
    QCOMPARE(form.ui.widget->minimumHeight(), 35);
    QCOMPARE(form.ui.widget->maximumHeight(), 35);
    // The title strip sits on the host directly, while the menu sits inside frame.
    QCOMPARE(form.ui.widget->parentWidget(), &form.host);
    QCOMPARE(form.ui.Menu_widget->parentWidget(), form.ui.frame);
    QCOMPARE(form.ui.graphicsView->parentWidget(), form.ui.tabWidgetPage);
    QCOMPARE(form.ui.widget_CH1->parentWidget(), form.ui.tab_3);
    QCOMPARE(form.ui.tableWidget_tagTable->horizontalHeader()->minimumSectionSize(), 25);
    QCOMPARE(form.ui.tableWidget_tagTable->verticalHeader()->defaultSectionSize(), 30);
    QCOMPARE(form.ui.comboBox_3->minimumWidth(), 200);
}

// Nine remote-control icons: most are 50×50, "remote" is 65×50, and follow and recall are 40×40.
void TestS_aoaForm::statusIcons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("image");
    QTest::newRow("up") << "label_13" << QSize(50, 50) << "remote_up_off";
    QTest::newRow("left") << "label_16" << QSize(50, 50) << "remote_left_off";
    QTest::newRow("stop") << "label_27" << QSize(50, 50) << "remote_stop_off";
    QTest::newRow("right") << "label_18" << QSize(50, 50) << "remote_right_off";
    QTest::newRow("down") << "label_15" << QSize(50, 50) << "remote_down_off";
    QTest::newRow("lock") << "label_8" << QSize(50, 50) << "unlock_off";
    QTest::newRow("remote") << "label_7" << QSize(65, 50) << "remote_off";
    QTest::newRow("follow") << "label_14" << QSize(40, 40) << "remote_follow_off";
    QTest::newRow("recall") << "label_11" << QSize(40, 40) << "recall_off";
}

// The remote-control icons start with their "_off" images at a fixed size; the view swaps the
// style sheets as the tag's bits change.
void TestS_aoaForm::statusIcons() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, image);
    Form form;
    auto* label = form.find<QLabel>(name);
    QVERIFY(label);
    // All the icons sit in frame_8.
    QVERIFY(form.ui.frame_8->isAncestorOf(label));
    // The exact style sheet, with each icon's image in the :/pic resource path.
    QCOMPARE(label->styleSheet(), QStringLiteral("border-image: url(:/pic/%1.png);").arg(image));
    // Equal minimum and maximum sizes fix the icon's size.
    QCOMPARE(label->minimumSize(), size);
    QCOMPARE(label->maximumSize(), size);
    QVERIFY(label->text().isEmpty());
    // The image must exist in the resources, or the label would draw nothing.
    QVERIFY(QFile::exists(QStringLiteral(":/pic/%1.png").arg(image)));
}

// Each row gives the members of a family, substrings their shared sheet must contain, and
// substrings it must not contain.
void TestS_aoaForm::styleFamilies_data() {
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("has");
    QTest::addColumn<QStringList>("hasNot");
    // Icon buttons have square corners: the family has no border-radius.
    QTest::newRow("icon button") << QStringList{"pushButton_connect", "pushButton_serial", "pushButton_showRect",
                                                "pushButton_clearTrack"}
                                 << QStringList{"rgb(120, 170, 220)", "QPushButton:disabled", "rgb(100, 150, 180)"}
                                 << QStringList{"border-radius"};
    // Three action buttons plus the 16 command buttons: 19 members.
    QStringList action = {"pushButton_calibration", "pushButton_coord", "pushButton_show"};
    for (const char* suffix : {"", "_3", "_4", "_5"})
        for (const char* b : {"pushButton_write", "pushButton_read", "pushButton_save", "pushButton_restore"})
            action << QString::fromLatin1(b) + QLatin1String(suffix);
    QTest::newRow("action button") << action
                                   << QStringList{QStringLiteral("11pt \"微软雅黑\""), "rgb(0, 170, 255)",
                                                  "QPushButton:disabled", "border-bottom-right-radius: 10px"}
                                   << QStringList{};
    // This family spells the font family in Latin letters, unlike the Chinese name in the family
    // above; the checks match the text exactly.
    QTest::newRow("action button, no disabled colour")
        << QStringList{"pushButton_lookwave", "pushButton_track", "pushButton_grid"}
        << QStringList{"11pt \"Microsoft YaHei\"", "rgb(0, 170, 255)", "rgb(0, 130, 210)"}
        << QStringList{":disabled"};
    // One family for all ten integer spin boxes, with a disabled state and arrow images.
    QTest::newRow("spin box") << kIntegerFamily
                              << QStringList{"QSpinBox:disabled", "rgb(210, 210, 210)", ":/pic/up2.png",
                                             ":/pic/down2.png", "border: 2px solid rgb(77, 123, 255)"}
                              << QStringList{};
    QTest::newRow("double spin box")
        << QStringList{"doubleSpinBox_7", "doubleSpinBox_8", "doubleSpinBox_9", "doubleSpinBox_10",
                       "doubleSpinBox_13"}
        << QStringList{"QDoubleSpinBox{", "rgb(237, 242, 255)", ":/pic/up2.png"} << QStringList{":disabled"};
    QTest::newRow("combo box") << QStringList{"comboBox_7", "comboBox_12"}
                               << QStringList{"QComboBox:disabled", "QComboBox::drop-down", ":/pic/down.png",
                                              "QAbstractItemView"}
                               << QStringList{};
    // Check boxes without a disabled image, in contrast to the next family.
    QTest::newRow("check box") << QStringList{"checkBox_3", "checkBox_5", "checkBox_8", "checkBox_10",
                                              "checkBox_12"}
                               << QStringList{"checkbox_unselected3.png", "checkbox_selected4.png"}
                               << QStringList{"checkbox_unenable.png"};
    QTest::newRow("check box, disabled image")
        << QStringList{"checkBox", "checkBox_19", "checkBox_21", "checkBox_23", "checkBox_24"}
        << QStringList{"checkbox_selected4.png", "QCheckBox::indicator:disabled", "checkbox_unenable.png"}
        << QStringList{};
    QTest::newRow("table") << QStringList{"tableWidget_tagTable", "tableWidget_tagTable_2", "tableWidget_tagTable_3",
                                          "tableWidget_tagTable_4", "tableWidget_tagTable_6"}
                           << QStringList{"gridline-color: rgb(111, 156, 207)", "#4B4B4D", ":/pic/left.png",
                                          "QHeaderView::section:horizontal:pressed"}
                           << QStringList{};
    // The tab widget's pane and tab sizes.
    QTest::newRow("tab") << QStringList{"tabWidget"}
                         << QStringList{"QTabWidget#tabWidget::pane", "margin-top: -1px", "min-width: 85px",
                                        "border-top: 3px solid rgb(0, 78, 161)"}
                         << QStringList{};
    // An empty "has" list means the members' shared sheet must be empty.
    QTest::newRow("no style") << QStringList{"comboBox_2", "comboBox_8", "comboBox_9", "comboBox_13",
                                             "pushButton_testTrack", "lineEdit_19", "widget"}
                              << QStringList{} << QStringList{};
}

// Each style family is one text shared by all its members, and carries its key rules.
void TestS_aoaForm::styleFamilies() {
    QFETCH(QStringList, members);
    QFETCH(QStringList, has);
    QFETCH(QStringList, hasNot);
    Form form;
    // The first member's sheet is the reference every other member must equal exactly.
    const QString first = form.find(members.first())->styleSheet();
    for (const QString& name : members) {
        QWidget* w = form.find(name);
        QVERIFY2(w, qPrintable(name));
        QVERIFY2(w->styleSheet() == first, qPrintable(name));
    }
    // No required rules: the family is unstyled, so the shared sheet is empty.
    if (has.isEmpty())
        QVERIFY(first.isEmpty());
    for (const QString& rule : has)
        QVERIFY2(first.contains(rule), qPrintable(rule));
    for (const QString& rule : hasNot)
        QVERIFY2(!first.contains(rule), qPrintable(rule));
}

// The side-panel group boxes: 320 wide, their font and style, their grids' margins.
void TestS_aoaForm::sidePanels() {
    // Group boxes inside the waveform widget belong to that widget and are left out of the count.
    Form form;
    QList<QGroupBox*> groups;
    for (QGroupBox* g : form.host.findChildren<QGroupBox*>())
        if (!form.ui.widget_CH1->isAncestorOf(g))
            groups << g;
    // 21 side-panel group boxes in the form.
    QCOMPARE(groups.size(), 21);
    // groupBox_8's sheet is the reference all group boxes share.
    const QString groupStyle = form.ui.groupBox_8->styleSheet();
    QVERIFY(groupStyle.contains(QLatin1String("border-radius: 15px")));
    QVERIFY(groupStyle.contains(QLatin1String("padding: -5px 5px 0px 5px")));
    for (QGroupBox* g : groups) {
        const char* n = qPrintable(g->objectName());
        // Fixed at 320 wide.
        QVERIFY2(g->minimumWidth() == 320 && g->maximumWidth() == 320, n);
        QVERIFY2(g->styleSheet() == groupStyle, n);
        QVERIFY2(g->font().family() == QStringLiteral("微软雅黑") && g->font().pointSize() == 11 && g->font().bold(), n);
        int l, t, r, b;
        // Layout margins of 5 left, 9 top, 5 right and 5 bottom in each group.
        g->layout()->getContentsMargins(&l, &t, &r, &b);
        QVERIFY2(l == 5 && t == 9 && r == 5 && b == 5, n);
        // Only the filter group keeps the default size policy.
        QVERIFY2((g->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) == (g != form.ui.groupBox_2), n);
    }
    // groupBox_8 alone is also checked for a minimum height of 300.
    QCOMPARE(form.ui.groupBox_8->minimumHeight(), 300);
    // The command boxes: their captions and controls, two per page, same for every page.
    const struct {
        QGroupBox* box;
        QLineEdit* target;
        QLineEdit* prompt;
        QProgressBar* bar;
    } boxes[] = {{form.ui.groupBox_15, form.ui.lineEdit_7, form.ui.lineEdit_6, form.ui.progressBar_2},
                 {form.ui.groupBox_17, form.ui.lineEdit_11, form.ui.lineEdit_10, form.ui.progressBar_5},
                 {form.ui.groupBox_19, form.ui.lineEdit_13, form.ui.lineEdit_12, form.ui.progressBar_6},
                 {form.ui.groupBox_30, form.ui.lineEdit_56, form.ui.lineEdit_40, form.ui.progressBar_7}};
    // Same caption, grid spacing of 6 and fixed 160-pixel controls in every box.
    for (const auto& c : boxes) {
        QCOMPARE(c.box->title(), QStringLiteral("命令提示框"));
        auto* grid = qobject_cast<QGridLayout*>(c.box->layout());
        QVERIFY(grid);
        QCOMPARE(grid->horizontalSpacing(), 6);
        for (QWidget* w : {static_cast<QWidget*>(c.target), static_cast<QWidget*>(c.prompt),
                           static_cast<QWidget*>(c.bar)}) {
            QVERIFY(c.box->isAncestorOf(w));
            QCOMPARE(w->minimumWidth(), 160);
            QCOMPARE(w->maximumWidth(), 160);
        }
    }
    // Captions compared exactly, including leading spaces and the full-width colons.
    QCOMPARE(form.ui.groupBox_25->title(), QStringLiteral("360°参数"));
    // label_39 is read through plainText, label_48 and label_6 by their raw text.
    QCOMPARE(testsupport::plainText(form.ui.label_39), QStringLiteral("滤波系数："));
    QCOMPARE(form.ui.label_48->text(), QStringLiteral("加速度最低阈值 ："));
    QCOMPARE(form.ui.label_6->text(), QStringLiteral("  锁状态"));
}

// Every button the view answers and the view-mode choice reach the slot of their name.
void TestS_aoaForm::slotsBoundByName() {
    // Clicks the buttons in the order findChildren returns them and records the same order, so the
    // comparison does not depend on that order.
    Form form;
    QStringList expected;
    for (QPushButton* b : form.host.findChildren<QPushButton*>()) {
        // Buttons inside the waveform widget, the title and the menu answer their own widgets, not
        // the form's slots.
        if (form.ui.widget_CH1->isAncestorOf(b) || form.ui.widget->isAncestorOf(b) ||
            form.ui.Menu_widget->isAncestorOf(b))
            continue;
        // click emits clicked at once, so the slot has been called before the name is recorded.
        b->click();
        expected << b->objectName();
    }
    // 11 view buttons plus the 16 command buttons: 27 in all, each needing a slot of its own name
    // in SlotProbe.
    QCOMPARE(expected.size(), 27);
    // Changing from index 0 to 1 emits currentIndexChanged(1), recorded as "comboBox_3:1".
    form.ui.comboBox_3->setCurrentIndex(1);
    expected << QStringLiteral("comboBox_3:1");
    QCOMPARE(form.host.calls, expected);
}

// ---------------------------------------------------------------------------
// Pages as a user sees them
// ---------------------------------------------------------------------------

void TestS_aoaForm::pagesRender_data() {
    // The language code doubles as the base name of the .qm file, ch.qm or en.qm.
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << QStringLiteral("ch");
    QTest::newRow("English") << QStringLiteral("en");
}

// Every page drawn at the form's size, in both languages: the window keeps its size, the seven
// tabs fit, no group box leaves the page, no caption, button text or choice is cut, and the tag
// table keeps room for its rows and scrolls across its 26 columns. The pictures go to the test's
// working directory, and to UWB_RENDER_DIR when it is set.
void TestS_aoaForm::pagesRender() {
    QFETCH(QString, language);
    QTranslator translator;
    // The translator is loaded and installed before the form is built, so setupUi gives the
    // captions in that language.
    QVERIFY(translator.load(QStringLiteral(UWB_QM_DIR "/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    {
        Form form;
        // Choices the view adds at run time, of their full length.
        form.ui.comboBox_9->addItem(QStringLiteral("0123456789ABCDEF"));
        form.ui.comboBox->addItem(QStringLiteral("0123456789ABCDEF"));
        QTableWidget* table = form.ui.tableWidget_tagTable;
        // 26 columns of 70 pixels make 1820 pixels, wider than the table, so the table must scroll
        // across them.
        for (int c = 0; c < table->columnCount(); ++c) {
            table->setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("列%1").arg(c)));
            table->setColumnWidth(c, 70);
        }
        // Shown for real, so layouts get their final geometry before the measurements.
        form.host.show();
        QVERIFY(testsupport::waitExposed(&form.host));
        // The window must keep the form's size in either language, not grow to fit its content.
        QCOMPARE(form.host.size(), QSize(1108, 825));
        QTabWidget* tabs = form.ui.tabWidget;
        QVERIFY2(tabs->tabBar()->sizeHint().width() <= tabs->width(), "the tabs need scroll buttons");
        // An unset UWB_RENDER_DIR gives an empty entry, which is skipped below.
        const QStringList dirs = {QDir::currentPath(), qEnvironmentVariable("UWB_RENDER_DIR")};
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            // Time for the new page to lay out and paint before it is grabbed.
            QTest::qWait(50);
            const QImage shot = form.host.grab().toImage();
            QVERIFY(!shot.isNull());
            for (const QString& dir : dirs)
                if (!dir.isEmpty())
                    QVERIFY(shot.save(QStringLiteral("%1/s_aoa_page%2_%3.png").arg(dir).arg(page).arg(language)));
            QWidget* current = tabs->currentWidget();
            for (QGroupBox* g : current->findChildren<QGroupBox*>()) {
                if (form.ui.widget_CH1->isAncestorOf(g))
                    continue;
                // The group's rectangle in page coordinates must lie within the page.
                const QRect inPage(g->mapTo(current, QPoint(0, 0)), g->size());
                QVERIFY2(current->rect().contains(inPage), qPrintable(g->objectName()));
                // The title needs its own width plus 20 pixels of room.
                QVERIFY2(g->width() >= g->fontMetrics().horizontalAdvance(g->title()) + 20,
                         qPrintable(g->objectName()));
            }
            for (QWidget* w : current->findChildren<QWidget*>()) {
                if (!w->isVisible() || form.ui.widget_CH1->isAncestorOf(w))
                    continue;
                // Only labels and push buttons give text; they must be at least as wide as they
                // would like to be.
                const QString text = shownText(w);
                if (!text.trimmed().isEmpty())
                    QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName() + ": " + text));
                // Any choice may become the shown one (the view sets them from replies); the size
                // hint is that of the longest.
                if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 0)
                    QVERIFY2(combo->width() >= combo->sizeHint().width(), qPrintable(combo->objectName()));
            }
        }
        // The tag table: room for rows beside the side panel, and every column reachable.
        tabs->setCurrentIndex(2);
        QTest::qWait(20);
        // The viewport keeps at least 500×400 pixels for rows beside the side panel.
        QVERIFY(table->viewport()->width() >= 500);
        QVERIFY(table->viewport()->height() >= 400);
        QVERIFY(table->horizontalScrollBar()->maximum() > 0);
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        // Scrolled fully right, the last column (index 25) ends within the viewport, so every
        // column can be reached.
        QVERIFY(table->columnViewportPosition(25) + table->columnWidth(25) <= table->viewport()->width());
    }
    // Removed after the form's scope has ended, so the form is destroyed before the translation
    // goes.
    QCoreApplication::removeTranslator(&translator);
}

UWB_TEST_MAIN(TestS_aoaForm)
#include "tst_s_aoaform.moc"
