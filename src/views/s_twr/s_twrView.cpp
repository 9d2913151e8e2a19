/*
 * The TWR product view: the constructor loads the product's settings and names its files and
 * serial products, buildForm wires the form and its serial and UDP link row, and the destructor
 * writes the settings back. For the UDP product (m_net), each live new-protocol frame passes
 * through frameArrived to network_listShow, which registers its anchor's 64-bit address with the
 * sender it came from and rebuilds the anchor tree. Clicking a tree row parses that address back
 * out of the row's text and points the console and the firmware update at that anchor and its
 * sender.
 */
#include "s_twrView.h"

#include <QDebug>
#include <QTreeWidgetItem>

#include "CmdQueue.h"
#include "Console.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "Upgrade.h"
#include "TwrViewSupport.h"
#include "ui_s_twrView.h"

namespace {

const char kVarnProduct[] = "TWR系列:Varn系列(消费级产品)";

} // namespace

s_twrView::s_twrView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[TWRv3.6.3]"), "twr", ProcessTwr_readData,
                   ProtocolFromSettings | OwnTranslator | AnchorDistanceFrames, QString()},
                  parent),
      TwrPositionSteps(TwrLayout::Product, &m_twr_para, &m_smoothAxis_change) {
    loadTwrSettings(m_twr_para, TwrLayout::Product, nullptr);
    const TwrLayoutInfo& files = twrLayoutInfo(TwrLayout::Product);
    setSettingsFiles({files.basePath, files.anchorPath});
    setSerialProducts({QStringLiteral("TWR系列:Kestro系列(开发板)"), QStringLiteral("TWR系列:Kestro系列(高性能产品)"),
                       QStringLiteral("TWR系列:Kestro系列(Dask)")});
}

void s_twrView::buildForm() {
    ui->setupUi(this);
    // What a user or a device puts into these stays through a language switch.
    setContentFields({ui->lineEdit, ui->lineEdit_31, ui->lineEdit_16, ui->lineEdit_30, ui->label_map});
    giveMapFields(ui->graphicsView);
    LinkPanel::Widgets link = serialRowOf(ui.get(), ui->lineEdit_30);
    link.udpConsole = ui->pushButton_server;
    link.udpPort = ui->lineEdit;
    link.udpOpen = ui->pushButton_open;
    setUpFormWindow(ui.get(), link);
    for (QLineEdit* tip : {ui->lineEdit_6, ui->lineEdit_29, ui->lineEdit_15})
        CmdQueue::fitTipLine(tip);
}

// Also a view that was never shown writes its files.
s_twrView::~s_twrView() {
    saveTwrConfigFiles(m_twr_para, TwrLayout::Product);
}

void s_twrView::linkSettings(const QString& appName) {
    LocClient* client = Loc_CoreLayor::locClient();
    NetworkTool* network = client ? client->_networktool : nullptr;
    // m_net is settled before the base class's link settings run. The network signals are
    // connected only for the UDP product, and Qt::UniqueConnection keeps a repeated call from
    // connecting them twice, which would feed each datagram in twice.
    m_net = appName == QString::fromUtf8(kVarnProduct);
    ProductView::linkSettings(appName);
    if (m_net && network) {
        connect(network, &NetworkTool::ready_to_connectState, this, &s_twrView::network_openState,
                Qt::UniqueConnection);
        connect(network, &NetworkTool::ready_to_readData, this, &s_twrView::network_readData, Qt::UniqueConnection);
        linkPanel()->attachNetwork();
    }
    twrToolTips(ui->pushButton_clearTrack, ui->pushButton_showRect, ui->pushButton_lookwave, ui->frame_4);
}

void s_twrView::tabBarSettings() {
    tabBar2DTrackSettings();
    tabBarConsoleTableSettings();
    tabBarConsoleSettings();
    tabBarNewUWBSettings();
    tabBarOldUWBSettings();
    tabBar3DTrackSettings();
    // The pages of the other protocol generation go; indexes from the back, so each stays valid.
    const QList<int> drop = m_newVersion ? QList<int>{8, 6} : QList<int>{8, 7, 5, 4};
    for (int index : drop)
        ui->tabWidget->removeTab(index);
    ui->tabWidget->setCurrentIndex(0);
}

void s_twrView::on_pushButton_open_clicked() { linkPanel()->toggleUdp(); }

void s_twrView::on_pushButton_server_clicked() { linkPanel()->openConsole(false); }

void s_twrView::network_openState(ConnectionState state) { linkPanel()->network_openState(state); }

void s_twrView::network_readData(QString client, QByteArray data) { feedDatagram(client, data); }

void s_twrView::frameArrived(const CommunicationData_t& data, const QString& client) {
    // Every live frame of the UDP product names its anchor, whatever its type. A replayed frame
    // names no sender: it would take a live anchor's address away (and the user's choice with
    // the rebuilt list) or list an anchor that cannot be reached.
    if (m_net && m_newVersion && !Upgrade::replayedInput())
        network_listShow(client, frame_source_addr(reinterpret_cast<const uint8_t*>(data.buf), data.len));
}

void s_twrView::network_listShow(QString client, quint64 Mac) {
    // value() gives a null pointer for an address not registered yet. Once MaxNetAnchors addresses
    // are registered, a new one is dropped and logged through the limiter, while registered
    // anchors still get their sender updated.
    Net_t* net = m_twr_para.anch_net.value(Mac);
    if (!net) {
        if (m_twr_para.anch_net.size() >= MaxNetAnchors) {
            static LineLimiter full("UDP基站数量已满, 不再登记");
            if (full.admit())
                qDebug() << "UDP基站数量已满, 不再登记" << Mac << client;
            return;
        }
        net = new Net_t;
        m_twr_para.anch_net.insert(Mac, net);
    }
    // An anchor whose sender is unchanged returns here, so the frames of a steady anchor do not
    // clear and rebuild the tree each time.
    if (net->IP == client)
        return;
    net->IP = client;
    ui->treeWidget_anchTable_4->clear();
    for (auto it = m_twr_para.anch_net.cbegin(); it != m_twr_para.anch_net.cend(); ++it) {
        auto* item = new QTreeWidgetItem(ui->treeWidget_anchTable_4);
        // The key as 16 upper-case hex digits, zero-padded: key 0xAB makes the row
        // "anchMac:00000000000000AB(sender)", which the click handler parses back.
        const QString mac = QStringLiteral("%1").arg(it.key(), 16, 16, QLatin1Char('0')).toUpper();
        item->setText(0, QStringLiteral("anchMac:") + mac + QLatin1Char('(') + it.value()->IP + QLatin1Char(')'));
    }
}

void s_twrView::on_treeWidget_anchTable_4_itemClicked(QTreeWidgetItem* item, int column) {
    if (!item)
        return;
    const QString text = item->text(column);
    const int colon = text.indexOf(QLatin1Char(':'));
    const int paren = text.indexOf(QLatin1Char('('));
    // The address is the text between the first colon and the first parenthesis, read as hex. A
    // row without that shape, or an address no longer registered, changes nothing.
    if (colon < 0 || paren <= colon)
        return;
    bool ok = false;
    const quint64 mac = text.mid(colon + 1, paren - colon - 1).toULongLong(&ok, 16);
    Net_t* net = ok ? m_twr_para.anch_net.value(mac) : nullptr;
    if (!net)
        return;
    // The console takes the clicked anchor's address together with its sender, so the commands
    // that follow go to that anchor.
    if (Console* console = Loc_CoreLayor::console()) {
        console->m_addr64 = mac;
        console->m_addr64Client = net->IP;
        console->m_clinet = net->IP;
    }
    if (Upgrade* upgrade = Loc_CoreLayor::upgrade())
        upgrade->setOTAremoteIP();
    ui->lineEdit_30->setText(net->IP);
}

void s_twrView::retranslate() {
    // keepContent carries the content fields named in buildForm through retranslateUi, which would
    // otherwise reset their text.
    keepContent([this] { ui->retranslateUi(this); });
}
