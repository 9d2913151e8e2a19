#include "SlowEngine.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/ioctl.h>

namespace devsim {

namespace {

// The engine reads in this many steps a second.
constexpr int kStepsPerSecond = 10;

} // namespace

SlowEngine::SlowEngine(qint64 bytesPerSecond, QObject* parent)
    : QObject(parent), m_bytesPerSecond(bytesPerSecond), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &SlowEngine::accept);
    m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    connect(&m_pace, &QTimer::timeout, this, &SlowEngine::readPace);
    if (m_bytesPerSecond > 0)
        m_pace.start(1000 / kStepsPerSecond);
}

SlowEngine::~SlowEngine() {
    for (const Link& l : m_links)
        l.socket->disconnect(this);
}

bool SlowEngine::isValid() const { return m_server->isListening(); }

quint16 SlowEngine::port() const { return m_server->serverPort(); }

void SlowEngine::accept() {
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        s->setParent(this);
        // What the socket takes from the system is what the engine has read: the rest stays in
        // the system's buffers, which fill, and the client's writes stall.
        const qint64 step = m_bytesPerSecond / kStepsPerSecond;
        s->setReadBufferSize(m_everything ? 0 : qMax<qint64>(1, step));
        const int i = m_links.size();
        m_links.append({s, QByteArray(), false});
        connect(s, &QTcpSocket::readyRead, this, [this, i] {
            if (m_everything)
                take(i, -1);
        });
        const auto end = [this, i] {
            if (m_links[i].ended)
                return;
            take(i, -1); // what came before the end
            m_links[i].ended = true;
            emit connectionEnded();
        };
        connect(s, &QTcpSocket::disconnected, this, end);
        connect(s, &QAbstractSocket::errorOccurred, this, end);
        emit connectionAccepted();
    }
}

qint64 SlowEngine::reached(int i) const {
    const Link l = m_links.value(i);
    if (!l.socket)
        return 0;
    int waiting = 0;
    if (l.socket->socketDescriptor() < 0 || ::ioctl(int(l.socket->socketDescriptor()), FIONREAD, &waiting) != 0)
        waiting = 0;
    return l.received.size() + l.socket->bytesAvailable() + waiting;
}

void SlowEngine::readPace() {
    for (int i = 0; i < m_links.size(); ++i)
        take(i, m_bytesPerSecond / kStepsPerSecond);
}

void SlowEngine::take(int i, qint64 max) {
    Link& l = m_links[i];
    l.received += max < 0 ? l.socket->readAll() : l.socket->read(max);
}

bool SlowEngine::writesWaiting(QTcpSocket* client) {
    if (!client)
        return false;
    if (client->thread() != QThread::currentThread()) {
        bool waiting = false;
        QMetaObject::invokeMethod(
            client, [&] { waiting = writesWaiting(client); }, Qt::BlockingQueuedConnection);
        return waiting;
    }
    int unacknowledged = 0;
    return client->bytesToWrite() > 0 && client->socketDescriptor() >= 0 &&
           ::ioctl(int(client->socketDescriptor()), TIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0;
}

qint64 SlowEngine::systemHolds() {
    // "min default max" of the send buffer; 4 MiB where it cannot be read.
    qint64 sendMax = 4 << 20;
    QFile f(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        if (fields.size() == 3 && fields[2].toLongLong() > 0)
            sendMax = fields[2].toLongLong();
    }
    return sendMax + (1 << 20);
}

void SlowEngine::resume() {
    if (m_bytesPerSecond > 0 && !m_everything)
        m_pace.start(1000 / kStepsPerSecond);
}

void SlowEngine::readEverything() {
    m_everything = true;
    m_pace.stop();
    for (int i = 0; i < m_links.size(); ++i) {
        m_links[i].socket->setReadBufferSize(0);
        take(i, -1);
    }
}

} // namespace devsim
