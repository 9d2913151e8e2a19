#include "SerialTool.h"

#include <QDebug>
#include <QDir>

#include <poll.h>


SerialTool::SerialTool(QObject* parent)
    : QObject(parent), m_ConnectionState(Disconnected), m_serial(new QSerialPort(this)) {
    connect(m_serial, &QSerialPort::readyRead, this, &SerialTool::portReadyRead);
    connect(m_serial, &QSerialPort::errorOccurred, this, &SerialTool::portError);
    // For trying the program without hardware: device paths the platform never enumerates (the
    // device simulator's pseudo-terminal) are listed from the environment, separated as in PATH.
    const QStringList extra =
        qEnvironmentVariable(kExtraPortsVariable).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& path : extra) {
        if (!m_addedPorts.contains(path))
            m_addedPorts.append(path);
    }
    findSerialDevices();
}

SerialTool::~SerialTool() {
    closeSerialPort();
    delete m_serial;
    m_serial = nullptr;
    qDebug() << "Location示例初始化 析构函数";
}

QStringList SerialTool::portsList() { return m_ports; }

void SerialTool::findSerialDevices() {
    m_portInfo.clear();
    m_ports.clear();
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        qDebug() << info.portName() << info.vendorIdentifier() << info.productIdentifier()
                 << info.hasProductIdentifier() << info.hasVendorIdentifier() << info.isBusy()
                 << info.manufacturer() << info.description();
        m_portInfo.append(info);
        m_ports.append(info.portName());
    }
    // Ports the platform does not enumerate (pseudo-terminals) come after the real ones.
    for (const QString& name : qAsConst(m_addedPorts)) {
        if (!m_ports.contains(name))
            m_ports.append(name);
    }
    emit ready_to_portFresh();
}

void SerialTool::addPortName(const QString& name) {
    if (!name.isEmpty() && !m_addedPorts.contains(name))
        m_addedPorts.append(name);
    findSerialDevices();
}

void SerialTool::connectSerialPort(QString portName) {
    if (m_ConnectionState == Connected) {
        closeSerialPort();
        return;
    }
    bool found = false;
    const QList<QSerialPortInfo> infos = m_portInfo;
    for (const QSerialPortInfo& info : infos) {
        if (info.portName() == portName) {
            found = true;
            openSerialPort(info);
        }
    }
    if (!found && m_addedPorts.contains(portName) && m_ports.contains(portName)) {
        m_serial->setPortName(portName);
        openPort(portName);
    }
}

void SerialTool::openSerialPort(QSerialPortInfo x) {
    m_serial->setPort(x);
    openPort(x.portName());
}

void SerialTool::openPort(const QString& listedName) {
    if (m_serial->isOpen()) {
        qDebug() << "串口连接已经打开";
        return;
    }
    if (!m_serial->open(QIODevice::ReadWrite)) {
        m_serial->close();
        qDebug() << "串口连接失败";
        return;
    }
    // The baud rate is read at every open, so a change applies from the next open on.
    const qint32 baud = m_baudRateSource ? m_baudRateSource() : 115200;
    m_serial->setBaudRate(baud, QSerialPort::AllDirections);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    m_openName = listedName;
    ++m_session;
    stateConnect(Connected);
    qDebug() << "串口连接正常";
}

void SerialTool::closeSerialPort() {
    if (m_serial && m_serial->isOpen()) {
        m_serial->close();
        m_openName.clear();
        stateConnect(Disconnected);
    }
}

void SerialTool::writeData(char* buf, int len) {
    if (!m_serial->isOpen() || buf == nullptr || len <= 0)
        return;
    m_serial->write(buf, len);
}

void SerialTool::flush() {
    if (m_serial->isOpen())
        m_serial->flush();
}

void SerialTool::stateConnect(ConnectionState state) {
    if (state == m_ConnectionState)
        return;
    qDebug() << "改变状态" << (state == Connected ? "串口连接" : "串口断开");
    m_ConnectionState = state;
    emit ready_to_connectState(m_ConnectionState);
}

void SerialTool::portReadyRead() {
    const QByteArray data = m_serial->readAll();
    if (!data.isEmpty())
        emit ready_to_readData(data);
}

void SerialTool::portError(QSerialPort::SerialPortError error) {
    // A device that goes away (unplugged, far end closed) shows as a read, write or
    // resource error while the port's handle reports a hang-up. The link is over then:
    // close the port and say so, rather than showing a dead link as connected.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
        return;
    if (!m_serial->isOpen())
        return;
    pollfd p{int(m_serial->handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return;
    qDebug() << "串口异常断开" << m_serial->errorString();
    closeSerialPort();
}

#include "moc_SerialTool.cpp"
