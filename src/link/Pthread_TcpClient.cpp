#include "Pthread_TcpClient.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include "LineLimiter.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// Whether bytes written to the socket have not all reached the peer: in the socket's own
// buffer, or sent by the system and not yet acknowledged. Where the system cannot tell, they
// may have.
bool unsentBytes(QTcpSocket* socket) {
    if (socket->bytesToWrite() > 0)
        return true;
#ifdef TIOCOUTQ
    int queued = 0;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0 && ::ioctl(int(fd), TIOCOUTQ, &queued) == 0)
        return queued > 0;
#endif
    return true;
}

// Makes the coming close of the socket drop what the system still holds to send, and tell the
// peer so at once (a reset), instead of sending it on after the socket is gone.
void dropOnClose(QTcpSocket* socket) {
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return;
    const linger now{1, 0};
    ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

} // namespace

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
        m_attemptLimit = new QTimer(m_tcp_client);
        m_attemptLimit->setSingleShot(true);
        m_attemptLimit->setTimerType(Qt::PreciseTimer);
        connect(m_attemptLimit, &QTimer::timeout, this, &Pthread_TcpClient::giveUpAttempt);
    }
    qDebug() << "TcpClient_loopdevnt" << QThread::currentThread() << IP << port << is_auto_connect;
    if (is_auto_connect)
        startAttempt(QHostAddress(IP), port);
}

void Pthread_TcpClient::startAttempt(const QHostAddress& address, quint16 port) {
    // An attempt under way goes first: abort() closes its socket, so the kernel sends no more
    // SYNs for it and nothing it started can connect later.
    if (m_tcp_client->state() != QAbstractSocket::UnconnectedState)
        m_tcp_client->abort();
    m_attemptAddress = address;
    m_attemptPort = port;
    m_attemptLimit->start(ConnectTimeLimitMs);
    m_tcp_client->connectToHost(address, port, QIODevice::ReadWrite);
}

bool Pthread_TcpClient::attemptUnderWay() const {
    const QAbstractSocket::SocketState state = m_tcp_client->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

void Pthread_TcpClient::giveUpAttempt() {
    // Silently, as any failed attempt: the link was down and stays down.
    if (attemptUnderWay())
        m_tcp_client->abort();
}

void Pthread_TcpClient::socketConnected() {
    m_attemptLimit->stop();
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
    if (connect) {
        const QHostAddress address(IP);
        const bool sameEngine = address == m_attemptAddress && quint16(port) == m_attemptPort;
        if (tcp_client_connect_state && sameEngine)
            return; // the link stays as it is
        if (attemptUnderWay() && sameEngine)
            return; // the same engine again: its attempt goes on
        if (tcp_client_connect_state)
            endConnection(); // another engine: this one is let go first
        startAttempt(address, quint16(port));
    } else if (attemptUnderWay()) {
        m_attemptLimit->stop();
        m_tcp_client->abort(); // no link was reported, none is reported now
    } else if (tcp_client_connect_state) {
        endConnection();
    }
}

void Pthread_TcpClient::endConnection() {
    // An engine that stalls would hold an orderly close for as long as it takes to read what
    // waits for it, and take reports meanwhile: what is not yet sent goes, and the socket closes
    // now. The socket reports the end (disconnected) before this returns.
    dropQueued();
    if (unsentBytes(m_tcp_client)) {
        dropOnClose(m_tcp_client);
        m_tcp_client->abort();
    } else {
        m_tcp_client->disconnectFromHost();
    }
    // Should the close still wait for anything, it is not waited for.
    if (m_tcp_client->state() != QAbstractSocket::UnconnectedState)
        m_tcp_client->abort();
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
