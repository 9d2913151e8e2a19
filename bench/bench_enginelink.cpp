// How soon the positioning-engine link does what the user chose while an attempt is under way.
// The engine's host lets new connections wait (devsim::BusyEngineHost: a full backlog, every SYN
// dropped); the worker runs on its own thread and is driven by queued requests as a TWR view
// drives it, with the view's reconnect tick: every 5 s, while forwarding is on and the link is
// down, the latest address is asked for again. Each time is taken from the user's change:
//  - forwarding turned off during an attempt: until the kernel holds no attempt toward the host;
//    then the host starts accepting, and the link must not come up within the watch;
//  - another port applied during an attempt: until the link is up on that port;
//  - an attempt left alone, from its start: until the kernel holds it no more, and until a new
//    attempt (another local port) is under way;
//  - forwarding turned off while connected to an engine that stopped reading: until the link is
//    reported down.
// Plain program, loopback only; every wait is capped (a case that never happens says so).
// Exits 0 when each change took effect within a second, an attempt was given up within 5 s and
// a new one followed within 10 s.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "BusyEngineHost.h"
#include "Pthread_TcpClient.h"
#include "struct_def.h"

namespace {

constexpr qint64 kCapMs = 150000;  // longer than the kernel's own give-up (127 s with 6 SYN retries)
constexpr qint64 kWatchMs = 10000; // how long a link that must not come up is watched
constexpr qint64 kChangeGoalMs = 1000;
constexpr qint64 kGiveUpGoalMs = 5000;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Pumps events until pred() holds or `cap` ms pass; the time it took, or -1.
qint64 timeUntil(const std::function<bool()>& pred, qint64 cap, const QElapsedTimer& since) {
    while (!pred()) {
        if (since.elapsed() > cap)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return since.elapsed();
}

void line(const char* what, qint64 ms, const char* never) {
    if (ms < 0)
        std::printf("%-58s %s\n", what, never);
    else
        std::printf("%-58s %8.1f ms\n", what, double(ms));
}

// One worker on its own thread, with the view's three queued signals and its reconnect tick.
class Link : public QObject {
    Q_OBJECT
public:
    Link() {
        connect(&tick, &QTimer::timeout, this, [this] {
            if (forwarding && !up)
                emit request(ip, port, true);
        });
        tick.start(5000);
        worker->moveToThread(&thread);
        connect(this, &Link::start, worker, &Pthread_TcpClient::TcpClient_loopdevnt);
        connect(this, &Link::request, worker, &Pthread_TcpClient::TcpClient_Connect_Set,
                Qt::QueuedConnection);
        connect(this, &Link::send, worker, &Pthread_TcpClient::TdpClient_Send_data2TcpClinet,
                Qt::QueuedConnection);
        connect(
            worker, &Pthread_TcpClient::ready_to_ui_TcpClientConnectState_update, this,
            [this](bool s) { up = s; }, Qt::QueuedConnection);
        emit start(QStringLiteral("127.0.0.1"), 0, false);
        thread.start();
    }
    ~Link() override {
        QMetaObject::invokeMethod(
            worker, [w = worker] { delete w; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    // What the user applies: the address and whether forwarding is on.
    void apply(quint16 p, bool on) {
        port = p;
        forwarding = on;
        emit request(ip, port, on);
    }
    QThread thread;
    Pthread_TcpClient* worker = new Pthread_TcpClient;
    QTimer tick;
    QString ip = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    bool forwarding = false;
    bool up = false;

signals:
    void start(QString ip, ushort port, bool autoConnect);
    void request(QString ip, int port, bool connect);
    void send(CommunicationData_t data);
};

// Starts an attempt toward the busy host and waits until the kernel holds it.
bool attemptUnderWay(Link& link, devsim::BusyEngineHost& host) {
    link.apply(host.port(), true);
    QElapsedTimer t;
    t.start();
    return timeUntil([&] { return !host.attempts().isEmpty(); }, 10000, t) >= 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    qRegisterMetaType<CommunicationData_t>("CommunicationData_t");
    bool ok = true;

    {
        devsim::BusyEngineHost host;
        Link link;
        if (!host.isValid() || !attemptUnderWay(link, host))
            return 2;
        QElapsedTimer t;
        t.start();
        link.apply(host.port(), false);
        const qint64 ended = timeUntil([&] { return host.attempts().isEmpty(); }, kWatchMs, t);
        line("forwarding off during an attempt: attempt ended after", ended, "never (still under way)");
        host.startAccepting();
        QElapsedTimer watch;
        watch.start();
        const qint64 came =
            timeUntil([&] { return link.up || !host.connections().isEmpty(); }, kWatchMs, watch);
        line("  then the host accepts: the link came up after", came, "no connection (watched 10 s)");
        ok &= ended >= 0 && ended < kChangeGoalMs && came < 0;
    }
    {
        devsim::BusyEngineHost host;
        QTcpServer other;
        other.listen(QHostAddress(QHostAddress::LocalHost), 0);
        Link link;
        if (!host.isValid() || !attemptUnderWay(link, host))
            return 2;
        QElapsedTimer t;
        t.start();
        link.apply(other.serverPort(), true);
        const qint64 moved = timeUntil([&] { return link.up; }, kCapMs, t);
        line("another port during an attempt: link up on it after", moved, "never (150 s)");
        ok &= moved >= 0 && moved < kChangeGoalMs;
    }
    {
        devsim::BusyEngineHost host;
        Link link;
        QElapsedTimer t;
        t.start();
        if (!host.isValid() || !attemptUnderWay(link, host))
            return 2;
        const quint16 first = host.attempts().value(0);
        const qint64 gaveUp = timeUntil([&] { return !host.attempts().contains(first); }, kCapMs, t);
        line("an attempt left alone: the kernel holds it no more after", gaveUp, "never (150 s)");
        const qint64 again = timeUntil(
            [&] {
                const QList<quint16> now = host.attempts();
                return !now.isEmpty() && !now.contains(first);
            },
            kCapMs, t);
        line("  a new attempt under way after", again, "never (150 s)");
        ok &= gaveUp >= 0 && gaveUp < kGiveUpGoalMs && again >= 0 && again < kGiveUpGoalMs + 5000;
    }
    {
        // An engine that accepts and then reads nothing: the reports fill its window and the
        // worker's own buffer.
        QTcpServer engine;
        engine.listen(QHostAddress(QHostAddress::LocalHost), 0);
        Link link;
        link.apply(engine.serverPort(), true);
        QElapsedTimer t;
        t.start();
        if (timeUntil([&] { return link.up && engine.hasPendingConnections(); }, 10000, t) < 0)
            return 2;
        QTcpSocket* peer = engine.nextPendingConnection();
        peer->setReadBufferSize(4096);
        CommunicationData_t report;
        const QByteArray text(900, 'r');
        setCommunicationData(&report, text.constData(), text.size());
        for (int i = 0; i < 8000; ++i)
            emit link.send(report);
        bool stalled = false;
        QMetaObject::invokeMethod(
            link.worker, [&] { stalled = link.worker->m_tcp_client->bytesToWrite() > 0; },
            Qt::BlockingQueuedConnection);
        t.start();
        link.apply(engine.serverPort(), false);
        const qint64 down = timeUntil([&] { return !link.up; }, kWatchMs, t);
        line(stalled ? "forwarding off, engine not reading: link down after"
                     : "forwarding off (engine's window not full): link down after",
             down, "never (watched 10 s)");
        ok &= down >= 0 && down < kChangeGoalMs;
    }
    std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    return ok ? 0 : 1;
}

#include "bench_enginelink.moc"
