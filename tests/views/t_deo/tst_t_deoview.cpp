// The DEO view: its form (object names, kinds, ranges and start values the code relies on), the
// pages per product and protocol, the position reports shown as device rows and distance
// circles, the display settings and their file, the reply parser, and, end to end with the
// simulated DEO device over a real pseudo-terminal, the reports and the settings commands.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>

#include <memory>

#include "AppFonts.h"
#include "CMessageBox.h"
#include "CmdQueue.h"
#include "Console.h"
#include "DeoDeviceSim.h"
#include "DeviceSim.h"
#include "DeviceTiming.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "QueueChecks.h"
#include "ReplayClock.h"
#include "ReplayedAnswers.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "UserEdits.h"
#include "t_deoView.h"
#include "testsupport.h"
#include "ui_t_deoView.h"

using testsupport::waitFor;

// Registers the peer list with the meta-type system so it can travel inside a QVariant.
Q_DECLARE_METATYPE(QVector<devsim::DeoPeer>)
// The tag distances (alarm, warning) a device holds at each read.
using TagDistances = QList<QPair<double, double>>;
// Lets QTest::addColumn and QFETCH carry a list of tag distance pairs in tagPageKeepsTagDistances.
Q_DECLARE_METATYPE(TagDistances)

namespace {

// The product text that t_deoView reads from global_para.app_name. kBoard and kVarn get the
// ordinary page set; kHigh gets the high-rate page (see pageSet).
const char kBoard[] = "DEO系列:Kestro系列(开发板)";
const char kHigh[] = "DEO系列:Kestro系列(高性能产品)";
const char kVarn[] = "DEO系列:Varn系列(消费级产品)";
// Source address of every frame that fullReport and reply build, and the address of the simulator
// in DeoRig. keptValuesStayWithTheirDevice uses kDevice + 1 for a second device on the same link.
const uint64_t kDevice = 0x0102030405060708ULL;

// Tab titles in tab order, so whole page sets can be compared as one list.
QStringList tabTitles(const QTabWidget* tabs) {
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

// Returns the object name of the tab page that contains w. Widgets outside every page, such as the
// title bar and the serial frame, give an empty string, which formRows expects for them.
QString pageOf(QWidget* w, QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(w))
            return tabs->widget(i)->objectName();
    }
    return QString();
}

// Labels may hold rich text. Converting through a document fragment removes the markup so only the
// visible words are compared.
QString plain(const QLabel* label) { return QTextDocumentFragment::fromHtml(label->text()).toPlainText(); }

// A full position report framed as the device sends it, with frame type Cmd_Type_uwb_position,
// source kDevice and the peers' entries as payload.
QByteArray fullReport(const QVector<devsim::DeoPeer>& peers) {
    return devsim::deviceFrame(Cmd_Type_uwb_position, kDevice, devsim::deoFullReport(peers));
}

// A reply frame carrying plain text. In these tests frame type 2 (Cmd_Type_uwb_anccfg) goes to the
// anchor page and type 3 to the tag page, unless the product is kHigh.
QByteArray reply(uint8_t type, const QByteArray& text) { return devsim::deviceFrame(type, kDevice, text); }

// The slot and the device id are the same, so a full report places the peer in the slot its id
// names. Defaults are 3.7 V and charge state 2.
devsim::DeoPeer peer(int slot, double distance, int type = 0, int mode = 0, double battery = 3.7, int charge = 2) {
    devsim::DeoPeer p;
    p.slot = slot;
    p.devId = slot;
    p.distance = distance;
    p.devType = type;
    p.devMode = mode;
    p.battery = battery;
    p.chargeState = charge;
    return p;
}

// The scene's distance circles (every ellipse), by radius.
QList<double> circleRadii(QGraphicsScene* scene) {
    QList<double> radii;
    for (QGraphicsItem* item : scene->items()) {
        if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item))
            radii << e->rect().width() / 2;
    }
    std::sort(radii.begin(), radii.end());
    return radii;
}

QStringList rowTexts(QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < 6; ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// What a settings control holds, in the form the reply table names it.
QVariant valueOf(QWidget* w) {
    // A widget of any other kind gives an invalid QVariant, whose string is empty, so comparing it
    // with a non-empty expected text fails.
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->value();
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        return dspin->value();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return QVariant();
}

// The simulated device on the master side of a pseudo-terminal.
struct DeoRig {
    // openPair can return null. The constructor then returns early, device stays null, and
    // isValid() lets each test fail at once instead of dereferencing it.
    std::unique_ptr<devsim::PtyLink> link{devsim::PtyLink::openPair()};
    std::unique_ptr<devsim::DeviceSim> sim;
    devsim::DeoDeviceRole* device = nullptr;
    explicit DeoRig(devsim::DeoDeviceRole::Kind kind = devsim::DeoDeviceRole::Anchor) {
        if (!link)
            return;
        // The simulator serves the master end of the link. The view connects to the slave end by
        // its path (see openConnected).
        sim = std::make_unique<devsim::DeviceSim>(link.get(), kDevice);
        device = sim->addRole(std::make_unique<devsim::DeoDeviceRole>(kind));
    }
    bool isValid() const { return device != nullptr; }
};

// A device whose values the anchor page cannot all show as they are.
devsim::DeoSettings beyondTheFields() {
    // Each value lies beyond what its anchor field can show. A read shows 255, 50, 99.99, 3.46 and
    // 65536, yet a write must send 300, 30, 150, 3.456 and 70000 unchanged.
    devsim::DeoSettings s;
    s.id = 300;           // above the id field's 255
    s.cap = 30;           // no item of the capacity list
    s.pa = 2;
    s.ancAlarm = 150.0;   // above the distance fields' 99.99
    s.tagAlarm = 3.456;   // more decimals than the field shows
    s.alarmType = 3;
    s.vanishTime = 70000; // above the field's 65536
    s.antennaDelay = 70000;
    return s;
}

// A settings page by the name the rows give it ("anchor", "tag", "high-rate"): the product that
// shows it, its buttons' suffix and its tip line.
struct DeoPage {
    const char* product;
    QString suffix;
    QString tip;
};

// Any name other than "tag" or "high-rate", including "anchor", gives the board product's anchor
// page, whose buttons have no suffix.
DeoPage deoPage(const QString& name) {
    if (name == QLatin1String("tag"))
        return {kVarn, QStringLiteral("_4"), QStringLiteral("lineEdit_12")};
    if (name == QLatin1String("high-rate"))
        return {kHigh, QStringLiteral("_6"), QStringLiteral("lineEdit_31")};
    return {kBoard, QString(), QStringLiteral("lineEdit_6")};
}

// QFETCH here reads the running test's current data row. This helper only works inside a
// data-driven test function whose data has a "page" column.
QString rowPageName() {
    QFETCH(QString, page);
    return page;
}

// Like rowPageName, this needs a "kind" column in the running test's data.
int rowDeviceKind() {
    QFETCH(int, kind);
    return kind;
}

// The page of the data row's "page" column, with a simulated device of its "kind" to connect.
struct RowPage {
    // Members are initialised in declaration order: the name is read first, then the page is
    // chosen from it, then a rig is built of the row's kind. So a RowPage can only be made inside
    // a data-driven test function.
    QString name = rowPageName();
    DeoPage page = deoPage(name);
    DeoRig rig{devsim::DeoDeviceRole::Kind(rowDeviceKind())};

    // Clicks the page's button of that name (its suffix added).
    void press(QWidget& view, const char* button) const {
        // Button names follow a pattern of base name plus suffix: "pushButton_read" with "_4" is
        // the tag page's read button, and with "_6" the high-rate page's.
        QTest::mouseClick(view.findChild<QPushButton*>(QLatin1String(button) + page.suffix), Qt::LeftButton);
    }
};

// The set commands that put a device off the pages' defaults in every value a write carries,
// those without a field (role, power, the motion thresholds) included, its distances and voltage
// with seven significant digits; the role as given.
QList<QByteArray> offTheDefaults(int role) {
    // Applied in order to a simulated device through DeoDeviceRole::apply, these commands move it
    // away from the defaults in every value a write carries. writeBackExactly then requires a read
    // followed by a write to leave the device exactly as these commands set it.
    return {"setcfg 17 " + QByteArray::number(role) + " 25 2a5 0 13",
            "setalarm 0 12.34568 3.333333 3.123457 45.67891 0 777", "setAntD 17000",
            "settag 50 150 5 0 3.123457 0 1234 4321"};
}

// Frame-log lines of the view's debug logs, for replay.
QString onlyFile(const QString& pattern) {
    // Returns a path only when exactly one file matches. No match and several matches both give an
    // empty string, which the callers treat as no log.
    const QStringList files = QDir(QStringLiteral("Logs")).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? QStringLiteral("Logs/") + files.first() : QString();
}

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after a final newline, so the size is the number of
    // lines written. A file that cannot be opened gives an empty list.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestT_deoView : public QObject {
    Q_OBJECT

private slots:
    // Each test function gets a fresh working directory and a fresh set of services, with Chinese
    // as the language and kBoard as the product. Tests change both before building their view.
    void init();
    void cleanup();

    // The form, a test function per part of it (a view is built for every row).
    void formOutsideTheSettings_data() { formRows(FormPart::OutsideTheSettings); }
    void formOutsideTheSettings() { formObject(); }
    void formAnchorSettings_data() { formRows(FormPart::AnchorSettings); }
    void formAnchorSettings() { formObject(); }
    void formTagSettings_data() { formRows(FormPart::TagSettings); }
    void formTagSettings() { formObject(); }
    void formHighRateSettings_data() { formRows(FormPart::HighRateSettings); }
    void formHighRateSettings() { formObject(); }
    void formFrame();
    void pageSet_data();
    void pageSet();
    void reportBeforeOpening();
    void reportedSlot_data();
    void reportedSlot();
    void circlesResizedKeptAndCleared();
    void nameDisplaySwitch();
    void displayButtons();
    void configFile_data();
    void configFile();
    void unknownFrameLineBounded();
    void oldProtocolDecodesNothing();
    // The replies, a test function per kind (a view is built for every row).
    void configurationAndVersionReplies_data() { replyRows(Replies::ConfigurationAndVersion); }
    void configurationAndVersionReplies() { replies(); }
    void alarmTagAndAntennaReplies_data() { replyRows(Replies::AlarmTagAndAntenna); }
    void alarmTagAndAntennaReplies() { replies(); }
    void unreadableReplies_data() { replyRows(Replies::Unreadable); }
    void unreadableReplies() { replies(); }

    void reportsOverSerial();
    void highRateStreamAndReplay();
    void anchorReadAndWrite();
    void tagAndHighRateWrites_data();
    void tagAndHighRateWrites();
    void readChangeWriteKeepsUntouchedValues();
    void tagPageKeepsTagDistances_data();
    void tagPageKeepsTagDistances();
    void userEditsGoOut_data();
    void userEditsGoOut();
    void unreadableReplyFailsBatch_data();
    void unreadableReplyFailsBatch();
    void writeBackExactly_data();
    void writeBackExactly();
    void keptValuesStayWithTheirDevice_data();
    void keptValuesStayWithTheirDevice();
    void replayedRepliesAnswerNothing_data();
    void replayedRepliesAnswerNothing();
    void otherLetterCaseFailsTheBatch_data();
    void otherLetterCaseFailsTheBatch();
    void unansweredCommandFailsBatch();
    void writeWhileAnAnswerIsOnItsWay_data();
    void writeWhileAnAnswerIsOnItsWay();
    void saveAndRestoreDirect();
    void renderPages();

private:
    enum class FormPart { OutsideTheSettings, AnchorSettings, TagSettings, HighRateSettings };
    static void formRows(FormPart part);
    void formObject();
    enum class Replies { ConfigurationAndVersion, AlarmTagAndAntenna, Unreadable };
    static void replyRows(Replies kind);
    void replies();

    // Opens a view for the product and protocol with the device's port connected.
    void openConnected(t_deoView& view, DeoRig& rig, const char* product, bool newVersion = true);

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestT_deoView::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.language = QStringLiteral("Chinese");
    m_services->client->global_para.app_name = QString::fromUtf8(kBoard);
}

// Closes any message box a view left open, then tears down in the reverse order of init: services
// first, then the working directory.
void TestT_deoView::cleanup() {
    testsupport::ViewCase::closeMessageBoxes();
    m_services.reset();
    m_dir.reset();
}

// Sets product and protocol before showView, which builds the page set from them. The
// pseudo-terminal's path is registered with the serial tool so the port combo can offer it. A
// connected port leaves comboBox_2 disabled.
void TestT_deoView::openConnected(t_deoView& view, DeoRig& rig, const char* product, bool newVersion) {
    LocClient* client = m_services->client;
    client->global_para.app_name = QString::fromUtf8(product);
    client->global_para.adp_newVersion = newVersion;
    client->_serialtool->addPortName(rig.link->slavePath());
    view.showView();
    const int port = view.ui->comboBox_2->findText(rig.link->slavePath());
    QVERIFY(port >= 0);
    view.ui->comboBox_2->setCurrentIndex(port);
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Connected);
    QVERIFY(!view.ui->comboBox_2->isEnabled());
}

// --- Form -----------------------------------------------------------------------------------------

void TestT_deoView::formRows(FormPart part) {
    // Columns: object name, class name, name of the page that holds it (empty outside the tabs),
    // range for spin boxes and bars, start value, and whether it is enabled. The start value is an
    // index for combos, a column count for tables, and the shown value otherwise.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("page");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("enabled");
    // rows.part marks which part the following rows belong to. Each _data function passes in its
    // own part, so one table of rows serves all four form tests.
    testsupport::TablePart<FormPart> rows(part);
    // Rows without a value leave it invalid. formObject checks a combo's index only when the value
    // is valid, so buttons and views that use the defaults get only the class, page and enabled
    // checks.
    auto row = [&rows](const char* name, const char* cls, const char* page, double lo = 0, double hi = 0,
                       QVariant value = QVariant(), bool enabled = true) {
        rows.newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                          << QString::fromLatin1(page) << lo << hi << value << enabled;
    };
    rows.part(FormPart::OutsideTheSettings);
    row("widget", "Title", "");
    row("Menu_widget", "Menu", "");
    row("Serial_frame", "QFrame", "");
    // Before the view is shown, no port is listed, so the port combo starts at index -1.
    row("comboBox_2", "QComboBox", "", 0, 0, -1);
    row("pushButton_connect", "QPushButton", "");
    row("pushButton_serial", "QPushButton", "");
    // Distance map.
    row("graphicsView", "GraphicsView", "tabWidgetPage");
    row("pushButton_showRect", "QPushButton", "tabWidgetPage");
    row("pushButton_clearTrack", "QPushButton", "tabWidgetPage");
    // Console.
    row("doubleSpinBox_7", "QDoubleSpinBox", "tab_2", 0, 1000, 10.0);
    row("checkBox_10", "QCheckBox", "tab_2", 0, 0, true);
    // The anchor-icon box starts checked but disabled; formFrame checks its disabled image.
    row("checkBox", "QCheckBox", "tab_2", 0, 0, true, false);
    row("checkBox_3", "QCheckBox", "tab_2", 0, 0, true);
    row("doubleSpinBox_9", "QDoubleSpinBox", "tab_2", 0, 1000, 0.0);
    row("doubleSpinBox_10", "QDoubleSpinBox", "tab_2", 0, 1000, 0.0);
    row("checkBox_12", "QCheckBox", "tab_2", 0, 0, true);
    row("pushButton_coord", "QPushButton", "tab_2");
    row("pushButton_show", "QPushButton", "tab_2");
    row("pushButton_grid", "QPushButton", "tab_2");
    // The device table has seven columns; pageSet checks that column 6 is hidden.
    row("tableWidget_tagTable", "QTableWidget", "tab_2", 0, 0, 7);
    // Anchor settings.
    rows.part(FormPart::AnchorSettings);
    // The id field starts at its minimum -1. A write made before any read sends "-1" (see
    // tagAndHighRateWrites).
    row("spinBox_7", "QSpinBox", "tabPage_newSetting", -1, 255, -1);
    // The role combo is disabled, so the user cannot set the role. A write still sends a role (see
    // keptValuesStayWithTheirDevice).
    row("comboBox_7", "QComboBox", "tabPage_newSetting", 0, 0, 0, false);
    row("comboBox_3", "QComboBox", "tabPage_newSetting", 0, 0, 0);
    row("lineEdit_15", "QLineEdit", "tabPage_newSetting", 0, 0, QStringLiteral("1111"));
    row("doubleSpinBox_12", "QDoubleSpinBox", "tabPage_newSetting", 0, 33.5, 33.5, false);
    row("checkBox_20", "QCheckBox", "tabPage_newSetting", 0, 0, true);
    row("doubleSpinBox_22", "QDoubleSpinBox", "tabPage_newSetting", 0, 99.99, 3.0);
    row("doubleSpinBox_20", "QDoubleSpinBox", "tabPage_newSetting", 0, 99.99, 5.0);
    row("doubleSpinBox_16", "QDoubleSpinBox", "tabPage_newSetting", 0, 99.99, 3.0);
    row("doubleSpinBox_11", "QDoubleSpinBox", "tabPage_newSetting", 0, 99.99, 5.0);
    row("checkBox_22", "QCheckBox", "tabPage_newSetting", 0, 0, true);
    row("checkBox_25", "QCheckBox", "tabPage_newSetting", 0, 0, true);
    // These two defaults appear verbatim in a write made before any read: vanish time 1000 in
    // setalarm and antenna delay 16336 in setAntD.
    row("spinBox_10", "QSpinBox", "tabPage_newSetting", 0, 65536, 1000);
    row("spinBox_9", "QSpinBox", "tabPage_newSetting", 0, 65536, 16336);
    row("lineEdit_2", "QLineEdit", "tabPage_newSetting", 0, 0, QString());
    row("lineEdit_3", "QLineEdit", "tabPage_newSetting", 0, 0, QString());
    row("lineEdit_7", "QLineEdit", "tabPage_newSetting", 0, 0, QStringLiteral("TTL通信"), false);
    row("lineEdit_6", "QLineEdit", "tabPage_newSetting", 0, 0, QString());
    // A read of four commands moves this bar through 25, 50, 75 and 100 (see anchorReadAndWrite).
    row("progressBar_2", "QProgressBar", "tabPage_newSetting", 0, 100, 0);
    row("tableWidget_tagTable_2", "QTableWidget", "tabPage_newSetting", 0, 0, 0);
    // Tag settings.
    rows.part(FormPart::TagSettings);
    row("spinBox_8", "QSpinBox", "tab", -1, 255, -1);
    row("comboBox_8", "QComboBox", "tab", 0, 0, 0, false);
    row("comboBox_4", "QComboBox", "tab", 0, 0, 0);
    row("lineEdit_17", "QLineEdit", "tab", 0, 0, QStringLiteral("1111"));
    row("doubleSpinBox_15", "QDoubleSpinBox", "tab", 0, 33.5, 33.5, false);
    row("checkBox_21", "QCheckBox", "tab", 0, 0, true);
    row("doubleSpinBox_14", "QDoubleSpinBox", "tab", 0, 99.99, 3.0);
    row("doubleSpinBox_13", "QDoubleSpinBox", "tab", 0, 99.99, 5.0);
    // The tag alarm and warning distances are disabled and show 0.00 until a tag reports them (see
    // tagPageKeepsTagDistances).
    row("doubleSpinBox_17", "QDoubleSpinBox", "tab", 0, 99.99, 0.0, false);
    row("doubleSpinBox_18", "QDoubleSpinBox", "tab", 0, 99.99, 0.0, false);
    row("checkBox_27", "QCheckBox", "tab", 0, 0, true);
    row("checkBox_26", "QCheckBox", "tab", 0, 0, true);
    row("spinBox_19", "QSpinBox", "tab", 0, 65536, 1000);
    row("lineEdit_24", "QLineEdit", "tab", 0, 0, QString(), false);
    // The battery alarm default of 3.5 and the two defaults below, 1500 and 5000, go out in the
    // default settag command.
    row("doubleSpinBox_8", "QDoubleSpinBox", "tab", 0, 5, 3.5);
    row("checkBox_24", "QCheckBox", "tab", 0, 0, true);
    row("checkBox_28", "QCheckBox", "tab", 0, 0, true);
    row("spinBox_20", "QSpinBox", "tab", 0, 65536, 1500);
    row("spinBox_21", "QSpinBox", "tab", 0, 65536, 5000);
    row("lineEdit_16", "QLineEdit", "tab", 0, 0, QString());
    row("lineEdit_18", "QLineEdit", "tab", 0, 0, QString());
    row("lineEdit_13", "QLineEdit", "tab", 0, 0, QStringLiteral("TTL通信"), false);
    row("lineEdit_12", "QLineEdit", "tab", 0, 0, QString());
    row("progressBar_6", "QProgressBar", "tab", 0, 100, 0);
    row("tableWidget_tagTable_4", "QTableWidget", "tab", 0, 0, 0);
    // High-rate settings.
    rows.part(FormPart::HighRateSettings);
    row("spinBox_18", "QSpinBox", "tab_3", -1, 255, -1);
    row("comboBox_14", "QComboBox", "tab_3", 0, 0, 0, false);
    row("comboBox_13", "QComboBox", "tab_3", 0, 0, 0);
    row("lineEdit_33", "QLineEdit", "tab_3", 0, 0, QStringLiteral("1111"));
    row("doubleSpinBox_40", "QDoubleSpinBox", "tab_3", 0, 33.5, 33.5, false);
    row("checkBox_39", "QCheckBox", "tab_3", 0, 0, true);
    // The high-rate page's own antenna delay default, sent as "setAntD 3454" before any read.
    row("spinBox_25", "QSpinBox", "tab_3", 0, 65536, 3454);
    row("lineEdit_29", "QLineEdit", "tab_3", 0, 0, QString());
    row("lineEdit_30", "QLineEdit", "tab_3", 0, 0, QString());
    row("lineEdit_32", "QLineEdit", "tab_3", 0, 0, QStringLiteral("TTL通信"), false);
    row("lineEdit_31", "QLineEdit", "tab_3", 0, 0, QString());
    row("progressBar_5", "QProgressBar", "tab_3", 0, 100, 0);
    row("tableWidget_tagTable_7", "QTableWidget", "tab_3", 0, 0, 0);
}

// Builds a fresh view for each row. The cast chain picks one branch by widget kind; a combo with
// an invalid value, or any other widget kind, gets only the checks made before the chain.
void TestT_deoView::formObject() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, page);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QVariant, value);
    QFETCH(bool, enabled);
    t_deoView view;
    view.ensureForm(); // the widgets are made when the view is first reached
    QWidget* w = view.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(pageOf(w, view.ui->tabWidget), page);
    QCOMPARE(w->isEnabled(), enabled);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QCOMPARE(double(spin->minimum()), minimum);
        QCOMPARE(double(spin->maximum()), maximum);
        QCOMPARE(spin->value(), value.toInt());
        // An empty special text means the -1 minimum shows as the number -1 rather than a
        // replacement word.
        QVERIFY(spin->specialValueText().isEmpty());
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        QCOMPARE(dspin->minimum(), minimum);
        QCOMPARE(dspin->maximum(), maximum);
        QCOMPARE(dspin->value(), value.toDouble());
        QCOMPARE(dspin->decimals(), 2);
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        QCOMPARE(bar->value(), value.toInt());
        QCOMPARE(bar->alignment(), Qt::AlignCenter);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(check->isChecked(), value.toBool());
        QVERIFY(check->text().isEmpty());
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && value.isValid()) {
        QCOMPARE(combo->currentIndex(), value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QCOMPARE(edit->text(), value.toString());
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        QCOMPARE(table->columnCount(), value.toInt());
        QCOMPARE(table->rowCount(), 0);
    }
}

// The frame around the pages: window, top bar, tabs, combo items, group boxes, style details.
void TestT_deoView::formFrame() {
    t_deoView view;
    view.ensureForm(); // the widgets are made when the view is first reached
    QCOMPARE(view.size(), QSize(1108, 825));
    QVERIFY(view.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(view.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(view.ui->widget->height(), 35);
    QCOMPARE(view.ui->tabWidget->count(), 5);
    // Before showView the fourth tab is current. pageSet shows that opening the view switches to
    // tab 0.
    QCOMPARE(view.ui->tabWidget->currentIndex(), 3);
    QCOMPARE(tabTitles(view.ui->tabWidget),
             (QStringList{"距离显示(2D)", "控制台配置", "基站配置(新)", "标签配置(新)", "设备配置(高速率)"}));
    // Constructing the view does not show it; only showView does.
    QVERIFY(view.isHidden());

    const auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    const QStringList capacities{"10", "25", "50", "100"};
    const QStringList roles{"未设置", "标签", "基站"};
    QCOMPARE(items(view.ui->comboBox_3), capacities);
    QCOMPARE(items(view.ui->comboBox_4), capacities);
    QCOMPARE(items(view.ui->comboBox_13), QStringList{"20"});
    QCOMPARE(items(view.ui->comboBox_7), roles);
    QCOMPARE(items(view.ui->comboBox_8), roles);
    QCOMPARE(items(view.ui->comboBox_14), roles);

    // Seventeen group boxes, 320 wide, bold 11 pt.
    const QList<QGroupBox*> groups = view.findChildren<QGroupBox*>();
    // The group boxes share one fixed width, so the settings pages line up.
    QCOMPARE(groups.size(), 17);
    for (QGroupBox* g : groups) {
        QCOMPARE(g->minimumWidth(), 320);
        QCOMPARE(g->maximumWidth(), 320);
        QVERIFY(g->font().bold());
        QCOMPARE(g->font().pointSize(), 11);
    }
    // Thirteen check boxes, all ticked; the disabled anchor-icon box has the disabled image.
    const QList<QCheckBox*> checks = view.findChildren<QCheckBox*>();
    QCOMPARE(checks.size(), 13);
    for (QCheckBox* c : checks)
        QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    // Only the disabled anchor-icon box uses the disabled image; the enabled origin box does not.
    QVERIFY(view.ui->checkBox->styleSheet().contains(QStringLiteral("checkbox_unenable.png")));
    QVERIFY(!view.ui->checkBox_10->styleSheet().contains(QStringLiteral("checkbox_unenable.png")));
    // The device table: 7 columns, headers still empty, no vertical header.
    QTableWidget* table = view.ui->tableWidget_tagTable;
    // Passes whether the vertical header is hidden or was never made visible.
    QVERIFY(!table->verticalHeader()->isVisible() || table->verticalHeader()->isHidden());
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 30);
    QCOMPARE(table->horizontalHeader()->minimumSectionSize(), 25);
    for (QTableWidget* t : {view.ui->tableWidget_tagTable_2, view.ui->tableWidget_tagTable_4,
                            view.ui->tableWidget_tagTable_7}) {
        QVERIFY(t->horizontalHeader()->isHidden());
        QVERIFY(t->verticalHeader()->isHidden());
    }
    QCOMPARE(plain(view.ui->label_39), QStringLiteral("报警类型(靠近)："));
    QCOMPARE(view.ui->pushButton_write_6->text(), QStringLiteral("导入所有参数"));
    QCOMPARE(view.ui->pushButton_restore_4->text(), QStringLiteral("恢复出厂模式"));
}

// --- Opening --------------------------------------------------------------------------------------

void TestT_deoView::pageSet_data() {
    // Columns: product text, protocol flag, expected tab titles, and expected m_highPerformance.
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("highPerformance");
    const QStringList ordinary{"距离显示(2D)", "控制台配置", "基站配置(新)", "标签配置(新)"};
    const QStringList high{"距离显示(2D)", "控制台配置", "设备配置(高速率)"};
    QTest::newRow("board") << QString::fromUtf8(kBoard) << true << ordinary << false;
    QTest::newRow("consumer") << QString::fromUtf8(kVarn) << true << ordinary << false;
    QTest::newRow("high performance") << QString::fromUtf8(kHigh) << true << high << true;
    // Under the old protocol the board product also gets the short page set, while
    // m_highPerformance stays false: the page set depends on both the product and the protocol.
    QTest::newRow("old protocol board") << QString::fromUtf8(kBoard) << false << high << false;
    QTest::newRow("old protocol high") << QString::fromUtf8(kHigh) << false << high << true;
}

void TestT_deoView::pageSet() {
    QFETCH(QString, product);
    QFETCH(bool, newVersion);
    QFETCH(QStringList, pages);
    QFETCH(bool, highPerformance);
    m_services->client->global_para.app_name = product;
    m_services->client->global_para.adp_newVersion = newVersion;
    t_deoView view;
    // The spy is attached before showView, so it catches the one centerRect the view emits while
    // opening.
    QSignalSpy rects(&view, &t_deoView::centerRect);
    view.showView();
    QVERIFY(view.isVisible());
    QCOMPARE(view.m_newVersion, newVersion);
    QCOMPARE(view.m_highPerformance, highPerformance);
    QCOMPARE(tabTitles(view.ui->tabWidget), pages);
    QCOMPARE(view.ui->tabWidget->currentIndex(), 0);
    QCOMPARE(view.ui->widget->titleContent(), QStringLiteral(" Brenlow[DEOv3.6.3]"));
    // Opening the view sets the console's baud rate to 115200.
    QCOMPARE(m_services->console->m_baudRate, 115200u);
    QCOMPARE(view.ui->pushButton_clearTrack->toolTip(), QStringLiteral("清除轨迹"));
    // Starting selections of the settings pages.
    QCOMPARE(view.ui->comboBox_3->currentText(), QStringLiteral("50"));
    QCOMPARE(view.ui->comboBox_4->currentText(), QStringLiteral("50"));
    QCOMPARE(view.ui->comboBox_7->currentText(), QStringLiteral("基站"));
    QCOMPARE(view.ui->comboBox_8->currentText(), QStringLiteral("标签"));
    QCOMPARE(view.ui->comboBox_13->currentText(), QStringLiteral("20"));
    QCOMPARE(view.ui->comboBox_14->currentText(), QStringLiteral("未设置"));
    // Without a settings file the map shows the square of side 20 around the origin.
    QCOMPARE(rects.size(), 1);
    QCOMPARE(rects.first().first().toRectF(), QRectF(-10, -10, 20, 20));
    QCOMPARE(view.ui->tableWidget_tagTable->horizontalHeaderItem(0)->text(), QStringLiteral("设备ID"));
    // The seventh column, index 6, is hidden, which is why rowTexts reads only six columns.
    QVERIFY(view.ui->tableWidget_tagTable->isColumnHidden(6));
    // The anchor icon stands at the origin.
    QList<QGraphicsPixmapItem*> icons;
    for (QGraphicsItem* item : view.m_Positon_scene->items())
        if (auto* p = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
            icons << p;
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first()->pos(), QPointF(0.7, 0.7));
    QCOMPARE(icons.first()->opacity(), 1.0);
}

// --- Reports shown ----------------------------------------------------------------------------------

// A report that comes before the view is opened (a replay, a port opened from the Console)
// finds the scene and the table ready.
void TestT_deoView::reportBeforeOpening() {
    // The view is never shown, as when a report arrives through replay or a port opened elsewhere.
    t_deoView view;
    // Even an empty report makes the 100 rows and 100 tag records. No peer is named, so no circle
    // appears.
    view.serial_readData(fullReport({}));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(view.m_deo_para.tag_para.size(), 100);
    for (int row : {0, 37, 99}) {
        // A slot never reported shows its name, empty cells and "-" in the charge column.
        QCOMPARE(rowTexts(table, row), (QStringList{QStringLiteral("设备%1").arg(row), "", "", "", "", "-"}));
        QCOMPARE(table->item(row, 0)->checkState(), Qt::Checked);
        QVERIFY(!(table->item(row, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(table->item(row, 3)->flags() & Qt::ItemIsSelectable));
        // Each tag record remembers its table row in ridx, which equals its slot.
        QCOMPARE(view.m_deo_para.tag_para.value(row)->eg_deopara.ridx, row);
        QCOMPARE(view.m_deo_para.tag_para.value(row)->vw_deopara.tagLabel->opacity(), 0.0);
    }
    QVERIFY(circleRadii(view.m_Positon_scene).isEmpty());

    // A later report reuses the 100 rows and only adds the reported slot's circle.
    view.serial_readData(fullReport({peer(4, 1.5)}));
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(circleRadii(view.m_Positon_scene), QList<double>{1.5});
}

void TestT_deoView::reportedSlot_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("charge");
    QTest::addColumn<QStringList>("texts");
    // From these rows: mode 1 shows as anchor and modes 0, 2 and 3 as tag. Charge 0 is not
    // charging, 1 is charging and 2 is full. An empty language gives the Chinese texts.
    QTest::newRow("English") << "English" << 1 << 0 << 1
                             << QStringList{"设备5", "2.50", "Wristband", "Tag", "3.700", "Charging"};
    QTest::newRow("Chinese") << "Chinese" << 1 << 0 << 1
                             << QStringList{"设备5", "2.50", "手环", "标签", "3.700", "正在充电"};
    QTest::newRow("no language") << "" << 0 << 1 << 0
                                 << QStringList{"设备5", "2.50", "学习板", "基站", "3.700", "未充电"};
    QTest::newRow("English others") << "English" << 5 << 2 << 2
                                     << QStringList{"设备5", "2.50", "Remote Control", "Tag", "3.700", "Fully Charged"};
    QTest::newRow("Chinese others") << "Chinese" << 7 << 3 << 2
                                    << QStringList{"设备5", "2.50", "遥控器", "标签", "3.700", "充满电"};
}

// Slot 5 at 2.5 m: its row, a circle of that radius around the origin, its name on the circle.
void TestT_deoView::reportedSlot() {
    QFETCH(QString, language);
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(int, charge);
    QFETCH(QStringList, texts);
    m_services->client->global_para.language = language;
    t_deoView view;
    view.showView();
    view.serial_readData(fullReport({peer(5, 2.5, type, mode, 3.7, charge)}));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QCOMPARE(rowTexts(table, 5), texts);
    // The kind, mode and charge columns are wide enough for their texts, English ones included.
    for (int column : {2, 3, 5})
        QVERIFY(table->columnWidth(column) > table->fontMetrics().horizontalAdvance(texts[column]));
    deo_Tag_t* tag = view.m_deo_para.tag_para.value(5);
    QVERIFY(tag && tag->vw_deopara.tagDistEllipse);
    QGraphicsEllipseItem* circle = tag->vw_deopara.tagDistEllipse;
    // A radius of 2.5 around the origin gives the bounding rect (-2.5, -2.5, 5, 5) at position (0,
    // 0).
    QCOMPARE(circle->rect(), QRectF(-2.5, -2.5, 5, 5));
    QCOMPARE(circle->pos(), QPointF(0, 0));
    QCOMPARE(circle->pen().color(), QColor(Qt::darkGreen));
    QVERIFY(circle->pen().isCosmetic());
    QCOMPARE(circle->brush().style(), Qt::NoBrush);
    QCOMPARE(circle->zValue(), 5.0);
    QCOMPARE(circle->opacity(), 1.0);
    QCOMPARE(circle->scene(), view.m_Positon_scene);
    QCOMPARE(tag->vw_deopara.tagLabel->pos(), QPointF(-0.75, 2.0));
    QCOMPARE(tag->vw_deopara.tagLabel->opacity(), 1.0);
    QCOMPARE(tag->vw_deopara.tagLabel->text(), QStringLiteral("设备5"));
    // Only the reported slot has a circle.
    QCOMPARE(circleRadii(view.m_Positon_scene), QList<double>{2.5});
}

// The next report resizes a slot's circle; a report at distance 0 leaves row, name and circle;
// clearing hides them until the slot's next report.
void TestT_deoView::circlesResizedKeptAndCleared() {
    t_deoView view;
    view.showView();
    view.serial_readData(fullReport({peer(5, 2.5), peer(8, 4.0)}));
    // The second report names only slot 5. Slot 8 keeps its 4.0 m circle, so a slot missing from a
    // report keeps its last state.
    view.serial_readData(fullReport({peer(5, 3.0)}));
    QCOMPARE(circleRadii(view.m_Positon_scene), (QList<double>{3.0, 4.0}));
    QCOMPARE(view.ui->tableWidget_tagTable->item(5, 1)->text(), QStringLiteral("3.00"));
    QCOMPARE(view.ui->tableWidget_tagTable->item(8, 1)->text(), QStringLiteral("4.00"));

    // A distance of 0 is ignored: slot 5 keeps its 3.0 m circle and its "3.00" text.
    view.serial_readData(fullReport({peer(5, 0.0)}));
    QCOMPARE(circleRadii(view.m_Positon_scene), (QList<double>{3.0, 4.0}));
    QCOMPARE(view.ui->tableWidget_tagTable->item(5, 1)->text(), QStringLiteral("3.00"));

    // Clearing the track makes the circles and names transparent instead of removing them, so the
    // items stay in the scene for the next report.
    QTest::mouseClick(view.ui->pushButton_clearTrack, Qt::LeftButton);
    for (int slot : {5, 8}) {
        const deo_Tag_t* tag = view.m_deo_para.tag_para.value(slot);
        QCOMPARE(tag->vw_deopara.tagDistEllipse->opacity(), 0.0);
        QCOMPARE(tag->vw_deopara.tagLabel->opacity(), 0.0);
    }
    // Only slot 8 is reported after the clear, so only slot 8 becomes visible again; slot 5 stays
    // hidden.
    view.serial_readData(fullReport({peer(8, 4.5)}));
    const deo_Tag_t* eight = view.m_deo_para.tag_para.value(8);
    QCOMPARE(eight->vw_deopara.tagDistEllipse->opacity(), 1.0);
    QCOMPARE(eight->vw_deopara.tagLabel->opacity(), 1.0);
    QCOMPARE(view.m_deo_para.tag_para.value(5)->vw_deopara.tagDistEllipse->opacity(), 0.0);
}

// Names off: every label vanishes at once; on again: each returns with its slot's next report.
void TestT_deoView::nameDisplaySwitch() {
    t_deoView view;
    view.showView();
    view.serial_readData(fullReport({peer(1, 1.0), peer(2, 2.0)}));
    view.ui->checkBox_3->setChecked(false);
    // pushButton_show applies checkBox_3 to the view's flag and to the saved display settings.
    QTest::mouseClick(view.ui->pushButton_show, Qt::LeftButton);
    QVERIFY(!view.m_show_tagName);
    QVERIFY(!view.m_deo_para.base_para.show.show_TagName);
    for (deo_Tag_t* tag : view.m_deo_para.tag_para)
        QCOMPARE(tag->vw_deopara.tagLabel->opacity(), 0.0);
    view.serial_readData(fullReport({peer(1, 1.2)}));
    // While names are off, a new report for slot 1 does not show its label.
    QCOMPARE(view.m_deo_para.tag_para.value(1)->vw_deopara.tagLabel->opacity(), 0.0);

    view.ui->checkBox_3->setChecked(true);
    QTest::mouseClick(view.ui->pushButton_show, Qt::LeftButton);
    // Turning names back on shows no label at once; slot 2's label needs the slot's next report.
    QCOMPARE(view.m_deo_para.tag_para.value(2)->vw_deopara.tagLabel->opacity(), 0.0);
    view.serial_readData(fullReport({peer(2, 2.2)}));
    QCOMPARE(view.m_deo_para.tag_para.value(2)->vw_deopara.tagLabel->opacity(), 1.0);
    QCOMPARE(view.m_deo_para.tag_para.value(1)->vw_deopara.tagLabel->opacity(), 0.0);
}

// The three display buttons confirm in a message box, then apply to the settings, fields and map.
void TestT_deoView::displayButtons() {
    t_deoView view;
    view.showView();
    QSignalSpy rects(&view, &t_deoView::centerRect);
    view.ui->doubleSpinBox_7->setValue(7.5);
    view.ui->checkBox_10->setChecked(false);
    // The origin half-side of 7.5 doubles to m_coord_height 15 and emits the rect (-7.5, -7.5, 15,
    // 15). Unchecking checkBox_10 hides the origin in the view and its graphics view.
    QTest::mouseClick(view.ui->pushButton_coord, Qt::LeftButton);
    QCOMPARE(view.m_coord_height, 15.0);
    QCOMPARE(view.m_deo_para.base_para.coord.coord_H, 7.5);
    QVERIFY(!view.m_orgin_show);
    QVERIFY(!view.ui->graphicsView->m_orgin_show);
    QCOMPARE(rects.size(), 1);
    QCOMPARE(rects.first().first().toRectF(), QRectF(-7.5, -7.5, 15, 15));
    // The coordinate button opens one message box. After the grid button the count is 2, so
    // pushButton_showRect opens none.
    QList<CMessageBox*> boxes = testsupport::ViewCase::messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->findChild<QLabel*>(QStringLiteral("label_5"))->text(),
             QStringLiteral("坐标系参数导入成功!!!!"));
    QCOMPARE(boxes.first()->findChild<QLabel*>(QStringLiteral("label_4"))->text(), QStringLiteral(" 提示"));

    // pushButton_showRect emits the current rect again without changing it.
    QTest::mouseClick(view.ui->pushButton_showRect, Qt::LeftButton);
    QCOMPARE(rects.size(), 2);
    QCOMPARE(rects.last().first().toRectF(), QRectF(-7.5, -7.5, 15, 15));

    view.ui->doubleSpinBox_9->setValue(2.5);
    view.ui->doubleSpinBox_10->setValue(0.5);
    view.ui->checkBox_12->setChecked(false);
    // doubleSpinBox_9 gives the grid width, doubleSpinBox_10 its height and checkBox_12 whether it
    // shows. The settings record stores the show flag in gird_Show.
    QTest::mouseClick(view.ui->pushButton_grid, Qt::LeftButton);
    QCOMPARE(view.ui->graphicsView->m_grid_width, 2.5);
    QCOMPARE(view.ui->graphicsView->m_grid_height, 0.5);
    QVERIFY(!view.ui->graphicsView->m_grid_show);
    QCOMPARE(view.m_deo_para.base_para.grid.grid_W, 2.5);
    QVERIFY(!view.m_deo_para.base_para.grid.gird_Show);
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), 2);
}

// --- Configuration file -----------------------------------------------------------------------------

void TestT_deoView::configFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("coordHeight"); // the view's square side
    QTest::addColumn<double>("gridWidth");
    QTest::addColumn<bool>("anchorIcon");
    QTest::addColumn<QStringList>("written"); // element.attribute=value of the saved file
    // With no file, the view starts with side 20 and grid width 1, and destruction writes every
    // default, with two decimals.
    QTest::newRow("no file") << QByteArray() << 20.0 << 1.0 << true
                             << QStringList{"grid.Grid_H=1.00", "grid.Grid_W=1.00", "grid.Grid_Show=1",
                                            "Coordinate.Coord_H=10.00", "origin.Origin_Show=1",
                                            "show.Show_AncIcon=1", "show.Show_TagName=1"};
    // Coord_H 7.5 gives side 15. Show_AncIcon "2" reads as shown and is saved back as 1.
    QTest::newRow("radius 7.5, icon 2")
        << QByteArray("<config><grid Grid_H=\"2\" Grid_W=\"3\" Grid_Show=\"0\"/><Coordinate Coord_H=\"7.5\"/>"
                      "<origin Origin_Show=\"0\"/><show Show_AncIcon=\"2\" Show_TagName=\"0\"/></config>")
        << 15.0 << 3.0 << true
        << QStringList{"grid.Grid_H=2.00", "grid.Grid_W=3.00", "grid.Grid_Show=0", "Coordinate.Coord_H=7.50",
                       "origin.Origin_Show=0", "show.Show_AncIcon=1", "show.Show_TagName=0"};
    // A missing Grid_W reads as 0 and is saved as 0.00. Show_AncIcon 0 turns the icon off. The
    // missing Coordinate element is written with the default 10.00.
    QTest::newRow("grid without width")
        << QByteArray("<config><grid Grid_H=\"2\" Grid_Show=\"1\"/><show Show_AncIcon=\"0\" Show_TagName=\"1\"/></config>")
        << 20.0 << 0.0 << false
        << QStringList{"grid.Grid_W=0.00", "grid.Grid_H=2.00", "show.Show_AncIcon=0", "Coordinate.Coord_H=10.00"};
    // A root other than <config> is not read at all: the view keeps its defaults and writes
    // Coord_H 10.00.
    QTest::newRow("other root") << QByteArray("<other><Coordinate Coord_H=\"3\"/></other>") << 20.0 << 1.0 << true
                                << QStringList{"Coordinate.Coord_H=10.00"};
}

// Read at construction into the settings, the view's fields, the console widgets and the map;
// written back at destruction, also by a view never opened.
void TestT_deoView::configFile() {
    QFETCH(QByteArray, file);
    QFETCH(double, coordHeight);
    QFETCH(double, gridWidth);
    QFETCH(bool, anchorIcon);
    QFETCH(QStringList, written);
    const QString path = QStringLiteral("config/deo/BasePara_Config.xml");
    // An empty file column means no file is written, which is how the "no file" row works.
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QStringLiteral("config/deo")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    {
        // The view lives in its own scope, so its destructor has written the file before the file
        // is parsed below.
        t_deoView view;
        QCOMPARE(view.m_coord_height, coordHeight);
        QCOMPARE(view.m_grid_width, gridWidth);
        QCOMPARE(view.ui->graphicsView->m_grid_width, gridWidth);
        QCOMPARE(view.m_show_anchIcon, anchorIcon);
        view.showView();
        // The half-side field shows half of the stored side: 15 becomes 7.5.
        QCOMPARE(view.ui->doubleSpinBox_7->value(), coordHeight / 2);
        QCOMPARE(view.ui->doubleSpinBox_9->value(), gridWidth);
        QCOMPARE(view.ui->checkBox->isChecked(), anchorIcon);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&f));
    // Each entry "element.attribute=value" is split at the first '.' and the first '='.
    for (const QString& entry : written) {
        const QString element = entry.section(QLatin1Char('.'), 0, 0);
        const QString attribute = entry.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
        const QString value = entry.section(QLatin1Char('='), 1);
        const QDomNodeList nodes = doc.elementsByTagName(element);
        QVERIFY2(nodes.size() >= 1, qPrintable(entry));
        // The last element with that tag name is checked, so a file holding both a read-in and a
        // newly written element is judged by the later one.
        QCOMPARE(nodes.at(nodes.size() - 1).toElement().attribute(attribute), value);
    }
}

// --- Dispatch -----------------------------------------------------------------------------------------

// A frame of a type the view does not know: one debug line with the frame as text, never past
// its end: not when the frame fills the whole buffer without a zero byte, nor when bytes lie in
// the buffer behind a shorter frame.
void TestT_deoView::unknownFrameLineBounded() {
    t_deoView view;
    // A payload of FRAME_MAX_PAYLOAD bytes makes the frame fill the whole communication buffer
    // with no zero byte, so any read that relies on a terminator would run past the end.
    QByteArray payload(FRAME_MAX_PAYLOAD, 'A');
    payload[0] = 'B'; // the check byte stays non-zero
    const QByteArray full = devsim::deviceFrame(77, 0x1111111111111111ULL, payload);
    QCOMPARE(full.size(), COMMUNICATION_DATA_SIZE);
    QVERIFY(!full.contains('\0'));
    const QByteArray shortFrame = devsim::deviceFrame(77, 0x1111111111111111ULL, QByteArray(40, 'C'));
    // The buffer behind the short frame is filled with 'Z' while len covers only the frame. The
    // logged line must stop at len and show no 'Z'.
    CommunicationData_t stale;
    memset(stale.buf, 'Z', sizeof stale.buf);
    memcpy(stale.buf, shortFrame.constData(), size_t(shortFrame.size()));
    stale.len = uint16_t(shortFrame.size());

    // Static, because qInstallMessageHandler takes a plain function pointer and the handler lambda
    // therefore cannot capture anything.
    static QStringList lines;
    const auto invalidLines = [] {
        QStringList out;
        for (const QString& l : qAsConst(lines))
            if (l.startsWith(QStringLiteral("新协议/无效命令")))
                out << l;
        return out;
    };
    // Builds the expected line with QDebug itself, so quoting and spacing match what the view
    // logs. A trailing space is chopped.
    const auto expectedLine = [](const QByteArray& frame) {
        QString line;
        QDebug(&line) << "新协议/无效命令" << QString::fromUtf8(frame) << frame.size();
        if (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    };
    // Every message is collected while the two frames are handled. The previous handler is
    // restored before the comparisons, so failure output goes where it normally does.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& msg) { lines << msg; });
    lines.clear();
    view.serial_readData(full);
    const QStringList fromFull = invalidLines();
    lines.clear();
    view.deo_analysData(stale);
    const QStringList fromStale = invalidLines();
    qInstallMessageHandler(previous);
    QCOMPARE(fromFull, QStringList{expectedLine(full)});
    QCOMPARE(fromStale, QStringList{expectedLine(shortFrame)});
}

// The old protocol logs frames and decodes none of them.
void TestT_deoView::oldProtocolDecodesNothing() {
    // Set before the view is built and shown, so it opens under the old protocol.
    m_services->client->global_para.adp_newVersion = false;
    t_deoView view;
    view.showView();
    // Opens the frame log that the old protocol writes each frame to.
    view.log_create();
    view.serial_readData(fullReport({peer(3, 1.0)}));
    view.serial_readData(reply(Cmd_Type_uwb_anccfg, "getAntD ant:100\r\n"));
    // Neither frame is decoded: no table rows, and both antenna delay fields keep their defaults.
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), 0);
    QCOMPARE(view.ui->spinBox_9->value(), 16336);
    QCOMPARE(view.ui->spinBox_25->value(), 3454);
    // Each of the two frames adds one line to the frame log.
    QCOMPARE(fileLines(onlyFile(QStringLiteral("QtDebug_deo*.log"))).size(), 2);
}

// --- Replies ------------------------------------------------------------------------------------------

void TestT_deoView::replyRows(Replies kind) {
    // Columns: product, frame type, reply text, expected control values by object name, and
    // language.
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVariantMap>("expected"); // object name -> value after the reply
    QTest::addColumn<QString>("language");
    const QString board = QString::fromUtf8(kBoard);
    const QString high = QString::fromUtf8(kHigh);
    // The same configuration text serves the anchor and tag rows, so only the frame type differs
    // between them.
    const QByteArray cfg = "getcfg id:3 role:1 cap:25 net:abc pa:0 rssi:5\r\n";
    testsupport::TablePart<Replies> rows(kind);
    rows.part(Replies::ConfigurationAndVersion);
    // Frame type 2 fills the anchor page only. The network "abc" shows as "ABC", power 0 unchecks
    // checkBox_20, the disabled power field keeps 33.5, and the tag page keeps -1 and 50.
    rows.newRow("getcfg anchor") << board << 2 << cfg
                                 << QVariantMap{{"spinBox_7", 3},           {"comboBox_7", "基站"},
                                                {"comboBox_3", "25"},       {"lineEdit_15", "ABC"},
                                                {"doubleSpinBox_12", 33.5}, {"checkBox_20", false},
                                                {"spinBox_8", -1},          {"comboBox_4", "50"}}
                                 << "";
    rows.newRow("getcfg tag") << board << 3 << cfg
                              << QVariantMap{{"spinBox_8", 3},       {"comboBox_8", "基站"},
                                             {"comboBox_4", "25"},   {"lineEdit_17", "ABC"},
                                             {"checkBox_21", false}, {"spinBox_7", -1}}
                              << "";
    // For the kHigh product any frame type fills the high-rate page. Role -1 shows as not set,
    // network "1f" as "1F", and power 1 checks the box.
    rows.newRow("getcfg high-rate, any frame type")
        << high << 3 << QByteArray("getcfg id:9 role:-1 cap:20 net:1f pa:1 rssi:0\r\n")
        << QVariantMap{{"spinBox_18", 9},     {"comboBox_14", "未设置"}, {"comboBox_13", "20"},
                       {"lineEdit_33", "1F"}, {"checkBox_39", true},     {"spinBox_8", -1}}
        << "";
    // Role 7 shows as a tag, and network 0 shows as "0".
    rows.newRow("role 0 and 7 are tags")
        << board << 2 << QByteArray("getcfg id:1 role:7 cap:10 net:0 pa:1 rssi:0")
        << QVariantMap{{"comboBox_7", "标签"}, {"lineEdit_15", "0"}} << "";
    // Id 300 clamps to 255. Capacity 30 has no item, so 50 stays selected. Network ffffffff fits
    // in 32 bits, and "ff" for rssi reads as a number.
    rows.newRow("capacity without item keeps the selection")
        << board << 2 << QByteArray("getcfg id:300 role:1 cap:30 net:ffffffff pa:2 rssi:ff")
        << QVariantMap{{"comboBox_3", "50"},
                       {"spinBox_7", 255},
                       {"lineEdit_15", "FFFFFFFF"},
                       {"checkBox_20", true}}
        << "";
    // The reply word must be lower case; "GETCFG" is not recognised.
    rows.newRow("getcfg upper case fills nothing")
        << board << 2 << QByteArray("GETCFG id:3 role:1 cap:25")
        << QVariantMap{{"spinBox_7", -1}, {"comboBox_3", "50"}} << "";
    // A getcfg cut off after net, lacking pa and rssi, fills nothing, so the id keeps -1.
    rows.newRow("getcfg short fills nothing") << board << 2 << QByteArray("getcfg id:3 role:1 cap:25 net:1")
                                              << QVariantMap{{"spinBox_7", -1}} << "";
    // The software and hardware texts follow their "software:" and "hardware:" marks and are split
    // at the comma.
    rows.newRow("getver") << board << 2 << QByteArray("getver software:V1.2,hardware:H3\r\n")
                          << QVariantMap{{"lineEdit_2", "V1.2"}, {"lineEdit_3", "H3"}} << "";
    rows.newRow("getver tag") << board << 3 << QByteArray("getver software:S,hardware:H\r\n")
                              << QVariantMap{{"lineEdit_16", "S"}, {"lineEdit_18", "H"}, {"lineEdit_2", ""}}
                              << "";
    rows.newRow("getver high-rate") << high << 2 << QByteArray("getver software:S6,hardware:H6\r\n")
                                    << QVariantMap{{"lineEdit_29", "S6"}, {"lineEdit_30", "H6"}} << "";
    // Without either mark both version fields stay empty.
    rows.newRow("getver without marks leaves the fields")
        << board << 2 << QByteArray("getver 1.2.3\r\n") << QVariantMap{{"lineEdit_2", ""}, {"lineEdit_3", ""}}
        << "";
    // Without a hardware mark only the software text is filled.
    rows.newRow("getver without hardware mark")
        << board << 2 << QByteArray("getver software:V9,x\r\n")
        << QVariantMap{{"lineEdit_2", "V9"}, {"lineEdit_3", ""}} << "";
    // Text before a comma that precedes the software mark is ignored.
    rows.newRow("getver comma before the mark")
        << board << 2 << QByteArray("getver a,software:V7") << QVariantMap{{"lineEdit_2", "V7"}} << "";
    rows.part(Replies::AlarmTagAndAntenna);
    // Used for both pages: distances 2.5, 4.25, 1.5 and 6, type 0, warning off, vanish time 77.
    const QByteArray alarm = "getalarm type:0 anc_alarmdist:2.5 anc_warningdist:4.25 tag_alarmdist:1.5 "
                             "tag_warningdist:6 warning_enable:0 vanish_time:77\r\n";
    // The anchor page's four distance fields take the four distances in order, and the two check
    // boxes clear.
    rows.newRow("getalarm anchor") << board << 2 << alarm
                                   << QVariantMap{{"doubleSpinBox_22", 2.5}, {"doubleSpinBox_20", 4.25},
                                                  {"doubleSpinBox_16", 1.5}, {"doubleSpinBox_11", 6.0},
                                                  {"checkBox_22", false},    {"checkBox_25", false},
                                                  {"spinBox_10", 77}}
                                   << "";
    // On the tag page the same reply fills its own fields, including the disabled tag distances 17
    // and 18, while the anchor page's doubleSpinBox_22 keeps 3.0.
    rows.newRow("getalarm tag") << board << 3 << alarm
                                << QVariantMap{{"doubleSpinBox_14", 2.5}, {"doubleSpinBox_13", 4.25},
                                               {"doubleSpinBox_17", 1.5}, {"doubleSpinBox_18", 6.0},
                                               {"checkBox_27", false},    {"checkBox_26", false},
                                               {"spinBox_19", 77},        {"doubleSpinBox_22", 3.0}}
                                << "";
    // Values beyond the fields are clamped: 150 to 99.99, -1 to 0 and 70000 to 65536.
    rows.newRow("getalarm clamped")
        << board << 2
        << QByteArray("getalarm type:1 anc_alarmdist:150 anc_warningdist:-1 "
                      "tag_alarmdist:0 tag_warningdist:0 warning_enable:1 vanish_time:70000")
        << QVariantMap{{"doubleSpinBox_22", 99.99}, {"doubleSpinBox_20", 0.0}, {"spinBox_10", 65536}} << "";
    // For the kHigh product a getalarm reply is not shown: the anchor fields keep 3.0 and 1000.
    rows.newRow("getalarm on high-rate page fills nothing")
        << high << 2 << alarm << QVariantMap{{"doubleSpinBox_22", 3.0}, {"spinBox_10", 1000}} << "";
    const QByteArray tag = "gettag acc_min:1 acc_max:2 acc_times:3 chg_work:0 alarm_battery:3.3 beep:0 "
                           "haveanc_sleep:200 noneanc_sleep:9000\r\n";
    // Fills the battery alarm 3.3, clears both check boxes and sets the two sleep times to 200 and
    // 9000.
    rows.newRow("gettag") << board << 3 << tag
                          << QVariantMap{{"doubleSpinBox_8", 3.3},
                                         {"checkBox_24", false},
                                         {"checkBox_28", false},
                                         {"spinBox_20", 200},
                                         {"spinBox_21", 9000}}
                          << "";
    // With only seven of its eight fields the reply fills nothing: the battery alarm keeps 3.5 and
    // checkBox_24 stays checked.
    rows.newRow("gettag seven fields") << board << 3
                                       << QByteArray("gettag acc_min:1 acc_max:2 acc_times:3 chg_work:0 "
                                                     "alarm_battery:3.3 beep:0 haveanc_sleep:200")
                                       << QVariantMap{{"doubleSpinBox_8", 3.5}, {"checkBox_24", true}} << "";
    // A gettag on anchor frame type 2 is ignored.
    rows.newRow("gettag on anchor page") << board << 2 << tag << QVariantMap{{"doubleSpinBox_8", 3.5}} << "";
    // The type text follows the language: type 2 is the remote control in both rows.
    rows.newRow("gettype Chinese") << board << 3 << QByteArray("gettype 2\r\n")
                                   << QVariantMap{{"lineEdit_24", "遥控器"}} << "Chinese";
    rows.newRow("gettype English") << board << 3 << QByteArray("gettype 2\r\n")
                                   << QVariantMap{{"lineEdit_24", "Remote Control"}} << "English";
    rows.newRow("gettype wristband") << board << 3 << QByteArray("gettype 1")
                                     << QVariantMap{{"lineEdit_24", "手环"}} << "";
    // On the anchor frame type only spinBox_9 changes; the high-rate page's spinBox_25 keeps 3454.
    rows.newRow("getAntD anchor") << board << 2 << QByteArray("getAntD ant:16400\r\n")
                                  << QVariantMap{{"spinBox_9", 16400}, {"spinBox_25", 3454}} << "";
    rows.newRow("getAntD high-rate") << high << 3 << QByteArray("getAntD ant:3500\r\n")
                                     << QVariantMap{{"spinBox_25", 3500}, {"spinBox_9", 16336}} << "";
    // With the board product, getAntD on tag frame type 3 fills neither antenna field.
    rows.newRow("getAntD on tag page") << board << 3 << QByteArray("getAntD ant:1\r\n")
                                       << QVariantMap{{"spinBox_9", 16336}, {"spinBox_25", 3454}} << "";
    // A save reply fills no field.
    rows.newRow("save changes nothing")
        << board << 2 << QByteArray("save ok\r\n") << QVariantMap{{"spinBox_7", -1}} << "";
    // Numbers that do not read make the whole reply unreadable: nothing of it is shown.
    rows.part(Replies::Unreadable);
    rows.newRow("getcfg id with letters")
        << board << 2 << QByteArray("getcfg id:3x role:1 cap:25 net:abc pa:0 rssi:5\r\n")
        << QVariantMap{{"spinBox_7", -1}, {"comboBox_3", "50"}, {"lineEdit_15", "1111"}} << "";
    // Nine hex digits do not fit in 32 bits, so the whole reply is dropped and the network keeps
    // "1111".
    rows.newRow("getcfg network beyond 32 bits")
        << board << 2 << QByteArray("getcfg id:3 role:1 cap:25 net:1ffffffff pa:0 rssi:5")
        << QVariantMap{{"spinBox_7", -1}, {"lineEdit_15", "1111"}} << "";
    rows.newRow("getalarm distance not finite")
        << board << 2
        << QByteArray(
               "getalarm type:0 anc_alarmdist:inf anc_warningdist:4.25 tag_alarmdist:1.5 tag_warningdist:6 "
               "warning_enable:0 vanish_time:77\r\n")
        << QVariantMap{{"doubleSpinBox_22", 3.0}, {"doubleSpinBox_20", 5.0}, {"spinBox_10", 1000}} << "";
    // "nan" for the battery alarm makes the whole reply unreadable, so the sleep time keeps 1500
    // as well.
    rows.newRow("gettag voltage not a number")
        << board << 3
        << QByteArray(
               "gettag acc_min:1 acc_max:2 acc_times:3 chg_work:0 alarm_battery:nan beep:0 haveanc_sleep:200 "
               "noneanc_sleep:9000")
        << QVariantMap{{"doubleSpinBox_8", 3.5}, {"spinBox_20", 1500}} << "";
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so the delay keeps 16336.
    rows.newRow("getAntD beyond a whole number")
        << board << 2 << QByteArray("getAntD ant:4294967296") << QVariantMap{{"spinBox_9", 16336}} << "";
    // The same reply without CR LF is read normally, so the line end is optional.
    rows.newRow("getAntD bare") << board << 2 << QByteArray("getAntD ant:16400")
                                << QVariantMap{{"spinBox_9", 16400}} << "";
}

// A reply fills the page its frame type (or the high-performance product) selects, once all its
// fields convert; each value lands in its control, clamped by the control's range.
void TestT_deoView::replies() {
    QFETCH(QString, product);
    QFETCH(int, frameType);
    QFETCH(QByteArray, text);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, language);
    m_services->client->global_para.app_name = product;
    m_services->client->global_para.language = language;
    t_deoView view;
    view.showView();
    // The reply is fed straight to serial_readData, with no port involved.
    view.serial_readData(reply(uint8_t(frameType), text));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QWidget* w = view.findChild<QWidget*>(it.key());
        QVERIFY2(w, qPrintable(it.key()));
        const QVariant actual = valueOf(w);
        // Doubles are compared fuzzily; every other kind is compared as text, so a combo's item
        // text and a check box's "true" or "false" match the expected strings.
        if (actual.type() == QVariant::Double)
            QVERIFY2(qFuzzyCompare(actual.toDouble(), it.value().toDouble()),
                     qPrintable(it.key() + QStringLiteral(": ") + actual.toString()));
        else
            QCOMPARE(actual.toString(), it.value().toString());
    }
}

// --- End to end with the simulated device -------------------------------------------------------------

// The first report makes the 100 rows; the device's peers get their circles and rows.
void TestT_deoView::reportsOverSerial() {
    DeoRig rig;
    QVERIFY(rig.isValid());
    t_deoView view;
    openConnected(view, rig, kVarn);
    // waitFor runs the event loop until the report has come over the pseudo-terminal and built the
    // 100 rows.
    QVERIFY(rig.device->sendFullReport(*rig.sim, {}));
    QVERIFY(waitFor([&] { return view.ui->tableWidget_tagTable->rowCount() == 100; }));
    QVERIFY(circleRadii(view.m_Positon_scene).isEmpty());

    // Three peers: slots 0, 17 and 99. Slot 99 is the highest slot and 12 m the largest circle.
    QVERIFY(rig.device->sendFullReport(
        *rig.sim, {peer(0, 1.25, 1, 1, 3.6, 1), peer(17, 3.5, 0, 0, 3.9, 0), peer(99, 12.0, 2, 0, 4.1, 2)}));
    QVERIFY(waitFor([&] { return circleRadii(view.m_Positon_scene).size() == 3; }));
    QCOMPARE(circleRadii(view.m_Positon_scene), (QList<double>{1.25, 3.5, 12.0}));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    // Slot 0: type 1 shows as wristband, mode 1 as anchor, battery 3.6 with three decimals, charge
    // 1 as charging.
    QCOMPARE(rowTexts(table, 0), (QStringList{"设备0", "1.25", "手环", "基站", "3.600", "正在充电"}));
    QCOMPARE(rowTexts(table, 17), (QStringList{"设备17", "3.50", "学习板", "标签", "3.900", "未充电"}));
    QCOMPARE(rowTexts(table, 99), (QStringList{"设备99", "12.00", "遥控器", "标签", "4.100", "充满电"}));
    // Slot 50 was never reported and keeps its empty row.
    QCOMPARE(rowTexts(table, 50), (QStringList{"设备50", "", "", "", "", "-"}));
}

// The high-performance product's high-rate reports fill the slots their device ids name; their
// frame log replays, and while the replay copy log is open each report writes its line there.
void TestT_deoView::highRateStreamAndReplay() {
    DeoRig rig;
    QVERIFY(rig.isValid());
    t_deoView view;
    openConnected(view, rig, kHigh);
    view.log_create();
    QVector<QVector<devsim::DeoPeer>> reports;
    for (int k = 0; k < 3; ++k) {
        // Three reports of two devices. Device 10 moves to 1, 2 and 3 m, and device 42 stays at
        // 2.5 m. The two entries sit in entries 0 and 1 but are placed by device id.
        devsim::DeoPeer a = peer(0, 1.0 + k);
        a.devId = 10;
        devsim::DeoPeer b = peer(1, 2.5);
        b.devId = 42;
        b.devMode = 1;
        reports.append({a, b});
    }
    for (const auto& r : reports)
        QVERIFY(rig.device->sendHighRateReport(*rig.sim, r));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    // Waits for the third report: device 10 at 3.00 m.
    QVERIFY(waitFor([&] { return table->item(10, 1) && table->item(10, 1)->text() == QStringLiteral("3.00"); }));
    // The high-rate report has no battery or charge, so the row shows 0.000 and not charging; mode
    // 1 still shows as anchor.
    QCOMPARE(rowTexts(table, 42), (QStringList{"设备42", "2.50", "学习板", "基站", "0.000", "未充电"}));
    // One circle per device: device 10's circle is resized to 3.0 rather than a new one being
    // added for each report.
    QCOMPARE(circleRadii(view.m_Positon_scene), (QList<double>{2.5, 3.0}));
    // No replay yet: no copy log lines.
    QVERIFY(onlyFile(QStringLiteral("log2log*.log")).isEmpty());

    // Replay what was logged (a copy: the view keeps logging while it replays).
    const QString frameLog = onlyFile(QStringLiteral("QtDebug_deo*.log"));
    // One line per report, three in all.
    QCOMPARE(fileLines(frameLog).size(), 3);
    // A copy is replayed, because the view keeps appending to the original frame log while the
    // replay runs.
    QVERIFY(QFile::copy(frameLog, QStringLiteral("replay.log")));
    LocClient* client = m_services->client;
    // The copy log is opened before the replay starts, so each replayed high-rate report writes
    // its line there.
    client->_dbg_log2logCreate();
    emit client->Start_ReplayLog(QStringLiteral("replay.log"));
    QString copyLog;
    QVERIFY(waitFor([&] {
        copyLog = onlyFile(QStringLiteral("log2log*.log"));
        return fileLines(copyLog).size() == 3;
    }));
    const QStringList lines = fileLines(copyLog);
    for (int k = 0; k < 3; ++k) {
        // Report k has serial number k and device 10 at 100 * (k + 1) cm, raw. The online count is
        // 2. The line must end with this text after a comma; whatever comes before the comma is
        // not checked.
        QString expected = QStringLiteral("Online Cnt:2, timer:0, sn:%1, addr:,1 id:10,%2 id:42,250 ").arg(k).arg(100 * (k + 1));
        for (int i = 2; i < DEO_HPOSITION_ENTRIES; ++i)
            expected += QStringLiteral("id:0,0 ");
        QVERIFY2(lines[k].endsWith(QLatin1Char(',') + expected), qPrintable(lines[k]));
    }
    client->_dbg_log2logClose();
}

// The anchor page's read sends its four commands in key order, the device's replies fill the page
// and end the batch; its write sends the page's values, exactly.
void TestT_deoView::anchorReadAndWrite() {
    DeoRig rig;
    QVERIFY(rig.isValid());
    devsim::DeoSettings& s = rig.device->settings();
    s.id = 7;
    s.cap = 100;
    s.net = 0x2a5;
    s.pa = 0;
    s.ancAlarm = 2.5;
    s.tagWarning = 6.75;
    s.warningEnable = 0;
    s.vanishTime = 30;
    s.antennaDelay = 16400;
    s.software = "DEO-2.1";
    s.hardware = "HW-B";
    t_deoView view;
    openConnected(view, rig, kBoard);
    // Records every value the progress bar takes during the read.
    QSignalSpy progress(view.ui->progressBar_2, &QProgressBar::valueChanged);
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // The read sends upper-case words in key order. withoutRepeats collapses the resends a busy
    // machine may cause.
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{"GETALARM\r\n", "GETANTD\r\n", "GETCFG\r\n", "GETVER\r\n"}));
    QList<int> values;
    for (const QList<QVariant>& v : progress)
        values << v.first().toInt();
    // Four commands, so the bar moves in steps of 100 / 4 = 25.
    QCOMPARE(values, (QList<int>{25, 50, 75, 100}));
    QCOMPARE(view.ui->spinBox_7->value(), 7);
    QCOMPARE(view.ui->comboBox_3->currentText(), QStringLiteral("100"));
    // The network 0x2a5 shows in upper-case hex.
    QCOMPARE(view.ui->lineEdit_15->text(), QStringLiteral("2A5"));
    QVERIFY(!view.ui->checkBox_20->isChecked());
    QCOMPARE(view.ui->doubleSpinBox_22->value(), 2.5);
    QCOMPARE(view.ui->doubleSpinBox_11->value(), 6.75);
    QVERIFY(!view.ui->checkBox_22->isChecked());
    QCOMPARE(view.ui->spinBox_10->value(), 30);
    QCOMPARE(view.ui->spinBox_9->value(), 16400);
    QCOMPARE(view.ui->lineEdit_2->text(), QStringLiteral("DEO-2.1"));
    QCOMPARE(view.ui->lineEdit_3->text(), QStringLiteral("HW-B"));
    // At the end of a batch no command is left queued.
    QVERIFY(view.commandQueue()->sendcmdList().isEmpty());

    // Write back with one change: the device receives the page's values.
    rig.device->clearCommands();
    view.ui->lineEdit_6->clear();
    view.ui->doubleSpinBox_20->setValue(4.5);
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // Three set commands go out, none for the version. The warning distance carries the new 4.5
    // and every other value is what the read filled.
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{"setalarm 1 2.5 4.5 3 6.75 0 30\r\n", "setAntD 16400\r\n",
                                "setcfg 7 1 100 2A5 0 1f\r\n"}));
    QCOMPARE(rig.device->settings().ancWarning, 4.5);
}

// Write all with the pages' defaults, exactly, in key order.
void TestT_deoView::tagAndHighRateWrites_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QList<QByteArray>>("sent");
    // A write before any read sends the page defaults: id -1, role 1, capacity 50, network 1111,
    // power 1, and the alarm values 3, 5 and 1000.
    QTest::newRow("anchor") << QString::fromUtf8(kBoard) << int(devsim::DeoDeviceRole::Anchor) << "pushButton_write"
                            << "lineEdit_6"
                            << QList<QByteArray>{"setalarm 1 3 5 3 5 1 1000\r\n", "setAntD 16336\r\n",
                                                 "setcfg -1 1 50 1111 1 1f\r\n"};
    // The tag page sends role 0 and tag distances 0 0, because nothing was read, plus settag with
    // the defaults 90 110 10, 3.5, 1500 and 5000.
    QTest::newRow("tag") << QString::fromUtf8(kVarn) << int(devsim::DeoDeviceRole::Tag) << "pushButton_write_4"
                         << "lineEdit_12"
                         << QList<QByteArray>{"setalarm 1 3 5 0 0 1 1000\r\n", "setcfg -1 0 50 1111 1 1f\r\n",
                                              "settag 90 110 10 1 3.5 1 1500 5000\r\n"};
    // The high-rate page sends no setalarm, capacity 20 and its own antenna delay 3454.
    QTest::newRow("high-rate") << QString::fromUtf8(kHigh) << int(devsim::DeoDeviceRole::Anchor)
                               << "pushButton_write_6"
                               << "lineEdit_31"
                               << QList<QByteArray>{"setAntD 3454\r\n", "setcfg -1 1 20 1111 1 1f\r\n"};
    // The two read rows: the tag page reads five words, the high-rate page three.
    QTest::newRow("tag read") << QString::fromUtf8(kVarn) << int(devsim::DeoDeviceRole::Tag) << "pushButton_read_4"
                              << "lineEdit_12"
                              << QList<QByteArray>{"GETALARM\r\n", "GETCFG\r\n", "GETTAG\r\n", "GETTYPE\r\n",
                                                   "GETVER\r\n"};
    QTest::newRow("high-rate read") << QString::fromUtf8(kHigh) << int(devsim::DeoDeviceRole::Anchor)
                                    << "pushButton_read_6"
                                    << "lineEdit_31"
                                    << QList<QByteArray>{"GETANTD\r\n", "GETCFG\r\n", "GETVER\r\n"};
}

void TestT_deoView::tagAndHighRateWrites() {
    QFETCH(QString, product);
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(QString, tip);
    QFETCH(QList<QByteArray>, sent);
    DeoRig rig{devsim::DeoDeviceRole::Kind(kind)};
    QVERIFY(rig.isValid());
    t_deoView view;
    openConnected(view, rig, product.toUtf8().constData());
    auto* edit = view.findChild<QLineEdit*>(tip);
    QTest::mouseClick(view.findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(edit->text(), QStringLiteral("操作完成"));
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()), sent);
    // Every command went out framed, as type 2, to every device.
    for (const devsim::ParsedFrame& f : rig.sim->received()) {
        QCOMPARE(int(f.type), int(Cmd_Type_uwb_anccfg));
        QCOMPARE(f.dst, ADDR_ALL_DEVICES);
        QCOMPARE(f.src, ADDR_PC);
    }
}

// Reading a device whose values the fields cannot all show, changing one field and writing back
// leaves every other value of the device as it was.
void TestT_deoView::readChangeWriteKeepsUntouchedValues() {
    DeoRig rig;
    QVERIFY(rig.isValid());
    rig.device->settings() = beyondTheFields();
    const devsim::DeoSettings before = rig.device->settings();
    t_deoView view;
    openConnected(view, rig, kBoard);
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // The read shows clamped values: 255, 50, 99.99 and 65536.
    QCOMPARE(view.ui->spinBox_7->value(), 255);
    QCOMPARE(view.ui->comboBox_3->currentText(), QStringLiteral("50"));
    QCOMPARE(view.ui->doubleSpinBox_22->value(), 99.99);
    QCOMPARE(view.ui->spinBox_9->value(), 65536);

    rig.device->clearCommands();
    view.ui->lineEdit_6->clear();
    view.ui->doubleSpinBox_20->setValue(6.5);
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // Only the warning distance changes, to 6.5. Every value the fields clamped or rounded goes
    // back as the device reported it: 300, 30, 150, 3.456, 70000 and power 2.
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{"setalarm 3 150 6.5 3.456 5 1 70000\r\n", "setAntD 70000\r\n",
                                "setcfg 300 1 30 1111 2 1f\r\n"}));
    const devsim::DeoSettings& after = rig.device->settings();
    QCOMPARE(after.id, before.id);
    QCOMPARE(after.cap, before.cap);
    QCOMPARE(after.pa, before.pa);
    QCOMPARE(after.ancAlarm, before.ancAlarm);
    QCOMPARE(after.tagAlarm, before.tagAlarm);
    QCOMPARE(after.alarmType, before.alarmType);
    QCOMPARE(after.vanishTime, before.vanishTime);
    QCOMPARE(after.antennaDelay, before.antennaDelay);
    QCOMPARE(after.ancWarning, 6.5);

    // A field the user changes sends its own value.
    rig.device->clearCommands();
    view.ui->lineEdit_6->clear();
    view.ui->spinBox_9->setValue(16000);
    // Index 0 of the capacity combo is "10".
    view.ui->comboBox_3->setCurrentIndex(0);
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    const QList<QByteArray> changed = testsupport::withoutRepeats(rig.device->commands());
    // value() returns an empty array for a missing index, so a shorter command list fails the
    // comparison instead of reading out of range.
    QCOMPARE(changed.value(1), QByteArray("setAntD 16000\r\n"));
    QCOMPARE(changed.value(2), QByteArray("setcfg 300 1 10 1111 2 1f\r\n"));
}

// The tag page's tag alarm and warning distances cannot be edited there (greyed), yet its write
// carries them: the fields show what the tag last reported, 0.00 only while none came, and the
// write sends back the tag's own texts, also those its fields round or clamp. The user changes
// only the battery alarm.
void TestT_deoView::tagPageKeepsTagDistances_data() {
    QTest::addColumn<TagDistances>("reads");
    QTest::addColumn<QStringList>("shown"); // the alarm and warning fields' texts after the reads
    QTest::addColumn<QByteArray>("setalarm");
    // With no read the fields show 0.00 and the write sends 0 0.
    QTest::newRow("nothing read") << TagDistances{} << QStringList{"0.00", "0.00"}
                                  << QByteArray("setalarm 1 3 5 0 0 1 1000\r\n");
    QTest::newRow("the tag's 3 and 5") << TagDistances{{3.0, 5.0}} << QStringList{"3.00", "5.00"}
                                       << QByteArray("setalarm 1 3 5 3 5 1 1000\r\n");
    // 150 is clamped to 99.99 and 3.456 rounded to 3.46 on screen, yet the write sends 150 and
    // 3.456.
    QTest::newRow("beyond and finer than a distance field")
        << TagDistances{{150.0, 3.456}} << QStringList{"99.99", "3.46"}
        << QByteArray("setalarm 1 3 5 150 3.456 1 1000\r\n");
    // Only the second read counts: 2.25 and 7.5 replace 3 and 5.
    QTest::newRow("changed on the device between two reads")
        << TagDistances{{3.0, 5.0}, {2.25, 7.5}} << QStringList{"2.25", "7.50"}
        << QByteArray("setalarm 1 3 5 2.25 7.5 1 1000\r\n");
}

void TestT_deoView::tagPageKeepsTagDistances() {
    QFETCH(TagDistances, reads);
    QFETCH(QStringList, shown);
    QFETCH(QByteArray, setalarm);
    DeoRig rig{devsim::DeoDeviceRole::Tag};
    QVERIFY(rig.isValid());
    t_deoView view;
    openConnected(view, rig, kVarn);
    // The tag page in front, as the user reads it.
    view.ui->tabWidget->setCurrentWidget(view.ui->tab);
    QVERIFY(view.ui->doubleSpinBox_17->isVisible());
    // Before each read the device takes the row's tag distances, so each read reports new values.
    for (const auto& distances : reads) {
        rig.device->settings().tagAlarm = distances.first;
        rig.device->settings().tagWarning = distances.second;
        view.ui->lineEdit_12->clear();
        QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
        QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
        QCOMPARE(view.ui->lineEdit_12->text(), QStringLiteral("操作完成"));
    }
    QVERIFY(!view.ui->doubleSpinBox_17->isEnabled());
    QVERIFY(!view.ui->doubleSpinBox_18->isEnabled());
    QCOMPARE((QStringList{view.ui->doubleSpinBox_17->text(), view.ui->doubleSpinBox_18->text()}), shown);
    // The id field shows -1 until a read; after a read it shows this simulated tag's id 3.
    const QByteArray id = reads.isEmpty() ? "-1" : "3";
    // The only edit: typing 3.3 into the battery alarm.
    QVERIFY(testsupport::userEdits(&view, {"doubleSpinBox_8:type:3.3"}));

    rig.device->clearCommands();
    view.ui->lineEdit_12->clear();
    QTest::mouseClick(view.ui->pushButton_write_4, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_12->text(), QStringLiteral("操作完成"));
    // setalarm comes from the row, setcfg carries the id read (or -1), and settag carries the new
    // 3.3.
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{setalarm, "setcfg " + id + " 0 50 1111 1 1f\r\n",
                                "settag 90 110 10 1 3.3 1 1500 5000\r\n"}));
    if (!reads.isEmpty()) {
        // The device holds what it reported last, and the new battery alarm.
        QCOMPARE(rig.device->settings().tagAlarm, reads.last().first);
        QCOMPARE(rig.device->settings().tagWarning, reads.last().second);
    }
    QCOMPARE(rig.device->settings().alarmBattery, 3.3);
}

// The device of the case above, read with replies ending in CR LF or bare: every field the user
// edits goes out as the page shows it, also an edit that ends on the value shown (a capacity
// chosen away and back, an id typed away and back); the others carry the device's own values.
void TestT_deoView::userEditsGoOut_data() {
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<QByteArray>>("written");
    // The alarm line when no alarm field is touched: the device's own 3, 150, 3.456 and 70000.
    const QByteArray alarm = "setalarm 3 150 5 3.456 5 1 70000\r\n";
    QTest::newRow("untouched, bare replies")
        << false << QStringList() << QList<QByteArray>{alarm, "setAntD 70000\r\n", "setcfg 300 1 30 1111 2 1f\r\n"};
    // Each edit ends on the value shown before it (50, then 255), yet the write sends 50 and 255
    // instead of the kept 30 and 300.
    QTest::newRow("capacity 25 then 50, id 254 then 255")
        << true
        << QStringList{"comboBox_3:choose:1", "comboBox_3:choose:2", "spinBox_7:type:254", "spinBox_7:type:255"}
        << QList<QByteArray>{alarm, "setAntD 70000\r\n", "setcfg 255 1 50 1111 2 1f\r\n"};
    // Each box is clicked twice and each field is retyped to the value it showed. The write then
    // sends those shown values (99.99, 3.46, 65536, power 1) instead of the kept 150, 3.456, 70000
    // and 2, and setalarm's first value 1 instead of 3.
    QTest::newRow("clicked off and on; distances, vanish time and delay typed back")
        << true
        << QStringList{"checkBox_20:click:2", "checkBox_25:click:2", "doubleSpinBox_22:type:99.99",
                       "doubleSpinBox_16:type:3.46", "spinBox_10:type:65536", "spinBox_9:type:65536"}
        << QList<QByteArray>{"setalarm 1 99.99 5 3.46 5 1 65536\r\n", "setAntD 65536\r\n",
                             "setcfg 300 1 30 1111 1 1f\r\n"};
}

void TestT_deoView::userEditsGoOut() {
    QFETCH(bool, crlf);
    QFETCH(QStringList, actions);
    QFETCH(QList<QByteArray>, written);
    DeoRig rig;
    QVERIFY(rig.isValid());
    // When false, the simulator's replies end without CR LF; the read must fill the page the same
    // way either way.
    rig.device->replyCrLf = crlf;
    rig.device->settings() = beyondTheFields();
    t_deoView view;
    openConnected(view, rig, kBoard);
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // The hardware text is the simulator's own.
    QCOMPARE(view.ui->lineEdit_3->text(), QStringLiteral("H3"));
    QCOMPARE(view.ui->spinBox_7->value(), 255);
    QCOMPARE(view.ui->comboBox_3->currentText(), QStringLiteral("50"));
    QVERIFY(testsupport::userEdits(&view, actions));

    rig.device->clearCommands();
    view.ui->lineEdit_6->clear();
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()), written);
}

// A reply whose numbers do not read settles its command but fills nothing and fails the batch;
// a write afterwards sends the page as it was, nothing of that reply.
void TestT_deoView::unreadableReplyFailsBatch_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("written");
    // Letters in id and rssi make the getcfg reply unreadable, so the write still sends the
    // defaults -1, 50 and 1111.
    QTest::newRow("configuration: id and power no numbers")
        << QByteArray("GETCFG") << QByteArray("getcfg id:x role:2 cap:40 net:12AB pa:1 rssi:y")
        << QByteArray("setcfg -1 1 50 1111 1 1f\r\n");
    QTest::newRow("alarm: distance not a number")
        << QByteArray("GETALARM")
        << QByteArray("getalarm type:0 anc_alarmdist:nan anc_warningdist:4 tag_alarmdist:1 tag_warningdist:2 "
                      "warning_enable:0 vanish_time:7\r\n")
        << QByteArray("setalarm 1 3 5 3 5 1 1000\r\n");
}

void TestT_deoView::unreadableReplyFailsBatch() {
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, written);
    DeoRig rig;
    QVERIFY(rig.isValid());
    // The simulator answers this word with the row's reply instead of its own.
    rig.device->replyOverride.insert(word, reply);
    t_deoView view;
    openConnected(view, rig, kBoard);
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作失败")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作失败"));
    // Answered at once, never sent again; the other replies filled their fields.
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{"GETALARM\r\n", "GETANTD\r\n", "GETCFG\r\n", "GETVER\r\n"}));
    // The version reply was readable and filled its field despite the failed batch.
    QCOMPARE(view.ui->lineEdit_2->text(), QStringLiteral("V1.2"));

    rig.device->replyOverride.clear();
    rig.device->clearCommands();
    view.ui->lineEdit_6->clear();
    QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    // Only this command is checked, because the others sent during the write are not the subject
    // of this test.
    QVERIFY2(rig.device->commands().contains(written), rig.device->commands().join(' ').constData());
}

// Every page read from a device off its defaults, then written: with nothing edited the device
// ends exactly as it was (its role, power and motion thresholds, which no field sets, and its
// decimals included); with one edit it takes that value and keeps every other. A tag on the
// high-rate page, which takes every device's replies, stays a tag.
void TestT_deoView::writeBackExactly_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QByteArray>("effect"); // the set command the edit amounts to
    const int anchor = devsim::DeoDeviceRole::Anchor;
    const int tag = devsim::DeoDeviceRole::Tag;
    // Role -1, not set, has no field. The write must still leave it -1.
    QTest::newRow("anchor page, role not set, nothing edited")
        << "anchor" << anchor << -1 << QStringList() << QByteArray();
    QTest::newRow("anchor page, warning distance typed")
        << "anchor" << anchor << -1 << QStringList{"doubleSpinBox_20:type:4.5"}
        << QByteArray("setalarm 0 12.34568 4.5 3.123457 45.67891 0 777");
    // A tag read on the tag page with role 0.
    QTest::newRow("tag page, nothing edited") << "tag" << tag << 0 << QStringList() << QByteArray();
    QTest::newRow("tag page, role 2, battery alarm typed")
        << "tag" << tag << 2 << QStringList{"doubleSpinBox_8:type:3.3"}
        << QByteArray("settag 50 150 5 0 3.3 0 1234 4321");
    // The high-rate page takes replies of any frame type, so a tag read there must be written back
    // still a tag.
    QTest::newRow("high-rate page, a tag, nothing edited")
        << "high-rate" << tag << 0 << QStringList() << QByteArray();
    QTest::newRow("high-rate page, an anchor, antenna delay typed")
        << "high-rate" << anchor << 1 << QStringList{"spinBox_25:type:3500"} << QByteArray("setAntD 3500");
}

void TestT_deoView::writeBackExactly() {
    QFETCH(int, role);
    QFETCH(QStringList, edit);
    QFETCH(QByteArray, effect);
    // Builds the rig of the row's kind and the page of its name from the current data row.
    RowPage row;
    devsim::DeoDeviceRole* device = row.rig.device;
    QVERIFY(device);
    // Moves the device off the pages' defaults before the view reads it.
    for (const QByteArray& command : offTheDefaults(role))
        QVERIFY(device->apply(command));
    // The expected end state: a copy of the device's settings, with the edit's set command applied
    // when the row has one.
    devsim::DeoDeviceRole expected;
    expected.settings() = device->settings();
    // Rows with no edit have an empty effect, so the expected settings stay exactly as read.
    QVERIFY(effect.isEmpty() || expected.apply(effect));
    t_deoView view;
    openConnected(view, row.rig, row.page.product);
    auto* tipLine = view.findChild<QLineEdit*>(row.page.tip);
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QVERIFY(testsupport::userEdits(&view, edit));
    tipLine->clear();
    device->clearCommands();
    row.press(view, "pushButton_write");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    QCOMPARE(tipLine->text(), QStringLiteral("操作完成"));
    // Compares all settings at once and prints the commands sent when they differ.
    QVERIFY2(device->settings() == expected.settings(), device->commands().join().constData());
    if (row.name == QLatin1String("high-rate")) {
        // The page shows what the device answered to the write: still its own role.
        QCOMPARE(view.ui->comboBox_14->currentText(),
                 role == 1 ? QStringLiteral("基站") : QStringLiteral("标签"));
    }
}

// A device read, the port closed and another device connected on the same port or on another,
// written without a read: the role and power the page shows but does not set, and the tag's
// motion thresholds, go out as before any read (the page's role, 1f, 90 110 10), never as the
// first device reported them; an anchor stays an anchor.
void TestT_deoView::keptValuesStayWithTheirDevice_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("kind");       // the first device's
    QTest::addColumn<int>("secondKind"); // the device connected after it
    QTest::addColumn<bool>("samePort");
    const int anchor = devsim::DeoDeviceRole::Anchor;
    const int tag = devsim::DeoDeviceRole::Tag;
    // The second device is of another kind than the first, so values kept from the first device
    // would show up wrongly on it.
    QTest::newRow("high-rate page, a tag, then an anchor on the same port") << "high-rate" << tag << anchor << true;
    QTest::newRow("high-rate page, a tag, then an anchor on another port") << "high-rate" << tag << anchor << false;
    QTest::newRow("anchor page, same port") << "anchor" << anchor << anchor << true;
    QTest::newRow("tag page, another port") << "tag" << tag << tag << false;
}

void TestT_deoView::keptValuesStayWithTheirDevice() {
    QFETCH(int, secondKind);
    QFETCH(bool, samePort);
    RowPage row;
    QVERIFY(row.rig.isValid());
    // The first device off the defaults in every value a write carries, its role a tag's.
    for (const QByteArray& command : offTheDefaults(0))
        QVERIFY(row.rig.device->apply(command));
    // A second device on its own pseudo-terminal. Its path is registered so the view can connect
    // to it.
    DeoRig other{devsim::DeoDeviceRole::Kind(secondKind)};
    QVERIFY(other.isValid());
    m_services->client->_serialtool->addPortName(other.link->slavePath());
    t_deoView view;
    openConnected(view, row.rig, row.page.product);
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));

    // Clicking connect while connected disconnects the port.
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(m_services->client->_serialtool->connectionState(), Disconnected);
    devsim::DeoDeviceRole* second = nullptr;
    QString path = other.link->slavePath();
    if (samePort) {
        // On the same port a new simulator, with address kDevice + 1, replaces the old one on the
        // link; assigning to sim destroys the first simulator.
        row.rig.sim = std::make_unique<devsim::DeviceSim>(row.rig.link.get(), kDevice + 1);
        second = row.rig.device =
            row.rig.sim->addRole(std::make_unique<devsim::DeoDeviceRole>(devsim::DeoDeviceRole::Kind(secondKind)));
        path = row.rig.link->slavePath();
    } else {
        second = other.device;
    }
    const devsim::DeoSettings before = second->settings();
    // Connects to the second device and writes without reading it first.
    QVERIFY(testsupport::connectSerial(m_services->client, view.ui->comboBox_2, view.ui->pushButton_connect, path));
    row.press(view, "pushButton_write");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
    const devsim::DeoSettings& now = second->settings();
    const QByteArray sent = second->commands().join();
    // Role and power must stay as the second device had them, whatever the first device reported.
    QVERIFY2(now.role == before.role && now.power == before.power, sent.constData());
    QVERIFY2(now.accMin == before.accMin && now.accMax == before.accMax && now.accTimes == before.accTimes,
             sent.constData());
}

// A log of another device's replies replays while the device on the link stays silent: the
// replayed replies settle none of the page's commands and fill nothing; the batch fails, and a
// write carries the page's own values.
void TestT_deoView::replayedRepliesAnswerNothing_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    const int anchor = devsim::DeoDeviceRole::Anchor;
    const int tag = devsim::DeoDeviceRole::Tag;
    QTest::newRow("anchor page, read") << "anchor" << anchor << "pushButton_read";
    QTest::newRow("tag page, read") << "tag" << tag << "pushButton_read";
    QTest::newRow("high-rate page, write") << "high-rate" << anchor << "pushButton_write";
}

void TestT_deoView::replayedRepliesAnswerNothing() {
    QFETCH(QString, button);
    QFETCH(int, kind);
    RowPage row;
    QVERIFY(row.rig.isValid());
    // The device on the link never answers, so any reply the view sees comes from the replay.
    row.rig.device->setSilent(true);
    // The log's device: off the defaults in every value a reply carries.
    devsim::DeoDeviceRole loggedDevice;
    for (const QByteArray& command : offTheDefaults(0))
        QVERIFY(loggedDevice.apply(command));
    const devsim::DeoSettings& logged = loggedDevice.settings();
    // The replayed frames use the frame type of the row's device kind.
    const uint8_t type = kind == devsim::DeoDeviceRole::Anchor ? Cmd_Type_uwb_anccfg : Cmd_Type_uwb_tagcfg;
    QList<QByteArray> frames;
    // Enough answers for every send the batch may make.
    for (int i = 0; i < 5; ++i)
        for (const char* word : {"GETVER", "GETCFG", "GETALARM", "GETANTD", "GETTAG", "GETTYPE"})
            frames << reply(type, devsim::deoReply(word, logged));
    t_deoView view;
    openConnected(view, row.rig, row.page.product);
    const QStringList before = testsupport::fieldContents(&view, {row.page.tip});
    // Feeds the logged frames in through the client, paced, while the batch runs.
    testsupport::PacedReplay replay(m_services->client, frames);
    QVERIFY(replay.started());
    row.press(view, button.toLatin1().constData());
    // Runs the batch to its end alongside the replay, watching the commands the silent device
    // receives.
    QVERIFY(testsupport::runBesideReplay(view.commandQueue(), replay,
                                         [&] { return row.rig.device->commands().size(); }));
    QVERIFY(testsupport::batchEnded(view.commandQueue(), QStringLiteral("操作失败")));
    // No field or tip line other than the page's tip changed.
    QCOMPARE(testsupport::fieldContents(&view, {row.page.tip}), before);
    const QByteArray sent = row.rig.device->commands().join("|");
    // 17000 and 2a5 exist only in the logged device's replies. They must not appear in anything
    // sent, which shows the replay filled no field a write could carry.
    QVERIFY2(!sent.contains("17000") && !sent.contains("2a5"), sent.constData());
}

// A reply that settles a command of the batch but whose word comes in another letter case than
// the page reads: the batch fails and the field keeps what it showed.
void TestT_deoView::otherLetterCaseFailsTheBatch_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("reply");
    // The field to check and the value it must still show, split at '='.
    QTest::addColumn<QString>("field"); // "<object>=<value it keeps>"
    const int anchor = devsim::DeoDeviceRole::Anchor;
    const int tag = devsim::DeoDeviceRole::Tag;
    QTest::newRow("anchor page, GETCFG in capitals")
        << "anchor" << anchor << QByteArray("GETCFG")
        << QByteArray("GETCFG ID:7 ROLE:1 CAP:25 NET:2A5 PA:0 RSSI:1F") << "spinBox_7=-1";
    QTest::newRow("anchor page, getantd") << "anchor" << anchor << QByteArray("GETANTD")
                                          << QByteArray("getantd ant:17000") << "spinBox_9=16336";
    QTest::newRow("anchor page, Getalarm")
        << "anchor" << anchor << QByteArray("GETALARM")
        << QByteArray("Getalarm type:0 anc_alarmdist:1 anc_warningdist:2 tag_alarmdist:1 tag_warningdist:2 "
                      "warning_enable:0 vanish_time:7")
        << "spinBox_10=1000";
    QTest::newRow("anchor page, GETVER") << "anchor" << anchor << QByteArray("GETVER")
                                         << QByteArray("GETVER SOFTWARE:V9,HARDWARE:H9") << "lineEdit_2=";
    QTest::newRow("tag page, GETTAG in capitals")
        << "tag" << tag << QByteArray("GETTAG")
        << QByteArray("GETTAG ACC_MIN:50 ACC_MAX:150 ACC_TIMES:5 CHG_WORK:0 ALARM_BATTERY:3.1 BEEP:0 "
                      "HAVEANC_SLEEP:1 NONEANC_SLEEP:2")
        << "spinBox_21=5000";
    QTest::newRow("tag page, getCfg")
        << "tag" << tag << QByteArray("GETCFG")
        << QByteArray("getCfg id:7 role:0 cap:25 net:2a5 pa:0 rssi:1f") << "spinBox_8=-1";
    QTest::newRow("tag page, GETTYPE")
        << "tag" << tag << QByteArray("GETTYPE") << QByteArray("GETTYPE 2") << "lineEdit_24=";
    // The capitalised reply also has a comma after the id.
    QTest::newRow("high-rate page, GETCFG in capitals")
        << "high-rate" << tag << QByteArray("GETCFG")
        << QByteArray("GETCFG ID:7, ROLE:0 CAP:20 NET:2A5 PA:0 RSSI:1F") << "spinBox_18=-1";
    QTest::newRow("high-rate page, getantd") << "high-rate" << anchor << QByteArray("GETANTD")
                                             << QByteArray("getantd ant:17000") << "spinBox_25=3454";
}

void TestT_deoView::otherLetterCaseFailsTheBatch() {
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, reply);
    QFETCH(QString, field);
    RowPage row;
    QVERIFY(row.rig.isValid());
    row.rig.device->replyOverride.insert(word, reply);
    t_deoView view;
    openConnected(view, row.rig, row.page.product);
    row.press(view, "pushButton_read");
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作失败")));
    QCOMPARE(view.findChild<QLineEdit*>(row.page.tip)->text(), QStringLiteral("操作失败"));
    // Answered, not sent again and again.
    QVERIFY(row.rig.device->commands().count(word + "\r\n") < CmdQueue::kTries);
    QWidget* w = view.findChild<QWidget*>(field.section(QLatin1Char('='), 0, 0));
    QVERIFY(w);
    // The field still shows its value from before the read.
    QCOMPARE(valueOf(w).toString(), field.section(QLatin1Char('='), 1));
}

// A command the device never answers is sent five times and fails the batch, which still runs
// to its end. (The answered ones go once, or again right after themselves on a busy machine.)
void TestT_deoView::unansweredCommandFailsBatch() {
    DeoRig rig;
    QVERIFY(rig.isValid());
    // GETCFG gets no answer; the other words are answered normally.
    rig.device->setUnanswered({"GETCFG"});
    m_services->client->global_para.language = QStringLiteral("English");
    t_deoView view;
    openConnected(view, rig, kHigh);
    QTest::mouseClick(view.ui->pushButton_read_6, Qt::LeftButton);
    QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("Operation failed")));
    QCOMPARE(view.ui->lineEdit_31->text(), QStringLiteral("Operation failed"));
    // The bar still reaches 100: the batch runs every command to its end even after one fails.
    QCOMPARE(view.ui->progressBar_5->value(), 100);
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()),
             (QList<QByteArray>{"GETANTD\r\n", "GETCFG\r\n", "GETVER\r\n"}));
    // The unanswered word goes out exactly CmdQueue::kTries times.
    QCOMPARE(rig.device->commands().count("GETCFG\r\n"), CmdQueue::kTries);
    // The queue's timer stops once the batch is over, so nothing is resent.
    QVERIFY(!view.commandQueue()->timer()->isActive());
}

// The anchor page's Write pressed while an answer of the device is on its way (late or twice) to a
// command filed under the same keyword, the user having changed the warning distance and the
// antenna delay: that answer must not count as the answer to the new write. The user presses as
// the device gets the `press`-th command that begins with `trigger`, after the first button; or,
// for a device that sends an unasked getAntD some time after the press, once a read has ended.
// The write goes out, the device takes the user's values and the page shows what it answered.
void TestT_deoView::writeWhileAnAnswerIsOnItsWay_data() {
    QTest::addColumn<QString>("first");      // the button before Write
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("delayMs");        // every answer leaves this late
    QTest::addColumn<int>("duplicateMs");    // and again this much later (-1: once)
    QTest::addColumn<int>("unaskedMs");      // an unasked getAntD this long after Write (-1: none)
    // The answer leaves 100 ms late, after Write has been pressed on the first GETALARM.
    QTest::newRow("read answered 100 ms late") << "pushButton_read" << QByteArray("GETALARM") << 1 << 100 << -1 << -1;
    QTest::newRow("read answered 250 ms late") << "pushButton_read" << QByteArray("GETALARM") << 1 << 250 << -1 << -1;
    // Write is pressed as the second GETALARM, a resend, goes out.
    QTest::newRow("read answered 350 ms late, Write as GETALARM goes out again")
        << "pushButton_read" << QByteArray("GETALARM") << 2 << 350 << -1 << -1;
    // No delay, but each answer is sent a second time 100 ms later.
    QTest::newRow("read answered twice") << "pushButton_read" << QByteArray("GETALARM") << 1 << 0 << 100 << -1;
    // A second Write is pressed while the first Write's setalarm is still unanswered.
    QTest::newRow("a second Write while the first one's setalarm is answered 150 ms late")
        << "pushButton_write" << QByteArray("setalarm") << 1 << 150 << -1 << -1;
    // No trigger: a read runs to its end, then Write, and the device sends an unasked getAntD 50
    // ms later.
    QTest::newRow("an unasked getAntD 50 ms after Write") << "pushButton_read" << QByteArray() << 0 << 0 << -1 << 50;
}

void TestT_deoView::writeWhileAnAnswerIsOnItsWay() {
    QFETCH(QString, first);
    QFETCH(QByteArray, trigger);
    QFETCH(int, press);
    QFETCH(int, unaskedMs);
    DeoRig rig;
    QVERIFY(rig.isValid());
    t_deoView view;
    openConnected(view, rig, kBoard);
    devsim::DeviceSim* device = rig.sim.get();
    // Counts the frames on the link, so the test can wait until the device has taken every frame
    // sent.
    const testsupport::LinkTally tally(m_services->client->_serialtool, device);
    CmdQueue* queue = view.commandQueue();
    // The user's edits: warning distance 6.5 and antenna delay 16400, then Write.
    const auto write = [&] {
        view.ui->doubleSpinBox_20->setValue(6.5);
        view.ui->spinBox_9->setValue(16400);
        QTest::mouseClick(view.ui->pushButton_write, Qt::LeftButton);
    };
    if (unaskedMs >= 0) {
        QTest::mouseClick(view.findChild<QPushButton*>(first), Qt::LeftButton);
        QVERIFY(testsupport::waitBatchEnd(queue, QStringLiteral("操作完成")));
        write();
        const QByteArray antD = devsim::deoReply("GETANTD", rig.device->settings());
        // The device is the timer's context object, so the unasked frame is not sent if the device
        // is gone by then.
        QTimer::singleShot(unaskedMs, device, [device, antD] { device->sendFrame(Cmd_Type_uwb_anccfg, antD); });
    } else {
        QFETCH(int, delayMs);
        QFETCH(int, duplicateMs);
        // Every answer leaves this late, and with duplicateMs >= 0 it is sent again that much
        // later.
        device->replyDelayMs = delayMs;
        device->duplicateAfterMs = duplicateMs;
        // Runs write when the device receives its press-th command beginning with trigger. The
        // returned flag tells whether that happened.
        const auto pressed = testsupport::actOnCommand(device, trigger, press, write);
        QTest::mouseClick(view.findChild<QPushButton*>(first), Qt::LeftButton);
        // Stops waiting either when Write was pressed or when the first batch ended without the
        // trigger.
        QVERIFY(waitFor([&] { return *pressed || !queue->timer()->isActive(); }));
        QVERIFY2(*pressed, "the first batch ended before the user could press Write");
    }
    // Waits until the batch is over and every frame sent has reached the device.
    QVERIFY(testsupport::waitBatchOver(queue));
    QVERIFY(tally.waitAllTaken());

    // The device took the user's values, and the page still shows them: no late or duplicate
    // answer overwrote them.
    QCOMPARE(rig.device->settings().ancWarning, 6.5);
    QCOMPARE(rig.device->settings().antennaDelay, 16400);
    QCOMPARE(view.ui->doubleSpinBox_20->value(), 6.5);
    QCOMPARE(view.ui->spinBox_9->value(), 16400);
    QCOMPARE(view.ui->lineEdit_6->text(), QStringLiteral("操作完成"));
    QCOMPARE(view.ui->progressBar_2->value(), 100);
}

// Save and factory reset go out at once, beside a running batch; under the old protocol as bare text.
void TestT_deoView::saveAndRestoreDirect() {
    {
        DeoRig rig;
        QVERIFY(rig.isValid());
        t_deoView view;
        openConnected(view, rig, kBoard);
        // The read starts a batch; save is clicked at once after it.
        QTest::mouseClick(view.ui->pushButton_read_4, Qt::LeftButton);
        QTest::mouseClick(view.ui->pushButton_save_4, Qt::LeftButton);
        QVERIFY(waitFor([&] { return !rig.device->commands().isEmpty(); }));
        // Save goes out before any of the read's commands.
        QCOMPARE(rig.device->commands().first(), QByteArray("save\r\n"));
        QVERIFY(testsupport::waitBatchEnd(view.commandQueue(), QStringLiteral("操作完成")));
        QCOMPARE(view.ui->lineEdit_12->text(), QStringLiteral("操作完成"));
        // Six distinct commands: save plus the five words of the tag read.
        QCOMPARE(testsupport::withoutRepeats(rig.device->commands()).size(), 6);
        const int before = rig.device->commands().size();
        // Restore adds exactly one command to the device's list.
        QTest::mouseClick(view.ui->pushButton_restore, Qt::LeftButton);
        QVERIFY(waitFor([&] { return rig.device->commands().size() == before + 1; }));
        QCOMPARE(rig.device->commands().last(), QByteArray("restore\r\n"));
        // Disconnects before the rig goes out of scope.
        QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
        QCOMPARE(m_services->client->_serialtool->connectionState(), Disconnected);
    }
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    LocClient* client = m_services->client;
    // From here the old protocol is used on a bare pseudo-terminal with no simulator.
    client->global_para.adp_newVersion = false;
    client->global_para.app_name = QString::fromUtf8(kBoard);
    client->_serialtool->addPortName(pty.slavePath());
    t_deoView view;
    view.showView();
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty.slavePath()));
    QTest::mouseClick(view.ui->pushButton_save_6, Qt::LeftButton);
    // Reads exactly six bytes: save goes out as bare text, without a frame.
    QCOMPARE(pty.read(6), QByteArray("save\r\n"));
}

// With UWB_SHOT_DIR set, saves every page in both languages, with reports and replies shown.
void TestT_deoView::renderPages() {
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    // Skipped unless UWB_SHOT_DIR is set.
    if (dir.isEmpty())
        QSKIP("set UWB_SHOT_DIR to render the pages");
    QDir().mkpath(dir);
    installFontSubstitutes();
    QFile qss(QStringLiteral(":/style.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    // Each language installs its own translator and removes it at the end of the pass, before the
    // local translator is destroyed.
    for (const char* lang : {"ch", "en"}) {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(UWB_QM_DIR "/") + QLatin1String(lang) + QStringLiteral(".qm")));
        QCoreApplication::installTranslator(&translator);
        m_services->client->global_para.language =
            QLatin1String(lang) == QLatin1String("en") ? QStringLiteral("English") : QStringLiteral("Chinese");
        for (const char* product : {kBoard, kHigh}) {
            m_services->client->global_para.app_name = QString::fromUtf8(product);
            t_deoView view;
            view.showView();
            QVERIFY(testsupport::waitExposed(&view));
            view.serial_readData(fullReport({peer(0, 1.25, 1, 1, 3.6, 1), peer(3, 2.5, 0, 0, 3.9, 0),
                                             peer(7, 4.0, 2, 0, 4.1, 2), peer(12, 6.5, 1, 0, 3.7, 1)}));
            // A type 3 gettype reply, so the tag page shows a device type.
            view.serial_readData(reply(3, "gettype 1\r\n"));
            const QString tag = QLatin1String(product) == QLatin1String(kHigh) ? QStringLiteral("high")
                                                                              : QStringLiteral("board");
            for (int i = 0; i < view.ui->tabWidget->count(); ++i) {
                view.ui->tabWidget->setCurrentIndex(i);
                // Gives the new tab time to paint before it is grabbed.
                QTest::qWait(50);
                view.grab().save(QStringLiteral("%1/t_deo_%2_%3_page%4.png").arg(dir, tag, QLatin1String(lang)).arg(i));
            }
        }
        QCoreApplication::removeTranslator(&translator);
    }
    // Clears the style sheet so later tests run without it.
    qApp->setStyleSheet(QString());
}

UWB_TEST_MAIN(TestT_deoView)
#include "tst_t_deoview.moc"
