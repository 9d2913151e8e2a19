// The tests of a ZARA view, for the module view and the product view alike: each view's test
// program names its variant (class, form size, device page title, settings file, product) and
// runs these cases through one-line slots.
//
// The device is the simulated ZARA device of tools/devsim on the master side of a real
// pseudo-terminal; the view opens the other side through the application's serial link.
#pragma once

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <memory>

#include "CMessageBox.h"
#include "Console.h"
#include "DeviceSim.h"
#include "DeviceTiming.h"
#include "FormStyles.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "Loc_client.h"
#include "Menu.h"
#include "QueueChecks.h"
#include "ReplayClock.h"
#include "ReplayedAnswers.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "ZaraSim.h"
#include "UserEdits.h"
#include "ZaraView.h"
#include "testsupport.h"

namespace zaratest {

using testsupport::waitFor;

struct Variant {
    QString className;                  // also the view's object name
    std::function<ZaraView*()> make;    // a new view
    QSize size;                         // the form's size
    QString deviceTab;                  // title of page 2
    QString paramFile;                  // its base settings file, relative to the working directory
    QString otherParamFile;             // the other ZARA view's file
    QString product;                    // the product that opens it
};

// A peer entry of a position record.
inline zara_tof_t peerEntry(uint32_t id, uint16_t cm, uint8_t type = 0, uint8_t mode = 0) {
    auto word = devsim::zeroed<devPara_zara_t>();
    word.dev_id = id;
    word.dev_type = type;
    word.dev_mode = mode;
    zara_tof_t t;
    t.dev_para = devsim::zaraDevWord(word);
    t.distance = cm;
    return t;
}

inline QByteArray positionFrame(uint32_t ownId, const QVector<zara_tof_t>& entries, int onlineCnt = -1) {
    auto r = devsim::zeroed<zara_position_t>();
    r.devID = ownId;
    r.onlineCnt = uint8_t(onlineCnt < 0 ? entries.size() : onlineCnt);
    for (int i = 0; i < entries.size() && i < ZARA_POSITION_ENTRIES; ++i)
        r.tof_Ax[i] = entries[i];
    return devsim::deviceFrame(Cmd_Type_zara_position, 0x0102030405060708ull, devsim::zaraPositionPayload(r));
}

inline QByteArray replyFrame(const QByteArray& text, uint8_t type = Cmd_Type_uwb_anccfg) {
    return devsim::deviceFrame(type, 0x0102030405060708ull, text);
}

// A command exactly as the program puts it on the wire.
inline QByteArray commandFrame(const QByteArray& text) {
    return devsim::pcFrame(Cmd_Type_uwb_anccfg, Cmd_Direct_C_Req, ADDR_ALL_DEVICES, text);
}

inline QString cell(const ZaraView& v, int row, int column) {
    const QTableWidgetItem* item = v.form().tableWidget_tagTable->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

inline QList<QGraphicsEllipseItem*> circlesOf(const ZaraView& v) {
    QList<QGraphicsEllipseItem*> circles;
    if (!v.m_Positon_scene)
        return circles;
    for (QGraphicsItem* item : v.m_Positon_scene->items())
        if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item))
            circles << e;
    return circles;
}

// The simulated device on a pseudo-terminal, and a view opened and connected to it.
struct Rig {
    testsupport::PtyPair pty;
    devsim::PtyLink link{pty.masterFd()};
    devsim::DeviceSim sim{&link, 0x0102030405060708ull};
    devsim::ZaraDeviceRole* device = sim.addRole(std::make_unique<devsim::ZaraDeviceRole>(1));
    std::unique_ptr<ZaraView> view;

    // Opens the view for its product and connects it to the device's port.
    bool open(const Variant& variant, LocClient* client) {
        if (!pty.isValid())
            return false;
        client->_serialtool->addPortName(pty.slavePath());
        client->global_para.app_name = variant.product;
        view.reset(variant.make());
        view->showView();
        return testsupport::connectSerial(client, view->form().comboBox_2, view->form().pushButton_connect,
                                          pty.slavePath());
    }
    // The command texts the device received, without their line ends.
    QList<QByteArray> commands() const { return device->commands(); }
    // The device's settings as texts: id role cap net pa rssi antDelay.
    void hold(const QByteArrayList& texts) {
        devsim::ZaraSettings& s = device->settings;
        s.id = texts.value(0);
        s.role = texts.value(1);
        s.cap = texts.value(2);
        s.net = texts.value(3);
        s.pa = texts.value(4);
        s.rssi = texts.value(5);
        s.antDelay = texts.value(6);
    }
    // The batch the last button started is over with this verdict, at 100.
    bool batchDone(const QString& result) const {
        return testsupport::batchEnded(view->commandQueue(), result) && view->form().lineEdit_31->text() == result &&
               view->form().progressBar_5->value() == 100;
    }
    // Waits for the batch's end one pump step at a time, then tells batchDone().
    bool waitBatchDone(const QString& result) const {
        return testsupport::waitBatchOver(view->commandQueue()) && batchDone(result);
    }
};

class ZaraViewSuite {
public:
    explicit ZaraViewSuite(Variant variant) : m_v(std::move(variant)) {}

    void init() {
        m_dir = std::make_unique<testsupport::TempWorkDir>();
        m_services = std::make_unique<testsupport::ServicesFixture>();
        m_services->client->global_para.language = QStringLiteral("Chinese");
    }
    void cleanup() {
        testsupport::ViewCase::closeMessageBoxes();
        m_services.reset();
        m_dir.reset();
    }
    LocClient* client() const { return m_services->client; }

    // --- Form ------------------------------------------------------------------------------------

    // The form's rows of one part, each part a test function (a view is built for every row): the
    // widgets outside the pages with the map and display pages, and the device page.
    enum class FormPart { ViewPages, DevicePage };
    static void formRows(FormPart part) {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("page"); // -1 outside the pages
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("enabled");
        testsupport::TablePart<FormPart> rows(part);
        auto row = [&rows](const char* name, const char* cls, int page, double lo = 0, double hi = 0,
                           QVariant v = {}, bool enabled = true) {
            rows.newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << page << lo << hi
                              << v << enabled;
        };
        rows.part(FormPart::ViewPages);
        row("widget", "Title", -1);
        row("Menu_widget", "Menu", -1);
        row("frame", "QFrame", -1);
        row("Serial_frame", "QFrame", -1);
        row("label", "QLabel", -1, 0, 0, QStringLiteral("串口"));
        row("comboBox_2", "QComboBox", -1, 0, 0, 0);
        row("pushButton_connect", "QPushButton", -1);
        row("pushButton_serial", "QPushButton", -1);
        row("tabWidget", "QTabWidget", -1);
        row("graphicsView", "GraphicsView", 0);
        row("label_3", "QLabel", 0, 0, 0, QStringLiteral("返回中心点："));
        row("pushButton_showRect", "QPushButton", 0);
        row("label_2", "QLabel", 0, 0, 0, QStringLiteral("清除历史轨迹："));
        row("pushButton_clearTrack", "QPushButton", 0);
        row("doubleSpinBox_7", "QDoubleSpinBox", 1, 0, 1000, 10.0);
        row("checkBox_10", "QCheckBox", 1, 0, 0, true);
        row("pushButton_coord", "QPushButton", 1, 0, 0, QStringLiteral("坐标系参数导入"));
        row("checkBox", "QCheckBox", 1, 0, 0, true, false);
        row("checkBox_3", "QCheckBox", 1, 0, 0, true);
        row("pushButton_show", "QPushButton", 1, 0, 0, QStringLiteral("图标参数导入"));
        row("doubleSpinBox_9", "QDoubleSpinBox", 1, 0, 1000, 0.0);
        row("doubleSpinBox_10", "QDoubleSpinBox", 1, 0, 1000, 0.0);
        row("checkBox_12", "QCheckBox", 1, 0, 0, true);
        row("pushButton_grid", "QPushButton", 1, 0, 0, QStringLiteral("栅格参数导入"));
        row("tableWidget_tagTable", "QTableWidget", 1, 0, 0, 7);
        rows.part(FormPart::DevicePage);
        row("spinBox_41", "QSpinBox", 2, -1, 100000, -1);
        row("comboBox_14", "QComboBox", 2, 0, 0, QStringLiteral("未设置|标签|基站"), false);
        row("comboBox_13", "QComboBox", 2, 0, 0, QStringLiteral("20"));
        row("lineEdit_33", "QLineEdit", 2, 0, 0, QStringLiteral("1111"));
        row("spinBox_40", "QSpinBox", 2, 0, 120, 0);
        row("checkBox_39", "QCheckBox", 2, 0, 0, true);
        row("spinBox_25", "QSpinBox", 2, 0, 65536, 3070);
        row("lineEdit_34", "QLineEdit", 2, 0, 0, QString());
        row("lineEdit_35", "QLineEdit", 2, 0, 0, QString());
        row("lineEdit_29", "QLineEdit", 2, 0, 0, QString());
        row("lineEdit_30", "QLineEdit", 2, 0, 0, QString());
        row("lineEdit_32", "QLineEdit", 2, 0, 0, QStringLiteral("TTL通信"), false);
        row("lineEdit_31", "QLineEdit", 2, 0, 0, QString());
        row("progressBar_5", "QProgressBar", 2, 0, 100, 0);
        row("pushButton_write", "QPushButton", 2, 0, 0, QStringLiteral("导入所有参数"));
        row("pushButton_read", "QPushButton", 2, 0, 0, QStringLiteral("读取所有参数"));
        row("pushButton_save", "QPushButton", 2, 0, 0, QStringLiteral("保存所有参数"));
        row("pushButton_restore", "QPushButton", 2, 0, 0, QStringLiteral("恢复出厂模式"));
        row("tableWidget_tagTable_7", "QTableWidget", 2, 0, 0, 0);
    }

    void formObjects() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(int, page);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QVariant, value);
        QFETCH(bool, enabled);
        std::unique_ptr<ZaraView> view(m_v.make());
        view->ensureForm(); // the widgets are made when the view is first reached
        QWidget* w = view->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QTabWidget* tabs = view->form().tabWidget;
        int onPage = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                onPage = i;
        QCOMPARE(onPage, page);
        QCOMPARE(w->isEnabled(), enabled);
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            QCOMPARE(double(spin->minimum()), minimum);
            QCOMPARE(double(spin->maximum()), maximum);
            QCOMPARE(spin->value(), value.toInt());
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
            QCOMPARE(dspin->minimum(), minimum);
            QCOMPARE(dspin->maximum(), maximum);
            QCOMPARE(dspin->decimals(), 2);
            // The radius box takes its value from the settings; the grid boxes too (1.0 by default).
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && value.isValid()) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            if (value.type() == QVariant::String) {
                QCOMPARE(items.join(QLatin1Char('|')), value.toString());
                QCOMPARE(combo->currentIndex(), 0);
            } else {
                QCOMPARE(combo->count(), value.toInt());
            }
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            QCOMPARE(box->isChecked(), value.toBool());
            QVERIFY(box->text().isEmpty());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(edit->text(), value.toString());
            QVERIFY(!edit->isReadOnly());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(button->text(), value.toString());
            if (value.toString().isEmpty())
                QVERIFY(!button->icon().isNull());
        } else if (auto* label = qobject_cast<QLabel*>(w); label && value.isValid()) {
            QCOMPARE(label->text(), value.toString());
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            QCOMPARE(table->columnCount(), value.toInt());
            QCOMPARE(table->rowCount(), 0);
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            QCOMPARE(bar->value(), value.toInt());
            QCOMPARE(double(bar->maximum()), maximum);
        }
    }

    // The view's window before it opens: its own name and size, the device page shown, its own
    // device page title, frameless and counting for quitting.
    void formOfTheView() {
        std::unique_ptr<ZaraView> view(m_v.make());
        view->ensureForm(); // the widgets are made when the view is first reached
        QCOMPARE(view->objectName(), m_v.className);
        QCOMPARE(view->size(), m_v.size);
        QCOMPARE(view->windowTitle(), QStringLiteral("Form"));
        QVERIFY(view->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(view->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(!view->isVisible());
        QTabWidget* tabs = view->form().tabWidget;
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("距离显示(2D)"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("控制台配置"));
        QCOMPARE(tabs->tabText(2), m_v.deviceTab);
        QCOMPARE(tabs->elideMode(), Qt::ElideNone);
        auto* id = view->findChild<QSpinBox*>(QStringLiteral("spinBox_41"));
        QCOMPARE(id->text(), QStringLiteral("No.-1"));
    }

    void formStyles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("style");
        using formstyles::Style;
        auto row = [](const char* name, Style style) { QTest::newRow(name) << QString::fromLatin1(name) << int(style); };
        row("tabWidget", Style::Tab);
        for (const char* b : {"pushButton_connect", "pushButton_serial", "pushButton_showRect", "pushButton_clearTrack"})
            row(b, Style::IconButton);
        for (const char* g : {"groupBox_4", "groupBox_10", "groupBox_5", "groupBox_36", "groupBox_37", "groupBox_34",
                              "groupBox_35"})
            row(g, Style::GroupBox);
        for (const char* b : {"pushButton_coord", "pushButton_show", "pushButton_write", "pushButton_read",
                              "pushButton_save", "pushButton_restore"})
            row(b, Style::PushButton);
        row("pushButton_grid", Style::PlainPushButton);
        row("checkBox", Style::CheckBox);
        row("checkBox_39", Style::CheckBox);
        for (const char* c : {"checkBox_10", "checkBox_3", "checkBox_12"})
            row(c, Style::PlainCheckBox);
        for (const char* s : {"spinBox_25", "spinBox_40", "spinBox_41"})
            row(s, Style::SpinBox);
        for (const char* s : {"doubleSpinBox_7", "doubleSpinBox_9", "doubleSpinBox_10"})
            row(s, Style::DoubleSpinBox);
        row("tableWidget_tagTable", Style::Table);
        row("tableWidget_tagTable_7", Style::Table);
    }

    void formStyles() {
        QFETCH(QString, name);
        QFETCH(int, style);
        std::unique_ptr<ZaraView> view(m_v.make());
        view->ensureForm(); // the widgets are made when the view is first reached
        QWidget* w = view->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->styleSheet(), formstyles::styleSheet(formstyles::Style(style)));
    }

    // Only the named widgets and the grey strip carry a style sheet of their own.
    void noOtherStyles() {
        std::unique_ptr<ZaraView> view(m_v.make());
        view->ensureForm(); // the widgets are made when the view is first reached
        QWidget* strip = view->findChild<QWidget*>(QStringLiteral("frame"));
        QVERIFY(strip->styleSheet().contains(QStringLiteral("rgb(200, 200, 200)")));
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (w == strip || w->property(formstyles::StyleProperty).isValid())
                continue;
            // The embedded title and menu bars style themselves.
            if (view->form().widget->isAncestorOf(w) || w == view->form().widget ||
                view->form().Menu_widget->isAncestorOf(w) || w == view->form().Menu_widget)
                continue;
            QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        }
    }

    // --- Opening and the map's settings ------------------------------------------------------------

    // Opening wires the serial link whatever product name is remembered, at 115200 baud, lists the
    // ports, gives the title, the tool tips and page 0.
    void opening() {
        testsupport::PtyPair pty;
        client()->_serialtool->addPortName(pty.slavePath());
        client()->global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
        m_services->console->m_baudRate = 9600;
        std::unique_ptr<ZaraView> view(m_v.make());
        view->showView();
        QCOMPARE(m_services->console->m_baudRate, 115200u);
        QVERIFY(view->form().comboBox_2->findText(pty.slavePath()) >= 0);
        QCOMPARE(view->form().tabWidget->currentIndex(), 0);
        QCOMPARE(view->form().widget->titleContent(), QStringLiteral(" Brenlow[ZARAv3.6.3]"));
        QCOMPARE(view->form().pushButton_clearTrack->toolTip(), QStringLiteral("清除轨迹"));
        QCOMPARE(view->form().pushButton_serial->toolTip(), QStringLiteral("串口工具"));
        QCOMPARE(view->form().pushButton_connect->toolTip(), QStringLiteral("串口连接"));
        QVERIFY(view->isVisible());
    }

    // No file at the first start: defaults in the view, its map and (after opening) its widgets;
    // at exit the view's own file holds them, the other view's file is not written.
    void settingsFileDefaults() {
        {
            std::unique_ptr<ZaraView> view(m_v.make());
            QCOMPARE(view->m_coord_height, 20.0);
            QCOMPARE(view->form().graphicsView->m_grid_width, 1.0);
            QVERIFY(view->form().graphicsView->m_grid_show);
            QVERIFY(view->form().graphicsView->m_orgin_show);
            view->showView();
            QCOMPARE(view->form().doubleSpinBox_7->value(), 10.0);
            QCOMPARE(view->form().doubleSpinBox_9->value(), 1.0);
        }
        QDomDocument doc;
        QFile f(m_v.paramFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(doc.setContent(&f));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("config"));
        QCOMPARE(root.firstChildElement(QStringLiteral("grid")).attribute(QStringLiteral("Grid_W")), QStringLiteral("1.00"));
        QCOMPARE(root.firstChildElement(QStringLiteral("Coordinate")).attribute(QStringLiteral("Coord_H")),
                 QStringLiteral("10.00"));
        QCOMPARE(root.firstChildElement(QStringLiteral("show")).attribute(QStringLiteral("Show_TagName")),
                 QStringLiteral("1"));
        QVERIFY(!QFile::exists(m_v.otherParamFile));
    }

    // Values set with the display buttons reach the map at once (radius, origin) or at its next
    // repaint (grid), are kept in the file at exit and come back into the widgets at the next start.
    void displayButtonsAndFile() {
        {
            std::unique_ptr<ZaraView> view(m_v.make());
            view->showView();
            const ZaraForm& f = view->form();
            QSignalSpy squares(view.get(), &ZaraView::centerRect);
            f.doubleSpinBox_7->setValue(2.5);
            f.checkBox_10->setChecked(false);
            QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pushButton_coord")), Qt::LeftButton);
            QCOMPARE(squares.count(), 1);
            QCOMPARE(squares.at(0).at(0).toRectF(), QRectF(-2.5, -2.5, 5, 5));
            QVERIFY(!f.graphicsView->m_orgin_show);
            f.doubleSpinBox_9->setValue(1.234);
            f.checkBox_12->setChecked(false);
            QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pushButton_grid")), Qt::LeftButton);
            QCOMPARE(f.graphicsView->m_grid_width, 1.23);
            QVERIFY(!f.graphicsView->m_grid_show);
            QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pushButton_showRect")), Qt::LeftButton);
            QCOMPARE(squares.count(), 2);
            QCOMPARE(squares.at(1).at(0).toRectF(), QRectF(-2.5, -2.5, 5, 5));
            int boxes = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                boxes += qobject_cast<CMessageBox*>(w) ? 1 : 0;
            QCOMPARE(boxes, 2);
        }
        std::unique_ptr<ZaraView> view(m_v.make());
        QCOMPARE(view->m_coord_height, 5.0);
        QVERIFY(!view->m_orgin_show);
        QCOMPARE(view->m_grid_width, 1.23);
        view->showView();
        QCOMPARE(view->form().doubleSpinBox_7->value(), 2.5);
        QVERIFY(!view->form().checkBox_12->isChecked());
    }

    // --- Peers ---------------------------------------------------------------------------------------

    // The simulated device's peers appear as rows and as circles of their distance about the
    // origin, with their names on the circles; a new report resizes each circle.
    void peersFromTheDevice() {
        Rig rig;
        QVERIFY(rig.open(m_v, client()));
        rig.device->setPeers({{5, 250, 1, 0}, {9, 1000, 0, 1}, {1234567, 0, 6, 3}});
        QVERIFY(rig.device->report(rig.sim));
        ZaraView& v = *rig.view;
        QVERIFY(waitFor([&] { return v.form().tableWidget_tagTable->rowCount() == 3; }));
        const QStringList expected[] = {
            {QStringLiteral("No.000005"), QStringLiteral("2.50"), QStringLiteral("手环"), QStringLiteral("标签")},
            {QStringLiteral("No.000009"), QStringLiteral("10.00"), QStringLiteral("学习板"), QStringLiteral("基站")},
            {QStringLiteral("No.1234567"), QStringLiteral("0.00"), QStringLiteral("遥控器"), QStringLiteral("标签")},
        };
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(v, row, c), expected[row][c]);
            QCOMPARE(v.form().tableWidget_tagTable->item(row, 0)->checkState(), Qt::Checked);
        }
        const double radii[] = {2.5, 10.0, 0.0};
        const uint32_t ids[] = {5, 9, 1234567};
        for (int i = 0; i < 3; ++i) {
            const zara_Tag_t* tag = v.m_zara_para.tag_para.value(ids[i]);
            QVERIFY(tag && tag->vw_dstopara.tagDistEllipse && tag->vw_dstopara.tagLabel);
            QCOMPARE(tag->vw_dstopara.tagDistEllipse->rect(), QRectF(-radii[i], -radii[i], 2 * radii[i], 2 * radii[i]));
            QCOMPARE(tag->vw_dstopara.tagDistEllipse->pos(), QPointF(0, 0));
            QCOMPARE(tag->vw_dstopara.tagLabel->pos(), QPointF(-0.75, radii[i] - 0.5));
            QCOMPARE(tag->vw_dstopara.tagLabel->opacity(), 1.0);
        }
        QCOMPARE(circlesOf(v).size(), 3);

        rig.device->setPeers({{5, 300, 1, 0}});
        QVERIFY(rig.device->report(rig.sim));
        QVERIFY(waitFor([&] { return cell(v, 0, 1) == QStringLiteral("3.00"); }));
        QCOMPARE(circlesOf(v).size(), 3);
        QCOMPARE(v.m_zara_para.tag_para.value(5)->vw_dstopara.tagDistEllipse->rect(), QRectF(-3, -3, 6, 6));
        QCOMPARE(v.form().tableWidget_tagTable->rowCount(), 3);
    }

    // Entries that carry the device's own id or id 0 make nothing; a record that claims more than
    // 20 entries is read for its 20; the same id twice in a record keeps the later entry.
    void positionRecordEdges() {
        std::unique_ptr<ZaraView> view(m_v.make());
        QVector<zara_tof_t> entries;
        entries << peerEntry(77, 100) << peerEntry(0, 100) << peerEntry(3, 120) << peerEntry(3, 480, 2, 1);
        for (uint32_t id = 100; entries.size() < ZARA_POSITION_ENTRIES; ++id)
            entries << peerEntry(id, 50);
        view->serial_readData(positionFrame(77, entries, 255));
        QCOMPARE(view->form().tableWidget_tagTable->rowCount(), ZARA_POSITION_ENTRIES - 3);
        QCOMPARE(view->m_zara_para.tag_para.size(), ZARA_POSITION_ENTRIES - 3);
        QVERIFY(!view->m_zara_para.tag_para.contains(77));
        QVERIFY(!view->m_zara_para.tag_para.contains(0));
        QCOMPARE(cell(*view, 0, 0), QStringLiteral("No.000003"));
        QCOMPARE(cell(*view, 0, 1), QStringLiteral("4.80"));
        QCOMPARE(cell(*view, 0, 2), QStringLiteral("遥控器"));
        QCOMPARE(cell(*view, 0, 3), QStringLiteral("基站"));
        QCOMPARE(circlesOf(*view).size(), ZARA_POSITION_ENTRIES - 3);
    }

    // Frames and replies that come before the view is opened (a replay, a test) are shown.
    void dataBeforeOpening() {
        std::unique_ptr<ZaraView> view(m_v.make());
        view->serial_readData(positionFrame(1, {peerEntry(42, 150)}) + replyFrame("getver V9 H8"));
        QCOMPARE(view->form().tableWidget_tagTable->rowCount(), 1);
        QCOMPARE(circlesOf(*view).size(), 1);
        QCOMPARE(view->form().lineEdit_29->text(), QStringLiteral("V9"));
        view->showView();
        QCOMPARE(view->form().tableWidget_tagTable->rowCount(), 1);
        QCOMPARE(circlesOf(*view).size(), 1);
    }

    // Clear hides circles and names until each peer's next report; names switched off hide every
    // label at once and stay hidden on the next report.
    void clearAndNames() {
        std::unique_ptr<ZaraView> view(m_v.make());
        view->showView();
        view->serial_readData(positionFrame(1, {peerEntry(5, 250), peerEntry(6, 350)}));
        QTest::mouseClick(view->form().pushButton_clearTrack, Qt::LeftButton);
        for (const zara_Tag_t* tag : view->m_zara_para.tag_para) {
            QCOMPARE(tag->vw_dstopara.tagDistEllipse->opacity(), 0.0);
            QCOMPARE(tag->vw_dstopara.tagLabel->opacity(), 0.0);
        }
        QCOMPARE(view->form().tableWidget_tagTable->rowCount(), 2);
        view->serial_readData(positionFrame(1, {peerEntry(5, 260)}));
        const zara_Tag_t* five = view->m_zara_para.tag_para.value(5);
        const zara_Tag_t* six = view->m_zara_para.tag_para.value(6);
        QCOMPARE(five->vw_dstopara.tagDistEllipse->opacity(), 1.0);
        QCOMPARE(five->vw_dstopara.tagLabel->opacity(), 1.0);
        QCOMPARE(six->vw_dstopara.tagDistEllipse->opacity(), 0.0);

        view->form().checkBox_3->setChecked(false);
        QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pushButton_show")), Qt::LeftButton);
        QCOMPARE(five->vw_dstopara.tagLabel->opacity(), 0.0);
        view->serial_readData(positionFrame(1, {peerEntry(5, 270)}));
        QCOMPARE(five->vw_dstopara.tagLabel->opacity(), 0.0);
        QCOMPARE(five->vw_dstopara.tagDistEllipse->opacity(), 1.0);
    }

    // Headers and cell texts follow the language: English exactly when it reads "English".
    void languageOfTable_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // header 0, header 4, type, mode, charge
        const QStringList chinese{QStringLiteral("设备ID"), QStringLiteral("设备\n 电量值(V)"), QStringLiteral("手环"),
                                  QStringLiteral("基站"), QStringLiteral("未充电")};
        QTest::newRow("English") << QStringLiteral("English")
                                 << QStringList{QStringLiteral("Device ID"), QStringLiteral("Device\nBattery (V)"),
                                                QStringLiteral("Wristband"), QStringLiteral("Anchor"),
                                                QStringLiteral("Not Charging")};
        QTest::newRow("english") << QStringLiteral("english") << chinese;
        QTest::newRow("empty") << QString() << chinese;
    }

    void languageOfTable() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        client()->global_para.language = language;
        std::unique_ptr<ZaraView> view(m_v.make());
        view->showView();
        QTableWidget* table = view->form().tableWidget_tagTable;
        view->serial_readData(positionFrame(1, {peerEntry(8, 100, 1, 1)}));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), texts[0]);
        QCOMPARE(table->horizontalHeaderItem(4)->text(), texts[1]);
        QCOMPARE(cell(*view, 0, 2), texts[2]);
        QCOMPARE(cell(*view, 0, 3), texts[3]);
        QCOMPARE(cell(*view, 0, 5), texts[4]);
        QVERIFY(table->isColumnHidden(distance::ColumnIDr));
        QCOMPARE(table->columnWidth(0), 200);
        QCOMPARE(table->columnWidth(1), 100);
        // No header or text is cut: a column is at least as wide as what it shows.
        for (int c = 0; c < distance::ColumnIDr; ++c) {
            const QString header = table->horizontalHeaderItem(c)->text();
            QVERIFY2(table->columnWidth(c) >= QFontMetrics(table->horizontalHeader()->font()).size(0, header).width(),
                     qPrintable(header));
            QVERIFY(table->columnWidth(c) >= QFontMetrics(table->font()).size(0, cell(*view, 0, c)).width());
        }
    }

    // --- Device settings page --------------------------------------------------------------------

    // Read all: four commands in key order, the page filled with the device's values, progress up
    // to 100 and "操作完成"; alike whether the device ends its replies with CR LF or not.
    void readAll_data() {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("bare replies") << false;
        QTest::newRow("replies ending in CR LF") << true;
    }
    void readAll() {
        QFETCH(bool, crlf);
        Rig rig;
        rig.device->replyCrLf = crlf;
        rig.device->settings.productTime = "2024-05-06T10:11:12Z"; // 20 characters, the most shown
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        const ZaraForm& f = v.form();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        QCOMPARE(testsupport::withoutRepeats(rig.commands()),
                 (QList<QByteArray>{"GETANTD", "GETCFG", "GETMPARA", "GETVER"}));
        QCOMPARE(f.lineEdit_29->text(), QStringLiteral("V1.2"));
        QCOMPARE(f.lineEdit_30->text(), QStringLiteral("H3.4"));
        QCOMPARE(f.spinBox_41->value(), 7);
        QCOMPARE(f.comboBox_14->currentIndex(), 2);
        QCOMPARE(f.comboBox_13->currentText(), QStringLiteral("20"));
        QCOMPARE(f.lineEdit_33->text(), QStringLiteral("1111"));
        QVERIFY(f.checkBox_39->isChecked());
        QCOMPARE(f.spinBox_40->value(), 33);
        QCOMPARE(f.spinBox_25->value(), 3070);
        QCOMPARE(f.lineEdit_34->text(), QStringLiteral("Sn:ABC123"));
        QCOMPARE(f.lineEdit_35->text(), QStringLiteral("2024-05-06T10:11:12Z"));
        QVERIFY(v.commandQueue()->sendcmdList().isEmpty());
    }

    // Opens the rig's page, reads a device holding `device` (id role cap net pa rssi antDelay), lets
    // the user carry out `actions` on the page and writes it: the two commands the device got,
    // delay first.
    QList<QByteArray> readEditWrite(Rig& rig, const QByteArrayList& device, const QStringList& actions) {
        if (!rig.open(m_v, client()))
            return {"open failed"};
        rig.hold(device);
        ZaraView& v = *rig.view;
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        if (!rig.waitBatchDone(QStringLiteral("操作完成")))
            return {"read failed"};
        if (!testsupport::userEdits(&v, actions))
            return {"edit failed"};
        const int before = rig.commands().size();
        v.form().lineEdit_31->clear();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        if (!rig.waitBatchDone(QStringLiteral("操作完成")))
            return {"write failed"};
        return testsupport::withoutRepeats(rig.commands().mid(before));
    }

    // Every edit through the page goes out as the page shows it, also one that ends on the value
    // the field showed after the read; a field left alone gives the device its own value back.
    void userEditsGoOut_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QByteArray>("setcfg");
        QTest::addColumn<QByteArray>("setAntD");
        // Shown as 100000, role "未设置", "20", AB12, ticked, 120 and 65536.
        QTest::newRow("untouched") << QStringList() << QByteArray("setcfg 150000 4294967295 50 ab12 2 200")
                                   << QByteArray("setAntD 70000");
        QTest::newRow("id typed back, the capacity shown chosen")
            << QStringList{"spinBox_41:type:100000", "comboBox_13:choose:0"}
            << QByteArray("setcfg 100000 4294967295 20 ab12 2 200") << QByteArray("setAntD 70000");
        QTest::newRow("PA clicked off and on, network typed as shown, power and delay typed back")
            << QStringList{"checkBox_39:click:2", "lineEdit_33:type:AB12", "spinBox_40:type:120", "spinBox_25:type:65536"}
            << QByteArray("setcfg 150000 4294967295 50 AB12 1 120") << QByteArray("setAntD 65536");
    }
    void userEditsGoOut() {
        QFETCH(QStringList, actions);
        QFETCH(QByteArray, setcfg);
        QFETCH(QByteArray, setAntD);
        Rig rig;
        const QList<QByteArray> sent =
            readEditWrite(rig, {"150000", "4294967295", "50", "ab12", "2", "200", "70000"}, actions);
        QCOMPARE(sent, (QList<QByteArray>{setAntD, setcfg}));
    }

    // Read a device off the page's defaults in every value a write carries (the role the page only
    // shows, "not set" written as -1, included), then write: with nothing edited the device ends
    // exactly as it was; with one edit it takes that value and keeps every other.
    void writeBackExactly_data() {
        QTest::addColumn<QStringList>("edit");
        QTest::addColumn<QByteArrayList>("after"); // id role cap net pa rssi antDelay
        const QByteArrayList held = {"150000", "-1", "50", "ab12", "2", "200", "17000"};
        QTest::newRow("nothing edited") << QStringList() << held;
        QByteArrayList power = held;
        power[5] = "99";
        QTest::newRow("power typed") << QStringList{"spinBox_40:type:99"} << power;
    }
    void writeBackExactly() {
        QFETCH(QStringList, edit);
        QFETCH(QByteArrayList, after);
        Rig rig;
        const QList<QByteArray> sent =
            readEditWrite(rig, {"150000", "-1", "50", "ab12", "2", "200", "17000"}, edit);
        const devsim::ZaraSettings& s = rig.device->settings;
        QCOMPARE((QByteArrayList{s.id, s.role, s.cap, s.net, s.pa, s.rssi, s.antDelay}), after);
        QCOMPARE(sent.size(), 2);
    }

    // A device read, the port closed and another device connected on the same port or on
    // another, written without a read: the role the page shows but does not set goes out as
    // before any read (an anchor, 1), and every field as the page shows it, nothing kept of the
    // first device (a tag whose id the field cannot show).
    void keptValuesStayWithTheirDevice_data() {
        QTest::addColumn<bool>("samePort");
        QTest::newRow("same port") << true;
        QTest::newRow("another port") << false;
    }
    void keptValuesStayWithTheirDevice() {
        QFETCH(bool, samePort);
        Rig rig;
        Rig other;
        QVERIFY(other.pty.isValid());
        client()->_serialtool->addPortName(other.pty.slavePath());
        rig.hold({"150000", "0", "50", "ab12", "1", "20", "17000"});
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        const QString shownId = QString::number(v.form().spinBox_41->value());

        QTest::mouseClick(v.form().pushButton_connect, Qt::LeftButton);
        QCOMPARE(client()->_serialtool->connectionState(), Disconnected);
        // The device now on the link: another board on the same cable, or one on another port.
        devsim::ZaraDeviceRole* second = samePort ? rig.device : other.device;
        second->settings = devsim::ZaraSettings();
        const QString path = samePort ? rig.pty.slavePath() : other.pty.slavePath();
        QVERIFY(testsupport::connectSerial(client(), v.form().comboBox_2, v.form().pushButton_connect, path));
        v.form().lineEdit_31->clear();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        QVERIFY(testsupport::waitBatchOver(v.commandQueue()));
        QCOMPARE(v.form().lineEdit_31->text(), QStringLiteral("操作完成"));
        const devsim::ZaraSettings& s = second->settings;
        QCOMPARE(s.role, QByteArray("1"));
        QCOMPARE(QString::fromLatin1(s.id), shownId);
        QCOMPARE(s.antDelay, QByteArray::number(v.form().spinBox_25->value()));
    }

    // A log of another device's replies replays while the device on the link stays silent: the
    // replayed replies settle none of the page's commands and fill nothing; the batch fails, and
    // a write carries the page's own values.
    void replayedRepliesAnswerNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("read") << "pushButton_read";
        QTest::newRow("write") << "pushButton_write";
    }
    void replayedRepliesAnswerNothing() {
        QFETCH(QString, button);
        Rig rig;
        rig.device->answering = false;
        devsim::ZaraDeviceRole logged;
        logged.settings.id = "33";
        logged.settings.role = "0";
        logged.settings.antDelay = "12345";
        logged.settings.software = "V9.9";
        QList<QByteArray> frames;
        for (int i = 0; i < 5; ++i)
            for (const char* command : {"GETVER", "GETCFG", "GETANTD", "GETMPARA"})
                frames << devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x0102030405060709ull, logged.replyTo(command));
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        const QStringList before = testsupport::fieldContents(&v, {"lineEdit_31"});
        testsupport::PacedReplay replay(client(), frames);
        QVERIFY(replay.started());
        QTest::mouseClick(v.findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(testsupport::runBesideReplay(v.commandQueue(), replay, [&] { return rig.commands().size(); }));
        QVERIFY(testsupport::batchEnded(v.commandQueue(), QStringLiteral("操作失败")));
        QCOMPARE(testsupport::fieldContents(&v, {"lineEdit_31"}), before);
        const QByteArray sent = rig.commands().join("|");
        QVERIFY2(!sent.contains("12345") && !sent.contains(" 33 "), sent.constData());
    }

    // A reply that settles a command of the batch but whose word comes in another letter case than
    // the page reads: the batch fails and the field keeps what it showed.
    void otherLetterCaseFailsTheBatch_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("field"); // what keeps its text
        QTest::newRow("GETCFG in capitals")
            << QByteArray("GETCFG") << QByteArray("GETCFG 5 1 20 AB12 1 30") << "spinBox_40";
        QTest::newRow("getantd") << QByteArray("GETANTD") << QByteArray("getantd 17000") << "spinBox_25";
        QTest::newRow("GETVER") << QByteArray("GETVER") << QByteArray("GETVER V9 H9") << "lineEdit_29";
        QTest::newRow("GetMpara") << QByteArray("GETMPARA") << QByteArray("GetMpara x 2024") << "lineEdit_34";
    }
    void otherLetterCaseFailsTheBatch() {
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, reply);
        QFETCH(QString, field);
        Rig rig;
        rig.device->replyOverride.insert(word, reply);
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        QWidget* w = v.findChild<QWidget*>(field);
        QVERIFY(w);
        const QString kept = w->property("text").toString();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作失败")));
        QCOMPARE(w->property("text").toString(), kept);
    }

    // A reply with a numeric field that is no number, or does not fit, fills nothing and fails the
    // batch; a write afterwards sends what the page showed before, nothing of the garbled reply.
    void garbledReply_data() {
        QTest::addColumn<QByteArrayList>("device");
        QTest::addColumn<QByteArray>("setcfg");
        QTest::addColumn<QByteArray>("setAntD");
        QTest::newRow("id and power no numbers") << QByteArrayList{"x", "2", "40", "12AB", "1", "y", "3070"}
                                                 << QByteArray("setcfg -1 1 20 1111 1 0") << QByteArray("setAntD 3070");
        QTest::newRow("delay a real") << QByteArrayList{"5", "1", "20", "2222", "0", "5", "3070.5"}
                                      << QByteArray("setcfg 5 1 20 2222 0 5") << QByteArray("setAntD 3070");
    }
    void garbledReply() {
        QFETCH(QByteArrayList, device);
        QFETCH(QByteArray, setcfg);
        QFETCH(QByteArray, setAntD);
        Rig rig;
        rig.device->replyCrLf = true;
        QVERIFY(rig.open(m_v, client()));
        rig.hold(device);
        ZaraView& v = *rig.view;
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作失败")));
        // Every command was answered, none sent again after its answer.
        QCOMPARE(testsupport::withoutRepeats(rig.commands()),
                 (QList<QByteArray>{"GETANTD", "GETCFG", "GETMPARA", "GETVER"}));
        QCOMPARE(v.form().lineEdit_29->text(), QStringLiteral("V1.2"));

        // The device then holds plain values again: the write carries what the page shows.
        rig.device->settings = devsim::ZaraDeviceRole::factory();
        const int before = rig.commands().size();
        v.form().lineEdit_31->clear();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        QCOMPARE(testsupport::withoutRepeats(rig.commands().mid(before)), (QList<QByteArray>{setAntD, setcfg}));
    }

    // Write all sends exactly the two commands, delay first, each once when answered (or again
    // right after itself where a busy machine let the queue's tick come first); save and restore
    // go out at once, outside the queue, each once.
    void writeAllBytes() {
        Rig rig;
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        const ZaraForm& f = v.form();
        f.spinBox_41->setValue(7);
        f.lineEdit_33->setText(QStringLiteral("1111"));
        f.checkBox_39->setChecked(true);
        f.spinBox_40->setValue(33);
        f.spinBox_25->setValue(3070);
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        const auto frames = [&](int from) {
            QList<QByteArray> raw;
            for (int i = from; i < rig.sim.received().size(); ++i)
                raw << rig.sim.received().at(i).raw;
            return raw;
        };
        QCOMPARE(testsupport::withoutRepeats(frames(0)),
                 (QList<QByteArray>{commandFrame("setAntD 3070\r\n"), commandFrame("setcfg 7 1 20 1111 1 33\r\n")}));
        QCOMPARE(rig.device->settings.rssi, QByteArray("33"));

        const int written = rig.sim.received().size();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_save")), Qt::LeftButton);
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_restore")), Qt::LeftButton);
        QVERIFY(waitFor([&] { return rig.sim.received().size() == written + 2; }));
        QCOMPARE(frames(written), (QList<QByteArray>{commandFrame("save\r\n"), commandFrame("restore\r\n")}));
        QVERIFY(v.commandQueue()->sendcmdList().isEmpty());
        QTest::qWait(400);
        QCOMPARE(rig.sim.received().size(), written + 2);
    }

    // Read, change one field, write: every other value goes back to the device as it reported it,
    // also values the page cannot show; the changed field goes as the page shows it.
    void readChangeWrite_data() {
        QTest::addColumn<QByteArrayList>("device"); // id role cap net pa rssi antDelay
        QTest::addColumn<QString>("change");        // the one field the user changes
        QTest::addColumn<QByteArray>("setcfg");
        QTest::addColumn<QByteArray>("setAntD");
        QTest::newRow("in range, delay changed")
            << QByteArrayList{"5", "1", "20", "1111", "1", "30", "3070"} << QStringLiteral("delay")
            << QByteArray("setcfg 5 1 20 1111 1 30") << QByteArray("setAntD 3100");
        QTest::newRow("out of range kept")
            << QByteArrayList{"150000", "0", "40", "abcd", "2", "150", "70000"} << QStringLiteral("delay")
            << QByteArray("setcfg 150000 0 40 abcd 2 150") << QByteArray("setAntD 3100");
        QTest::newRow("role not set kept")
            << QByteArrayList{"12", "4294967295", "20", "2222", "0", "10", "3070"} << QStringLiteral("power")
            << QByteArray("setcfg 12 4294967295 20 2222 0 99") << QByteArray("setAntD 3070");
        QTest::newRow("id changed, power above range kept")
            << QByteArrayList{"12", "1", "20", "2222", "1", "200", "65536"} << QStringLiteral("id")
            << QByteArray("setcfg 13 1 20 2222 1 200") << QByteArray("setAntD 65536");
        QTest::newRow("network changed") << QByteArrayList{"12", "0", "40", "ab12", "1", "20", "3070"}
                                         << QStringLiteral("network") << QByteArray("setcfg 12 0 40 CD34 1 20")
                                         << QByteArray("setAntD 3070");
    }

    void readChangeWrite() {
        QFETCH(QByteArrayList, device);
        QFETCH(QString, change);
        QFETCH(QByteArray, setcfg);
        QFETCH(QByteArray, setAntD);
        Rig rig;
        QVERIFY(rig.open(m_v, client()));
        rig.hold(device);
        ZaraView& v = *rig.view;
        const ZaraForm& f = v.form();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        if (change == QLatin1String("delay"))
            f.spinBox_25->setValue(3100);
        else if (change == QLatin1String("power"))
            f.spinBox_40->setValue(99);
        else if (change == QLatin1String("id"))
            f.spinBox_41->setValue(13);
        else if (change == QLatin1String("network"))
            f.lineEdit_33->setText(QStringLiteral("CD34"));
        const int before = rig.commands().size();
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        QCOMPARE(f.progressBar_5->value(), 100); // still the read's, until the first send
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作完成")));
        QCOMPARE(testsupport::withoutRepeats(rig.commands().mid(before)), (QList<QByteArray>{setAntD, setcfg}));
    }

    // Read, and while the device's answer to GETANTD is still on its way (late, or twice) the user
    // changes the ID and the antenna delay and presses Write: that answer must not count as the
    // answer to the setAntD filed under the same keyword. The write goes out, the device takes the
    // user's values, the page shows what the device answered to it (rows:
    // testsupport::lateAnswerRows).
    void writeWhileReadAnswersLate_data() { testsupport::lateAnswerRows("GETANTD"); }
    void writeWhileReadAnswersLate() {
        QFETCH(int, delayMs);
        QFETCH(int, duplicateMs);
        QFETCH(int, press);
        Rig rig;
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        const ZaraForm& f = v.form();
        rig.sim.replyDelayMs = delayMs;
        rig.sim.duplicateAfterMs = duplicateMs;
        const testsupport::LinkTally tally(client()->_serialtool, &rig.sim);
        const auto pressed = testsupport::actOnCommand(&rig.sim, "GETANTD", press, [&] {
            f.spinBox_41->setValue(12);
            f.spinBox_25->setValue(3100);
            QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        });
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_read")), Qt::LeftButton);
        QVERIFY(waitFor([&] { return *pressed || !v.commandQueue()->timer()->isActive(); }));
        QVERIFY2(*pressed, "the read ended before the user could press Write");
        QVERIFY(testsupport::waitBatchOver(v.commandQueue()));
        QVERIFY(tally.waitAllTaken());

        QCOMPARE(rig.device->settings.antDelay, QByteArray("3100"));
        QCOMPARE(rig.device->settings.id, QByteArray("12"));
        QCOMPARE(f.spinBox_25->value(), 3100);
        QCOMPARE(f.spinBox_41->value(), 12);
        QVERIFY(rig.batchDone(QStringLiteral("操作完成")));
    }

    // A device that never answers: each command is sent five times, 300 ms apart, and the batch
    // ends in "操作失败"; the page keeps what it showed.
    void noAnswer() {
        Rig rig;
        rig.device->answering = false;
        QVERIFY(rig.open(m_v, client()));
        ZaraView& v = *rig.view;
        QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("pushButton_write")), Qt::LeftButton);
        QVERIFY(rig.waitBatchDone(QStringLiteral("操作失败")));
        QList<QByteArray> expected;
        for (int i = 0; i < CmdQueue::kTries; ++i)
            expected << "setAntD 3070";
        for (int i = 0; i < CmdQueue::kTries; ++i)
            expected << "setcfg -1 1 20 1111 1 0";
        QCOMPARE(rig.commands(), expected);
        QCOMPARE(v.form().spinBox_41->value(), -1);
    }

    // Replies as the page takes them: by their leading word (letter case counts) and exact field
    // count; the queue entry goes whatever the page takes.
    void replies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("queued");   // the entry waiting for it
        QTest::addColumn<bool>("settled");     // the entry is gone
        QTest::addColumn<QStringList>("page"); // widget=value pairs after it
        QTest::newRow("getver") << QByteArray("getver V1.2 H3.4") << "GETVER" << true
                                << QStringList{"lineEdit_29=V1.2", "lineEdit_30=H3.4"};
        QTest::newRow("GETVER in upper case") << QByteArray("GETVER V1.2 H3.4") << "GETVER" << true
                                              << QStringList{"lineEdit_29=", "lineEdit_30="};
        QTest::newRow("getver with two blanks") << QByteArray("getver  V1.2 H3.4") << "GETVER" << true
                                                << QStringList{"lineEdit_29="};
        QTest::newRow("getantd in lower case") << QByteArray("getantd 3000") << "GETANTD" << true
                                               << QStringList{"spinBox_25=3070"};
        QTest::newRow("getAntD") << QByteArray("getAntD 3000") << "GETANTD" << true << QStringList{"spinBox_25=3000"};
        QTest::newRow("getcfg anchor") << QByteArray("getcfg 5 1 20 1111 1 30") << "GETCFG" << true
                                       << QStringList{"spinBox_41=5", "comboBox_14=2", "comboBox_13=20",
                                                      "lineEdit_33=1111", "checkBox_39=1", "spinBox_40=30"};
        QTest::newRow("getcfg tag") << QByteArray("getcfg 5 0 20 abcd 0 30") << "GETCFG" << true
                                    << QStringList{"comboBox_14=1", "lineEdit_33=ABCD", "checkBox_39=0"};
        QTest::newRow("getcfg role not set") << QByteArray("getcfg 5 4294967295 20 1111 1 30") << "GETCFG" << true
                                             << QStringList{"comboBox_14=0"};
        QTest::newRow("getcfg clamped") << QByteArray("getcfg 150000 1 40 1111 1 150") << "GETCFG" << true
                                        << QStringList{"spinBox_41=100000", "comboBox_13=20", "spinBox_40=120"};
        QTest::newRow("getmpara") << QByteArray("getmpara abc123 2024-05-06") << "GETMPARA" << true
                                  << QStringList{"lineEdit_34=Sn:ABC123", "lineEdit_35=2024-05-06"};
        QTest::newRow("getmpara long time") << QByteArray("getmpara x 2024-05-06T10:11:12.123") << "GETMPARA" << true
                                            << QStringList{"lineEdit_34=Sn:X", "lineEdit_35="};
        QTest::newRow("getver with CR LF") << QByteArray("getver V1.2 H3.4\r\n") << "GETVER" << true
                                           << QStringList{"lineEdit_29=V1.2", "lineEdit_30=H3.4"};
        QTest::newRow("getmpara of 20 characters with CR LF")
            << QByteArray("getmpara x 2024-05-06T10:11:12Z\r\n") << "GETMPARA" << true
            << QStringList{"lineEdit_35=2024-05-06T10:11:12Z"};
        QTest::newRow("getcfg with CR LF") << QByteArray("getcfg 5 0 20 abcd 0 30\r\n") << "GETCFG" << true
                                           << QStringList{"spinBox_41=5", "spinBox_40=30"};
        QTest::newRow("getcfg role written as -1") << QByteArray("getcfg 5 -1 20 1111 1 30") << "GETCFG" << true
                                                   << QStringList{"comboBox_14=0"};
        QTest::newRow("getcfg garbled fills nothing") << QByteArray("getcfg x 2 40 12AB 1 y") << "GETCFG" << true
                                                      << QStringList{"spinBox_41=-1", "lineEdit_33=1111",
                                                                     "spinBox_40=0"};
        QTest::newRow("saved by prefix") << QByteArray("saveok") << "GETVER" << false << QStringList{"lineEdit_29="};
        QTest::newRow("unknown") << QByteArray("hello") << "GETVER" << false << QStringList{"lineEdit_29="};
        QTest::newRow("tag frame type") << QByteArray("getver A B") << "GETVER" << true
                                        << QStringList{"lineEdit_29=A"};
    }

    void replies() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, queued);
        QFETCH(bool, settled);
        QFETCH(QStringList, page);
        std::unique_ptr<ZaraView> view(m_v.make());
        testsupport::fileAsSent(view->commandQueue(), {queued});
        const uint8_t type = QTest::currentDataTag() == QLatin1String("tag frame type") ? Cmd_Type_uwb_tagcfg
                                                                                         : Cmd_Type_uwb_anccfg;
        view->serial_readData(replyFrame(reply, type));
        QCOMPARE(!view->commandQueue()->sendcmdList().contains(queued), settled);
        for (const QString& pair : page) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString want = pair.section(QLatin1Char('='), 1);
            QWidget* w = view->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            QString got;
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                got = edit->text();
            else if (auto* spin = qobject_cast<QSpinBox*>(w))
                got = QString::number(spin->value());
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                got = name == QLatin1String("comboBox_13") ? combo->currentText() : QString::number(combo->currentIndex());
            else if (auto* box = qobject_cast<QCheckBox*>(w))
                got = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            QCOMPARE(got, want);
        }
    }

    // A frame that no handler takes gives one bounded debug line, never reading past the frame.
    void unknownFrame() {
        std::unique_ptr<ZaraView> view(m_v.make());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^新协议/无效命令 \".*\" 1024$")));
        view->serial_readData(devsim::deviceFrame(Cmd_Type_uwb_position, 7, QByteArray(1024 - 23, 'x')));
        QCOMPARE(view->form().tableWidget_tagTable->rowCount(), 0);
    }

private:
    Variant m_v;
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

} // namespace zaratest
