// The AOA module view: its form, its opening, and the whole road from the simulated AOA anchor
// over a real pseudo-terminal into the tag registry, the tag table, the map and the settings
// pages, and back out as the exact command bytes the anchor receives. Replies, position records
// and hostile frames are tables; a device that reports values outside the fields' ranges gets
// them back unchanged from a read-then-write.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <cmath>
#include <cstring>
#include <memory>

#include <qcustomplot.h>

#include "AoaAnchorSim.h"
#include "AoaTagListPoll.h"
#include "CMessageBox.h"
#include "Console.h"
#include "CurveListChecks.h"
#include "DeviceSim.h"
#include "DeviceTiming.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "MapChecks.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "FormChecks.h"
#include "QueueChecks.h"
#include "ReplayClock.h"
#include "ReplayedAnswers.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "Upgrade.h"
#include "m_aoaView.h"
#include "UserEdits.h"
#include "testsupport.h"
#include "ui_m_aoaView.h"
#include "widgetplot2d.h"

using testsupport::cell;
using testsupport::checkBoxAt;
using testsupport::waitFor;

namespace {

const char kModule[] = "Dask模组:AOA应用";
constexpr quint64 kAnchor = 0xA0A0A0A0A0A0A0A0ull;
constexpr quint64 kJoined = 0x0123456789ABCDEFull;
constexpr quint64 kHeard = 0x00000000C0FFEE02ull;

QByteArray reply(uint8_t type, const QByteArray& text) {
    return devsim::deviceFrame(type, kAnchor, text);
}

// A field's content as one text: numbers, index, text or check state.
QString contentOf(QWidget* w) {
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return QString::number(spin->value());
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        return QString::number(dspin->value(), 'f', 2);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex());
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->styleSheet();
    return QString();
}

QString plain(const QLabel* label) {
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Each "<object>=<content>" of `panel` is what that widget of the view shows.
void checkPanel(const QWidget& view, const QStringList& panel) {
    for (const QString& p : panel) {
        QWidget* w = view.findChild<QWidget*>(p.section(QLatin1Char('='), 0, 0));
        QVERIFY2(w, qPrintable(p));
        QCOMPARE(contentOf(w), p.section(QLatin1Char('='), 1));
    }
}

hd_aoapara_t record(quint16 tagid) {
    hd_aoapara_t hd;
    std::memset(static_cast<void*>(&hd), 0, sizeof hd);
    hd.hw.tagid = tagid;
    return hd;
}

QByteArray positionFrame(quint16 tagid, int ancId, int angle, int rangeCm, uint8_t mask = 0x0F) {
    auto r = devsim::zeroed<aoa_position_t>();
    r.anc_addr16 = uint16_t(ancId);
    r.tag_addr16 = tagid;
    r.tag_mask = mask;
    for (int i = 0; i < 4; ++i) {
        r.tag_tof_Ax[i].angle = int16_t(angle);
        r.tag_tof_Ax[i].range = int16_t(rangeCm);
    }
    return devsim::deviceFrame(Cmd_Type_uwb_position, kAnchor, devsim::aoaPositionPayload(r));
}

int graphPoints(m_aoaView& view, int graph) {
    auto* plot = view.ui->widget_CH1->findChild<QCustomPlot*>();
    if (!plot || graph >= plot->graphCount())
        return -1;
    return plot->graph(graph)->dataCount();
}

int graphCount(m_aoaView& view) {
    auto* plot = view.ui->widget_CH1->findChild<QCustomPlot*>();
    return plot ? plot->graphCount() : -1;
}

QDomElement group(const QDomDocument& doc, const char* name) {
    return doc.documentElement().firstChildElement(QLatin1String(name));
}

// The simulated anchor on the master side of a real pseudo-terminal, and the view connected to
// it through the serial link, the Console's sends and the view's receive path.
struct AnchorLink {
    testsupport::PtyPair pty;
    devsim::PtyLink link{pty.masterFd()};
    devsim::DeviceSim sim{&link, kAnchor};
    devsim::AoaAnchorSim* anchor = nullptr;

    AnchorLink() {
        anchor = sim.addRole(std::make_unique<devsim::AoaAnchorSim>());
        anchor->attach(&sim);
    }

    // Opens the view for the module product and connects the link; the anchor's first answers
    // (its tag lists) are then on their way.
    bool open(m_aoaView& view, LocClient* client) {
        client->_serialtool->addPortName(pty.slavePath());
        client->global_para.app_name = QString::fromUtf8(kModule);
        view.showView();
        return testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty.slavePath());
    }

    bool waitCommands(int n, int ms = testsupport::kEventWaitMs) {
        return waitFor([&] { return anchor->commands().size() >= n; }, ms);
    }

    // Opens the view as open() does, waits for the anchor's first two requests (its tag lists) and
    // forgets them, so that the commands a test then looks at are its own.
    bool openQuiet(m_aoaView& view, LocClient* client) {
        if (!open(view, client) || !waitCommands(2))
            return false;
        anchor->clearCommands();
        return true;
    }
};

} // namespace

class TestM_aoaView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    // The form
    void formObjects_data();
    void formObjects();
    void formFrame();
    void pagesRender_data();
    void pagesRender();
    // Opening and the link
    void openingWiresTheView();
    void linkUpRegistersTagsAndPolls();
    void pollOnItsSeam_data();
    void pollOnItsSeam();
    // Positions
    void positionsReachTableAndMap_data();
    void positionsReachTableAndMap();
    void positionDisplay_data();
    void positionDisplay();
    void statusPanelRestyledOnChange();
    void trackRingFromTheFile_data();
    void trackRingFromTheFile();
    void hostileFrames_data();
    void hostileFrames();
    void waveformCurves();
    void waveformNamesApartFromValues_data() { testsupport::addLanguageRows(); }
    void waveformNamesApartFromValues();
    void positionLogLines();
    // The tag registry and table
    void registryFromTagLists();
    void joinAndLeaveSendExactCommands();
    void tableHandlersNeverInventTags();
    void registryStopsAtItsCapacity();
    // Settings pages and replies
    void anchorPageWriteSendsExactBytes();
    void readChangeWriteKeepsTheDevice_data();
    void readChangeWriteKeepsTheDevice();
    void userEditsGoOut_data();
    void userEditsGoOut();
    void lateReplyWrite_data();
    void lateReplyWrite();
    void writeBackExactly_data();
    void writeBackExactly();
    void unreadableReplyFailsBatch_data();
    void unreadableReplyFailsBatch();
    void silentDeviceFailsTheBatch_data();
    void silentDeviceFailsTheBatch();
    void anchorReadJoinedByTagWrite_data();
    void anchorReadJoinedByTagWrite();
    void saveAndRestoreGoOutAtOnce();
    void replayedRepliesAnswerNothing();
    void replyParser_data();
    void replyParser();
    void replyAcknowledges_data();
    void replyAcknowledges();
    // Map page and settings file
    void mapPageButtons();
    void mapZoomAndPanWhileStreaming();
    void settingsFile();
    void unusableMapGeometry_data();
    void unusableMapGeometry();

private:
    // One untouched view for the rows of the form table, which only read it.
    m_aoaView& formView();

    std::unique_ptr<m_aoaView> m_formView;
    std::unique_ptr<testsupport::ViewCase> m_case;
};

void TestM_aoaView::init() {
    m_case = std::make_unique<testsupport::ViewCase>();
}

void TestM_aoaView::cleanup() {
    m_case.reset();
}

void TestM_aoaView::cleanupTestCase() {
    m_formView.reset();
}

m_aoaView& TestM_aoaView::formView() {
    if (!m_formView) {
        m_formView = std::make_unique<m_aoaView>();
        m_formView->ensureForm(); // the widgets are made when the view is first reached
    }
    return *m_formView;
}

// ---------------------------------------------------------------------------
// The form
// ---------------------------------------------------------------------------

void TestM_aoaView::formObjects_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("page"); // tab index, -1 outside the pages
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("enabled");
    auto row = [](const char* name, const char* cls, int page, double lo = 0, double hi = 0, QVariant v = {},
                  bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << page << lo << hi << v
                            << enabled;
    };
    row("widget", "Title", -1);
    row("Menu_widget", "Menu", -1);
    row("Serial_frame", "QFrame", -1);
    row("comboBox_2", "QComboBox", -1, 0, 0, -1);
    row("pushButton_connect", "QPushButton", -1);
    row("pushButton_serial", "QPushButton", -1);
    // Map page
    row("graphicsView", "GraphicsView", 0);
    row("pushButton_showRect", "QPushButton", 0);
    row("pushButton_clearTrack", "QPushButton", 0);
    row("comboBox_3", "QComboBox", 0, 0, 0, 0);
    row("pushButton_testTrack", "QPushButton", 0);
    row("lineEdit_19", "QLineEdit", 0, 0, 0, QString(), false);
    row("lineEdit_20", "QLineEdit", 0, 0, 0, QString(), false);
    row("lineEdit_22", "QLineEdit", 0, 0, 0, QString(), false);
    row("label_8", "QLabel", 0, 0, 0, QStringLiteral("border-image: url(:/pic/unlock_off.png);"));
    row("label_14", "QLabel", 0, 0, 0, QStringLiteral("border-image: url(:/pic/remote_follow_off.png);"));
    row("label_27", "QLabel", 0, 0, 0, QStringLiteral("border-image: url(:/pic/remote_stop_off.png);"));
    row("comboBox_9", "QComboBox", 0, 0, 0, -1);
    row("doubleSpinBox_13", "QDoubleSpinBox", 0, 0, 99.99, 3.0);
    row("progressBar_3", "QProgressBar", 0, 0, 100, 0);
    row("pushButton_calibration", "QPushButton", 0);
    // Waveform page
    row("comboBox", "QComboBox", 1, 0, 0, -1);
    row("pushButton_lookwave", "QPushButton", 1);
    row("widget_CH1", "WidgetPlot2D", 1);
    // Console page
    row("doubleSpinBox_7", "QDoubleSpinBox", 2, 0, 1000, 10.0);
    row("checkBox_8", "QCheckBox", 2, 0, 0, true);
    row("checkBox_10", "QCheckBox", 2, 0, 0, true);
    row("checkBox", "QCheckBox", 2, 0, 0, true, false);
    row("checkBox_3", "QCheckBox", 2, 0, 0, true);
    row("spinBox_3", "QSpinBox", 2, 0, 1000, 10, false);
    row("checkBox_5", "QCheckBox", 2, 0, 0, true);
    row("doubleSpinBox_9", "QDoubleSpinBox", 2, 0, 1000, 0.0);
    row("doubleSpinBox_10", "QDoubleSpinBox", 2, 0, 1000, 0.0);
    row("checkBox_12", "QCheckBox", 2, 0, 0, true);
    row("tableWidget_tagTable", "QTableWidget", 2, 0, 0, 26);
    // Anchor page
    row("lineEdit_15", "QLineEdit", 3, 0, 0, QStringLiteral("1111"));
    row("comboBox_7", "QComboBox", 3, 0, 0, 0, false);
    row("spinBox_5", "QSpinBox", 3, -1, 3, -1);
    row("spinBox_6", "QSpinBox", 3, 1, 4, 1, false);
    row("spinBox_7", "QSpinBox", 3, 10, 1000, 20);
    row("comboBox_8", "QComboBox", 3, 0, 0, 0);
    row("lineEdit_21", "QLineEdit", 3, 0, 0, QStringLiteral("已校准"), false);
    row("lineEdit_23", "QLineEdit", 3, 0, 0, QStringLiteral("已校准"), false);
    row("spinBox_8", "QSpinBox", 3, 2, 50, 30);
    row("checkBox_19", "QCheckBox", 3, 0, 0, true);
    row("lineEdit_2", "QLineEdit", 3, 0, 0, QString());
    row("lineEdit_3", "QLineEdit", 3, 0, 0, QString());
    row("lineEdit_7", "QLineEdit", 3, 0, 0, QStringLiteral("TTL通信"), false);
    row("lineEdit_6", "QLineEdit", 3, 0, 0, QString());
    row("progressBar_2", "QProgressBar", 3, 0, 100, 0);
    row("tableWidget_tagTable_2", "QTableWidget", 3, 0, 0, 5);
    // Tag page
    row("lineEdit_24", "QLineEdit", 4, 0, 0, QString(), false);
    row("lineEdit_25", "QLineEdit", 4, 0, 0, QString(), false);
    row("spinBox_16", "QSpinBox", 4, -1, 1000, 90);
    row("spinBox_17", "QSpinBox", 4, -1, 1000, 110);
    row("spinBox_18", "QSpinBox", 4, -1, 1000, 10);
    row("checkBox_24", "QCheckBox", 4, 0, 0, true);
    row("doubleSpinBox_8", "QDoubleSpinBox", 4, 0, 5, 3.5);
    row("checkBox_23", "QCheckBox", 4, 0, 0, false);
    row("lineEdit_14", "QLineEdit", 4, 0, 0, QStringLiteral("0x1f"), false);
    row("spinBox_19", "QSpinBox", 4, -1, 1000, 10);
    row("lineEdit_16", "QLineEdit", 4, 0, 0, QString());
    row("lineEdit_18", "QLineEdit", 4, 0, 0, QString());
    row("lineEdit_13", "QLineEdit", 4, 0, 0, QStringLiteral("TTL通信"), false);
    row("lineEdit_12", "QLineEdit", 4, 0, 0, QString());
    row("progressBar_6", "QProgressBar", 4, 0, 100, 0);
    row("tableWidget_tagTable_4", "QTableWidget", 4, 0, 0, 5);
}

void TestM_aoaView::formObjects() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QVariant, value);
    m_aoaView& view = formView();
    QWidget* w = view.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    int onPage = -1;
    for (int i = 0; i < view.ui->tabWidget->count(); ++i)
        if (view.ui->tabWidget->widget(i)->isAncestorOf(w))
            onPage = i;
    QCOMPARE(onPage, page);
    QTEST(w->isEnabled(), "enabled");
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QCOMPARE(double(spin->minimum()), minimum);
        QCOMPARE(double(spin->maximum()), maximum);
        QCOMPARE(spin->value(), value.toInt());
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        QCOMPARE(dspin->minimum(), minimum);
        QCOMPARE(dspin->maximum(), maximum);
        QCOMPARE(dspin->decimals(), 2);
        QCOMPARE(dspin->value(), value.toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && value.isValid()) {
        QCOMPARE(combo->currentIndex(), value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QCOMPARE(edit->text(), value.toString());
    } else if (auto* box = qobject_cast<QCheckBox*>(w); box && value.isValid()) {
        QCOMPARE(box->isChecked(), value.toBool());
        QVERIFY(box->text().isEmpty());
    } else if (auto* label = qobject_cast<QLabel*>(w); label && value.isValid()) {
        QCOMPARE(label->styleSheet(), value.toString());
        QCOMPARE(label->minimumSize(), label->maximumSize());
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        QCOMPARE(table->columnCount(), value.toInt());
        QCOMPARE(table->rowCount(), 0);
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        QCOMPARE(bar->minimum(), int(minimum));
        QCOMPARE(bar->maximum(), int(maximum));
        QCOMPARE(bar->value(), value.toInt());
    }
}

// The frame around the pages: size, title bar, tabs with their icons and titles, the anchor page
// current until the view opens, the choices of the combo boxes, the shared style sheets.
void TestM_aoaView::formFrame() {
    m_aoaView view;
    QCOMPARE(view.ui->widget->minimumHeight(), 35);
    QCOMPARE(view.ui->widget->maximumHeight(), 35);
    QCOMPARE(view.windowTitle(), QStringLiteral("Form"));
    QVERIFY(view.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(view.testAttribute(Qt::WA_QuitOnClose));
    const QStringList titles = {QStringLiteral("轨迹显示(2D)"), QStringLiteral("波形分析"),
                                QStringLiteral("控制台配置"), QStringLiteral("基站配置(Dask模组)"),
                                QStringLiteral("标签配置(Dask模组)")};
    QCOMPARE(view.ui->tabWidget->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(view.ui->tabWidget->tabText(i), titles[i]);
        QVERIFY(!view.ui->tabWidget->tabIcon(i).isNull());
    }
    QCOMPARE(view.ui->tabWidget->currentIndex(), 3);
    QCOMPARE(view.ui->tabWidget->elideMode(), Qt::ElideNone);
    QCOMPARE(view.ui->comboBox_3->itemText(1), QStringLiteral("360°视图(对应参数：360°角度)"));
    QCOMPARE(view.ui->comboBox_7->count(), 1);
    QCOMPARE(view.ui->comboBox_8->count(), 5);
    QCOMPARE(view.ui->comboBox_8->itemText(4), QStringLiteral("通用格式(添加RSSI)"));
    QVERIFY(view.ui->tableWidget_tagTable->verticalHeader()->isHidden());
    QCOMPARE(view.ui->tableWidget_tagTable->verticalHeader()->defaultSectionSize(), 30);
    QVERIFY(view.ui->tableWidget_tagTable_2->horizontalHeader()->isHidden());
    QCOMPARE(plain(view.ui->label_31), QStringLiteral("轨迹个数："));
    QCOMPARE(view.ui->groupBox_2->width(), 320);
    // The form's own group boxes (the strip chart brings its own).
    QList<QGroupBox*> groups;
    for (QGroupBox* g : view.findChildren<QGroupBox*>())
        if (!view.ui->widget_CH1->isAncestorOf(g))
            groups << g;
    QCOMPARE(groups.size(), 14);
    for (QGroupBox* g : groups) {
        QCOMPARE(g->minimumWidth(), 320);
        QCOMPARE(g->maximumWidth(), 320);
        QVERIFY(g->styleSheet().contains(QLatin1String("border-radius: 15px")));
    }
    QVERIFY(view.ui->spinBox_5->styleSheet().contains(QLatin1String("QSpinBox:disabled")));
    QVERIFY(view.ui->checkBox_19->styleSheet().contains(QLatin1String("checkbox_unenable.png")));
    QVERIFY(!view.ui->checkBox_8->styleSheet().contains(QLatin1String("checkbox_unenable.png")));
    QVERIFY(!view.ui->pushButton_lookwave->styleSheet().contains(QLatin1String(":disabled")));
    QVERIFY(view.ui->pushButton_write->styleSheet().contains(QStringLiteral("微软雅黑")));
}

void TestM_aoaView::pagesRender_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << QStringLiteral("ch");
    QTest::newRow("English") << QStringLiteral("en");
}

// Every page drawn as a user sees it: nothing of a group box is cut off by the window, in
// either language. Set UWB_RENDER_DIR to keep the pictures.
void TestM_aoaView::pagesRender() {
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(UWB_QM_DIR "/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    {
        m_aoaView view;
        m_case->services.client->global_para.app_name = QString::fromUtf8(kModule);
        view.showView();
        QVERIFY(testsupport::waitExposed(&view));
        // A tag with a position, so the table and the status panel show content.
        view.aoa_InsertTag(kJoined, 0x22, true);
        view.aoa_InsertTag(kHeard, 0, false);
        view.serial_readData(positionFrame(0x22, 0, 25, 320));
        const QString dir = qEnvironmentVariable("UWB_RENDER_DIR");
        for (int page = 0; page < view.ui->tabWidget->count(); ++page) {
            view.ui->tabWidget->setCurrentIndex(page);
            QTest::qWait(50);
            const QImage shot = view.grab().toImage();
            QVERIFY(!shot.isNull());
            if (!dir.isEmpty())
                shot.save(QStringLiteral("%1/m_aoa_page%2_%3.png").arg(dir).arg(page).arg(language));
            // Choosers read whole: the view mode and the tag IDs.
            QComboBox* mode = view.ui->comboBox_3;
            QVERIFY(mode->width() >= qMax(200, mode->sizeHint().width()));
            for (QComboBox* tags : {view.ui->comboBox, view.ui->comboBox_9})
                if (tags->isVisible())
                    QVERIFY(tags->width() >= tags->sizeHint().width());
            QWidget* current = view.ui->tabWidget->currentWidget();
            for (QGroupBox* g : current->findChildren<QGroupBox*>()) {
                const QRect inPage(g->mapTo(current, QPoint(0, 0)), g->size());
                QVERIFY2(current->rect().contains(inPage), qPrintable(g->objectName()));
            }
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

// ---------------------------------------------------------------------------
// Opening and the link
// ---------------------------------------------------------------------------

void TestM_aoaView::openingWiresTheView() {
    m_aoaView view;
    // Before the view opens: scene, pump and poll exist, nothing runs.
    QVERIFY(view.m_Positon_scene);
    QCOMPARE(view.ui->graphicsView->scene(), view.m_Positon_scene);
    QVERIFY(view.m_timer && !view.m_timer->isActive());
    QVERIFY(view.m_loop_timer && !view.m_loop_timer->isActive());
    m_case->services.console->m_baudRate = 9600;
    m_case->services.client->global_para.app_name = QString::fromUtf8(kModule);
    view.showView();
    bool found = false;
    for (QLabel* l : view.ui->widget->findChildren<QLabel*>())
        found = found || l->text() == QStringLiteral(" Brenlow [AOAv3.6.3]");
    QVERIFY(found);
    QCOMPARE(view.ui->tabWidget->currentIndex(), 0);
    QCOMPARE(view.ui->tabWidget->count(), 5);
    QVERIFY(view.ui->frame_4->isHidden());
    QCOMPARE(view.ui->pushButton_clearTrack->toolTip(), QStringLiteral("清除轨迹"));
    QCOMPARE(view.ui->pushButton_showRect->toolTip(), QStringLiteral("返回中心点"));
    QCOMPARE(view.ui->pushButton_lookwave->toolTip(), QStringLiteral("查看波形"));
    QCOMPARE(view.ui->pushButton_serial->toolTip(), QStringLiteral("串口工具"));
    QCOMPARE(view.ui->pushButton_connect->toolTip(), QStringLiteral("串口连接"));
    QCOMPARE(m_case->services.console->m_baudRate, 115200u);
    QVERIFY(!view.m_timer->isActive());
    QVERIFY(!view.m_loop_timer->isActive());
    // The map scene got its axis labels and the table its headers.
    QVERIFY(view.m_aoa_para.coord_para.xLabel && view.m_aoa_para.coord_para._xLabel);
    QCOMPARE(view.m_aoa_para.coord_para.xLabel->text(), QStringLiteral("X正半轴"));
    QCOMPARE(view.ui->tableWidget_tagTable->horizontalHeaderItem(2)->text(), QStringLiteral("X轴\n(米)"));
    QCOMPARE(view.ui->tableWidget_tagTable->columnWidth(0), 180);
    QCOMPARE(view.ui->tableWidget_tagTable->columnWidth(25), 70);
}

// Link up: "getDlist", a pause of 100 ms, "getKList"; the answers register the tags; the poll
// runs every 15 s while the link is up and stops when it goes down; a second link up asks again.
void TestM_aoaView::linkUpRegistersTagsAndPolls() {
    AnchorLink a;
    QVERIFY(a.pty.isValid());
    a.anchor->addTag(kJoined, true, 0x1A2B, 30, 2.0);
    a.anchor->addTag(kHeard, false, 0, 0, 1.0);
    m_aoaView view;
    m_case->services.client->_serialtool->addPortName(a.pty.slavePath());
    m_case->services.client->global_para.app_name = QString::fromUtf8(kModule);
    view.showView();
    view.ui->comboBox_2->setCurrentIndex(view.ui->comboBox_2->findText(a.pty.slavePath()));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    // The link-up pauses 100 ms between the two requests.
    QVERIFY(clock.elapsed() >= 100);
    QCOMPARE(m_case->services.client->_serialtool->connectionState(), Connected);
    QVERIFY(!view.ui->comboBox_2->isEnabled());
    QVERIFY(a.waitCommands(2));
    QCOMPARE(a.anchor->commands().mid(0, 2), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    QVERIFY(waitFor([&] { return view.ui->tableWidget_tagTable->rowCount() == 2; }));
    // The heard tag's list came first.
    QCOMPARE(cell(view.ui->tableWidget_tagTable, 0, AoaView::ColumnID), QStringLiteral("00000000C0FFEE02"));
    QCOMPARE(view.ui->tableWidget_tagTable->item(0, AoaView::ColumnJoin)->checkState(), Qt::Unchecked);
    QCOMPARE(cell(view.ui->tableWidget_tagTable, 1, AoaView::ColumnID), QStringLiteral("0123456789ABCDEF"));
    QCOMPARE(view.ui->tableWidget_tagTable->item(1, AoaView::ColumnJoin)->checkState(), Qt::Checked);
    QCOMPARE(view.m_aoa_para.tag_para.value(kJoined)->eg_aoapara.addr16, quint16(0x1A2B));
    QCOMPARE(view.ui->comboBox->count(), 2);
    QCOMPARE(view.ui->comboBox_9->itemText(1), QStringLiteral("0123456789ABCDEF"));
    QVERIFY(view.m_loop_timer->isActive());
    QCOMPARE(view.m_loop_timer->interval(), 15000);

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(m_case->services.client->_serialtool->connectionState(), Disconnected);
    QVERIFY(view.ui->comboBox_2->isEnabled());
    QVERIFY(!view.m_loop_timer->isActive());

    a.anchor->clearCommands();
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QVERIFY(a.waitCommands(2));
    QCOMPARE(a.anchor->commands(), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    QVERIFY(view.m_loop_timer->isActive());
    QTest::qWait(100);
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), 2);
}

void TestM_aoaView::pollOnItsSeam_data() {
    QTest::addColumn<qint64>("sinceFirmware"); // ms since the last firmware message; 0: never one
    QTest::addColumn<bool>("asks");
    QTest::newRow("no firmware update") << qint64(0) << true;
    QTest::newRow("firmware message 4 s ago") << qint64(4000) << false;
    QTest::newRow("firmware message 5 s ago") << qint64(5000) << false;
    QTest::newRow("firmware message 6 s ago") << qint64(6000) << true;
    QTest::newRow("time stamp in the future") << qint64(-10000) << false;
}

// A poll tick, driven through its clock seam, asks the anchor for both lists unless a firmware
// update talked to the device within the last 5 s.
void TestM_aoaView::pollOnItsSeam() {
    QFETCH(qint64, sinceFirmware);
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    const qint64 now = 1700000000000;
    view.tagListPoll()->now = [now] { return now; };
    m_case->services.upgrade->m_serial_update_timestamp = sinceFirmware == 0 ? 0 : now - sinceFirmware;
    QFETCH(bool, asks);
    QCOMPARE(view.tagListPoll()->tick(), asks);
    if (asks) {
        QVERIFY(a.waitCommands(2));
        QCOMPARE(a.anchor->commands(), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    } else {
        QTest::qWait(100);
        QVERIFY(a.anchor->commands().isEmpty());
    }
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

void TestM_aoaView::positionsReachTableAndMap_data() {
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<int>("anchorId");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("range");
    QTest::newRow("type 1, 30 degrees, 2 m") << false << 0 << 30.0 << 2.0;
    QTest::newRow("type 1, -45 degrees, 3.5 m") << false << 0 << -45.0 << 3.5;
    QTest::newRow("type 1, anchor 2, straight ahead") << false << 2 << 0.0 << 1.25;
    QTest::newRow("type 100, 60 degrees, 10 m") << true << 0 << 60.0 << 10.0;
    QTest::newRow("type 100, anchor 3, -80 degrees") << true << 3 << -80.0 << 7.77;
}

// Tags at known angles and distances: the table and the map show (r sin a, r cos a) within
// 5 mm, the marker and name are shown and the status panel follows the tag.
void TestM_aoaView::positionsReachTableAndMap() {
    QFETCH(bool, rssi);
    QFETCH(int, anchorId);
    QFETCH(double, angle);
    QFETCH(double, range);
    AnchorLink a;
    a.anchor->settings().ancId = anchorId;
    a.anchor->addTag(kJoined, true, 0x1A2B, angle, range);
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QVERIFY(waitFor([&] { return view.ui->tableWidget_tagTable->rowCount() == 1; }));
    a.anchor->sendPositions(rssi);
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QVERIFY(waitFor([&] { return !cell(table, 0, AoaView::ColumnX).isEmpty(); }));
    const double x = range * std::sin(angle * M_PI / 180.0);
    const double y = range * std::cos(angle * M_PI / 180.0);
    const double bound = 0.005;
    QVERIFY(qAbs(cell(table, 0, AoaView::ColumnX).toDouble() - x) <= bound);
    QVERIFY(qAbs(cell(table, 0, AoaView::ColumnY).toDouble() - y) <= bound);
    QCOMPARE(cell(table, 0, AoaView::ColumnselfAngle), QString::number(angle, 'f', 2));
    QCOMPARE(cell(table, 0, AoaView::ColumnselfDist), QString::number(range, 'f', 2));
    QCOMPARE(cell(table, 0, AoaView::ColumnA0Angle + 2 * anchorId), QString::number(angle, 'f', 2));
    QCOMPARE(cell(table, 0, AoaView::ColumnBattery), QStringLiteral("3.700"));
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().x() - x) <= bound);
    QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().y() - y) <= bound);
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 1.0);
    QCOMPARE(tag->vw_aoapara.tagLabel->opacity(), 1.0);
    QVERIFY(qAbs(tag->vw_aoapara.tagLabel->pos().x() - (x - 0.75)) <= bound);
    QCOMPARE(tag->vw_aoapara.histTrack.line_idx, 1);
    QCOMPARE(view.ui->lineEdit_22->text(), QStringLiteral("3.70"));
    QVERIFY(!view.m_busy);
}

void TestM_aoaView::positionDisplay_data() {
    QTest::addColumn<int>("ancid");
    QTest::addColumn<int>("devType");
    QTest::addColumn<int>("charge");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QStringList>("cells"); // "column=text"
    QTest::addColumn<QStringList>("panel"); // "object=content"
    const QString remoteOn = QStringLiteral("label_7=border-image: url(:/pic/remote_on.png);");
    const QString remoteOff = QStringLiteral("label_7=border-image: url(:/pic/remote_off.png);");
    const QString followOn = QStringLiteral("label_14=border-image: url(:/pic/remote_follow_on.png);");
    const QString followOff = QStringLiteral("label_14=border-image: url(:/pic/remote_follow_off.png);");
    QTest::newRow("learning board, not charging")
        << 0 << 0 << 0 << 0 << false << QStringList{"8=学习板", "19=未充电", "17=未报警", "4=12.00"}
        << QStringList{remoteOff, followOn};
    QTest::newRow("wristband charging, remote mode 3")
        << 1 << 1 << 1 << 3 << true << QStringList{"8=手环", "19=正在充电", "17=报警", "4=13.00"}
        << QStringList{remoteOn, followOff, "label_27=border-image: url(:/pic/remote_stop_on.png);"};
    QTest::newRow("type 7, full") << 2 << 7 << 2 << 0 << false << QStringList{"8=遥控", "19=充满电", "6=359"}
                                  << QStringList{remoteOff};
    // An anchor number past 3 leaves the reporting anchor's columns as they were.
    QTest::newRow("anchor 5") << 5 << 0 << 0 << 0 << false
                              << QStringList{"4=-", "5=-", "6=-", "7=-", "2=0.00"} << QStringList{};
    QTest::newRow("anchor 65535") << 65535 << 0 << 0 << 0 << false << QStringList{"4=-", "7=-", "9=12.00"}
                                  << QStringList{};
}

// Position records straight into the display: the table texts, the status panel icons.
void TestM_aoaView::positionDisplay() {
    QFETCH(int, ancid);
    QFETCH(int, devType);
    QFETCH(int, charge);
    QFETCH(int, mode);
    QFETCH(bool, alarm);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, panel);
    m_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    hd_aoapara_t hd = record(0x22);
    hd.hw.ancid = uint16_t(ancid);
    for (int i = 0; i < 4; ++i) {
        hd.hw.filterdata.anc[i].angle = 12.0f + float(i);
        hd.hw.filterdata.anc[i].range = 1.0f;
    }
    hd.hw.dev_type = uint8_t(devType);
    hd.hw.charge_state = charge;
    hd.hw.remote.mode = uint8_t(mode);
    hd.hw.is_alarm = alarm;
    hd.hw.cloudAngle.angle_360 = 359;
    view.aoa_processPositionData(hd, false);
    for (const QString& c : cells) {
        const int column = c.section(QLatin1Char('='), 0, 0).toInt();
        QCOMPARE(cell(view.ui->tableWidget_tagTable, 0, column), c.section(QLatin1Char('='), 1));
    }
    checkPanel(view, panel);
    // The record at the origin moved nothing on the map.
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 0.0);
    QCOMPARE(tag->vw_aoapara.histTrack.line_idx, 0);

    // A record of a short address no tag has changes nothing.
    const QString kind = cell(view.ui->tableWidget_tagTable, 0, AoaView::Column_TagLable);
    const QString battery = view.ui->lineEdit_22->text();
    hd.hw.tagid = 0x23;
    hd.hw.dev_type = uint8_t(devType == 1 ? 0 : 1);
    hd.hw.battery_val = 9.5f;
    view.aoa_processPositionData(hd, false);
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), 1);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    QCOMPARE(cell(view.ui->tableWidget_tagTable, 0, AoaView::Column_TagLable), kind);
    QCOMPARE(view.ui->lineEdit_22->text(), battery);
}

// The status panel's icons are restyled when their state changes, not at every record: the same
// record again restyles nothing, a new remote mode restyles the remote and follow icons.
void TestM_aoaView::statusPanelRestyledOnChange() {
    m_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    hd_aoapara_t hd = record(0x22);
    view.aoa_processPositionData(hd, false);
    struct Restyles : QObject {
        QMap<QString, int> count;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::StyleChange)
                ++count[o->objectName()];
            return false;
        }
    } restyles;
    const QStringList icons{"label_13", "label_15", "label_16", "label_18", "label_8",
                            "label_7",  "label_11", "label_14", "label_27"};
    for (const QString& name : icons)
        view.findChild<QLabel*>(name)->installEventFilter(&restyles);
    view.aoa_processPositionData(hd, false);
    QVERIFY2(restyles.count.isEmpty(), qPrintable(restyles.count.keys().join(QLatin1Char(' '))));

    hd.hw.remote.mode = 1;
    view.aoa_processPositionData(hd, false);
    QCOMPARE(restyles.count.keys(), (QStringList{"label_14", "label_7"}));
    QCOMPARE(view.ui->label_7->styleSheet(), QStringLiteral("border-image: url(:/pic/remote_on.png);"));
    QCOMPARE(view.ui->label_14->styleSheet(), QStringLiteral("border-image: url(:/pic/remote_follow_off.png);"));
}

void TestM_aoaView::trackRingFromTheFile_data() {
    QTest::addColumn<QString>("trackNum");
    QTest::addColumn<int>("ring");
    QTest::addColumn<QList<int>>("indexes"); // line_idx after each of four moves
    QTest::addColumn<int>("stored");         // the count as the view keeps it
    QTest::newRow("3 points") << "3" << 3 << QList<int>{1, 2, 0, 1} << 3;
    QTest::newRow("0 reads as 10") << "0" << 10 << QList<int>{1, 2, 3, 4} << 10;
    QTest::newRow("negative count: no ring") << "-5" << 0 << QList<int>{0, 0, 0, 0} << -5;
    QTest::newRow("huge count: the field's top") << "5000" << 1000 << QList<int>{1, 2, 3, 4} << 5000;
    QTest::newRow("not a number reads as 10") << "abc" << 10 << QList<int>{1, 2, 3, 4} << 10;
}

// The track count of a hand-edited file sizes each new tag's ring within 0 to 1000 lines and
// never indexes past it; with a ring of three the fourth move redraws the first segment.
void TestM_aoaView::trackRingFromTheFile() {
    QFETCH(QString, trackNum);
    QDir().mkpath(QStringLiteral("config/aoa"));
    QFile f(QStringLiteral("config/aoa/BasePara_Config.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("<config><track TrackNum=\"%1\" TrackShow=\"1\"/></config>").arg(trackNum).toUtf8());
    f.close();
    m_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QTEST(tag->vw_aoapara.histTrack.line.size(), "ring");
    for (QGraphicsLineItem* line : tag->vw_aoapara.histTrack.line)
        QCOMPARE(line->opacity(), 0.0);
    QFETCH(QList<int>, indexes);
    for (int move = 0; move < 4; ++move) {
        hd_aoapara_t hd = record(0x22);
        hd.hw.pos_loc.x = move + 1.0;
        hd.hw.pos_loc.y = 2.0;
        view.aoa_processPositionData(hd, false);
        QCOMPARE(tag->vw_aoapara.histTrack.line_idx, indexes[move]);
    }
    if (trackNum == QLatin1String("3")) {
        // The fourth move redrew slot 0 from the third point to the fourth.
        QCOMPARE(tag->vw_aoapara.histTrack.line[0]->line(), QLineF(3.0, 2.0, 4.0, 2.0));
        QCOMPARE(tag->vw_aoapara.histTrack.line[1]->line(), QLineF(1.0, 2.0, 2.0, 2.0));
    }
    QTEST(view.m_track_num, "stored");
}

void TestM_aoaView::hostileFrames_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("cells"); // "column=text" of the tag's row afterwards
    QTest::addColumn<QStringList>("panel"); // "object=content" of the status panel afterwards
    auto payloadOf = [](int ancId, uint8_t mask, int angle = 30, int range = 200) {
        auto r = devsim::zeroed<aoa_position_t>();
        r.anc_addr16 = uint16_t(ancId);
        r.tag_addr16 = 0x22;
        r.tag_mask = mask;
        for (int i = 0; i < 4; ++i) {
            r.tag_tof_Ax[i].angle = int16_t(angle);
            r.tag_tof_Ax[i].range = int16_t(range);
        }
        r.tag_detailpara = uint32_t(370) << 4; // 3.70 V
        return devsim::aoaPositionPayload(r);
    };
    const QByteArray full = payloadOf(0, 0x0F);
    // Whole frames whose anchor number names no entry: shown, without a position ("-", as a
    // frame cut short shows none); the status they brought shows as it came.
    const QStringList noEntry{"2=-", "3=-", "4=-", "8=学习板", "17=未报警", "18=3.700", "19=充满电"};
    const QStringList statusShown{"lineEdit_22=3.70",
                                  "label_14=border-image: url(:/pic/remote_follow_on.png);"};
    // Frames cut short: what they did not bring shows as none, the status word's icons as before
    // any record.
    const QStringList noStatus{"8=-", "17=-", "18=-", "19=-"};
    const QStringList cutBeforeEntry0 = QStringList{"2=-", "3=-", "9=-"} + noStatus;
    const QStringList statusNone{"lineEdit_22=-", "label_14=border-image: url(:/pic/remote_follow_off.png);",
                                 "label_27=border-image: url(:/pic/remote_stop_off.png);"};
    const QStringList untouched{"2=", "18="};
    const QStringList panelUntouched{"lineEdit_22="};
    QTest::newRow("anchor 4") << devsim::deviceFrame(Cmd_Type_uwb_position, 1, payloadOf(4, 0x0F)) << noEntry
                              << statusShown;
    QTest::newRow("anchor 65535, mask 0xFF")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, payloadOf(65535, 0xFF)) << noEntry << statusShown;
    QTest::newRow("anchor 20, mask all set")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, payloadOf(20, 0xFF)) << noEntry << statusShown;
    QTest::newRow("payload of 10 bytes")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, full.left(10)) << cutBeforeEntry0 << statusNone;
    QTest::newRow("payload cut in entry 0")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, full.left(12)) << cutBeforeEntry0 << statusNone;
    QTest::newRow("anchor 4, cut in the status word")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, payloadOf(4, 0x0F).left(29))
        << QStringList{"2=-", "3=-", "9=30.00"} + noStatus << statusNone;
    QTest::newRow("anchor 4, exactly after the status word")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, payloadOf(4, 0x0F).left(30))
        << QStringList{"2=-", "3=-", "9=30.00", "8=学习板", "17=未报警", "18=3.700", "19=充满电"}
        << statusShown;
    QTest::newRow("type 100 of 3 bytes")
        << devsim::deviceFrame(Cmd_Type_aoa_rssi_position, 1, full.left(3)) << untouched << panelUntouched;
    QTest::newRow("empty position payload")
        << devsim::deviceFrame(Cmd_Type_uwb_position, 1, QByteArray()) << untouched << panelUntouched;
    // A length field below 18: the frame ends before its type byte.
    QByteArray tiny("*\x05\x00\x01\x02\x03\x04\x05", 8);
    tiny.append(char(devsim::xorOf(tiny.constData() + 3, 5))).append('#');
    QTest::newRow("length field below 18") << tiny << untouched << panelUntouched;
    QTest::newRow("reply of 1001 bytes without an end")
        << devsim::deviceFrame(Cmd_Type_uwb_anccfg, 1, QByteArray("KList ") + QByteArray(995, 'F'))
        << untouched << panelUntouched;
    QTest::newRow("tag list with digits past 32 bits")
        << devsim::deviceFrame(Cmd_Type_uwb_anccfg, 1,
                               "KList slot:FFFFFFFFFF,a64:FFFFFFFFFFFFFFFFFFFF,a16:FFFFFFFF,F:1,S:1,M:1\r\n")
        << untouched << panelUntouched;
    QTest::newRow("unknown type") << devsim::deviceFrame(5, 1, "abc") << untouched << panelUntouched;
    QTest::newRow("debug type") << devsim::deviceFrame(Cmd_Type_aoa_position_dbg, 1, full) << untouched
                                << panelUntouched;
}

// Hostile frames reach the view through its receive path: no crash, no position from bytes the
// frame does not carry or from an anchor entry that does not exist (the row shows none for what
// the frame did not bring, not 0, and the marker stays unshown), no tag out of nothing.
void TestM_aoaView::hostileFrames() {
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, panel);
    m_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    view.serial_readData(frame);
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 0.0);
    QCOMPARE(tag->vw_aoapara.histTrack.line_idx, 0);
    const QString mismatch = testsupport::cellMismatch(view.ui->tableWidget_tagTable, 0, cells);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    checkPanel(view, panel);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    // The view still works: a good frame afterwards is shown.
    view.serial_readData(positionFrame(0x22, 1, 30, 200));
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 1.0);
    QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().x() - 1.0) < 1e-6);
}

// The waveform page plots one chosen tag: sixteen curves once, then the points its records
// carry, by mask bit and without right angles.
void TestM_aoaView::waveformCurves() {
    m_aoaView view;
    view.showView();
    QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
    QVERIFY(view.ui->pushButton_lookwave->isEnabled());
    QCOMPARE(graphCount(view), 0);
    view.aoa_InsertTag(kHeard, 0x11, true);
    view.aoa_InsertTag(kJoined, 0x22, true);
    QCOMPARE(view.ui->comboBox->currentText(), QStringLiteral("00000000C0FFEE02"));
    view.ui->comboBox->setCurrentIndex(1);
    QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
    QVERIFY(!view.ui->pushButton_lookwave->isEnabled());
    QVERIFY(view.m_waveform.start);
    QCOMPARE(view.m_waveform.tagid, kJoined);
    QCOMPARE(graphCount(view), 16);

    hd_aoapara_t other = record(0x11);
    other.hw.mask = 0x0F;
    view.aoa_processPositionData(other, false);
    for (int g = 0; g < 16; ++g)
        QCOMPARE(graphPoints(view, g), 0);

    hd_aoapara_t hd = record(0x22);
    hd.hw.ancid = 1;
    hd.hw.mask = 0x03; // anchors 0 and 1
    hd.hw.selfdata.angle = -90.0f;
    hd.hw.filterdata.anc[0].angle = 90.0f;
    hd.hw.filterdata.anc[1].angle = 10.0f;
    view.aoa_processPositionData(hd, true);
    const QList<int> expected = {1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0};
    for (int g = 0; g < 16; ++g)
        QCOMPARE(graphPoints(view, g), expected[g]);
    // An anchor number that names no bit feeds none of the own curves.
    hd.hw.ancid = 40;
    hd.hw.mask = 0xFFFF;
    view.aoa_processPositionData(hd, true);
    QCOMPARE(graphPoints(view, 0), 1);
    QCOMPARE(graphPoints(view, 7), 1);
}

// The waveform page's curve list in the language in use: each curve's name reads apart from
// its value ("Filter angle 1" and 0 once read "Filter angle 10").
void TestM_aoaView::waveformNamesApartFromValues() {
    QFETCH(QString, translation);
    testsupport::InstalledTranslation translator(translation);
    QVERIFY(translator.isValid());
    m_case->services.client->global_para.language =
        translation.isEmpty() ? QStringLiteral("Chinese") : QStringLiteral("English");
    m_case->services.client->global_para.app_name = QString::fromUtf8(kModule);
    m_aoaView view;
    view.showView();
    QVERIFY(testsupport::waitExposed(&view));
    view.aoa_InsertTag(kJoined, 0x22, true);
    view.ui->tabWidget->setCurrentWidget(view.ui->tab_3);
    QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
    const QStringList names = AoaView::curveNames();
    QCOMPARE(names.size(), 16);
    QCOMPARE(names[2],
             translation.isEmpty() ? QStringLiteral("软件滤波-角度1") : QStringLiteral("Filter angle 1"));
    const QStringList faults = testsupport::waitCurveListReadable(view.ui->widget_CH1, names);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(
        testsupport::saveShot(&view, QStringLiteral("m_aoa_waveform_%1.png").arg(QTest::currentDataTag())));
}

// With logging on, every frame goes to the frame log as hex and every shown record to the
// position log in its format.
void TestM_aoaView::positionLogLines() {
    QDir().mkpath(QStringLiteral("Logs"));
    m_aoaView view;
    view.showView();
    view.aoa_InsertTag(kJoined, 0x22, true);
    view.log_create();
    view.serial_readData(positionFrame(0x22, 0, 30, 200));
    auto r = devsim::zeroed<aoa_rssi_position_t>();
    r.tag_addr16 = 0x22;
    r.tag_tof_Ax[2].rssi = -71;
    view.serial_readData(
        devsim::deviceFrame(Cmd_Type_aoa_rssi_position, 1, devsim::aoaRssiPositionPayload(r)));
    // Opening other logs closes (and so flushes) the view's.
    m_case->services.client->_dbg_generateLogs("flush");
    QString positions, frames;
    for (const QFileInfo& fi : QDir(QStringLiteral("Logs")).entryInfoList(QDir::Files)) {
        QFile f(fi.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (fi.fileName().startsWith(QLatin1String("QtDebug_aoa")))
            frames += QString::fromUtf8(f.readAll());
        else if (fi.fileName().startsWith(QLatin1String("aoa")))
            positions += QString::fromUtf8(f.readAll());
    }
    QVERIFY2(
        positions.contains(QLatin1String("hw:(timer:0 tagid:0022 ancid:0 seq:0 mask:0F acc:0 0 0 0 0 0 "
                                         "self_range:0.00 self_anlge:0.0) sw:(filterrange:2.00 2.00 2.00 "
                                         "2.00 filterangle: 30.0 30.0 30.0 30.0 pos_loc:1.000000")),
        qPrintable(positions));
    QVERIFY(positions.contains(
        QLatin1String("filterangle: 0.0 0.0 0.0 0.0 rssi:0.00 0.00 -71.00 0.00 pos_loc:")));
    QVERIFY(frames.contains(QLatin1String("data:2a ")));
}

// ---------------------------------------------------------------------------
// The tag registry and table
// ---------------------------------------------------------------------------

void TestM_aoaView::registryFromTagLists() {
    m_aoaView view;
    view.showView();
    QTableWidget* table = view.ui->tableWidget_tagTable;
    view.serial_readData(reply(Cmd_Type_uwb_anccfg, "NewTag 0000000112345678\r\n"));
    QCOMPARE(table->rowCount(), 1);
    aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(0x0000000112345678ull);
    QVERIFY(tag);
    QCOMPARE(tag->eg_aoapara.tagName, QStringLiteral("0000000112345678"));
    QCOMPARE(tag->eg_aoapara.addr16, quint16(0));
    QCOMPARE(table->item(0, AoaView::ColumnJoin)->checkState(), Qt::Unchecked);
    QCOMPARE(table->item(0, AoaView::ColumnID)->checkState(), Qt::Checked);
    QCOMPARE(cell(table, 0, AoaView::ColumnselfAngle), QStringLiteral("-"));
    QCOMPARE(cell(table, 0, AoaView::ColumnA0Angle), QString());
    QCOMPARE(cell(table, 0, AoaView::ColumnA3Dist), QStringLiteral("-"));
    QVERIFY(!(table->item(0, AoaView::ColumnX)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    QCOMPARE(table->item(0, AoaView::ColumnX)->textAlignment(), int(Qt::AlignHCenter));
    const vw_aoapara_t& vw = tag->vw_aoapara;
    QCOMPARE(vw.tagLabel->text(), QStringLiteral("0000000112345678"));
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(vw.tagLabel), static_cast<QGraphicsItem*>(vw.ellipse),
          static_cast<QGraphicsItem*>(vw.ellipse_A0), static_cast<QGraphicsItem*>(vw.ellipse_A1),
          static_cast<QGraphicsItem*>(vw.ellipse_A2)}) {
        QCOMPARE(item->opacity(), 0.0);
        QCOMPARE(item->zValue(), 5.0);
        QCOMPARE(item->scene(), view.m_Positon_scene);
    }
    QCOMPARE(vw.ellipse->rect(), QRectF(-0.25, -0.25, 0.5, 0.5));
    QCOMPARE(vw.ellipse_A1->brush().color(), QColor(Qt::red));
    QCOMPARE(vw.histTrack.line.size(), 10);
    QCOMPARE(view.ui->comboBox->count(), 1);
    QCOMPARE(view.ui->comboBox_9->count(), 1);

    // The same report again changes nothing.
    view.serial_readData(reply(Cmd_Type_uwb_anccfg, "NewTag 0000000112345678\r\n"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(view.ui->comboBox->count(), 1);
    // Joined, then heard again.
    view.serial_readData(
        reply(Cmd_Type_uwb_anccfg, "KList slot:0001,a64:0000000112345678,a16:1A2B,F:0001,S:0001,M:0001\r\n"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(tag->eg_aoapara.addr16, quint16(0x1A2B));
    QVERIFY(tag->eg_aoapara.is_Join);
    QCOMPARE(table->item(0, AoaView::ColumnJoin)->checkState(), Qt::Checked);
    view.serial_readData(reply(Cmd_Type_uwb_anccfg, "DList 0000000112345678\r\n"));
    QCOMPARE(tag->eg_aoapara.addr16, quint16(0));
    QCOMPARE(table->item(0, AoaView::ColumnJoin)->checkState(), Qt::Unchecked);
    // A second tag gets the next row, whatever its address.
    view.serial_readData(reply(Cmd_Type_uwb_anccfg, "NewTag 00000000000000AB\r\n"));
    QCOMPARE(view.m_aoa_para.tag_para.value(0xAB)->eg_aoapara.ridx, 1);
    QCOMPARE(view.ui->comboBox->itemText(1), QStringLiteral("00000000000000AB"));
    QCOMPARE(view.ui->comboBox_9->itemText(1), QStringLiteral("00000000000000AB"));
}

// Ticking the joined box of a heard tag sends exactly "addtag <id> <word sum> 1 1 1" and "SAVE";
// the anchor's answer joins the tag. Unticking sends "deltag <id>" and "SAVE".
void TestM_aoaView::joinAndLeaveSendExactCommands() {
    AnchorLink a;
    a.anchor->addTag(kJoined, false, 0, 20, 2.0);
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QVERIFY(waitFor([&] { return table->rowCount() == 1; }));
    a.anchor->clearCommands();
    view.ui->tabWidget->setCurrentIndex(2);
    QVERIFY(testsupport::waitExposed(&view));

    QTableWidgetItem* join = table->item(0, AoaView::ColumnJoin);
    const QRect cellRect = table->visualItemRect(join);
    // A click beside the box leaves it as it is and asks again for its present state.
    const QString done = QStringLiteral("操作完成");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cellRect.right() - 2, cellRect.center().y()));
    QCOMPARE(join->checkState(), Qt::Unchecked);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), done));
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()),
             (QList<QByteArray>{"deltag 0123456789ABCDEF\r\n", "SAVE\r\n"}));
    a.anchor->clearCommands();
    // A click on the box ticks it and joins the tag.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxAt(table, join));
    QCOMPARE(join->checkState(), Qt::Checked);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), done));
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()),
             (QList<QByteArray>{"addtag 0123456789ABCDEF 9E24 1 1 1\r\n", "SAVE\r\n"}));
    QCOMPARE(view.ui->progressBar_2->value(), 100);
    const aoa_Tag_t* tag = view.m_aoa_para.tag_para.value(kJoined);
    QVERIFY(tag->eg_aoapara.is_Join);
    QCOMPARE(tag->eg_aoapara.addr16, a.anchor->tag(kJoined)->addr16);
    QVERIFY(a.anchor->tag(kJoined)->joined);

    a.anchor->clearCommands();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxAt(table, join));
    QCOMPARE(join->checkState(), Qt::Unchecked);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), done));
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()),
             (QList<QByteArray>{"deltag 0123456789ABCDEF\r\n", "SAVE\r\n"}));
    QVERIFY(!a.anchor->tag(kJoined)->joined);
    // The row stays; the deleted tag keeps its short address until the next list says otherwise.
    QCOMPARE(table->rowCount(), 1);

    // Clicks on other columns, the ID box included, send nothing.
    a.anchor->clearCommands();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      checkBoxAt(table, table->item(0, AoaView::ColumnID)));
    QCOMPARE(table->item(0, AoaView::ColumnID)->checkState(), Qt::Unchecked);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(0, AoaView::ColumnX)).center());
    QTest::qWait(700);
    QVERIFY(a.anchor->commands().isEmpty());
    QVERIFY(view.commandQueue()->sendcmdList().isEmpty());
}

// The table's handlers read the tag from a row's ID cell: a row under construction, a row or a
// cell that does not exist, or an ID no tag has is ignored, and never adds a registry entry.
void TestM_aoaView::tableHandlersNeverInventTags() {
    m_aoaView view;
    view.showView();
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QSignalSpy changed(table, &QTableWidget::cellChanged);
    view.aoa_InsertTag(kJoined, 0, false);
    QCOMPARE(changed.count(), AoaView::ColumnIDr);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    emit table->cellClicked(5, AoaView::ColumnJoin);
    emit table->cellClicked(-1, AoaView::ColumnJoin);
    emit table->cellChanged(7, 0);
    // A row whose ID text names no tag, and a row without cells.
    table->insertRow(1);
    table->setItem(1, AoaView::ColumnID, new QTableWidgetItem(QStringLiteral("zz")));
    table->insertRow(2);
    emit table->cellClicked(1, AoaView::ColumnJoin);
    emit table->cellClicked(2, AoaView::ColumnJoin);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    QVERIFY(!view.m_aoa_para.tag_para.contains(0));
    QVERIFY(view.commandQueue()->sendcmdList().isEmpty());
}

// An anchor inventing tag addresses cannot grow the registry, the table and the map without end.
void TestM_aoaView::registryStopsAtItsCapacity() {
    m_aoaView view;
    view.showView();
    for (int i = 0; i < AoaView::MaxTags + 10; ++i)
        view.serial_readData(
            reply(Cmd_Type_uwb_anccfg,
                  QStringLiteral("NewTag %1\r\n").arg(quint64(i + 1), 16, 16, QLatin1Char('0')).toLatin1()));
    QCOMPARE(view.m_aoa_para.tag_para.size(), AoaView::MaxTags);
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), AoaView::MaxTags);
    QCOMPARE(view.ui->comboBox->count(), AoaView::MaxTags);
    // A known tag is still updated.
    view.serial_readData(
        reply(Cmd_Type_uwb_anccfg, "KList slot:0001,a64:0000000000000001,a16:1A2B,F:0001,S:0001,M:0001\r\n"));
    QCOMPARE(view.m_aoa_para.tag_para.value(1)->eg_aoapara.addr16, quint16(0x1A2B));
}

// ---------------------------------------------------------------------------
// Settings pages and replies
// ---------------------------------------------------------------------------

// The anchor page's write, with the values of a fresh form but the ID, goes out as setcfg,
// setfilter, setslot, GETVER (key order), byte for byte, each once the anchor answers (or again
// right after itself where a busy machine let the queue's tick come first).
void TestM_aoaView::anchorPageWriteSendsExactBytes() {
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    view.ui->spinBox_5->setValue(-1);
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QCOMPARE(view.commandQueue()->sendcmdList().size(), 4);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()),
             (QList<QByteArray>{"setcfg 1 1 1111 -1 1 1 0\r\n", "setfilter 1 30\r\n", "setslot 20\r\n",
                                "GETVER\r\n"}));
    QCOMPARE(view.ui->progressBar_2->value(), 100);
    QCOMPARE(view.ui->lineEdit_2->text(), QStringLiteral("V3.2.1"));

    a.anchor->clearCommands();
    view.ui->doubleSpinBox_8->setValue(3.3);
    view.ui->checkBox_23->setChecked(false);
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.commandQueue()->tipLine(), view.ui->lineEdit_12);
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()),
             (QList<QByteArray>{"settag 90 110 10 1 3.3 0 31 10\r\n"}));
}

void TestM_aoaView::readChangeWriteKeepsTheDevice_data() {
    QTest::addColumn<QString>("change"); // the one field the user changes, if any
    QTest::addColumn<QList<QByteArray>>("anchorWrite");
    QTest::addColumn<QByteArray>("tagWrite");
    const QByteArray tagKept = "settag 2000 -5 1001 2 6.25 2 16 1500\r\n";
    QTest::newRow("nothing changed") << QString()
                                     << QList<QByteArray>{"setcfg 3 9 AB 4 5 0 7\r\n", "setfilter 1 60\r\n",
                                                          "setslot 5\r\n"}
                                     << tagKept;
    QTest::newRow("anchor id changed")
        << "spinBox_5=2"
        << QList<QByteArray>{"setcfg 3 9 AB 2 5 0 7\r\n", "setfilter 1 60\r\n", "setslot 5\r\n"} << tagKept;
    QTest::newRow("format chosen") << "comboBox_8=2"
                                   << QList<QByteArray>{"setcfg 3 9 AB 4 5 0 2\r\n", "setfilter 1 60\r\n",
                                                        "setslot 5\r\n"}
                                   << tagKept;
    QTest::newRow("voltage changed") << "doubleSpinBox_8=4.2"
                                     << QList<QByteArray>{"setcfg 3 9 AB 4 5 0 7\r\n", "setfilter 1 60\r\n",
                                                          "setslot 5\r\n"}
                                     << QByteArray("settag 2000 -5 1001 2 4.2 2 16 1500\r\n");
}

// A device whose settings lie outside the fields' ranges (anchor ID 4, format 7, bound tags 9,
// slot 5, filter 60, thresholds 2000 and -5, voltage 6.25, failures 1500): a read fills the
// pages within their ranges, and a write afterwards gives the device back every value the user
// did not change.
void TestM_aoaView::readChangeWriteKeepsTheDevice() {
    AnchorLink a;
    a.anchor->settings() = devsim::AoaAnchorSettings::beyondTheFields(4, 5, 60);
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QVERIFY(a.waitCommands(2));

    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_6->text() == QStringLiteral("操作完成"); }));
    QCOMPARE(view.ui->spinBox_5->value(), 3);
    QCOMPARE(view.ui->comboBox_8->currentIndex(), -1);
    QCOMPARE(view.ui->spinBox_6->value(), 4);
    QCOMPARE(view.ui->spinBox_7->value(), 10);
    QCOMPARE(view.ui->spinBox_8->value(), 50);
    QCOMPARE(view.ui->lineEdit_15->text(), QStringLiteral("AB"));
    QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_12->text() == QStringLiteral("操作完成"); }));
    QCOMPARE(view.ui->spinBox_16->value(), 1000);
    QCOMPARE(view.ui->spinBox_17->value(), -1);
    QCOMPARE(view.ui->doubleSpinBox_8->value(), 5.0);
    QCOMPARE(view.ui->lineEdit_25->text(), QStringLiteral("0011223344556677"));
    QCOMPARE(view.ui->lineEdit_24->text(), QStringLiteral("手环"));

    QFETCH(QString, change);
    if (!change.isEmpty()) {
        QWidget* w = view.findChild<QWidget*>(change.section(QLatin1Char('='), 0, 0));
        const QString value = change.section(QLatin1Char('='), 1);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value);
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value.toInt());
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
            dspin->setValue(value.toDouble());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(value.toInt());
    }
    a.anchor->clearCommands();
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QFETCH(QList<QByteArray>, anchorWrite);
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()).mid(0, 3), anchorWrite);
    a.anchor->clearCommands();
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QFETCH(QByteArray, tagWrite);
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()), QList<QByteArray>{tagWrite});
    if (change.isEmpty()) {
        QCOMPARE(a.anchor->settings().ancId, 4);
        QCOMPARE(a.anchor->settings().userCmd, 7);
        QCOMPARE(a.anchor->settings().alarmBattery, QStringLiteral("6.25"));
    }
}

// The anchor of the case above, read with replies ending in CR LF or bare: every field the user
// edits goes out as the page shows it, also an edit that ends on the value shown; the others
// carry the device's own values.
void TestM_aoaView::userEditsGoOut_data() {
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QByteArray>("setcfg");
    QTest::addColumn<QByteArray>("settag");
    const QByteArray cfgKept = "setcfg 3 9 AB 4 5 0 7\r\n";
    const QByteArray tagKept = "settag 2000 -5 1001 2 6.25 2 16 1500\r\n";
    QTest::newRow("untouched, bare replies") << false << QStringList() << cfgKept << tagKept;
    QTest::newRow("anchor id, thresholds and voltage typed back")
        << true << QStringList{"spinBox_5:type:3", "spinBox_16:type:1000", "spinBox_17:type:-1", "doubleSpinBox_8:type:5"}
        << QByteArray("setcfg 3 9 AB 3 5 0 7\r\n") << QByteArray("settag 1000 -1 1001 2 5 2 16 1500\r\n");
}

void TestM_aoaView::userEditsGoOut() {
    QFETCH(bool, crlf);
    QFETCH(QStringList, actions);
    AnchorLink a;
    a.anchor->replyCrLf = crlf;
    a.anchor->settings() = devsim::AoaAnchorSettings::beyondTheFields(4, 20, 30);
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QVERIFY(a.waitCommands(2));
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_6->text() == QStringLiteral("操作完成"); }));
    QCOMPARE(view.ui->lineEdit_3->text(), QStringLiteral("AOA-H2"));
    QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_12->text() == QStringLiteral("操作完成"); }));
    QCOMPARE(view.ui->lineEdit_24->text(), QStringLiteral("手环"));
    QCOMPARE(view.ui->lineEdit_25->text(), QStringLiteral("0011223344556677"));
    QVERIFY(testsupport::userEdits(&view, actions));

    a.anchor->clearCommands();
    view.ui->lineEdit_6->clear();
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_6->text() == QStringLiteral("操作完成"); }));
    QTEST(a.anchor->commandsStartingWith("setcfg").value(0), "setcfg");
    view.ui->lineEdit_12->clear();
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_12->text() == QStringLiteral("操作完成"); }));
    QTEST(a.anchor->commandsStartingWith("settag").value(0), "settag");
}

void TestM_aoaView::lateReplyWrite_data() {
    QTest::addColumn<QString>("key"); // the read's entry whose answer comes again, late
    QTest::addColumn<QString>("reverted");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("anchor page") << "GETCFG" << "spinBox_5=0" << QByteArray("setcfg 0 1 1111 2 1 1 3\r\n");
    QTest::newRow("tag page") << "GETTAG" << "spinBox_16=90" << QByteArray("settag 5 110 10 1 3.5 1 31 10\r\n");
}

// A module that answers every command twice, the second time a second late: the user reads a
// page, changes fields and writes while the read's second answer is on its way. That answer puts
// the module's values back into the fields but settles nothing: the write is sent and the module
// gets the user's values.
void TestM_aoaView::lateReplyWrite() {
    QFETCH(QString, key);
    const bool tagPage = key == QLatin1String("GETTAG");
    AnchorLink a;
    a.sim.duplicateAfterMs = 1000;
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QVERIFY(a.waitCommands(2));
    QFETCH(QString, reverted);
    QWidget* field = view.findChild<QWidget*>(reverted.section(QLatin1Char('='), 0, 0));
    QVERIFY(testsupport::writeWhileReadAnswersLate(
        view.commandQueue(), tagPage ? view.ui->pushButton_read_4 : view.ui->pushButton_read, key,
        [&] {
            if (tagPage) {
                view.ui->spinBox_16->setValue(5);
                view.ui->checkBox_23->setChecked(true);
            } else {
                view.ui->spinBox_5->setValue(2);
                view.ui->comboBox_8->setCurrentIndex(3);
            }
        },
        tagPage ? view.ui->pushButton_write_4 : view.ui->pushButton_write,
        [&] { return contentOf(field) == reverted.section(QLatin1Char('='), 1); }, [&] { a.anchor->clearCommands(); },
        QStringLiteral("操作完成")));
    QFETCH(QByteArray, written);
    QCOMPARE(testsupport::withoutRepeats(a.anchor->commands()).value(0), written);
    const devsim::AoaAnchorSettings& held = a.anchor->settings();
    if (tagPage) {
        QCOMPARE(held.accMin, 5);
        QCOMPARE(held.pa, 1);
    } else {
        QCOMPARE(held.ancId, 2);
        QCOMPARE(held.userCmd, 3);
    }
}

// Both pages read from an anchor off their defaults (values beyond the fields, values no field
// shows, a hardware filter switch of 2, an alarm voltage of seven significant digits), then
// written: with nothing edited the anchor ends exactly as it was; with one edit it takes that
// value and keeps every other.
void TestM_aoaView::writeBackExactly_data() {
    QTest::addColumn<bool>("tagPage");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QByteArray>("effect"); // the set command the edit amounts to
    QTest::newRow("anchor page, nothing edited") << false << QStringList() << QByteArray();
    QTest::newRow("anchor page, anchor ID typed")
        << false << QStringList{"spinBox_5:type:2"} << QByteArray("setcfg 3 9 00AB 2 5 0 7");
    QTest::newRow("tag page, nothing edited") << true << QStringList() << QByteArray();
    QTest::newRow("tag page, failures typed")
        << true << QStringList{"spinBox_19:type:7"} << QByteArray("settag 2000 -5 1001 2 3.123457 2 16 7");
}

void TestM_aoaView::writeBackExactly() {
    QFETCH(bool, tagPage);
    QFETCH(QStringList, edit);
    QFETCH(QByteArray, effect);
    AnchorLink a;
    for (const QByteArray& command : devsim::AoaAnchorSettings::offTheDefaults())
        a.anchor->answer(command);
    devsim::AoaAnchorSim expected;
    expected.settings() = a.anchor->settings();
    expected.answer(effect);
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    QLineEdit* tip = tagPage ? view.ui->lineEdit_12 : view.ui->lineEdit_6;
    QTest::mouseClick(tagPage ? view.ui->pushButton_read_4 : view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QVERIFY(testsupport::userEdits(&view, edit));
    tip->clear();
    a.anchor->clearCommands();
    QTest::mouseClick(tagPage ? view.ui->pushButton_write_4 : view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(tip->text(), QStringLiteral("操作完成"));
    QVERIFY2(a.anchor->settings() == expected.settings(), a.anchor->commands().join("|").constData());
}

// A reply whose numbers do not read (not a number, not finite, beyond their type), or whose word
// comes in another letter case than the page reads, settles its command but fills nothing and
// fails the batch; a write afterwards sends the page as it was.
void TestM_aoaView::unreadableReplyFailsBatch_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("tag: overflowing threshold, voltage not a number")
        << "GETTAG"
        << QByteArray("gettag acc_min:9999999999 acc_max:-5 acc_times:7 chg_work:0 alarm_battery:nan uwb_pa:1 "
                      "uwb_power:1F faultyRanges:3\r\n")
        << QByteArray("settag 90 110 10 1 3.5 0 31 10\r\n");
    QTest::newRow("anchor: id with letters")
        << "GETCFG"
        << QByteArray("getcfg Dlist:0 KList:2 Net:00AB AncID:2x Rate:0 Filter:1 UserCmd:1 pdoaOffset:0 rngOffset:0")
        << QByteArray("setcfg 1 1 1111 -1 1 1 0\r\n");
    QTest::newRow("anchor: GETCFG in capitals")
        << "GETCFG"
        << QByteArray(
               "GETCFG DLIST:0 KLIST:2 NET:00AB ANCID:2 RATE:0 FILTER:1 USERCMD:1 PDOAOFFSET:0 RNGOFFSET:0")
        << QByteArray("setcfg 1 1 1111 -1 1 1 0\r\n");
    QTest::newRow("anchor: GETFILTER in capitals")
        << "GETFILTER" << QByteArray("GETFILTER 2 1") << QByteArray("setfilter 1 30\r\n");
    QTest::newRow("tag: Gettag")
        << "GETTAG"
        << QByteArray("Gettag acc_min:50 acc_max:150 acc_times:5 chg_work:0 alarm_battery:3.123457 uwb_pa:1 "
                      "uwb_power:1F faultyRanges:3")
        << QByteArray("settag 90 110 10 1 3.5 0 31 10\r\n");
}

void TestM_aoaView::unreadableReplyFailsBatch() {
    QFETCH(QString, word);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, written);
    const bool tagPage = word == QLatin1String("GETTAG");
    AnchorLink a;
    devsim::AoaAnchorSettings& s = a.anchor->settings();
    s.slot = 30;
    s.klist = 3;
    a.anchor->replyOverride.insert(word.toLatin1(), reply);
    m_aoaView view;
    QVERIFY(a.open(view, m_case->services.client));
    QVERIFY(a.waitCommands(2));
    QLineEdit* tip = tagPage ? view.ui->lineEdit_12 : view.ui->lineEdit_6;
    QTest::mouseClick(tagPage ? view.ui->pushButton_read_4 : view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(waitFor([&] { return tip->text() == QStringLiteral("操作失败"); }));
    // Answered at once, so never sent again; the other replies filled their fields.
    QCOMPARE(a.anchor->commandsStartingWith(word.toLatin1()).size(), 1);
    if (tagPage)
        QCOMPARE(view.ui->lineEdit_24->text(), QStringLiteral("手环"));
    else
        QCOMPARE(view.ui->lineEdit_3->text(), QStringLiteral("AOA-H2"));

    a.anchor->replyOverride.clear();
    a.anchor->clearCommands();
    tip->clear();
    QTest::mouseClick(tagPage ? view.ui->pushButton_write_4 : view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(waitFor([&] { return tip->text() == QStringLiteral("操作完成"); }));
    QVERIFY2(a.anchor->commands().contains(written), a.anchor->commands().join(' ').constData());
}

void TestM_aoaView::silentDeviceFailsTheBatch_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("Chinese") << "Chinese"
                             << "操作失败";
    QTest::newRow("English") << "English"
                             << "Operation failed";
}

// A read of the anchor page against a silent anchor: each command five times in key order,
// progress 0, 25, 50, 75 while they go out, then 100 and the failure text. The pump is driven
// tick by tick.
void TestM_aoaView::silentDeviceFailsTheBatch() {
    QFETCH(QString, language);
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    a.anchor->setSilent(true);
    m_case->services.client->global_para.language = language;
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    view.m_timer->stop();
    QList<int> progress;
    for (int tick = 0; tick < 20; ++tick) {
        view.commandQueue()->tick();
        progress << view.ui->progressBar_2->value();
        QVERIFY(a.waitCommands(tick + 1));
    }
    view.commandQueue()->tick();
    QList<QByteArray> expected;
    for (const char* c : {"GETCFG\r\n", "GETFILTER\r\n", "GETSLOT\r\n", "GETVER\r\n"})
        for (int i = 0; i < 5; ++i)
            expected << QByteArray(c);
    QCOMPARE(a.anchor->commands(), expected);
    QCOMPARE(progress,
             (QList<int>{0, 0, 0, 0, 0, 25, 25, 25, 25, 25, 50, 50, 50, 50, 50, 75, 75, 75, 75, 75}));
    QCOMPARE(view.ui->progressBar_2->value(), 100);
    QFETCH(QString, verdict);
    QCOMPARE(view.ui->lineEdit_6->text(), verdict);
    QVERIFY(!view.m_timer->isActive());
}

// The anchor page's Read, and as the device gets GETFILTER the user presses Write on the tag page,
// whose settag joins what is pending of the read: the anchor page says at once how its batch
// went (its GETCFG ran out of tries, or its commands go on under the tag page), and the tag page's
// batch, the rest of the read included, ends with an outcome that keeps the read's failure. Each
// tip line shows its outcome whole, also in English under the program's style sheet.
void TestM_aoaView::anchorReadJoinedByTagWrite_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("programStyle");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<QString>("anchorTip");
    QTest::addColumn<QString>("tagTip");
    QTest::newRow("GETCFG unanswered five times") << "Chinese" << false << QStringList{"GETCFG"}
                                                  << QStringLiteral("操作失败") << QStringLiteral("操作失败");
    QTest::newRow("every command answered")
        << "Chinese" << false << QStringList() << QStringLiteral("操作已转交其他页面")
        << QStringLiteral("操作完成");
    QTest::newRow("every command answered, English, program's style")
        << "English" << true << QStringList() << QStringLiteral("Operation handed over")
        << QStringLiteral("Operation completed");
}

void TestM_aoaView::anchorReadJoinedByTagWrite() {
    QFETCH(QString, language);
    QFETCH(bool, programStyle);
    QFETCH(QStringList, ignored);
    std::unique_ptr<testsupport::ProgramStyle> style;
    if (programStyle) {
        style = std::make_unique<testsupport::ProgramStyle>();
        QVERIFY(style->applied);
    }
    m_case->services.client->global_para.language = language;
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    a.anchor->setIgnored(ignored);
    QString anchorThen;
    const auto pressed = testsupport::actOnCommand(&a.sim, "GETFILTER", 1, [&] {
        anchorThen = view.ui->lineEdit_6->text().trimmed() + QLatin1Char(' ') +
                     QString::number(view.ui->progressBar_2->value());
        QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    });
    CmdQueue* queue = view.commandQueue();
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(waitFor([&] { return *pressed || !queue->timer()->isActive(); }));
    QVERIFY(*pressed);
    QCOMPARE(anchorThen, QStringLiteral("GETFILTER 25"));
    QFETCH(QString, anchorTip);
    QCOMPARE(view.ui->lineEdit_6->text(), anchorTip);
    QVERIFY(testsupport::showsWhole(view.ui->lineEdit_6, anchorTip));
    QCOMPARE(view.ui->progressBar_2->value(), 100);

    QVERIFY(testsupport::waitBatchOver(queue));
    QTEST(view.ui->lineEdit_12->text(), "tagTip");
    QVERIFY(testsupport::showsWhole(view.ui->lineEdit_12, view.ui->lineEdit_12->text()));
    QCOMPARE(view.ui->progressBar_6->value(), 100);
    QCOMPARE(view.ui->lineEdit_6->text(), anchorTip);
    // (Without the tag-list poll, which may fall in between.)
    QList<QByteArray> batch;
    for (const QByteArray& c : a.anchor->commands())
        if (!c.startsWith("getDlist") && !c.startsWith("getKList"))
            batch << c;
    QCOMPARE(testsupport::withoutRepeats(batch),
             (QList<QByteArray>{"GETCFG\r\n", "GETFILTER\r\n", "GETSLOT\r\n", "settag 90 110 10 1 3.5 0 31 10\r\n",
                                "GETVER\r\n"}));
}

// Save and restore go out at once, outside the queue, and leave a running batch alone.
void TestM_aoaView::saveAndRestoreGoOutAtOnce() {
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    a.anchor->setSilent(true);
    QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
    view.m_timer->stop();
    QTest::mouseClick(view.ui->pushButton_save, Qt::LeftButton);
    QTest::mouseClick(view.ui->pushButton_restore_4, Qt::LeftButton);
    QTest::mouseClick(view.ui->pushButton_save_4, Qt::LeftButton);
    QTest::mouseClick(view.ui->pushButton_restore, Qt::LeftButton);
    QVERIFY(a.waitCommands(4));
    QCOMPARE(a.anchor->commands(), (QList<QByteArray>{"saver\r\n", "rtoken\r\n", "saver\r\n", "rtoken\r\n"}));
    QCOMPARE(view.commandQueue()->sendcmdList().keys(),
             (QList<QString>{"GETID", "GETTAG", "GETTYPE", "GETVER"}));
    QCOMPARE(view.commandQueue()->tipLine(), view.ui->lineEdit_12);
    for (const devsim::ParsedFrame& f : a.sim.received())
        QCOMPARE(f.type, uint8_t(Cmd_Type_uwb_anccfg));
    // The tag page's write joins what is pending and reports on its own page.
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    view.m_timer->stop();
    QCOMPARE(view.commandQueue()->sendcmdList().keys(),
             (QList<QString>{"GETCFG", "GETFILTER", "GETSLOT", "GETTAG", "GETVER"}));
    QCOMPARE(view.commandQueue()->sendcmdCnt(), 5);
}

// A log of an anchor's replies replays while the anchor stays silent: the replayed replies settle
// none of the anchor page's commands and fill none of its fields, so the read fails; the tag list
// the log carries is listed in the tag table, as the log's positions are shown.
void TestM_aoaView::replayedRepliesAnswerNothing() {
    AnchorLink a;
    m_aoaView view;
    QVERIFY(a.openQuiet(view, m_case->services.client));
    a.anchor->setSilent(true);
    const QStringList fields = {"lineEdit_15", "comboBox_8", "spinBox_5",   "spinBox_6",
                                "spinBox_7",   "spinBox_8",  "checkBox_19", "lineEdit_21",
                                "lineEdit_23", "lineEdit_2", "lineEdit_3"};
    auto contents = [&] {
        QStringList out;
        for (const QString& name : fields)
            out << name + QLatin1Char('=') + contentOf(view.findChild<QWidget*>(name));
        return out;
    };
    const QStringList before = contents();
    QList<QByteArray> frames;
    // An answer for every send the read may make.
    for (int i = 0; i < 4; ++i)
        frames << reply(Cmd_Type_uwb_anccfg,
                        "getcfg Dlist:1 KList:3 Net:2222 AncID:2 Rate:10 Filter:1 UserCmd:1 pdoaOffset:12 "
                        "rngOffset:-50\r\n")
               << reply(Cmd_Type_uwb_anccfg, "getfilter 1 7\r\n")
               << reply(Cmd_Type_uwb_anccfg, "getslot 55\r\n")
               << reply(Cmd_Type_uwb_anccfg, "getver software:V9.9,hardware:HW9\r\n")
               << reply(Cmd_Type_uwb_anccfg, "DList 0000000112345678\r\n");
    testsupport::PacedReplay replay(m_case->services.client, frames);
    QVERIFY(replay.started());

    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::runBesideReplay(view.commandQueue(), replay,
                                         [&] { return a.anchor->commands().size(); }));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作失败"));
    QCOMPARE(contents(), before);
    QVERIFY(view.m_aoa_para.tag_para.contains(0x0000000112345678ull));
}

void TestM_aoaView::replyParser_data() {
    QTest::addColumn<QStringList>("replies"); // "<frame type>|<text>", fed in order
    QTest::addColumn<QStringList>("fields");  // "<object>=<content>"
    QTest::newRow("getslot") << QStringList{"2|getslot 55\r\n"} << QStringList{"spinBox_7=55"};
    QTest::newRow("getslot on the tag kind")
        << QStringList{"3|getslot 55\r\n"} << QStringList{"spinBox_7=20"};
    QTest::newRow("getslot in capitals") << QStringList{"2|GETSLOT 55\r\n"} << QStringList{"spinBox_7=20"};
    QTest::newRow("getfilter") << QStringList{"2|getfilter 0 45\r\n"}
                               << QStringList{"spinBox_8=45", "checkBox_19=0"};
    QTest::newRow("getfilter past its range")
        << QStringList{"2|getfilter 3 99\r\n"} << QStringList{"spinBox_8=50", "checkBox_19=1"};
    QTest::newRow("getcfg")
        << QStringList{"2|getcfg Dlist:0 KList:2 Net:00AB AncID:7 Rate:0 Filter:0 UserCmd:1 pdoaOffset:0 "
                       "rngOffset:-3\r\n"}
        << QStringList{"lineEdit_15=AB",
                       "spinBox_5=-1",
                       "comboBox_8=1",
                       "spinBox_6=2",
                       "lineEdit_21=65533(已校准)",
                       "lineEdit_23=0000(未校准)",
                       "checkBox_19=1"};
    QTest::newRow("getcfg, anchor 4 shows the box's top")
        << QStringList{"2|getcfg Dlist:0 KList:1 Net:1111 AncID:4 Rate:0 Filter:1 UserCmd:0 pdoaOffset:12 "
                       "rngOffset:0\r\n"}
        << QStringList{"spinBox_5=3", "lineEdit_23=0012(已校准)"};
    QTest::newRow("getcfg with a field missing")
        << QStringList{"2|getcfg Dlist:0 KList:2 Net:00AB AncID:1 Rate:0 Filter:1 UserCmd:1 pdoaOffset:0\r\n"}
        << QStringList{"lineEdit_15=1111", "spinBox_5=-1", "lineEdit_21=已校准"};
    QTest::newRow("getcfg on the tag kind")
        << QStringList{"3|getcfg Dlist:0 KList:2 Net:00AB AncID:1 Rate:0 Filter:1 UserCmd:1 pdoaOffset:0 "
                       "rngOffset:0\r\n"}
        << QStringList{"lineEdit_15=1111"};
    QTest::newRow("anchor versions") << QStringList{"2|getver software:V1.2,hardware:H3\r\n"}
                                     << QStringList{"lineEdit_2=V1.2", "lineEdit_3=H3", "lineEdit_16="};
    QTest::newRow("tag versions") << QStringList{"3|getver software:T9,hardware:TH\r\n"}
                                  << QStringList{"lineEdit_16=T9", "lineEdit_18=TH", "lineEdit_2="};
    QTest::newRow("version without its end marks")
        << QStringList{"2|getver hardware:H4 software:S5"}
        << QStringList{"lineEdit_2=S5", "lineEdit_3=H4 software:S5"};
    QTest::newRow("versions without markers keep the fields")
        << QStringList{"2|getver software:V1.2,hardware:H3\r\n", "2|getver 2.0\r\n"}
        << QStringList{"lineEdit_2=V1.2", "lineEdit_3=H3"};
    QTest::newRow("only a software marker")
        << QStringList{"2|getver software:V1.2,hardware:H3\r\n", "2|getver software:V7,\r\n"}
        << QStringList{"lineEdit_2=V7", "lineEdit_3=H3"};
    QTest::newRow("getid") << QStringList{"3|getid 0000ABCD00001234\r\n"}
                           << QStringList{"lineEdit_25=0000ABCD00001234"};
    QTest::newRow("getid of two short fields")
        << QStringList{"3|getid 1 2\r\n"} << QStringList{"lineEdit_25=0000000100000002"};
    QTest::newRow("gettag")
        << QStringList{"3|gettag acc_min:5 acc_max:200 acc_times:7 chg_work:0 alarm_battery:3.3 uwb_pa:1 "
                       "uwb_power:10 faultyRanges:3\r\n"}
        << QStringList{"spinBox_16=5",         "spinBox_17=200", "spinBox_18=7",     "checkBox_24=0",
                       "doubleSpinBox_8=3.30", "checkBox_23=1",  "lineEdit_14=0x10", "spinBox_19=3"};
    QTest::newRow("gettag with a field missing")
        << QStringList{"3|gettag acc_min:5 acc_max:200 acc_times:7 chg_work:0 alarm_battery:3.3 uwb_pa:1 "
                       "uwb_power:10\r\n"}
        << QStringList{"spinBox_16=90", "checkBox_24=1"};
    QTest::newRow("gettype 7") << QStringList{"3|gettype 7\r\n"} << QStringList{"lineEdit_24=遥控器"};
    QTest::newRow("gettype 0") << QStringList{"3|gettype 0\r\n"} << QStringList{"lineEdit_24=学习板"};
    QTest::newRow("gettype 1") << QStringList{"3|gettype 1\r\n"} << QStringList{"lineEdit_24=手环"};
    QTest::newRow("gettype on the anchor kind")
        << QStringList{"2|gettype 1\r\n"} << QStringList{"lineEdit_24="};
    QTest::newRow("empty payload") << QStringList{"2|"} << QStringList{"spinBox_7=20", "lineEdit_2="};
}

// Replies through the receive path into the pages: the frame type chooses the page, the
// branch's leading word is case-sensitive, a reply that does not scan whole changes nothing.
void TestM_aoaView::replyParser() {
    QFETCH(QStringList, replies);
    QFETCH(QStringList, fields);
    m_aoaView view;
    view.showView();
    for (const QString& r : replies)
        view.serial_readData(reply(uint8_t(r.section(QLatin1Char('|'), 0, 0).toInt()),
                                   r.section(QLatin1Char('|'), 1).toUtf8()));
    for (const QString& f : fields) {
        QWidget* w = view.findChild<QWidget*>(f.section(QLatin1Char('='), 0, 0));
        QVERIFY2(w, qPrintable(f));
        QCOMPARE(contentOf(w), f.section(QLatin1Char('='), 1));
    }
}

// A reply settles the entry of its keyword once that was sent; the tag-list lines settle the
// tag table's addtag and deltag, which no keyword names. `unsent` entries are filed after the
// `queued` ones went out, as a batch started meanwhile leaves them.
void TestM_aoaView::replyAcknowledges_data() {
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("unsent");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("left");
    const QStringList page = {"GETCFG", "GETFILTER", "GETSLOT", "GETVER"};
    const QByteArray added = "TagAdded slot:0000,a64:0123456789ABCDEF,a16:1A2B,F:0001,S:0001,M:0001\r\n";
    QTest::newRow("getslot") << page << QStringList() << 2 << QByteArray("getslot 20\r\n")
                             << QStringList{"GETCFG", "GETFILTER", "GETVER"};
    QTest::newRow("getslot on the tag kind")
        << page << QStringList() << 3 << QByteArray("getslot 20\r\n") << QStringList{"GETCFG", "GETFILTER", "GETVER"};
    QTest::newRow("any letter case") << page << QStringList() << 2 << QByteArray("GetCfg broken")
                                     << QStringList{"GETFILTER", "GETSLOT", "GETVER"};
    QTest::newRow("no keyword") << page << QStringList() << 2 << QByteArray("OK\r\n") << page;
    QTest::newRow("saver is SAVE") << QStringList{"DELTAG", "SAVE"} << QStringList() << 2
                                   << QByteArray("saver ok\r\n") << QStringList{"DELTAG"};
    QTest::newRow("tag deleted") << QStringList{"DELTAG", "SAVE"} << QStringList() << 2
                                 << QByteArray("TagDeleted 0123\r\n") << QStringList{"SAVE"};
    QTest::newRow("tag added") << QStringList{"ADDTAG", "SAVE"} << QStringList() << 2 << added
                               << QStringList{"SAVE"};
    QTest::newRow("tag added that does not scan")
        << QStringList{"ADDTAG", "SAVE", "TAGADDED"} << QStringList() << 2 << QByteArray("TagAdded ???\r\n")
        << QStringList{"ADDTAG", "SAVE"};
    QTest::newRow("tag added before the addtag went out")
        << QStringList() << QStringList{"ADDTAG", "SAVE"} << 2 << added << QStringList{"ADDTAG", "SAVE"};
    QTest::newRow("tag deleted before the deltag went out")
        << QStringList() << QStringList{"DELTAG", "SAVE"} << 2 << QByteArray("TagDeleted 0123\r\n")
        << QStringList{"DELTAG", "SAVE"};
    QTest::newRow("getcfg before the setcfg filed under it went out")
        << QStringList{"GETVER"} << QStringList{"GETCFG"} << 2 << QByteArray("getcfg broken")
        << QStringList{"GETCFG", "GETVER"};
}

void TestM_aoaView::replyAcknowledges() {
    QFETCH(QStringList, queued);
    QFETCH(QStringList, unsent);
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    m_aoaView view;
    view.showView();
    testsupport::fileAsSent(view.commandQueue(), queued);
    for (const QString& key : unsent)
        view.cmd_insert(key.toLatin1(), key.toLatin1() + "\r\n", Cmd_Type_uwb_anccfg, 5);
    view.serial_readData(reply(uint8_t(type), text));
    QTEST(QStringList(view.commandQueue()->sendcmdList().keys()), "left");
}

// ---------------------------------------------------------------------------
// Map page and settings file
// ---------------------------------------------------------------------------

void TestM_aoaView::mapPageButtons() {
    m_aoaView view;
    QSignalSpy centre(&view, &AoaView::bottomTop);
    view.showView();
    QCOMPARE(centre.count(), 1);
    QCOMPARE(centre.last().at(0).toRectF(), QRectF(-10, -0.5, 20, 20));
    QCOMPARE(centre.last().at(1).toDouble(), -0.25);

    view.ui->comboBox_3->setCurrentIndex(1);
    QVERIFY(view.ui->graphicsView->m_circle_show);
    QCOMPARE(centre.last().at(0).toRectF(), QRectF(-10, -10, 20, 20));
    // The whole circle stays on the map: the square keeps its lowest edge, tags behind the
    // anchor included.
    QCOMPARE(centre.last().at(1).toDouble(), -10.0);
    view.ui->graphicsView->resize(400, 400);
    const QRectF shown =
        view.ui->graphicsView->mapToScene(view.ui->graphicsView->viewport()->rect()).boundingRect();
    QVERIFY2(shown.contains(QPointF(0, -9.5)) && shown.contains(QPointF(0, 9.5)),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())));
    view.ui->comboBox_3->setCurrentIndex(0);
    QVERIFY(!view.ui->graphicsView->m_circle_show);

    const int boxes = testsupport::ViewCase::messageBoxes().size();
    view.ui->doubleSpinBox_7->setValue(4.0);
    view.ui->checkBox_8->setChecked(false);
    QTest::mouseClick(view.ui->pushButton_coord, Qt::LeftButton);
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes + 1);
    QCOMPARE(view.m_coord_height, 8.0);
    QCOMPARE(centre.last().at(0).toRectF(), QRectF(-4, -0.5, 8, 8));
    QCOMPARE(view.m_aoa_para.coord_para.xLabel->pos(), QPointF(3.0, 5.0));
    QCOMPARE(view.m_aoa_para.coord_para._xLabel->pos(), QPointF(-3.0, 5.0));
    QCOMPARE(view.m_aoa_para.coord_para.xLabel->opacity(), 0.0);
    QVERIFY(!view.ui->graphicsView->m_coord_show);
    QVERIFY(!view.ui->graphicsView->m_sector_show);
    QVERIFY(view.ui->graphicsView->m_orgin_show);

    // A tag on the map; then names hidden, tracks hidden, all cleared.
    view.aoa_InsertTag(kJoined, 0x22, true);
    hd_aoapara_t hd = record(0x22);
    hd.hw.pos_loc.x = 1.0;
    hd.hw.pos_loc.y = 1.0;
    view.aoa_processPositionData(hd, false);
    const vw_aoapara_t& vw = view.m_aoa_para.tag_para.value(kJoined)->vw_aoapara;
    QCOMPARE(vw.tagLabel->opacity(), 1.0);
    view.ui->checkBox_3->setChecked(false);
    QTest::mouseClick(view.ui->pushButton_show, Qt::LeftButton);
    QCOMPARE(vw.tagLabel->opacity(), 0.0);
    QVERIFY(!view.m_aoa_para.base_para.show.show_TagName);
    view.ui->checkBox_5->setChecked(false);
    QTest::mouseClick(view.ui->pushButton_track, Qt::LeftButton);
    QCOMPARE(vw.histTrack.line[0]->opacity(), 0.0);
    QCOMPARE(vw.ellipse->opacity(), 1.0);
    QTest::mouseClick(view.ui->pushButton_clearTrack, Qt::LeftButton);
    QCOMPARE(vw.ellipse->opacity(), 0.0);
    // The next position shows the marker again and draws one segment from the last point.
    hd.hw.pos_loc.x = 2.0;
    view.aoa_processPositionData(hd, false);
    QCOMPARE(vw.ellipse->opacity(), 1.0);
    QCOMPARE(vw.histTrack.line[1]->line(), QLineF(1.0, 1.0, 2.0, 1.0));

    view.ui->doubleSpinBox_9->setValue(0.5);
    view.ui->checkBox_12->setChecked(false);
    QTest::mouseClick(view.ui->pushButton_grid, Qt::LeftButton);
    QCOMPARE(view.ui->graphicsView->m_grid_width, 0.5);
    QCOMPARE(view.ui->graphicsView->m_grid_height, 1.0);
    QVERIFY(!view.ui->graphicsView->m_grid_show);
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes + 4);

    // The test-track button of the hidden strip moves the map's top.
    QSignalSpy top(&view, &AoaView::centerTop);
    QVERIFY(QMetaObject::invokeMethod(&view, "on_pushButton_testTrack_clicked"));
    QCOMPARE(top.count(), 1);
    QCOMPARE(top.last().at(0).toDouble(), -0.25);
    // The calibration button does nothing.
    QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
    QCOMPARE(view.ui->progressBar_3->value(), 0);
}

// Without a file the defaults hold and are written at exit, also by a view never opened; the
// display settings come back as they were stored.
// The map held at the ends of its zoom and scroll range while a tag streams with its track on.
void TestM_aoaView::mapZoomAndPanWhileStreaming() {
    m_aoaView view;
    view.showView();
    QVERIFY(testsupport::waitExposed(&view));
    view.m_track_show = true;
    view.aoa_InsertTag(kJoined, 0x22, true);
    int i = 0;
    auto frame = [&] {
        hd_aoapara_t hd = record(0x22);
        const double a = 0.15 * i++;
        hd.hw.pos_loc = {3 * std::sin(a), 4 + 2 * std::cos(a), 0};
        view.aoa_processPositionData(hd, false);
    };
    frame();
    mapchecks::zoomAndPanWhileStreaming(view.ui->graphicsView, frame,
                                        view.m_aoa_para.tag_para.value(kJoined)->vw_aoapara.ellipse);
}

void TestM_aoaView::settingsFile() {
    {
        m_aoaView view;
        QCOMPARE(view.m_coord_height, 20.0);
        QCOMPARE(view.m_track_num, 10);
        QVERIFY(view.ui->graphicsView->m_sector_show);
        QVERIFY(view.ui->graphicsView->m_grid_show);
    }
    QDomDocument doc;
    QFile f(QStringLiteral("config/aoa/BasePara_Config.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&f));
    f.close();
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("config"));
    QCOMPARE(group(doc, "grid").attribute(QStringLiteral("Grid_H")), QStringLiteral("1.00"));
    QCOMPARE(group(doc, "Coordinate").attribute(QStringLiteral("Coord_H")), QStringLiteral("10.00"));
    QCOMPARE(group(doc, "track").attribute(QStringLiteral("TrackNum")), QStringLiteral("10"));
    QCOMPARE(group(doc, "show").attribute(QStringLiteral("Show_TagName")), QStringLiteral("1"));
    QVERIFY(!group(doc, "arithmetic").isNull());
    QVERIFY(!group(doc, "Coordinate").hasAttribute(QStringLiteral("Coord_W")));

    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<config><grid Grid_H=\"0.126\" Grid_Show=\"1\"/><Coordinate Coord_H=\"4\" "
            "Coord_Show=\"0\"/></config>");
    f.close();
    {
        m_aoaView view;
        QCOMPARE(view.m_grid_width, 0.0);
        QCOMPARE(view.m_grid_height, 0.126);
        QCOMPARE(view.m_coord_height, 8.0);
        QVERIFY(!view.ui->graphicsView->m_sector_show);
        view.showView();
        QCOMPARE(view.ui->doubleSpinBox_7->value(), 4.0);
        QVERIFY(!view.ui->checkBox_8->isChecked());
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&f));
    QCOMPARE(group(doc, "grid").attribute(QStringLiteral("Grid_H")), QStringLiteral("0.13"));
    QCOMPARE(group(doc, "grid").attribute(QStringLiteral("Grid_W")), QStringLiteral("0.00"));
}

void TestM_aoaView::unusableMapGeometry_data() {
    QTest::addColumn<QString>("radius");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<double>("gridUsed");
    QTest::newRow("inf") << "inf" << "inf" << 1.0;
    QTest::newRow("nan") << "nan" << "nan" << 1.0;
    QTest::newRow("1e308") << "1e308" << "1e308" << 1000.0;
    QTest::newRow("-7") << "-7" << "-7" << 0.0;
    QTest::newRow("0") << "0" << "0.5" << 0.5;
}

// A radius or grid step the map cannot use, from the file or typed on the console page: the map
// shows the default square (radius 10 m) and a grid within its range, at this start and the next.
void TestM_aoaView::unusableMapGeometry() {
    QFETCH(QString, radius);
    QFETCH(QString, grid);
    QFETCH(double, gridUsed);
    const QString path = QStringLiteral("config/aoa/BasePara_Config.xml");
    QVERIFY(QDir().mkpath(QStringLiteral("config/aoa")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<config><grid Grid_W=\"%2\" Grid_H=\"1\" Grid_Show=\"1\"/>"
                           "<Coordinate Coord_H=\"%1\" Coord_Show=\"1\"/></config>")
                .arg(radius, grid)
                .toUtf8());
    f.close();
    for (int start = 0; start < 2; ++start) {
        m_aoaView view;
        QSignalSpy centre(&view, &AoaView::bottomTop);
        QCOMPARE(view.m_coord_height, 20.0);
        QCOMPARE(view.ui->graphicsView->m_grid_width, gridUsed);
        view.showView();
        QCOMPARE(centre.count(), 1);
        QCOMPARE(centre.last().at(0).toRectF(), QRectF(-10, -0.5, 20, 20));
        QCOMPARE(view.m_aoa_para.coord_para.xLabel->pos(), QPointF(3.0, 11.0));
        const QRectF shown = view.ui->graphicsView->visibleRect();
        QVERIFY(std::isfinite(shown.width()) && shown.width() > 0 && shown.height() > 0);
    }
    // Typed on the console page: a radius of 0 would leave an empty map.
    m_aoaView view;
    view.showView();
    view.ui->doubleSpinBox_7->setValue(0.0);
    QTest::mouseClick(view.ui->pushButton_coord, Qt::LeftButton);
    QCOMPARE(view.m_coord_height, 20.0);
    QCOMPARE(view.ui->graphicsView->visibleRect().width(), 20.0);
}

UWB_TEST_MAIN(TestM_aoaView)
#include "tst_m_aoaview.moc"
