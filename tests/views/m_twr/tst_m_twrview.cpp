// The TWR module view's window: its form, the serial link for the module product over a real
// pseudo-terminal into the view's frame routing, its settings files written at exit also when
// the view was never opened and read at construction whatever they hold, and the contents a
// language switch keeps.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>

#include "Console.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "m_twrView.h"
#include "FormChecks.h"
#include "testsupport.h"
#include "ui_m_twrView.h"

using testsupport::waitFor;

namespace {

// Product name given to the settings client's app_name. With it, showView treats the product as
// the module: the serial frame shows, the network frame hides and lineEdit_20 reads "TTL通信". Any
// other name, as in pagesAndOtherProducts, leaves the serial link alone.
const char kModule[] = "Dask模组:TWR应用";

// View that records every routed frame, in arrival order, and then hands it on unchanged.
// serialLinkIntoRouting can see what the decoder delivered without changing what the view does
// with it.
class ProbeView : public m_twrView {
public:
    QList<QByteArray> frames;

protected:
    void frameArrived(const CommunicationData_t& data, const QString& client) override {
        // QByteArray(buf, len) makes its own copy of exactly len bytes, so the record does not
        // depend on how long data.buf lives.
        frames << QByteArray(data.buf, data.len);
        // The base routing still runs, so the probe only observes.
        m_twrView::frameArrived(data, client);
    }
};


// First child of the root with the given tag. The result is a null element when the group is
// missing, which the isNull and attribute checks rely on.
QDomElement group(const QDomDocument& doc, const char* name) {
    return doc.documentElement().firstChildElement(QLatin1String(name));
}

// A file that cannot be opened gives an empty document. The following tag-name and group checks
// then fail instead of reading stale content.
QDomDocument readXml(const QString& path) {
    QDomDocument doc;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

} // namespace

// Every test builds its own view on fresh services and a fresh working directory, so settings
// written at one view's exit are not read by the next test.
class TestM_twrView : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every test function, and around every data row of the
    // form tests.
    void init();
    void cleanup();

    // The form, a test function per part of it (a view is built for every row).
    void formOutsideAndMapPages_data() { formRows(FormPart::OutsideAndMapPages); }
    void formOutsideAndMapPages() { formObject(); }
    void formWaveformConsoleAndDevicePages_data() { formRows(FormPart::WaveformConsoleAndDevicePages); }
    void formWaveformConsoleAndDevicePages() { formObject(); }
    void pagesAndOtherProducts();
    void serialLinkIntoRouting();
    void filesWrittenAtExitNeverShown();
    void hostileFilesGiveSaneValues();
    void languageSwitchKeepsContent();

private:
    // The widgets outside the pages with the 2D and 3D pages, and the other pages.
    enum class FormPart { OutsideAndMapPages, WaveformConsoleAndDevicePages };
    static void formRows(FormPart part);
    void formObject();

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestM_twrView::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    // The form's expected texts below are the Chinese ones ("TTL通信", the Chinese tab titles), so
    // the client language is fixed to Chinese before any view is built.
    m_services->client->global_para.language = QStringLiteral("Chinese");
}

void TestM_twrView::cleanup() {
    // Torn down in the reverse of init's order: services first, then the directory.
    m_services.reset();
    m_dir.reset();
}

// Both form _data functions share this one list. TablePart is given the requested part, and
// rows.part marks which section the following rows belong to.
void TestM_twrView::formRows(FormPart part) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("page"); // tab index, -1 outside the pages
    // Number range of spin boxes, sliders and progress bars; rows without one pass 0 and 0.
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    // Start value; combo boxes give their current index, tables their column count, and an empty
    // QVariant means no value to check.
    QTest::addColumn<QVariant>("value");
    testsupport::TablePart<FormPart> rows(part);
    // Defaults let widgets without range or value be listed by name, class and page alone.
    auto row = [&rows](const char* name, const char* cls, int page, double lo = 0, double hi = 0,
                       QVariant v = {}) {
        // The row's data tag doubles as the object name looked up in formObject.
        rows.newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << page << lo << hi << v;
    };
    rows.part(FormPart::OutsideAndMapPages);
    row("widget", "Title", -1);
    row("Menu_widget", "Menu", -1);
    row("Serial_frame", "QFrame", -1);
    row("Network_frame", "QFrame", -1);
    row("comboBox_2", "QComboBox", -1);
    row("pushButton_connect", "QPushButton", -1);
    row("pushButton_serial", "QPushButton", -1);
    // Page indices run 0 to 4 in tab order. -1 marks the title, menu and connection strip above
    // the tabs.
    row("graphicsView", "GraphicsView", 0);
    row("pushButton_showRect", "QPushButton", 0);
    row("pushButton_clearTrack", "QPushButton", 0);
    row("pushButton_ancAutoPos", "QPushButton", 0);
    row("frame_4", "QFrame", 0);
    row("stackedWidget_2", "QStackedWidget", 1);
    // spinBox_3DtrackNum: range 1 to 1000, starting at 100.
    row("spinBox_3DtrackNum", "QSpinBox", 1, 1, 1000, 100);
    row("doubleSpinBox_11", "QDoubleSpinBox", 1, -1000, 1000, 0.0);
    row("doubleSpinBox_16", "QDoubleSpinBox", 1, -1000, 1000, 5.0);
    row("Slider_3Dscale", "QSlider", 1, 10, 500, 120);
    row("SpinBox_3DverAngle", "QSpinBox", 1, -180, 180, 0);
    row("SpinBox_3DhorAngle", "QSpinBox", 1, -180, 180, 5);
    row("ComboBox_3Dtheme", "QComboBox", 1, 0, 0, 0);
    rows.part(FormPart::WaveformConsoleAndDevicePages);
    row("spinBox_4", "QSpinBox", 2, 0, 99, 0);
    row("widget_CH1", "WidgetPlot2D", 2);
    row("tableWidget_anchTable", "QTableWidget", 3, 0, 0, 4);
    row("tableWidget_tagTable", "QTableWidget", 3, 0, 0, 25);
    row("label_map", "QLabel", 3, 0, 0, QStringLiteral("未加载地图"));
    row("comboBox", "QComboBox", 3, 0, 0, 0);
    row("comboBox_8", "QComboBox", 3, 0, 0, 0);
    row("lineEdit_thirdIP", "QLineEdit", 3, 0, 0, QString());
    row("comboBox_10", "QComboBox", 4, 0, 0, 0);
    row("spinBox_7", "QSpinBox", 4, -1, 99999, -1);
    row("lineEdit_16", "QLineEdit", 4, 0, 0, QStringLiteral("1111"));
    row("spinBox_10", "QSpinBox", 4, 2, 256, 10);
    row("spinBox_9", "QSpinBox", 4, 0, 65535, 3070);
    row("spinBox_14", "QSpinBox", 4, 0, 120, 120);
    row("comboBox_11", "QComboBox", 4, 0, 0, 0);
    row("lineEdit_20", "QLineEdit", 4, 0, 0, QStringLiteral("TTL通信"));
    row("progressBar_3", "QProgressBar", 4, 0, 100, 0);
}

// Runs once per row on a new view, so each lookup sees the form exactly as built.
void TestM_twrView::formObject() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QVariant, value);
    m_twrView view;
    view.ensureForm(); // the widgets are made when the view is first reached
    QWidget* w = view.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // metaObject gives the most derived class, so promoted widgets must report their own class
    // (GraphicsView, Title, Menu), not QWidget.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    int onPage = -1;
    // Tests every tab page; a widget that lies under none of them keeps -1.
    for (int i = 0; i < view.ui->tabWidget->count(); ++i)
        if (view.ui->tabWidget->widget(i)->isAncestorOf(w))
            onPage = i;
    QCOMPARE(onPage, page);
    // checkField compares the row's range and start value with the widget, whatever its kind.
    QVERIFY2(testsupport::checkField(w, minimum, maximum, value), qPrintable(name));
}

// Five pages, the console page shown until the view opens on page 0; another product leaves the
// serial link alone.
void TestM_twrView::pagesAndOtherProducts() {
    m_twrView view;
    // The view shows five tabs, the last being the Dask module device page.
    QCOMPARE(view.ui->tabWidget->count(), 5);
    QCOMPARE(view.ui->tabWidget->tabText(4), QStringLiteral("设备配置(Dask模组)"));
    // Before showView the current tab is index 3.
    QCOMPARE(view.ui->tabWidget->currentIndex(), 3);
    // A product other than kModule.
    m_services->client->global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
    // A distinctive baud rate, so any change made by showView would show up in the final
    // comparison.
    m_services->console->m_baudRate = 460800;
    view.showView();
    QCOMPARE(view.ui->tabWidget->currentIndex(), 0);
    // On this product frame_4 stays hidden.
    QVERIFY(view.ui->frame_4->isHidden());
    // No serial ports are listed for this product.
    QCOMPARE(view.ui->comboBox_2->count(), 0);
    // Compared as unsigned because m_baudRate holds an unsigned value.
    QCOMPARE(m_services->console->m_baudRate, 460800u);
}

void TestM_twrView::serialLinkIntoRouting() {
    // A real pseudo-terminal pair. The view opens the slave end as if it were a serial port, and
    // the test writes device bytes into the master end.
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    LocClient* client = m_services->client;
    // Makes the slave path one of the port names, so it can be chosen in comboBox_2.
    client->_serialtool->addPortName(pty.slavePath());
    client->global_para.app_name = QString::fromUtf8(kModule);
    ProbeView view;
    view.showView();
    // With kModule the serial frame is offered and the network frame is not.
    QVERIFY(!view.ui->Serial_frame->isHidden());
    QVERIFY(view.ui->Network_frame->isHidden());
    QCOMPARE(view.ui->lineEdit_20->text(), QStringLiteral("TTL通信"));
    // Picks the slave path in comboBox_2 and presses connect, succeeding once the link is open.
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty.slavePath()));
    // While connected, the port choice is locked.
    QVERIFY(!view.ui->comboBox_2->isEnabled());

    // Two frames in one chunk, then one split over three; the largest frame the decoder takes.
    const QByteArray a = devsim::deviceFrame(Cmd_Type_uwb_anccfg, 7, QByteArray("getver 1 2\r\n"));
    // Payload of 1024 - 23 = 1001 bytes; with this frame's 23 bytes of framing the whole frame is
    // exactly 1024 bytes, as the next line checks.
    const QByteArray big = devsim::deviceFrame(Cmd_Type_uwb_tagcfg, 7, QByteArray(1024 - 23, 'x'));
    QCOMPARE(big.size(), 1024);
    // Both copies of a go in one write, so the decoder must split one read into two frames.
    QVERIFY(pty.write(a + a));
    QVERIFY(waitFor([&] { return view.frames.size() == 2; }));
    // The large frame arrives in three pieces of 100, 500 and 1024 - 600 = 424 bytes. The waits
    // give the event loop time, so the pieces are likely read apart and the decoder must join
    // them.
    QVERIFY(pty.write(big.left(100)));
    QTest::qWait(20);
    QVERIFY(pty.write(big.mid(100, 500)));
    QTest::qWait(20);
    QVERIFY(pty.write(big.mid(600)));
    // A third frame only after the last piece, so it counts as a frame only if the pieces were
    // joined.
    QVERIFY(waitFor([&] { return view.frames.size() == 3; }));
    // value() returns an empty array for a missing index, so a short list fails the comparison
    // instead of asserting.
    QCOMPARE(view.frames.value(0), a);
    QCOMPARE(view.frames.value(2), big);
}

// A view that was never opened still writes its base and anchor files at exit, in ./config/mtwr,
// and never the tag file.
void TestM_twrView::filesWrittenAtExitNeverShown() {
    { m_twrView view; }
    const QDomDocument base = readXml(QStringLiteral("config/mtwr/BasePara_Config.xml"));
    QCOMPARE(base.documentElement().tagName(), QStringLiteral("config"));
    // The base file must hold all seven setting groups under its config root.
    for (const char* name : {"map", "grid", "Coordinate", "origin", "track", "show", "arithmetic"})
        QVERIFY2(!group(base, name).isNull(), name);
    const QDomDocument anchors = readXml(QStringLiteral("config/mtwr/AnchPara_Config.xml"));
    // The anchor file holds ten anc entries.
    QCOMPARE(anchors.documentElement().elementsByTagName(QStringLiteral("anc")).count(), 10);
    QVERIFY(!QFile::exists(QStringLiteral("config/mtwr/TagPara_Config.xml")));
}

// Hostile values in the user's file: the view opens with sane values, the map gets a usable
// grid, and the values that were stored are written back as they were.
void TestM_twrView::hostileFilesGiveSaneValues() {
    // The directory and the user's file exist before the view is constructed, so construction
    // reads this content instead of defaults.
    QDir().mkpath(QStringLiteral("config/mtwr"));
    QFile f(QStringLiteral("config/mtwr/BasePara_Config.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Grid height "nan", grid width -5, track count -7, x coordinate "inf", and an unknown group
    // "mine" that the view does not use.
    f.write("<config><grid Grid_H=\"nan\" Grid_W=\"-5\" Grid_Show=\"1\"/>"
            "<track TrackNum=\"-7\" TrackShow=\"1\"/><Coordinate Coord_X=\"inf\" Coord_Show=\"1\"/>"
            "<mine keep=\"yes\"/></config>");
    f.close();
    {
        m_twrView view;
        // "nan" must not reach the stored grid height.
        QVERIFY(std::isfinite(view.m_grid_height));
        QVERIFY(std::isfinite(view.m_coord_x));
        // The graphics view gets a non-negative grid width from the -5, and a finite height.
        QVERIFY(view.ui->graphicsView->m_grid_width >= 0);
        QVERIFY(std::isfinite(view.ui->graphicsView->m_grid_height));
        // A stored track count of -7 gives a track ring of length 0.
        QCOMPARE(twrTrackRingLength(view.m_track_num), 0);
        // Flags that are valid are still read: TrackShow="1" comes through as true.
        QVERIFY(view.m_track_show);
    }
    // Read after the view's scope, so this is the file the view rewrote at exit.
    const QDomDocument saved = readXml(QStringLiteral("config/mtwr/BasePara_Config.xml"));
    // The stored "-7" goes back out as stored, not as the value the view clamped for its own use.
    QCOMPARE(group(saved, "track").attribute(QStringLiteral("TrackNum")), QStringLiteral("-7"));
    // A group the view does not know survives the rewrite with its attribute.
    QCOMPARE(group(saved, "mine").attribute(QStringLiteral("keep")), QStringLiteral("yes"));
}

void TestM_twrView::languageSwitchKeepsContent() {
    m_services->client->global_para.app_name = QString::fromUtf8(kModule);
    m_twrView view;
    // showView fills lineEdit_20 with the link kind before the user edits below.
    view.showView();
    // Texts set as a user would; a language switch must not reset them to the form's defaults.
    view.ui->lineEdit_16->setText(QStringLiteral("ABCD"));
    view.ui->label_map->setText(QStringLiteral("hall.png"));
    // Chinese caption of the first tab, kept to check that switching back restores it exactly.
    const QString caption = view.ui->tabWidget->tabText(0);
    // Loads the English translation from the directory given by UWB_QM_DIR.
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    // The caption changes, so the English file was applied.
    QVERIFY(view.ui->tabWidget->tabText(0) != caption);
    QCOMPARE(view.ui->lineEdit_16->text(), QStringLiteral("ABCD"));
    QCOMPARE(view.ui->label_map->text(), QStringLiteral("hall.png"));
    // The link kind was set by the view, not typed: it still holds the form's text, which follows.
    QCOMPARE(view.ui->lineEdit_20->text(), QStringLiteral("TTL serial"));
    // Back to Chinese: the caption returns, the edited line stays "ABCD", and the link kind
    // follows the language back to "TTL通信".
    view.language_change(QStringLiteral(UWB_QM_DIR "/ch.qm"));
    QCOMPARE(view.ui->tabWidget->tabText(0), caption);
    QCOMPARE(view.ui->lineEdit_16->text(), QStringLiteral("ABCD"));
    QCOMPARE(view.ui->lineEdit_20->text(), QStringLiteral("TTL通信"));
}

UWB_TEST_MAIN(TestM_twrView)
#include "tst_m_twrview.moc"
