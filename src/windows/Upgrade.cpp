#include "Upgrade.h"
#include "ui_Upgrade.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <cstring>

#include "CMessageBox.h"
#include "Command.h"
#include "Console.h"
#include "Loc_CoreLayor.h"
#include "LineLimiter.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "RegularFile.h"
#include "SerialTool.h"
#include "UiLanguage.h"

namespace {

const char kVarnProduct[] = "TWR系列:Varn系列(消费级产品)";

int g_replayedInput = 0; // GUI thread only

QByteArray u8(uint8_t v) { return QByteArray(1, char(v)); }
QByteArray u16(uint16_t v) {
    uint8_t b[2];
    wr_u16le(b, v);
    return QByteArray(reinterpret_cast<const char*>(b), 2);
}
QByteArray u32(uint32_t v) {
    uint8_t b[4];
    wr_u32le(b, v);
    return QByteArray(reinterpret_cast<const char*>(b), 4);
}

// The line of a firmware frame that asks for nothing served here.
LineLimiter& otherCommands() {
    static LineLimiter lines("其他命令");
    return lines;
}

} // namespace

Upgrade::ReplayedInput::ReplayedInput() { ++g_replayedInput; }
Upgrade::ReplayedInput::~ReplayedInput() { --g_replayedInput; }
bool Upgrade::replayedInput() { return g_replayedInput > 0; }

std::function<QString(QWidget*, const QString&, const QString&)> Upgrade::s_openFileName =
    [](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };

Upgrade::Upgrade(QWidget* parent) : QWidget(parent), ui(new Ui::Upgrade) {
    clockMs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    ui->setupUi(this);
    m_formHeight = height();
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Named in the task bar as in its header.
    setWindowTitle(ui->label_8->text().trimmed());
    ui->comboBox->setCurrentIndex(m_firmware_dev);
    if (LocClient* client = Loc_CoreLayor::locClient()) {
        if (client->_serialtool)
            connect(client->_serialtool, &SerialTool::ready_to_connectState, this,
                    [this](ConnectionState state) {
                        if (state == Disconnected)
                            linkClosed(false);
                    });
        if (client->_networktool)
            connect(client->_networktool, &NetworkTool::ready_to_connectState, this,
                    [this](ConnectionState state) {
                        if (state == Disconnected)
                            linkClosed(true);
                    });
    }
}

Upgrade::~Upgrade() { delete ui; }

int Upgrade::frameTypeOf(dev_type_e kind) {
    switch (kind) {
    case DEVTYPE_UWB:
        return Cmd_Type_uwb_Firmware_update;
    case DEVTYPE_RTK:
        return Cmd_Type_rtk_Firmware_update;
    case DEVTYPE_CLOUD:
        return Cmd_Type_cloud_Firmware_update;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

void Upgrade::showView() {
    LocClient* client = Loc_CoreLayor::locClient();
    const QString product = client ? client->global_para.app_name : QString();
    m_firmware_dev = product.contains(QLatin1String("RTK")) ? DEVTYPE_RTK : DEVTYPE_UWB;
    setOTAremoteIP();
    ui->comboBox->setCurrentIndex(m_firmware_dev);
    show();
    activateWindow();
}

void Upgrade::setOTAremoteIP() {
    LocClient* client = Loc_CoreLayor::locClient();
    Console* console = Loc_CoreLayor::console();
    if (client && client->global_para.app_name == QString::fromUtf8(kVarnProduct))
        ui->lineEdit->setText(uiText("Upgrade", "网络通信%1").arg(console ? console->m_clinet : QString()));
    else
        ui->lineEdit->setText(uiText("Upgrade", "TTL通信"));
}

// A client chosen in the Serial/Network Assistant (or an anchor clicked in the view) while the
// window is open changes where a start goes: coming back to the window shows it.
void Upgrade::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        setOTAremoteIP();
}

// The form's unit is "kb": the figure is the size in kilobytes (1024 bytes), with at most two
// decimals and without trailing zeros.
QString Upgrade::sizeText(quint32 bytes) {
    QString number = QLocale::c().toString(double(bytes) / 1024.0, 'f', 2);
    while (number.contains(QLatin1Char('.')) && (number.endsWith(QLatin1Char('0')) || number.endsWith(QLatin1Char('.'))))
        number.chop(1);
    return QStringLiteral("%1kb").arg(number);
}

bool Upgrade::load_FirmwareFile(QString filePath) {
    const QString name = QFileInfo(filePath).fileName();
    // Only a regular file: a FIFO would hold the window for ever, a device reads without end.
    QFile file;
    // One the user may not read, or gone since it was chosen, is refused with the same message.
    const regularfile::OpenResult opened = regularfile::openForReading(file, filePath);
    if (!opened.ok()) {
        qDebug() << "文件读取失败" << name << opened.error;
        warnImage(tr(" 固件\"%1\"无法完整读取").arg(name));
        return false;
    }
    // Refused by its size before any of it is read: a larger image cannot be sent whole, and
    // one past the memory a byte array can hold would read as empty.
    const qint64 size = file.size();
    if (size > MaxImageBytes) {
        qDebug() << "文件读取失败" << name << "固件过大" << size << "最大" << MaxImageBytes;
        warnImage(tr(" 固件\"%1\"过大(%2字节), 升级最多可传送%3字节").arg(name).arg(size).arg(MaxImageBytes));
        return false;
    }
    // One byte more than its size: a file that grew meanwhile is not read whole, nor without end;
    // one whose reads would wait (a kernel's trace pipe) gives nothing and is refused at once.
    QByteArray data;
    QString why;
    const regularfile::Reading read = regularfile::readAtMost(file, size + 1, &data, &why);
    if (read != regularfile::Reading::Read || data.size() != size) {
        qDebug() << "文件读取失败" << name << "读出" << data.size() << "文件大小" << size << why;
        warnImage(tr(" 固件\"%1\"无法完整读取").arg(name));
        return false;
    }
    file.close();
    std::memset(m_firmware.firmware_name, 0, sizeof m_firmware.firmware_name);
    m_firmware.DataAllArray = data;
    m_firmware.DataAllChar = m_firmware.DataAllArray.data();
    m_firmware.firmware_len = uint32_t(m_firmware.DataAllArray.size());
    // The array holds 64 bytes: a longer name is cut and stays terminated.
    const QByteArray latin = name.toLatin1();
    std::memcpy(m_firmware.firmware_name, latin.constData(),
                size_t(qMin(latin.size(), int(sizeof m_firmware.firmware_name) - 1)));
    m_firmware.firmware_check = get_Xor_CRC(reinterpret_cast<uint8_t*>(m_firmware.DataAllChar), 0,
                                            int(m_firmware.firmware_len));
    qDebug() << "文件读取成功" << name << "读取固件成功 长度:" << m_firmware.firmware_len << "校验"
             << m_firmware.firmware_check;
    return true;
}

void Upgrade::warnImage(const QString& text) {
    new CMessageBox(tr(" 警告"), text, nullptr);
}

void Upgrade::on_toolButton_clicked() {
    const QString path = s_openFileName(this, tr("加载升级固件"), QStringLiteral("(*.bin)"));
    if (path.isEmpty()) {
        qDebug() << "打开空文件";
        return;
    }
    if (!load_FirmwareFile(path))
        return;
    m_firmwarename = QFileInfo(path).fileName();
    m_firmwareload = true;
    ui->label->setText(m_firmwarename);
    ui->lineEdit_3->setText(QStringLiteral("%1").arg(m_firmware.firmware_check, 4, 16, QLatin1Char('0')));
    ui->lineEdit_2->setText(sizeText(m_firmware.firmware_len));
    // Nothing of the new image has been served; an update under way goes on with its own image
    // and keeps its progress.
    if (m_updates.isEmpty())
        ui->progressBar->setValue(0);
    showNotes();
}

void Upgrade::on_pushButton_clicked() {
    if (!m_firmwareload || m_firmwarename.isEmpty() || m_firmware_dev == DEVTYPE_INVALID)
        return;
    Console* console = Loc_CoreLayor::console();
    if (!console)
        return;
    // A reset that can reach no device (no link open, no UDP client chosen) is not shown as sent:
    // the bar and every update stay as they are, and the window says why.
    const LinkDevice to = console->chosenDevice();
    const QString why = console->unreachableReason(to);
    if (!why.isEmpty()) {
        new CMessageBox(uiText("Prompts", " 提示"), uiText("Upgrade", "升级命令未发送:%1").arg(why), nullptr);
        return;
    }
    LocClient* client = Loc_CoreLayor::locClient();
    const bool varn = client && client->global_para.app_name == QString::fromUtf8(kVarnProduct);
    // The anchor chosen in the anchor list is known by its address behind the client it was heard
    // from; behind any other client (or the serial port) that address names no device, and the
    // reset would be ignored there: then it goes to every device behind the chosen one.
    const bool anchorBehind =
        varn && to.udp && !console->m_addr64Client.isEmpty() && to.client == console->m_addr64Client;
    const uint64_t destination = anchorBehind ? console->m_addr64 : ADDR_ALL_DEVICES;
    uint8_t payload[1] = {Firmware_Reset};
    uint8_t out[FRAME_MAX_SIZE];
    const new_standard_msg_t msg = App_Module_format_build(Cmd_Type_e(frameTypeOf(m_firmware_dev)),
                                                           Cmd_Direct_S_Report, destination, payload, 1);
    const int n = App_Module_format_conver_uint8(msg, out);
    // The device starts over: nothing of this update has been served yet. Its information
    // request begins a new update, with the image loaded now; the other devices' updates go on.
    ui->progressBar->setValue(0);
    startOver(to, destination);
    console->sendDataTo(QByteArray(reinterpret_cast<const char*>(out), n), to);
}

void Upgrade::on_pushButton_close_clicked() {
    close();
    m_firmwareload = false;
    m_firmwarename.clear();
    m_firmware_dev = DEVTYPE_INVALID;
    ui->label->setText(uiText("Upgrade", "未加载升级固件..."));
    ui->lineEdit_3->clear();
    ui->lineEdit_2->setText(QStringLiteral("0kb"));
    ui->comboBox->setCurrentIndex(0);
    // The updates under way are given up with the image: a device that goes on asking for packets
    // gets none until it asks for the information again, so an image loaded later never fills
    // the rest of one.
    m_updates.clear();
    m_turnedAway = false;
    m_cutOff.clear();
    m_linkCut[0] = m_linkCut[1] = false;
    ui->progressBar->setValue(0);
    showNotes();
}

void Upgrade::on_comboBox_currentIndexChanged(int index) {
    if (index >= DEVTYPE_INVALID && index <= DEVTYPE_CLOUD)
        m_firmware_dev = dev_type_e(index);
}

// ---------------------------------------------------------------------------
// Responders
// ---------------------------------------------------------------------------

bool Upgrade::gateOpen(int cmd_type) const {
    return m_firmwareload && !m_firmwarename.isEmpty() && m_firmware_dev != DEVTYPE_INVALID &&
           cmd_type == frameTypeOf(m_firmware_dev);
}

void Upgrade::processOTAData(const uint8_t* buf, int len, int cmd_type) {
    if (!gateOpen(cmd_type) || !buf || len < 1)
        return;
    handleRequest(Responder::Serial, ADDR_ALL_DEVICES, QString(), buf, len, cmd_type);
}

void Upgrade::processOTAData(quint64 s_longaddr, QString client, const uint8_t* buf, int len, int cmd_type) {
    if (!gateOpen(cmd_type) || !buf || len < 1)
        return;
    handleRequest(Responder::Network, s_longaddr, client, buf, len, cmd_type);
}

bool Upgrade::packetFits(const char* kind, int sn, int length, int packetSize, int room, qint64 imageLen) {
    const qint64 offset = qint64(sn - 1) * packetSize;
    // A piece begins inside the image, one of no bytes too: the one just past its end is no piece.
    if (sn < 1 || length > room || offset >= imageLen || offset + length > imageLen) {
        static LineLimiter outOfRange("固件请求超出范围, 不应答");
        if (outOfRange.admit())
            qDebug() << "固件请求超出范围, 不应答" << kind << "序列号" << sn << "长度" << length << "固件长度"
                     << imageLen;
        return false;
    }
    return true;
}

Upgrade::Update* Upgrade::updateOf(const QString& requester) {
    const auto it = m_updates.find(requester);
    if (it == m_updates.end()) {
        static LineLimiter noUpdate("设备未请求固件信息, 不应答升级包");
        if (noUpdate.admit())
            qDebug() << "设备未请求固件信息, 不应答升级包";
        // A device whose update its link's closing ended goes on asking: the window says why it
        // gets nothing.
        const auto cut = m_cutOff.find(requester);
        if (cut != m_cutOff.end() && !cut->asked) {
            cut->asked = true;
            showNotes();
        }
        return nullptr;
    }
    heard(*it);
    return &it.value();
}

void Upgrade::heard(Update& update) {
    update.lastHeard = ++m_heard;
    update.heardMs = clockMs();
}

Upgrade::Update* Upgrade::describedUpdate(const QString& requester, const QString& client, quint64 address) {
    auto it = m_updates.find(requester);
    if (it != m_updates.end() && !it->startedOver) {
        // Asked again within its update: the same description, and the packets that follow
        // still come from the image the first answer described.
        heard(*it);
        return &it.value();
    }
    if (it == m_updates.end() && m_updates.size() >= MaxUpdates) {
        // Only an update that has gone quiet gives its place up, the one heard from longest ago:
        // a device that keeps asking is never left without answers in the middle of its image.
        auto idlest = m_updates.begin();
        for (auto u = m_updates.begin(); u != m_updates.end(); ++u)
            if (u->lastHeard < idlest->lastHeard)
                idlest = u;
        if (clockMs() - idlest->heardMs < IdleUpdateMs) {
            static LineLimiter full("升级设备已满, 不应答新设备");
            if (full.admit())
                qDebug() << "升级设备已满, 不应答新设备" << requester << "同时升级最多" << MaxUpdates;
            m_turnedAway = true;
            return nullptr;
        }
        static LineLimiter gaveUp("空闲的升级让出位置");
        if (gaveUp.admit())
            qDebug() << "空闲的升级让出位置" << idlest.key() << "给" << requester;
        m_updates.erase(idlest);
    }
    Update& update = m_updates[requester];
    update.image = m_firmware.DataAllArray;
    update.name = m_firmwarename;
    update.check = m_firmware.firmware_check;
    update.client = client;
    update.address = address;
    update.startedOver = false;
    heard(update);
    m_turnedAway = false;
    // An update begins on this link: what its closing cut off is no longer what the window shows.
    m_linkCut[!requester.isEmpty()] = false;
    settleCutOff(requester);
    return &update;
}

bool Upgrade::resetReaches(const LinkDevice& link, quint64 destination, const QString& requester,
                           const QString& client, quint64 address) {
    // The serial responder's update is the serial link's device's; on the UDP link the reset
    // reaches the chosen client's device it names, or every device behind that client.
    const bool serialDevice = requester.isEmpty();
    return link.udp ? !serialDevice && client == link.client &&
                          (destination == ADDR_ALL_DEVICES || address == destination)
                    : serialDevice;
}

void Upgrade::startOver(const LinkDevice& link, quint64 destination) {
    for (auto it = m_updates.begin(); it != m_updates.end(); ++it)
        if (resetReaches(link, destination, it.key(), it->client, it->address))
            it->startedOver = true;
    // The user starts the update on the link again: its closing is no longer the news, and the
    // devices the reset reaches start afresh.
    m_linkCut[link.udp] = false;
    for (auto it = m_cutOff.begin(); it != m_cutOff.end();) {
        if (resetReaches(link, destination, it.key(), it->client, it->address))
            it = m_cutOff.erase(it);
        else
            ++it;
    }
    showNotes();
}

void Upgrade::settleCutOff(const QString& requester) {
    if (!m_cutOff.remove(requester))
        return;
    // Once every device the closing cut off has started afresh or succeeded, the closing is no news.
    const bool udp = !requester.isEmpty();
    for (auto it = m_cutOff.cbegin(); it != m_cutOff.cend(); ++it)
        if (it.key().isEmpty() != udp)
            return;
    m_linkCut[udp] = false;
}

void Upgrade::linkClosed(bool udp) {
    // The devices that were on the link are gone with its closing: whatever asks after it opens
    // again is another device (the same one re-plugged too), whose description request begins a
    // new update with the image loaded then. Their updates stop here, as at a failure report.
    QHash<QString, CutOff> cut;
    for (auto it = m_updates.begin(); it != m_updates.end();) {
        // The serial link's update is the one without a requester key.
        if (it.key().isEmpty() != udp) {
            cut.insert(it.key(), CutOff{it->client, it->address, false});
            it = m_updates.erase(it);
        } else {
            ++it;
        }
    }
    if (cut.isEmpty())
        return;
    qDebug() << "链路已关闭, 升级中断" << (udp ? "网络" : "串口");
    if (m_updates.isEmpty())
        m_turnedAway = false;
    // The devices of this closing are remembered, those of an earlier closing of the link no more
    // (they had a whole opening to come back): at most one link's worth of updates.
    for (auto it = m_cutOff.begin(); it != m_cutOff.end();) {
        if (it.key().isEmpty() != udp)
            it = m_cutOff.erase(it);
        else
            ++it;
    }
    m_cutOff.insert(cut);
    m_linkCut[udp] = true;
    ui->progressBar->setValue(0);
    showNotes();
}

void Upgrade::endUpdate(const QString& requester, bool succeeded) {
    m_updates.remove(requester);
    // A device cut off by its link's closing that reports its success had the image whole: the
    // note on it no longer holds. Its failure report leaves the note: the update is still cut off,
    // and the note is what tells the user why and to start it again.
    if (succeeded)
        settleCutOff(requester);
    // A device turned away may ask again now: with no update left, every place is free.
    if (m_updates.isEmpty())
        m_turnedAway = false;
    showNotes();
}

void Upgrade::showNotes() {
    const Update* pending = nullptr;
    for (const Update& update : qAsConst(m_updates)) {
        // (Usually the very bytes loaded: then they are not compared.)
        if (!update.image.isSharedWith(m_firmware.DataAllArray) && update.image != m_firmware.DataAllArray) {
            pending = &update;
            break;
        }
    }
    if (pending)
        ui->label_pending->setText(
            uiText("Upgrade", "进行中的升级继续使用\"%1\", 新加载的固件从下次启动升级时使用")
                .arg(pending->name));
    ui->label_pending->setVisible(pending != nullptr);
    if (m_turnedAway)
        ui->label_full->setText(
            uiText("Upgrade", "已有%1台设备在升级, 新设备的升级请求未应答, 请稍后再启动升级")
                .arg(MaxUpdates));
    ui->label_full->setVisible(m_turnedAway);
    const QString cut = cutOffNote();
    ui->label_closed->setText(cut);
    ui->label_closed->setVisible(!cut.isEmpty());
    fitHeight();
}

QString Upgrade::cutOffNote() const {
    QStringList lines;
    for (const bool udp : {false, true}) {
        // The devices of the link that asked for a piece in vain, by the client they are behind.
        QStringList asking;
        for (auto it = m_cutOff.cbegin(); it != m_cutOff.cend(); ++it)
            if (it->asked && it.key().isEmpty() != udp)
                asking << it->client;
        if (!asking.isEmpty()) {
            if (!udp) {
                lines << uiText("Upgrade",
                                "串口设备的升级已随串口关闭中断, 它请求的升级包不再应答, 请重新启动升级");
                continue;
            }
            asking.removeDuplicates();
            asking.sort();
            // A few name the case; the window stays small however many there are.
            const int named = 3;
            QString clients = QStringList(asking.mid(0, named)).join(QStringLiteral(", "));
            if (asking.size() > named)
                clients += QStringLiteral(", …");
            lines << uiText("Upgrade", "基站%1的升级已随网络关闭中断, 它请求的升级包不再应答, 请重新启动升级")
                         .arg(clients);
        } else if (m_linkCut[udp]) {
            lines << (udp ? uiText("Upgrade", "网络已关闭, 进行中的升级已中断")
                          : uiText("Upgrade", "串口已关闭, 进行中的升级已中断"));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void Upgrade::fitHeight() {
    // The notes wrap: the window grows to show them whole, and gives the room back without them.
    layout()->activate();
    const int needed = qMax(m_formHeight, layout()->totalHeightForWidth(width()));
    if (height() != needed)
        resize(width(), needed);
}

void Upgrade::handleRequest(Responder responder, quint64 destination, const QString& client, const uint8_t* buf,
                            int len, int cmd_type) {
    // Replayed frames reach the same receive path as live ones: never answer them, the
    // answer would go to whatever device is connected now.
    if (replayedInput()) {
        static LineLimiter replayed("日志回放中, 不应答固件请求");
        if (replayed.admit())
            qDebug() << "日志回放中, 不应答固件请求" << buf[0];
        return;
    }
    const bool serial = responder == Responder::Serial;
    // The serial responder answers every device at once, as one; on the UDP link each device
    // (its client and address) has its own update.
    const QString requester =
        serial ? QString() : client + QLatin1Char('/') + QString::number(destination, 16);
    const auto tooShort = [&](int need) {
        if (len >= need)
            return false;
        static LineLimiter incomplete("固件请求不完整, 不应答");
        if (incomplete.admit())
            qDebug() << "固件请求不完整, 不应答" << buf[0] << len;
        return true;
    };

    switch (buf[0]) {
    case Firmware_Reset: {
        static LineLimiter reset("下发设备复位");
        if (reset.admit())
            qDebug() << "下发设备复位";
        break;
    }
    case Firmware_UpdataInfoReq: {
        static LineLimiter info("请求固件升级版本号");
        // The device starts an update, or asks again within its own: its packets come from the
        // image described here.
        const Update* update = describedUpdate(requester, serial ? QString() : client, destination);
        if (!update) {
            showNotes();
            break;
        }
        ui->progressBar->setValue(0);
        showNotes();
        const bool judge = !update->image.isEmpty();
        QByteArray payload = u8(Firmware_UpdataInfoReq) + u8(judge ? 1 : 0) + u16(judge ? update->check : 0) +
                             u32(judge ? uint32_t(update->image.size()) : 0);
        sendAnswer(responder, destination, client, cmd_type, payload);
        if (serial) {
            m_deivce_check = 0;
            if (info.admit())
                qDebug() << "请求固件升级版本号" << int(judge) << cmd_type;
        } else if (info.admit()) {
            qDebug() << "请求固件升级版本号" << int(judge);
        }
        break;
    }
    case Firmware_UpdataReq:
    case Firmware_UpdataExtReq: {
        const bool ext = buf[0] == Firmware_UpdataExtReq;
        if (tooShort(ext ? ExtReqSize : NormalReqSize))
            break;
        const int sn = ext ? rd_u16le(buf + 1) : buf[1];
        const int length = ext ? buf[3] : buf[2];
        const Update* update = updateOf(requester);
        if (!update || !packetFits(ext ? "扩展升级包" : "普通升级包", sn, length, NormalPacketSize,
                                   NormalPacketSize, update->image.size()))
            break;
        QByteArray payload = u8(buf[0]) + (ext ? u16(uint16_t(sn)) : u8(uint8_t(sn))) + u8(uint8_t(length));
        payload += update->image.mid((sn - 1) * NormalPacketSize, length);
        sendAnswer(responder, destination, client, cmd_type, payload);
        static LineLimiter answered("firmware_updata_rsp.updata_len");
        if (answered.admit())
            qDebug() << "firmware_updata_rsp.updata_len" << length + 3;
        showProgress(sn, NormalPacketSize, update->image.size());
        static LineLimiter packets("上报请求固件升级");
        if (!packets.admit())
            break;
        if (!serial)
            qDebug().noquote() << QString::asprintf("上报请求固件升级 序列号:%d,长度:%d", sn, length);
        else if (ext)
            qDebug().noquote() << QString::asprintf("上报请求固件升级 扩展升级包 序列号:%d,长度:%d", sn, length);
        else
            qDebug().noquote() << QString::asprintf("上报请求固件升级 普通升级包 序列号:%d,长度:%d", sn, length);
        break;
    }
    case Firmware_UpdataLargeReq: {
        // Large packets are served on the serial path only.
        if (!serial) {
            if (otherCommands().admit())
                qDebug() << "其他命令";
            break;
        }
        if (tooShort(LargeReqSize))
            break;
        const int sn = rd_u16le(buf + 1);
        const int length = rd_u16le(buf + 3);
        const Update* update = updateOf(requester);
        if (!update || !packetFits("加长升级包", sn, length, LargePacketSize, LargePacketSize, update->image.size()))
            break;
        const QByteArray data = update->image.mid((sn - 1) * LargePacketSize, length);
        sendAnswer(responder, destination, client, cmd_type,
                   u8(Firmware_UpdataLargeReq) + u16(uint16_t(sn)) + u16(uint16_t(length)) + data);
        m_deivce_check ^= get_Xor_CRC(reinterpret_cast<uint8_t*>(const_cast<char*>(data.constData())), 0, length);
        showProgress(sn, LargePacketSize, update->image.size());
        static LineLimiter largePackets("上报请求固件升级 加长升级包");
        if (largePackets.admit())
            qDebug().noquote() << QString::asprintf("上报请求固件升级 加长升级包 序列号:%d,长度:%d, check:%d", sn,
                                                    length, int(m_deivce_check));
        break;
    }
    case Firmware_UpdataSucces: {
        // The update is over either way: its image is served no more.
        endUpdate(requester, true);
        ui->progressBar->setValue(100);
        static LineLimiter succeeded("设备升级成功");
        if (succeeded.admit())
            qDebug() << "设备升级成功";
        break;
    }
    case Firmware_UpdataFault: {
        endUpdate(requester, false);
        ui->progressBar->setValue(0);
        static LineLimiter failed("设备升级失败");
        if (failed.admit())
            qDebug() << "设备升级失败";
        break;
    }
    default:
        if (otherCommands().admit())
            qDebug() << "其他命令";
        break;
    }

    if (serial)
        m_serial_update_timestamp = QDateTime::currentMSecsSinceEpoch();
}

void Upgrade::sendAnswer(Responder responder, quint64 destination, const QString& client, int cmd_type,
                         const QByteArray& payload) {
    Console* console = Loc_CoreLayor::console();
    if (!console)
        return;
    uint8_t out[FRAME_MAX_SIZE];
    const new_standard_msg_t msg =
        App_Module_format_build(Cmd_Type_e(cmd_type), Cmd_Direct_S_Resp, destination,
                                reinterpret_cast<uint8_t*>(const_cast<char*>(payload.constData())),
                                uint16_t(payload.size()));
    const int n = App_Module_format_conver_uint8(msg, out);
    // Back to the requesting device on its own link, whichever link the console sends on now.
    console->sendDataTo(QByteArray(reinterpret_cast<const char*>(out), n),
                        Console::deviceOf(responder == Responder::Serial ? QString() : client));
}

void Upgrade::showProgress(int sn, int packetSize, qint64 imageLen) {
    // A shorter last packet is a packet too: the count is rounded up, so the bar reaches 100 with
    // the last packet and not before.
    const qint64 packets = (imageLen + packetSize - 1) / packetSize;
    if (packets == 0 || sn > packets)
        return;
    ui->progressBar->setValue(int(qint64(sn) * 100 / packets));
}
