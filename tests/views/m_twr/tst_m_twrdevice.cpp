// The TWR module view's device page and frame dispatch: the module's replies into the page (a
// table of reply texts and the widget values they leave), the routing of frames, and the page
// end to end against a simulated module over a real pseudo-terminal: reading, writing, a read
// followed by a write that must leave the module as it was apart from the field the user changed
// (also with values no widget can show, also in English), a silent module, a reply that cannot
// be read, and the 300 ms pump itself.
#include <QtTest>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "../twr/TwrDeviceChecks.h"
#include "CmdQueue.h"
#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "Loc_client.h"
#include "QueueChecks.h"
#include "ReplayClock.h"
#include "ReplayedAnswers.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "TwrSettingsSim.h"
#include "UserEdits.h"
#include "m_twrView.h"
#include "testsupport.h"
#include "ui_m_twrView.h"

using devsim::TwrModuleRole;
using devsim::TwrModuleSettings;
using testsupport::waitFor;
using twrdevice::DebugLines;
using twrdevice::dataOf;
using twrdevice::withoutPositionLines;
using twrdevice::lines;
using twrdevice::setByUser;
using twrdevice::shownAll;

namespace {

const char kModule[] = "Dask模组:TWR应用";
const uint64_t kModuleAddr = 0x0102030405060708ULL;

const QStringList kFields = {"comboBox_10", "spinBox_7",        "lineEdit_16",      "spinBox_10",
                             "spinBox_9",   "checkBox_17",      "spinBox_14",       "checkBox_13",
                             "doubleSpinBox_20", "doubleSpinBox_19", "checkBox_14", "comboBox_11",
                             "lineEdit_4",  "lineEdit_5",       "lineEdit_7",       "lineEdit_6"};

// A module whose values all fit the page, none of them the form's start value.
TwrModuleSettings fittingModule() {
    TwrModuleSettings s;
    s.software = "M1.2";
    s.hardware = "HW9";
    s.role = 0;
    s.id = 42;
    s.net = "2222";
    s.count = 20;
    s.antDelay = 3100;
    s.pa = 1;
    s.power = 100;
    s.filter = 1;
    s.q = 0.025;
    s.r = 0.6;
    s.posEnable = 1;
    s.dimen = 1;
    s.sn = "ab12";
    s.productionTime = "2024-05-01";
    return s;
}

QStringList fittingShown() {
    return {"comboBox_10=0",      "spinBox_7=42",       "lineEdit_16=2222", "spinBox_10=20",
            "spinBox_9=3100",     "checkBox_17=1",      "spinBox_14=100",   "checkBox_13=1",
            "doubleSpinBox_20=0.025", "doubleSpinBox_19=0.600", "checkBox_14=1", "comboBox_11=1",
            "lineEdit_4=M1.2",    "lineEdit_5=HW9",     "lineEdit_7=Sn:AB12", "lineEdit_6=2024-05-01"};
}

// A module with values that the page cannot show as they are.
TwrModuleSettings oddModule() {
    TwrModuleSettings s;
    s.role = 5;
    s.id = 123456;
    s.net = "ab1f";
    s.count = 300;
    s.antDelay = 70000;
    s.pa = 2;
    s.power = 200;
    s.filter = 3;
    s.q = 0.0036;
    s.r = 150.5;
    s.posEnable = 4;
    s.dimen = -1;
    return s;
}

const QList<QByteArray> kReadCommands = lines({"GETALG", "GETHW", "GETMPARA", "GETTWR", "GETVER"});

// The view opened for the module product, with a simulated module on its serial port.
class Rig {
public:
    Rig(testsupport::ServicesFixture& services, const TwrModuleSettings& settings) : m_services(services) {
        LocClient* client = services.client;
        devsim::PtyLink* pty = devsim::PtyLink::openPair();
        QVERIFY(pty);
        m_link.reset(pty);
        client->_serialtool->addPortName(pty->slavePath());
        client->global_para.app_name = QString::fromUtf8(kModule);
        view.showView();
        QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty->slavePath()));
        m_sim = std::make_unique<devsim::DeviceSim>(m_link.get(), kModuleAddr);
        module = m_sim->addRole(std::make_unique<TwrModuleRole>(settings));
        ready = true;
    }

    ~Rig() {
        if (m_services.client->_serialtool->connectionState() == Connected)
            QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    }

    void click(const char* button) {
        auto* b = view.findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Runs the batch the last click started, one pump step at a time.
    bool runBatch() { return twrdevice::runBatch(view, module); }

    bool batch(const char* button) {
        click(button);
        return runBatch();
    }

    // The user closes the port and connects another module: on the same port again (samePort),
    // or on another one; through the view's own controls.
    void replaceModule(const TwrModuleSettings& settings, bool samePort) {
        replaced = twrdevice::connectAnotherDevice(m_services.client, view, m_link, m_sim, kModuleAddr + 1,
                                                   std::make_unique<TwrModuleRole>(settings), &module, samePort);
    }

    QString tip() const { return view.ui->lineEdit_15->text(); }
    int bar() const { return view.ui->progressBar_3->value(); }
    const QList<devsim::ParsedFrame>& framesToModule() const { return m_sim->received(); }

    twrdevice::Probe<m_twrView> view;
    TwrModuleRole* module = nullptr;
    bool ready = false;
    bool replaced = false; // replaceModule() went through

private:
    testsupport::ServicesFixture& m_services;
    std::unique_ptr<devsim::DeviceLink> m_link;
    std::unique_ptr<devsim::DeviceSim> m_sim;
};

} // namespace

class TestM_twrDevice : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void dispatch_data();
    void dispatch();

    void readAll_data();
    void readAll();
    void writeStartValues();
    void writeArguments_data();
    void writeArguments();
    void readChangeWrite_data();
    void readChangeWrite();
    void userEditsGoOut_data();
    void userEditsGoOut();
    void everyArgumentWrittenBack_data();
    void everyArgumentWrittenBack();
    void keptValuesStayWithTheirDevice_data();
    void keptValuesStayWithTheirDevice();
    void replayedRepliesAnswerNothing_data();
    void replayedRepliesAnswerNothing();
    void repliesInOtherCaseFail();
    void silentModule_data();
    void silentModule();
    void unreadableReplyFailsBatch_data();
    void unreadableReplyFailsBatch();
    void saveOrResetDuringBatch_data();
    void saveOrResetDuringBatch();
    void pumpEvery300ms();

private:
    void useEnglish(m_twrView& view);

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestM_twrDevice::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.language = QStringLiteral("Chinese");
}

void TestM_twrDevice::cleanup() {
    m_services.reset();
    m_dir.reset();
}

void TestM_twrDevice::useEnglish(m_twrView& view) {
    m_services->client->global_para.language = QStringLiteral("English");
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
}

// Replies in type-2 frames, in order, and what the named widgets show afterwards.
void TestM_twrDevice::replies_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char* name, QStringList texts, QStringList expected) {
        QTest::newRow(name) << texts << expected;
    };
    row("getver", {"getver M1 H1"}, {"lineEdit_4=M1", "lineEdit_5=H1"});
    row("getver with CR LF", {"getver M1 HW1.3\r\n"}, {"lineEdit_4=M1", "lineEdit_5=HW1.3"});
    row("getver in upper case", {"GETVER M1 H1"}, {"lineEdit_4=", "lineEdit_5="});
    row("getver one field", {"getver M1"}, {"lineEdit_4="});
    row("getver two blanks", {"getver  M1 H1"}, {"lineEdit_4=", "lineEdit_5="});
    row("longer first word", {"getverx M2 H2"}, {"lineEdit_4=M2", "lineEdit_5=H2"});
    row("gettwr role not set", {"gettwr -1 5 ab1f 20"},
        {"comboBox_10=2", "spinBox_7=5", "lineEdit_16=AB1F", "spinBox_10=20"});
    row("gettwr tag", {"gettwr 0 5 1 2"}, {"comboBox_10=0", "spinBox_10=2"});
    row("gettwr other role, beyond the ranges", {"gettwr 5 123456 x 300"},
        {"comboBox_10=1", "spinBox_7=99999", "lineEdit_16=X", "spinBox_10=256"});
    row("getalg", {"getalg 3 0.0036 150.5 1 -1"},
        {"checkBox_13=1", "doubleSpinBox_20=0.004", "doubleSpinBox_19=99.990", "checkBox_14=1", "comboBox_11=2"});
    row("getalg dimensions", {"getalg 0 0.1 0.2 0 0", "getalg 0 0.1 0.2 0 7"}, {"checkBox_13=0", "comboBox_11=1"});
    row("gethw", {"gethw 3070 1 200"}, {"spinBox_9=3070", "checkBox_17=1", "spinBox_14=120"});
    row("gethw with a line end", {"gethw 16500 0 100\r\n"}, {"spinBox_9=16500", "checkBox_17=0", "spinBox_14=100"});
    row("gethw not numbers", {"gethw 5 1 7", "gethw x y z"}, {"spinBox_9=5", "checkBox_17=1", "spinBox_14=7"});
    row("gethw beyond a whole number", {"gethw 5 1 7", "gethw 99999999999 0 8"},
        {"spinBox_9=5", "checkBox_17=1", "spinBox_14=7"});
    row("gethw negative power", {"gethw 5 1 7", "gethw 6 0 -1"}, {"spinBox_9=5", "spinBox_14=7"});
    row("getalg not finite", {"getalg 0 0.1 0.2 0 0", "getalg 1 nan 0.3 1 1"},
        {"checkBox_13=0", "doubleSpinBox_20=0.100", "doubleSpinBox_19=0.200", "comboBox_11=0"});
    row("gettwr id with letters", {"gettwr 0 5 ab 2", "gettwr 1 7x cd 3"},
        {"comboBox_10=0", "spinBox_7=5", "lineEdit_16=AB", "spinBox_10=2"});
    row("getmpara", {"getmpara ab12 2024-05-01T10:00:00Z"}, {"lineEdit_7=Sn:AB12", "lineEdit_6=2024-05-01T10:00:00Z"});
    row("getmpara time too long", {"getmpara ab12 2024-05-01T10:00:00.1"}, {"lineEdit_7=Sn:AB12", "lineEdit_6="});
    row("getmpara time of 20 characters with CR LF", {"getmpara ab12 2024-05-01T10:00:00Z\r\n"},
        {"lineEdit_6=2024-05-01T10:00:00Z"});
}

void TestM_twrDevice::replies() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    m_twrView view;
    for (const QString& text : texts)
        view.twr_analysData(dataOf(devsim::deviceFrame(Cmd_Type_uwb_anccfg, kModuleAddr, text.toLatin1())));
    QStringList names;
    for (const QString& e : expected)
        names << e.section(QLatin1Char('='), 0, 0);
    QCOMPARE(shownAll(&view, names), expected);
}

void TestM_twrDevice::dispatch_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QByteArray custom;
    custom.append(char(Transport_T2A_Data)).append("\x10\x00\x00\x00", 4).append("\x01\x00", 2).append(char(2));
    custom.append("\x1f" "z", 2);
    QTest::newRow("custom data") << devsim::deviceFrame(Cmd_Type_uwb_transport, kModuleAddr, custom)
                                 << QStringList{"接收到标签自定义数据", "timer: 16", "tsLen: 2", "Hex: \"1F 7A \"",
                                                "ASCII: \".z\""};
    QTest::newRow("transport, not custom data")
        << devsim::deviceFrame(Cmd_Type_uwb_transport, kModuleAddr, QByteArray("\x02" "a", 2)) << QStringList();
    QTest::newRow("product position frame") << devsim::deviceFrame(Cmd_Type_uwb_position, kModuleAddr, "xy")
                                            << QStringList{QStringLiteral("新协议/无效命令 \"*\\u0014\" 25 1")};
    QTest::newRow("module position frame")
        << devsim::deviceFrame(Cmd_Type_uwb_mposition, kModuleAddr, QByteArray(M_TWR_POSITION_SIZE, '\0'))
        << QStringList();
    QTest::newRow("reply without keyword") << devsim::deviceFrame(Cmd_Type_uwb_tagcfg, kModuleAddr, "ok")
                                           << QStringList();
}

void TestM_twrDevice::dispatch() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    m_twrView view;
    view.ensureForm(); // made first: only the frame's own lines are counted
    DebugLines debug;
    view.twr_analysData(dataOf(bytes));
    QCOMPARE(withoutPositionLines(debug.lines()), expected);
}

// "Read all" fills every field with the module's values, whether it ends its replies with CR LF
// or not; the commands go out in key order.
void TestM_twrDevice::readAll_data() {
    QTest::addColumn<bool>("crlf");
    QTest::newRow("bare replies") << false;
    QTest::newRow("replies ending in CR LF") << true;
}

void TestM_twrDevice::readAll() {
    QFETCH(bool, crlf);
    Rig rig(*m_services, fittingModule());
    QVERIFY(rig.ready);
    rig.module->replyCrLf = crlf;
    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.module->commands(), kReadCommands);
    QCOMPARE(shownAll(&rig.view, kFields), fittingShown());
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));
    QCOMPARE(rig.bar(), 100);
}

// "Write all" with the form's start values: the filter command first, the twr command last, each
// in a type-2 frame to every device.
void TestM_twrDevice::writeStartValues() {
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->commands(), lines({"setalg 0 0.018 0.542 0 0", "sethw 3070 0 120", "settwr 0 -1 1111 10"}));
    for (const devsim::ParsedFrame& f : rig.framesToModule()) {
        QCOMPARE(int(f.type), int(Cmd_Type_uwb_anccfg));
        QCOMPARE(int(f.direct), int(Cmd_Direct_C_Req));
        QCOMPARE(f.dst, ADDR_ALL_DEVICES);
    }
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));
}

void TestM_twrDevice::writeArguments_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("role and dimension not set")
        << QStringList{"comboBox_10=2", "comboBox_11=2"}
        << lines({"setalg 0 0.018 0.542 0 2", "sethw 3070 0 120", "settwr 2 -1 1111 10"});
    QTest::newRow("PA on, filter and positioning on, Q and R")
        << QStringList{"checkBox_17=1", "checkBox_13=1", "checkBox_14=1", "doubleSpinBox_20=1.5",
                       "doubleSpinBox_19=0.125", "spinBox_7=99999", "lineEdit_16=ABCD", "spinBox_10=256"}
        << lines({"setalg 1 1.5 0.125 1 0", "sethw 3070 1 120", "settwr 0 99999 ABCD 256"});
    // No field ends the command line early and starts another one.
    QTest::newRow("network with a line end inside")
        << QStringList{"lineEdit_16=AB\r\nrestore"}
        << lines({"setalg 0 0.018 0.542 0 0", "sethw 3070 0 120", "settwr 0 -1 ABrestore 10"});
}

void TestM_twrDevice::writeArguments() {
    QFETCH(QStringList, edits);
    QFETCH(QList<QByteArray>, expected);
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    for (const QString& e : edits)
        setByUser(&rig.view, e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->commands(), expected);
}

// Read, write back untouched (the module stays as it was), change one field, write again: only
// that setting changes. Also with values the page cannot show, also in English.
void TestM_twrDevice::readChangeWrite_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("setting");
    QTest::newRow("antenna delay") << false << true << "spinBox_9" << "3100" << "antDelay=3100";
    QTest::newRow("filter Q") << false << true << "doubleSpinBox_20" << "0.05" << "q=0.05";
    QTest::newRow("English, dimension") << true << true << "comboBox_11" << "0" << "dimen=0";
    QTest::newRow("English, network") << true << true << "lineEdit_16" << "1234" << "net=1234";
    QTest::newRow("English, fitting module, role") << true << false << "comboBox_10" << "1" << "role=1";
}

void TestM_twrDevice::readChangeWrite() {
    QFETCH(bool, english);
    QFETCH(bool, odd);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, setting);
    const TwrModuleSettings before = odd ? oddModule() : fittingModule();
    Rig rig(*m_services, before);
    QVERIFY(rig.ready);
    if (english)
        useEnglish(rig.view);
    const QString completed = english ? QStringLiteral("Operation completed") : QStringLiteral("操作完成");

    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.tip(), completed);
    if (odd)
        QCOMPARE(shownAll(&rig.view, {"spinBox_7", "lineEdit_16", "comboBox_10", "comboBox_11"}),
                 QStringList({"spinBox_7=99999", "lineEdit_16=AB1F", "comboBox_10=1", "comboBox_11=2"}));
    else
        QCOMPARE(shownAll(&rig.view, kFields), fittingShown());

    rig.module->clearCommands();
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->settings.fields(), before.fields());
    if (!odd)
        QCOMPARE(rig.module->commands(), lines({"setalg 1 0.025 0.6 1 1", "sethw 3100 1 100", "settwr 0 42 2222 20"}));
    QCOMPARE(rig.tip(), completed);

    setByUser(&rig.view, field, value);
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->settings.fields(), twrdevice::withSetting(before.fields(), setting));
    QCOMPARE(rig.tip(), completed);
}

// A module set up by the very commands the page is to write back untouched: none of its written
// settings is the page's start value, its reals with seven significant digits. Read, then written
// back untouched, it gets those commands again and stays exactly as it was; then one field edited
// by the user reaches it exactly.
void TestM_twrDevice::everyArgumentWrittenBack_data() {
    QTest::addColumn<QString>("edit");    // a user's action (testsupport::userEdit)
    QTest::addColumn<QString>("setting"); // the module setting it changes, name=value
    QTest::newRow("filter Q") << "doubleSpinBox_20:type:7.125"
                              << "q=7.125";
    QTest::newRow("power") << "spinBox_14:type:99"
                           << "power=99";
    QTest::newRow("dimension not set") << "comboBox_11:choose:2"
                                       << "dimen=2";
    QTest::newRow("network") << "lineEdit_16:type:7E7E"
                             << "net=7E7E";
}

void TestM_twrDevice::everyArgumentWrittenBack() {
    QFETCH(QString, edit);
    QFETCH(QString, setting);
    const QList<QByteArray> written =
        lines({"setalg 1 0.1234567 12.34567 1 1", "sethw 3111 1 87", "settwr 1 4321 5A3C 37"});
    const TwrModuleSettings before = twrdevice::settingsAfter<TwrModuleRole>(written);
    Rig rig(*m_services, before);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));

    rig.module->clearCommands();
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->commands(), written);
    QCOMPARE(rig.module->settings.fields(), before.fields());
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));

    QVERIFY(testsupport::userEdits(&rig.view, {edit}));
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->settings.fields(), twrdevice::withSetting(before.fields(), setting));
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));
}

// A module read, the port closed and another module connected on the same port or on another,
// written without a read: the filter's reals go out as the page shows them, never with the seven
// digits the first module reported.
void TestM_twrDevice::keptValuesStayWithTheirDevice_data() {
    QTest::addColumn<bool>("samePort");
    QTest::newRow("same port") << true;
    QTest::newRow("another port") << false;
}

void TestM_twrDevice::keptValuesStayWithTheirDevice() {
    QFETCH(bool, samePort);
    const QList<QByteArray> first =
        lines({"setalg 1 0.1234567 12.34567 1 1", "sethw 3111 1 87", "settwr 1 4321 5A3C 37"});
    Rig rig(*m_services, twrdevice::settingsAfter<TwrModuleRole>(first));
    QVERIFY(rig.ready);
    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));

    rig.replaceModule(TwrModuleSettings(), samePort);
    QVERIFY(rig.replaced);
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));
    const QByteArray sent = rig.module->commands().join();
    QVERIFY2(!sent.contains("0.1234567") && !sent.contains("12.34567"), sent.constData());
    QCOMPARE(rig.module->settings.q, rig.view.ui->doubleSpinBox_20->value());
    QCOMPARE(rig.module->settings.r, rig.view.ui->doubleSpinBox_19->value());
}

// A log of another module's replies replays while the module on the link stays silent: the
// replayed replies settle none of the page's commands and fill nothing; the batch fails, and a
// write carries the page's own values.
void TestM_twrDevice::replayedRepliesAnswerNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("read") << "pushButton_read";
    QTest::newRow("write") << "pushButton_write";
}

void TestM_twrDevice::replayedRepliesAnswerNothing() {
    QFETCH(QString, button);
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    rig.module->silent = true;
    TwrModuleSettings other;
    other.id = 33;
    other.antDelay = 12345;
    other.q = 0.25;
    other.software = "M9.9";
    TwrModuleRole logged(other);
    QList<QByteArray> frames;
    for (int i = 0; i < 5; ++i)
        for (const char* command : {"GETVER", "GETTWR", "GETHW", "GETALG", "GETMPARA"})
            frames << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kModuleAddr + 7, logged.reply(command, true) + "\r\n");
    const QStringList before = testsupport::fieldContents(&rig.view, {"lineEdit_15"});
    testsupport::PacedReplay replay(m_services->client, frames);
    QVERIFY(replay.started());
    rig.click(button.toLatin1().constData());
    QVERIFY(testsupport::runBesideReplay(rig.view.commandQueue(), replay, [&] { return rig.module->commands().size(); }));
    QVERIFY(testsupport::batchEnded(rig.view.commandQueue(), QStringLiteral("操作失败")));
    QCOMPARE(testsupport::fieldContents(&rig.view, {"lineEdit_15"}), before);
    const QByteArray sent = rig.module->commands().join("|");
    QVERIFY2(!sent.contains("12345") && !sent.contains("0.25"), sent.constData());
}

// After a read of a module whose values the page cannot show, the user's edits go out as the page
// shows them, also an edit that ends on the value shown; fields left alone carry the module's own.
void TestM_twrDevice::userEditsGoOut_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<QByteArray>>("written");
    // The odd module shows role 1, id 99999, AB1F, 256; 65536, ticked, 120; ticked, 0.004, 99.990,
    // ticked, "未设置".
    QTest::newRow("untouched") << QStringList()
                               << lines({"setalg 3 0.0036 150.5 4 -1", "sethw 70000 2 200", "settwr 5 123456 ab1f 300"});
    QTest::newRow("id and count typed back to the values shown")
        << QStringList{"spinBox_7:type:99999", "spinBox_10:type:256"}
        << lines({"setalg 3 0.0036 150.5 4 -1", "sethw 70000 2 200", "settwr 5 99999 ab1f 256"});
    QTest::newRow("role: the item shown chosen, network typed as shown")
        << QStringList{"comboBox_10:choose:1", "lineEdit_16:type:AB1F"}
        << lines({"setalg 3 0.0036 150.5 4 -1", "sethw 70000 2 200", "settwr 1 123456 AB1F 300"});
    QTest::newRow("PA and filter clicked off and on, power typed back")
        << QStringList{"checkBox_17:click:2", "checkBox_13:click:2", "spinBox_14:type:120"}
        << lines({"setalg 1 0.0036 150.5 4 -1", "sethw 70000 1 120", "settwr 5 123456 ab1f 300"});
    QTest::newRow("Q typed back, dimension chosen as shown")
        << QStringList{"doubleSpinBox_20:type:0.004", "comboBox_11:choose:2"}
        << lines({"setalg 3 0.004 150.5 4 2", "sethw 70000 2 200", "settwr 5 123456 ab1f 300"});
}

void TestM_twrDevice::userEditsGoOut() {
    QFETCH(QStringList, actions);
    QFETCH(QList<QByteArray>, written);
    Rig rig(*m_services, oddModule());
    QVERIFY(rig.ready);
    rig.module->replyCrLf = true;
    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.tip(), QStringLiteral("操作完成"));
    QVERIFY(testsupport::userEdits(&rig.view, actions));
    rig.module->clearCommands();
    QVERIFY(rig.batch("pushButton_write"));
    QCOMPARE(rig.module->commands(), written);
}

// A module that begins its replies with the word in upper case ("GETTWR 0 42 2222 20"): each
// reply answers its command, which is not sent again, but the page reads none of them, so it keeps
// what it showed, and the read fails, and so does a write.
void TestM_twrDevice::repliesInOtherCaseFail() {
    Rig rig(*m_services, fittingModule());
    QVERIFY(rig.ready);
    rig.module->upperCaseReplyWord = true;
    const QStringList shownBefore = shownAll(&rig.view, kFields);
    for (const char* button : {"pushButton_read", "pushButton_write"}) {
        rig.module->clearCommands();
        QVERIFY(rig.batch(button));
        QCOMPARE(testsupport::withoutRepeats(rig.module->commands()), rig.module->commands());
        QCOMPARE(shownAll(&rig.view, kFields), shownBefore);
        QCOMPARE(rig.tip(), QStringLiteral("操作失败"));
        QCOMPARE(rig.bar(), 100);
    }
}

// A module that answers nothing: five sends of each command in key order, then failure at 100 %.
void TestM_twrDevice::silentModule_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestM_twrDevice::silentModule() {
    QFETCH(bool, english);
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    if (english)
        useEnglish(rig.view);
    rig.module->silent = true;
    QVERIFY(rig.batch("pushButton_read"));
    QList<QByteArray> expected;
    for (const QByteArray& c : kReadCommands)
        for (int i = 0; i < CmdQueue::kTries; ++i)
            expected << c;
    QCOMPARE(rig.module->commands(), expected);
    QCOMPARE(rig.tip(), english ? QStringLiteral("Operation failed") : QStringLiteral("操作失败"));
    QCOMPARE(rig.bar(), 100);
}

// A reply that settles its command but cannot be read fails the batch; it is not sent again, no
// field takes anything of it, and a write afterwards sends what the page showed before.
void TestM_twrDevice::unreadableReplyFailsBatch_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("written"); // the write's command for that reply's fields
    QTest::newRow("field missing") << QByteArray("GETHW") << QByteArray("gethw 3070 1") << QByteArray("sethw 3070 0 120\r\n");
    QTest::newRow("upper case") << QByteArray("GETVER") << QByteArray("GETVER M1 H1") << QByteArray("sethw 4000 1 100\r\n");
    QTest::newRow("no numbers") << QByteArray("GETHW") << QByteArray("gethw x y z\r\n")
                                << QByteArray("sethw 3070 0 120\r\n");
    QTest::newRow("power beyond its type") << QByteArray("GETHW") << QByteArray("gethw 4000 1 4294967296")
                                           << QByteArray("sethw 3070 0 120\r\n");
    QTest::newRow("Q not a number") << QByteArray("GETALG") << QByteArray("getalg 1 nan 0.5 1 1\r\n")
                                    << QByteArray("setalg 0 0.018 0.542 0 0\r\n");
}

void TestM_twrDevice::unreadableReplyFailsBatch() {
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, written);
    TwrModuleSettings module;
    module.antDelay = 4000;
    module.pa = 1;
    module.power = 100;
    module.filter = 1;
    module.q = 0.5;
    Rig rig(*m_services, module);
    QVERIFY(rig.ready);
    rig.module->replyOverride.insert(word, reply);
    QVERIFY(rig.batch("pushButton_read"));
    QCOMPARE(rig.module->commands(), kReadCommands);
    QCOMPARE(rig.tip(), QStringLiteral("操作失败"));

    rig.module->replyOverride.clear();
    rig.module->clearCommands();
    QVERIFY(rig.batch("pushButton_write"));
    QVERIFY2(rig.module->commands().contains(written), rig.module->commands().join(' ').constData());
}

// "保存所有参数" and "恢复出厂模式" go out at once before and after a batch and during a read; pressed
// during a write they wait for its end, so the module saves (or resets) the whole write.
void TestM_twrDevice::saveOrResetDuringBatch_data() {
    twrdevice::addSaveOrResetColumns();
    QTest::newRow("save during a read") << "pushButton_read"
                                        << "pushButton_save" << QByteArray("save\r\n") << 1;
    QTest::newRow("save during a write") << "pushButton_write"
                                         << "pushButton_save" << QByteArray("save\r\n") << -1;
    QTest::newRow("reset during a write") << "pushButton_write"
                                          << "pushButton_restore" << QByteArray("restore\r\n") << -1;
}

void TestM_twrDevice::saveOrResetDuringBatch() {
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    QFETCH(QString, batch);
    const bool read = batch == QLatin1String("pushButton_read");
    twrdevice::checkSaveOrReset(rig.view, rig.module, QStringLiteral("GETALG"),
                                read ? kReadCommands.size() : 3, read ? kReadCommands : QList<QByteArray>());
}

// The pump on its own timer: one send per tick with the progress before it, then completion.
void TestM_twrDevice::pumpEvery300ms() {
    Rig rig(*m_services, TwrModuleSettings());
    QVERIFY(rig.ready);
    QStringList seen;
    // Connected after the pump's own step, so each sample follows a tick.
    connect(rig.view.commandQueue()->timer(), &QTimer::timeout, this, [&] {
        seen << rig.tip().trimmed() + QLatin1Char(' ') + QString::number(rig.bar());
    });
    rig.click("pushButton_read");
    QVERIFY(waitFor([&] { return rig.tip() == QStringLiteral("操作完成"); }));
    // A step seen twice is a legitimate resend: a busy machine let the tick come before the answer.
    QCOMPARE(testsupport::withoutRepeats(seen),
             QStringList({"GETALG 0", "GETHW 20", "GETMPARA 40", "GETTWR 60", "GETVER 80", "操作完成 100"}));
    QCOMPARE(testsupport::withoutRepeats(rig.module->commands()), kReadCommands);
}

UWB_TEST_MAIN(TestM_twrDevice)
#include "tst_m_twrdevice.moc"
