/*
 * The panel runs its view's serial and UDP rows. It looks up the serial and network tools through
 * the core layer's client on every call, so while there is no client each action does nothing.
 * attachSerial() and attachNetwork() connect a tool's signals to the display slots, show one row
 * and hide the other, and set the link-kind line. The toggles and openConsole() pass clicks on to
 * the tools or the Console. The state slots update icons and fields, then re-emit.
 * network_clientRefused() and clearRefusal() share m_refusedShown and m_kindToolTip so the line's
 * own tool tip can be put back.
 */
#include "LinkPanel.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "Console.h"
#include "InvalidPort.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialPortList.h"
#include "SerialTool.h"
#include "UiLanguage.h"

namespace {

// Looked up afresh at each call rather than cached; null while there is no client, which each
// caller checks.
SerialTool* serialTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_serialtool : nullptr;
}

NetworkTool* networkTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_networktool : nullptr;
}

// Every widget in Widgets is optional, so showing or hiding a missing row is simply skipped.
void setVisibleIf(QWidget* widget, bool visible) {
    if (widget)
        widget->setVisible(visible);
}

} // namespace

LinkPanel::LinkPanel(const Widgets& widgets, QObject* parent) : QObject(parent), m_w(widgets) {
    if (m_w.serialConsole)
        m_w.serialConsole->setToolTip(uiText("LinkPanel", "串口工具"));
    if (m_w.serialConnect)
        m_w.serialConnect->setToolTip(uiText("LinkPanel", "串口连接"));
    // Tool tips are set either way; only the click connections depend on whether the view's form
    // binds the buttons by name.
    if (m_w.clicksBoundByName)
        return;
    if (m_w.serialConsole)
        connect(m_w.serialConsole, &QPushButton::clicked, this, [this] { openConsole(true); });
    if (m_w.serialConnect)
        connect(m_w.serialConnect, &QPushButton::clicked, this, &LinkPanel::toggleSerial);
    if (m_w.udpConsole)
        connect(m_w.udpConsole, &QPushButton::clicked, this, [this] { openConsole(false); });
    if (m_w.udpOpen)
        connect(m_w.udpOpen, &QPushButton::clicked, this, &LinkPanel::toggleUdp);
}

void LinkPanel::attachSerial() {
    // A view that binds the buttons by name also passes the link's states on through its own
    // slots; connecting the panel too would show (and announce) every state twice.
    if (SerialTool* tool = m_w.clicksBoundByName ? nullptr : serialTool()) {
        // Qt::UniqueConnection lets a view call attachSerial() again without each state reaching
        // the slot twice.
        connect(tool, &SerialTool::ready_to_connectState, this, &LinkPanel::serial_connectState,
                Qt::UniqueConnection);
        connect(tool, &SerialTool::ready_to_portFresh, this, &LinkPanel::serial_portFresh, Qt::UniqueConnection);
    }
    // Puts back the tool tip a refusal on the network link replaced before the line is relabelled.
    clearRefusal();
    if (m_w.linkKind)
        m_w.linkKind->setText(uiText("LinkPanel", "TTL通信"));
    setVisibleIf(m_w.serialFrame, true);
    setVisibleIf(m_w.networkFrame, false);
    // This runs after the connections above, so the port list fills from this enumeration.
    if (SerialTool* tool = serialTool())
        tool->findSerialDevices();
}

void LinkPanel::attachNetwork() {
    if (NetworkTool* tool = networkTool()) {
        // As for the serial link: a view binding the buttons by name passes the states on itself.
        if (!m_w.clicksBoundByName)
            connect(tool, &NetworkTool::ready_to_connectState, this, &LinkPanel::network_openState,
                    Qt::UniqueConnection);
        // Refusals are wired even when the view passes the states on itself, because the view
        // forwards only the open states.
        connect(tool, &NetworkTool::clientRefused, this, &LinkPanel::network_clientRefused, Qt::UniqueConnection);
        // A second slot on the same state signal: any open or close ends a refusal notice, and the
        // slot returns at once when none is shown.
        connect(tool, &NetworkTool::ready_to_connectState, this, &LinkPanel::network_refusalsOver,
                Qt::UniqueConnection);
    }
    clearRefusal();
    if (m_w.linkKind)
        m_w.linkKind->setText(uiText("LinkPanel", "网络通信"));
    setVisibleIf(m_w.serialFrame, false);
    setVisibleIf(m_w.networkFrame, true);
}

void LinkPanel::toggleSerial() {
    if (SerialTool* tool = serialTool())
        tool->connectSerialPort(m_w.portCombo ? m_w.portCombo->currentText() : QString());
}

void LinkPanel::toggleUdp() {
    NetworkTool* tool = networkTool();
    if (!tool)
        return;
    if (tool->connectionState() == Connected) {
        tool->openNetworkPort(0); // closes; the port is not used
        return;
    }
    const QString text = m_w.udpPort ? m_w.udpPort->text() : QString();
    // A result of 0 means no usable port, so empty or out-of-range text only warns and leaves the
    // server closed.
    const quint16 port = NetworkTool::portFrom(text);
    if (port == 0) {
        warnInvalidPort(text);
        return;
    }
    tool->openNetworkPort(port);
}

void LinkPanel::openConsole(bool serial) {
    if (Console* console = Loc_CoreLayor::console())
        console->Console_openView(serial);
}

void LinkPanel::serial_connectState(ConnectionState state) {
    if (m_w.serialConnect)
        m_w.serialConnect->setIcon(Console::linkButtonIcon(state));
    // The tool may be null here; it is passed on as it is.
    if (m_w.portCombo)
        portlist::showState(m_w.portCombo, serialTool(), state);
    emit serialStateShown(state);
}

void LinkPanel::serial_portFresh() {
    if (m_w.portCombo)
        portlist::refill(m_w.portCombo, serialTool());
}

void LinkPanel::network_openState(ConnectionState state) {
    if (m_w.udpOpen)
        m_w.udpOpen->setIcon(Console::linkButtonIcon(state));
    if (m_w.udpPort) {
        // One server, one port: a stop and start here opens it again where it listens now, also
        // when the Serial/Network Assistant opened it on a port of its own.
        const NetworkTool* tool = networkTool();
        // When connected on port 5000 the field reads "5000"; while down the port is 0, so the
        // field keeps its text for the next open.
        if (const quint16 port = state == Connected && tool ? tool->localPort() : 0)
            m_w.udpPort->setText(QString::number(port));
        m_w.udpPort->setEnabled(state != Connected);
    }
    emit networkStateShown(state);
}

void LinkPanel::network_clientRefused(QString addr, int cap) {
    if (!m_w.linkKind)
        return;
    const QString text = interfaceIsEnglish()
                             ? QStringLiteral("Client table full (%1), refused %2").arg(cap).arg(addr)
                             : QStringLiteral("客户端已满(%1个)，拒绝%2").arg(cap).arg(addr);
    // Only the first refusal saves the tool tip; a later one would otherwise save the refusal text
    // and restore that.
    if (!m_refusedShown) {
        m_kindToolTip = m_w.linkKind->toolTip();
        m_refusedShown = true;
    }
    m_w.linkKind->setText(text);
    m_w.linkKind->setToolTip(text);
}

void LinkPanel::network_refusalsOver() {
    if (!m_refusedShown)
        return;
    clearRefusal();
    // Refusals arise only on the network link, so the line goes back to the network label.
    if (m_w.linkKind)
        m_w.linkKind->setText(uiText("LinkPanel", "网络通信"));
}

void LinkPanel::clearRefusal() {
    // Returning early keeps the attach methods from overwriting a tool tip when no refusal
    // replaced it.
    if (!m_refusedShown)
        return;
    m_refusedShown = false;
    if (m_w.linkKind)
        m_w.linkKind->setToolTip(m_kindToolTip);
}
