// The TWR product view's window: its form (the object names, types, ranges and start values the
// pages are built on), the page set per protocol generation, the links chosen by product over a
// real pseudo-terminal and UDP on loopback into the view's frame routing, the UDP anchor list,
// and the contents that a language switch keeps.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QUdpSocket>

#include <functional>

#include "AppFonts.h"
#include "Console.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "Title.h"
#include "s_twrView.h"
#include "FormChecks.h"
#include "testsupport.h"
#include "ui_s_twrView.h"
#include "widgetplot2d.h"

using testsupport::waitFor;

namespace {

const char kKestro[] = "TWR系列:Kestro系列(开发板)";
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";

// The view with a probe on every frame its receive paths cut.
class ProbeView : public s_twrView {
public:
    struct Seen {
        QByteArray bytes;
        QString client;
    };
    QList<Seen> frames;
    std::function<void()> onFrame; // run for each frame, after it is recorded
    using s_twrView::udpSenderStates;

protected:
    void frameArrived(const CommunicationData_t& data, const QString& client) override {
        frames << Seen{QByteArray(data.buf, data.len), client};
        if (onFrame)
            onFrame();
        s_twrView::frameArrived(data, client);
    }
};

QStringList tabTitles(const QTabWidget* tabs) {
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

// The page (tab widget page) a widget lies on, by object name; empty outside the pages.
QString pageOf(QWidget* w, QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(w))
            return tabs->widget(i)->objectName();
    }
    return QString();
}

QByteArray oldLine(const char* text) { return QByteArray(text); }

// The UDP product in the old protocol generation, chosen before a view opens.
void chooseOldProtocolUdpProduct(LocClient* client) {
    client->global_para.app_name = QString::fromUtf8(kVarn);
    client->global_para.adp_newVersion = false;
}

// Sends one datagram from the loopback address 127.1.<n / 256>.<n % 256> to the UDP server.
bool sendFromSender(quint32 n, quint16 port, const QByteArray& bytes) {
    QUdpSocket s;
    return s.bind(QHostAddress((127u << 24) | (1u << 16) | n), 0) &&
           s.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), port) == bytes.size();
}

bool showsIcon(const QPushButton* button, const char* path) {
    return button->icon().pixmap(16).toImage() == QIcon(QString::fromLatin1(path)).pixmap(16).toImage();
}

// What a serial row shows: the port its list names, whether the list is locked, the connect
// button's icon.
QString serialRowShown(const QComboBox* ports, const QPushButton* connect) {
    const QString icon = showsIcon(connect, ":/pic/stop.png")    ? QStringLiteral("stop")
                         : showsIcon(connect, ":/pic/start.png") ? QStringLiteral("start")
                                                                 : QStringLiteral("other icon");
    return QStringLiteral("%1, %2, %3")
        .arg(ports->currentText(), ports->isEnabled() ? QStringLiteral("usable") : QStringLiteral("locked"), icon);
}


} // namespace

class TestS_twrView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The form, a test function per part of it (a view is built for every row).
    void formOutsideThePages_data() { formRows(FormPart::OutsideThePages); }
    void formOutsideThePages() { formObject(); }
    void formMapWaveformAndConsolePages_data() { formRows(FormPart::MapWaveformAndConsolePages); }
    void formMapWaveformAndConsolePages() { formObject(); }
    void form3DPageRanges_data() { formRows(FormPart::Page3DRanges); }
    void form3DPageRanges() { formObject(); }
    void form3DPageLook_data() { formRows(FormPart::Page3DLook); }
    void form3DPageLook() { formObject(); }
    void formAnchorPage_data() { formRows(FormPart::AnchorPage); }
    void formAnchorPage() { formObject(); }
    void formTagPage_data() { formRows(FormPart::TagPage); }
    void formTagPage() { formObject(); }
    void formOldDevicePage_data() { formRows(FormPart::OldDevicePage); }
    void formOldDevicePage() { formObject(); }
    void pageSet_data();
    void pageSet();
    void serialLinkIntoRouting();
    void serialRowsShowTheOpenPort_data();
    void serialRowsShowTheOpenPort();
    void udpLinkAnchorListAndChoice();
    void udpOldProtocolSendersDoNotMix();
    void udpUnknownSenderDropped();
    void udpSenderStatesGoWithTheServer_data();
    void udpSenderStatesGoWithTheServer();
    void udpServerClosedByAFrame();
    void languageSwitchKeepsContent();
    void renderPages();

private:
    enum class FormPart {
        OutsideThePages,
        MapWaveformAndConsolePages,
        Page3DRanges,
        Page3DLook,
        AnchorPage,
        TagPage,
        OldDevicePage
    };
    static void formRows(FormPart part);
    void formObject();

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestS_twrView::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.language = QStringLiteral("Chinese");
}

void TestS_twrView::cleanup() {
    m_services.reset();
    m_dir.reset();
}

// The widgets the view's code and the other pages rely on, with what they hold after the form
// is built: class, page, range, start value (text for line edits and labels).
void TestS_twrView::formRows(FormPart part) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("page");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QVariant>("value");
    testsupport::TablePart<FormPart> rows(part);
    auto row = [&rows](const char* name, const char* cls, const char* page, double lo = 0, double hi = 0,
                       QVariant value = QVariant()) {
        rows.newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                          << QString::fromLatin1(page) << lo << hi << value;
    };
    // Top bar and the widgets outside the pages.
    rows.part(FormPart::OutsideThePages);
    row("widget", "Title", "");
    row("Menu_widget", "Menu", "");
    row("Serial_frame", "QFrame", "");
    row("Network_frame", "QFrame", "");
    row("comboBox_2", "QComboBox", "");
    row("lineEdit", "QLineEdit", "", 0, 0, QStringLiteral("8080"));
    row("pushButton_connect", "QPushButton", "");
    row("pushButton_serial", "QPushButton", "");
    row("pushButton_open", "QPushButton", "");
    row("pushButton_server", "QPushButton", "");
    // 2D page.
    rows.part(FormPart::MapWaveformAndConsolePages);
    row("graphicsView", "GraphicsView", "tabWidgetPage2");
    row("pushButton_showRect", "QPushButton", "tabWidgetPage2");
    row("pushButton_clearTrack", "QPushButton", "tabWidgetPage2");
    row("pushButton_ancAutoPos", "QPushButton", "tabWidgetPage2");
    row("frame_4", "QFrame", "tabWidgetPage2");
    row("pushButton_testTrack", "QPushButton", "tabWidgetPage2");
    // 3D page: what it shows, then how.
    rows.part(FormPart::Page3DRanges);
    row("stackedWidget_2", "QStackedWidget", "tab");
    row("checkBox_3Denable", "QCheckBox", "tab", 0, 0, false);
    row("spinBox_3DtrackNum", "QSpinBox", "tab", 1, 1000, 100);
    row("doubleSpinBox_11", "QDoubleSpinBox", "tab", -1000, 1000, 0.0);
    row("doubleSpinBox_14", "QDoubleSpinBox", "tab", -1000, 1000, 5.0);
    row("doubleSpinBox_12", "QDoubleSpinBox", "tab", -1000, 1000, 0.0);
    row("doubleSpinBox_15", "QDoubleSpinBox", "tab", -1000, 1000, 5.0);
    row("doubleSpinBox_13", "QDoubleSpinBox", "tab", -1000, 1000, 0.0);
    row("doubleSpinBox_16", "QDoubleSpinBox", "tab", -1000, 1000, 5.0);
    rows.part(FormPart::Page3DLook);
    row("checkBox_3DaxisName", "QCheckBox", "tab", 0, 0, false);
    row("checkBox_3DaxisAnc", "QCheckBox", "tab", 0, 0, false);
    row("ComboBox_3Dtheme", "QComboBox", "tab", 0, 0, 0);
    row("SpinBox_3DhorAngle", "QSpinBox", "tab", -180, 180, 5);
    row("SpinBox_3DverAngle", "QSpinBox", "tab", -180, 180, 0);
    row("DoubleSpinBox_3Ddotsize", "QDoubleSpinBox", "tab", 0, 99.99, 0.0);
    row("Slider_3Dscale", "QSlider", "tab", 10, 500, 120);
    row("checkBox_3Dshadow", "QCheckBox", "tab", 0, 0, false);
    row("pushButton_3D", "QPushButton", "tab");
    row("pushButton_3D_2", "QPushButton", "tab");
    row("pushButton_3DclearTrack", "QPushButton", "tab");
    // Waveform page.
    rows.part(FormPart::MapWaveformAndConsolePages);
    row("spinBox_4", "QSpinBox", "tab_3", 0, 99, 0);
    row("pushButton_lookwave", "QPushButton", "tab_3");
    row("widget_CH1", "WidgetPlot2D", "tab_3");
    // Console page.
    row("label_map", "QLabel", "tab_2", 0, 0, QStringLiteral("未加载地图"));
    row("label_32", "QLabel", "tab_2");
    row("tableWidget_anchTable", "QTableWidget", "tab_2", 0, 0, 4);
    row("tableWidget_tagTable", "QTableWidget", "tab_2", 0, 0, 31);
    // Device pages: anchor (new), tag (new), device (old).
    rows.part(FormPart::AnchorPage);
    row("spinBox_23", "QSpinBox", "tab_6", 0, 99, 0);
    row("spinBox_25", "QSpinBox", "tab_6", 0, 99, 10);
    row("spinBox_24", "QSpinBox", "tab_6", 0, 65535, 16418);
    row("doubleSpinBox_31", "QDoubleSpinBox", "tab_6", 0, 99.99, 0.018);
    row("doubleSpinBox_29", "QDoubleSpinBox", "tab_6", 0, 99.99, 0.542);
    row("doubleSpinBox_30", "QDoubleSpinBox", "tab_6", -10000, 10000, 1.0);
    row("doubleSpinBox_28", "QDoubleSpinBox", "tab_6", -10000, 10000, 0.0);
    row("treeWidget_anchTable_4", "QTreeWidget", "tab_6");
    row("lineEdit_30", "QLineEdit", "tab_6", 0, 0, QStringLiteral("TTL通信"));
    row("lineEdit_31", "QLineEdit", "tab_6", 0, 0, QStringLiteral("1111"));
    row("progressBar_5", "QProgressBar", "tab_6", 0, 100, 0);
    rows.part(FormPart::TagPage);
    row("spinBox_7", "QSpinBox", "tab_7", 0, 99, 0);
    row("spinBox_10", "QSpinBox", "tab_7", 0, 99, 10);
    row("spinBox_9", "QSpinBox", "tab_7", 0, 65535, 16418);
    row("doubleSpinBox_20", "QDoubleSpinBox", "tab_7", 0, 99.99, 0.018);
    row("doubleSpinBox_19", "QDoubleSpinBox", "tab_7", 0, 99.99, 0.542);
    row("doubleSpinBox_18", "QDoubleSpinBox", "tab_7", -10000, 10000, 1.0);
    row("doubleSpinBox_17", "QDoubleSpinBox", "tab_7", -10000, 10000, 0.0);
    row("spinBox_11", "QSpinBox", "tab_7", 0, 200, 90);
    row("spinBox_12", "QSpinBox", "tab_7", 0, 200, 110);
    row("spinBox_13", "QSpinBox", "tab_7", 0, 1000, 10);
    row("checkBox_16", "QCheckBox", "tab_7", 0, 0, true);
    row("doubleSpinBox_21", "QDoubleSpinBox", "tab_7", 0, 99.99, 3.5);
    row("lineEdit_16", "QLineEdit", "tab_7", 0, 0, QStringLiteral("1111"));
    row("progressBar_3", "QProgressBar", "tab_7", 0, 100, 0);
    rows.part(FormPart::OldDevicePage);
    row("spinBox_5", "QSpinBox", "tabWidgetPage1", 0, 99, 0);
    row("spinBox_6", "QSpinBox", "tabWidgetPage1", 0, 99, 10);
    row("spinBox_8", "QSpinBox", "tabWidgetPage1", 0, 65535, 16418);
    row("doubleSpinBox", "QDoubleSpinBox", "tabWidgetPage1", 0, 99.99, 0.018);
    row("doubleSpinBox_2", "QDoubleSpinBox", "tabWidgetPage1", 0, 99.99, 0.542);
    row("doubleSpinBox_6", "QDoubleSpinBox", "tabWidgetPage1", -10000, 10000, 1.0);
    row("doubleSpinBox_5", "QDoubleSpinBox", "tabWidgetPage1", -10000, 10000, 0.0);
    row("progressBar_2", "QProgressBar", "tabWidgetPage1", 0, 100, 0);
}

void TestS_twrView::formObject() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, page);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QVariant, value);
    s_twrView view;
    view.ensureForm(); // the widgets are made when the view is first reached
    QWidget* w = view.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(pageOf(w, view.ui->tabWidget), page);
    QVERIFY2(testsupport::checkField(w, minimum, maximum, value), qPrintable(name));
}

void TestS_twrView::pageSet_data() {
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("new protocol") << true
                                  << QStringList{"轨迹显示(2D)", "轨迹显示(3D)", "波形分析(距离)", "控制台配置",
                                                 "基站配置(新)", "标签|设备配置(新)", "UWB底层数据"};
    QTest::newRow("old protocol") << false
                                  << QStringList{"轨迹显示(2D)", "轨迹显示(3D)", "波形分析(距离)", "控制台配置",
                                                 "设备配置(旧)"};
}

void TestS_twrView::pageSet() {
    QFETCH(bool, newVersion);
    QFETCH(QStringList, pages);
    m_services->client->global_para.adp_newVersion = newVersion;
    m_services->client->global_para.app_name = QString::fromUtf8(kKestro);
    s_twrView view;
    // Before opening the form holds all nine pages and shows the console page.
    QCOMPARE(view.ui->tabWidget->count(), 9);
    QCOMPARE(view.ui->tabWidget->currentIndex(), 3);
    view.showView();
    QCOMPARE(view.m_newVersion, newVersion);
    QCOMPARE(tabTitles(view.ui->tabWidget), pages);
    QCOMPARE(view.ui->tabWidget->currentIndex(), 0);
    QVERIFY(view.ui->frame_4->isHidden());
}

// The Kestro kits: the serial row, the port list, the connect toggle and its icon, and the
// device's bytes reaching the view's frame routing, a frame split over two writes included.
void TestS_twrView::serialLinkIntoRouting() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    LocClient* client = m_services->client;
    client->_serialtool->addPortName(pty.slavePath());
    client->global_para.app_name = QString::fromUtf8(kKestro);
    m_services->console->m_baudRate = 460800;
    ProbeView view;
    view.showView();
    QVERIFY(!view.ui->Serial_frame->isHidden());
    QVERIFY(view.ui->Network_frame->isHidden());
    QVERIFY(!view.m_net);
    QCOMPARE(m_services->console->m_baudRate, 115200u);
    QCOMPARE(view.ui->lineEdit_30->text(), QStringLiteral("TTL通信"));
    const int port = view.ui->comboBox_2->findText(pty.slavePath());
    QVERIFY(port >= 0);
    view.ui->comboBox_2->setCurrentIndex(port);

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Connected);
    QVERIFY(!view.ui->comboBox_2->isEnabled());
    QCOMPARE(view.ui->pushButton_connect->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/pic/stop.png")).pixmap(16).toImage());

    const QByteArray frame = devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x1122, QByteArray("GETVER v1\r\n"));
    QVERIFY(pty.write(frame.left(7)));
    QVERIFY(waitFor([&] { return client->_serialtool->connectionState() == Connected; }, 50));
    QVERIFY(pty.write(frame.mid(7) + frame));
    QVERIFY(waitFor([&] { return view.frames.size() == 2; }));
    QCOMPARE(view.frames[0].bytes, frame);
    QCOMPARE(view.frames[1].bytes, frame);
    QVERIFY(view.frames[0].client.isEmpty());

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    QVERIFY(view.ui->comboBox_2->isEnabled());
}

// The view's serial row and the Assistant's drive the one serial link. Whichever window opens a
// port, every port list shows the port that is open, so closing and opening again from either
// window reopens that port and its bytes reach the view; the view's row shows the port and the
// link's state throughout. The port is the second of two: a list left at its first entry, or
// refilled to it by a search while the port is open, names the wrong one.
void TestS_twrView::serialRowsShowTheOpenPort_data() {
    QTest::addColumn<bool>("openFromView");
    QTest::addColumn<bool>("reopenFromView");
    QTest::addColumn<bool>("searchWhileOpen");
    QTest::newRow("view opens, Assistant reopens") << true << false << false;
    QTest::newRow("Assistant opens, view reopens") << false << true << false;
    QTest::newRow("search while open, view reopens") << true << true << true;
    QTest::newRow("search while open, Assistant reopens") << false << false << true;
}

void TestS_twrView::serialRowsShowTheOpenPort() {
    QFETCH(bool, openFromView);
    QFETCH(bool, reopenFromView);
    QFETCH(bool, searchWhileOpen);
    testsupport::PtyPair first;
    testsupport::PtyPair second;
    QVERIFY(first.isValid() && second.isValid());
    LocClient* client = m_services->client;
    client->_serialtool->addPortName(first.slavePath());
    client->_serialtool->addPortName(second.slavePath());
    client->global_para.app_name = QString::fromUtf8(kKestro);
    ProbeView view;
    view.showView();
    QVERIFY(testsupport::waitExposed(&view));
    // The Assistant as the user opens it, from the view's row.
    Console* console = m_services->console;
    QTest::mouseClick(view.ui->pushButton_serial, Qt::LeftButton);
    QVERIFY(testsupport::waitExposed(console));
    auto* consolePorts = console->findChild<QComboBox*>(QStringLiteral("comboBox"));
    auto* consoleConnect = console->findChild<QPushButton*>(QStringLiteral("pushButton_connect"));
    auto* consoleSearch = console->findChild<QPushButton*>(QStringLiteral("pushButton_search"));
    QVERIFY(consolePorts && consoleConnect && consoleSearch);

    const QString port = second.slavePath();
    QComboBox* openPorts = openFromView ? view.ui->comboBox_2 : consolePorts;
    QComboBox* otherPorts = openFromView ? consolePorts : view.ui->comboBox_2;
    QVERIFY(otherPorts->currentText() != port);
    QVERIFY(testsupport::connectSerial(client, openPorts, openFromView ? view.ui->pushButton_connect : consoleConnect,
                                       port));

    // Both rows, the view's and the Assistant's, as the link is.
    const auto rows = [&] {
        return QStringList{serialRowShown(view.ui->comboBox_2, view.ui->pushButton_connect),
                           serialRowShown(consolePorts, consoleConnect)};
    };
    const QString open = port + QStringLiteral(", locked, stop");
    const QString closed = port + QStringLiteral(", usable, start");
    QCOMPARE(rows(), QStringList({open, open}));
    if (searchWhileOpen) {
        QTest::mouseClick(consoleSearch, Qt::LeftButton);
        QCOMPARE(rows(), QStringList({open, open}));
    }

    QPushButton* toggle = reopenFromView ? view.ui->pushButton_connect : consoleConnect;
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    QCOMPARE(rows(), QStringList({closed, closed}));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Connected);
    QCOMPARE(rows(), QStringList({open, open}));

    // The reopened port is the device's: its frame reaches the view and the link writes to it.
    const QByteArray frame = devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x1122, QByteArray("GETVER v1\r\n"));
    QVERIFY(second.write(frame));
    QVERIFY(waitFor([&] { return view.frames.size() == 1; }));
    QCOMPARE(view.frames[0].bytes, frame);
    char ping[] = "ping";
    client->_serialtool->writeData(ping, 4);
    QCOMPARE(second.read(4), QByteArray("ping"));
    QCOMPARE(first.read(1, 100), QByteArray());
}

// The Varn product: the UDP row, the server toggle, anchors learnt from their frames, and the
// choice of an anchor that later sends go to.
void TestS_twrView::udpLinkAnchorListAndChoice() {
    LocClient* client = m_services->client;
    client->global_para.app_name = QString::fromUtf8(kVarn);
    ProbeView view;
    view.showView();
    QVERIFY(view.m_net);
    QVERIFY(view.ui->Serial_frame->isHidden());
    QVERIFY(!view.ui->Network_frame->isHidden());
    QCOMPARE(view.ui->lineEdit_30->text(), QStringLiteral("网络通信"));
    QVERIFY(testsupport::openOnFreeUdpPort([&](quint16 port) {
        view.ui->lineEdit->setText(QString::number(port));
        QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
        return client->_networktool->connectionState() == Connected;
    }));
    QVERIFY(!view.ui->lineEdit->isEnabled());

    QUdpSocket anchor;
    QVERIFY(anchor.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 server = client->_networktool->localPort();
    // Two devices behind one sender, an unknown frame type among them: every frame names its anchor.
    anchor.writeDatagram(devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0xA1B2C3D4E5F60708ULL, "GETVER v1\r\n"),
                         QHostAddress(QHostAddress::LocalHost), server);
    anchor.writeDatagram(devsim::deviceFrame(77, 0x0000000000000ABCULL, "x"), QHostAddress(QHostAddress::LocalHost),
                         server);
    QVERIFY(waitFor([&] { return view.frames.size() == 2; }));
    QCOMPARE(view.frames[0].client, QStringLiteral("127.0.0.1"));
    QTreeWidget* tree = view.ui->treeWidget_anchTable_4;
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("anchMac:0000000000000ABC(127.0.0.1)"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("anchMac:A1B2C3D4E5F60708(127.0.0.1)"));

    tree->setCurrentItem(tree->topLevelItem(1));
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    QCOMPARE(m_services->console->m_addr64, quint64(0xA1B2C3D4E5F60708ULL));
    QCOMPARE(m_services->console->m_clinet, QStringLiteral("127.0.0.1"));
    QCOMPARE(view.ui->lineEdit_30->text(), QStringLiteral("127.0.0.1"));

    QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
    QCOMPARE(client->_networktool->connectionState(), Disconnected);
    QVERIFY(view.ui->lineEdit->isEnabled());
}

// Old-protocol lines of two senders that arrive interleaved stay apart.
void TestS_twrView::udpOldProtocolSendersDoNotMix() {
    LocClient* client = m_services->client;
    client->global_para.app_name = QString::fromUtf8(kVarn);
    client->global_para.adp_newVersion = false;
    ProbeView view;
    view.showView();
    client->_networktool->openNetworkPort(0);
    const quint16 server = client->_networktool->localPort();
    QUdpSocket a, b;
    QVERIFY(a.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QVERIFY(b.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QHostAddress to(QHostAddress::LocalHost);
    a.writeDatagram(oldLine("GETV"), to, server);
    QVERIFY(waitFor([&] { return client->_networktool->m_udp_client.contains(QStringLiteral("127.0.0.1")); }));
    b.writeDatagram(oldLine("HELP ok\r\n"), to, server);
    QVERIFY(waitFor([&] { return view.frames.size() == 1; }));
    a.writeDatagram(oldLine("ER 1\r\n"), to, server);
    QVERIFY(waitFor([&] { return view.frames.size() == 2; }));
    QCOMPARE(view.frames[0].bytes, QByteArray("HELP ok\r\n"));
    QCOMPARE(view.frames[0].client, QStringLiteral("127.0.0.2"));
    QCOMPARE(view.frames[1].bytes, QByteArray("GETVER 1\r\n"));
    QCOMPARE(view.frames[1].client, QStringLiteral("127.0.0.1"));
}

// A datagram handed on for a sender the UDP link does not know is dropped, not decoded.
void TestS_twrView::udpUnknownSenderDropped() {
    m_services->client->global_para.app_name = QString::fromUtf8(kVarn);
    ProbeView view;
    view.showView();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^未知的UDP客户端")));
    view.network_readData(QStringLiteral("10.9.9.9"), devsim::deviceFrame(Cmd_Type_uwb_anccfg, 1, "GETVER\r\n"));
    QVERIFY(view.frames.isEmpty());
    QCOMPARE(view.ui->treeWidget_anchTable_4->topLevelItemCount(), 0);
}

// Each UDP sender's receive state lives as long as its place in the client table: there are never
// more than the table holds, and closing the server drops every one of them. A sender heard
// again after a reopen starts clean: the start of a line it sent before the close is not joined
// to what it sends after.
void TestS_twrView::udpSenderStatesGoWithTheServer_data() {
    QTest::addColumn<int>("senders");
    QTest::newRow("three senders") << 3;
    QTest::newRow("more senders than the table holds") << NetworkTool::MaxClients + 3;
}

void TestS_twrView::udpSenderStatesGoWithTheServer() {
    QFETCH(int, senders);
    chooseOldProtocolUdpProduct(m_services->client);
    ProbeView view;
    view.showView();
    NetworkTool* tool = m_services->client->_networktool;
    int heard = 0;
    QObject::connect(tool, &NetworkTool::ready_to_readData, &view, [&] { ++heard; });
    tool->openNetworkPort(0);
    quint16 server = tool->localPort();
    QVERIFY(server != 0);
    const int kept = qMin(senders, NetworkTool::MaxClients);
    // A few at a time, so that the socket's buffer never drops one.
    for (int n = 0; n < senders; n += 64) {
        const int batch = qMin(64, senders - n);
        for (int i = 0; i < batch; ++i)
            QVERIFY(sendFromSender(quint32(n + i), server, oldLine("GETV")));
        QVERIFY(waitFor([&] { return heard == qMin(n + batch, kept) && tool->m_udp_client.size() == heard; }));
    }
    if (senders > kept)
        QVERIFY(waitFor([&] { return tool->clientsRefused(); }));
    QCOMPARE(view.udpSenderStates(), kept);
    QVERIFY(view.frames.isEmpty());

    tool->openNetworkPort(0); // closes
    QCOMPARE(tool->connectionState(), Disconnected);
    QCOMPARE(view.udpSenderStates(), 0);

    tool->openNetworkPort(0);
    server = tool->localPort();
    QVERIFY(sendFromSender(0, server, oldLine("ER 1\r\n")));
    QVERIFY(waitFor([&] { return view.frames.size() == 1; }));
    QCOMPARE(view.frames[0].bytes, QByteArray("ER 1\r\n"));
    QCOMPARE(view.frames[0].client, QStringLiteral("127.1.0.0"));
    QCOMPARE(view.udpSenderStates(), 1);
    tool->openNetworkPort(0);
}

// A frame whose handling closes the server, with more of the datagram still to cut: the sender's
// state goes with the server once the datagram is done, not while it is being cut (the
// sanitizers catch a state used after it is freed).
void TestS_twrView::udpServerClosedByAFrame() {
    chooseOldProtocolUdpProduct(m_services->client);
    ProbeView view;
    view.showView();
    NetworkTool* tool = m_services->client->_networktool;
    view.onFrame = [&] {
        if (tool->connectionState() == Connected)
            tool->openNetworkPort(0);
    };
    tool->openNetworkPort(0);
    QVERIFY(sendFromSender(0, tool->localPort(), oldLine("HELP 1\r\nER 2\r\n")));
    QVERIFY(waitFor([&] { return view.frames.size() == 2; }));
    QCOMPARE(tool->connectionState(), Disconnected);
    QCOMPARE(view.frames[1].bytes, QByteArray("ER 2\r\n"));
    QCOMPARE(view.udpSenderStates(), 0);
}

// Captions follow the language; the UDP port, the network ids, the chosen anchor's address and a
// loaded map's name stay what the user or a device made them.
void TestS_twrView::languageSwitchKeepsContent() {
    m_services->client->global_para.app_name = QString::fromUtf8(kVarn);
    s_twrView view;
    view.showView();
    view.ui->lineEdit->setText(QStringLiteral("9000"));
    view.ui->lineEdit_31->setText(QStringLiteral("2222"));
    view.ui->lineEdit_16->setText(QStringLiteral("3333"));
    view.ui->lineEdit_30->setText(QStringLiteral("127.0.0.5"));
    view.ui->label_map->setText(QStringLiteral("floor.png"));
    const QString udpGroupCaption = view.ui->label_7->text();

    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    QCOMPARE(view.ui->label_7->text(), QStringLiteral("Server"));
    QVERIFY(view.ui->label_7->text() != udpGroupCaption);
    QCOMPARE(view.ui->lineEdit->text(), QStringLiteral("9000"));
    QCOMPARE(view.ui->lineEdit_31->text(), QStringLiteral("2222"));
    QCOMPARE(view.ui->lineEdit_16->text(), QStringLiteral("3333"));
    QCOMPARE(view.ui->lineEdit_30->text(), QStringLiteral("127.0.0.5"));
    QCOMPARE(view.ui->label_map->text(), QStringLiteral("floor.png"));

    view.language_change(QStringLiteral(UWB_QM_DIR "/ch.qm"));
    QCOMPARE(view.ui->label_7->text(), udpGroupCaption);
    QCOMPARE(view.ui->lineEdit->text(), QStringLiteral("9000"));
    QCOMPARE(view.ui->label_map->text(), QStringLiteral("floor.png"));

    // A field still holding its form text takes the translation.
    s_twrView fresh;
    QCOMPARE(testsupport::plainText(fresh.ui->label_map), QStringLiteral("未加载地图"));
    fresh.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    QCOMPARE(testsupport::plainText(fresh.ui->label_map), QStringLiteral("No map loaded"));
    fresh.language_change(QStringLiteral(UWB_QM_DIR "/ch.qm"));
    QCOMPARE(testsupport::plainText(fresh.ui->label_map), QStringLiteral("未加载地图"));
}

// With UWB_SHOT_DIR set, saves every page in both languages at the form's size, to look at.
void TestS_twrView::renderPages() {
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set UWB_SHOT_DIR to render the pages");
    QDir().mkpath(dir);
    // As the program looks: its style sheet and font substitutes.
    installFontSubstitutes();
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    for (const char* lang : {"ch", "en"}) {
        s_twrView view;
        view.language_change(QStringLiteral(UWB_QM_DIR "/") + QLatin1String(lang) + QStringLiteral(".qm"));
        view.resize(1426, 873);
        view.show();
        QVERIFY(testsupport::waitExposed(&view));
        for (int i = 0; i < view.ui->tabWidget->count(); ++i) {
            view.ui->tabWidget->setCurrentIndex(i);
            QTest::qWait(50);
            view.grab().save(QStringLiteral("%1/s_twr_%2_page%3.png").arg(dir, QLatin1String(lang)).arg(i));
        }
    }
    qApp->setStyleSheet(QString());
}

UWB_TEST_MAIN(TestS_twrView)
#include "tst_s_twrview.moc"
