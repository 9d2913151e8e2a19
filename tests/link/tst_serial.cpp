// The serial link against a real pseudo-terminal: the test plays the device on the
// master side while SerialTool opens the slave by its path.
#include <QSignalSpy>
#include <QtTest>

#include <termios.h>

#include "SerialTool.h"
#include "testsupport.h"

using testsupport::PtyPair;
using testsupport::waitFor;

// Drives SerialTool against a pseudo-terminal pair, with the test writing and reading on the
// master side as the device would. Before each test, init builds a fresh PtyPair, a SerialTool
// that already lists the pty's slave path, and a spy on the connection-state signal; cleanup
// deletes all three. The tool asks m_baud for its rate through a lambda, so a test sets m_baud
// before opening to choose the rate. States() turns the spy's record into the list of announced
// states that most tests compare against.
class TestSerial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addedPortIsListedAfterEnumeration();
    void toggleOpensAndClosesOnce();
    void unknownNameDoesNothing();
    void failingOpenAnnouncesNothing();
    void opensAtConsoleBaudRate_data();
    void opensAtConsoleBaudRate();
    void bytesBothWays_data();
    void bytesBothWays();
    void chunksConcatenateToTheBurst();
    void writeWhileClosedIsDropped();
    void farEndClosingEndsTheLink();
    void portsFromEnvironment_data();
    void portsFromEnvironment();

private:
    QList<ConnectionState> states() const;

    PtyPair* m_pty = nullptr;
    SerialTool* m_tool = nullptr;
    QSignalSpy* m_stateSpy = nullptr;
    qint32 m_baud = 115200; // what the Console would hand the link
};

// The spy keeps each signal argument in a QVariant, and states() converts it back, so the type
// must be registered before any test runs.
void TestSerial::initTestCase() {
    qRegisterMetaType<ConnectionState>("ConnectionState");
}

void TestSerial::init() {
    m_pty = new PtyPair;
    QVERIFY(m_pty->isValid());
    m_tool = new SerialTool;
    m_stateSpy = new QSignalSpy(m_tool, &SerialTool::ready_to_connectState);
    m_tool->addPortName(m_pty->slavePath());
    // Reset on every test, because the data-driven tests change it and the lambda reads it only
    // when a port opens.
    m_baud = 115200;
    m_tool->setBaudRateSource([this] { return m_baud; });
}

void TestSerial::cleanup() {
    // The spy goes before the tool it watches, and the tool before the pty whose slave it may
    // still hold open; the nulls leave nothing dangling for the next init.
    delete m_stateSpy;
    delete m_tool;
    delete m_pty;
    m_stateSpy = nullptr;
    m_tool = nullptr;
    m_pty = nullptr;
}

// One entry per announcement, in order: an open followed by a close gives {Connected,
// Disconnected}.
QList<ConnectionState> TestSerial::states() const {
    QList<ConnectionState> out;
    for (const QList<QVariant>& args : *m_stateSpy)
        out << args.at(0).value<ConnectionState>();
    return out;
}

void TestSerial::addedPortIsListedAfterEnumeration() {
    QSignalSpy fresh(m_tool, &SerialTool::ready_to_portFresh);
    // A port added by hand must survive enumeration: one refresh signal, still last in the list,
    // and listed only once.
    m_tool->findSerialDevices();
    QCOMPARE(fresh.count(), 1);
    const QStringList ports = m_tool->portsList();
    QCOMPARE(ports.last(), m_pty->slavePath());
    QCOMPARE(ports.count(m_pty->slavePath()), 1);
}

void TestSerial::toggleOpensAndClosesOnce() {
    PtyPair other;
    // A second pty is listed, so the test can check that the open goes only to the port it names.
    m_tool->addPortName(other.slavePath());
    // The port lists show the open port as they hear of the new state: its name is known by then.
    QStringList namedAtAnnouncement;
    connect(m_tool, &SerialTool::ready_to_connectState, m_tool,
            [&] { namedAtAnnouncement << m_tool->openPortName(); });
    QCOMPARE(m_tool->openPortName(), QString());
    m_tool->connectSerialPort(other.slavePath());
    QCOMPARE(states(), QList<ConnectionState>{Connected});
    QCOMPARE(m_tool->connectionState(), Connected);
    QCOMPARE(m_tool->openPortName(), other.slavePath());

    // Only the named port opened: the other pty sees the bytes.
    char ping[] = "ping";
    m_tool->writeData(ping, 4);
    QCOMPARE(other.read(4), QByteArray("ping"));
    QCOMPARE(m_pty->read(1, 100), QByteArray());

    // A second open while connected would be a close: the name is not looked at.
    m_tool->connectSerialPort(QStringLiteral("whatever"));
    QCOMPARE(states(), (QList<ConnectionState>{Connected, Disconnected}));
    QCOMPARE(namedAtAnnouncement, (QStringList{other.slavePath(), QString()}));
    m_tool->closeSerialPort();
    // Closing an already closed port announces nothing more.
    QCOMPARE(m_stateSpy->count(), 2);
}

void TestSerial::unknownNameDoesNothing() {
    // A name never added to the list is not opened, not even tried.
    m_tool->connectSerialPort(m_pty->slavePath() + QStringLiteral("x"));
    QCOMPARE(m_stateSpy->count(), 0);
    QCOMPARE(m_tool->connectionState(), Disconnected);
}

void TestSerial::failingOpenAnnouncesNothing() {
    const QString missing = QStringLiteral("/dev/uwb-no-such-port");
    // The path is listed but cannot be opened, so the open fails without any announcement.
    m_tool->addPortName(missing);
    m_tool->connectSerialPort(missing);
    QCOMPARE(m_stateSpy->count(), 0);
    QCOMPARE(m_tool->connectionState(), Disconnected);
    // The link is still usable afterwards.
    m_tool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(states(), QList<ConnectionState>{Connected});
}

void TestSerial::opensAtConsoleBaudRate_data() {
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<int>("speed");
    QTest::newRow("115200") << 115200u << int(B115200);
    QTest::newRow("460800") << 460800u << int(B460800);
}

void TestSerial::opensAtConsoleBaudRate() {
    QFETCH(quint32, baud);
    QFETCH(int, speed);
    m_baud = baud;
    m_tool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(m_tool->connectionState(), Connected);
    // The settings are read through the master fd, which here reports what SerialTool set on the
    // slave: 8 data bits, no parity, one stop bit, no hardware flow control.
    termios tio{};
    QCOMPARE(tcgetattr(m_pty->masterFd(), &tio), 0);
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(int(tio.c_cflag & CSIZE), int(CS8));
    QVERIFY(!(tio.c_cflag & PARENB));
    QVERIFY(!(tio.c_cflag & CSTOPB));
    QVERIFY(!(tio.c_cflag & CRTSCTS));
}

void TestSerial::bytesBothWays_data() {
    QTest::addColumn<quint32>("baud");
    QTest::newRow("115200") << 115200u;
    QTest::newRow("460800") << 460800u;
}

void TestSerial::bytesBothWays() {
    QFETCH(quint32, baud);
    m_baud = baud;
    m_tool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(m_tool->connectionState(), Connected);

    QByteArray fromDevice;
    // Because 7 is odd, i*7+3 wrapped into a char takes every byte value once in each run of 256,
    // starting 3, 10, 17, …, so all 256 values cross the link.
    for (int i = 0; i < 4096; ++i)
        fromDevice.append(char(i * 7 + 3));
    QByteArray received;
    connect(m_tool, &SerialTool::ready_to_readData, this, [&](const QByteArray& d) { received += d; });
    QVERIFY(m_pty->write(fromDevice));
    // Reads come in chunks over several event-loop turns, so the test waits until the whole burst
    // has arrived before comparing.
    QVERIFY(waitFor([&] { return received.size() >= fromDevice.size(); }));
    QCOMPARE(received, fromDevice);

    // Explicit lengths keep the NUL and the 0x1a byte, which a C string would cut off; the frame
    // is 3+200+3 = 206 bytes.
    QByteArray toDevice = QByteArray("*\x1a\x00", 3) + QByteArray(200, '\xee') + QByteArray("\r\n#", 3);
    m_tool->writeData(toDevice.data(), toDevice.size());
    QCOMPARE(m_pty->read(toDevice.size()), toDevice);
}

void TestSerial::chunksConcatenateToTheBurst() {
    m_tool->connectSerialPort(m_pty->slavePath());
    QSignalSpy data(m_tool, &SerialTool::ready_to_readData);
    QVERIFY(m_pty->write("GETVER"));
    // Waiting for the first chunk before writing the second keeps the two writes as separate
    // signals, and their concatenation must equal the whole burst.
    QVERIFY(waitFor([&] { return data.count() == 1; }));
    QVERIFY(m_pty->write("\r\nOK"));
    QVERIFY(waitFor([&] { return data.count() == 2; }));
    QCOMPARE(data.at(0).at(0).toByteArray() + data.at(1).at(0).toByteArray(), QByteArray("GETVER\r\nOK"));
}

void TestSerial::writeWhileClosedIsDropped() {
    char bytes[] = "lost";
    // Bytes written while the link is closed must not be held back and sent once the port opens.
    m_tool->writeData(bytes, 4);
    m_tool->closeSerialPort();
    QCOMPARE(m_stateSpy->count(), 0);
    m_tool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(m_pty->read(1, 100), QByteArray());
}

void TestSerial::farEndClosingEndsTheLink() {
    // The device goes away while the port is open: the link closes itself and says so,
    // and can be opened again afterwards.
    m_tool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(states(), QList<ConnectionState>{Connected});
    // With the master gone, the tool must notice on its own, close, and announce Disconnected as
    // the second state.
    m_pty->closeMaster();
    QVERIFY(waitFor([&] { return m_stateSpy->count() == 2; }));
    QCOMPARE(states(), (QList<ConnectionState>{Connected, Disconnected}));
    QCOMPARE(m_tool->connectionState(), Disconnected);
    QCOMPARE(m_tool->openPortName(), QString());

    // A new pair is needed because the old master is closed.
    PtyPair again;
    m_tool->addPortName(again.slavePath());
    m_tool->connectSerialPort(again.slavePath());
    QCOMPARE(m_tool->connectionState(), Connected);
    QVERIFY(again.write("back"));
    // The spy can start after the write, since data is delivered only while waitFor runs the event
    // loop.
    QSignalSpy data(m_tool, &SerialTool::ready_to_readData);
    QVERIFY(waitFor([&] { return data.count() > 0; }));
}

void TestSerial::portsFromEnvironment_data() {
    QTest::addColumn<QString>("variable"); // %1 and %2 stand for two pseudo-terminals
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("one path") << "%1" << QStringList{"%1"};
    // Empty entries are skipped and a repeated path is listed once, so ":%1::%2:%1:" lists just %1
    // then %2.
    QTest::newRow("two paths, empty entries, a repeat") << ":%1::%2:%1:" << QStringList{"%1", "%2"};
}

// Device paths named in UWB_EXTRA_PORTS (separated as in PATH) are listed after the enumerated
// ports from the start, each once, and open like any listed port.
void TestSerial::portsFromEnvironment() {
    QFETCH(QString, variable);
    QFETCH(QStringList, listed);
    PtyPair first, second;
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("%1"), first.slavePath()).replace(QLatin1String("%2"), second.slavePath());
    };
    for (QString& name : listed)
        name = fill(name);
    // The variable is set only around construction and removed right after, so later tests do not
    // inherit it.
    QVERIFY(qputenv(SerialTool::kExtraPortsVariable, fill(variable).toLocal8Bit()));
    SerialTool tool;
    qunsetenv(SerialTool::kExtraPortsVariable);

    const QStringList ports = tool.portsList();
    // The named paths form the tail of the list, after whatever ports were enumerated.
    QCOMPARE(ports.mid(ports.size() - listed.size()), listed);
    QCOMPARE(ports.count(first.slavePath()), 1);
    // Enumerating again must neither drop nor repeat the paths from the environment.
    tool.findSerialDevices();
    QCOMPARE(tool.portsList(), ports);

    QSignalSpy stateSpy(&tool, &SerialTool::ready_to_connectState);
    tool.connectSerialPort(listed.last());
    QCOMPARE(tool.connectionState(), Connected);
    QCOMPARE(stateSpy.count(), 1);
    // Writes go to the master of whichever pty was opened.
    PtyPair& device = listed.last() == first.slavePath() ? first : second;
    QVERIFY(device.write("hello"));
    QSignalSpy data(&tool, &SerialTool::ready_to_readData);
    QVERIFY(waitFor([&] { return data.count() > 0; }, testsupport::kEventWaitMs));
}

UWB_TEST_MAIN(TestSerial)
#include "tst_serial.moc"
