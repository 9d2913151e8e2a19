// The Serial/Network Assistant and the send service, over a real pseudo-terminal and
// real UDP sockets on 127.0.0.1, with the program's own service client and links.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QtTest>

#include <termios.h>

#include "Console.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "testsupport.h"

using testsupport::PtyPair;
using testsupport::waitFor;

namespace {

// Expected wire bytes for the framed GETVER command with its CR LF. It is also used as input that
// Console_sendData must pass on unchanged, and as the frame sent to a UDP client.
const QByteArray kGetverFrame =
    QByteArray::fromHex("2a1a00eeeeeeeeeeeeeeeedddddddddddddddd02024745545645520d0a1023");
// What the send box puts on the port for GETCFG with auto line end and packaging ticked. It is 31
// bytes long, the count sendBoxEchoShowsTheText reads.
const QByteArray kGetcfgFrame =
    QByteArray::fromHex("2a1a00eeeeeeeeeeeeeeeedddddddddddddddd02024745544346470d0a1323");
// What the send box sends for empty text with packaging on and auto line end off. An empty box
// still produces a frame.
const QByteArray kEmptyFrame = QByteArray::fromHex("2a1200eeeeeeeeeeeeeeeedddddddddddddddd02020023");

// A device on the UDP side.
struct UdpDevice {
    // Binds an ephemeral loopback port, so the server records this socket's own address and port
    // as the sender. A failed QVERIFY here only records the failure and returns from the
    // constructor.
    UdpDevice() { QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0)); }
    // Waits up to timeoutMs for one datagram and returns it. An empty result means nothing
    // arrived, which the tests use to show a send did not go out over UDP. Each call reads only
    // the first pending datagram.
    QByteArray receive(int timeoutMs = testsupport::kEventWaitMs) {
        if (!waitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return QByteArray();
        // Sized from pendingDatagramSize so that one readDatagram call takes the whole datagram.
        QByteArray d(int(socket.pendingDatagramSize()), 0);
        socket.readDatagram(d.data(), d.size());
        return d;
    }
    QUdpSocket socket;
};

} // namespace

// Qt Test fixture. One LocClient, with its serial and network tools, lasts for the whole run,
// while init() gives each test function a fresh Console and pseudo-terminal pair that cleanup()
// removes.
class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsInSerialModeWithSafeDefaults();
    void sendFunctionsPutExactBytes_data();
    void sendFunctionsPutExactBytes();
    void framedPayloadLimit_data();
    void framedPayloadLimit();
    void sendBox_data();
    void sendBox();
    void sendBoxEchoShowsTheText();
    void sendBoxRefusesTextLongerThanAFrame();
    void resendRepeatsUntilUnticked();
    void baudComboAppliesAtNextOpen();
    void transportModeFollowsLastEvent_data();
    void transportModeFollowsLastEvent();
    void sendsFollowTheMode();
    void sendToClientOnlyInNetworkMode();
    void burstIsOneParagraph();
    void reopenedLinkStartsAParagraph_data();
    void reopenedLinkStartsAParagraph();
    void displayFormats_data();
    void displayFormats();
    void steadyStreamIsShownWhileItLasts();
    void emptyDatagramIsAParagraph();
    void floodIsThinnedWithANotice();
    void clientListAndSelection();
    void failedUdpOpenIsShown();
    void invalidUdpPortOpensNothing_data();
    void invalidUdpPortOpensNothing();
    void refusedSenderIsShown();
    void hexText_data();
    void hexText();

private:
    // Finds a Console widget by object name. qFatal ends the run at once when the name is missing,
    // so a renamed widget fails loudly instead of as a null dereference later.
    template <typename T> T* child(const char* name) {
        T* w = m_console->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    void clickCheck(const char* name);
    void openSerial();
    quint16 openUdp();
    QStringList paragraphs() const;

    // Created once in initTestCase and placed in the core registry. Its serial and network tools
    // are the real links every test drives.
    LocClient* m_client = nullptr;
    SerialTool* m_serial = nullptr;
    NetworkTool* m_network = nullptr;
    // Recreated by init() and deleted by cleanup(), so each test starts with default checkboxes
    // and an empty display.
    Console* m_console = nullptr;
    PtyPair* m_pty = nullptr;
};

void TestConsole::initTestCase() {
    // Called before the client is constructed, so the registrations are already in place when its
    // tools are built.
    registerSharedMetaTypes();
    m_client = new LocClient;
    Loc_CoreLayor::registry().locClient = m_client;
    m_serial = m_client->_serialtool;
    m_network = m_client->_networktool;
    // Every later test dereferences both tools without checking them, so a missing one stops the
    // run here.
    QVERIFY(m_serial && m_network);
}

void TestConsole::init() {
    // A new pseudo-terminal per test, so bytes left unread by one test cannot reach the next.
    m_pty = new PtyPair;
    QVERIFY(m_pty->isValid());
    m_console = new Console;
    Loc_CoreLayor::registry().console = m_console;
    m_serial->addPortName(m_pty->slavePath()); // refills the Console's port combo
}

void TestConsole::cleanup() {
    // The links outlive each Console, so an open one is closed here. Otherwise the next test would
    // start Connected, and a UDP open could find its port taken.
    if (m_serial->connectionState() == Connected)
        m_serial->closeSerialPort();
    // Called while connected, this closes the server, the same call the udp-down step in
    // transportModeFollowsLastEvent uses.
    if (m_network->connectionState() == Connected)
        m_network->openNetworkPort(0);
    // Cleared before the delete, so the registry never holds a destroyed Console.
    Loc_CoreLayor::registry().console = nullptr;
    delete m_console;
    m_console = nullptr;
    delete m_pty;
    m_pty = nullptr;
}

void TestConsole::clickCheck(const char* name) {
    auto* box = child<QCheckBox>(name);
    QStyleOptionButton opt;
    opt.initFrom(box);
    // Clicks the centre of the style's own click area rather than the widget centre, so the click
    // lands on the indicator whatever the label width. A real click emits clicked as well as
    // toggled, while setChecked emits only toggled.
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, r.center());
}

void TestConsole::openSerial() {
    auto* ports = child<QComboBox>("comboBox");
    // The slave path was added to the combo by addPortName in init(), so it must be listed.
    const int idx = ports->findText(m_pty->slavePath());
    QVERIFY(idx >= 0);
    ports->setCurrentIndex(idx);
    // Switches to the serial view first, because the connect button is shared by both views.
    m_console->Console_openView(true);
    QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
    // A failing QCOMPARE here returns only from this helper, but the failure is still recorded for
    // the calling test.
    QCOMPARE(m_serial->connectionState(), Connected);
}

quint16 TestConsole::openUdp() {
    m_console->Console_openView(false);
    // The lambda types each candidate port into the field, clicks connect and reports whether the
    // network tool came up Connected. Callers treat a returned 0 as a failed open.
    return testsupport::openOnFreeUdpPort([this](quint16 port) {
        child<QLineEdit>("lineEdit")->setText(QString::number(port));
        QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
        return m_network->connectionState() == Connected;
    });
}

QStringList TestConsole::paragraphs() const {
    const QString text = m_console->findChild<QPlainTextEdit*>("plainTextEdit")->toPlainText();
    // An empty display gives an empty list, not the single empty string that split would return.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void TestConsole::startsInSerialModeWithSafeDefaults() {
    QCOMPARE(m_console->consoleMode(), console_serial);
    QCOMPARE(m_console->m_baudRate, 115200u);
    QCOMPARE(m_console->m_addr64, Q_UINT64_C(0xDDDDDDDDDDDDDDDD));
    QVERIFY(m_console->m_clinet.isEmpty());
    QVERIFY(child<QCheckBox>("checkBox_autoLine")->isChecked());
    for (const char* name : {"checkBox_showHex", "checkBox_showTime", "checkBox_showSend", "checkBox_package",
                             "checkBox_resend"})
        QVERIFY2(!child<QCheckBox>(name)->isChecked(), name);
    QCOMPARE(child<QSpinBox>("spinBox_resendTime")->value(), 1000);
    QVERIFY(child<QComboBox>("comboBox")->findText(m_pty->slavePath()) >= 0);
    // With WA_QuitOnClose cleared, closing the console window does not by itself end the
    // application.
    QVERIFY(!m_console->testAttribute(Qt::WA_QuitOnClose));
}

void TestConsole::sendFunctionsPutExactBytes_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("wire");
    // call picks the Console function under test. "at-new" and "at-old" are Console_sendAtData
    // with its last argument true and false, "transport" is Console_sendTransportData, and
    // anything else is Console_sendData.
    QTest::newRow("text framed") << "at-new" << QByteArray("GETVER\r\n") << kGetverFrame;
    QTest::newRow("text raw") << "at-old" << QByteArray("GETVER\r\n") << QByteArray("GETVER\r\n");
    QTest::newRow("transport") << "transport" << QByteArray::fromHex("030102")
                               << QByteArray::fromHex("2a1500eeeeeeeeeeeeeeeedddddddddddddddd05020301020723");
    // Already-framed input must reach the port byte for byte, so Console_sendData adds no framing.
    QTest::newRow("framed already") << "data" << kGetverFrame << kGetverFrame;
}

void TestConsole::sendFunctionsPutExactBytes() {
    QFETCH(QString, call);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, wire);
    openSerial();
    // Points into input's own buffer, which stays alive for the whole call.
    auto* bytes = reinterpret_cast<uint8_t*>(input.data());
    if (call == "at-new")
        m_console->Console_sendAtData(Cmd_Type_uwb_anccfg, input, true);
    else if (call == "at-old")
        m_console->Console_sendAtData(Cmd_Type_uwb_anccfg, input, false);
    else if (call == "transport")
        m_console->Console_sendTransportData(bytes, input.size());
    else
        m_console->Console_sendData(bytes, input.size());
    // Reads exactly the expected length. A further one-byte read with a short wait must then come
    // back empty, which shows nothing followed the frame.
    QCOMPARE(m_pty->read(wire.size()), wire);
    QCOMPARE(m_pty->read(1, 50), QByteArray());
}

void TestConsole::framedPayloadLimit_data() {
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("sent");
    // 1001 payload bytes become a 1024-byte frame, so framing adds 23 bytes. One more payload byte
    // must send nothing at all, which puts the limit exactly between these rows.
    QTest::newRow("fits: 1001") << 1001 << 1024;
    QTest::newRow("too long: 1002") << 1002 << 0;
}

void TestConsole::framedPayloadLimit() {
    QFETCH(int, payload);
    QFETCH(int, sent);
    openSerial();
    QByteArray data(payload, 'a');
    m_console->Console_sendAtData(Cmd_Type_uwb_anccfg, data, true);
    // The same payload goes through both the AT path and the transport path, so both must keep the
    // same limit.
    m_console->Console_sendTransportData(reinterpret_cast<uint8_t*>(data.data()), data.size());
    // Both frames when they fit, then nothing more; nothing at all when they do not.
    QByteArray wire = sent ? m_pty->read(2 * sent) : QByteArray();
    // This short extra read catches any bytes beyond the expected frames. On the too-long row it
    // is the only read.
    wire += m_pty->read(1, 100);
    QCOMPARE(wire.size(), 2 * sent);
    if (sent) {
        QCOMPARE(wire.mid(1, 2), QByteArray::fromHex("fb03")); // length field 1019
        // Index 1023 is the last byte of the first 1024-byte frame, so the first frame must end
        // exactly there.
        QCOMPARE(wire.at(1023), '#');
    }
}

void TestConsole::sendBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoLine");
    QTest::addColumn<bool>("package");
    QTest::addColumn<QByteArray>("wire");
    // autoLine appends CR LF to the text, whether it is framed or raw. A fresh Console starts with
    // autoLine ticked and packaging unticked.
    QTest::newRow("raw with CR LF") << "GETCFG" << true << false << QByteArray("GETCFG\r\n");
    QTest::newRow("raw without") << "GETCFG" << false << false << QByteArray("GETCFG");
    QTest::newRow("framed") << "GETCFG" << true << true << kGetcfgFrame;
    // With packaging on, even empty text with no line end sends a frame.
    QTest::newRow("framed empty") << "" << false << true << kEmptyFrame;
    // Two characters outside Latin-1 go out as two '?' bytes, not as UTF-8.
    QTest::newRow("outside Latin-1") << QString::fromUtf8("温度") << false << false << QByteArray("??");
}

void TestConsole::sendBox() {
    QFETCH(QString, text);
    QFETCH(bool, autoLine);
    QFETCH(bool, package);
    QFETCH(QByteArray, wire);
    openSerial();
    // Clicks are needed only to move away from the defaults, since each click toggles the box.
    if (!autoLine)
        clickCheck("checkBox_autoLine");
    if (package)
        clickCheck("checkBox_package");
    // Confirms the click took effect, so a missed click cannot surface later as a misleading wire
    // mismatch.
    QCOMPARE(child<QCheckBox>("checkBox_autoLine")->isChecked(), autoLine);
    child<QTextEdit>("textEdit_2")->setPlainText(text);
    QTest::mouseClick(child<QPushButton>("pushButton_send"), Qt::LeftButton);
    QCOMPARE(m_pty->read(wire.size()), wire);
    QCOMPARE(m_pty->read(1, 50), QByteArray());
}

void TestConsole::sendBoxEchoShowsTheText() {
    openSerial();
    // Turns on echo of sent data, hex display and framing. GETCFG still gains its CR LF because
    // auto line end starts ticked.
    clickCheck("checkBox_showSend");
    clickCheck("checkBox_showHex");
    clickCheck("checkBox_package");
    child<QTextEdit>("textEdit_2")->setPlainText("GETCFG");
    QTest::mouseClick(child<QPushButton>("pushButton_send"), Qt::LeftButton);
    // 31 is the length of kGetcfgFrame.
    QCOMPARE(m_pty->read(31), kGetcfgFrame);
    // The echo is the text with its CR LF in upper-case hex, never the frame.
    QCOMPARE(paragraphs(), QStringList{"47 45 54 43 46 47 0D 0A "});
}

void TestConsole::sendBoxRefusesTextLongerThanAFrame() {
    openSerial();
    // Packaging on and auto line end off, so the payload is exactly the 1002 characters, one past
    // the 1001-byte framed limit.
    clickCheck("checkBox_package");
    clickCheck("checkBox_autoLine");
    child<QTextEdit>("textEdit_2")->setPlainText(QString(1002, 'x'));
    QTest::mouseClick(child<QPushButton>("pushButton_send"), Qt::LeftButton);
    // Nothing may reach the port. Instead, one display paragraph must name both the refused length
    // and the limit.
    QCOMPARE(m_pty->read(1, 200), QByteArray());
    const QStringList shown = paragraphs();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("1002") && shown.first().contains("1001"), qPrintable(shown.first()));
}

void TestConsole::resendRepeatsUntilUnticked() {
    openSerial();
    // Auto line end is off, so each send is the single byte R and the number of bytes equals the
    // number of sends.
    clickCheck("checkBox_autoLine");
    child<QTextEdit>("textEdit_2")->setPlainText("R");
    // A 20 ms period keeps three sends short. The period is set before resend is ticked.
    child<QSpinBox>("spinBox_resendTime")->setValue(20);
    clickCheck("checkBox_resend");
    // At least three sends; a loaded machine may let a fourth through before the read.
    const QByteArray sent = m_pty->read(3);
    QVERIFY2(sent.size() >= 3 && sent.count('R') == sent.size(), sent.constData());
    // Unticking must stop the repeats. After draining what was already on its way, no further R
    // may arrive within the short wait.
    clickCheck("checkBox_resend");
    m_pty->read(100, 100); // whatever was already on its way
    QCOMPARE(m_pty->read(1, 150), QByteArray());
}

void TestConsole::baudComboAppliesAtNextOpen() {
    auto* baud = child<QComboBox>("comboBox_2");
    // Picking a rate updates m_baudRate at once, but the port only takes the rate when it is next
    // opened.
    baud->setCurrentIndex(baud->findText("460800"));
    QCOMPARE(m_console->m_baudRate, 460800u);
    openSerial();
    // The line speed is read through the master descriptor after opening, and it must be 460800.
    termios tio{};
    QCOMPARE(tcgetattr(m_pty->masterFd(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B460800));

    // Opening the window shows the rate that the views wrote.
    m_console->m_baudRate = 115200;
    m_console->Console_openView(true);
    QCOMPARE(baud->currentText(), QString("115200"));
    // Index 0 is the serial page; clientListAndSelection expects index 1 in the network view.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
}

void TestConsole::transportModeFollowsLastEvent_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("mode");
    // Each row is a sequence of events and the mode expected afterwards. The latest view switch or
    // link coming up decides the mode, while a link going down leaves it as it was.
    QTest::newRow("serial up after network view") << QStringList{"view-net", "serial-up"} << int(console_serial);
    QTest::newRow("network view after serial up") << QStringList{"serial-up", "view-net"} << int(console_network);
    QTest::newRow("udp up after serial up") << QStringList{"serial-up", "udp-up"} << int(console_network);
    QTest::newRow("serial view while udp up") << QStringList{"udp-up", "view-serial"} << int(console_serial);
    QTest::newRow("udp down keeps network") << QStringList{"serial-up", "udp-up", "udp-down"} << int(console_network);
    QTest::newRow("serial down keeps serial") << QStringList{"udp-up", "serial-up", "serial-down"} << int(console_serial);
}

void TestConsole::transportModeFollowsLastEvent() {
    QFETCH(QStringList, steps);
    QFETCH(int, mode);
    for (const QString& step : steps) {
        if (step == "view-net")
            m_console->Console_openView(false);
        else if (step == "view-serial")
            m_console->Console_openView(true);
        else if (step == "serial-up" || step == "serial-down")
            m_serial->connectSerialPort(m_pty->slavePath());
        else if (step == "udp-up" || step == "udp-down")
            m_network->openNetworkPort(0);
    }
    QCOMPARE(int(m_console->consoleMode()), mode);
}

void TestConsole::sendsFollowTheMode() {
    const quint16 port = openUdp();
    UdpDevice device;
    // The server learns a client only when that client sends. So the device sends first, and the
    // test waits for its address in m_udp_client before selecting it.
    device.socket.writeDatagram("hi", QHostAddress::LocalHost, port);
    QVERIFY(waitFor([&] { return m_network->m_udp_client.contains("127.0.0.1"); }));
    m_console->Console_selectClient("127.0.0.1");

    QByteArray cmd("GETVER\r\n");
    // In network mode a raw AT send goes to the selected client as one datagram.
    m_console->Console_sendAtData(Cmd_Type_uwb_anccfg, cmd, false);
    QCOMPARE(device.receive(), cmd);

    // The serial link comes up while the window is in network mode: sends go to the port.
    m_serial->connectSerialPort(m_pty->slavePath());
    m_console->Console_sendAtData(Cmd_Type_uwb_anccfg, cmd, false);
    QCOMPARE(m_pty->read(cmd.size()), cmd);
    QVERIFY(device.receive(100).isEmpty());
}

void TestConsole::sendToClientOnlyInNetworkMode() {
    const quint16 port = openUdp();
    UdpDevice device;
    device.socket.writeDatagram("hi", QHostAddress::LocalHost, port);
    QVERIFY(waitFor([&] { return m_network->m_udp_client.contains("127.0.0.1"); }));
    openSerial(); // serial mode now, with the port open

    QByteArray frame = kGetverFrame;
    // Sending to a named client while in serial mode goes nowhere: neither the port nor the UDP
    // device receives anything.
    m_console->Console_sendData(reinterpret_cast<uint8_t*>(frame.data()), frame.size(), "127.0.0.1");
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    QVERIFY(device.receive(100).isEmpty());

    // Back in the network view, the same call delivers the frame to the client unchanged.
    m_console->Console_openView(false);
    m_console->Console_sendData(reinterpret_cast<uint8_t*>(frame.data()), frame.size(), "127.0.0.1");
    QCOMPARE(device.receive(), frame);
}

void TestConsole::burstIsOneParagraph() {
    // Three chunks 3 ms apart, as the link hands them on: one paragraph after the third.
    // (No event is processed between them, so a loaded machine cannot split them; the real
    // link's delivery is covered by the other display cases.)
    for (const char* chunk : {"abcde", "fghij", "klmno"}) {
        // Feeds the Console's serial read slot directly, bypassing the port, so only the test sets
        // the gaps between chunks.
        m_console->serial_readData(QByteArray(chunk));
        QTest::qSleep(3);
    }
    // Right after the last chunk nothing is shown yet: a paragraph appears only after the incoming
    // data pauses.
    QVERIFY(paragraphs().isEmpty());
    QVERIFY(waitFor([&] { return !paragraphs().isEmpty(); }));
    // The extra wait shows that no second paragraph appears later.
    QTest::qWait(30);
    QCOMPARE(paragraphs(), QStringList{"abcdefghijklmno"});
}

void TestConsole::reopenedLinkStartsAParagraph_data() {
    QTest::addColumn<bool>("udp");
    QTest::newRow("serial port") << false;
    QTest::newRow("UDP server") << true;
}

// What the device before a close sent is shown apart from what comes after the link opens
// again, however quickly the two follow each other. (No event is processed between them, as in
// a burst.)
void TestConsole::reopenedLinkStartsAParagraph() {
    QFETCH(bool, udp);
    // Hands bytes straight to the Console's read slot for the chosen link, so no event runs
    // between the close, the reopen and the arrivals.
    const auto receive = [&](const QByteArray& bytes) {
        if (udp)
            m_console->network_readData(QStringLiteral("127.0.0.1"), bytes);
        else
            m_console->serial_readData(bytes);
    };
    if (udp)
        QVERIFY(openUdp() != 0);
    else
        openSerial();
    receive("before the close");
    // Closes through the same button and checks the state before reopening, so the reopen is a
    // real new open.
    if (udp) {
        QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
        QCOMPARE(m_network->connectionState(), Disconnected);
        QVERIFY(openUdp() != 0);
    } else {
        QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
        QCOMPARE(m_serial->connectionState(), Disconnected);
        openSerial();
    }
    receive("after the open");
    QVERIFY(waitFor([&] { return paragraphs().join('|').contains("after the open"); }));
    // Without a break at the reopen, the two texts would join into one paragraph, as the chunks in
    // burstIsOneParagraph do.
    QCOMPARE(paragraphs(), (QStringList{"before the close", "after the open"}));
}

void TestConsole::displayFormats_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("text") << QByteArray("OK") << false << false << "^OK$";
    // Received bytes show as lower-case hex pairs, each followed by a space, unlike the upper-case
    // echo of sent text.
    QTest::newRow("hex") << QByteArray::fromHex("00ff") << true << false << "^00 ff $";
    // The time stamp has double colons between fields and milliseconds after a dot, then one space
    // before the data.
    QTest::newRow("hex with time") << QByteArray::fromHex("2a0d") << true << true
                                   << R"(^\d\d::\d\d::\d\d\.\d\d\d 2a 0d $)";
    QTest::newRow("text with time") << QByteArray("OK") << false << true << R"(^\d\d::\d\d::\d\d\.\d\d\d OK$)";
    // A framed reply: its length field has a zero high byte, and the text after it must still show.
    QTest::newRow("text after a zero byte") << QByteArray("*\x1a\x00" "ver 1.0", 10) << false << false
                                            << R"(^\*\x{1a}\x{0}ver 1\.0$)";
}

void TestConsole::displayFormats() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hex);
    QFETCH(bool, time);
    QFETCH(QString, pattern);
    openSerial();
    if (hex)
        clickCheck("checkBox_showHex");
    if (time)
        clickCheck("checkBox_showTime");
    // Written on the master side, so the bytes arrive through the real serial link rather than the
    // read slot.
    QVERIFY(m_pty->write(bytes));
    QVERIFY(waitFor([&] { return !paragraphs().isEmpty(); }));
    const QString shown = paragraphs().first();
    QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
}

void TestConsole::steadyStreamIsShownWhileItLasts() {
    // A device that never pauses for 10 ms: the display must still show what came in,
    // while the stream lasts, and lose nothing. The stream lasts at least half a second, and
    // on a busy machine until something is shown (or the wait runs out on a fault).
    openSerial();
    QByteArray sent;
    bool shownDuringStream = false;
    QElapsedTimer t;
    t.start();
    int i = 0;
    // Runs at least 500 ms and keeps going until something has been shown, but never past
    // kEventWaitMs, so a fault cannot hang the test.
    while ((t.elapsed() < 500 || !shownDuringStream) && t.elapsed() < testsupport::kEventWaitMs) {
        // Each chunk is four copies of one digit cycling 0 to 9; i = 13 gives "3333". Lost or
        // reordered bytes therefore show in the final comparison.
        const QByteArray chunk = QByteArray::number(i++ % 10).repeated(4);
        QVERIFY(m_pty->write(chunk));
        sent += chunk;
        // qWait processes events, so the Console can read and display while the stream goes on.
        QTest::qWait(2);
        shownDuringStream = shownDuringStream || !paragraphs().isEmpty();
    }
    QVERIFY(shownDuringStream);
    // Joined without separators, the paragraphs must rebuild exactly the sent bytes, wherever the
    // display chose to break them.
    QVERIFY(waitFor([&] { return paragraphs().join(QString()).size() == sent.size(); }));
    QCOMPARE(paragraphs().join(QString()).toLatin1(), sent);
}

void TestConsole::emptyDatagramIsAParagraph() {
    // A datagram without bytes is still one arrival: with the time on it shows as a
    // paragraph of its time alone.
    const quint16 port = openUdp();
    clickCheck("checkBox_showTime");
    UdpDevice device;
    // writeDatagram returns 0 for an empty payload, showing the zero-length datagram did leave the
    // socket.
    QCOMPARE(device.socket.writeDatagram(QByteArray(), QHostAddress::LocalHost, port), qint64(0));
    QVERIFY(waitFor([&] { return !paragraphs().isEmpty(); }));
    QTest::qWait(30);
    QCOMPARE(paragraphs().size(), 1);
    const QString shown = paragraphs().first();
    // A time stamp followed by one space and nothing else.
    QVERIFY2(QRegularExpression(R"(^\d\d::\d\d::\d\d\.\d\d\d $)").match(shown).hasMatch(), qPrintable(shown));
}

void TestConsole::floodIsThinnedWithANotice() {
    // A UDP burst far beyond what the display may hold, all waiting in the socket at once
    // (one read batch): the pending bytes never exceed their cap, the display shows the first
    // of them, and a line says how many bytes were not shown, so every byte is accounted for.
    const quint16 port = openUdp();
    int maxPending = 0;
    // Records the largest pendingDisplayBytes value seen at each read signal. With m_console as
    // context, the connection ends when cleanup deletes the Console, so the captured locals are
    // never used after this test.
    connect(m_network, &NetworkTool::ready_to_readData, m_console,
            [&] { maxPending = qMax(maxPending, m_console->pendingDisplayBytes()); });
    UdpDevice device;
    QByteArray sent;
    // Never more datagrams than one read batch, so the whole flood is taken in a single pass. At
    // most 60 datagrams of 1000 bytes each are sent.
    const int datagrams = qMin(60, NetworkTool::ReadBatch);
    for (int i = 0; i < datagrams; ++i) {
        // Each datagram is 1000 copies of one letter, cycling a to z, so shown text can be matched
        // against the start of what was sent.
        const QByteArray d(1000, char('a' + i % 26));
        QCOMPARE(device.socket.writeDatagram(d, QHostAddress::LocalHost, port), qint64(d.size()));
        sent += d;
    }
    // The flood must exceed twice the cap, so thinning has to occur.
    QVERIFY(sent.size() > 2 * Console::MaxPendingBytes);

    QByteArray shown;
    qint64 notShown = 0;
    int notices = 0;
    // Paragraphs made only of lower-case letters count as data. Any other paragraph is a notice,
    // and its first number is the count of bytes left out. For example, if 60000 bytes were sent
    // and 8000 shown, the notices must total 52000.
    const auto account = [&] {
        shown.clear();
        notShown = 0;
        notices = 0;
        const QRegularExpression number(QStringLiteral("(\\d+)"));
        for (const QString& p : paragraphs()) {
            if (QRegularExpression(QStringLiteral("^[a-z]*$")).match(p).hasMatch()) {
                shown += p.toLatin1();
            } else {
                ++notices;
                notShown += number.match(p).captured(1).toLongLong();
            }
        }
        return shown.size() + notShown == sent.size();
    };
    QVERIFY(waitFor(account));
    QVERIFY2(maxPending <= Console::MaxPendingBytes, qPrintable(QString::number(maxPending)));
    QVERIFY(notices >= 1);
    // At most one cap's worth of data can be shown per notice, plus one more.
    QVERIFY(shown.size() <= Console::MaxPendingBytes * (notices + 1));
    // The first cap's worth of shown bytes must be the very start of the flood: early bytes are
    // kept and later ones dropped.
    QVERIFY(sent.startsWith(shown.left(Console::MaxPendingBytes)));

    // Once the flood is over, everything is shown again.
    device.socket.writeDatagram("tail", QHostAddress::LocalHost, port);
    QVERIFY(waitFor([&] { return paragraphs().last() == QLatin1String("tail"); }));
}

void TestConsole::clientListAndSelection() {
    const quint16 port = openUdp();
    QVERIFY(!child<QLineEdit>("lineEdit")->isEnabled());
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    UdpDevice device;
    device.socket.writeDatagram("hi", QHostAddress::LocalHost, port);
    auto* tree = child<QTreeWidget>("treeWidget");
    QVERIFY(waitFor([&] { return tree->topLevelItemCount() == 1; }));
    QTreeWidgetItem* item = tree->topLevelItem(0);
    // The list shows the sender's address and port, while m_clinet keeps only the address.
    QCOMPARE(item->text(0), QString("127.0.0.1:%1").arg(device.socket.localPort()));

    // Shown so the item gets a laid-out rectangle to click on.
    tree->show();
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCOMPARE(m_console->m_clinet, QString("127.0.0.1"));

    // The server closes: the list empties, the chosen client stays.
    QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(m_console->m_clinet, QString("127.0.0.1"));
    QVERIFY(child<QLineEdit>("lineEdit")->isEnabled());
}

void TestConsole::invalidUdpPortOpensNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << QStringLiteral("0");
    // 70000 does not fit in 16 bits, and its low 16 bits (70000 − 65536 = 4464) would be a valid
    // port, which must not be used either.
    QTest::newRow("past 16 bits") << QStringLiteral("70000");
    QTest::newRow("letters") << QStringLiteral("abc");
}

// A mistyped port opens no server (not on some free port, not on the number's low 16 bits) and
// says so; once the server is open, the button closes it whatever the field holds.
void TestConsole::invalidUdpPortOpensNothing() {
    QFETCH(QString, text);
    m_console->Console_openView(false);
    auto* field = child<QLineEdit>("lineEdit");
    field->setText(text);
    QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
    QCOMPARE(m_network->connectionState(), Disconnected);
    // Exactly one message box must appear, and it must quote the text as typed.
    const QStringList shown = testsupport::ViewCase::messageTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(text), qPrintable(shown.first()));
    // The boxes are closed now, so the later empty check sees only messages raised after this
    // point.
    testsupport::ViewCase::closeMessageBoxes();

    QVERIFY(openUdp() != 0);
    QCOMPARE(m_network->connectionState(), Connected);
    // With the server open, the same bad text must simply close it, with no message.
    field->setText(text);
    QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
    QCOMPARE(m_network->connectionState(), Disconnected);
    QVERIFY(testsupport::ViewCase::messageTexts().isEmpty());
}

void TestConsole::failedUdpOpenIsShown() {
    QUdpSocket holder;
    // DontShareAddress on Any keeps the port held by this socket alone, so the Console's bind on
    // it must fail.
    QVERIFY(holder.bind(QHostAddress::Any, 0, QUdpSocket::DontShareAddress));
    m_console->Console_openView(false);
    child<QLineEdit>("lineEdit")->setText(QString::number(holder.localPort()));
    QTest::mouseClick(child<QPushButton>("pushButton_connect"), Qt::LeftButton);
    // Still shown as closed, with the reason in the client list.
    QCOMPARE(m_network->connectionState(), Disconnected);
    QVERIFY(child<QLineEdit>("lineEdit")->isEnabled());
    auto* tree = child<QTreeWidget>("treeWidget");
    // The failure appears as a single tree entry naming the port, where a client would otherwise
    // be listed.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QVERIFY2(tree->topLevelItem(0)->text(0).contains(QString::number(holder.localPort())),
             qPrintable(tree->topLevelItem(0)->text(0)));
    // Clicking the notice picks no client.
    tree->show();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    QVERIFY(m_console->m_clinet.isEmpty());
}

void TestConsole::refusedSenderIsShown() {
    // A full table of senders, one loopback address each (one open socket at a time), then
    // one more: the list gets a line that names the cap.
    const quint16 port = openUdp();
    auto* tree = child<QTreeWidget>("treeWidget");
    const auto sendFrom = [&](int i) {
        QUdpSocket s;
        QVERIFY(s.bind(QHostAddress(QString("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250)), 0));
        // Addressed to the sender's own loopback address on the server port. The socket closes
        // when s leaves scope, so only one is open at a time.
        s.writeDatagram("x", QHostAddress(s.localAddress()), port);
    };
    const int group = 100; // well inside the socket's receive buffer
    // Senders go in groups of 100, and each group must be listed before the next is sent, so the
    // server socket never queues more than one group.
    for (int first = 0; first < NetworkTool::MaxClients; first += group) {
        const int last = qMin(first + group, NetworkTool::MaxClients);
        for (int i = first; i < last; ++i)
            sendFrom(i);
        QVERIFY(waitFor([&] { return tree->topLevelItemCount() == last; }));
    }
    // One sender past the cap gets no client row. Instead, a row naming the cap is appended after
    // the full table.
    sendFrom(NetworkTool::MaxClients);
    QVERIFY(waitFor([&] { return tree->topLevelItemCount() == NetworkTool::MaxClients + 1; }));
    QVERIFY2(tree->topLevelItem(NetworkTool::MaxClients)
                 ->text(0)
                 .contains(QString::number(NetworkTool::MaxClients)),
             qPrintable(tree->topLevelItem(NetworkTool::MaxClients)->text(0)));
}

void TestConsole::hexText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    // Each character becomes two upper-case hex digits and a space, trailing space included. Empty
    // text gives empty text.
    QTest::newRow("one") << "1" << "31 ";
    QTest::newRow("two") << "AB" << "41 42 ";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("line end") << "\r\n" << "0D 0A ";
}

void TestConsole::hexText() {
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(m_console->QString_to_HexQString(text), hex);
}

UWB_TEST_MAIN(TestConsole)
#include "tst_console.moc"
