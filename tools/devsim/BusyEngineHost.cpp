#include "BusyEngineHost.h"

#include "Loopback.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace {

// A socket address of /proc/net/tcp or tcp6 ("0100007F:1F90") as address text and port.
bool isLoopbackTo(const QByteArray& field, quint16 port) {
    const int colon = field.indexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    const uint p = field.mid(colon + 1).toUInt(&ok, 16);
    const QByteArray addr = field.left(colon);
    // 127.0.0.1 as the kernel prints it, alone or mapped into IPv6.
    return ok && p == port && (addr == "0100007F" || addr == "0000000000000000FFFF00000100007F");
}

} // namespace

BusyEngineHost::BusyEngineHost(QObject* parent) : QObject(parent) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    m_port = bindLoopback(m_listener, 0);
    // A backlog of 0 holds one connection that completed its handshake; with that one there,
    // every further SYN is dropped.
    if (m_port == 0 || ::listen(m_listener, 0) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_filler >= 0 && ::connect(m_filler, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return;
    if (m_filler >= 0)
        ::close(m_filler);
    m_filler = -1;
}

BusyEngineHost::~BusyEngineHost() {
    if (!m_server && m_listener >= 0)
        ::close(m_listener);
    if (m_filler >= 0)
        ::close(m_filler);
}

QList<quint16> BusyEngineHost::attempts() const {
    QList<quint16> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            // sl local remote st ...; state 02 is SYN-SENT.
            if (fields.size() < 4 || fields[3] != "02" || !isLoopbackTo(fields[2], m_port))
                continue;
            const QByteArray local = fields[1];
            ports << quint16(local.mid(local.indexOf(':') + 1).toUInt(nullptr, 16));
        }
    }
    return ports;
}

void BusyEngineHost::startAccepting() {
    if (m_server || m_listener < 0)
        return;
    // The host's own connection waits in the backlog with its handshake done: taken here, so
    // the backlog has room as this returns and the next SYN the kernel sees gets in.
    const int own = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (own >= 0)
        ::close(own);
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &BusyEngineHost::acceptPending);
    if (!m_server->setSocketDescriptor(m_listener)) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
}

void BusyEngineHost::acceptPending() {
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        s->setParent(this);
        m_connections << s;
        emit connectionAccepted();
    }
}

} // namespace devsim
