// The serial link: lists the PC's serial ports, opens one of them as a toggle,
// writes bytes to it and hands every received chunk on, unframed.
#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

#include "struct_def.h"

class SerialTool : public QObject {
    Q_OBJECT

public:
    // The environment variable whose device paths every port list shows after the enumerated
    // ports, as if added with addPortName().
    static constexpr const char* kExtraPortsVariable = "UWB_EXTRA_PORTS";

    explicit SerialTool(QObject* parent = nullptr);
    ~SerialTool() override;

    // Names of the ports of the last enumeration (plus the added names), in order.
    QStringList portsList();
    // Enumerates the ports again and emits ready_to_portFresh().
    void findSerialDevices();
    // Opens the named port while disconnected, closes the open port otherwise.
    void connectSerialPort(QString portName);
    void openSerialPort(QSerialPortInfo x);
    void closeSerialPort();
    // Writes the bytes while the port is open; drops them otherwise.
    void writeData(char* buf, int len);
    // Writes what is still buffered for the open port now, without waiting for the event loop
    // (which a closing program may not run again).
    void flush();
    // Records a state and announces it when it differs from the last one announced.
    void stateConnect(ConnectionState state);

    // Adds a port that the platform's enumeration does not report (a pseudo-terminal,
    // for example), by name or device path; it is listed after the enumerated ports
    // from the next enumeration on, which this call runs.
    void addPortName(const QString& name);

    ConnectionState connectionState() const { return m_ConnectionState; }
    // The listed name of the open port (as portsList() gives it and connectSerialPort() took
    // it); empty while no port is open. Set before Connected is announced.
    QString openPortName() const { return m_openName; }
    // Counts the opens of a port: what was on the link before the last open (another device
    // perhaps, re-plugged or on another port) is not what is on it now.
    quint64 session() const { return m_session; }

    // Where the baud rate of the next open comes from (the Console's setting); 115200 without one.
    void setBaudRateSource(std::function<qint32()> source) { m_baudRateSource = std::move(source); }

signals:
    void ready_to_connectState(ConnectionState state);
    void ready_to_portFresh();
    void ready_to_readData(QByteArray data);

private:
    // Opens the port object's port, listed as `listedName`.
    void openPort(const QString& listedName);
    void portReadyRead();
    void portError(QSerialPort::SerialPortError error);

    ConnectionState m_ConnectionState;
    QList<QSerialPortInfo> m_portInfo;
    QSerialPort* m_serial;
    QStringList m_ports;
    QStringList m_addedPorts;
    QString m_openName;
    quint64 m_session = 0;
    std::function<qint32()> m_baudRateSource;
};
