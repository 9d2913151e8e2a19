// A positioning engine that falls behind, for the tests and benchmarks of the engine link: it
// listens on 127.0.0.1, accepts every connection and reads what comes at a set pace, none at all
// or a few kilobytes a second (an overloaded engine), so that the reports pile up in the
// system's buffers and in the client's. It keeps what each connection brought and tells when it
// saw the client end the connection: the end of the stream after the last byte, or a reset.
//
// An engine that does not read cannot see the end: the system holds it behind the unread bytes.
// readEverything() makes it read all that comes from then on, as a caught-up engine would.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace devsim {

class SlowEngine : public QObject {
    Q_OBJECT

public:
    // Reads `bytesPerSecond` of each connection (0: nothing at all).
    explicit SlowEngine(qint64 bytesPerSecond, QObject* parent = nullptr);
    ~SlowEngine() override;

    bool isValid() const;
    quint16 port() const;

    // Connections accepted so far, oldest first.
    int connections() const { return m_links.size(); }
    // What connection `i` brought so far.
    QByteArray received(int i) const { return m_links.value(i).received; }
    // Whether the engine saw the client end connection `i`.
    bool ended(int i) const { return m_links.value(i).ended; }
    // Bytes of connection `i` that have reached the engine's side: read, or waiting to be read.
    qint64 reached(int i) const;

    // From now on reads everything that comes, as soon as it comes.
    void readEverything();
    // Stops reading for a while, and goes on at its pace: what reaches the engine's side meanwhile
    // is only what the system had taken for it before.
    void pause() { m_pace.stop(); }
    void resume();

    // Whether a client's writes wait for the engine: bytes in the socket's own buffer, and bytes
    // the system holds that the engine has not taken (on loopback, the engine's window is full).
    // Asked on the socket's thread, which must be running when the caller is another.
    static bool writesWaiting(QTcpSocket* client);
    // Bytes that surely fill what the system holds toward an engine that lags: the largest send
    // buffer it grows a connection to, and a megabyte for the engine's window.
    static qint64 systemHolds();

signals:
    void connectionAccepted();
    void connectionEnded();

private:
    struct Link {
        QTcpSocket* socket = nullptr;
        QByteArray received;
        bool ended = false;
    };
    void accept();
    void readPace();
    void take(int i, qint64 max);

    const qint64 m_bytesPerSecond;
    bool m_everything = false;
    QTcpServer* m_server;
    QTimer m_pace;
    QList<Link> m_links;
};

} // namespace devsim
