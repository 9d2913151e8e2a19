// The TWR product view's device pages and frame dispatch: device replies into the three pages
// (a table of reply texts and the widget values they leave), the routing of frames and lines,
// and the pages end to end against a simulated device over a real pseudo-terminal and over UDP
// on loopback: reading, writing, a read followed by a write that must leave the device as it was
// apart from the field the user changed (also with values no widget can show, also in English),
// a silent device, a reply that cannot be read, and the 300 ms pump itself.
#include <QtTest>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>

#include "../twr/TwrDeviceChecks.h"
#include "CmdQueue.h"
#include "Console.h"
#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "TwrSettingsSim.h"
#include "s_twrView.h"
#include "testsupport.h"
#include "ui_s_twrView.h"

using devsim::TwrDeviceRole;
using devsim::TwrDeviceSettings;
using testsupport::waitFor;
using twrdevice::DebugLines;
using twrdevice::dataOf;
using twrdevice::lines;
using twrdevice::setByUser;
using twrdevice::shown;
using twrdevice::shownAll;

namespace {

const char kKestro[] = "TWR系列:Kestro系列(开发板)";
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";
const uint64_t kDeviceAddr = 0x1122334455667788ULL;

enum class Page { Old, Anchor, Tag };
enum class Link { Pty, Udp };

} // namespace

Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(Link)

namespace {

// The widgets of each page, by what they stand for.
struct PageNames {
    QString read, write, save, tip, bar;
    QStringList fields; // every field a reply fills
};

PageNames namesOf(Page page) {
    switch (page) {
    case Page::Old:
        return {"pushButton_read", "pushButton_write", "pushButton_save", "lineEdit_6", "progressBar_2",
                {"spinBox_5", "comboBox_7", "comboBox_5", "comboBox_6", "spinBox_6", "spinBox_8", "checkBox_11",
                 "doubleSpinBox", "doubleSpinBox_2", "doubleSpinBox_6", "doubleSpinBox_5", "checkBox_14",
                 "comboBox_16", "lineEdit_2", "lineEdit_3"}};
    case Page::Anchor:
        return {"pushButton_read_4", "pushButton_write_4", "pushButton_save_4", "lineEdit_29", "progressBar_5",
                {"spinBox_23", "comboBox_20", "comboBox_15", "lineEdit_31", "spinBox_25", "spinBox_24", "checkBox_23",
                 "doubleSpinBox_31", "doubleSpinBox_29", "doubleSpinBox_30", "doubleSpinBox_28", "checkBox_24",
                 "lineEdit_27", "lineEdit_28"}};
    case Page::Tag:
        return {"pushButton_read_2", "pushButton_write_2", "pushButton_save_2", "lineEdit_15", "progressBar_3",
                {"spinBox_7", "comboBox_10", "comboBox_9", "lineEdit_16", "spinBox_10", "spinBox_9", "checkBox_13",
                 "doubleSpinBox_20", "doubleSpinBox_19", "doubleSpinBox_18", "doubleSpinBox_17", "checkBox_17",
                 "lineEdit_4", "lineEdit_5", "spinBox_11", "spinBox_12", "spinBox_13", "checkBox_16",
                 "doubleSpinBox_21"}};
    }
    return {};
}

QString fixed3(float v) { return QString::number(double(v), 'f', 3); }

// What each field of a page shows for a device whose values all fit the widgets.
QStringList expectedShown(Page page, const TwrDeviceSettings& s) {
    const QString hw = QString::fromLatin1(s.hardware);
    const QString sw = QString::fromLatin1(s.software);
    QStringList v;
    if (page == Page::Old) {
        v << QString::number(s.id) << QString::number(s.role) << QString::number(s.channel) << QString::number(s.rate)
          << QString::number(s.cap) << QString::number(s.antDelay) << QString::number(s.kalmanEnable ? 1 : 0)
          << fixed3(s.kalmanQ) << fixed3(s.kalmanR) << fixed3(s.paraA) << fixed3(s.paraB)
          << QString::number(s.posEnable ? 1 : 0) << QString::number(s.posDimen) << sw << hw;
    } else {
        v << QString::number(s.id) << QString::number(s.role) << QString::number(s.rate)
          << QString::number(s.net, 16).toUpper() << QString::number(s.cap) << QString::number(s.antDelay)
          << QString::number(s.kalmanEnable ? 1 : 0) << fixed3(s.kalmanQ) << fixed3(s.kalmanR) << fixed3(s.paraA)
          << fixed3(s.paraB) << QString::number(s.pa ? 1 : 0) << sw << hw;
        if (page == Page::Tag)
            v << QString::number(s.accMin) << QString::number(s.accMax) << QString::number(s.accTimes)
              << QString::number(s.chgWork ? 1 : 0) << fixed3(s.alarmBattery);
    }
    const QStringList names = namesOf(page).fields;
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << names[i] + QLatin1Char('=') + v.value(i);
    return out;
}

// A device whose values all fit the page's widgets, none of them the form's start value.
TwrDeviceSettings fittingDevice(Page page) {
    TwrDeviceSettings s;
    s.software = "V3.6";
    s.hardware = "HW-K2";
    s.id = 7;
    s.role = 0;
    s.channel = page == Page::Old ? 0 : 1;
    s.rate = 1;
    s.net = 0x1234;
    s.cap = 20;
    s.antDelay = 16500;
    s.kalmanEnable = 1;
    s.kalmanQ = 0.025f;
    s.kalmanR = 0.6f;
    s.paraA = 1.02f;
    s.paraB = -0.15f;
    s.posEnable = page == Page::Old ? 1 : 0;
    s.posDimen = page == Page::Old ? 2 : 0;
    s.pa = page == Page::Old ? 0 : 1;
    s.accMin = 80;
    s.accMax = 120;
    s.accTimes = 20;
    s.chgWork = 0;
    s.alarmBattery = 3.7f;
    return s;
}

// A device with values that the widgets cannot show as they are: beyond a spin box's range,
// with more decimals than a field has, codes without an item, switches other than 0 and 1.
// The new pages always write the channel as 1, the device's own solving off and its power
// at 31, so such a device holds those already.
TwrDeviceSettings oddDevice(Page page) {
    TwrDeviceSettings s;
    s.software = "V3.6";
    s.hardware = "HW-K2";
    s.id = 150;
    s.role = 7;
    s.channel = page == Page::Old ? 4 : 1;
    s.rate = 9;
    s.net = 0xAB;
    s.cap = 150;
    s.antDelay = 70000;
    s.kalmanEnable = 5;
    s.kalmanQ = 0.0036f;
    s.kalmanR = 150.5f;
    s.paraA = 12345.678f;
    s.paraB = -0.25f;
    s.posEnable = page == Page::Old ? 3 : 0;
    s.posDimen = page == Page::Old ? 5 : 0;
    s.pa = page == Page::Old ? 0 : 2;
    s.power = 31;
    s.accMin = 250;
    s.accMax = 120;
    s.accTimes = 5000;
    s.chgWork = 2;
    s.alarmBattery = 120.25f;
    return s;
}

QList<QByteArray> readCommands(Page page) {
    switch (page) {
    case Page::Old:
        return lines({"GETCFG", "GETCOORD 0", "GETCOORD 1", "GETCOORD 2", "GETCOORD 3", "GETCOORD 4", "GETCOORD 5",
                      "GETCOORD 6", "GETCOORD 7", "GETDEV", "GETVER"});
    case Page::Anchor:
        return lines({"GETCFG", "GETDEV", "GETVER"});
    case Page::Tag:
        return lines({"GETCFG", "GETDEV", "GETTAG", "GETTYPE", "GETVER"});
    }
    return {};
}

QList<QByteArray> eachTimes(const QList<QByteArray>& commands, int n) {
    QList<QByteArray> out;
    for (const QByteArray& c : commands)
        for (int i = 0; i < n; ++i)
            out << c;
    return out;
}

// The view opened for a product on its link, with a simulated device at the other end.
class Rig {
public:
    Rig(testsupport::ServicesFixture& services, Link link, Page page, const TwrDeviceSettings& settings,
        uint8_t replyType = 0)
        : m_services(services), m_link(link) {
        LocClient* client = services.client;
        const bool newProtocol = page != Page::Old;
        client->global_para.adp_newVersion = newProtocol;
        if (replyType == 0)
            replyType = page == Page::Tag ? Cmd_Type_uwb_tagcfg : Cmd_Type_uwb_anccfg;
        if (link == Link::Pty) {
            devsim::PtyLink* pty = devsim::PtyLink::openPair();
            QVERIFY(pty);
            m_deviceLink.reset(pty);
            client->_serialtool->addPortName(pty->slavePath());
            client->global_para.app_name = QString::fromUtf8(kKestro);
            view.showView();
            view.ui->comboBox_2->setCurrentIndex(view.ui->comboBox_2->findText(pty->slavePath()));
            QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
            QCOMPARE(client->_serialtool->connectionState(), Connected);
        } else {
            client->global_para.app_name = QString::fromUtf8(kVarn);
            view.showView();
            view.ui->lineEdit->setText(QString::number(testsupport::freeUdpPort()));
            QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
            QCOMPARE(client->_networktool->connectionState(), Connected);
            auto* udp = new devsim::UdpLink(client->_networktool->localPort());
            m_deviceLink.reset(udp);
            QVERIFY(udp->isValid());
        }
        if (newProtocol) {
            m_sim = std::make_unique<devsim::DeviceSim>(m_deviceLink.get(), kDeviceAddr);
            device = m_sim->addRole(std::make_unique<TwrDeviceRole>(settings));
        } else {
            m_oldDevice = std::make_unique<TwrDeviceRole>(settings);
            device = m_oldDevice.get();
            device->serveOldProtocol(m_deviceLink.get());
        }
        device->replyType = replyType;
        if (link == Link::Udp) {
            if (newProtocol) {
                // The anchor makes itself known; the user picks it in the anchor list.
                QVERIFY(m_sim->announce());
                QTreeWidget* tree = view.ui->treeWidget_anchTable_4;
                QVERIFY(waitFor([&] { return tree->topLevelItemCount() == 1; }));
                emit tree->itemClicked(tree->topLevelItem(0), 0);
            } else {
                // An old device is chosen in the Console once the UDP link has heard it.
                QVERIFY(m_deviceLink->send("HELP\r\n"));
                QVERIFY(waitFor([&] { return client->_networktool->m_udp_client.size() == 1; }));
                services.console->m_clinet = client->_networktool->m_udp_client.firstKey();
            }
            QCOMPARE(services.console->m_clinet, QStringLiteral("127.0.0.1"));
            QVERIFY(waitFor([&] { return view.frames == 1; }));
        }
        ready = true;
    }

    ~Rig() {
        LocClient* client = m_services.client;
        if (m_link == Link::Pty && client->_serialtool->connectionState() == Connected)
            QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
        if (m_link == Link::Udp && client->_networktool->connectionState() == Connected)
            QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
    }

    void click(const QString& button) {
        auto* b = view.findChild<QPushButton*>(button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Runs the batch the last click started, one pump step at a time.
    bool runBatch() { return twrdevice::runBatch(view, device); }

    // Clicks the button and runs its batch.
    bool batch(const QString& button) {
        click(button);
        return runBatch();
    }

    QString tip(Page page) const { return view.findChild<QLineEdit*>(namesOf(page).tip)->text(); }
    int bar(Page page) const { return view.findChild<QProgressBar*>(namesOf(page).bar)->value(); }
    const QList<devsim::ParsedFrame>* framesToDevice() const { return m_sim ? &m_sim->received() : nullptr; }

    twrdevice::Probe<s_twrView> view;
    TwrDeviceRole* device = nullptr;
    bool ready = false;

private:
    testsupport::ServicesFixture& m_services;
    Link m_link;
    std::unique_ptr<TwrDeviceRole> m_oldDevice;
    std::unique_ptr<devsim::DeviceLink> m_deviceLink;
    std::unique_ptr<devsim::DeviceSim> m_sim;
};

void addLinkPageRows(const char* prefix = "") {
    for (Link link : {Link::Pty, Link::Udp})
        for (Page page : {Page::Old, Page::Anchor, Page::Tag}) {
            const char* l = link == Link::Pty ? "pty" : "udp";
            const char* p = page == Page::Old ? "old page" : (page == Page::Anchor ? "anchor page" : "tag page");
            QTest::newRow(qPrintable(QStringLiteral("%1%2, %3").arg(QLatin1String(prefix), QLatin1String(l),
                                                                     QLatin1String(p))))
                << link << page;
        }
}

} // namespace

class TestS_twrDevice : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void dispatch_data();
    void dispatch();
    void oldPageListsAtOpening_data();
    void oldPageListsAtOpening();

    void readAll_data();
    void readAll();
    void writeStartValues_data();
    void writeStartValues();
    void writeArguments_data();
    void writeArguments();
    void readChangeWrite_data();
    void readChangeWrite();
    void silentDevice_data();
    void silentDevice();
    void unreadableReplyFailsBatch();
    void tagPageAnsweredAsAnchor();
    void saveDuringBatch();
    void pumpEvery300ms();

private:
    void useEnglish(s_twrView& view);

    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestS_twrDevice::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.language = QStringLiteral("Chinese");
}

void TestS_twrDevice::cleanup() {
    m_services.reset();
    m_dir.reset();
}

void TestS_twrDevice::useEnglish(s_twrView& view) {
    m_services->client->global_para.language = QStringLiteral("English");
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
}

// Replies as the dispatch hands them over (type 2 frames to the anchor page, type 3 to the tag
// page, old lines to the old page), in order, and what the named widgets show afterwards.
void TestS_twrDevice::replies_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    auto anchor = [](const char* name, QStringList texts, QStringList expected) {
        QTest::newRow(name) << true << int(Cmd_Type_uwb_anccfg) << texts << expected;
    };
    auto tag = [](const char* name, QStringList texts, QStringList expected) {
        QTest::newRow(name) << true << int(Cmd_Type_uwb_tagcfg) << texts << expected;
    };
    auto old = [](const char* name, QStringList texts, QStringList expected) {
        QTest::newRow(name) << false << 0 << texts << expected;
    };
    const QString dev11 = QStringLiteral(
        "getdev cap:12 anndelay:16500, kalman_enable:5, kalman_Q:0.0036, kalman_R:0.6, para_a:1.5, para_b:-0.25, "
        "pos_enable:1, pos_dimen:2, pa:1, power:31\r\n");

    // Versions: any software version up to ten characters, the hardware version up to fifteen.
    anchor("getver short software version", {"getver software:V1.0,hardware:HW-A1\r\n"},
           {"lineEdit_27=V1.0", "lineEdit_28=HW-A1"});
    tag("getver ten characters", {"getver software:V1.2.3-abc,hardware:HW\r\n"},
        {"lineEdit_4=V1.2.3-abc", "lineEdit_5=HW", "lineEdit_27="});
    anchor("getver eleven characters ignored", {"getver software:V1.2.3-abcd,hardware:HW\r\n"},
           {"lineEdit_27=", "lineEdit_28="});
    anchor("getver hardware cut at fifteen", {"getver software:V1,hardware:ABCDEFGHIJKLMNOPQ\r\n"},
           {"lineEdit_27=V1", "lineEdit_28=ABCDEFGHIJKLMNO"});
    old("getver old page", {"getver software:V2,hardware:H2\r\n"}, {"lineEdit_2=V2", "lineEdit_3=H2"});
    anchor("getver in upper case ignored", {"GETVER software:V1,hardware:H\r\n"}, {"lineEdit_27="});

    // Configuration.
    anchor("getcfg anchor page", {"getcfg ID:5, Role:0, CH:1, Rate:1, Net:00AB\r\n"},
           {"spinBox_23=5", "comboBox_20=0", "comboBox_15=1", "lineEdit_31=AB", "spinBox_7=0"});
    tag("getcfg tag page", {"getcfg ID:6, Role:1, CH:0, Rate:0, Net:1234\r\n"},
        {"spinBox_7=6", "comboBox_10=1", "comboBox_9=0", "lineEdit_16=1234", "spinBox_23=0"});
    anchor("getcfg new without Net ignored", {"getcfg ID:5, Role:1, CH:1, Rate:1\r\n"},
           {"spinBox_23=0", "comboBox_20=0", "comboBox_15=0", "lineEdit_31=1111"});
    anchor("getcfg codes without an item",
           {"getcfg ID:1, Role:1, CH:1, Rate:1, Net:1\r\n", "getcfg ID:2, Role:5, CH:1, Rate:5, Net:2\r\n"},
           {"spinBox_23=2", "comboBox_20=2", "comboBox_15=1", "lineEdit_31=2"});
    anchor("getcfg ID beyond the range", {"getcfg ID:150, Role:1, CH:1, Rate:0, Net:FFFF\r\n"},
           {"spinBox_23=99", "lineEdit_31=FFFF"});
    old("getcfg old page", {"getcfg ID:3, Role:1, CH:1, Rate:1\r\n"},
        {"spinBox_5=3", "comboBox_7=1", "comboBox_5=1", "comboBox_6=1"});
    old("getcfg old page with Net", {"getcfg ID:4, Role:2, CH:1, Rate:0, Net:1234\r\n"},
        {"spinBox_5=4", "comboBox_7=2", "comboBox_5=1", "comboBox_6=0"});
    old("getcfg old codes without an item",
        {"getcfg ID:1, Role:1, CH:1, Rate:1\r\n", "getcfg ID:1, Role:9, CH:4, Rate:7\r\n"},
        {"comboBox_7=2", "comboBox_5=1", "comboBox_6=1"});

    // Device parameters: the frame type chooses the page; the old page takes the same reply.
    anchor("getdev anchor page", {dev11},
           {"spinBox_25=12", "spinBox_24=16500", "checkBox_23=1", "doubleSpinBox_31=0.004", "doubleSpinBox_29=0.600",
            "doubleSpinBox_30=1.500", "doubleSpinBox_28=-0.250", "checkBox_24=1", "spinBox_10=10"});
    tag("getdev tag page", {dev11},
        {"spinBox_10=12", "spinBox_9=16500", "checkBox_13=1", "doubleSpinBox_20=0.004", "doubleSpinBox_19=0.600",
         "doubleSpinBox_18=1.500", "doubleSpinBox_17=-0.250", "checkBox_17=1", "spinBox_25=10"});
    old("getdev eleven fields on the old page", {dev11},
        {"spinBox_6=12", "spinBox_8=16500", "checkBox_11=1", "doubleSpinBox=0.004", "doubleSpinBox_2=0.600",
         "doubleSpinBox_6=1.500", "doubleSpinBox_5=-0.250", "checkBox_14=1", "comboBox_16=2"});
    anchor("getdev nine fields on a new page ignored",
           {"getdev cap:12 anndelay:16500, kalman_enable:1, kalman_Q:0.1, kalman_R:0.2, para_a:1.5, para_b:0.5, "
            "pos_enable:1, pos_dimen:2\r\n"},
           {"spinBox_25=10", "checkBox_23=0"});
    old("getdev filter switched off again",
        {"getdev cap:1 anndelay:2, kalman_enable:5, kalman_Q:1, kalman_R:1, para_a:1, para_b:0, pos_enable:0, "
         "pos_dimen:1\r\n",
         "getdev cap:1 anndelay:2, kalman_enable:0, kalman_Q:1, kalman_R:1, para_a:1, para_b:0, pos_enable:0, "
         "pos_dimen:7\r\n"},
        {"checkBox_11=0", "comboBox_16=-1", "doubleSpinBox=1.000"});
    anchor("getdev beyond the ranges",
           {"getdev cap:150 anndelay:70000, kalman_enable:1, kalman_Q:150.5, kalman_R:-1, para_a:12345.678, "
            "para_b:-20000, pos_enable:0, pos_dimen:0, pa:0, power:31\r\n"},
           {"spinBox_25=99", "spinBox_24=65535", "doubleSpinBox_31=99.990", "doubleSpinBox_29=0.000",
            "doubleSpinBox_30=10000.000", "doubleSpinBox_28=-10000.000"});

    // Tag parameters: only on the tag page.
    const QString tagReply = QStringLiteral("gettag acc_min:80 acc_max:120 acc_times:20 chg_work:0 alarm_battery:3.7\r\n");
    tag("gettag tag page", {tagReply},
        {"spinBox_11=80", "spinBox_12=120", "spinBox_13=20", "checkBox_16=0", "doubleSpinBox_21=3.700"});
    anchor("gettag anchor page ignored", {tagReply}, {"spinBox_11=90", "checkBox_16=1", "doubleSpinBox_21=3.500"});
    tag("gettag beyond the ranges",
        {"gettag acc_min:250 acc_max:-3 acc_times:5000 chg_work:2 alarm_battery:120.25\r\n"},
        {"spinBox_11=200", "spinBox_12=0", "spinBox_13=1000", "checkBox_16=1", "doubleSpinBox_21=99.990"});

    // Replies that fill nothing.
    old("getcoord recognised, nothing shown", {"getcoord A3 enable:1 x:1.0 y:2.0 z:0.5\r\n"},
        {"spinBox_5=0", "lineEdit_2="});
    anchor("save reply", {"save ok\r\n"}, {"spinBox_23=0"});
}

void TestS_twrDevice::replies() {
    QFETCH(bool, newProtocol);
    QFETCH(int, frameType);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    s_twrView view;
    view.m_newVersion = newProtocol;
    for (const QString& text : texts) {
        const QByteArray bytes = text.toLatin1();
        view.twr_analysData(dataOf(newProtocol ? devsim::deviceFrame(uint8_t(frameType), kDeviceAddr, bytes) : bytes),
                            QString());
    }
    QStringList names;
    for (const QString& e : expected)
        names << e.section(QLatin1Char('='), 0, 0);
    QCOMPARE(shownAll(&view, names), expected);
}

// Frames and lines with their debug lines: unknown ones are reported, a tag's custom data is
// printed (never past the bytes received), position frames are taken for positions only when
// they are whole.
void TestS_twrDevice::dispatch_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // exactly these lines, in order

    auto custom = [](uint32_t timer, uint8_t tsLen, const QByteArray& data) {
        QByteArray payload;
        payload.append(char(Transport_T2A_Data));
        for (int i = 0; i < 4; ++i)
            payload.append(char((timer >> (8 * i)) & 0xff));
        payload.append(char(0x34)).append(char(0x12)).append(char(tsLen));
        payload.append(data);
        return devsim::deviceFrame(Cmd_Type_uwb_transport, kDeviceAddr, payload);
    };
    QTest::newRow("custom data") << true << custom(1234, 4, QByteArray("\x0a" "A\x7f\x80", 4))
                                 << QStringList{"接收到标签自定义数据", "timer: 1234", "tsLen: 4",
                                                "Hex: \"0A 41 7F 80 \"", "ASCII: \".A..\""};
    QTest::newRow("custom data longer than sent") << true << custom(7, 200, QByteArray("hello", 5))
                                                  << QStringList{"接收到标签自定义数据", "timer: 7", "tsLen: 200",
                                                                 "Hex: \"68 65 6C 6C 6F \"", "ASCII: \"hello\""};
    QTest::newRow("custom data empty") << true << custom(0, 0, QByteArray())
                                       << QStringList{"接收到标签自定义数据", "timer: 0", "tsLen: 0", "Hex: \"\"",
                                                      "ASCII: \"\""};
    QTest::newRow("transport, not custom data")
        << true << devsim::deviceFrame(Cmd_Type_uwb_transport, kDeviceAddr, QByteArray("\x03" "abc", 4))
        << QStringList();
    QTest::newRow("unknown type") << true << devsim::deviceFrame(77, kDeviceAddr, "xy")
                                  << QStringList{QStringLiteral("新协议/无效命令 \"*\\u0014\" 25")};
    QTest::newRow("reply without keyword") << true << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kDeviceAddr, "ok\r\n")
                                           << QStringList();
    QTest::newRow("reply frame without payload")
        << true << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kDeviceAddr, QByteArray()) << QStringList();
    QTest::newRow("new position frame") << true
                                        << devsim::deviceFrame(Cmd_Type_uwb_position, kDeviceAddr,
                                                               QByteArray(TWR_POSITION_SIZE, '\0'))
                                        << QStringList();
    QTest::newRow("old line") << false << QByteArray("Cm hello\r\n")
                              << QStringList{QStringLiteral("旧协议/无效命令 \"Cm hello\\r\\n\" 10")};
    QTest::newRow("old line starting like a position frame")
        << false << QByteArray("CmdM:4 x\r\n") << QStringList{QStringLiteral("旧协议/无效命令 \"CmdM:4 x\\r\\n\" 10")};
    QTest::newRow("old position frame") << false << devsim::oldTwrFrame(devsim::zeroed<twr_old_General_t>())
                                        << QStringList();
}

void TestS_twrDevice::dispatch() {
    QFETCH(bool, newProtocol);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    s_twrView view;
    view.m_newVersion = newProtocol;
    view.ensureForm(); // made first: only the frame's own lines are counted
    DebugLines debug;
    view.twr_analysData(dataOf(bytes), QString());
    // What the position path writes about a record it shows is its own tests' business.
    QStringList lines = debug.lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) {
                                   return l.startsWith(QLatin1String("tagID")) || l.startsWith(QStringLiteral("当前行数"));
                               }),
                lines.end());
    QCOMPARE(lines, expected);
}

// Opening with the old protocol gives the old page's channel and rate lists their fixed items,
// whatever a translation made of them; the new protocol leaves them alone.
void TestS_twrDevice::oldPageListsAtOpening_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("old protocol") << false << QStringList{"信道2", "信道5", "110K", "6.8M"};
    QTest::newRow("new protocol") << true << QStringList{"Channel 2", "Channel 5", "110K", "6.8M"};
}

void TestS_twrDevice::oldPageListsAtOpening() {
    QFETCH(bool, newProtocol);
    QFETCH(QStringList, items);
    m_services->client->global_para.adp_newVersion = newProtocol;
    s_twrView view;
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    view.showView();
    QStringList seen;
    for (QComboBox* combo : {view.ui->comboBox_5, view.ui->comboBox_6})
        for (int i = 0; i < combo->count(); ++i)
            seen << combo->itemText(i);
    QCOMPARE(seen, items);
}

// "Read all" fills every field of the page with the device's values; the commands go out in
// the order of their keywords, each once, and the page reports completion.
void TestS_twrDevice::readAll_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    addLinkPageRows();
}

void TestS_twrDevice::readAll() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    const TwrDeviceSettings device = fittingDevice(page);
    Rig rig(*m_services, link, page, device);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.device->commands(), readCommands(page));
    QCOMPARE(shownAll(&rig.view, namesOf(page).fields), expectedShown(page, device));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
    QCOMPARE(rig.bar(page), 100);
}

// "Write all" with the form's start values sends exactly the page's commands, framed as type-2
// commands to every device with the new protocol, bare lines with the old one.
void TestS_twrDevice::writeStartValues_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    addLinkPageRows();
}

void TestS_twrDevice::writeStartValues() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    Rig rig(*m_services, link, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).write));
    QList<QByteArray> expected;
    if (page == Page::Old)
        expected = lines({"setcfg 0 0 0 0", "setdev 10 16418 0 0.018 0.542 1 0 0 0"});
    else
        expected = lines({"setcfg 0 0 1 0 1111", "setdev 10 16418 0 0.018 0.542 1 0 0 0 0 31"});
    if (page == Page::Tag)
        expected << "settag 90 110 10 1 3.5\r\n";
    QCOMPARE(rig.device->commands(), expected);
    if (const auto* frames = rig.framesToDevice()) {
        QCOMPARE(frames->size(), expected.size());
        for (const devsim::ParsedFrame& f : *frames) {
            QCOMPARE(int(f.type), int(Cmd_Type_uwb_anccfg));
            QCOMPARE(int(f.direct), int(Cmd_Direct_C_Req));
            QCOMPARE(f.dst, ADDR_ALL_DEVICES);
        }
    }
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
}

// The arguments that the fields give: items by position, reals in the general format.
void TestS_twrDevice::writeArguments_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("edits"); // objectName=value
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("old: role not set, 3D, channel 5, 6.8M")
        << Page::Old << QStringList{"comboBox_7=2", "comboBox_16=2", "comboBox_5=1", "comboBox_6=1", "spinBox_5=42"}
        << lines({"setcfg 42 2 1 1", "setdev 10 16418 0 0.018 0.542 1 0 0 2"});
    QTest::newRow("old: calibration -12.5 and 10000, switches on")
        << Page::Old
        << QStringList{"doubleSpinBox_6=-12.5", "doubleSpinBox_5=10000", "checkBox_11=1", "checkBox_14=1"}
        << lines({"setcfg 0 0 0 0", "setdev 10 16418 1 0.018 0.542 -12.5 10000 1 0"});
    QTest::newRow("anchor: network 12AB, 6.8M, anchor, PA")
        << Page::Anchor << QStringList{"lineEdit_31=12AB", "comboBox_15=1", "comboBox_20=1", "checkBox_24=1"}
        << lines({"setcfg 0 1 1 1 12AB", "setdev 10 16418 0 0.018 0.542 1 0 0 0 1 31"});
    QTest::newRow("tag: tag parameters")
        << Page::Tag
        << QStringList{"spinBox_11=0", "spinBox_12=200", "spinBox_13=1000", "checkBox_16=0", "doubleSpinBox_21=4.125"}
        << lines({"setcfg 0 0 1 0 1111", "setdev 10 16418 0 0.018 0.542 1 0 0 0 0 31", "settag 0 200 1000 0 4.125"});
}

void TestS_twrDevice::writeArguments() {
    QFETCH(Page, page);
    QFETCH(QStringList, edits);
    QFETCH(QList<QByteArray>, expected);
    Rig rig(*m_services, Link::Pty, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    for (const QString& e : edits)
        setByUser(&rig.view, e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->commands(), expected);
}

// Read a device whose values the widgets cannot all show, change one field, write: the device
// then holds what it held before except that one field. Also in English, where the lists show
// translated items. A device whose values all fit gets the page's commands byte for byte.
void TestS_twrDevice::readChangeWrite_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("setting"); // the device setting that the field writes, name=value
    for (Link link : {Link::Pty, Link::Udp}) {
        const QString l = link == Link::Pty ? QStringLiteral("pty") : QStringLiteral("udp");
        auto row = [&](const char* what, Page page, bool english, bool odd, const char* field, const char* value,
                       const char* setting) {
            QTest::newRow(qPrintable(l + QStringLiteral(", ") + QLatin1String(what)))
                << link << page << english << odd << QString::fromLatin1(field) << QString::fromLatin1(value)
                << QString::fromLatin1(setting);
        };
        row("old page, antenna delay", Page::Old, false, true, "spinBox_8", "16500", "antDelay=16500");
        row("old page in English, rate", Page::Old, true, true, "comboBox_6", "1", "rate=1");
        row("old page in English, fitting device, channel", Page::Old, true, false, "comboBox_5", "1", "channel=1");
        row("anchor page, filter R", Page::Anchor, false, true, "doubleSpinBox_29", "0.6", "kalmanR=0.600000024");
        row("anchor page in English, role", Page::Anchor, true, true, "comboBox_20", "0", "role=0");
        row("anchor page in English, fitting device, rate", Page::Anchor, true, false, "comboBox_15", "0", "rate=0");
        row("tag page, acceleration low threshold", Page::Tag, false, true, "spinBox_11", "95", "accMin=95");
        row("tag page in English, rate", Page::Tag, true, true, "comboBox_9", "1", "rate=1");
    }
}

void TestS_twrDevice::readChangeWrite() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(bool, english);
    QFETCH(bool, odd);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, setting);
    const TwrDeviceSettings before = odd ? oddDevice(page) : fittingDevice(page);
    Rig rig(*m_services, link, page, before);
    QVERIFY(rig.ready);
    if (english)
        useEnglish(rig.view);
    const QString completed = english ? QStringLiteral("Operation completed") : QStringLiteral("操作完成");

    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.tip(page), completed);
    if (odd) {
        // The page shows what its widgets can.
        const QString idBox = page == Page::Old ? "spinBox_5" : (page == Page::Anchor ? "spinBox_23" : "spinBox_7");
        QCOMPARE(shown(rig.view.findChild<QWidget*>(idBox)), QStringLiteral("99"));
    } else {
        QCOMPARE(shownAll(&rig.view, namesOf(page).fields), expectedShown(page, before));
    }

    // Written back untouched, the device stays as it was.
    rig.device->clearCommands();
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->settings.fields(), before.fields());
    QCOMPARE(rig.tip(page), completed);
    if (!odd) {
        // Values that fit are written exactly as the page's commands give them.
        QList<QByteArray> expected;
        if (page == Page::Old)
            expected = lines({"setcfg 7 0 0 1", "setdev 20 16500 1 0.025 0.6 1.02 -0.15 1 2"});
        else
            expected = lines({"setcfg 7 0 1 1 1234", "setdev 20 16500 1 0.025 0.6 1.02 -0.15 0 0 1 31"});
        if (page == Page::Tag)
            expected << "settag 80 120 20 0 3.7\r\n";
        QCOMPARE(rig.device->commands(), expected);
    }

    // One field changed: only its setting changes.
    setByUser(&rig.view, field, value);
    QVERIFY(rig.batch(namesOf(page).write));
    QStringList expected = before.fields();
    const QString name = setting.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    for (QString& f : expected)
        if (f.startsWith(name))
            f = setting;
    QCOMPARE(rig.device->settings.fields(), expected);
    QCOMPARE(rig.tip(page), completed);
}

// A device that answers nothing: each command goes out five times, in key order, then the page
// reports failure at 100 %.
void TestS_twrDevice::silentDevice_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("english");
    QTest::newRow("pty, old page") << Link::Pty << Page::Old << false;
    QTest::newRow("pty, anchor page, English") << Link::Pty << Page::Anchor << true;
    QTest::newRow("udp, tag page") << Link::Udp << Page::Tag << false;
    QTest::newRow("udp, old page, English") << Link::Udp << Page::Old << true;
}

void TestS_twrDevice::silentDevice() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(bool, english);
    Rig rig(*m_services, link, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    if (english)
        useEnglish(rig.view);
    rig.device->silent = true;
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.device->commands(), eachTimes(readCommands(page), CmdQueue::kTries));
    QCOMPARE(rig.tip(page), english ? QStringLiteral("Operation failed") : QStringLiteral("操作失败"));
    QCOMPARE(rig.bar(page), 100);
}

// A reply that settles its command but cannot be read fails the batch; it is not sent again.
void TestS_twrDevice::unreadableReplyFailsBatch() {
    Rig rig(*m_services, Link::Pty, Page::Anchor, TwrDeviceSettings());
    QVERIFY(rig.ready);
    rig.device->replyOverride.insert("GETDEV", "getdev cap:10 anndelay:16418");
    QVERIFY(rig.batch("pushButton_read_4"));
    QCOMPARE(rig.device->commands(), readCommands(Page::Anchor));
    QCOMPARE(rig.view.ui->lineEdit_27->text(), QStringLiteral("V3.6.1"));
    QCOMPARE(rig.tip(Page::Anchor), QStringLiteral("操作失败"));

    // The same page read again from a device that answers properly completes.
    rig.device->replyOverride.clear();
    QVERIFY(rig.batch("pushButton_read_4"));
    QCOMPARE(rig.tip(Page::Anchor), QStringLiteral("操作完成"));
}

// With the new protocol the frame type of the answer chooses the page: a tag page read answered
// in type-2 frames fills the anchor page, and the tag page's batch completes.
void TestS_twrDevice::tagPageAnsweredAsAnchor() {
    const TwrDeviceSettings device = fittingDevice(Page::Anchor);
    Rig rig(*m_services, Link::Pty, Page::Tag, device, Cmd_Type_uwb_anccfg);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch("pushButton_read_2"));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, device));
    QCOMPARE(rig.view.ui->spinBox_7->value(), 0);
    QCOMPARE(rig.view.ui->spinBox_11->value(), 90);
    QCOMPARE(rig.tip(Page::Tag), QStringLiteral("操作完成"));
}

// Save goes out at once, between two steps of a running batch, which goes on undisturbed;
// restore likewise.
void TestS_twrDevice::saveDuringBatch() {
    Rig rig(*m_services, Link::Pty, Page::Old, TwrDeviceSettings());
    QVERIFY(rig.ready);
    rig.click("pushButton_read");
    CmdQueue* queue = rig.view.commandQueue();
    queue->timer()->stop();
    queue->tick();
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 1; }));
    rig.click("pushButton_save");
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 2; }));
    QCOMPARE(rig.device->commands().last(), QByteArray("save\r\n"));
    QVERIFY(rig.runBatch());
    QList<QByteArray> expected = readCommands(Page::Old);
    expected.insert(1, "save\r\n");
    QCOMPARE(rig.device->commands(), expected);
    QCOMPARE(rig.tip(Page::Old), QStringLiteral("操作完成"));

    rig.click("pushButton_restore");
    QVERIFY(waitFor([&] { return rig.device->commands().size() == expected.size() + 1; }));
    QCOMPARE(rig.device->commands().last(), QByteArray("restore\r\n"));
}

// The pump on its own timer: one send per tick, the progress of the commands already done
// before each send, then "操作完成" at 100.
void TestS_twrDevice::pumpEvery300ms() {
    Rig rig(*m_services, Link::Pty, Page::Old, TwrDeviceSettings());
    QVERIFY(rig.ready);
    QStringList seen;
    QLineEdit* tip = rig.view.ui->lineEdit_6;
    // Connected after the pump's own step, so each sample follows a tick.
    connect(rig.view.commandQueue()->timer(), &QTimer::timeout, this, [&] {
        seen << tip->text().trimmed() + QLatin1Char(' ') + QString::number(rig.view.ui->progressBar_2->value());
    });
    rig.click("pushButton_read");
    QVERIFY(waitFor([&] { return tip->text() == QStringLiteral("操作完成"); }, 10000));
    QCOMPARE(seen, QStringList({"GETCFG 0", "GETCOORD 0 9", "GETCOORD 1 18", "GETCOORD 2 27", "GETCOORD 3 36",
                                "GETCOORD 4 45", "GETCOORD 5 54", "GETCOORD 6 63", "GETCOORD 7 72", "GETDEV 81",
                                "GETVER 90", "操作完成 100"}));
    QCOMPARE(rig.device->commands(), readCommands(Page::Old));
    QVERIFY(!rig.view.commandQueue()->timer()->isActive());
}

UWB_TEST_MAIN(TestS_twrDevice)
#include "tst_s_twrdevice.moc"
