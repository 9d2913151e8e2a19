// The UDP link on 127.0.0.1: senders become clients, each with its own decoder state,
// and answers go back to the address and port first heard from each.
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <cstring>

#include "Command.h"
#include "NetworkTool.h"
#include "testsupport.h"

using testsupport::waitFor;

namespace {

// "GETVER\r\n" framed as a text command to every device.
QByteArray getverFrame() {
    return QByteArray::fromHex("2a1a00eeeeeeeeeeeeeeeeddddddddddddddd"
                               "d0202474554564552" "0d0a1023");
}

// A device socket on one loopback address.
struct Device {
    explicit Device(const QHostAddress& address = QHostAddress::LocalHost) { ok = socket.bind(address, 0); }
    void send(const QByteArray& bytes, quint16 port) {
        socket.writeDatagram(bytes, QHostAddress(socket.localAddress()), port);
    }
    QByteArray receive(int timeoutMs = testsupport::kEventWaitMs) {
        if (!waitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return QByteArray();
        QByteArray d(int(socket.pendingDatagramSize()), 0);
        socket.readDatagram(d.data(), d.size());
        return d;
    }
    QUdpSocket socket;
    bool ok = false;
};

// A decoder state as a new client gets it: nothing collected, an all-zero buffer.
bool decoderIsClean(const Rx_Uart_Flag_t& f) {
    if (f.state != 0 || f.total_len != 0 || f.tmp_len != 0)
        return false;
    for (uint8_t b : f.buf)
        if (b != 0)
            return false;
    return true;
}

} // namespace

class TestUdp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portFromText_data();
    void portFromText();
    void clientKey_data();
    void clientKey();
    void firstDatagramMakesAClient();
    void laterSourcePortKeepsTheFirst();
    void sendersDecodeIndependently();
    void answersGoToTheRightClient();
    void closingForgetsClients();
    void longDatagramIsCut();
    void togglesAnnounceOnce();
    void failedBindStaysClosedAndSaysWhy();
    void tableIsBounded();
    void burstIsReadInBatches();

private:
    quint16 open();

    NetworkTool* m_tool = nullptr;
};

void TestUdp::initTestCase() { qRegisterMetaType<ConnectionState>("ConnectionState"); }

void TestUdp::init() { m_tool = new NetworkTool; }

void TestUdp::cleanup() {
    delete m_tool;
    m_tool = nullptr;
}

quint16 TestUdp::open() {
    m_tool->openNetworkPort(0);
    return m_tool->localPort();
}

void TestUdp::portFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint16>("port");
    QTest::newRow("form default") << QStringLiteral("8080") << quint16(8080);
    QTest::newRow("largest port") << QStringLiteral("65535") << quint16(65535);
    QTest::newRow("smallest port") << QStringLiteral("1") << quint16(1);
    QTest::newRow("zero is no port") << QStringLiteral("0") << quint16(0);
    QTest::newRow("past 16 bits: refused, not cut") << QStringLiteral("70000") << quint16(0);
    QTest::newRow("largest 32-bit number") << QStringLiteral("4294967295") << quint16(0);
    QTest::newRow("past 32 bits: no number") << QStringLiteral("4294967296") << quint16(0);
    QTest::newRow("empty") << QString() << quint16(0);
    QTest::newRow("letters") << QStringLiteral("abc") << quint16(0);
    QTest::newRow("negative") << QStringLiteral("-1") << quint16(0);
    QTest::newRow("hexadecimal is not decimal") << QStringLiteral("0x50") << quint16(0);
    QTest::newRow("trailing letters") << QStringLiteral("80a") << quint16(0);
}

void TestUdp::portFromText() {
    QFETCH(QString, text);
    QFETCH(quint16, port);
    QCOMPARE(NetworkTool::portFrom(text), port);
}

void TestUdp::clientKey_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    QTest::newRow("ipv4") << "192.0.2.20" << "192.0.2.20";
    QTest::newRow("ipv4-mapped") << "::ffff:192.0.2.20" << "192.0.2.20";
    QTest::newRow("ipv6 loopback") << "::1" << "::1";
    QTest::newRow("ipv6") << "2001:db8::20" << "2001:db8::20";
    QTest::newRow("ipv6 ending like ipv4") << "2001:db8::c000:214" << "2001:db8::c000:214";
}

void TestUdp::clientKey() {
    QFETCH(QString, address);
    QFETCH(QString, key);
    QCOMPARE(NetworkTool::clientKey(QHostAddress(address)), key);
}

void TestUdp::firstDatagramMakesAClient() {
    const quint16 port = open();
    QVERIFY(port != 0);
    QStringList events;
    connect(m_tool, &NetworkTool::ready_to_portFresh, this, [&] { events << "fresh"; });
    connect(m_tool, &NetworkTool::ready_to_readData, this, [&](const QString& key, const QByteArray& d) {
        // The sender is already in the table when its data is signalled.
        events << key + "=" + d + (m_tool->m_udp_client.contains(key) ? "+" : "-");
    });
    Device dev;
    QVERIFY(dev.ok);
    dev.send("hello", port);
    QVERIFY(waitFor([&] { return events.size() >= 2; }));
    QCOMPARE(events, (QStringList{"fresh", "127.0.0.1=hello+"}));
    QCOMPARE(m_tool->m_udp_client.size(), 1);
    const Remote_Dev_t* entry = m_tool->m_udp_client.value("127.0.0.1");
    QCOMPARE(entry->IP, QString("127.0.0.1"));
    QCOMPARE(entry->port, dev.socket.localPort());
    QVERIFY(decoderIsClean(entry->rx_uart_flag));
}

void TestUdp::laterSourcePortKeepsTheFirst() {
    const quint16 port = open();
    Device first, second;
    QSignalSpy fresh(m_tool, &NetworkTool::ready_to_portFresh);
    QSignalSpy data(m_tool, &NetworkTool::ready_to_readData);
    first.send("a", port);
    QVERIFY(waitFor([&] { return data.count() == 1; }));
    second.send("b", port);
    QVERIFY(waitFor([&] { return data.count() == 2; }));
    QCOMPARE(fresh.count(), 1);
    QCOMPARE(m_tool->m_udp_client.value("127.0.0.1")->port, first.socket.localPort());

    QByteArray answer("answer");
    m_tool->writeData("127.0.0.1", answer.data(), answer.size());
    QCOMPARE(first.receive(), answer);
    QVERIFY(!second.socket.hasPendingDatagrams());
}

void TestUdp::sendersDecodeIndependently() {
    // Two devices send halves of one frame each, interleaved; decoding every datagram
    // with its sender's own state gives both frames whole.
    const quint16 port = open();
    Device a(QHostAddress("127.0.0.1")), b(QHostAddress("127.0.0.2"));
    QVERIFY(a.ok && b.ok);
    QMap<QString, QList<QByteArray>> frames;
    connect(m_tool, &NetworkTool::ready_to_readData, this, [&](const QString& key, const QByteArray& d) {
        Remote_Dev_t* dev = m_tool->m_udp_client.value(key);
        QVERIFY(dev);
        char pending[1024] = {};
        uint16_t pendingLen = 0;
        for (char c : d) {
            if (ProcessTwr_readData(true, uint8_t(c), pending, &pendingLen, &dev->rx_uart_flag)) {
                frames[key] << QByteArray(pending, pendingLen & 0x3FFF);
                pendingLen = 0;
            }
        }
    });
    const QByteArray frame = getverFrame();
    QCOMPARE(frame.size(), 31);
    int received = 0;
    connect(m_tool, &NetworkTool::ready_to_readData, this, [&] { ++received; });
    a.send(frame.left(10), port);
    QVERIFY(waitFor([&] { return received == 1; }));
    b.send(frame.left(17), port);
    QVERIFY(waitFor([&] { return received == 2; }));
    a.send(frame.mid(10), port);
    QVERIFY(waitFor([&] { return received == 3; }));
    b.send(frame.mid(17), port);
    QVERIFY(waitFor([&] { return received == 4; }));
    QCOMPARE(frames.value("127.0.0.1"), QList<QByteArray>{frame});
    QCOMPARE(frames.value("127.0.0.2"), QList<QByteArray>{frame});
}

void TestUdp::answersGoToTheRightClient() {
    const quint16 port = open();
    Device a(QHostAddress("127.0.0.1")), b(QHostAddress("127.0.0.3"));
    QSignalSpy data(m_tool, &NetworkTool::ready_to_readData);
    a.send("x", port);
    b.send("y", port);
    QVERIFY(waitFor([&] { return data.count() == 2; }));
    QByteArray toB("for b"), toA("for a"), nobody("nobody");
    m_tool->writeData("127.0.0.3", toB.data(), toB.size());
    m_tool->writeData("127.0.0.1", toA.data(), toA.size());
    m_tool->writeData("127.0.0.9", nobody.data(), nobody.size());
    QCOMPARE(b.receive(), toB);
    QCOMPARE(a.receive(), toA);
    QVERIFY(!waitFor([&] { return a.socket.hasPendingDatagrams() || b.socket.hasPendingDatagrams(); }, 100));
}

void TestUdp::closingForgetsClients() {
    const quint16 port = open();
    Device dev;
    QSignalSpy data(m_tool, &NetworkTool::ready_to_readData);
    dev.send("one", port);
    QVERIFY(waitFor([&] { return data.count() == 1; }));
    Rx_Uart_Flag_t& midFrame = m_tool->m_udp_client.value("127.0.0.1")->rx_uart_flag;
    midFrame.state = 3;
    midFrame.total_len = 31;
    midFrame.tmp_len = 3;
    std::memcpy(midFrame.buf, "*\x1a\x00", 3);

    QStringList events;
    connect(m_tool, &NetworkTool::ready_to_connectState, this, [&](ConnectionState s) {
        events << QString("state%1 clients%2").arg(int(s)).arg(m_tool->m_udp_client.size());
    });
    connect(m_tool, &NetworkTool::ready_to_portFresh, this,
            [&] { events << QString("fresh clients%1").arg(m_tool->m_udp_client.size()); });
    m_tool->openNetworkPort(0);
    QCOMPARE(events, (QStringList{"state0 clients1", "fresh clients0"}));
    QByteArray lost("lost");
    m_tool->writeData("127.0.0.1", lost.data(), lost.size());
    QVERIFY(dev.receive(100).isEmpty());

    // Reopened: the same device is learnt again with a fresh decoder state.
    const quint16 again = open();
    dev.send("two", again);
    QVERIFY(waitFor([&] { return data.count() == 2; }));
    QVERIFY(decoderIsClean(m_tool->m_udp_client.value("127.0.0.1")->rx_uart_flag));
}

void TestUdp::longDatagramIsCut() {
    const quint16 port = open();
    QByteArray big(3000, 0);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    Device dev;
    QSignalSpy data(m_tool, &NetworkTool::ready_to_readData);
    dev.send(big, port);
    QVERIFY(waitFor([&] { return data.count() == 1; }));
    QCOMPARE(data.at(0).at(1).toByteArray(), big.left(2048));
}

void TestUdp::togglesAnnounceOnce() {
    QSignalSpy states(m_tool, &NetworkTool::ready_to_connectState);
    m_tool->openNetworkPort(0);
    m_tool->openNetworkPort(0);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).value<ConnectionState>(), Connected);
    QCOMPARE(states.at(1).at(0).value<ConnectionState>(), Disconnected);
}

void TestUdp::failedBindStaysClosedAndSaysWhy() {
    // Another program holds the port exclusively: the server cannot open.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::Any, 0, QUdpSocket::DontShareAddress));
    const quint16 busy = holder.localPort();
    QSignalSpy states(m_tool, &NetworkTool::ready_to_connectState);
    QSignalSpy fresh(m_tool, &NetworkTool::ready_to_portFresh);
    m_tool->openNetworkPort(busy);
    QCOMPARE(states.count(), 0);
    QCOMPARE(m_tool->connectionState(), Disconnected);
    QVERIFY(!m_tool->bindError().isEmpty());
    QCOMPARE(m_tool->bindErrorPort(), busy);
    QCOMPARE(fresh.count(), 1);

    // The next toggle opens again (not a close), and a success clears the reason.
    m_tool->openNetworkPort(0);
    QCOMPARE(states.count(), 1);
    QCOMPARE(m_tool->connectionState(), Connected);
    QVERIFY(m_tool->bindError().isEmpty());
}

void TestUdp::tableIsBounded() {
    // One sender per loopback address; each socket is closed once its datagrams are out, so
    // a whole site of devices needs no more than one open socket at a time.
    const quint16 port = open();
    const auto address = [](int i) {
        return QHostAddress(QString("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250));
    };
    const auto sendFrom = [&](int i, const QByteArray& bytes, int times = 1) {
        Device d(address(i));
        QVERIFY(d.ok);
        for (int n = 0; n < times; ++n)
            d.send(bytes, port);
    };
    QSignalSpy data(m_tool, &NetworkTool::ready_to_readData);
    QSignalSpy fresh(m_tool, &NetworkTool::ready_to_portFresh);
    QSignalSpy refusedSpy(m_tool, &NetworkTool::clientRefused);
    // Each group well inside the socket's receive buffer (which the system sizes: a small
    // datagram takes up to 2 KB of it), whatever the machine's settings.
    QUdpSocket* server = m_tool->findChild<QUdpSocket*>();
    QVERIFY(server);
    const int buffer = server->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    const int group = qBound(1, buffer / 2048, 100);
    for (int first = 0; first < NetworkTool::MaxClients; first += group) {
        const int last = qMin(first + group, NetworkTool::MaxClients);
        for (int i = first; i < last; ++i)
            sendFrom(i, "in");
        QVERIFY2(waitFor([&] { return data.count() == last; }), qPrintable(QString::number(data.count())));
    }
    QCOMPARE(m_tool->m_udp_client.size(), NetworkTool::MaxClients);
    QVERIFY(!m_tool->clientsRefused());
    QCOMPARE(refusedSpy.count(), 0);

    // Two senders too many, one of them twice: each is refused and named once, with the cap.
    const int over = NetworkTool::MaxClients;
    sendFrom(over, "out", 2);
    sendFrom(over + 1, "out");
    sendFrom(0, "known"); // a known client is still served
    QVERIFY(waitFor([&] { return data.count() == NetworkTool::MaxClients + 1; }));
    QVERIFY(waitFor([&] { return refusedSpy.count() == 2; }));
    QTest::qWait(50);
    QCOMPARE(data.count(), NetworkTool::MaxClients + 1);
    QCOMPARE(data.last().at(1).toByteArray(), QByteArray("known"));
    QCOMPARE(refusedSpy.count(), 2);
    QCOMPARE(refusedSpy.at(0).at(0).toString(), address(over).toString());
    QCOMPARE(refusedSpy.at(0).at(1).toInt(), NetworkTool::MaxClients);
    QCOMPARE(refusedSpy.at(1).at(0).toString(), address(over + 1).toString());
    QCOMPARE(m_tool->m_udp_client.size(), NetworkTool::MaxClients);
    QVERIFY(m_tool->clientsRefused());
    QCOMPARE(fresh.count(), NetworkTool::MaxClients + 1); // one per client, one for the refusal
    QVERIFY(!m_tool->m_udp_client.contains(address(over).toString()));

    m_tool->openNetworkPort(0); // close: the refusal is forgotten with the clients
    QVERIFY(!m_tool->clientsRefused());
}

void TestUdp::burstIsReadInBatches() {
    // A burst waiting in the socket all at once is handed on in bounded batches with the
    // event loop running between them, and nothing of it is lost or reordered. A queued
    // marker posted at the start of each run shows where the loop got its turn.
    const quint16 port = open();
    const int total = 2 * NetworkTool::ReadBatch + NetworkTool::ReadBatch / 2;
    QList<int> received;
    QList<int> runs; // datagrams handed on between two turns of the event loop
    bool markerPending = false;
    connect(m_tool, &NetworkTool::ready_to_readData, this, [&](const QString&, const QByteArray& d) {
        received << d.toInt();
        if (!markerPending) {
            markerPending = true;
            runs << 0;
            QMetaObject::invokeMethod(
                this, [&] { markerPending = false; }, Qt::QueuedConnection);
        }
        ++runs.last();
    });
    Device dev;
    for (int i = 0; i < total; ++i)
        dev.send(QByteArray::number(i), port);
    QVERIFY(waitFor([&] { return received.size() == total; }));
    QList<int> expected;
    for (int i = 0; i < total; ++i)
        expected << i;
    QCOMPARE(received, expected);
    QVERIFY(runs.size() >= 3);
    for (int run : runs)
        QVERIFY2(run <= NetworkTool::ReadBatch, qPrintable(QString::number(run)));
}

UWB_TEST_MAIN(TestUdp)
#include "tst_udp.moc"
