// The link panel of the views' top bar on real links: the serial row against a pseudo-terminal
// that the serial link opens by path, the UDP row against a server on a local port that a
// socket on 127.0.0.1 talks to. Buttons are clicked as the user would.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include "Console.h"
#include "LinkPanel.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "testsupport.h"

using testsupport::PtyPair;
using testsupport::waitFor;

namespace {

QImage imageOf(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

bool showsIcon(const QPushButton* button, const char* path) {
    const QImage shown = imageOf(button->icon());
    return !shown.isNull() && shown == imageOf(QIcon(QString::fromLatin1(path)));
}

// Whether the UDP link hands on a datagram that a device on 127.0.0.1 sends to `port`, as that
// device's.
bool linkHears(NetworkTool* udp, quint16 port, const QByteArray& bytes) {
    QSignalSpy received(udp, &NetworkTool::ready_to_readData);
    QUdpSocket device;
    return device.bind(QHostAddress(QHostAddress::LocalHost), 0) &&
           device.writeDatagram(bytes, QHostAddress::LocalHost, port) == bytes.size() &&
           waitFor([&] { return received.count() > 0; }) &&
           received.first().at(0).toString() == QLatin1String("127.0.0.1") &&
           received.first().at(1).toByteArray() == bytes;
}

QStringList itemsOf(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

class TestLinkPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serialRowOpensAndClosesThePort();
    void portListFollowsEveryEnumeration();
    void portThatFailsToOpenLeavesTheRow();
    void udpRowOpensAndClosesTheServer();
    void refusedSenderShownInTheView_data();
    void refusedSenderShownInTheView();
    void udpRowRefusesAnInvalidPort_data();
    void udpRowRefusesAnInvalidPort();
    void consoleButtonsChooseTheTransport();
    void onlyTheAttachedLinkReachesThePanel();
    void attachingTwiceConnectsOnce();
    void oneServerOnePort_data();
    void oneServerOnePort();
    void buttonIconsMadeOnce_data();
    void buttonIconsMadeOnce();

private:
    void buildTopBar();
    QList<ConnectionState> shownStates(const QSignalSpy& spy) const;

    testsupport::ServicesFixture* m_services = nullptr;
    PtyPair* m_pty = nullptr;
    QWidget* m_bar = nullptr;
    LinkPanel::Widgets m_w;
    LinkPanel* m_panel = nullptr;
};

void TestLinkPanel::initTestCase() {
    qRegisterMetaType<ConnectionState>("ConnectionState");
}

void TestLinkPanel::init() {
    m_services = new testsupport::ServicesFixture(testsupport::ServicesFixture::Client |
                                                  testsupport::ServicesFixture::ConsoleWindow);
    m_pty = new PtyPair;
    QVERIFY(m_pty->isValid());
    m_services->client->_serialtool->addPortName(m_pty->slavePath());
    buildTopBar();
    m_panel = new LinkPanel(m_w, m_bar);
    m_bar->show();
    QVERIFY(testsupport::waitExposed(m_bar));
}

void TestLinkPanel::cleanup() {
    delete m_bar; // the panel goes with it
    m_bar = nullptr;
    m_panel = nullptr;
    m_w = LinkPanel::Widgets();
    delete m_services; // closes the links
    m_services = nullptr;
    delete m_pty;
    m_pty = nullptr;
}

// The two rows of a view's top bar as the forms build them: both buttons start with the
// start icon, the UDP port field holds 8080.
void TestLinkPanel::buildTopBar() {
    m_bar = new QWidget;
    auto* layout = new QHBoxLayout(m_bar);
    auto* serialFrame = new QFrame(m_bar);
    auto* serialRow = new QHBoxLayout(serialFrame);
    m_w.serialConsole = new QPushButton(serialFrame);
    m_w.portCombo = new QComboBox(serialFrame);
    m_w.serialConnect = new QPushButton(serialFrame);
    serialRow->addWidget(m_w.serialConsole);
    serialRow->addWidget(m_w.portCombo);
    serialRow->addWidget(m_w.serialConnect);
    auto* networkFrame = new QFrame(m_bar);
    auto* networkRow = new QHBoxLayout(networkFrame);
    m_w.udpConsole = new QPushButton(networkFrame);
    m_w.udpPort = new QLineEdit(QStringLiteral("8080"), networkFrame);
    m_w.udpOpen = new QPushButton(networkFrame);
    networkRow->addWidget(m_w.udpConsole);
    networkRow->addWidget(m_w.udpPort);
    networkRow->addWidget(m_w.udpOpen);
    m_w.serialFrame = serialFrame;
    m_w.networkFrame = networkFrame;
    m_w.linkKind = new QLineEdit(m_bar);
    m_w.linkKind->setEnabled(false);
    layout->addWidget(serialFrame);
    layout->addWidget(networkFrame);
    layout->addWidget(m_w.linkKind);
    m_w.serialConnect->setIcon(QIcon(QStringLiteral(":/pic/start.png")));
    m_w.udpOpen->setIcon(QIcon(QStringLiteral(":/pic/start.png")));
}

QList<ConnectionState> TestLinkPanel::shownStates(const QSignalSpy& spy) const {
    QList<ConnectionState> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).value<ConnectionState>();
    return out;
}

void TestLinkPanel::serialRowOpensAndClosesThePort() {
    SerialTool* serial = m_services->client->_serialtool;
    QCOMPARE(m_w.serialConsole->toolTip(), QStringLiteral("串口工具"));
    QCOMPARE(m_w.serialConnect->toolTip(), QStringLiteral("串口连接"));

    m_panel->attachSerial();
    QCOMPARE(m_w.linkKind->text(), QStringLiteral("TTL通信"));
    QVERIFY(m_w.serialFrame->isVisible());
    QVERIFY(!m_w.networkFrame->isVisible());
    // The enumeration at attach time filled the list.
    QCOMPARE(itemsOf(m_w.portCombo), serial->portsList());
    QVERIFY(itemsOf(m_w.portCombo).contains(m_pty->slavePath()));

    // What the panel shows is in place when a view hears of the new state.
    bool iconShownFirst = false;
    connect(m_panel, &LinkPanel::serialStateShown, this, [&](ConnectionState s) {
        iconShownFirst = showsIcon(m_w.serialConnect, s == Connected ? ":/pic/stop.png" : ":/pic/start.png") &&
                         m_w.portCombo->isEnabled() == (s != Connected);
    });
    QSignalSpy shown(m_panel, &LinkPanel::serialStateShown);

    m_w.portCombo->setCurrentIndex(m_w.portCombo->findText(m_pty->slavePath()));
    QTest::mouseClick(m_w.serialConnect, Qt::LeftButton);
    QVERIFY(waitFor([&] { return serial->connectionState() == Connected; }));
    QVERIFY(showsIcon(m_w.serialConnect, ":/pic/stop.png"));
    QVERIFY(!m_w.portCombo->isEnabled());
    QVERIFY(iconShownFirst);
    // The port that opened is the pseudo-terminal: the device side hears what the link writes.
    char ping[] = "ping\r\n";
    serial->writeData(ping, 6);
    QCOMPARE(m_pty->read(6), QByteArray("ping\r\n"));

    QTest::mouseClick(m_w.serialConnect, Qt::LeftButton);
    QVERIFY(waitFor([&] { return serial->connectionState() == Disconnected; }));
    QVERIFY(showsIcon(m_w.serialConnect, ":/pic/start.png"));
    QVERIFY(m_w.portCombo->isEnabled());
    QVERIFY(iconShownFirst);
    QCOMPARE(shownStates(shown), (QList<ConnectionState>{Connected, Disconnected}));
}

void TestLinkPanel::portListFollowsEveryEnumeration() {
    SerialTool* serial = m_services->client->_serialtool;
    m_panel->attachSerial();
    const int before = m_w.portCombo->count();

    // A port found later (a search from the Console, say) refills the list in the link's order.
    PtyPair second;
    QVERIFY(second.isValid());
    serial->addPortName(second.slavePath());
    QCOMPARE(m_w.portCombo->count(), before + 1);
    QCOMPARE(itemsOf(m_w.portCombo), serial->portsList());
    QCOMPARE(itemsOf(m_w.portCombo).last(), second.slavePath());

    // A second enumeration does not add the names again.
    serial->findSerialDevices();
    QCOMPARE(itemsOf(m_w.portCombo), serial->portsList());
    QCOMPARE(itemsOf(m_w.portCombo).count(second.slavePath()), 1);

    // The newly listed port is the one a click opens.
    m_w.portCombo->setCurrentIndex(m_w.portCombo->findText(second.slavePath()));
    QTest::mouseClick(m_w.serialConnect, Qt::LeftButton);
    QVERIFY(waitFor([&] { return serial->connectionState() == Connected; }));
    char ping[] = "x";
    serial->writeData(ping, 1);
    QCOMPARE(second.read(1), QByteArray("x"));
    QCOMPARE(m_pty->read(1, 100), QByteArray());
}

void TestLinkPanel::portThatFailsToOpenLeavesTheRow() {
    SerialTool* serial = m_services->client->_serialtool;
    const QString missing = QStringLiteral("/dev/uwb-no-such-port");
    serial->addPortName(missing);
    m_panel->attachSerial();
    QSignalSpy shown(m_panel, &LinkPanel::serialStateShown);

    m_w.portCombo->setCurrentIndex(m_w.portCombo->findText(missing));
    QCOMPARE(m_w.portCombo->currentText(), missing);
    QTest::mouseClick(m_w.serialConnect, Qt::LeftButton);
    QCOMPARE(serial->connectionState(), Disconnected);
    QCOMPARE(shown.count(), 0);
    QVERIFY(showsIcon(m_w.serialConnect, ":/pic/start.png"));
    QVERIFY(m_w.portCombo->isEnabled());

    // An empty list names no port: the click does nothing either.
    m_w.portCombo->clear();
    QTest::mouseClick(m_w.serialConnect, Qt::LeftButton);
    QCOMPARE(serial->connectionState(), Disconnected);
    QCOMPARE(shown.count(), 0);
}

void TestLinkPanel::udpRowOpensAndClosesTheServer() {
    NetworkTool* udp = m_services->client->_networktool;
    m_panel->attachNetwork();
    QCOMPARE(m_w.linkKind->text(), QStringLiteral("网络通信"));
    QVERIFY(!m_w.serialFrame->isVisible());
    QVERIFY(m_w.networkFrame->isVisible());
    QSignalSpy shown(m_panel, &LinkPanel::networkStateShown);

    const quint16 port = testsupport::openOnFreeUdpPort([&](quint16 p) {
        m_w.udpPort->setText(QString::number(p));
        QTest::mouseClick(m_w.udpOpen, Qt::LeftButton);
        return udp->connectionState() == Connected;
    });
    QVERIFY(port != 0);
    QCOMPARE(udp->localPort(), port);
    QVERIFY(showsIcon(m_w.udpOpen, ":/pic/stop.png"));
    QVERIFY(!m_w.udpPort->isEnabled());

    // The server is really there: a datagram from 127.0.0.1 reaches the link.
    QVERIFY(linkHears(udp, port, "hello"));

    QTest::mouseClick(m_w.udpOpen, Qt::LeftButton);
    QVERIFY(waitFor([&] { return udp->connectionState() == Disconnected; }));
    QCOMPARE(udp->localPort(), quint16(0));
    QVERIFY(showsIcon(m_w.udpOpen, ":/pic/start.png"));
    QVERIFY(m_w.udpPort->isEnabled());
    QCOMPARE(shownStates(shown), (QList<ConnectionState>{Connected, Disconnected}));
}

void TestLinkPanel::refusedSenderShownInTheView_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Chinese") << "Chinese" << QStringLiteral("客户端已满(4096个)，拒绝10.1.2.3");
    QTest::newRow("English") << "English" << QStringLiteral("Client table full (4096), refused 10.1.2.3");
}

// The UDP link's table is full (the link's own test fills it): the view's link line names the
// sender it turned away.
void TestLinkPanel::refusedSenderShownInTheView() {
    QFETCH(QString, language);
    QFETCH(QString, shown);
    m_services->client->global_para.language = language;
    m_panel->attachNetwork();
    NetworkTool* udp = m_services->client->_networktool;
    emit udp->clientRefused(QStringLiteral("10.1.2.3"), 4096);
    QCOMPARE(m_w.linkKind->text(), shown);
    QCOMPARE(m_w.linkKind->toolTip(), shown);

    // Opening the server starts an empty table, and closing it forgets the refusals: the line
    // names the link again either way.
    QVERIFY(testsupport::openOnFreeUdpPort([&](quint16 port) {
        m_w.udpPort->setText(QString::number(port));
        m_panel->toggleUdp();
        return udp->connectionState() == Connected;
    }));
    QCOMPARE(m_w.linkKind->text(), QStringLiteral("网络通信"));
    QCOMPARE(m_w.linkKind->toolTip(), QString());
    emit udp->clientRefused(QStringLiteral("10.1.2.3"), 4096);
    QCOMPARE(m_w.linkKind->text(), shown);
    m_panel->toggleUdp();
    QCOMPARE(udp->connectionState(), Disconnected);
    QCOMPARE(m_w.linkKind->text(), QStringLiteral("网络通信"));
    QCOMPARE(m_w.linkKind->toolTip(), QString());

    // Switching the view to serial leaves no refusal behind either.
    emit udp->clientRefused(QStringLiteral("10.1.2.4"), 4096);
    m_panel->attachSerial();
    QCOMPARE(m_w.linkKind->text(), QStringLiteral("TTL通信"));
    QCOMPARE(m_w.linkKind->toolTip(), QString());
}

void TestLinkPanel::udpRowRefusesAnInvalidPort_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("past 16 bits") << QStringLiteral("70000");
    QTest::newRow("letters") << QStringLiteral("port");
}

// A port the user mistyped opens nothing (no server on port 0 or on the number's low 16 bits)
// and says so; the field stays as typed to be mended.
void TestLinkPanel::udpRowRefusesAnInvalidPort() {
    QFETCH(QString, text);
    NetworkTool* udp = m_services->client->_networktool;
    m_panel->attachNetwork();
    m_w.udpPort->setText(text);
    QVERIFY(testsupport::ViewCase::messageTexts().isEmpty());
    QTest::mouseClick(m_w.udpOpen, Qt::LeftButton);
    QCOMPARE(udp->connectionState(), Disconnected);
    QVERIFY(m_w.udpPort->isEnabled());
    QCOMPARE(m_w.udpPort->text(), text);
    const QStringList shown = testsupport::ViewCase::messageTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("65535")), qPrintable(shown.first()));
    testsupport::ViewCase::closeMessageBoxes();
}

void TestLinkPanel::consoleButtonsChooseTheTransport() {
    Console* console = m_services->console;
    QTest::mouseClick(m_w.udpConsole, Qt::LeftButton);
    QVERIFY(console->isVisible());
    QCOMPARE(console->consoleMode(), console_network);
    QTest::mouseClick(m_w.serialConsole, Qt::LeftButton);
    QCOMPARE(console->consoleMode(), console_serial);
    console->hide();
}

void TestLinkPanel::onlyTheAttachedLinkReachesThePanel() {
    SerialTool* serial = m_services->client->_serialtool;
    NetworkTool* udp = m_services->client->_networktool;

    // A UDP view: the serial link opened elsewhere (from the Console) does not touch the serial row.
    m_panel->attachNetwork();
    const int listed = m_w.portCombo->count();
    serial->findSerialDevices();
    serial->connectSerialPort(m_pty->slavePath());
    QCOMPARE(serial->connectionState(), Connected);
    QVERIFY(showsIcon(m_w.serialConnect, ":/pic/start.png"));
    QVERIFY(m_w.portCombo->isEnabled());
    QCOMPARE(m_w.portCombo->count(), listed);
    serial->connectSerialPort(QString());

    // A serial view: the UDP server opened elsewhere does not touch the UDP row.
    delete m_panel;
    m_panel = new LinkPanel(m_w, m_bar);
    m_panel->attachSerial();
    udp->openNetworkPort(0);
    QCOMPARE(udp->connectionState(), Connected);
    QVERIFY(showsIcon(m_w.udpOpen, ":/pic/start.png"));
    QVERIFY(m_w.udpPort->isEnabled());
    udp->openNetworkPort(0);
}

void TestLinkPanel::attachingTwiceConnectsOnce() {
    SerialTool* serial = m_services->client->_serialtool;
    NetworkTool* udp = m_services->client->_networktool;
    m_panel->attachSerial();
    m_panel->attachSerial();
    m_panel->attachNetwork();
    m_panel->attachNetwork();
    QSignalSpy serialShown(m_panel, &LinkPanel::serialStateShown);
    QSignalSpy udpShown(m_panel, &LinkPanel::networkStateShown);
    serial->connectSerialPort(m_pty->slavePath());
    udp->openNetworkPort(0);
    QCOMPARE(serialShown.count(), 1);
    QCOMPARE(udpShown.count(), 1);
    serial->connectSerialPort(QString());
    udp->openNetworkPort(0);
}

// The UDP server opened from one window on a port of its own (not the other's 8080): both windows
// show the port it listens on, so that a stop and start in the other opens it there again, and
// the anchors sending to that port are still heard.
void TestLinkPanel::oneServerOnePort_data() {
    QTest::addColumn<bool>("openedInView");    // else typed and opened in the Serial/Network Assistant
    QTest::addColumn<bool>("restartedInView"); // the window whose button stops and starts it then
    QTest::newRow("opened from the view, stopped and started in the assistant") << true << false;
    QTest::newRow("typed in the assistant, stopped and started in the view") << false << true;
}

void TestLinkPanel::oneServerOnePort() {
    QFETCH(bool, openedInView);
    QFETCH(bool, restartedInView);
    NetworkTool* udp = m_services->client->_networktool;
    Console* console = m_services->console;
    m_panel->attachNetwork();
    console->Console_openView(false);
    auto* consolePort = console->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    auto* consoleButton = console->findChild<QPushButton*>(QStringLiteral("pushButton_connect"));
    QVERIFY(consolePort && consoleButton);
    QCOMPARE(consolePort->text(), QStringLiteral("8080"));
    QCOMPARE(m_w.udpPort->text(), QStringLiteral("8080"));

    const quint16 port = testsupport::openOnFreeUdpPort([&](quint16 p) {
        (openedInView ? m_w.udpPort : consolePort)->setText(QString::number(p));
        QTest::mouseClick(openedInView ? m_w.udpOpen : consoleButton, Qt::LeftButton);
        return udp->connectionState() == Connected;
    });
    QVERIFY(port != 0 && port != 8080);
    QCOMPARE(m_w.udpPort->text(), QString::number(port));
    QCOMPARE(consolePort->text(), QString::number(port));

    QPushButton* restart = restartedInView ? m_w.udpOpen : consoleButton;
    QTest::mouseClick(restart, Qt::LeftButton);
    QCOMPARE(udp->connectionState(), Disconnected);
    QVERIFY(m_w.udpPort->isEnabled() && consolePort->isEnabled());
    QTest::mouseClick(restart, Qt::LeftButton);
    QCOMPARE(udp->connectionState(), Connected);
    QCOMPARE(udp->localPort(), port);
    QCOMPARE(m_w.udpPort->text(), QString::number(port));
    QCOMPARE(consolePort->text(), QString::number(port));
    QVERIFY(!m_w.udpPort->isEnabled() && !consolePort->isEnabled());

    // An anchor still sending where the server listened before is heard.
    QVERIFY(linkHears(udp, port, "pos"));
    console->hide();
}

// The start and stop icons of the link buttons are made once for the run: each close and reopen
// shows the same icon again (the same cache key, so Qt caches its pixmaps once), in the view's row
// and on the Serial/Network Assistant's connect button alike.
void TestLinkPanel::buttonIconsMadeOnce_data() {
    QTest::addColumn<bool>("udp");
    QTest::newRow("UDP row") << true;
    QTest::newRow("serial row") << false;
}

void TestLinkPanel::buttonIconsMadeOnce() {
    QFETCH(bool, udp);
    NetworkTool* network = m_services->client->_networktool;
    SerialTool* serial = m_services->client->_serialtool;
    if (udp) {
        m_panel->attachNetwork();
        m_services->console->Console_openView(false);
    } else {
        m_panel->attachSerial();
        m_w.portCombo->setCurrentIndex(m_w.portCombo->findText(m_pty->slavePath()));
    }
    QPushButton* button = udp ? m_w.udpOpen : m_w.serialConnect;
    auto* consoleButton = m_services->console->findChild<QPushButton*>(QStringLiteral("pushButton_connect"));
    QVERIFY(consoleButton);
    auto state = [&] { return udp ? network->connectionState() : serial->connectionState(); };

    QHash<int, qint64> shown; // the icon's cache key per state, from the first cycle
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (ConnectionState next : {Connected, Disconnected}) {
            if (udp && next == Connected)
                network->openNetworkPort(0); // on a port the system picks
            else
                QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(state(), next);
            QVERIFY(showsIcon(button, next == Connected ? ":/pic/stop.png" : ":/pic/start.png"));
            const qint64 key = button->icon().cacheKey();
            QCOMPARE(consoleButton->icon().cacheKey(), key);
            if (cycle == 0)
                shown.insert(next, key);
            QCOMPARE(key, shown.value(next));
        }
    }
    QVERIFY(shown.value(Connected) != shown.value(Disconnected));
    m_services->console->hide();
}

UWB_TEST_MAIN(TestLinkPanel)
#include "tst_linkpanel.moc"
