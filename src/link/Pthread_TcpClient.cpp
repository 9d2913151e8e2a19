#include "Pthread_TcpClient.h"

#include <QDebug>
#include <QHostAddress>
#include <QThread>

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
    qDebug() << QByteArray(data.buf, len) << tcp_client_connect_state;
    if (tcp_client_connect_state && m_tcp_client)
        m_tcp_client->write(data.buf, len);
}

#include "moc_Pthread_TcpClient.cpp"
