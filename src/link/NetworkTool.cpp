#include "NetworkTool.h"

#include <QDebug>
#include <QElapsedTimer>

#include <utility>

NetworkTool::NetworkTool(QObject* parent)
    : QObject(parent), m_ConnectionState(Disconnected), m_udp_server(new QUdpSocket(this)) {
    qDebug() << "Location示例初始化 构造函数";
    connect(m_udp_server, &QUdpSocket::readyRead, this, &NetworkTool::readDatagrams);
}

NetworkTool::~NetworkTool() {
    qDebug() << "Location示例初始化 析构函数";
    qDeleteAll(m_udp_client);
}

QString NetworkTool::clientKey(const QHostAddress& address) {
    // A socket bound to every local address reports IPv4 senders in their IPv4-mapped
    // form (::ffff:a.b.c.d): those are keyed by the dotted address. Every other IPv6
    // address is kept whole, so that two IPv6 senders never share a key.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

quint16 NetworkTool::localPort() const {
    return m_ConnectionState == Connected ? m_udp_server->localPort() : 0;
}

quint16 NetworkTool::portFrom(const QString& text) {
    bool ok = false;
    const uint n = text.toUInt(&ok, 10);
    return ok && n >= 1 && n <= 65535 ? quint16(n) : quint16(0);
}

void NetworkTool::openNetworkPort(quint16 port) {
    if (m_ConnectionState == Disconnected) {
        if (m_udp_server->state() != QAbstractSocket::UnconnectedState)
            m_udp_server->close();
        if (!m_udp_server->bind(QHostAddress::Any, port)) {
            // Not bound, so not open: say why, keep the link closed.
            m_bindError = m_udp_server->errorString();
            m_bindErrorPort = port;
            qDebug() << "网络连接失败" << port << m_bindError;
            m_udp_server->close();
            emit ready_to_portFresh();
            return;
        }
        const bool hadError = !m_bindError.isEmpty();
        m_bindError.clear();
        m_bindErrorPort = 0;
        ++m_session;
        stateConnect(Connected);
        if (hadError)
            emit ready_to_portFresh();
    } else {
        m_udp_server->close();
        stateConnect(Disconnected);
        dropClients();
        m_refused.clear();
        emit ready_to_portFresh();
    }
}

void NetworkTool::writeData(QString client, char* buf, int len) {
    const auto it = m_udp_client.constFind(client);
    if (it == m_udp_client.constEnd() || buf == nullptr || len < 0)
        return;
    const Remote_Dev_t* dev = it.value();
    m_udp_server->writeDatagram(buf, len, QHostAddress(dev->IP), dev->port);
}

void NetworkTool::stateConnect(ConnectionState state) {
    if (state == m_ConnectionState)
        return;
    qDebug() << "改变状态" << (state == Connected ? "网络连接" : "网络断开");
    m_ConnectionState = state;
    emit ready_to_connectState(m_ConnectionState);
}

void NetworkTool::readDatagrams() {
    // Waiting datagrams are handed on in arrival order, each one signalled after its sender
    // is in the table; a receiver may close the server from within the signal. One call
    // hands on a bounded batch and returns to the event loop: the socket notifies again at
    // its next turn while datagrams are still waiting (every read re-arms its notifier).
    QElapsedTimer spent;
    spent.start();
    for (int count = 0; m_ConnectionState == Connected && m_udp_server->hasPendingDatagrams(); ++count) {
        if (count >= ReadBatch || (count > 0 && spent.elapsed() >= ReadBudgetMs))
            return;
        char buf[DatagramSize];
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 n = m_udp_server->readDatagram(buf, sizeof buf, &sender, &senderPort);
        if (n < 0)
            return;
        const QString key = clientKey(sender);
        if (!m_udp_client.contains(key)) {
            if (m_udp_client.size() >= MaxClients) {
                // The table is full: the sender is refused and its data dropped. The client
                // list says so once until the server is closed; each refused address is
                // named once, so a flood of them cannot flood the receivers.
                if (m_refused.isEmpty()) {
                    qDebug() << "客户端已满, 拒绝" << key;
                    emit ready_to_portFresh();
                }
                if (m_refused.size() < MaxClients && !m_refused.contains(key)) {
                    m_refused.insert(key);
                    emit clientRefused(key, MaxClients);
                }
                continue;
            }
            auto* dev = new Remote_Dev_t;
            dev->IP = key;
            dev->port = senderPort;
            m_udp_client.insert(key, dev);
            emit ready_to_portFresh();
            if (m_ConnectionState != Connected)
                return;
        }
        emit ready_to_readData(key, QByteArray(buf, int(n)));
    }
}

void NetworkTool::dropClients() {
    const QMap<QString, Remote_Dev_t*> dropped = std::exchange(m_udp_client, {});
    qDeleteAll(dropped);
    for (auto it = dropped.cbegin(); it != dropped.cend(); ++it)
        emit clientDropped(it.key());
}

#include "moc_NetworkTool.cpp"
