/*
 * Runs the assistant window and routes every outgoing byte either to the serial link or to one UDP
 * client. A framed send goes through buildFrame and then sendRawTo, while a raw send goes to
 * sendRawTo directly. sendRawTo compares the target LinkDevice's session with the link's current
 * session before it writes, so a device from an earlier opening gets nothing. Bytes received on
 * either link are gathered by queueReceived into recvData and shown as one paragraph by
 * show_readData, which the single-shot m_Recvtiemr triggers. The client list mirrors NetworkTool's
 * m_udp_client table through refreshClientList. Bursts of refresh signals are merged into one pass
 * by m_clientListQueued.
 */
#include "Console.h"
#include "ui_Console.h"

#include <QDebug>
#include <QIcon>
#include <QTextCodec>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "HexText.h"
#include "InvalidPort.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialPortList.h"
#include "SerialTool.h"
#include "Title.h"
#include "UiLanguage.h"

namespace {

// Every device: the destination of the Console's frames.
constexpr uint64_t kAllDevices = 0xDDDDDDDDDDDDDDDDull;
// Marks the lines of the client list that report a state rather than a client.
constexpr int kStatusRole = Qt::UserRole + 1;

// Null when there is no client yet, so every caller checks the result before using it.
SerialTool* serialTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_serialtool : nullptr;
}

NetworkTool* networkTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_networktool : nullptr;
}

// Shared by the receive paragraph and the send echo, so both carry the same stamp format followed
// by one blank.
QString timePrefix(const QTime& time) { return time.toString(QStringLiteral("hh::mm::ss.zzz ")); }

} // namespace

Console::Console(QWidget* parent) : QWidget(parent), ui(new Ui::Console) {
    ui->setupUi(this);
    titleBarSettings();
    // The serial link opens at the baud rate chosen here.
    if (LocClient* client = Loc_CoreLayor::locClient(); client && client->_serialtool)
        client->_serialtool->setBaudRateSource([this] { return qint32(m_baudRate); });

    // Closing this window does not end the application, even when it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Frameless, because the form's Title widget, set up in titleBarSettings, supplies the caption
    // and the window buttons.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // The display keeps at most 1000 paragraphs and drops the oldest as new ones arrive. Together
    // with MaxPendingBytes per paragraph, this bounds the memory the view can hold.
    ui->plainTextEdit->setMaximumBlockCount(1000);
    ui->plainTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui->plainTextEdit->setReadOnly(true);
    ui->plainTextEdit->setUndoRedoEnabled(false);

    // The boxes start from the member defaults, so the form and the flags agree before any click.
    ui->checkBox_showHex->setChecked(m_showHex);
    ui->checkBox_showTime->setChecked(m_showTime);
    ui->checkBox_showSend->setChecked(m_showSend);
    ui->checkBox_autoLine->setChecked(m_autoLine);
    ui->checkBox_package->setChecked(m_package);
    ui->checkBox_resend->setChecked(m_autosend.send);
    ui->spinBox_resendTime->setValue(m_autosend.time);

    ui->pushButton_search->setToolTip(uiText("Console", "搜索串口"));
    ui->pushButton_connect->setToolTip(uiText("Console", "打开/关闭串口"));
    ui->pushButton_clear->setToolTip(uiText("Console", "清除"));

    // m_timer repeats and presses Send for auto resend. m_Recvtiemr flushes the pending received
    // bytes to the display.
    m_timer = new QTimer(this);
    m_Recvtiemr = new QTimer(this);
    // Single shot: each start in queueReceived restarts the countdown instead of queueing a second
    // flush.
    m_Recvtiemr->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Console::on_pushButton_send_clicked);
    connect(m_Recvtiemr, &QTimer::timeout, this, &Console::show_readData);

    // Connected only if the tools exist now. A tool created later never reaches these slots.
    if (SerialTool* serial = serialTool()) {
        connect(serial, &SerialTool::ready_to_connectState, this, &Console::serial_connectState);
        connect(serial, &SerialTool::ready_to_portFresh, this, &Console::serial_portFresh);
        connect(serial, &SerialTool::ready_to_readData, this, &Console::serial_readData);
    }
    if (NetworkTool* network = networkTool()) {
        connect(network, &NetworkTool::ready_to_connectState, this, &Console::network_openState);
        connect(network, &NetworkTool::ready_to_portFresh, this, &Console::network_clientFresh);
        connect(network, &NetworkTool::ready_to_readData, this, &Console::network_readData);
    }
}

// The baud-rate source captures this window, so it is cleared before the window goes away.
Console::~Console() {
    if (LocClient* client = Loc_CoreLayor::locClient(); client && client->_serialtool)
        client->_serialtool->setBaudRateSource({});
    delete ui;
}

bool Console::english() const { return interfaceIsEnglish(); }

// The title is chosen once, in the language in force at construction.
void Console::titleBarSettings() {
    m_titleBar = ui->widget;
    m_titleBar->setTitleContent(english() ? QStringLiteral(" Serial/Network Assistant")
                                          : QStringLiteral(" 串口/网络助手"));
    m_titleBar->setButtonType(MIN_MAX_BUTTON);
    m_titleBar->setAttachedWindow(this);
}

// ---------------------------------------------------------------------------
// Send service
// ---------------------------------------------------------------------------

void Console::sendRaw(const QByteArray& bytes) {
    // The target is chosen by the mode at the moment of the call, through chosenDevice.
    sendRawTo(bytes, chosenDevice());
}

void Console::sendRawTo(const QByteArray& bytes, const LinkDevice& to) {
    // A device of an earlier opening of its link is gone: what is on the link now may be another
    // one, which must not get what was meant for the first.
    if (to.session != sessionOf(to.udp)) {
        // One limiter, kept across all calls, decides through admit() whether a refused send is
        // logged, so a burst cannot flood the log.
        static LineLimiter gone("设备已断开, 数据未发送");
        if (gone.admit())
            qDebug() << "设备已断开, 数据未发送" << to.client << bytes.size();
        return;
    }
    char* data = const_cast<char*>(bytes.constData());
    // udp false means the serial port's device. When the needed tool is absent, the bytes are
    // dropped without a message.
    if (!to.udp) {
        if (SerialTool* serial = serialTool())
            serial->writeData(data, bytes.size());
    } else if (NetworkTool* network = networkTool()) {
        network->writeData(to.client, data, bytes.size());
    }
}

// Returns 0 when the tool is absent, so devices built then carry session 0.
quint64 Console::sessionOf(bool udp) {
    if (udp) {
        const NetworkTool* network = networkTool();
        return network ? network->session() : 0;
    }
    const SerialTool* serial = serialTool();
    return serial ? serial->session() : 0;
}

// In network mode the client may be empty when nothing is chosen yet. unreachableReason reports
// that case.
LinkDevice Console::chosenDevice() const {
    return m_console_mode == console_network ? LinkDevice::udpClient(m_clinet, sessionOf(true))
                                             : LinkDevice::serialPort(sessionOf(false));
}

// An empty sender stands for the serial link, because serial reads carry no sender name.
LinkDevice Console::deviceOf(const QString& sender) {
    return sender.isEmpty() ? LinkDevice::serialPort(sessionOf(false)) : LinkDevice::udpClient(sender, sessionOf(true));
}

// Only an open link can declare a device gone; while the link is down this returns false. Serial
// example: a device held from session 3 on a port now at session 4 returns true. An empty UDP
// client is never gone.
bool Console::deviceGone(const LinkDevice& to) const {
    if (!to.udp) {
        const SerialTool* serial = serialTool();
        return serial && serial->connectionState() == Connected && to.session != serial->session();
    }
    const NetworkTool* network = networkTool();
    return network && network->connectionState() == Connected && !to.client.isEmpty() &&
           (to.session != network->session() || !network->m_udp_client.contains(to.client));
}

// Re-stamps an anchor with the current server session only when its address is in the current
// client table again. Every other device is returned unchanged.
LinkDevice Console::deviceNow(const LinkDevice& device) const {
    const NetworkTool* network = networkTool();
    if (device.udp && !device.client.isEmpty() && network && network->connectionState() == Connected &&
        network->m_udp_client.contains(device.client))
        return LinkDevice::udpClient(device.client, network->session());
    return device;
}

// The checks run in a fixed order: link open, then a client chosen, then session and presence. The
// first failure gives the text, and an empty result means a send would reach the device.
QString Console::unreachableReason(const LinkDevice& to) const {
    const bool en = english();
    if (!to.udp) {
        const SerialTool* serial = serialTool();
        if (!serial || serial->connectionState() != Connected)
            return en ? QStringLiteral("The serial port is not connected") : QStringLiteral("串口未连接");
        if (to.session != serial->session())
            return en ? QStringLiteral("That device is gone: the serial port was closed since")
                      : QStringLiteral("该设备已断开:串口已重新打开");
        return QString();
    }
    const NetworkTool* network = networkTool();
    if (!network || network->connectionState() != Connected)
        return en ? QStringLiteral("The UDP server is not open") : QStringLiteral("网络未连接");
    if (to.client.isEmpty())
        return en ? QStringLiteral("No anchor is chosen in the list") : QStringLiteral("未选择基站");
    if (to.session != network->session() || !network->m_udp_client.contains(to.client))
        return en ? QStringLiteral("Anchor %1 is no longer on the link").arg(to.client)
                  : QStringLiteral("基站%1已断开").arg(to.client);
    return QString();
}

// An empty payload with a null pointer is accepted and builds a frame with no payload. A length of
// 1002 or a negative length returns an empty array.
QByteArray Console::buildFrame(Cmd_Type_e type, const uint8_t* payload, int len) {
    // A frame holds at most 1001 payload bytes; a longer one cannot be built.
    if (len < 0 || len > MaxFramePayload || (len > 0 && payload == nullptr)) {
        qDebug() << "发送数据过长, 未发送" << len;
        return QByteArray();
    }
    // Stack buffer of the whole frame; MaxFramePayload is sized so the frame fits in these 1024
    // bytes.
    uint8_t out[1024];
    // Every frame is a request addressed to all devices. The uint16_t cast is exact, since len is
    // at most 1001 here.
    const new_standard_msg_t msg = App_Module_format_build(type, Cmd_Direct_C_Req, kAllDevices,
                                                           const_cast<uint8_t*>(payload), uint16_t(len));
    // n is the frame's length in out; the QByteArray copies those bytes off the stack buffer.
    const int n = App_Module_format_conver_uint8(msg, out);
    return QByteArray(reinterpret_cast<const char*>(out), n);
}

// true only means a frame was built and handed to sendRaw. sendRawTo may still drop it for a stale
// session or a missing tool.
bool Console::sendFrame(Cmd_Type_e type, const uint8_t* payload, int len) {
    const QByteArray frame = buildFrame(type, payload, len);
    if (frame.isEmpty())
        return false;
    sendRaw(frame);
    return true;
}

// newVersion chooses a framed send (payload size checked) or a raw send of the bytes as given.
void Console::Console_sendAtData(Cmd_Type_e type, QByteArray senddata, bool newVersion) {
    qDebug() << "send data" << senddata << newVersion;
    if (newVersion)
        sendFrame(type, reinterpret_cast<const uint8_t*>(senddata.constData()), senddata.size());
    else
        sendRaw(senddata);
}

void Console::Console_sendAtData(Cmd_Type_e type, QByteArray senddata, bool newVersion,
                                 const LinkDevice& to) {
    qDebug() << "send data" << senddata << newVersion;
    // A payload too long to frame yields an empty array, and then nothing is sent.
    const QByteArray bytes =
        newVersion ? buildFrame(type, reinterpret_cast<const uint8_t*>(senddata.constData()), senddata.size())
                   : senddata;
    if (!bytes.isEmpty())
        sendRawTo(bytes, to);
}

void Console::Console_sendTransportData(uint8_t* senddata, int sendlen) {
    sendFrame(Cmd_Type_uwb_transport, senddata, sendlen);
}

void Console::Console_sendData(uint8_t* senddata, int sendlen) {
    // Null or empty input is ignored before any copy is made.
    if (senddata == nullptr || sendlen <= 0)
        return;
    sendDataTo(QByteArray(reinterpret_cast<const char*>(senddata), sendlen), chosenDevice());
}

void Console::sendDataTo(const QByteArray& bytes, const LinkDevice& to) {
    if (bytes.isEmpty())
        return;
    // Each firmware request a device sends gets its answer here.
    static LineLimiter sent("bytes sent, in hexadecimal");
    // The hex dump is logged only when the shared limiter admits it.
    if (sent.admit())
        qDebug() << hexWithBlanks(bytes, true);
    sendRawTo(bytes, to);
}

void Console::Console_sendData(uint8_t* senddata, int sendlen, QString client) {
    // Writes straight to the named client, without the session check sendRawTo applies, and only
    // while the window is in network mode.
    if (m_console_mode != console_network || senddata == nullptr || sendlen <= 0)
        return;
    if (NetworkTool* network = networkTool())
        network->writeData(client, reinterpret_cast<char*>(senddata), sendlen);
}

// The next network-mode send goes to this client, through chosenDevice.
void Console::Console_selectClient(QString client) { m_clinet = client; }

void Console::Console_openView(bool serial) {
    if (english())
        ui->groupBox->setTitle(serial ? QStringLiteral("Serial Port Settings") : QStringLiteral("Network Settings"));
    else
        ui->groupBox->setTitle(serial ? QStringLiteral("串口设置") : QStringLiteral("网络设置"));
    // Page 0 holds the serial settings and page 1 the network settings.
    ui->stackedWidget->setCurrentIndex(serial ? 0 : 1);
    const int idx = ui->comboBox_2->findText(QString::number(m_baudRate));
    // A rate not in the combo's list leaves the combo as it was, while m_baudRate keeps its value.
    if (idx >= 0)
        ui->comboBox_2->setCurrentIndex(idx);
    // The mode changes here even if no link is open yet, so the connect button acts on the page
    // just shown.
    m_console_mode = serial ? console_serial : console_network;
    show();
    activateWindow();
}

QString Console::QString_to_HexQString(const QString& text) {
    // Encodes with the system codec, or the local 8-bit encoding without one, then renders the
    // bytes as blank-separated hex.
    QTextCodec* codec = QTextCodec::codecForName("System");
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLocal8Bit();
    return QString::fromLatin1(hexWithBlanks(bytes, true));
}

// ---------------------------------------------------------------------------
// Link slots and the receive display
// ---------------------------------------------------------------------------

void Console::serial_connectState(ConnectionState state) {
    // What the device before sent is shown before anything of the link's next opening.
    if (!recvData.isEmpty())
        show_readData();
    // An opening serial link takes over sends and the connect button.
    if (state == Connected)
        m_console_mode = console_serial;
    ui->pushButton_connect->setIcon(linkButtonIcon(state));
    // portlist::showState reflects the new state in the port combo.
    portlist::showState(ui->comboBox, serialTool(), state);
}

void Console::serial_portFresh() { portlist::refill(ui->comboBox, serialTool()); }

void Console::serial_readData(QByteArray data) { queueReceived(data); }

void Console::network_openState(ConnectionState state) {
    qDebug() << "网络状态" << state;
    if (!recvData.isEmpty())
        show_readData();
    // Connected also makes the network the active transport.
    if (state == Connected) {
        m_console_mode = console_network;
        // One server, one port: whichever window opened it, the field names the port it listens
        // on, so that a stop and start here opens it there again.
        const NetworkTool* network = networkTool();
        // A port of 0 (no tool or no port known) leaves the field's text as it is.
        if (const quint16 port = network ? network->localPort() : 0)
            ui->lineEdit->setText(QString::number(port));
    }
    ui->pushButton_connect->setIcon(linkButtonIcon(state));
    // The port field is locked while the server runs, so its text always names the open port.
    ui->lineEdit->setEnabled(state != Connected);
}

QIcon Console::linkButtonIcon(ConnectionState state) {
    // Built on the first call and reused by every later call.
    static const QIcon stop(QStringLiteral(":/pic/stop.png"));
    static const QIcon start(QStringLiteral(":/pic/start.png"));
    return state == Connected ? stop : start;
}

void Console::network_clientFresh() {
    // New clients are merged into the list once per turn of the event loop: a site of
    // thousands of devices coming online at once costs one pass per read batch, not one
    // per device. An emptied table (the server closed, or failed to open) shows at once.
    NetworkTool* network = networkTool();
    // An empty table is shown at once, without queueing.
    if (!network || network->m_udp_client.isEmpty()) {
        refreshClientList();
        return;
    }
    // A merge is already queued, and it will read the table as it is then.
    if (m_clientListQueued)
        return;
    m_clientListQueued = true;
    // A zero delay runs the merge after the current batch of events. With this window as context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_clientListQueued = false;
        refreshClientList();
    });
}

void Console::refreshClientList() {
    QTreeWidget* tree = ui->treeWidget;
    NetworkTool* network = networkTool();
    if (!network || network->m_udp_client.isEmpty()) {
        // Clearing removes the status rows too; they are added again below when a tool exists.
        tree->clear();
    } else {
        // The status lines come last; they are made anew below.
        for (int row = tree->topLevelItemCount() - 1;
             row >= 0 && tree->topLevelItem(row)->data(0, kStatusRole).toBool(); --row)
            delete tree->takeTopLevelItem(row);
        // The list follows the table's key order; only the differences are applied, so the
        // chosen line and the scroll position stay.
        int row = 0;
        // Merge step: rows whose stored IP sorts before the entry are deleted, an equal row is
        // reused, otherwise a row is inserted. Example: rows A, C and table B, C. A is deleted, B
        // is inserted at row 0, and C matches row 1.
        for (auto it = network->m_udp_client.cbegin(); it != network->m_udp_client.cend(); ++it) {
            const Remote_Dev_t* dev = it.value();
            // IPv6 addresses hold ':' themselves, so they are bracketed before the port.
            const QString host =
                dev->IP.contains(QLatin1Char(':')) ? QLatin1Char('[') + dev->IP + QLatin1Char(']') : dev->IP;
            const QString text = host + QLatin1Char(':') + QString::number(dev->port);
            while (row < tree->topLevelItemCount() &&
                   tree->topLevelItem(row)->data(0, Qt::UserRole).toString() < dev->IP)
                delete tree->takeTopLevelItem(row); // no longer in the table
            QTreeWidgetItem* item = row < tree->topLevelItemCount() ? tree->topLevelItem(row) : nullptr;
            if (!item || item->data(0, Qt::UserRole).toString() != dev->IP) {
                item = new QTreeWidgetItem;
                item->setData(0, Qt::UserRole, dev->IP);
                tree->insertTopLevelItem(row, item);
            }
            // Setting the text only on a change spares a repaint for every unchanged row.
            if (item->text(0) != text)
                item->setText(0, text);
            ++row;
        }
        // Rows beyond the last table entry are no longer in the table.
        while (tree->topLevelItemCount() > row)
            delete tree->takeTopLevelItem(row);
    }
    if (!network)
        return;
    // Status rows are enabled but not selectable. kStatusRole makes the click handler and the
    // removal scan skip them.
    const auto addStatus = [tree](const QString& text) {
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, text);
        item->setData(0, kStatusRole, true);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(0, QBrush(Qt::red));
    };
    if (network->clientsRefused()) {
        addStatus(english() ? QStringLiteral("Client list full (%1): new senders refused").arg(NetworkTool::MaxClients)
                            : QStringLiteral("客户端已满(%1个)，新的发送者被拒绝").arg(NetworkTool::MaxClients));
    }
    if (!network->bindError().isEmpty()) {
        // The port is shown with the error text, so the user sees which port failed.
        addStatus(english() ? QStringLiteral("Cannot open port %1: %2").arg(network->bindErrorPort()).arg(network->bindError())
                            : QStringLiteral("端口%1打开失败：%2").arg(network->bindErrorPort()).arg(network->bindError()));
    }
}

void Console::network_readData(QString client, QByteArray data) {
    // The sender is not shown: bytes from every client share one display stream.
    Q_UNUSED(client)
    queueReceived(data);
}

void Console::queueReceived(const QByteArray& data) {
    // Bytes that come in quick succession are shown together, 10 ms after the last of
    // them; a steady stream is still shown at least every MaxDisplayDelayMs, so the
    // display keeps up and the pending buffer stays small.
    if (recvData.isEmpty())
        m_pendingSince.start();
    // Under overload the display is thinned: what does not fit under the cap is only
    // counted, so memory stays bounded whatever the input rate.
    const int room = MaxPendingBytes - recvData.size();
    if (data.size() <= room) {
        recvData.append(data);
    } else {
        recvData.append(data.constData(), qMax(0, room));
        m_notShown += data.size() - qMax(0, room);
    }
    const int remaining = MaxDisplayDelayMs - int(m_pendingSince.elapsed());
    // Example: a batch started 95 ms ago gives a 5 ms wait instead of 10. From 100 ms on, the wait
    // is 0 and the flush happens on the next event-loop pass.
    m_Recvtiemr->start(qBound(0, remaining, 10));
}

void Console::show_readData() {
    // The connect-state slots also call this directly, so a timer still running must not flush a
    // second, empty paragraph.
    m_Recvtiemr->stop();
    const QByteArray data = recvData;
    recvData.clear();
    const QTime now = QTime::currentTime();
    QByteArray line;
    if (m_showTime)
        line = timePrefix(now).toUtf8();
    if (m_showHex) {
        // Hex mode shows the received bytes as hex; the time prefix stays text.
        line += hexWithBlanks(data);
    } else {
        line += data;
    }
    // Decode the whole line: a zero byte (the high byte of a frame's length field, for one)
    // must not cut off what follows it.
    ui->plainTextEdit->appendPlainText(QString::fromUtf8(line.constData(), line.size()));
    // The count covers the bytes cut from the paragraph just shown and is reset after it is
    // reported.
    if (m_notShown > 0) {
        ui->plainTextEdit->appendPlainText(
            english() ? QStringLiteral("(%1 bytes not shown: data came in faster than it can be displayed)")
                            .arg(m_notShown)
                      : QStringLiteral("（%1字节未显示：数据到达过快，无法全部显示）").arg(m_notShown));
        m_notShown = 0;
    }
}

// ---------------------------------------------------------------------------
// Form slots
// ---------------------------------------------------------------------------

void Console::on_pushButton_search_clicked() {
    if (SerialTool* serial = serialTool())
        serial->findSerialDevices();
}

void Console::on_pushButton_connect_clicked() {
    if (m_console_mode == console_serial) {
        // The serial tool is handed the port name shown in the combo.
        if (SerialTool* serial = serialTool())
            serial->connectSerialPort(ui->comboBox->currentText());
    } else if (m_console_mode == console_network) {
        NetworkTool* network = networkTool();
        if (!network)
            return;
        // While the server is open, the button closes it.
        if (network->connectionState() == Connected) {
            network->openNetworkPort(0); // closes; the port is not used
            return;
        }
        const QString text = ui->lineEdit->text();
        // A result of 0 means the text is no valid port; the user is warned and nothing is opened.
        const quint16 port = NetworkTool::portFrom(text);
        if (port == 0) {
            warnInvalidPort(text);
            return;
        }
        network->openNetworkPort(port);
    }
}

void Console::on_pushButton_clear_clicked() { ui->plainTextEdit->clear(); }

// A partially checked box counts as checked.
void Console::on_checkBox_showHex_clicked() { m_showHex = ui->checkBox_showHex->checkState() != Qt::Unchecked; }
void Console::on_checkBox_showTime_clicked() { m_showTime = ui->checkBox_showTime->checkState() != Qt::Unchecked; }
void Console::on_checkBox_showSend_clicked() { m_showSend = ui->checkBox_showSend->checkState() != Qt::Unchecked; }
void Console::on_checkBox_autoLine_clicked() { m_autoLine = ui->checkBox_autoLine->checkState() != Qt::Unchecked; }
void Console::on_checkBox_package_clicked() { m_package = ui->checkBox_package->checkState() != Qt::Unchecked; }

void Console::on_checkBox_resend_clicked() {
    m_autosend.send = ui->checkBox_resend->checkState() != Qt::Unchecked;
    // The interval is read only when the box is clicked, so a later spin-box change takes effect
    // at the next click.
    m_autosend.time = ui->spinBox_resendTime->value();
    // A QTimer repeats by default, so Send is pressed again every time milliseconds until the box
    // is cleared.
    if (m_autosend.send)
        m_timer->start(m_autosend.time);
    else
        m_timer->stop();
}

void Console::on_pushButton_send_clicked() {
    const QTime now = QTime::currentTime();
    QString text = ui->textEdit_2->toPlainText();
    if (m_autoLine)
        text += QStringLiteral("\r\n");
    // toLatin1 turns each character outside Latin-1 into '?'.
    const QByteArray bytes = text.toLatin1();

    if (m_package) {
        // Checked here as well as in buildFrame, so the refusal appears in the display instead of
        // only in the log.
        if (bytes.size() > MaxFramePayload) {
            // One frame cannot carry it: refuse, and say so where the user is looking.
            ui->plainTextEdit->appendPlainText(
                english() ? QStringLiteral("Not sent: %1 bytes do not fit in one frame (at most %2).")
                                .arg(bytes.size()).arg(MaxFramePayload)
                          : QStringLiteral("未发送：%1字节超出一帧的容量(最多%2字节)。")
                                .arg(bytes.size()).arg(MaxFramePayload));
            return;
        }
        // Framed sends from this form always carry the Cmd_Type_uwb_anccfg type.
        Console_sendAtData(Cmd_Type_uwb_anccfg, bytes, true);
    } else {
        sendRaw(bytes);
    }

    // The hex text is built even when there is no echo, because it is always logged.
    const QString hex = QString_to_HexQString(text);
    if (m_showSend) {
        QString echo = m_showTime ? timePrefix(now) : QString();
        echo += m_showHex ? hex : text;
        ui->plainTextEdit->appendPlainText(echo);
    }
    qDebug() << hex;
}

// Text that is not a number sets the rate to 0.
void Console::on_comboBox_2_currentIndexChanged(const QString& text) { m_baudRate = text.toUInt(); }

void Console::on_treeWidget_itemClicked(QTreeWidgetItem* item, int column) {
    // A status row does not change the chosen client.
    if (item == nullptr || item->data(0, kStatusRole).toBool())
        return;
    const QVariant key = item->data(0, Qt::UserRole);
    if (key.isValid()) {
        m_clinet = key.toString();
        return;
    }
    m_clinet = item->text(column).section(QLatin1Char(':'), 0, 0);
}

#include "moc_Console.cpp"
