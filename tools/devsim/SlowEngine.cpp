#include "SlowEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstddef>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "Loopback.h"

namespace devsim {

namespace {

// The engine reads in this many steps a second.
constexpr int kStepsPerSecond = 10;

// Whether the system sends nothing more from the client socket `fd` until the engine reads:
// nothing it sent is still unacknowledged, and the engine's window is closed. `unsent` gets the
// bytes it holds unsent.
bool holdsBackFor(int fd, int& unsent) {
    int queued = 0;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0 || ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0 ||
        ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 || queued != unsent)
        return false;
    // A system that does not tell the window (before Linux 5.4): bytes it holds back.
    const bool windowTold = len >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
    return windowTold ? info.tcpi_snd_wnd == 0 : unsent > 0;
}

} // namespace

SlowEngine::SlowEngine(qint64 bytesPerSecond, QObject* parent)
    : QObject(parent), m_bytesPerSecond(bytesPerSecond), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &SlowEngine::accept);
    listenLoopback(m_server, ReceiveBuffer);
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
        m_links.append({s, QByteArray(), false, -1});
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

template <typename F> void SlowEngine::onThreadOf(QTcpSocket* socket, F f) {
    if (socket->thread() == QThread::currentThread())
        f();
    else
        QMetaObject::invokeMethod(socket, f, Qt::BlockingQueuedConnection);
}

bool SlowEngine::writesWaiting(QTcpSocket* client) {
    if (!client)
        return false;
    bool waiting = false;
    onThreadOf(client, [&] {
        client->flush();
        int unsent = 0;
        waiting =
            client->bytesToWrite() > 0 && holdsBackFor(int(client->socketDescriptor()), unsent) && unsent > 0;
    });
    return waiting;
}

bool SlowEngine::fixSendBuffer(QTcpSocket* client) {
    bool fixed = false;
    if (client)
        onThreadOf(client, [&] {
            const int fd = int(client->socketDescriptor());
            fixed = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SendBuffer, sizeof SendBuffer) == 0;
        });
    return fixed;
}

bool SlowEngine::fillUntilHeldUp(QTcpSocket* client, const std::function<void()>& send, int timeoutMs) {
    if (!fixSendBuffer(client))
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        send();
        if (writesWaiting(client))
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

qint64 SlowEngine::undelivered(QTcpSocket* client) {
    if (!client)
        return 0;
    qint64 bytes = 0;
    onThreadOf(client, [&] {
        int unacknowledged = 0;
        if (client->socketDescriptor() >= 0)
            ::ioctl(int(client->socketDescriptor()), TIOCOUTQ, &unacknowledged);
        bytes = client->bytesToWrite() + unacknowledged;
    });
    return bytes;
}

bool SlowEngine::settled(int i, QTcpSocket* client) {
    if (i < 0 || i >= m_links.size() || !client)
        return false;
    Link& l = m_links[i];
    const int engine = int(l.socket->socketDescriptor());
    int unread = 0;
    if (engine < 0 || ::ioctl(engine, FIONREAD, &unread) != 0)
        return false;
    // The engine's socket takes from the system until its own buffer is full.
    const qint64 limit = l.socket->readBufferSize();
    if (unread > 0 && (limit == 0 || l.socket->bytesAvailable() < limit))
        return false;
    // The client learns the engine's window from a byte sent after the engine's last read, and
    // has it once it acknowledged the byte.
    const qint64 taken = l.received.size() + l.socket->bytesAvailable();
    if (l.toldAt != taken) {
        if (::send(engine, "\n", 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1)
            return false;
        l.toldAt = taken;
        return false;
    }
    int engineUnacknowledged = 0;
    if (::ioctl(engine, TIOCOUTQ, &engineUnacknowledged) != 0 || engineUnacknowledged > 0)
        return false;
    // The client: nothing sent that the engine has not acknowledged, and no room in its window.
    bool still = false;
    onThreadOf(client, [&] {
        int unsent = 0;
        still = holdsBackFor(int(client->socketDescriptor()), unsent);
    });
    return still;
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
