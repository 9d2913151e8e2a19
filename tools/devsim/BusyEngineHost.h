// The host of a positioning engine that lets new connections wait, for the tests and benchmarks
// of the engine link: a socket listening on 127.0.0.1 with the smallest backlog, which accepts
// nothing until told to and holds one connection of its own in that backlog. The kernel then
// drops every further SYN, so a client's attempt stays under way (SYN-SENT, the SYN sent again
// after 1 s, 3 s, 7 s ...) as it would toward a host that drops connections. What the kernel
// holds toward the host is read from /proc/net/tcp and /proc/net/tcp6.
#pragma once

#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace devsim {

class BusyEngineHost : public QObject {
    Q_OBJECT

public:
    explicit BusyEngineHost(QObject* parent = nullptr);
    ~BusyEngineHost() override;

    // Listening, with its backlog full.
    bool isValid() const { return m_listener >= 0 && m_filler >= 0; }
    quint16 port() const { return m_port; }

    // The local ports of the connection attempts under way toward the host, as the kernel holds
    // them at this moment (sockets in SYN-SENT to 127.0.0.1 and the host's port). A closed
    // attempt is gone from the list at once; a new attempt comes from a new port.
    QList<quint16> attempts() const;

    // From now on the host accepts: its own waiting connection at once, then every attempt whose
    // SYN the kernel lets in. The connections it accepted other than its own one, oldest first.
    void startAccepting();
    const QList<QTcpSocket*>& connections() const { return m_connections; }

signals:
    void connectionAccepted();

private:
    void acceptPending();

    int m_listener = -1;
    int m_filler = -1; // the host's own connection, the one that fills the backlog
    quint16 m_port = 0;
    QTcpServer* m_server = nullptr;
    QList<QTcpSocket*> m_connections;
};

} // namespace devsim
