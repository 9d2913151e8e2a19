// Whole firmware updates against the simulated device: the program's side is the real
// serial or UDP link, the Console's send functions and Upgrade; the device asks for the
// image with each kind of packet request and compares what it got with the .bin file.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Console.h"
#include "DeviceSim.h"
#include "FirmwareImageFile.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "Upgrade.h"
#include "otapath.h"
#include "ServicesFixture.h"
#include "testsupport.h"

using namespace devsim;
using testsupport::waitFor;

Q_DECLARE_METATYPE(devsim::PacketKind)

namespace {

constexpr quint64 kDevice = 0x0102030405060708ull;
// The product whose firmware reset names the device chosen in its network list, and one whose
// reset is addressed to every device behind the chosen client.
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";
const char kKestro[] = "TWR系列:Kestro系列(开发板)";

QByteArray randomImage(int size, uint32_t seed) {
    QByteArray img(size, '\0');
    uint32_t x = seed;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        img[i] = char(x >> 24);
    }
    return img;
}

// A simulated device on a link of its own, playing the device side of an update.
struct SimDevice {
    std::unique_ptr<testsupport::PtyPair> pty; // the serial port's pair, when on the serial link
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<DeviceSim> sim;
    FirmwareUpdateRole* update = nullptr;
};

} // namespace

class TestDevsimUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void updateOverPty_data();
    void updateOverPty();
    void updateOverUdp_data();
    void updateOverUdp();
    void largePacketsOverUdpGetNoAnswer();
    void programPlaysTheDevice();
    void startWithSilentDevice_data();
    void startWithSilentDevice();
    void stopBeforeTheLastPacket_data();
    void stopBeforeTheLastPacket();
    void secondImageMidUpdate_data();
    void secondImageMidUpdate();
    void startForAnotherUdpDevice_data();
    void startForAnotherUdpDevice();
    void hangUpMidUpdateThenAnotherPort();
    void answersGoToTheAskingLink_data();
    void answersGoToTheAskingLink();
    void linkOpenedAgainStartsAnew_data();
    void linkOpenedAgainStartsAnew();
    void cutOffNotes_data();
    void cutOffNotes();
    void manyUdpDevices_data();
    void manyUdpDevices();
    void descriptionFloodFromOneSender();

private:
    void loadAndChoose(const QByteArray& image, dev_type_e kind);
    // Puts a device on a fresh pseudo-terminal that the program opens as its serial port, or on
    // UDP to the program's UDP link (then the UDP product with that device chosen).
    bool attach(SimDevice& device, bool udp, FirmwareOptions options);
    // Attaches the device, shows the window with `image` loaded and presses the start button; waits
    // until the device holds before piece `holdBeforeSn`. Empty then, else why not.
    QString startHeld(SimDevice& device, bool udp, int holdBeforeSn, const QByteArray& image);
    // Shows the window with `bin` loaded, on an update clock that stands still: no update goes
    // quiet, however slow the machine. The options of a device that asks again as devices do (each
    // second, for a minute) and holds before its fourth piece.
    FirmwareOptions prepareUdpUpdates(const QByteArray& bin);
    // Puts a device on UDP from an address of its own, 127.0.0.<10 + index>, as the device
    // kDevice + index, and starts its update as the device does by itself.
    bool startUdpAt(SimDevice& device, int index, const FirmwareOptions& options, bool begin = true);
    // The same device, waiting for a reset request: made known to the UDP link and chosen in the
    // TWR product view's network list, so that the start button's reset goes to it (by its address
    // in the Varn product, to every device behind its client in another).
    bool chooseUdpAt(SimDevice& device, int index, const FirmwareOptions& options,
                     const QString& product = QString::fromUtf8(kVarn));
    // The anchor at `address` behind `client` chosen in the TWR product view's network list, as a
    // click there chooses it, with `product` open.
    void chooseAnchor(const QString& client, quint64 address,
                      const QString& product = QString::fromUtf8(kVarn));
    // Waits until every device has ended its update; the failures, one line each.
    QStringList failuresOf(const std::vector<SimDevice>& devices, const QByteArray& bin);
    bool turnedAwayNoteShown() {
        const auto* note = child<QLabel>("label_full");
        return note && note->isVisible();
    }
    void pressStart() { QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton); }
    QProgressBar* bar() { return child<QProgressBar>("progressBar"); }
    // The note on updates a link's closing cut off, when shown.
    QString closedNote() {
        const auto* note = child<QLabel>("label_closed");
        return note && note->isVisible() ? note->text() : QString();
    }
    template <typename W> W* child(const char* name) { return m_upgrade->findChild<W*>(QLatin1String(name)); }

    testsupport::ServicesFixture* m_services = nullptr;
    LocClient* m_client = nullptr;
    Console* m_console = nullptr;
    Upgrade* m_upgrade = nullptr;
    std::unique_ptr<OtaPath> m_path;
    QObject* m_ctx = nullptr;
};

void TestDevsimUpdate::initTestCase() {
    qRegisterMetaType<ConnectionState>("ConnectionState");
    m_services = new testsupport::ServicesFixture(testsupport::ServicesFixture::Client |
                                                  testsupport::ServicesFixture::ConsoleWindow);
    m_client = m_services->client;
    m_console = m_services->console;
}

void TestDevsimUpdate::cleanupTestCase() {
    delete m_services;
}

void TestDevsimUpdate::init() {
    m_upgrade = new Upgrade;
    Loc_CoreLayor::registry().upgrade = m_upgrade;
    // The view's receive path: serial bytes and datagrams to the decoder and the responders.
    m_path.reset(new OtaPath);
    m_ctx = new QObject;
    connect(m_client->_serialtool, &SerialTool::ready_to_readData, m_ctx,
            [this](QByteArray d) { m_path->serial_readData(d); });
    connect(m_client->_networktool, &NetworkTool::ready_to_readData, m_ctx,
            [this](QString client, QByteArray d) { m_path->network_readData(client, d); });
}

void TestDevsimUpdate::cleanup() {
    delete m_ctx;
    m_ctx = nullptr;
    m_path.reset();
    Loc_CoreLayor::registry().upgrade = nullptr;
    delete m_upgrade;
    m_upgrade = nullptr;
    Upgrade::s_openFileName = nullptr;
    if (m_client->_serialtool->connectionState() == Connected)
        m_client->_serialtool->closeSerialPort();
    if (m_client->_networktool->connectionState() == Connected)
        m_client->_networktool->openNetworkPort(0); // the toggle closes it
    m_client->global_para.app_name.clear();
    m_console->m_addr64 = ADDR_ALL_DEVICES;
    m_console->m_addr64Client.clear();
    m_console->m_clinet.clear();
}

bool TestDevsimUpdate::attach(SimDevice& device, bool udp, FirmwareOptions options) {
    // The device asks again only when an answer is really missing, not when a busy machine
    // answers late.
    options.retryMs = testsupport::kEventWaitMs;
    if (udp) {
        if (m_client->_networktool->connectionState() != Connected)
            m_client->_networktool->openNetworkPort(0);
        auto* link = new UdpLink(m_client->_networktool->localPort());
        device.link.reset(link);
        if (!link->isValid())
            return false;
    } else {
        device.pty.reset(new testsupport::PtyPair);
        if (!device.pty->isValid())
            return false;
        m_client->_serialtool->addPortName(device.pty->slavePath());
        m_client->_serialtool->connectSerialPort(device.pty->slavePath());
        if (m_client->_serialtool->connectionState() != Connected)
            return false;
        device.link.reset(new PtyLink(device.pty->masterFd()));
    }
    device.sim.reset(new DeviceSim(device.link.get(), kDevice));
    device.update = device.sim->addRole(std::make_unique<FirmwareUpdateRole>(options));
    if (!udp)
        return true;
    // The TWR product view's network list: the device chosen there is the one the update is for.
    if (!device.sim->announce() ||
        !waitFor([&] { return m_client->_networktool->m_udp_client.contains(QStringLiteral("127.0.0.1")); }))
        return false;
    chooseAnchor(QStringLiteral("127.0.0.1"), kDevice);
    return true;
}

void TestDevsimUpdate::chooseAnchor(const QString& client, quint64 address, const QString& product) {
    m_client->global_para.app_name = product;
    m_console->m_clinet = client;
    m_console->m_addr64 = address;
    m_console->m_addr64Client = client;
}

QString TestDevsimUpdate::startHeld(SimDevice& device, bool udp, int holdBeforeSn, const QByteArray& image) {
    FirmwareOptions options;
    options.holdBeforeSn = holdBeforeSn;
    if (!attach(device, udp, options))
        return QStringLiteral("the device is not on the link");
    m_upgrade->show();
    loadAndChoose(image, DEVTYPE_UWB);
    pressStart();
    if (waitFor([&] { return device.update->isHeld(); }, testsupport::kLongEventWaitMs))
        return QString();
    const QString failure = device.update->failure();
    return failure.isEmpty() ? QStringLiteral("not held") : failure;
}

FirmwareOptions TestDevsimUpdate::prepareUdpUpdates(const QByteArray& bin) {
    m_upgrade->show();
    loadAndChoose(bin, DEVTYPE_UWB);
    m_upgrade->clockMs = [] { return qint64(1000); };
    FirmwareOptions options;
    options.retryMs = 1000;
    options.maxTries = 60;
    options.holdBeforeSn = 4;
    return options;
}

bool TestDevsimUpdate::chooseUdpAt(SimDevice& device, int index, const FirmwareOptions& options,
                                   const QString& product) {
    const QString client = QStringLiteral("127.0.0.%1").arg(10 + index);
    if (!startUdpAt(device, index, options, false) || !device.sim->announce() ||
        !waitFor([&] { return m_client->_networktool->m_udp_client.contains(client); }))
        return false;
    chooseAnchor(client, kDevice + quint64(index), product);
    return true;
}

bool TestDevsimUpdate::startUdpAt(SimDevice& device, int index, const FirmwareOptions& options, bool begin) {
    if (m_client->_networktool->connectionState() != Connected)
        m_client->_networktool->openNetworkPort(0);
    auto* link = new UdpLink(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + index)),
                             m_client->_networktool->localPort(), QHostAddress(QHostAddress::LocalHost));
    device.link.reset(link);
    if (!link->isValid())
        return false;
    device.sim.reset(new DeviceSim(link, kDevice + quint64(index)));
    device.update = device.sim->addRole(std::make_unique<FirmwareUpdateRole>(options));
    if (begin)
        device.update->begin(*device.sim);
    return true;
}

QStringList TestDevsimUpdate::failuresOf(const std::vector<SimDevice>& devices, const QByteArray& bin) {
    waitFor(
        [&] {
            return std::all_of(devices.begin(), devices.end(), [](const SimDevice& d) {
                return d.update->state() >= FirmwareUpdateRole::Succeeded;
            });
        },
        testsupport::kLongEventWaitMs);
    QStringList failures;
    for (size_t i = 0; i < devices.size(); ++i) {
        const FirmwareUpdateRole* update = devices[i].update;
        if (!update->matches(bin))
            failures << QStringLiteral("device %1: state %2, %3")
                            .arg(i)
                            .arg(update->state())
                            .arg(update->failure());
    }
    return failures;
}

void TestDevsimUpdate::loadAndChoose(const QByteArray& image, dev_type_e kind) {
    testsupport::loadFirmwareImage(m_upgrade, image, QStringLiteral("image.bin"));
    child<QComboBox>("comboBox")->setCurrentIndex(kind);
}

void TestDevsimUpdate::updateOverPty_data() {
    QTest::addColumn<PacketKind>("packets");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("kind");
    QTest::newRow("normal, last piece short") << PacketKind::Normal << 5123 << int(DEVTYPE_UWB);
    QTest::newRow("normal, 255 pieces") << PacketKind::Normal << 255 * 200 << int(DEVTYPE_UWB);
    QTest::newRow("extended") << PacketKind::Extended << 12000 << int(DEVTYPE_UWB);
    QTest::newRow("large") << PacketKind::Large << 70001 << int(DEVTYPE_UWB);
    QTest::newRow("mixed") << PacketKind::Mixed << 9999 << int(DEVTYPE_UWB);
    QTest::newRow("360 product") << PacketKind::Large << 4096 << int(DEVTYPE_CLOUD);
    QTest::newRow("one byte") << PacketKind::Normal << 1 << int(DEVTYPE_UWB);
}

void TestDevsimUpdate::updateOverPty() {
    QFETCH(PacketKind, packets);
    QFETCH(int, size);
    QFETCH(int, kind);
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    m_client->_serialtool->addPortName(pty.slavePath());
    m_client->_serialtool->connectSerialPort(pty.slavePath());
    QCOMPARE(m_client->_serialtool->connectionState(), Connected);

    PtyLink link(pty.masterFd());
    DeviceSim sim(&link, kDevice);
    FirmwareOptions options;
    options.kind = packets;
    options.frameType = uint8_t(Upgrade::frameTypeOf(dev_type_e(kind)));
    // The device asks again only when an answer is really missing, not when a busy machine
    // answers late: no retry means the program answered every request.
    options.retryMs = testsupport::kEventWaitMs;
    FirmwareUpdateRole* update = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));

    const QByteArray bin = randomImage(size, uint32_t(size));
    loadAndChoose(bin, dev_type_e(kind));
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    QVERIFY2(waitFor([&] { return update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs),
             qPrintable(update->failure()));
    QVERIFY2(update->state() == FirmwareUpdateRole::Succeeded, qPrintable(update->failure()));
    QVERIFY(update->matches(bin));
    QCOMPARE(update->resetsSeen(), 1);
    QCOMPARE(update->resetDestination(), ADDR_ALL_DEVICES);
    QCOMPARE(update->retries(), 0);
    // The success report reaches the window.
    QVERIFY(waitFor([&] { return child<QProgressBar>("progressBar")->value() == 100; }));
    QVERIFY(m_upgrade->m_serial_update_timestamp > 0);
}

void TestDevsimUpdate::updateOverUdp_data() {
    QTest::addColumn<PacketKind>("packets");
    QTest::addColumn<int>("size");
    QTest::newRow("normal") << PacketKind::Normal << 3333;
    QTest::newRow("extended") << PacketKind::Extended << 60000;
    QTest::newRow("mixed") << PacketKind::Mixed << 8001;
}

void TestDevsimUpdate::updateOverUdp() {
    QFETCH(PacketKind, packets);
    QFETCH(int, size);
    m_client->_networktool->openNetworkPort(0);
    QCOMPARE(m_client->_networktool->connectionState(), Connected);
    UdpLink link(m_client->_networktool->localPort());
    QVERIFY(link.isValid());
    DeviceSim sim(&link, kDevice);
    FirmwareOptions options;
    options.kind = packets;
    options.retryMs = testsupport::kEventWaitMs; // as over the pseudo-terminal
    FirmwareUpdateRole* update = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));
    QVERIFY(sim.announce());
    QVERIFY(waitFor([&] { return m_client->_networktool->m_udp_client.contains(QStringLiteral("127.0.0.1")); }));

    // The TWR product view's network list: the responder answers the requesting client.
    chooseAnchor(QStringLiteral("127.0.0.1"), kDevice);
    const QByteArray bin = randomImage(size, 77);
    loadAndChoose(bin, DEVTYPE_UWB);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    const bool done = waitFor([&] { return update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs);
    m_client->global_para.app_name.clear();
    m_console->m_addr64 = ADDR_ALL_DEVICES;
    QVERIFY2(done, qPrintable(update->failure()));
    QVERIFY2(update->state() == FirmwareUpdateRole::Succeeded, qPrintable(update->failure()));
    QVERIFY(update->matches(bin));
    QCOMPARE(update->resetDestination(), kDevice);
    QCOMPARE(update->retries(), 0);
    // The network responder leaves the serial time stamp alone.
    QCOMPARE(m_upgrade->m_serial_update_timestamp, qint64(0));
}

void TestDevsimUpdate::largePacketsOverUdpGetNoAnswer() {
    m_client->_networktool->openNetworkPort(0);
    UdpLink link(m_client->_networktool->localPort());
    DeviceSim sim(&link, kDevice);
    FirmwareOptions options;
    options.kind = PacketKind::Large;
    options.retryMs = 100;
    options.maxTries = 3;
    FirmwareUpdateRole* update = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));
    QVERIFY(sim.announce());
    QVERIFY(waitFor([&] { return m_client->_networktool->m_udp_client.contains(QStringLiteral("127.0.0.1")); }));
    m_console->m_clinet = QStringLiteral("127.0.0.1");
    loadAndChoose(randomImage(2048, 5), DEVTYPE_UWB);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return update->state() >= FirmwareUpdateRole::Succeeded; }));
    QCOMPARE(update->state(), FirmwareUpdateRole::Failed);
    // The information request was answered (on a busy machine perhaps only after a retry); the
    // first large request never was.
    QCOMPARE(update->image().size(), 2048);
    QCOMPARE(update->failure(), QStringLiteral("no answer to request 24 01 00 00 02 after 3 tries"));
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
}

// The uwb-devsim program opens a pseudo-terminal of its own and prints its path.
void TestDevsimUpdate::programPlaysTheDevice() {
    const QString program = QStringLiteral(UWB_BINARY_DIR "/bin/uwb-devsim");
    if (!QFileInfo::exists(program))
        QSKIP("uwb-devsim is not built");
    const QByteArray bin = randomImage(4321, 9);
    QFile f(QStringLiteral("device.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bin);
    f.close();

    QProcess sim;
    sim.start(program, {QStringLiteral("--pty"), QStringLiteral("--firmware"), QFileInfo(f).absoluteFilePath(),
                        QStringLiteral("--packets"), QStringLiteral("mixed"), QStringLiteral("--timeout"),
                        QStringLiteral("60")});
    QVERIFY(sim.waitForStarted());
    QVERIFY(waitFor([&] { return sim.canReadLine(); }));
    const QString slave = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY(slave.startsWith(QLatin1String("/dev/")));
    m_client->_serialtool->addPortName(slave);
    m_client->_serialtool->connectSerialPort(slave);
    QCOMPARE(m_client->_serialtool->connectionState(), Connected);

    loadAndChoose(bin, DEVTYPE_UWB);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.state() == QProcess::NotRunning; }, testsupport::kLongEventWaitMs));
    const QByteArray out = sim.readAllStandardOutput();
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sim.exitCode() == 0, out.constData());
    QVERIFY(out.contains("equal to the file"));
}

// Start begins at 0, whatever the bar showed before: a device that never answers leaves it there.
void TestDevsimUpdate::startWithSilentDevice_data() {
    QTest::addColumn<bool>("completeFirst"); // a whole update ran before
    QTest::addColumn<bool>("reopen");        // then the window was closed and opened again
    QTest::addColumn<bool>("anotherImage");  // then another image was loaded
    QTest::newRow("first start") << false << false << false;
    QTest::newRow("after a complete update") << true << false << false;
    QTest::newRow("after a complete update and another image") << true << false << true;
    QTest::newRow("after a complete update, close, reopen and another image") << true << true << true;
}

void TestDevsimUpdate::startWithSilentDevice() {
    QFETCH(bool, completeFirst);
    QFETCH(bool, reopen);
    QFETCH(bool, anotherImage);
    SimDevice device;
    QVERIFY(attach(device, false, FirmwareOptions()));
    m_upgrade->showView();
    const QByteArray first = randomImage(3001, 1);
    loadAndChoose(first, DEVTYPE_UWB);
    if (completeFirst) {
        pressStart();
        QVERIFY(waitFor([&] { return device.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
        QVERIFY2(device.update->matches(first), qPrintable(device.update->failure()));
        // Every frame the device sent has reached the window, its report of success last: the
        // bar shows 100 from the last packet on, and a report still on its way would show it
        // again after the start below.
        QVERIFY(waitFor([&] { return m_path->framesSeen == device.update->requestsSent() + 1; }));
        QCOMPARE(bar()->value(), 100);
    }
    if (reopen) {
        QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
        m_upgrade->showView();
    }
    if (anotherImage)
        loadAndChoose(randomImage(5002, 2), DEVTYPE_UWB);

    device.update->setSilent(true);
    const int resets = device.update->resetsSeen();
    pressStart();
    QVERIFY(waitFor([&] { return device.update->resetsSeen() == resets + 1; }));
    QCOMPARE(bar()->value(), 0);
}


// The bar reaches 100 with the last packet, a shorter one too, and not before: a device that stops
// right before it leaves the bar below 100.
void TestDevsimUpdate::stopBeforeTheLastPacket_data() {
    QTest::addColumn<PacketKind>("packets");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("allPackets"); // the device stops after the last packet, before its report
    QTest::addColumn<int>("bar");
    QTest::newRow("201 bytes") << PacketKind::Normal << 201 << false << 50;
    QTest::newRow("401 bytes") << PacketKind::Normal << 401 << false << 66;
    QTest::newRow("1001 bytes") << PacketKind::Normal << 1001 << false << 83;
    QTest::newRow("12,345 bytes") << PacketKind::Extended << 12345 << false << 98;
    QTest::newRow("12,345 bytes, large packets") << PacketKind::Large << 12345 << false << 96;
    QTest::newRow("12,345 bytes, every packet but no report") << PacketKind::Normal << 12345 << true << 100;
    QTest::newRow("1001 bytes, every large packet but no report") << PacketKind::Large << 1001 << true << 100;
}

void TestDevsimUpdate::stopBeforeTheLastPacket() {
    QFETCH(PacketKind, packets);
    QFETCH(int, size);
    QFETCH(bool, allPackets);
    const int piece = packets == PacketKind::Large ? 512 : 200;
    const int count = (size + piece - 1) / piece;
    FirmwareOptions options;
    options.kind = packets;
    options.holdBeforeSn = allPackets ? count + 1 : count;
    SimDevice device;
    QVERIFY(attach(device, false, options));
    loadAndChoose(randomImage(size, 3), DEVTYPE_UWB);
    pressStart();
    QVERIFY2(waitFor([&] { return device.update->isHeld(); }, testsupport::kLongEventWaitMs),
             qPrintable(device.update->failure()));
    QCOMPARE(device.update->state(), FirmwareUpdateRole::Receiving);
    QTEST(bar()->value(), "bar");
}

// An image loaded while the device fetches packets (after 50 of 100) is not mixed into the update:
// the device assembles the first image whole, and the next start serves the new one. Where the
// second halves of the two images have the same check, a mixture would pass the device's check.
// So too when the device's description request comes again after the load (a late duplicate of
// the datagram, a device that checks again): it is answered as before, from the update's image.
// And when the start button started the device over mid-update before the load: the update it
// began then serves the image it was described, also to its description request after the load.
void TestDevsimUpdate::secondImageMidUpdate_data() {
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("mixturePasses");
    QTest::addColumn<bool>("askedAgain"); // the device's description request comes again after the load
    QTest::addColumn<bool>("startedOver"); // the start button was pressed again before the load
    QTest::newRow("serial") << false << false << false << false;
    QTest::newRow("serial, a mixture would pass the check") << false << true << false << false;
    QTest::newRow("UDP, a mixture would pass the check") << true << true << false << false;
    QTest::newRow("serial, asked again") << false << false << true << false;
    QTest::newRow("serial, asked again, a mixture would pass the check") << false << true << true << false;
    QTest::newRow("UDP, asked again") << true << false << true << false;
    QTest::newRow("UDP, asked again, a mixture would pass the check") << true << true << true << false;
    QTest::newRow("serial, started over, asked again, a mixture would pass the check")
        << false << true << true << true;
    QTest::newRow("UDP, started over, asked again, a mixture would pass the check")
        << true << true << true << true;
}

void TestDevsimUpdate::secondImageMidUpdate() {
    QFETCH(bool, udp);
    QFETCH(bool, mixturePasses);
    QFETCH(bool, askedAgain);
    QFETCH(bool, startedOver);
    const int half = 50 * 200;
    const QByteArray first = randomImage(100 * 200, 4);
    QByteArray second = randomImage(100 * 200, 5);
    const uint8_t firstRest = xorOf(first.constData() + half, half);
    const uint8_t secondRest = xorOf(second.constData() + half, half);
    if (mixturePasses)
        second[half] = char(uint8_t(second[half]) ^ secondRest ^ firstRest);
    const QByteArray mixture = first.left(half) + second.mid(half);
    QCOMPARE(xorOf(mixture.constData(), mixture.size()) == xorOf(first.constData(), first.size()), mixturePasses);

    SimDevice device;
    const QString notHeld = startHeld(device, udp, 51, first);
    QVERIFY2(notHeld.isEmpty(), qPrintable(notHeld));
    QCOMPARE(bar()->value(), 50);
    if (startedOver) {
        pressStart();
        QVERIFY2(waitFor([&] { return device.update->resetsSeen() == 2 && device.update->isHeld(); },
                         testsupport::kLongEventWaitMs),
                 qPrintable(device.update->failure()));
        QCOMPARE(bar()->value(), 50);
    }

    loadAndChoose(second, DEVTYPE_UWB);
    auto* note = child<QLabel>("label_pending");
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("进行中的升级继续使用\"image.bin\", 新加载的固件从下次启动升级时使用"));
    QCOMPARE(bar()->value(), 50);
    // The device takes no notice of the answer to a request it did not wait for.
    const auto infoAnswers = [&] {
        QList<QByteArray> answers;
        for (const ParsedFrame& f : device.sim->received())
            if (f.direct == Cmd_Direct_S_Resp && f.payload.startsWith(char(FirmwareUpdateRole::InfoCmd)))
                answers << f.payload;
        return answers;
    };
    if (askedAgain) {
        QVERIFY(device.sim->sendFrame(Cmd_Type_uwb_Firmware_update,
                                      QByteArray(1, char(FirmwareUpdateRole::InfoCmd))));
        QVERIFY(waitFor([&] { return infoAnswers().size() == (startedOver ? 3 : 2); }));
    }
    device.update->resume();
    QVERIFY(waitFor([&] { return device.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
    QVERIFY2(device.update->state() == FirmwareUpdateRole::Succeeded, qPrintable(device.update->failure()));
    QVERIFY2(device.update->matches(first),
             device.update->image() == mixture ? "the device assembled a mixture" : "");
    if (askedAgain)
        QCOMPARE(infoAnswers().last(), infoAnswers().first());
    // The note goes with the device's success report, which may come after the last piece.
    QVERIFY(waitFor([&] { return bar()->value() == 100 && !note->isVisible(); }));

    // The next start serves the image loaded meanwhile.
    pressStart();
    QVERIFY(waitFor([&] { return device.update->isHeld(); }, testsupport::kLongEventWaitMs));
    QVERIFY(!note->isVisible());
    device.update->resume();
    QVERIFY(waitFor([&] { return device.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
    QVERIFY2(device.update->matches(second), qPrintable(device.update->failure()));
    QCOMPARE(device.update->retries(), 0);
}

// Two anchors on UDP: the first fetches image A and holds after 39 of its 100 pieces; the user
// loads B, chooses the second anchor and presses the start button. The reset reaches the second
// only, and only its update starts over (with B): the first, which then asks for the description
// again (a late duplicate, a device that checks again), goes on with A to its end. Where B's rest
// has the check of A's, a mixture would pass the device's check. So too where the reset is
// addressed to every device: it goes through the second anchor's client alone, and reaches no
// device behind another.
void TestDevsimUpdate::startForAnotherUdpDevice_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("mixturePasses");
    const QString varn = QString::fromUtf8(kVarn);
    const QString kestro = QString::fromUtf8(kKestro);
    QTest::newRow("another image") << varn << false;
    QTest::newRow("another image, a mixture would pass the check") << varn << true;
    QTest::newRow("reset to every device behind the client, a mixture would pass the check")
        << kestro << true;
}

void TestDevsimUpdate::startForAnotherUdpDevice() {
    QFETCH(QString, product);
    QFETCH(bool, mixturePasses);
    const bool byAddress = product == QString::fromUtf8(kVarn);
    const int held = 39 * 200;
    const QByteArray first = randomImage(100 * 200, 10);
    QByteArray second = randomImage(100 * 200, 11);
    const uint8_t firstRest = xorOf(first.constData() + held, first.size() - held);
    const uint8_t secondRest = xorOf(second.constData() + held, second.size() - held);
    if (mixturePasses)
        second[held] = char(uint8_t(second[held]) ^ secondRest ^ firstRest);
    const QByteArray mixture = first.left(held) + second.mid(held);
    QCOMPARE(xorOf(mixture.constData(), mixture.size()) == xorOf(first.constData(), first.size()), mixturePasses);

    FirmwareOptions options = prepareUdpUpdates(first);
    options.holdBeforeSn = 40;
    std::vector<SimDevice> sims(2);
    SimDevice& d1 = sims[0];
    SimDevice& d2 = sims[1];
    QVERIFY(chooseUdpAt(d1, 0, options, product));
    pressStart();
    QVERIFY2(waitFor([&] { return d1.update->isHeld(); }, testsupport::kLongEventWaitMs),
             qPrintable(d1.update->failure()));

    loadAndChoose(second, DEVTYPE_UWB);
    options.holdBeforeSn = 0;
    QVERIFY(chooseUdpAt(d2, 1, options, product));
    pressStart();
    QVERIFY(waitFor([&] { return d2.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
    QVERIFY2(d2.update->matches(second), qPrintable(d2.update->failure()));
    QCOMPARE(d2.update->resetDestination(), byAddress ? kDevice + 1 : ADDR_ALL_DEVICES);
    QCOMPARE(d1.update->resetsSeen(), 1);

    // The first device asks for the description again; it takes no notice of the answer.
    const auto infoAnswers = [&] {
        QList<QByteArray> answers;
        for (const ParsedFrame& f : d1.sim->received())
            if (f.direct == Cmd_Direct_S_Resp && f.payload.startsWith(char(FirmwareUpdateRole::InfoCmd)))
                answers << f.payload;
        return answers;
    };
    QVERIFY(d1.sim->sendFrame(Cmd_Type_uwb_Firmware_update, QByteArray(1, char(FirmwareUpdateRole::InfoCmd))));
    QVERIFY(waitFor([&] { return infoAnswers().size() == 2; }));

    d1.update->resume();
    QVERIFY(waitFor([&] { return d1.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
    QVERIFY2(d1.update->matches(first), d1.update->image() == mixture ? "the device assembled a mixture"
                                                                       : qPrintable(d1.update->failure()));
    // Described again as at its start.
    QCOMPARE(infoAnswers().last(), infoAnswers().first());
    QVERIFY(waitFor([&] { return bar()->value() == 100 && !child<QLabel>("label_pending")->isVisible(); }));
}

// A device that hangs up mid-update closes the port; an update on another port then completes.
void TestDevsimUpdate::hangUpMidUpdateThenAnotherPort() {
    FirmwareOptions options;
    options.holdBeforeSn = 10;
    SimDevice gone;
    QVERIFY(attach(gone, false, options));
    const QByteArray image = randomImage(5000, 6);
    loadAndChoose(image, DEVTYPE_UWB);
    pressStart();
    QVERIFY(waitFor([&] { return gone.update->isHeld(); }, testsupport::kLongEventWaitMs));
    gone.sim.reset();
    gone.link.reset();
    gone.pty->closeMaster();
    QVERIFY(waitFor([&] { return m_client->_serialtool->connectionState() == Disconnected; }));

    SimDevice other;
    QVERIFY(attach(other, false, FirmwareOptions()));
    pressStart();
    QVERIFY(waitFor([&] { return other.update->state() >= FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs));
    QVERIFY2(other.update->matches(image), qPrintable(other.update->failure()));
    QCOMPARE(other.update->retries(), 0);
    QVERIFY(waitFor([&] { return bar()->value() == 100; }));
}

// Once its link is closed, the device that was on it is gone: an update cut off by the serial port
// or the UDP server closing is over, and the window shows it as at a failure (the bar at 0, no note
// of an update still serving its image) and says that the closing cut it off. A device that asks once the
// link is open again (on the same port, from the same address) is another one: its update serves the image
// loaded since, from its first piece to its end. The serial port and the UDP server both open: the console
// sends on the one opened last. A device that updates by itself on the other link still gets every answer,
// whole.
void TestDevsimUpdate::answersGoToTheAskingLink_data() {
    QTest::addColumn<bool>("udp"); // the updating device is on UDP; the serial port opened after
    QTest::newRow("serial device, the UDP server opened after the port") << false;
    QTest::newRow("UDP device, the serial port opened after the server") << true;
}

void TestDevsimUpdate::answersGoToTheAskingLink() {
    QFETCH(bool, udp);
    const QByteArray bin = randomImage(30 * 200 + 11, 21);
    m_upgrade->show();
    loadAndChoose(bin, DEVTYPE_UWB);
    FirmwareOptions options;
    options.retryMs = testsupport::kEventWaitMs;
    SimDevice device;
    testsupport::PtyPair other;
    QVERIFY(other.isValid());
    if (udp) {
        QVERIFY(startUdpAt(device, 0, options, false));
        m_client->_serialtool->addPortName(other.slavePath());
        m_client->_serialtool->connectSerialPort(other.slavePath());
        QCOMPARE(m_client->_serialtool->connectionState(), Connected);
        QCOMPARE(m_console->consoleMode(), console_serial);
    } else {
        QVERIFY(attach(device, false, options));
        m_client->_networktool->openNetworkPort(0);
        QCOMPARE(m_client->_networktool->connectionState(), Connected);
        QCOMPARE(m_console->consoleMode(), console_network);
    }
    device.update->begin(*device.sim);
    QVERIFY(waitFor([&] { return device.update->state() >= FirmwareUpdateRole::Succeeded; },
                    testsupport::kLongEventWaitMs));
    QVERIFY2(device.update->matches(bin), qPrintable(device.update->failure()));
    QCOMPARE(device.update->retries(), 0);
}

void TestDevsimUpdate::linkOpenedAgainStartsAnew_data() {
    QTest::addColumn<bool>("udp");
    QTest::newRow("serial port") << false;
    QTest::newRow("UDP server") << true;
}

void TestDevsimUpdate::linkOpenedAgainStartsAnew() {
    QFETCH(bool, udp);
    const QByteArray first = randomImage(100 * 200, 12);
    const QByteArray second = randomImage(90 * 200 + 7, 13);
    SimDevice cut;
    const QString notHeld = startHeld(cut, udp, 40, first);
    QVERIFY2(notHeld.isEmpty(), qPrintable(notHeld));
    QCOMPARE(bar()->value(), 39);

    if (udp)
        m_client->_networktool->openNetworkPort(0); // the toggle closes it
    else
        m_client->_serialtool->closeSerialPort();
    cut.sim.reset();
    cut.link.reset();
    QCOMPARE(bar()->value(), 0);
    auto* closedNote = child<QLabel>("label_closed");
    QVERIFY(closedNote->isVisible());
    QCOMPARE(closedNote->text(), udp ? QStringLiteral("网络已关闭, 进行中的升级已中断")
                                     : QStringLiteral("串口已关闭, 进行中的升级已中断"));
    loadAndChoose(second, DEVTYPE_UWB);
    QVERIFY(!child<QLabel>("label_pending")->isVisible());
    QCOMPARE(bar()->value(), 0);

    // A device with the same address asks by itself: on the UDP server opened again, from the same
    // client, or on the same serial port opened again.
    SimDevice next;
    FirmwareOptions options;
    if (udp) {
        QVERIFY(attach(next, true, options));
    } else {
        m_client->_serialtool->connectSerialPort(cut.pty->slavePath());
        QCOMPARE(m_client->_serialtool->connectionState(), Connected);
        options.retryMs = testsupport::kEventWaitMs;
        next.link.reset(new PtyLink(cut.pty->masterFd()));
        next.sim.reset(new DeviceSim(next.link.get(), kDevice));
        next.update = next.sim->addRole(std::make_unique<FirmwareUpdateRole>(options));
    }
    next.update->begin(*next.sim);
    QVERIFY(waitFor([&] { return next.update->state() >= FirmwareUpdateRole::Succeeded; },
                    testsupport::kLongEventWaitMs));
    QVERIFY2(next.update->matches(second), next.update->image().size() == first.size()
                                               ? "the device got the image of the update cut off"
                                               : qPrintable(next.update->failure()));
    QVERIFY(waitFor([&] { return bar()->value() == 100; }));
    // The update under way is the new one: the closing is no longer the news.
    QVERIFY(!closedNote->isVisible());
}

// The note on updates cut off by their link's closing, with simulated devices doing what devices
// do: each begins its update by itself and holds after its first piece (a "whole" one once it has
// every piece, before its report); a link is closed and opened again (the UDP server on its port);
// the devices go on and ask in vain, then give up after their five tries with a failure report.
// The note names a client once and at most three of them, only the last closing's devices, and
// stays through the device's failure report until "硬件升级" or the window's closing.
//
// A device is "serial" or "udp N", from 127.0.0.N (devices of the same N are anchors behind one
// client); "whole" holds it with every piece. Device i has the address kDevice + i. The steps:
//   start i…      the devices begin their updates by themselves (again, for one that began before)
//                 and hold
//   close L       the serial port, the UDP server (closed and opened again) or the window
//   ask i…        the held devices go on; waits until the program has read each one's request
//   succeed i     the device held with every piece goes on; waits for its success report
//   fail i        the device asking in vain runs out of tries; waits for its failure report
//   press i       "硬件升级" with device i chosen
//   note T        the note below the bar reads T (nothing shown: empty)
void TestDevsimUpdate::cutOffNotes_data() {
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("steps");
    const QString serialClosed = QStringLiteral("串口已关闭, 进行中的升级已中断");
    const QString udpClosed = QStringLiteral("网络已关闭, 进行中的升级已中断");
    const QString serialAsked = QStringLiteral("串口设备的升级已随串口关闭中断, 它请求的升级包不再应答, 请重新启动升级");
    const auto udpAsked = [](const char* clients) {
        return QStringLiteral("基站%1的升级已随网络关闭中断, 它请求的升级包不再应答, 请重新启动升级")
            .arg(QString::fromUtf8(clients));
    };
    const auto note = [](const QString& text) { return QStringLiteral("note ") + text; };

    const std::pair<const char*, const char*> ends[] = {{"press 0", "硬件升级"}, {"close window", "the window closed"}};
    for (const auto& [end, named] : ends) {
        QTest::addRow("serial, failure report, then %s", named)
            << QStringList{"serial"}
            << QStringList{"start 0", "close serial", note(serialClosed), "ask 0", note(serialAsked),
                           "fail 0", note(serialAsked), end, note(QString())};
        QTest::addRow("UDP, failure report, then %s", named)
            << QStringList{"udp 10"}
            << QStringList{"start 0", "close udp", note(udpClosed), "ask 0", note(udpAsked("127.0.0.10")),
                           "fail 0", note(udpAsked("127.0.0.10")), end, note(QString())};
    }
    QTest::newRow("four clients asking: three named")
        << QStringList{"udp 10", "udp 11", "udp 12", "udp 13"}
        << QStringList{"start 0 1 2 3", "close udp", "ask 0 1 2 3",
                       note(udpAsked("127.0.0.10, 127.0.0.11, 127.0.0.12, …"))};
    QTest::newRow("two anchors behind one client: named once")
        << QStringList{"udp 10", "udp 10"}
        << QStringList{"start 0 1", "close udp", "ask 0 1", note(udpAsked("127.0.0.10"))};
    QTest::newRow("of two anchors, one reports its success")
        << QStringList{"udp 10 whole", "udp 11"}
        << QStringList{"start 0 1", "close udp", "succeed 0", note(udpClosed), "ask 1",
                       note(udpAsked("127.0.0.11"))};
    QTest::newRow("both links closed, the serial device starts again")
        << QStringList{"serial", "udp 10"}
        << QStringList{"start 0 1", "close serial", "close udp", "ask 0",
                       note(serialAsked + QLatin1Char('\n') + udpClosed), "start 0", note(udpClosed)};
    QTest::newRow("both links closed, both asked, the serial device starts again")
        << QStringList{"serial", "udp 10"}
        << QStringList{"start 0 1", "close serial", "close udp", "ask 0 1",
                       note(serialAsked + QLatin1Char('\n') + udpAsked("127.0.0.10")), "start 0",
                       note(udpAsked("127.0.0.10"))};
    QTest::newRow("a second closing")
        << QStringList{"udp 10", "udp 11", "udp 12"}
        << QStringList{"start 0 1", "close udp", "ask 0 1", note(udpAsked("127.0.0.10, 127.0.0.11")), "start 2",
                       "close udp", note(udpClosed), "ask 2", note(udpAsked("127.0.0.12"))};
}

void TestDevsimUpdate::cutOffNotes() {
    QFETCH(QStringList, devices);
    QFETCH(QStringList, steps);
    // Three pieces: a device holds after the first, or with all three.
    const QByteArray bin = randomImage(2 * 200 + 150, 14);
    m_upgrade->show();
    loadAndChoose(bin, DEVTYPE_UWB);

    // The firmware frames the program has read, by the device's address: their commands.
    QHash<quint64, QByteArray> heard;
    FrameReader serialFrames;
    QHash<QString, FrameReader> datagramFrames;
    const auto hear = [&heard](const QList<ParsedFrame>& frames) {
        for (const ParsedFrame& f : frames)
            if (f.type == Cmd_Type_uwb_Firmware_update && !f.payload.isEmpty())
                heard[f.src] += f.payload[0];
    };
    // Connected after the receive path: when a frame gets here, the window has handled it.
    QObject hearing;
    connect(m_client->_serialtool, &SerialTool::ready_to_readData, &hearing,
            [&](QByteArray d) { hear(serialFrames.feed(d)); });
    connect(m_client->_networktool, &NetworkTool::ready_to_readData, &hearing,
            [&](QString client, QByteArray d) { hear(datagramFrames[client].feed(d)); });

    std::unique_ptr<testsupport::PtyPair> pty;
    std::map<QString, std::unique_ptr<UdpLink>> udpLinks;
    std::unique_ptr<PtyLink> serialLink;
    std::vector<std::unique_ptr<DeviceSim>> sims;
    std::vector<FirmwareUpdateRole*> updates;
    QStringList clients; // empty for the serial device
    for (const QString& device : devices) {
        const QStringList words = device.split(QLatin1Char(' '));
        DeviceLink* link = nullptr;
        if (words[0] == QLatin1String("serial")) {
            pty.reset(new testsupport::PtyPair);
            QVERIFY(pty->isValid());
            m_client->_serialtool->addPortName(pty->slavePath());
            m_client->_serialtool->connectSerialPort(pty->slavePath());
            QCOMPARE(m_client->_serialtool->connectionState(), Connected);
            serialLink.reset(new PtyLink(pty->masterFd()));
            link = serialLink.get();
            clients << QString();
        } else {
            if (m_client->_networktool->connectionState() != Connected)
                m_client->_networktool->openNetworkPort(0);
            QCOMPARE(m_client->_networktool->connectionState(), Connected);
            const QString client = QStringLiteral("127.0.0.") + words[1];
            std::unique_ptr<UdpLink>& udp = udpLinks[client];
            if (!udp)
                udp.reset(new UdpLink(QHostAddress(client), m_client->_networktool->localPort(),
                                      QHostAddress(QHostAddress::LocalHost)));
            QVERIFY2(udp->isValid(), qPrintable(client));
            link = udp.get();
            clients << client;
        }
        FirmwareOptions options;
        options.holdBeforeSn = words.contains(QLatin1String("whole")) ? 4 : 2;
        sims.push_back(std::make_unique<DeviceSim>(link, kDevice + sims.size()));
        updates.push_back(sims.back()->addRole(std::make_unique<FirmwareUpdateRole>(options)));
    }
    const auto heardOf = [&](int i) { return heard.value(kDevice + quint64(i)); };

    for (const QString& step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        QList<int> which;
        for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            which << word.toInt();
        const auto failures = [&] {
            QStringList out;
            for (const int i : which)
                out << QStringLiteral("device %1: %2").arg(i).arg(updates[size_t(i)]->failure());
            return QStringLiteral("%1 (%2)").arg(step, out.join(QStringLiteral("; ")));
        };
        if (verb == QLatin1String("start")) {
            for (const int i : which)
                updates[size_t(i)]->begin(*sims[size_t(i)]);
            QVERIFY2(waitFor([&] { return std::all_of(which.begin(), which.end(), [&](int i) {
                                       return updates[size_t(i)]->isHeld();
                                   }); },
                             testsupport::kLongEventWaitMs),
                     qPrintable(failures()));
        } else if (step == QLatin1String("close serial")) {
            m_client->_serialtool->closeSerialPort();
            QCOMPARE(m_client->_serialtool->connectionState(), Disconnected);
            m_client->_serialtool->connectSerialPort(pty->slavePath());
            QCOMPARE(m_client->_serialtool->connectionState(), Connected);
        } else if (step == QLatin1String("close udp")) {
            NetworkTool* server = m_client->_networktool;
            const quint16 port = server->localPort();
            server->openNetworkPort(port); // the toggle closes it
            QCOMPARE(server->connectionState(), Disconnected);
            server->openNetworkPort(port);
            QCOMPARE(server->localPort(), port);
        } else if (step == QLatin1String("close window")) {
            QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
            m_upgrade->show();
        } else if (verb == QLatin1String("ask") || verb == QLatin1String("succeed")) {
            QList<int> before;
            for (const int i : which) {
                before << heardOf(i).size();
                updates[size_t(i)]->resume();
            }
            const char report = char(FirmwareUpdateRole::SuccessCmd);
            QVERIFY2(waitFor([&] {
                         for (int k = 0; k < which.size(); ++k)
                             if (verb == QLatin1String("ask") ? heardOf(which[k]).size() <= before[k]
                                                              : !heardOf(which[k]).contains(report))
                                 return false;
                         return true;
                     }),
                     qPrintable(failures()));
        } else if (verb == QLatin1String("fail")) {
            QVERIFY2(waitFor([&] { return heardOf(which[0]).contains(char(FirmwareUpdateRole::FaultCmd)); }),
                     qPrintable(failures()));
        } else if (verb == QLatin1String("press")) {
            const QString client = clients[which[0]];
            if (!client.isEmpty())
                chooseAnchor(client, kDevice + quint64(which[0]));
            pressStart();
        } else if (verb == QLatin1String("note")) {
            QVERIFY2(closedNote() == rest, qPrintable(QStringLiteral("%1 | shown: %2").arg(step, closedNote())));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
}

// More devices than updates are followed at once, each on UDP from an address of its own: the
// first 64 hold mid-update (their places taken, none idle), then the others ask. They are turned
// away, and the window says so, until an update has ended; no update under way is dropped, and
// every device ends with the image whole.
void TestDevsimUpdate::manyUdpDevices_data() {
    QTest::addColumn<int>("devices");
    QTest::newRow("64, every place taken") << 64;
    QTest::newRow("65") << 65;
    QTest::newRow("70") << 70;
}

void TestDevsimUpdate::manyUdpDevices() {
    QFETCH(int, devices);
    const QByteArray bin = randomImage(2000, 8);
    const FirmwareOptions held = prepareUdpUpdates(bin);
    FirmwareOptions newcomer = held;
    newcomer.holdBeforeSn = 0;

    std::vector<SimDevice> sims(static_cast<size_t>(devices));
    for (int i = 0; i < Upgrade::MaxUpdates; ++i)
        QVERIFY(startUdpAt(sims[size_t(i)], i, held));
    const auto heldCount = [&] {
        return std::count_if(sims.begin(), sims.begin() + Upgrade::MaxUpdates,
                             [](const SimDevice& d) { return d.update->isHeld(); });
    };
    QVERIFY2(waitFor([&] { return heldCount() == Upgrade::MaxUpdates; }, testsupport::kLongEventWaitMs),
             qPrintable(QStringLiteral("%1 held").arg(heldCount())));

    const int newcomers = devices - Upgrade::MaxUpdates;
    for (int i = Upgrade::MaxUpdates; i < devices; ++i)
        QVERIFY(startUdpAt(sims[size_t(i)], i, newcomer));
    // Until the held updates go on, a newcomer either got its description or was turned away.
    const auto described = [&] {
        return int(std::count_if(sims.begin() + Upgrade::MaxUpdates, sims.end(),
                                 [](const SimDevice& d) { return !d.update->image().isEmpty(); }));
    };
    QVERIFY(waitFor([&] { return described() == newcomers || (newcomers > 0 && turnedAwayNoteShown()); }));
    const int describedWhileFull = described();
    const bool told = turnedAwayNoteShown();
    if (told)
        QCOMPARE(child<QLabel>("label_full")->text(),
                 QStringLiteral("已有64台设备在升级, 新设备的升级请求未应答, 请稍后再启动升级"));

    for (int i = 0; i < Upgrade::MaxUpdates; ++i)
        sims[size_t(i)].update->resume();
    const QStringList failures = failuresOf(sims, bin);
    QVERIFY2(failures.isEmpty(),
             qPrintable(QString::number(failures.size()) + QStringLiteral(" of ") + QString::number(devices) +
                        QStringLiteral(" failed: ") + failures.join(QStringLiteral("; "))));
    QCOMPARE(describedWhileFull, 0);
    QCOMPARE(told, newcomers > 0);
    // The last newcomer's place made the note go.
    QVERIFY(!turnedAwayNoteShown());
    QVERIFY(waitFor([&] { return bar()->value() == 100; }));
}

// One sender names many device addresses in description requests (a device gone wrong, a forged
// stream) while two updates are under way: the requests take the free places and no more (the
// others are turned away, and the window says so); both updates go on to their end.
void TestDevsimUpdate::descriptionFloodFromOneSender() {
    const QByteArray bin = randomImage(2000, 9);
    const FirmwareOptions held = prepareUdpUpdates(bin);
    std::vector<SimDevice> sims(2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(startUdpAt(sims[size_t(i)], i, held));
    QVERIFY(waitFor([&] { return sims[0].update->isHeld() && sims[1].update->isHeld(); },
                    testsupport::kLongEventWaitMs));

    const int named = 100;
    UdpLink flood(QHostAddress(QStringLiteral("127.0.0.200")), m_client->_networktool->localPort(),
                  QHostAddress(QHostAddress::LocalHost));
    QVERIFY(flood.isValid());
    FrameReader reader;
    int answers = 0;
    connect(&flood, &DeviceLink::received, &flood,
            [&](QByteArray bytes) { answers += reader.feed(bytes).size(); });
    for (int i = 0; i < named; ++i)
        QVERIFY(
            flood.send(deviceFrame(Cmd_Type_uwb_Firmware_update, 0xf00000 + quint64(i), QByteArray(1, 3))));
    const int freePlaces = Upgrade::MaxUpdates - 2;
    QVERIFY(waitFor([&] { return answers == named || (answers == freePlaces && turnedAwayNoteShown()); }));
    const int answered = answers;
    const bool told = turnedAwayNoteShown();

    sims[0].update->resume();
    sims[1].update->resume();
    const QStringList failures = failuresOf(sims, bin);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    QCOMPARE(answered, freePlaces);
    QVERIFY(told);
    QVERIFY(waitFor([&] { return bar()->value() == 100; }));
}

UWB_TEST_MAIN(TestDevsimUpdate)
#include "tst_devsim_update.moc"
