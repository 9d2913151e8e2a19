// The TWR product view's device pages against a simulated device, as the device-page test
// programs of this view share them: the pages' widgets by what they stand for, devices whose
// values fit the widgets or do not, the commands each page sends, and the view opened on a
// pseudo-terminal or on UDP with the device at the other end.
#pragma once

#include <QtTest>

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
#include "ui_s_twrView.h" // each program includes it too, so that its form is generated

using devsim::TwrDeviceRole;
using devsim::TwrDeviceSettings;
using testsupport::waitFor;
using twrdevice::DebugLines;
using twrdevice::dataOf;
using twrdevice::withoutPositionLines;
using twrdevice::lines;
using twrdevice::setByUser;
using twrdevice::shown;
using twrdevice::shownAll;

namespace s_twrdevice {

const char kKestro[] = "TWR系列:Kestro系列(开发板)";
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";
const uint64_t kDeviceAddr = 0x1122334455667788ULL;

enum class Page { Old, Anchor, Tag };
enum class Link { Pty, Udp };

} // namespace s_twrdevice

Q_DECLARE_METATYPE(s_twrdevice::Page)
Q_DECLARE_METATYPE(s_twrdevice::Link)

namespace s_twrdevice {

// The widgets of each page, by what they stand for.
struct PageNames {
    QString read, write, save, tip, bar;
    QStringList fields; // every field a reply fills
};

inline PageNames namesOf(Page page) {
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

inline QString fixed3(float v) { return QString::number(double(v), 'f', 3); }

// What each field of a page shows for a device whose values all fit the widgets.
inline QStringList expectedShown(Page page, const TwrDeviceSettings& s) {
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
inline TwrDeviceSettings fittingDevice(Page page) {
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
// Its channel, own solving and power on the new pages are what those pages write before any
// read.
inline TwrDeviceSettings oddDevice(Page page) {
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

inline QList<QByteArray> readCommands(Page page) {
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

inline QList<QByteArray> eachTimes(const QList<QByteArray>& commands, int n) {
    QList<QByteArray> out;
    for (const QByteArray& c : commands)
        for (int i = 0; i < n; ++i)
            out << c;
    return out;
}

// Opens the view for the UDP product and its UDP server on a free port, as the user does with
// the view's own button; whether the server is open.
inline bool openUdpProduct(s_twrView& view, LocClient* client) {
    client->global_para.app_name = QString::fromUtf8(kVarn);
    view.showView();
    return testsupport::openOnFreeUdpPort([&](quint16 port) {
        view.ui->lineEdit->setText(QString::number(port));
        QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
        return client->_networktool->connectionState() == Connected;
    });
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
            QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect,
                                               pty->slavePath()));
        } else {
            QVERIFY(openUdpProduct(view, client));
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

    // The user closes the port and connects another device: on the same port again (samePort),
    // or on another one; through the view's own controls.
    void replaceSerialDevice(const TwrDeviceSettings& settings, bool samePort) {
        const uint8_t replyType = device->replyType;
        replaced = twrdevice::connectAnotherDevice(m_services.client, view, m_deviceLink, m_sim, kDeviceAddr + 1,
                                                   std::make_unique<TwrDeviceRole>(settings), &device, samePort);
        device->replyType = replyType;
    }

    QString tip(Page page) const { return view.findChild<QLineEdit*>(namesOf(page).tip)->text(); }
    int bar(Page page) const { return view.findChild<QProgressBar*>(namesOf(page).bar)->value(); }
    const QList<devsim::ParsedFrame>* framesToDevice() const { return m_sim ? &m_sim->received() : nullptr; }
    // The device of the new protocol (null for the old one).
    devsim::DeviceSim* sim() const { return m_sim.get(); }

    twrdevice::Probe<s_twrView> view;
    TwrDeviceRole* device = nullptr;
    bool ready = false;
    bool replaced = false; // replaceSerialDevice() went through

private:
    testsupport::ServicesFixture& m_services;
    Link m_link;
    std::unique_ptr<TwrDeviceRole> m_oldDevice;
    std::unique_ptr<devsim::DeviceLink> m_deviceLink;
    std::unique_ptr<devsim::DeviceSim> m_sim;
};

inline void addLinkPageRows(const char* prefix = "") {
    for (Link link : {Link::Pty, Link::Udp})
        for (Page page : {Page::Old, Page::Anchor, Page::Tag}) {
            const char* l = link == Link::Pty ? "pty" : "udp";
            const char* p = page == Page::Old ? "old page" : (page == Page::Anchor ? "anchor page" : "tag page");
            QTest::newRow(qPrintable(QStringLiteral("%1%2, %3").arg(QLatin1String(prefix), QLatin1String(l),
                                                                     QLatin1String(p))))
                << link << page;
        }
}

} // namespace s_twrdevice

namespace s_twrdevice {

// The English interface, as the menu's language switch leaves it.
inline void useEnglish(testsupport::ServicesFixture& services, s_twrView& view) {
    services.client->global_para.language = QStringLiteral("English");
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
}

} // namespace s_twrdevice
