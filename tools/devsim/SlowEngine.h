// A positioning engine that falls behind, for the tests and benchmarks of the engine link: it
// listens on 127.0.0.1, accepts every connection and reads what comes at a set pace, none at all
// or a few kilobytes a second (an overloaded engine), so that the reports pile up in the
// system's buffers and in the client's. It keeps what each connection brought and tells when it
// saw the client end the connection: the end of the stream after the last byte, or a reset.
//
// What the system holds toward it is the test's choice, whatever the machine's settings: each
// connection's receive buffer is fixed at ReceiveBuffer, and a client filled for it has its send
// buffer fixed at SendBuffer, which the system then never grows.
//
// An engine that does not read cannot see the end: the system holds it behind the unread bytes.
// readEverything() makes it read all that comes from then on, as a caught-up engine would.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace devsim {

class SlowEngine : public QObject {
    Q_OBJECT

public:
    // The receive buffer of each connection, as asked of the system (which doubles it for its
    // own bookkeeping): a few of the largest segments of the loopback, so that the engine's
    // window closes and opens as a remote engine's would, and is soon read through at its pace.
    static constexpr int ReceiveBuffer = 128 * 1024;
    // The send buffer of a client that fills the engine's side, as asked of the system.
    static constexpr int SendBuffer = 128 * 1024;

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
    // Once paused: whether the system moves nothing more toward connection `i`, whose client end
    // is `client` (a socket of this process, on any thread). Bytes the engine read before the
    // pause opened its window, which the system may fill after it (at once, or much later, when
    // the client's probe of a closed window learns of it); so the client is told the engine's
    // window as it is after the engine's last read (a byte the engine sends it, which the link
    // reads and drops), and it has settled once that byte is taken, the engine's socket reads no
    // more, the client has nothing in flight and the engine's window is closed. Asked again and
    // again with the event loop running, until it holds; then reached(i) stays as it is for as
    // long as the engine stays paused and nothing else reads from it.
    bool settled(int i, QTcpSocket* client);

    // Whether a client's writes wait for the engine: the socket's own buffer keeps bytes the
    // system refuses (the socket is flushed first), and the system holds bytes it has not sent
    // and sends nothing more until the engine reads (the engine's window is closed, and all the
    // system sent is acknowledged). A send buffer full of bytes still on their way is no such
    // wait: once the engine acknowledges them, their room takes what the socket's buffer and the
    // worker's queue hold. Asked on the socket's thread, which must be running when the caller
    // is another.
    static bool writesWaiting(QTcpSocket* client);
    // Fixes the send buffer of `client` (a connected socket, on any thread) at SendBuffer: left
    // to the system, it grows with acknowledgements (up to net.ipv4.tcp_wmem's largest, tens of
    // MB on some machines), and writes that waited go on. False where it cannot.
    static bool fixSendBuffer(QTcpSocket* client);
    // Fixes the client's send buffer, then calls `send` (which makes a few reports for `client`)
    // again and again, the event loop running between, until the client's writes wait (as
    // writesWaiting tells); false if they never do within `timeoutMs`. Reports made in one go
    // would mostly be dropped by the client before its socket takes any, and fill nothing.
    static bool fillUntilHeldUp(QTcpSocket* client, const std::function<void()>& send, int timeoutMs);
    // Bytes written to a client that have not reached the engine's side: in the socket's own
    // buffer, or sent by the system and not yet acknowledged. Asked as writesWaiting is.
    static qint64 undelivered(QTcpSocket* client);

signals:
    void connectionAccepted();
    void connectionEnded();

private:
    struct Link {
        QTcpSocket* socket = nullptr;
        QByteArray received;
        bool ended = false;
        qint64 toldAt = -1; // bytes the socket had taken from the system when the client was told
    };
    void accept();
    void readPace();
    void take(int i, qint64 max);
    // Runs `f` on the thread of `socket`, which must be running when that is another thread.
    template <typename F> static void onThreadOf(QTcpSocket* socket, F f);

    const qint64 m_bytesPerSecond;
    bool m_everything = false;
    QTcpServer* m_server;
    QTimer m_pace;
    QList<Link> m_links;
};

} // namespace devsim
