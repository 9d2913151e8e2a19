// A firmware update of the UDP product started from the firmware window: two simulated anchors on
// their own loopback addresses, the TWR product view's anchor list, the Serial/Network Assistant's
// client list and the firmware window, all real. The reset must reach the device behind the client
// the window names, with an address that device takes.
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "Console.h"
#include "DeviceSim.h"
#include "FirmwareImageFile.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "ServicesFixture.h"
#include "Upgrade.h"
#include "s_twrView.h"
#include "testsupport.h"
#include "ui_s_twrView.h"

using testsupport::waitFor;

namespace {

const char kVarn[] = "TWR系列:Varn系列(消费级产品)";
constexpr int kAnchors = 2;
constexpr uint64_t kAddress[kAnchors] = {0x00000000000000A1ULL, 0x00000000000000B2ULL};

QString clientOf(int anchor) {
    return QStringLiteral("127.0.0.%1").arg(10 + anchor);
}

QByteArray imageBytes(int size) {
    QByteArray img(size, '\0');
    for (int i = 0; i < size; ++i)
        img[i] = char((i * 37 + 11) ^ (i >> 7));
    return img;
}

// A device behind its own client, ready for a reset request.
struct Anchor {
    std::unique_ptr<devsim::UdpLink> link;
    std::unique_ptr<devsim::DeviceSim> sim;
    devsim::FirmwareUpdateRole* update = nullptr;
};

} // namespace

class TestS_twrUpdate : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() {
        Upgrade::s_openFileName = nullptr;
        m_case.reset();
    }

    void startGoesToTheChosenClient_data();
    void startGoesToTheChosenClient();

private:
    // Clicks the first entry of a list that isIt picks, as the user does; false when none is.
    static bool clickEntry(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& isIt);

    std::unique_ptr<testsupport::ViewCase> m_case;
};

bool TestS_twrUpdate::clickEntry(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& isIt) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (!isIt(item))
            continue;
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(item).center());
        return true;
    }
    return false;
}

// The anchor clicked in the view's anchor list (-1: none) and the client chosen afterwards in the
// Serial/Network Assistant's list: the reset reaches the chosen client's device, addressed to the
// clicked anchor only when that anchor is behind the chosen client, and its update runs to the end.
void TestS_twrUpdate::startGoesToTheChosenClient_data() {
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<quint64>("destination");
    // The client chosen after the window was opened: the window names it once the user is back.
    QTest::addColumn<bool>("whileOpen");
    QTest::newRow("anchor clicked, then another client chosen") << 0 << 1 << quint64(ADDR_ALL_DEVICES) << false;
    QTest::newRow("anchor clicked, its own client chosen") << 1 << 1 << quint64(kAddress[1]) << false;
    QTest::newRow("no anchor clicked") << -1 << 1 << quint64(ADDR_ALL_DEVICES) << false;
    QTest::newRow("another client chosen while the window is open") << 0 << 1 << quint64(ADDR_ALL_DEVICES) << true;
}

void TestS_twrUpdate::startGoesToTheChosenClient() {
    QFETCH(int, clicked);
    QFETCH(int, chosen);
    QFETCH(quint64, destination);
    QFETCH(bool, whileOpen);
    testsupport::ServicesFixture& services = m_case->services;
    LocClient* client = services.client;
    client->global_para.adp_newVersion = true;
    client->global_para.app_name = QString::fromUtf8(kVarn);

    // The view with its UDP server open, as the user opens it.
    s_twrView view;
    view.showView();
    QVERIFY(testsupport::waitExposed(&view));
    QVERIFY(testsupport::openOnFreeUdpPort([&](quint16 port) {
        view.ui->lineEdit->setText(QString::number(port));
        QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
        return client->_networktool->connectionState() == Connected;
    }));
    const quint16 port = client->_networktool->localPort();

    Anchor anchors[kAnchors];
    devsim::FirmwareOptions options;
    options.retryMs = testsupport::kEventWaitMs; // asks again only when an answer is really missing
    for (int i = 0; i < kAnchors; ++i) {
        anchors[i].link = std::make_unique<devsim::UdpLink>(QHostAddress(clientOf(i)), port,
                                                            QHostAddress(QHostAddress::LocalHost));
        QVERIFY2(anchors[i].link->isValid(), qPrintable(clientOf(i)));
        anchors[i].sim = std::make_unique<devsim::DeviceSim>(anchors[i].link.get(), kAddress[i]);
        anchors[i].update = anchors[i].sim->addRole(std::make_unique<devsim::FirmwareUpdateRole>(options));
        QVERIFY(anchors[i].sim->announce());
    }
    QTreeWidget* anchorList = view.ui->treeWidget_anchTable_4;
    QVERIFY(waitFor([&] { return anchorList->topLevelItemCount() == kAnchors; }));

    if (clicked >= 0) {
        const QString entry =
            QStringLiteral("anchMac:") +
            QStringLiteral("%1").arg(kAddress[clicked], 16, 16, QLatin1Char('0')).toUpper() +
            QLatin1Char('(') + clientOf(clicked) + QLatin1Char(')');
        QVERIFY(clickEntry(anchorList, [&](QTreeWidgetItem* item) { return item->text(0) == entry; }));
        QCOMPARE(services.console->m_clinet, clientOf(clicked));
    }

    Upgrade* upgrade = services.upgrade;
    auto* target = upgrade->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    if (whileOpen) {
        upgrade->showView();
        QCOMPARE(target->text(), QStringLiteral("网络通信") + clientOf(clicked));
    }

    // The user picks a client in the Serial/Network Assistant's list.
    services.console->Console_openView(false);
    auto* clientList = services.console->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    QVERIFY(clientList);
    const auto listed = [&] {
        int n = 0;
        for (int i = 0; i < clientList->topLevelItemCount(); ++i)
            n += clientList->topLevelItem(i)->data(0, Qt::UserRole).isValid() ? 1 : 0;
        return n;
    };
    QVERIFY(waitFor([&] { return listed() == kAnchors; }));
    QVERIFY(clickEntry(clientList, [&](QTreeWidgetItem* item) {
        return item->data(0, Qt::UserRole).toString() == clientOf(chosen);
    }));
    QCOMPARE(services.console->m_clinet, clientOf(chosen));
    services.console->hide();

    // The firmware window, from the menu or back to it: it names the chosen client.
    if (whileOpen)
        QApplication::setActiveWindow(upgrade);
    else
        upgrade->showView();
    QCOMPARE(target->text(), QStringLiteral("网络通信") + clientOf(chosen));
    const QByteArray bin = imageBytes(30 * 200 + 17);
    testsupport::loadFirmwareImage(upgrade, bin, QStringLiteral("anchor.bin"));
    QTest::mouseClick(upgrade->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);

    // Each wait ends with what the devices do, so that a reset or an answer gone astray fails the
    // row at once: the reset arrives behind one client, whatever its address; an update ends with
    // the device's report, and one that is stuck with the device asking again (which it does only
    // when an answer is really missing).
    const auto firmwareFramesAt = [&](int anchor) {
        QList<devsim::ParsedFrame> frames;
        for (const devsim::ParsedFrame& f : anchors[anchor].sim->received())
            if (f.type == Cmd_Type_uwb_Firmware_update)
                frames << f;
        return frames;
    };
    const auto reachedOthers = [&] {
        QStringList others;
        for (int i = 0; i < kAnchors; ++i)
            if (i != chosen && !firmwareFramesAt(i).isEmpty())
                others << clientOf(i);
        return others;
    };
    QVERIFY2(waitFor([&] { return !firmwareFramesAt(chosen).isEmpty() || !reachedOthers().isEmpty(); }),
             "the reset reached no device");
    QVERIFY2(reachedOthers().isEmpty(),
             qPrintable(QStringLiteral("the reset went to %1").arg(reachedOthers().join(QStringLiteral(", ")))));
    const devsim::ParsedFrame reset = firmwareFramesAt(chosen).first();
    QCOMPARE(reset.payload, QByteArray(1, char(devsim::FirmwareUpdateRole::ResetCmd)));
    QCOMPARE(reset.dst, destination);

    devsim::FirmwareUpdateRole* update = anchors[chosen].update;
    QVERIFY2(waitFor([&] {
                 return update->state() >= devsim::FirmwareUpdateRole::Succeeded || update->retries() > 0 ||
                        !reachedOthers().isEmpty();
             },
                     testsupport::kLongEventWaitMs),
             qPrintable(update->failure()));
    QVERIFY2(reachedOthers().isEmpty(),
             qPrintable(QStringLiteral("answers went to %1").arg(reachedOthers().join(QStringLiteral(", ")))));
    QCOMPARE(update->retries(), 0);
    QVERIFY2(update->matches(bin), qPrintable(update->failure()));
    QCOMPARE(update->resetsSeen(), 1);
    auto* bar = upgrade->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QVERIFY(waitFor([&] { return bar->value() == 100; }));
}

UWB_TEST_MAIN(TestS_twrUpdate)
#include "tst_s_twrupdate.moc"
