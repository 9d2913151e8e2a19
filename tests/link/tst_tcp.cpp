// The positioning-engine client on its own thread against a local QTcpServer, driven
// the way a TWR view drives it: the queued start-up call first, then queued requests.
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BusyEngineHost.h"
#include "Loopback.h"
#include "Pthread_TcpClient.h"
#include "SlowEngine.h"
#include "struct_def.h"
#include "testsupport.h"

using testsupport::waitFor;

namespace {

// Counts the worker's lines about dropped reports and keeps the flood of per-report lines
// out of the test log; runs on whichever thread writes.
std::atomic<int> g_dropLines{0};
void countDropLines(QtMsgType, const QMessageLogContext&, const QString& msg) {
    if (msg.contains(QStringLiteral("丢弃")))
        ++g_dropLines;
}

CommunicationData_t report(const QByteArray& text) {
    CommunicationData_t d;
    setCommunicationData(&d, text.constData(), text.size());
    return d;
}

// A positioning engine: accepts connections and collects what each one sends.
struct Engine {
    Engine() { QVERIFY(server.listen(QHostAddress::LocalHost, 0)); }
    bool listenAgain(quint16 port) { return server.listen(QHostAddress::LocalHost, port); }
    QTcpSocket* waitConnection(int timeoutMs = testsupport::kEventWaitMs) {
        if (!waitFor([&] { return server.hasPendingConnections(); }, timeoutMs))
            return nullptr;
        QTcpSocket* s = server.nextPendingConnection();
        connections << s;
        return s;
    }
    QTcpServer server;
    QList<QTcpSocket*> connections;
};

// An engine of the system's calls alone, which tells how the client ended the stream: by its
// end, or by a reset, which Qt's socket reports alike.
struct PlainEngine {
    PlainEngine() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        port = listener >= 0 ? devsim::bindLoopback(listener, 0) : 0;
        if (port != 0 && ::listen(listener, 1) != 0)
            port = 0;
    }
    ~PlainEngine() {
        for (int fd : {listener, connection})
            if (fd >= 0)
                ::close(fd);
    }
    PlainEngine(const PlainEngine&) = delete;
    PlainEngine& operator=(const PlainEngine&) = delete;
    bool accept() {
        return waitFor([&] {
            connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            return connection >= 0;
        });
    }
    // Reads all that has come; 0 once the stream has ended, the error of a reset, or -1 while
    // the stream goes on.
    int read() {
        char bytes[65536];
        for (;;) {
            const ssize_t n = ::recv(connection, bytes, sizeof bytes, 0);
            if (n > 0)
                received.append(bytes, int(n));
            else if (n == 0)
                return 0;
            else
                return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : errno;
        }
    }
    int listener = -1;
    int connection = -1;
    quint16 port = 0;
    QByteArray received;
};

} // namespace

class TestTcp : public QObject {
    Q_OBJECT

signals:
    void Start_TcpClient(QString IP, int port, bool is_auto_connect);
    void ready_to_TcpClient_Connect_Set(QString IP, int port, bool connect);
    void ready_to_tcpSever_send_data2TcpClinet(CommunicationData_t data);

private slots:
    void init();
    void cleanup();

    void autoConnectDeliversReportsInOrder();
    void reportBeforeStartIsDropped();
    void noAutoConnectWaitsForRequest();
    void connectWhileConnectedDoesNothing();
    void disconnectRequestReportsFalse();
    void requestDuringAttempt_data();
    void requestDuringAttempt();
    void attemptGivesUpAndIsRetried();
    void serverGoneAndBack();
    void addressChange();
    void stalledEngineKeepsTheNewestReports();
    void stalledEngineLetGo_data();
    void stalledEngineLetGo();
    void caughtUpEngineSeesTheEnd_data();
    void caughtUpEngineSeesTheEnd();

private:
    void start(const QString& ip, int port, bool autoConnect);
    void waitState(int count) { QVERIFY(waitFor([&] { return m_states.size() >= count; })); }
    // Returns once the worker has handled every request emitted before.
    void handled() { QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection); }

    QThread* m_thread = nullptr;
    Pthread_TcpClient* m_worker = nullptr;
    QObject* m_sink = nullptr;
    QList<bool> m_states;
};

void TestTcp::init() {
    registerSharedMetaTypes();
    m_states.clear();
    m_thread = new QThread;
    m_worker = new Pthread_TcpClient;
    m_worker->moveToThread(m_thread);
    connect(this, &TestTcp::Start_TcpClient, m_worker, &Pthread_TcpClient::TcpClient_loopdevnt);
    connect(this, &TestTcp::ready_to_TcpClient_Connect_Set, m_worker, &Pthread_TcpClient::TcpClient_Connect_Set,
            Qt::QueuedConnection);
    connect(this, &TestTcp::ready_to_tcpSever_send_data2TcpClinet, m_worker,
            &Pthread_TcpClient::TdpClient_Send_data2TcpClinet, Qt::QueuedConnection);
    // States go to a receiver that lives for one test case only: deleting it drops any
    // state the previous case's worker had posted but not yet delivered.
    m_sink = new QObject;
    connect(m_worker, &Pthread_TcpClient::ready_to_ui_TcpClientConnectState_update, m_sink,
            [this](bool s) { m_states << s; }, Qt::QueuedConnection);
}

void TestTcp::cleanup() {
    disconnect(m_worker, nullptr, m_sink, nullptr);
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    delete m_sink;
    m_sink = nullptr;
    m_worker = nullptr;
    m_thread = nullptr;
}

void TestTcp::start(const QString& ip, int port, bool autoConnect) {
    emit Start_TcpClient(ip, port, autoConnect);
    m_thread->start();
}

void TestTcp::autoConnectDeliversReportsInOrder() {
    Engine engine;
    start("127.0.0.1", engine.server.serverPort(), true);
    QTcpSocket* peer = engine.waitConnection();
    QVERIFY(peer);
    waitState(1);
    QCOMPARE(m_states, QList<bool>{true});

    QByteArray expected;
    for (int i = 0; i < 50; ++i) {
        const QByteArray json = QString(R"({"tag":%1,"x":1.5,"y":-2.25})").arg(i).toUtf8();
        emit ready_to_tcpSever_send_data2TcpClinet(report(json));
        expected += json;
    }
    QByteArray got;
    QVERIFY(waitFor([&] {
        got += peer->readAll();
        return got.size() >= expected.size();
    }));
    QCOMPARE(got, expected);
}

void TestTcp::reportBeforeStartIsDropped() {
    // A report queued before the thread runs is handled after the start-up call, while
    // the link is not yet up: it is dropped; later ones arrive.
    Engine engine;
    emit Start_TcpClient("127.0.0.1", engine.server.serverPort(), true);
    emit ready_to_tcpSever_send_data2TcpClinet(report("early"));
    m_thread->start();
    QTcpSocket* peer = engine.waitConnection();
    QVERIFY(peer);
    waitState(1);
    emit ready_to_tcpSever_send_data2TcpClinet(report("late"));
    QByteArray got;
    QVERIFY(waitFor([&] {
        got += peer->readAll();
        return got.size() >= 4;
    }));
    QCOMPARE(got, QByteArray("late"));
}

void TestTcp::noAutoConnectWaitsForRequest() {
    Engine engine;
    start("127.0.0.1", engine.server.serverPort(), false);
    QVERIFY(!engine.waitConnection(200));
    QVERIFY(m_states.isEmpty());
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", engine.server.serverPort(), true);
    QVERIFY(engine.waitConnection());
    waitState(1);
    QCOMPARE(m_states, QList<bool>{true});
}

void TestTcp::connectWhileConnectedDoesNothing() {
    Engine engine;
    start("127.0.0.1", engine.server.serverPort(), true);
    QVERIFY(engine.waitConnection());
    waitState(1);
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", engine.server.serverPort(), true);
    QVERIFY(!engine.waitConnection(200));
    QCOMPARE(m_states, QList<bool>{true});
}

void TestTcp::disconnectRequestReportsFalse() {
    Engine engine;
    start("127.0.0.1", engine.server.serverPort(), true);
    QTcpSocket* peer = engine.waitConnection();
    QVERIFY(peer);
    waitState(1);
    emit ready_to_TcpClient_Connect_Set(QString(), 0, false);
    waitState(2);
    QCOMPARE(m_states, (QList<bool>{true, false}));
    emit ready_to_tcpSever_send_data2TcpClinet(report("after"));
    QVERIFY(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    QVERIFY(peer->readAll().isEmpty());
}

// An engine host that lets connections wait (a full backlog): the request that comes while the
// attempt is under way decides. Turned off, the attempt ends at once: the kernel holds nothing
// toward the host, so nothing connects when the host accepts later. Another port replaces the
// attempt at once. The same engine again lets the attempt go on.
void TestTcp::requestDuringAttempt_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("forwarding off") << "off";
    QTest::newRow("another port") << "other";
    QTest::newRow("the same engine") << "same";
}

void TestTcp::requestDuringAttempt() {
    QFETCH(QString, request);
    devsim::BusyEngineHost host;
    QVERIFY(host.isValid());
    Engine other;
    start("127.0.0.1", host.port(), false);
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", host.port(), true);
    handled();
    const QList<quint16> attempt = host.attempts();
    QCOMPARE(attempt.size(), 1);

    if (request == QLatin1String("off"))
        emit ready_to_TcpClient_Connect_Set(QString(), 0, false);
    else if (request == QLatin1String("other"))
        emit ready_to_TcpClient_Connect_Set("127.0.0.1", other.server.serverPort(), true);
    else
        emit ready_to_TcpClient_Connect_Set("127.0.0.1", host.port(), true);
    handled();
    if (request == QLatin1String("same")) {
        QCOMPARE(host.attempts(), attempt); // the same socket, still trying
        return;
    }
    QCOMPARE(host.attempts(), QList<quint16>());
    if (request == QLatin1String("other")) {
        QVERIFY(other.waitConnection());
        waitState(1);
    }

    // The host accepts from now on: a connection of the test's own gets in, the worker's none.
    host.startAccepting();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, host.port());
    QVERIFY(waitFor([&] { return host.connections().size() == 1; }));
    QCOMPARE(host.connections().first()->peerPort(), probe.localPort());
    QCOMPARE(m_states, request == QLatin1String("other") ? QList<bool>{true} : QList<bool>{});
}

// An attempt that never completes is given up by itself, its socket closed; the next request (the
// view's reconnect tick) tries again and connects once the host accepts.
void TestTcp::attemptGivesUpAndIsRetried() {
    devsim::BusyEngineHost host;
    QVERIFY(host.isValid());
    start("127.0.0.1", host.port(), true);
    handled();
    const QList<quint16> first = host.attempts();
    QCOMPARE(first.size(), 1);
    QVERIFY(waitFor([&] { return host.attempts().isEmpty(); }));
    QVERIFY(m_states.isEmpty());

    host.startAccepting();
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", host.port(), true);
    QVERIFY(waitFor([&] { return host.connections().size() == 1; }));
    QVERIFY(host.connections().first()->peerPort() != first.first());
    waitState(1);
    QCOMPARE(m_states, QList<bool>{true});
}

void TestTcp::serverGoneAndBack() {
    auto* engine = new Engine;
    const quint16 port = engine->server.serverPort();
    start("127.0.0.1", port, true);
    QTcpSocket* peer = engine->waitConnection();
    QVERIFY(peer);
    waitState(1);

    // The engine goes away: false is reported, reports are dropped, attempts fail silently.
    peer->close();
    engine->server.close();
    waitState(2);
    QCOMPARE(m_states, (QList<bool>{true, false}));
    emit ready_to_tcpSever_send_data2TcpClinet(report("while down"));
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", port, true);
    QTest::qWait(200);
    QCOMPARE(m_states.size(), 2);

    // Back on the same port: the next request (the view's reconnect timer) connects.
    QVERIFY(engine->listenAgain(port));
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", port, true);
    peer = engine->waitConnection();
    QVERIFY(peer);
    waitState(3);
    QCOMPARE(m_states, (QList<bool>{true, false, true}));
    emit ready_to_tcpSever_send_data2TcpClinet(report("again"));
    QByteArray got;
    QVERIFY(waitFor([&] {
        got += peer->readAll();
        return got.size() >= 5;
    }));
    QCOMPARE(got, QByteArray("again"));
    delete engine;
}

void TestTcp::addressChange() {
    Engine first, second;
    start("127.0.0.1", first.server.serverPort(), true);
    QVERIFY(first.waitConnection());
    waitState(1);
    emit ready_to_TcpClient_Connect_Set(QString(), 0, false);
    waitState(2);
    emit ready_to_TcpClient_Connect_Set("127.0.0.1", second.server.serverPort(), true);
    QTcpSocket* peer = second.waitConnection();
    QVERIFY(peer);
    waitState(3);
    emit ready_to_tcpSever_send_data2TcpClinet(report("moved"));
    QByteArray got;
    QVERIFY(waitFor([&] {
        got += peer->readAll();
        return got.size() >= 5;
    }));
    QCOMPARE(got, QByteArray("moved"));
    QVERIFY(!first.server.hasPendingConnections());
}

void TestTcp::stalledEngineKeepsTheNewestReports() {
    // The engine accepts and then stops reading, while reports keep coming: far more than
    // the kernel's buffers hold (which the test sets, whatever the machine's settings). What
    // waits to be sent stays under the bound, the link stays up, and the drops are told a few
    // times at most. When the engine reads again it gets whole reports in order, ending with the
    // newest ones: the oldest were dropped.
    devsim::SlowEngine engine(0);
    QVERIFY(engine.isValid());
    start("127.0.0.1", engine.port(), true);
    QVERIFY(waitFor([&] { return engine.connections() == 1; }));
    waitState(1);
    QVERIFY(devsim::SlowEngine::fixSendBuffer(m_worker->m_tcp_client));

    const auto text = [](int seq) {
        return QString("{\"seq\":%1,\"pad\":\"%2\"}\n")
            .arg(seq, 6, 10, QChar('0'))
            .arg(QString(960, 'p'))
            .toUtf8();
    };
    const int reportSize = text(0).size();
    const int total = (24 << 20) / reportSize;
    const auto onWorker = [this](auto f) {
        QMetaObject::invokeMethod(m_worker, f, Qt::BlockingQueuedConnection);
    };

    g_dropLines = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countDropLines);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 maxPending = 0, maxSocket = 0;
    for (int seq = 0; seq < total; ++seq) {
        emit ready_to_tcpSever_send_data2TcpClinet(report(text(seq)));
        if (seq % 1000 == 999 || seq == total - 1) {
            onWorker([&] {
                maxPending = qMax(maxPending, m_worker->pendingBytes());
                maxSocket = qMax(maxSocket, m_worker->m_tcp_client->bytesToWrite());
            });
            QCoreApplication::processEvents();
        }
    }
    bool connected = false;
    onWorker([&] { connected = m_worker->tcp_client_connect_state; });
    const qint64 floodMs = elapsed.elapsed();
    const int dropLines = g_dropLines;
    qInstallMessageHandler(previous);

    QVERIFY2(maxPending <= Pthread_TcpClient::MaxPendingBytes, qPrintable(QString::number(maxPending)));
    QVERIFY2(maxSocket <= Pthread_TcpClient::SocketWindow, qPrintable(QString::number(maxSocket)));
    QVERIFY(connected);
    QCOMPARE(m_states, QList<bool>{true});
    QVERIFY(dropLines >= 1);
    QVERIFY2(dropLines <= 1 + floodMs / 1000,
             qPrintable(QString("%1 lines in %2 ms").arg(dropLines).arg(floodMs)));

    // The engine reads again.
    engine.readEverything();
    const QByteArray last = text(total - 1);
    QVERIFY(waitFor([&] { return engine.received(0).endsWith(last); }));
    const QByteArray got = engine.received(0);
    const QList<QByteArray> lines = got.split('\n');
    QVERIFY(lines.last().isEmpty());
    QList<int> seqs;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const int seq = lines[i].mid(7, 6).toInt();
        QCOMPARE(lines[i] + '\n', text(seq)); // whole, unchanged
        if (!seqs.isEmpty())
            QVERIFY(seq > seqs.last());
        seqs << seq;
    }
    QVERIFY(seqs.size() < total);
    const int queued =
        int((Pthread_TcpClient::MaxPendingBytes - Pthread_TcpClient::SocketWindow) / reportSize);
    QVERIFY(seqs.size() > queued);
    QCOMPARE(seqs.mid(seqs.size() - queued).first(), total - queued); // the newest ones, none missing
}

void TestTcp::stalledEngineLetGo_data() {
    QTest::addColumn<int>("readsPerSecond");
    QTest::addColumn<bool>("otherPort");
    QTest::newRow("engine reads nothing, forwarding off") << 0 << false;
    QTest::newRow("engine reads nothing, another port") << 0 << true;
    QTest::newRow("engine reads 40 KB/s, forwarding off") << 40 * 1024 << false;
    QTest::newRow("engine reads 40 KB/s, another port") << 40 * 1024 << true;
}

// The engine accepts and then falls behind (an overloaded engine), with reports waiting for it
// everywhere: in the worker's queue, the socket's buffer and the system's. The user turns
// forwarding off, or applies another port: the link is let go at once, whatever the engine
// does. It is reported down; the engine sees the end at its own pace, or, reading nothing, as
// soon as it reads what it holds; nothing that was waiting and nothing sent after the request
// reaches it. Another port is tried at once and takes only reports made after the request.
void TestTcp::stalledEngineLetGo() {
    QFETCH(int, readsPerSecond);
    QFETCH(bool, otherPort);
    devsim::SlowEngine engine(readsPerSecond);
    QVERIFY(engine.isValid());
    Engine other;
    start("127.0.0.1", engine.port(), true);
    QVERIFY(waitFor([&] { return engine.connections() == 1; }));
    waitState(1);

    const auto text = [](int seq) {
        return QString("{\"seq\":%1,\"pad\":\"%2\"}\n").arg(seq, 6, 10, QChar('0')).arg(QString(960, 'p')).toUtf8();
    };
    // Reports until the engine holds up the writes, then as many as the worker keeps: more than
    // the system and the worker hold. The worker's line for each of them stays out of the test's
    // output.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    int seq = 0;
    const int reportSize = text(0).size();
    const auto reports = [&](qint64 bytes) {
        for (qint64 made = 0; made < bytes; made += reportSize)
            emit ready_to_tcpSever_send_data2TcpClinet(report(text(seq++)));
    };
    QVERIFY(devsim::SlowEngine::fillUntilHeldUp(
        m_worker->m_tcp_client, [&] { reports(Pthread_TcpClient::SocketWindow - reportSize); },
        testsupport::kEventWaitMs));
    reports(Pthread_TcpClient::MaxPendingBytes);

    // The engine pauses while the request is handled: what reached its side by then, once the
    // system moves nothing more, is all it may ever get.
    engine.pause();
    QVERIFY(waitFor([&] { return engine.settled(0, m_worker->m_tcp_client); }));
    QVERIFY(devsim::SlowEngine::writesWaiting(m_worker->m_tcp_client));
    const qint64 reached = engine.reached(0);
    const int firstAfter = seq;
    if (otherPort)
        emit ready_to_TcpClient_Connect_Set("127.0.0.1", other.server.serverPort(), true);
    else
        emit ready_to_TcpClient_Connect_Set(QString(), 0, false);
    for (int i = 0; i < 200; ++i)
        emit ready_to_tcpSever_send_data2TcpClinet(report(text(seq++)));
    handled();
    engine.resume();
    waitState(2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_states.at(1), false);

    if (otherPort) {
        QTcpSocket* peer = other.waitConnection();
        QVERIFY(peer);
        waitState(3);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_states, (QList<bool>{true, false, true}));
        emit ready_to_tcpSever_send_data2TcpClinet(report("moved"));
        QByteArray got;
        QVERIFY(waitFor([&] {
            got += peer->readAll();
            return got.endsWith("moved");
        }));
        // Nothing of what waited for the old engine: only reports made after the request, which
        // the worker took once the new link was up.
        for (int at = got.indexOf("\"seq\":"); at >= 0; at = got.indexOf("\"seq\":", at + 1))
            QVERIFY2(got.mid(at + 6, 6).toInt() >= firstAfter, got.mid(at, 13).constData());
    }

    // The old engine sees the end: reading at its pace, or once it reads what it holds. What
    // waited for it was dropped, and nothing sent after the request came.
    if (readsPerSecond == 0)
        engine.readEverything();
    QVERIFY(waitFor([&] { return engine.ended(0); }));
    const QByteArray received = engine.received(0);
    QVERIFY2(received.size() <= reached, qPrintable(QString("%1 bytes came after the request, to the %2 the engine had")
                                                         .arg(received.size() - reached).arg(reached)));
    int highest = -1;
    for (int at = received.indexOf("\"seq\":"); at >= 0; at = received.indexOf("\"seq\":", at + 1))
        highest = qMax(highest, received.mid(at + 6, 6).toInt());
    QVERIFY2(highest < firstAfter, qPrintable(QString("report %1 reached the engine; the request came after %2")
                                                   .arg(highest).arg(firstAfter - 1)));
    QCOMPARE(engine.connections(), 1);
    QCOMPARE(m_states.size(), otherPort ? 3 : 2);
}

// The engine has read every report it was sent, and the system has told the worker so. The user
// turns forwarding off, or applies another port: the engine sees the stream end after the last
// report, as a connection closed in order, not a reset (which drops what an engine has not yet
// read, and which some engines log as a fault).
void TestTcp::caughtUpEngineSeesTheEnd_data() {
    QTest::addColumn<bool>("otherPort");
    QTest::newRow("forwarding off") << false;
    QTest::newRow("another port") << true;
}

void TestTcp::caughtUpEngineSeesTheEnd() {
    QFETCH(bool, otherPort);
    PlainEngine engine;
    QVERIFY(engine.port != 0);
    Engine other;
    start("127.0.0.1", engine.port, true);
    QVERIFY(engine.accept());
    waitState(1);
    QByteArray sent;
    for (int i = 0; i < 50; ++i) {
        const QByteArray json = QString(R"({"tag":%1,"x":1.5,"y":-2.25})").arg(i).toUtf8();
        emit ready_to_tcpSever_send_data2TcpClinet(report(json));
        sent += json;
    }
    int end = -1;
    QVERIFY(waitFor([&] {
        end = engine.read();
        return engine.received.size() >= sent.size() || end >= 0;
    }));
    QCOMPARE(engine.received, sent);
    QVERIFY(waitFor([&] { return devsim::SlowEngine::undelivered(m_worker->m_tcp_client) == 0; }));

    if (otherPort)
        emit ready_to_TcpClient_Connect_Set("127.0.0.1", other.server.serverPort(), true);
    else
        emit ready_to_TcpClient_Connect_Set(QString(), 0, false);
    QVERIFY(waitFor([&] {
        end = engine.read();
        return end >= 0;
    }));
    QVERIFY2(end == 0, ::strerrorname_np(end));
    QCOMPARE(engine.received, sent);
    waitState(2);
    QCOMPARE(m_states.at(1), false);
}

UWB_TEST_MAIN(TestTcp)
#include "tst_tcp.moc"
