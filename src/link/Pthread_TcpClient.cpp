#include "Pthread_TcpClient.h"

#include <QDebug>
#include <QHostAddress>
#include <QThread>

#include "LineLimiter.h"

Pthread_TcpClient::Pthread_TcpClient(QObject* parent) : QObject(parent) {
    qDebug() << "Tcp客户端线程/构造函数" << QThread::currentThread();
}

Pthread_TcpClient::~Pthread_TcpClient() {
    // A worker that goes away does not announce the link's end.
    if (m_tcp_client)
        m_tcp_client->disconnect(this);
    delete m_tcp_client;
    m_tcp_client = nullptr;
}

void Pthread_TcpClient::TcpClient_loopdevnt(QString IP, ushort port, bool is_auto_connect) {
    tcp_server.IP = IP;
    tcp_server.port = port;
    tcp_server.is_auto_connect = is_auto_connect;
    if (m_tcp_client == nullptr) {
        // Made here, without parent, so that it belongs to the worker thread.
        m_tcp_client = new QTcpSocket();
        connect(m_tcp_client, &QTcpSocket::connected, this, &Pthread_TcpClient::socketConnected);
        connect(m_tcp_client, &QTcpSocket::disconnected, this, &Pthread_TcpClient::socketDisconnected);
        connect(m_tcp_client, &QTcpSocket::bytesWritten, this, &Pthread_TcpClient::writeQueued);
        // The engine's replies are not used; reading them keeps the socket's buffer from growing.
        connect(m_tcp_client, &QTcpSocket::readyRead, m_tcp_client, [this] { m_tcp_client->readAll(); });
    }
    qDebug() << "TcpClient_loopdevnt" << QThread::currentThread() << IP << port << is_auto_connect;
    if (is_auto_connect)
        m_tcp_client->connectToHost(QHostAddress(IP), port, QIODevice::ReadWrite);
}

void Pthread_TcpClient::socketConnected() {
    qDebug() << "TCP客户端连接成功";
    tcp_client_connect_state = true;
    emit ready_to_ui_TcpClientConnectState_update(true);
}

void Pthread_TcpClient::socketDisconnected() {
    tcp_client_connect_state = false;
    dropQueued(); // a report that waited for a link that went down is dropped like any report while down
    emit ready_to_ui_TcpClientConnectState_update(false);
    qDebug() << "TCP客户端断开连接";
}

void Pthread_TcpClient::TcpClient_Connect_Set(QString IP, int port, bool connect) {
    if (m_tcp_client == nullptr)
        return;
    if (connect && !tcp_client_connect_state) {
        // A socket still busy with an earlier attempt refuses this one; that attempt goes on.
        if (m_tcp_client->state() != QAbstractSocket::UnconnectedState)
            return;
        m_tcp_client->connectToHost(QHostAddress(IP), quint16(port), QIODevice::ReadWrite);
    } else if (!connect && tcp_client_connect_state) {
        m_tcp_client->disconnectFromHost();
    }
}

void Pthread_TcpClient::TdpClient_Send_data2TcpClinet(CommunicationData_t data) {
    const int len = qMin<int>(data.len, int(sizeof data.buf));
    static LineLimiter reports("report to the positioning engine");
    if (reports.admit())
        qDebug() << QByteArray(data.buf, len) << tcp_client_connect_state;
    if (!tcp_client_connect_state || !m_tcp_client)
        return;
    if (m_queue.isEmpty() && m_tcp_client->bytesToWrite() + len <= SocketWindow) {
        m_tcp_client->write(data.buf, len);
        return;
    }
    // The engine is behind: the report waits whole, and the oldest waiting ones make room.
    m_queue.enqueue(QByteArray(data.buf, len));
    m_queuedBytes += len;
    int dropped = 0;
    while (m_queuedBytes > MaxPendingBytes - SocketWindow && m_queue.size() > 1) {
        m_queuedBytes -= m_queue.dequeue().size();
        ++dropped;
    }
    if (dropped > 0) {
        m_droppedReports += dropped;
        reportDropped(false);
    }
}

qint64 Pthread_TcpClient::pendingBytes() const {
    return (m_tcp_client ? m_tcp_client->bytesToWrite() : 0) + m_queuedBytes;
}

void Pthread_TcpClient::writeQueued() {
    // The socket made room: hand it the waiting reports, oldest first, each one whole.
    while (!m_queue.isEmpty() && tcp_client_connect_state &&
           m_tcp_client->bytesToWrite() + m_queue.head().size() <= SocketWindow) {
        const QByteArray report = m_queue.dequeue();
        m_queuedBytes -= report.size();
        m_tcp_client->write(report);
    }
    if (m_queue.isEmpty())
        reportDropped(false); // the backlog is gone: say what it cost, unless just said
}

void Pthread_TcpClient::dropQueued() {
    m_queue.clear();
    m_queuedBytes = 0;
    reportDropped(true);
}

void Pthread_TcpClient::reportDropped(bool force) {
    // At most one line a second while reports are being dropped; a count not yet written
    // goes out with the next line, when the backlog is gone, or when the link goes down.
    if (m_droppedReports == 0)
        return;
    if (!force && m_lastDropLine.isValid() && m_lastDropLine.elapsed() < 1000)
        return;
    qDebug() << "TCP发送积压超过上限, 已丢弃最旧的报告" << m_droppedReports << "条";
    m_droppedReports = 0;
    m_lastDropLine.start();
}

#include "moc_Pthread_TcpClient.cpp"
