#include "LinkPanel.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "Console.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"

namespace {

SerialTool* serialTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_serialtool : nullptr;
}

NetworkTool* networkTool() {
    LocClient* client = Loc_CoreLayor::locClient();
    return client ? client->_networktool : nullptr;
}

void setVisibleIf(QWidget* widget, bool visible) {
    if (widget)
        widget->setVisible(visible);
}

} // namespace

LinkPanel::LinkPanel(const Widgets& widgets, QObject* parent) : QObject(parent), m_w(widgets) {
    if (m_w.serialConsole)
        m_w.serialConsole->setToolTip(QStringLiteral("串口工具"));
    if (m_w.serialConnect)
        m_w.serialConnect->setToolTip(QStringLiteral("串口连接"));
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
        connect(tool, &SerialTool::ready_to_connectState, this, &LinkPanel::serial_connectState,
                Qt::UniqueConnection);
        connect(tool, &SerialTool::ready_to_portFresh, this, &LinkPanel::serial_portFresh, Qt::UniqueConnection);
    }
    if (m_w.linkKind)
        m_w.linkKind->setText(QStringLiteral("TTL通信"));
    setVisibleIf(m_w.serialFrame, true);
    setVisibleIf(m_w.networkFrame, false);
    if (SerialTool* tool = serialTool())
        tool->findSerialDevices();
}

void LinkPanel::attachNetwork() {
    if (NetworkTool* tool = m_w.clicksBoundByName ? nullptr : networkTool())
        connect(tool, &NetworkTool::ready_to_connectState, this, &LinkPanel::network_openState,
                Qt::UniqueConnection);
    if (m_w.linkKind)
        m_w.linkKind->setText(QStringLiteral("网络通信"));
    setVisibleIf(m_w.serialFrame, false);
    setVisibleIf(m_w.networkFrame, true);
}

quint16 LinkPanel::udpPortFrom(const QString& text) {
    bool ok = false;
    const uint n = text.toUInt(&ok, 10);
    return ok ? quint16(n & 0xFFFFu) : quint16(0);
}

QString LinkPanel::iconFor(ConnectionState state) {
    return state == Connected ? QStringLiteral(":/pic/stop.png") : QStringLiteral(":/pic/start.png");
}

void LinkPanel::toggleSerial() {
    if (SerialTool* tool = serialTool())
        tool->connectSerialPort(m_w.portCombo ? m_w.portCombo->currentText() : QString());
}

void LinkPanel::toggleUdp() {
    if (NetworkTool* tool = networkTool())
        tool->openNetworkPort(udpPortFrom(m_w.udpPort ? m_w.udpPort->text() : QString()));
}

void LinkPanel::openConsole(bool serial) {
    if (Console* console = Loc_CoreLayor::console())
        console->Console_openView(serial);
}

void LinkPanel::serial_connectState(ConnectionState state) {
    if (m_w.serialConnect)
        m_w.serialConnect->setIcon(QIcon(iconFor(state)));
    if (m_w.portCombo)
        m_w.portCombo->setEnabled(state != Connected);
    emit serialStateShown(state);
}

void LinkPanel::serial_portFresh() {
    if (!m_w.portCombo)
        return;
    while (m_w.portCombo->count() > 0)
        m_w.portCombo->removeItem(0);
    if (SerialTool* tool = serialTool())
        m_w.portCombo->addItems(tool->portsList());
}

void LinkPanel::network_openState(ConnectionState state) {
    if (m_w.udpOpen)
        m_w.udpOpen->setIcon(QIcon(iconFor(state)));
    if (m_w.udpPort)
        m_w.udpPort->setEnabled(state != Connected);
    emit networkStateShown(state);
}
