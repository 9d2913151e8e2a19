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
//  - forwarding turned off, or another port applied, while connected to an engine that reads
//    nothing or 40 KB/s, with reports piled up for it: until the link is reported down, until the
//    engine sees the connection end (at its pace; one that reads nothing reads all it holds from
//    the request on), and until the link is up on the other port; and how many bytes reached the
//    engine after the request (what waited for it, and reports made after the request).
// Plain program, loopback only; every wait is capped (a case that never happens says so).
// Exits 0 when each change took effect within a second (no byte reaching the engine after it), an
// attempt was given up within 5 s and a new one followed within 10 s.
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
#include "SlowEngine.h"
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
    for (const int rate : {0, 40 * 1024}) {
        for (const bool otherPort : {false, true}) {
            // An engine that accepts and then falls behind: the reports fill its window, the
            // system's buffers and the worker's own queue.
            devsim::SlowEngine engine(rate);
            QTcpServer other;
            other.listen(QHostAddress(QHostAddress::LocalHost), 0);
            Link link;
            link.apply(engine.port(), true);
            QElapsedTimer t;
            t.start();
            if (timeUntil([&] { return link.up && engine.connections() == 1; }, 10000, t) < 0)
                return 2;
            const auto report = [](int seq) {
                CommunicationData_t r;
                const QByteArray text = QByteArray("{\"seq\":") + QByteArray::number(seq).rightJustified(6, '0') +
                                        ",\"pad\":\"" + QByteArray(900, 'r') + "\"}\n";
                setCommunicationData(&r, text.constData(), text.size());
                return r;
            };
            // More than the system and the worker hold: reports until the engine holds up the
            // writes, then as many as the worker keeps.
            int seq = 0;
            const auto reports = [&](qint64 bytes) {
                for (qint64 made = 0; made < bytes; made += report(0).len)
                    emit link.send(report(seq++));
            };
            if (!devsim::SlowEngine::fillUntilHeldUp(
                    link.worker->m_tcp_client,
                    [&] { reports(Pthread_TcpClient::SocketWindow - report(0).len); }, int(kWatchMs)))
                return 2;
            reports(Pthread_TcpClient::MaxPendingBytes);
            const int firstAfter = seq;
            // Each time taken as it happens, from the request on.
            qint64 down = -1, moved = -1, ended = -1;
            QObject watch;
            QObject::connect(
                link.worker, &Pthread_TcpClient::ready_to_ui_TcpClientConnectState_update, &watch,
                [&](bool s) {
                    if (!s && down < 0)
                        down = t.elapsed();
                    else if (s && down >= 0 && moved < 0)
                        moved = t.elapsed();
                },
                Qt::QueuedConnection);
            QObject::connect(&engine, &devsim::SlowEngine::connectionEnded, &watch, [&] {
                if (ended < 0)
                    ended = t.elapsed();
            });
            // The engine pauses while the request is handled: what reached its side by then, once
            // the system moves nothing more, is all it should ever get. Then it goes on at its
            // pace; one that reads nothing reads what it holds from then on.
            engine.pause();
            QElapsedTimer settling;
            settling.start();
            const auto settled = [&] { return engine.settled(0, link.worker->m_tcp_client); };
            if (timeUntil(settled, kWatchMs, settling) < 0)
                return 2;
            const qint64 reached = engine.reached(0);
            const qint64 unread = reached - engine.received(0).size();
            t.start();
            link.apply(otherPort ? other.serverPort() : engine.port(), otherPort);
            for (int i = 0; i < 200; ++i)
                emit link.send(report(seq++));
            QMetaObject::invokeMethod(link.worker, [] {}, Qt::BlockingQueuedConnection);
            engine.resume();
            if (rate == 0)
                engine.readEverything();
            timeUntil([&] { return down >= 0 && ended >= 0 && (!otherPort || moved >= 0); }, kWatchMs, t);
            const QByteArray got = engine.received(0);
            int late = 0;
            for (int at = got.indexOf("\"seq\":"); at >= 0; at = got.indexOf("\"seq\":", at + 1))
                late += got.mid(at + 6, 6).toInt() >= firstAfter ? 1 : 0;
            const qint64 afterBytes = qMax<qint64>(0, got.size() - reached);
            std::printf("engine reading %s, %s:\n", rate ? "40 KB/s" : "nothing",
                        otherPort ? "another port applied" : "forwarding off");
            line("  link reported down after", down, "never (watched 10 s)");
            if (otherPort)
                line("  link up on the other port after", moved, "never (watched 10 s)");
            std::printf("  the engine held %lld bytes it had not read yet\n", unread);
            line("  the engine saw the connection end after", ended, "never (watched 10 s)");
            std::printf("  bytes that reached the engine after the request: %lld (of them reports made after it: %d)\n",
                        afterBytes, late);
            // The engine sees the end after what it held already: at its pace, that may take a
            // while; nothing more may come to it.
            const qint64 readingMs = rate > 0 ? unread * 1000 / rate : 0;
            ok &= down >= 0 && down < kChangeGoalMs && (!otherPort || (moved >= 0 && moved < kChangeGoalMs)) &&
                  ended >= 0 && ended < readingMs + kChangeGoalMs && afterBytes == 0;
        }
    }
    std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    return ok ? 0 : 1;
}

#include "bench_enginelink.moc"
