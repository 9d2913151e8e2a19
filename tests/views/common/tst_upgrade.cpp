// The firmware update window and its two responders, on real links: the serial responder's
// answers are read from the device side of a pseudo-terminal, the network responder's from a
// UDP socket on 127.0.0.1 that the UDP link knows as a client.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <QUdpSocket>
#include <QtTest>

#include "CMessageBox.h"
#include "Console.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "Upgrade.h"
#include "ProductView.h"
#include "otapath.h"
#include "ServicesFixture.h"
#include "testsupport.h"

using devsim::FrameReader;
using devsim::ParsedFrame;
using testsupport::waitFor;

namespace {

constexpr quint64 kDevice = 0x1122334455667788ull;
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";

// Bytes of a test image; the last byte is chosen so that the XOR of all is `check` (when >= 0).
QByteArray makeImage(int size, int check = -1) {
    QByteArray img(size, '\0');
    for (int i = 0; i < size; ++i)
        img[i] = char((i * 31 + 7) ^ (i >> 8));
    if (check >= 0 && size > 0) {
        img[size - 1] = 0;
        img[size - 1] = char(devsim::xorOf(img.constData(), size) ^ uint8_t(check));
    }
    return img;
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The image description the information answer carries.
QByteArray described(const QByteArray& image) {
    const int n = image.size();
    QByteArray out = hex("03") + char(n ? 1 : 0) + char(devsim::xorOf(image.constData(), n)) + '\0';
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xff);
    return out;
}

} // namespace

// A product view of the shared kit alone: the TWR decoder, the new protocol, nothing of its own.
class KitView : public ProductView {
public:
    KitView()
        : ProductView({QStringLiteral(" kit"), "twr", ProcessTwr_readData, 0, QStringLiteral("./config/kit/BasePara_Config.xml")},
                      nullptr) {
        setUpThinWindow();
    }
};

class TestUpgrade : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonsLeaveRoomAroundTheirText_data();
    void buttonsLeaveRoomAroundTheirText();
    void loadShowsCheckAndSize_data();
    void loadShowsCheckAndSize();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void imagesPastTheProtocolRefused_data();
    void imagesPastTheProtocolRefused();
    void imageNotReadWholeRefused_data();
    void imageNotReadWholeRefused();
    void infoAnswerIsTheWireFixture();
    void answers_data();
    void answers();
    void largePacketsFoldIntoDeviceCheck();
    void imageLoadedMidUpdate_data();
    void imageLoadedMidUpdate();
    void updateEndedThenAnotherImage_data();
    void updateEndedThenAnotherImage();
    void closedLinkEndsItsUpdates_data();
    void closedLinkEndsItsUpdates();
    void cutOffNoteGoes_data();
    void cutOffNoteGoes();
    void updateTableOrder_data();
    void updateTableOrder();
    void turnedAwayNoteGoesWithTheLastUpdate_data();
    void turnedAwayNoteGoesWithTheLastUpdate();
    void reportsMoveTheBar();
    void gateDropsSilently_data();
    void gateDropsSilently();
    void timestampFollowsSerialRequestsOnly();
    void resetRequest_data();
    void resetRequest();
    void resetThatReachesNoDevice_data();
    void resetThatReachesNoDevice();
    void showViewPicksKindAndLink_data();
    void showViewPicksKindAndLink();
    void replayedRequestsAreNotAnswered();

private:
    void useSerial(bool serial);
    // Closes the serial port or the UDP server; opens it again (the server on the same port, the
    // UDP device known to it again).
    void closeLink(bool udp);
    void reopenLink(bool udp);
    void load(const QByteArray& image, const QString& name = QStringLiteral("fw.bin"));
    // The file button, with `path` chosen in its dialog.
    void choose(const QString& path);
    void firstImageStays();
    // The interface in English: the program's English translations installed, as at a start in
    // English.
    void useEnglish();
    // The title and text of each message box shown, taken off the screen.
    static QStringList takeMessages();
    QList<ParsedFrame> serialFrames(int expect, int timeoutMs);
    QList<ParsedFrame> udpFrames(int timeoutMs);
    // One request of `device` (the serial responder's when network is false) and the payload of
    // its answer; empty when none came (waited for briefly where none is expected).
    QByteArray ask(bool network, quint64 device, const char* request, bool answered = true);
    // The start button, and its reset request taken off the link.
    void pressStart(bool network);
    bool pendingNoteShown() const {
        return m_upgrade->findChild<QLabel*>(QStringLiteral("label_pending"))->isVisible();
    }
    // The note on updates a link's closing cut off, when shown.
    QString closedNote() const {
        const auto* note = m_upgrade->findChild<QLabel*>(QStringLiteral("label_closed"));
        return note && note->isVisible() ? note->text() : QString();
    }
    // The note on a device turned away, when shown.
    QString fullNote() const {
        const auto* note = m_upgrade->findChild<QLabel*>(QStringLiteral("label_full"));
        return note && note->isVisible() ? note->text() : QString();
    }
    template <typename W> W* child(const char* name) { return m_upgrade->findChild<W*>(QLatin1String(name)); }

    testsupport::ServicesFixture* m_services = nullptr;
    LocClient* m_client = nullptr;
    Console* m_console = nullptr;
    Upgrade* m_upgrade = nullptr;
    testsupport::PtyPair* m_pty = nullptr;
    QUdpSocket* m_udp = nullptr;
    QString m_udpKey;
    quint16 m_serverPort = 0; // where the UDP server is opened again after a case closed it
    QTranslator m_english;
    QString m_language; // the interface's language a case starts with
};

void TestUpgrade::initTestCase() {
    qRegisterMetaType<ConnectionState>("ConnectionState");
    m_services = new testsupport::ServicesFixture(testsupport::ServicesFixture::Client |
                                                  testsupport::ServicesFixture::ConsoleWindow);
    m_client = m_services->client;
    m_console = m_services->console;
    m_language = m_client->global_para.language;

    m_pty = new testsupport::PtyPair;
    QVERIFY(m_pty->isValid());
    m_client->_serialtool->addPortName(m_pty->slavePath());
    m_client->_serialtool->connectSerialPort(m_pty->slavePath());
    QCOMPARE(m_client->_serialtool->connectionState(), Connected);

    // The UDP link learns the device from its first datagram.
    m_client->_networktool->openNetworkPort(0);
    QCOMPARE(m_client->_networktool->connectionState(), Connected);
    m_udp = new QUdpSocket;
    QVERIFY(m_udp->bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_udp->writeDatagram(QByteArray("hello"), QHostAddress(QHostAddress::LocalHost),
                         m_client->_networktool->localPort());
    QVERIFY(waitFor([&] { return !m_client->_networktool->m_udp_client.isEmpty(); }));
    m_udpKey = m_client->_networktool->m_udp_client.firstKey();
    m_serverPort = m_client->_networktool->localPort();
    QCOMPARE(m_udpKey, QStringLiteral("127.0.0.1"));
}

void TestUpgrade::cleanupTestCase() {
    delete m_udp;
    delete m_services;
    delete m_pty;
}

void TestUpgrade::init() {
    m_upgrade = new Upgrade;
    Loc_CoreLayor::registry().upgrade = m_upgrade;
    m_client->global_para.app_name.clear();
    useSerial(true);
    m_pty->read(1 << 20, 20); // nothing left over from an earlier case
}

void TestUpgrade::cleanup() {
    QCoreApplication::removeTranslator(&m_english);
    m_client->global_para.language = m_language;
    Loc_CoreLayor::registry().upgrade = nullptr;
    delete m_upgrade;
    m_upgrade = nullptr;
    Upgrade::s_openFileName = nullptr;
}

void TestUpgrade::useSerial(bool serial) {
    // Showing the Console in a mode makes that mode the transport of every send.
    m_console->Console_openView(serial);
    m_console->hide();
}

void TestUpgrade::load(const QByteArray& image, const QString& name) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    choose(QFileInfo(name).absoluteFilePath());
}

void TestUpgrade::choose(const QString& path) {
    Upgrade::s_openFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QTest::mouseClick(child<QToolButton>("toolButton"), Qt::LeftButton);
}

// The image of 1000 bytes with check 5a, loaded first, is still shown and still answers.
void TestUpgrade::firstImageStays() {
    QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("fw.bin"));
    QCOMPARE(child<QLineEdit>("lineEdit_3")->text(), QStringLiteral("005a"));
    uint8_t req[] = {3};
    m_upgrade->processOTAData(req, 1, 16);
    const QList<ParsedFrame> frames = serialFrames(1, testsupport::kEventWaitMs);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].payload, hex("03015a00e8030000"));
}

void TestUpgrade::useEnglish() {
    QVERIFY(m_english.load(QStringLiteral(UWB_QM_DIR "/en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_english));
}

QStringList TestUpgrade::takeMessages() {
    QStringList shown;
    for (CMessageBox* box : testsupport::ViewCase::messageBoxes())
        if (box->isVisible())
            shown << box->findChild<QLabel*>(QStringLiteral("label_4"))->text()
                  << box->findChild<QLabel*>(QStringLiteral("label_5"))->text();
    testsupport::ViewCase::closeMessageBoxes();
    return shown;
}

// Frames the program sent to the device: waits for `expect` of them, or (expect 0) for the
// whole time, to see that nothing comes.
QList<ParsedFrame> TestUpgrade::serialFrames(int expect, int timeoutMs) {
    FrameReader reader;
    QList<ParsedFrame> out;
    QElapsedTimer t;
    t.start();
    do {
        out += reader.feed(m_pty->read(1, 10));
    } while ((expect == 0 || out.size() < expect) && t.elapsed() < timeoutMs);
    return out;
}

QList<ParsedFrame> TestUpgrade::udpFrames(int timeoutMs) {
    FrameReader reader;
    QList<ParsedFrame> out;
    waitFor([&] { return m_udp->hasPendingDatagrams(); }, timeoutMs);
    while (m_udp->hasPendingDatagrams()) {
        QByteArray d(int(m_udp->pendingDatagramSize()), '\0');
        m_udp->readDatagram(d.data(), d.size());
        out += reader.feed(d);
    }
    return out;
}

// The form shows the file name, the check as four hex digits and the size in the unit it names.
void TestUpgrade::buttonsLeaveRoomAroundTheirText_data() { testsupport::addLanguageRows(); }

// Each button of the window shows its whole text with room on both sides (the English text
// once touched the button's rounded edges).
void TestUpgrade::buttonsLeaveRoomAroundTheirText() {
    QFETCH(QString, translation);
    testsupport::InstalledTranslation translator(translation);
    QVERIFY(translator.isValid());
    delete m_upgrade;
    m_upgrade = new Upgrade;
    Loc_CoreLayor::registry().upgrade = m_upgrade;
    translator.remove();
    m_upgrade->show();
    QVERIFY(testsupport::waitExposed(m_upgrade));
    const int room = 8; // at least, on each side
    for (QPushButton* button : m_upgrade->findChildren<QPushButton*>()) {
        if (button->text().isEmpty())
            continue;
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(button->width() >= text + 2 * room,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(button->text()).arg(button->width()).arg(text)));
    }
    if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
        m_upgrade->grab().save(QStringLiteral("%1/upgrade_%2.png")
                                   .arg(qEnvironmentVariable("UWB_SHOT_DIR"), QString::fromLatin1(QTest::currentDataTag())));
}

void TestUpgrade::loadShowsCheckAndSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checkText");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("1000 bytes") << 1000 << 0x5a << "fw.bin"
                                << "005a" << "0.98kb";
    QTest::newRow("2 KiB") << 2048 << 0xa5 << "fw.bin"
                           << "00a5" << "2kb";
    QTest::newRow("empty file") << 0 << -1 << "empty.bin"
                                << "0000" << "0kb";
    // A name beyond the 64-byte record is cut there, not written past it; the form shows it whole.
    QTest::newRow("long name") << 300 << 0x01 << QString(120, QLatin1Char('n')) + ".bin"
                               << "0001" << "0.29kb";
}

void TestUpgrade::loadShowsCheckAndSize() {
    QFETCH(int, size);
    QFETCH(int, check);
    QFETCH(QString, name);
    QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("0kb"));
    QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("未加载升级固件..."));
    load(makeImage(size, check), name);
    QCOMPARE(child<QLabel>("label")->text(), name);
    QTEST(child<QLineEdit>("lineEdit_3")->text(), "checkText");
    QTEST(child<QLineEdit>("lineEdit_2")->text(), "sizeText");
}

void TestUpgrade::unreadableFileChangesNothing_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("gone since it was chosen") << false;
    // Once the dialog closed and nothing happened: only a debug line said why.
    QTest::newRow("the user may not read it") << true;
}

void TestUpgrade::unreadableFileChangesNothing() {
    QFETCH(bool, exists);
    load(makeImage(1000, 0x5a));
    UWB_AS_ORDINARY_USER(user, exists);
    QString path = QStringLiteral("/no/such.bin");
    if (exists) {
        path = QDir::current().absoluteFilePath(QStringLiteral("secret.bin"));
        QFile secret(path);
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(makeImage(1000));
        secret.close();
        QVERIFY(secret.setPermissions(QFileDevice::Permissions()));
    }
    choose(path);
    QCOMPARE(takeMessages(),
             (QStringList{QStringLiteral(" 警告"),
                          QStringLiteral(" 固件\"%1\"无法完整读取").arg(QFileInfo(path).fileName())}));
    firstImageStays();
}

void TestUpgrade::imagesPastTheProtocolRefused_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("messages"); // title and text of each message shown
    const QString past = QString::number(Upgrade::MaxImageBytes + 1);
    const QString fiveGB = QString::number(qint64(5) << 30);
    QTest::newRow("at the bound") << Upgrade::MaxImageBytes << false << QStringList();
    QTest::newRow("one past the bound")
        << Upgrade::MaxImageBytes + 1 << false
        << QStringList{QStringLiteral(" 警告"),
                       QStringLiteral(" 固件\"big.bin\"过大(%1字节), 升级最多可传送33553920字节").arg(past)};
    // Once shown as loaded, "0kb" with check 0000: more than a byte array can hold.
    QTest::newRow("5 GB")
        << (qint64(5) << 30) << false
        << QStringList{
               QStringLiteral(" 警告"),
               QStringLiteral(" 固件\"big.bin\"过大(%1字节), 升级最多可传送33553920字节").arg(fiveGB)};
    QTest::newRow("5 GB, English")
        << (qint64(5) << 30) << true
        << QStringList{
               QStringLiteral(" Warning"),
               QStringLiteral(" The firmware \"big.bin\" is too large (%1 bytes): an update can carry at "
                              "most 33553920 bytes")
                   .arg(fiveGB)};
}

// An image the exchange cannot address whole is refused before it is read, with a message in
// the interface's language; the image loaded before stays. The files are sparse where the file
// system allows it.
void TestUpgrade::imagesPastTheProtocolRefused() {
    QFETCH(qint64, size);
    QFETCH(bool, english);
    QFETCH(QStringList, messages);
    QCOMPARE(Upgrade::MaxImageBytes, qint64(65535) * 512);
    if (english)
        useEnglish();
    load(makeImage(1000, 0x5a));
    QFile big(QStringLiteral("big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    if (!big.resize(size))
        QSKIP("the file system cannot hold a file of this size");
    big.close();
    choose(QFileInfo(big).absoluteFilePath());
    QCOMPARE(takeMessages(), messages);
    if (messages.isEmpty()) {
        QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("big.bin"));
        QCOMPARE(child<QLineEdit>("lineEdit_3")->text(), QStringLiteral("0000"));
        QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("32767.5kb"));
        return;
    }
    QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("0.98kb"));
    firstImageStays();
}

void TestUpgrade::imageNotReadWholeRefused_data() {
    QTest::addColumn<int>("special"); // a SpecialFile set up as the image; -1: /proc/self/status
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("messages"); // title and text, %1 standing for the file name
    const QStringList chinese{QStringLiteral(" 警告"), QStringLiteral(" 固件\"%1\"无法完整读取")};
    QTest::newRow("Chinese") << -1 << false << chinese;
    QTest::newRow("English") << -1 << true
                             << QStringList{QStringLiteral(" Warning"),
                                            QStringLiteral(" The firmware \"%1\" cannot be read whole")};
    // Once: a FIFO froze the window for ever, a device behind a link for seconds while it
    // grew to 2 GB.
    QTest::newRow("FIFO") << int(testsupport::SpecialFile::Fifo) << false << chinese;
    QTest::newRow("link to a device") << int(testsupport::SpecialFile::LinkToDevice) << false << chinese;
    QTest::newRow("folder") << int(testsupport::SpecialFile::Folder) << false << chinese;
}

// A file that does not read as the size it reports (one the system writes as it is read,
// reporting no size) is refused with a message, not loaded as part of itself; what is not a
// regular file is refused so, unread.
void TestUpgrade::imageNotReadWholeRefused() {
    QFETCH(int, special);
    QFETCH(bool, english);
    QFETCH(QStringList, messages);
    if (special < 0 && !QFileInfo::exists(QStringLiteral("/proc/self/status")))
        QSKIP("no /proc");
    if (english)
        useEnglish();
    load(makeImage(1000, 0x5a));
    QString path = QStringLiteral("/proc/self/status");
    if (special >= 0) {
        path = QDir::current().absoluteFilePath(QStringLiteral("special.bin"));
        UWB_MAKE_SPECIAL_FILE(testsupport::SpecialFile(special), path);
    }
    choose(path);
    messages[1] = messages[1].arg(QFileInfo(path).fileName());
    QCOMPARE(takeMessages(), messages);
    firstImageStays();
}

void TestUpgrade::infoAnswerIsTheWireFixture() {
    load(makeImage(1000, 0x5a));
    uint8_t req[] = {3};
    m_upgrade->processOTAData(req, 1, 16);
    const QByteArray expected = hex("2a1a00") + QByteArray(8, char(0xee)) + QByteArray(8, char(0xdd)) +
                                hex("100303015a00e8030000a023");
    QCOMPARE(m_pty->read(expected.size()), expected);
}

// Every request kind on both responders, the pieces they carry and the bar; requests that do
// not fit the image or the answer record get no answer at all. The device asked for the
// information first (the update's start), unless the row says otherwise.
void TestUpgrade::answers_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("header"); // empty: no answer
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bar"); // -1: the bar keeps its value
    QTest::addColumn<quint64>("infoFrom"); // the device whose information request came first; 0: none

    const auto row = [](const char* name, bool net, int size, const char* req, const char* header, int from,
                        int count, int bar, quint64 infoFrom = kDevice) {
        QTest::newRow(name) << net << size << hex(req) << hex(header) << from << count << bar << infoFrom;
    };
    row("serial info", false, 1000, "03", "03015a00e8030000", 0, 0, 0);
    row("serial normal first", false, 1000, "0401c8", "0401c8", 0, 200, 20);
    row("serial normal last", false, 1000, "0405c8", "0405c8", 800, 200, 100);
    row("serial extended", false, 1000, "140300c8", "140300c8", 400, 200, 60);
    row("serial large", false, 2048, "2402000002", "2402000002", 512, 512, 50);
    // A shorter last packet counts: 100 comes with it, not with the last full one before it.
    row("serial short last packet", false, 1100, "040664", "040664", 1000, 100, 100);
    row("serial last full packet before a short one", false, 1100, "0405c8", "0405c8", 800, 200, 83);
    row("serial first of two, 201 bytes", false, 201, "0401c8", "0401c8", 0, 200, 50);
    row("serial next to last, 12,345 bytes", false, 12345, "143d00c8", "143d00c8", 12000, 200, 98);
    row("serial image below one packet", false, 150, "040196", "040196", 0, 150, 100);
    row("serial empty piece", false, 1000, "040200", "040200", 200, 0, 40);
    row("serial large last short piece", false, 1100, "2403004c00", "2403004c00", 1024, 76, 100);
    row("serial large next to last", false, 1100, "2402000002", "2402000002", 512, 512, 66);
    row("net info", true, 1000, "03", "03015a00e8030000", 0, 0, 0);
    row("net normal", true, 1000, "0401c8", "0401c8", 0, 200, 20);
    row("net extended", true, 1000, "140300c8", "140300c8", 400, 200, 60);
    row("net large is not served", true, 2048, "2402000002", "", 0, 0, -1);

    // A packet belongs to the update its device started with the information request.
    row("serial packet without information", false, 1000, "0401c8", "", 0, 0, -1, 0);
    row("net packet without information", true, 1000, "0401c8", "", 0, 0, -1, 0);
    row("net information from another device", true, 1000, "0401c8", "", 0, 0, -1, kDevice + 1);

    // Requests outside the image or beyond the record's room.
    row("sequence 0 normal", false, 1000, "0400c8", "", 0, 0, -1);
    row("sequence 0 extended", false, 1000, "140000c8", "", 0, 0, -1);
    row("sequence 0 large", false, 2048, "2400000002", "", 0, 0, -1);
    row("normal past the end", false, 1000, "0406c8", "", 0, 0, -1);
    row("normal runs over the end", false, 1100, "0406c8", "", 0, 0, -1);
    row("extended far past the end", false, 1000, "14ffffc8", "", 0, 0, -1);
    row("large far past the end", false, 2048, "24ffff0002", "", 0, 0, -1);
    row("normal longer than 200", false, 100000, "0401ff", "", 0, 0, -1);
    row("extended longer than 200", false, 1000, "140100c9", "", 0, 0, -1);
    row("large longer than 512", false, 4096, "2401000102", "", 0, 0, -1);
    row("large length 65535", false, 200000, "240100ffff", "", 0, 0, -1);
    row("truncated normal", false, 1000, "0401", "", 0, 0, -1);
    row("truncated extended", false, 1000, "140100", "", 0, 0, -1);
    row("truncated large", false, 2048, "24020000", "", 0, 0, -1);
    row("net sequence 0", true, 1000, "0400c8", "", 0, 0, -1);
    row("net past the end", true, 1000, "140600c8", "", 0, 0, -1);
    row("net longer than 200", true, 1000, "140100c9", "", 0, 0, -1);
    // A request of no bytes must begin inside the image too: the piece just past its end is none.
    row("normal no bytes just past the end", false, 1000, "040600", "", 0, 0, -1);
    row("extended no bytes just past the end", false, 1000, "14060000", "", 0, 0, -1);
    row("large no bytes just past the end", false, 2048, "2405000000", "", 0, 0, -1);
    row("normal no bytes, empty image", false, 0, "040100", "", 0, 0, -1);
    row("large no bytes at a short last piece", false, 1100, "2403000000", "2403000000", 1024, 0, 100);
    row("net normal no bytes just past the end", true, 1000, "040600", "", 0, 0, -1);
    row("net extended no bytes just past the end", true, 1000, "14060000", "", 0, 0, -1);
}

void TestUpgrade::answers() {
    QFETCH(bool, network);
    QFETCH(int, imageSize);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, header);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(int, bar);

    QFETCH(quint64, infoFrom);

    const QByteArray image = makeImage(imageSize, 0x5a);
    load(image);
    useSerial(!network);
    if (infoFrom != 0)
        QCOMPARE(ask(network, infoFrom, "03"), described(image));
    child<QProgressBar>("progressBar")->setValue(7);

    const auto* req = reinterpret_cast<const uint8_t*>(request.constData());
    if (network)
        m_upgrade->processOTAData(kDevice, m_udpKey, req, request.size(), 16);
    else
        m_upgrade->processOTAData(req, request.size(), 16);

    const int wait = header.isEmpty() ? 150 : testsupport::kEventWaitMs;
    const QList<ParsedFrame> frames = network ? udpFrames(wait) : serialFrames(header.isEmpty() ? 0 : 1, wait);
    // Nothing ever goes out on the other link.
    QCOMPARE((network ? serialFrames(0, 50) : udpFrames(50)).size(), 0);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), bar < 0 ? 7 : bar);
    if (header.isEmpty()) {
        QCOMPARE(frames.size(), 0);
        return;
    }
    QCOMPARE(frames.size(), 1);
    const ParsedFrame& f = frames[0];
    QCOMPARE(f.type, uint8_t(16));
    QCOMPARE(f.direct, uint8_t(Cmd_Direct_S_Resp));
    QCOMPARE(f.src, ADDR_PC);
    QCOMPARE(f.dst, network ? kDevice : ADDR_ALL_DEVICES);
    QCOMPARE(f.payload, header + image.mid(from, count));
}

QByteArray TestUpgrade::ask(bool network, quint64 device, const char* request, bool answered) {
    const QByteArray req = hex(request);
    const auto* bytes = reinterpret_cast<const uint8_t*>(req.constData());
    if (network)
        m_upgrade->processOTAData(device, m_udpKey, bytes, req.size(), 16);
    else
        m_upgrade->processOTAData(bytes, req.size(), 16);
    const int wait = answered ? testsupport::kEventWaitMs : 100;
    const QList<ParsedFrame> frames = network ? udpFrames(wait) : serialFrames(answered ? 1 : 0, wait);
    if (frames.size() > 1)
        return "more than one answer";
    return frames.isEmpty() ? QByteArray() : frames[0].payload;
}


// An update serves the image its information answer described: one loaded while the update runs
// is used from the device's next information request on, and the window says so meanwhile. On the
// UDP link each device's update is its own.
void TestUpgrade::imageLoadedMidUpdate_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("sameBytes"); // the image loaded again holds the same bytes
    QTest::newRow("serial, another image") << false << false;
    QTest::newRow("serial, the same bytes again") << false << true;
    QTest::newRow("network, another image") << true << false;
}

void TestUpgrade::imageLoadedMidUpdate() {
    QFETCH(bool, network);
    QFETCH(bool, sameBytes);
    const QByteArray first = makeImage(1000, 0x5a);
    QByteArray second = first;
    if (!sameBytes) {
        for (char& c : second)
            c = char(~c);
        second += QByteArray(200, '\x42');
    }
    m_upgrade->show();
    QVERIFY(testsupport::waitExposed(m_upgrade));
    load(first, QStringLiteral("first.bin"));
    useSerial(!network);
    auto* bar = child<QProgressBar>("progressBar");

    QCOMPARE(ask(network, kDevice, "03"), described(first));
    QCOMPARE(ask(network, kDevice, "0401c8"), hex("0401c8") + first.mid(0, 200));
    QCOMPARE(bar->value(), 20);

    load(second, QStringLiteral("second.bin"));
    QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("second.bin"));
    // The update under way goes on with its image and its progress.
    QCOMPARE(bar->value(), 20);
    QCOMPARE(pendingNoteShown(), !sameBytes);
    if (!sameBytes) {
        auto* note = child<QLabel>("label_pending");
        QCOMPARE(note->text(), QStringLiteral("进行中的升级继续使用\"first.bin\", 新加载的固件从下次启动升级时使用"));
        // Shown whole: the window makes room for it.
        QTRY_VERIFY(m_upgrade->rect().contains(QRect(note->mapTo(m_upgrade, QPoint(0, 0)), note->size())));
        QVERIFY(note->height() >= note->heightForWidth(note->width()));
        if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
            m_upgrade->grab().save(qEnvironmentVariable("UWB_SHOT_DIR") + QStringLiteral("/upgrade_pending.png"));
    }
    QCOMPARE(ask(network, kDevice, "0402c8"), hex("0402c8") + first.mid(200, 200));
    QCOMPARE(bar->value(), 40);

    if (network) {
        // Another device starting now gets the new image; the first goes on with its own.
        QCOMPARE(ask(network, kDevice + 1, "03"), described(second));
        QCOMPARE(ask(network, kDevice + 1, "0401c8"), hex("0401c8") + second.mid(0, 200));
        QCOMPARE(ask(network, kDevice, "0403c8"), hex("0403c8") + first.mid(400, 200));
        QVERIFY(pendingNoteShown());
    }

    // The device asks for the description again within its update (a late duplicate of its
    // request, a device that checks again): the same description, and its packets still come from
    // its own image.
    QCOMPARE(ask(network, kDevice, "03"), described(first));
    QCOMPARE(pendingNoteShown(), !sameBytes);
    QCOMPARE(ask(network, kDevice, "0403c8"), hex("0403c8") + first.mid(400, 200));

    // The start button starts it over: from its next description on it gets the new image.
    pressStart(network);
    QCOMPARE(ask(network, kDevice, "03"), described(second));
    QCOMPARE(bar->value(), 0);
    QVERIFY(!pendingNoteShown());
    QCOMPARE(ask(network, kDevice, "0402c8"), hex("0402c8") + second.mid(200, 200));
}

void TestUpgrade::pressStart(bool network) {
    m_console->m_clinet = m_udpKey;
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    m_console->m_clinet.clear();
    const QList<ParsedFrame> sent =
        network ? udpFrames(testsupport::kEventWaitMs) : serialFrames(1, testsupport::kEventWaitMs);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].payload, hex("01"));
}

// Every place taken (64 devices described, all at the same time), then every device but device 1
// asks for a packet 100 ms later, and a new device asks for the description. Until an update has
// been idle for the idle time the newcomer is turned away, with a debug line and a note in the
// window, and the bar stays; from then on the update heard from longest ago (device 1; device 0
// began first but keeps asking) is given up for it, and only that one.
void TestUpgrade::updateTableOrder_data() {
    QTest::addColumn<qint64>("askedAt"); // when the newcomer asks, in ms from the descriptions
    QTest::addColumn<int>("dropped"); // the device whose update makes room; -1: the newcomer is turned away
    QTest::newRow("none idle yet") << Upgrade::IdleUpdateMs - 1 << -1;
    QTest::newRow("one idle") << Upgrade::IdleUpdateMs << 1;
    QTest::newRow("all idle") << Upgrade::IdleUpdateMs + 100 << 1;
}

void TestUpgrade::updateTableOrder() {
    QFETCH(qint64, askedAt);
    QFETCH(int, dropped);
    qint64 now = 0;
    m_upgrade->clockMs = [&now] { return now; };
    const QByteArray image = makeImage(1000, 0x5a);
    m_upgrade->show();
    load(image);
    useSerial(false);
    for (int i = 0; i < Upgrade::MaxUpdates; ++i)
        QCOMPARE(ask(true, kDevice + i, "03"), described(image));
    now = 100;
    for (int i = 0; i < Upgrade::MaxUpdates; ++i)
        if (i != 1)
            QCOMPARE(ask(true, kDevice + i, "0401c8"), hex("0401c8") + image.left(200));

    auto* bar = child<QProgressBar>("progressBar");
    bar->setValue(7);
    now = askedAt;
    const quint64 newcomer = kDevice + 1000;
    if (dropped < 0)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^升级设备已满, 不应答新设备 ")));
    QCOMPARE(ask(true, newcomer, "03", dropped >= 0), dropped < 0 ? QByteArray() : described(image));
    QCOMPARE(bar->value(), dropped < 0 ? 7 : 0);
    QCOMPARE(fullNote(), dropped < 0
                             ? QStringLiteral("已有64台设备在升级, 新设备的升级请求未应答, 请稍后再启动升级")
                             : QString());

    // Each device's next packet: answered while its update is followed.
    for (const quint64 device : {kDevice, kDevice + 1, kDevice + 2, kDevice + 63, newcomer}) {
        const bool droppedOne = dropped >= 0 && device == kDevice + quint64(dropped);
        const bool followed = device == newcomer ? dropped >= 0 : !droppedOne;
        QCOMPARE(ask(true, device, "0402c8", followed),
                 followed ? hex("0402c8") + image.mid(200, 200) : QByteArray());
    }
}

// Every place taken, a newcomer is turned away and the window says so. The note stays while any
// update is under way, and goes with the last one's end: then nothing holds the device back.
void TestUpgrade::turnedAwayNoteGoesWithTheLastUpdate_data() {
    QTest::addColumn<QString>("report"); // how the updates end
    QTest::addColumn<bool>("serialLast"); // one update is the serial link's, and it ends last
    QTest::newRow("success reports") << "05" << false;
    QTest::newRow("failure reports") << "06" << false;
    QTest::newRow("success reports, the serial link's last") << "05" << true;
}

void TestUpgrade::turnedAwayNoteGoesWithTheLastUpdate() {
    QFETCH(QString, report);
    QFETCH(bool, serialLast);
    m_upgrade->clockMs = [] { return qint64(0); };
    const QByteArray image = makeImage(1000, 0x5a);
    m_upgrade->show();
    load(image);
    const int udpUpdates = serialLast ? Upgrade::MaxUpdates - 1 : Upgrade::MaxUpdates;
    if (serialLast)
        QCOMPARE(ask(false, 0, "03"), described(image));
    useSerial(false);
    for (int i = 0; i < udpUpdates; ++i)
        QCOMPARE(ask(true, kDevice + i, "03"), described(image));
    const quint64 newcomer = kDevice + 1000;
    QCOMPARE(ask(true, newcomer, "03", false), QByteArray());
    const QString note = QStringLiteral("已有64台设备在升级, 新设备的升级请求未应答, 请稍后再启动升级");
    QCOMPARE(fullNote(), note);

    // The reports get no answer: handed over one after the other.
    const QByteArray end = hex(report.toLatin1().constData());
    const auto* bytes = reinterpret_cast<const uint8_t*>(end.constData());
    for (int i = 0; i < udpUpdates; ++i) {
        QCOMPARE(fullNote(), note);
        m_upgrade->processOTAData(kDevice + i, m_udpKey, bytes, end.size(), 16);
    }
    if (serialLast) {
        QCOMPARE(fullNote(), note);
        m_upgrade->processOTAData(bytes, end.size(), 16);
    }
    QCOMPARE(fullNote(), QString());
    QCOMPARE(ask(true, newcomer, "03"), described(image));
}

// Once an update is over (the window closed, or the device reported its end), a newly loaded
// image starts from 0 and is served only to a device that asks for its description: the packets
// the ended update's device still asks for get no answer.
void TestUpgrade::updateEndedThenAnotherImage_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("barAtEnd");
    QTest::newRow("window closed") << "close" << 0;
    QTest::newRow("device reports success") << "05" << 100;
    QTest::newRow("device reports failure") << "06" << 0;
}

void TestUpgrade::updateEndedThenAnotherImage() {
    QFETCH(QString, end);
    QFETCH(int, barAtEnd);
    const QByteArray first = makeImage(1000, 0x5a);
    const QByteArray second = makeImage(1400, 0x33);
    m_upgrade->showView();
    load(first, QStringLiteral("first.bin"));
    auto* bar = child<QProgressBar>("progressBar");
    QCOMPARE(ask(false, 0, "03"), described(first));
    QCOMPARE(ask(false, 0, "0405c8"), hex("0405c8") + first.mid(800, 200));
    QCOMPARE(bar->value(), 100);

    if (end == QLatin1String("close")) {
        QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
        m_upgrade->showView();
    } else {
        QCOMPARE(ask(false, 0, end.toLatin1().constData(), false), QByteArray());
    }
    QCOMPARE(bar->value(), barAtEnd);

    load(second, QStringLiteral("second.bin"));
    QCOMPARE(bar->value(), 0);
    QVERIFY(!pendingNoteShown());
    QCOMPARE(ask(false, 0, "0402c8", false), QByteArray());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(ask(false, 0, "03"), described(second));
    QCOMPARE(ask(false, 0, "0402c8"), hex("0402c8") + second.mid(200, 200));
    QCOMPARE(bar->value(), 28);
}

// Closing a link ends the updates of the devices that were on it, and only those: once it is open
// again, a packet request from it gets no answer (the device there must ask for the description
// first), while the update on the other link goes on. The window says, in the interface's
// language, that the closing cut the update off, and then that the device's requests are not
// answered; the note goes once the device begins a new update.
void TestUpgrade::closedLinkEndsItsUpdates_data() {
    QTest::addColumn<bool>("udpClosed");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("closedNote");
    QTest::addColumn<QString>("askedNote"); // once the cut-off device asked for a piece
    QTest::newRow("serial port closed")
        << false << false << "串口已关闭, 进行中的升级已中断"
        << "串口设备的升级已随串口关闭中断, 它请求的升级包不再应答, 请重新启动升级";
    QTest::newRow("UDP server closed")
        << true << false << "网络已关闭, 进行中的升级已中断"
        << "基站127.0.0.1的升级已随网络关闭中断, 它请求的升级包不再应答, 请重新启动升级";
    QTest::newRow("serial port closed, English")
        << false << true << "The serial port was closed: the update under way was cut off"
        << "The serial device's update was cut off when the port closed: the pieces it asks for are no "
           "longer answered; start the update again";
    QTest::newRow("UDP server closed, English")
        << true << true << "The UDP server was closed: the updates under way were cut off"
        << "The update of anchor 127.0.0.1 was cut off when the UDP server closed: the pieces it asks for "
           "are no longer answered; start the update again";
}

void TestUpgrade::closedLinkEndsItsUpdates() {
    QFETCH(bool, udpClosed);
    QFETCH(bool, english);
    if (english) {
        m_client->global_para.language = QStringLiteral("English");
        useEnglish();
    }
    const QByteArray image = makeImage(1000, 0x5a);
    m_upgrade->show();
    load(image);
    auto* bar = child<QProgressBar>("progressBar");
    for (const bool network : {false, true}) {
        useSerial(!network);
        QCOMPARE(ask(network, kDevice, "03"), described(image));
        QCOMPARE(ask(network, kDevice, "0401c8"), hex("0401c8") + image.left(200));
    }
    QCOMPARE(bar->value(), 20);

    closeLink(udpClosed);
    // Taken while the link is closed and compared once it is open again: a failed case leaves the
    // links as the next case needs them.
    const int barWhileClosed = bar->value();
    const QString noteWhileClosed = closedNote();
    reopenLink(udpClosed);
    QCOMPARE(barWhileClosed, 0);
    QTEST(noteWhileClosed, "closedNote");
    QTEST(closedNote(), "closedNote");
    for (const bool network : {false, true}) {
        useSerial(!network);
        const bool goesOn = network != udpClosed;
        QCOMPARE(ask(network, kDevice, "0402c8", goesOn),
                 goesOn ? hex("0402c8") + image.mid(200, 200) : QByteArray());
    }
    QTEST(closedNote(), "askedNote");
    // Shown whole: the window makes room for it.
    auto* note = child<QLabel>("label_closed");
    QTRY_VERIFY(m_upgrade->rect().contains(QRect(note->mapTo(m_upgrade, QPoint(0, 0)), note->size())));
    if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
        m_upgrade->grab().save(
            QStringLiteral("%1/upgrade_closed_%2.png")
                .arg(qEnvironmentVariable("UWB_SHOT_DIR"), QString::fromLatin1(QTest::currentDataTag())));

    // The device starts afresh: the note no longer holds.
    useSerial(!udpClosed);
    QCOMPARE(ask(udpClosed, kDevice, "03"), described(image));
    QCOMPARE(closedNote(), QString());
}

void TestUpgrade::closeLink(bool udp) {
    if (udp)
        m_client->_networktool->openNetworkPort(m_client->_networktool->localPort()); // the toggle closes it
    else
        m_client->_serialtool->closeSerialPort();
}

void TestUpgrade::reopenLink(bool udp) {
    if (!udp) {
        m_client->_serialtool->connectSerialPort(m_pty->slavePath());
        QCOMPARE(m_client->_serialtool->connectionState(), Connected);
        return;
    }
    NetworkTool* server = m_client->_networktool;
    server->openNetworkPort(m_serverPort);
    QCOMPARE(server->localPort(), m_serverPort);
    m_udp->writeDatagram(QByteArray("hello"), QHostAddress(QHostAddress::LocalHost), m_serverPort);
    QVERIFY(waitFor([&] { return server->m_udp_client.contains(m_udpKey); }));
}

// The notes on an update cut off by its link's closing (after its device asked for a piece in
// vain) go when they no longer hold: the start button resets the device, the window is closed, the
// device reports its success (it had the image whole). A reset that reaches another device leaves
// them, and so does the device's failure report: its update is still cut off.
void TestUpgrade::cutOffNoteGoes_data() {
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("stays");
    QTest::newRow("serial, the start button") << false << "start" << false;
    QTest::newRow("UDP, a start to every device behind its client") << true << "start" << false;
    QTest::newRow("UDP, a start to another anchor behind its client") << true << "start another" << true;
    QTest::newRow("UDP, the window closed") << true << "close" << false;
    QTest::newRow("serial, the device reports its failure") << false << "06" << true;
    QTest::newRow("UDP, the device reports its failure") << true << "06" << true;
    QTest::newRow("UDP, the device reports its success") << true << "05" << false;
}

void TestUpgrade::cutOffNoteGoes() {
    QFETCH(bool, udp);
    QFETCH(QString, then);
    QFETCH(bool, stays);
    const QByteArray image = makeImage(1000, 0x5a);
    m_upgrade->show();
    load(image);
    useSerial(!udp);
    QCOMPARE(ask(udp, kDevice, "03"), described(image));
    QCOMPARE(ask(udp, kDevice, "0401c8"), hex("0401c8") + image.left(200));
    closeLink(udp);
    reopenLink(udp);
    useSerial(!udp);
    QCOMPARE(ask(udp, kDevice, "0402c8", false), QByteArray());
    const QString note = closedNote();
    QVERIFY(!note.isEmpty());

    if (then == QLatin1String("start another")) {
        // The UDP product, with another anchor behind the same client chosen in its list.
        m_client->global_para.app_name = QString::fromUtf8(kVarn);
        m_console->m_addr64 = kDevice + 1;
        m_console->m_addr64Client = m_udpKey;
    }
    if (then.startsWith(QLatin1String("start"))) {
        pressStart(udp);
        m_console->m_addr64 = ADDR_ALL_DEVICES;
        m_console->m_addr64Client.clear();
    } else if (then == QLatin1String("close")) {
        QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
        m_upgrade->show();
    } else {
        QCOMPARE(ask(udp, kDevice, then.toLatin1().constData(), false), QByteArray());
    }
    QCOMPARE(closedNote(), stays ? note : QString());
}

void TestUpgrade::largePacketsFoldIntoDeviceCheck() {
    const QByteArray image = makeImage(2048, 0x33);
    load(image);
    uint8_t info[] = {3};
    uint8_t large1[] = {0x24, 1, 0, 0, 2};
    uint8_t large2[] = {0x24, 2, 0, 0, 2};
    m_upgrade->processOTAData(info, 1, 16);
    m_upgrade->processOTAData(large2, 5, 16);
    QCOMPARE(m_upgrade->deviceCheck(), devsim::xorOf(image.constData() + 512, 512));
    m_upgrade->processOTAData(large1, 5, 16);
    QCOMPARE(m_upgrade->deviceCheck(), devsim::xorOf(image.constData(), 1024));
    // A refused request leaves it alone; an information request starts it again.
    uint8_t tooFar[] = {0x24, 9, 0, 0, 2};
    m_upgrade->processOTAData(tooFar, 5, 16);
    QCOMPARE(m_upgrade->deviceCheck(), devsim::xorOf(image.constData(), 1024));
    m_upgrade->processOTAData(info, 1, 16);
    QCOMPARE(m_upgrade->deviceCheck(), uint8_t(0));
    // Four answers went out (the refused request got none); taken here, so that none of them
    // reaches the device side during the next case on a busy machine.
    QCOMPARE(serialFrames(4, testsupport::kEventWaitMs).size(), 4);
}

void TestUpgrade::reportsMoveTheBar() {
    load(makeImage(1000));
    uint8_t ok[] = {5};
    uint8_t fault[] = {6};
    m_upgrade->processOTAData(ok, 1, 16);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 100);
    m_upgrade->processOTAData(fault, 1, 16);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
    QCOMPARE(serialFrames(0, 100).size(), 0);
}

// Requests are dropped without an answer or a time stamp unless an image is loaded and the
// frame type is the chosen kind's.
void TestUpgrade::gateDropsSilently_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("startSends"); // the start button still sends its reset request
    QTest::newRow("no image") << "none" << 16 << false;
    QTest::newRow("kind RTK, type 16") << "rtk" << 16 << true;
    QTest::newRow("kind UWB, type 99") << "load" << 99 << true;
    QTest::newRow("invalid kind") << "invalid" << 16 << false;
    QTest::newRow("after the close button") << "closed" << 16 << false;
}

void TestUpgrade::gateDropsSilently() {
    QFETCH(QString, setup);
    QFETCH(int, type);
    if (setup != QLatin1String("none"))
        load(makeImage(1000));
    if (setup == QLatin1String("rtk"))
        child<QComboBox>("comboBox")->setCurrentIndex(DEVTYPE_RTK);
    if (setup == QLatin1String("invalid"))
        child<QComboBox>("comboBox")->setCurrentIndex(DEVTYPE_INVALID);
    if (setup == QLatin1String("closed")) {
        m_upgrade->show();
        QTest::mouseClick(child<QPushButton>("pushButton_close"), Qt::LeftButton);
        QVERIFY(!m_upgrade->isVisible());
        QCOMPARE(child<QComboBox>("comboBox")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>("lineEdit_2")->text(), QStringLiteral("0kb"));
        QCOMPARE(child<QLabel>("label")->text(), QStringLiteral("未加载升级固件..."));
        // Choosing a kind again does not bring the image back.
        child<QComboBox>("comboBox")->setCurrentIndex(DEVTYPE_UWB);
    }
    uint8_t info[] = {3};
    uint8_t normal[] = {4, 1, 200};
    m_upgrade->processOTAData(info, 1, type);
    m_upgrade->processOTAData(normal, 3, type);
    QCOMPARE(serialFrames(0, 150).size(), 0);
    QCOMPARE(m_upgrade->m_serial_update_timestamp, qint64(0));
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    QFETCH(bool, startSends);
    const QList<ParsedFrame> sent = serialFrames(startSends ? 1 : 0, startSends ? testsupport::kEventWaitMs : 150);
    QCOMPARE(sent.size(), startSends ? 1 : 0);
    if (startSends)
        QCOMPARE(sent[0].payload, hex("01"));
}

void TestUpgrade::timestampFollowsSerialRequestsOnly() {
    load(makeImage(1000));
    uint8_t unknown[] = {2};
    useSerial(false);
    m_upgrade->processOTAData(kDevice, m_udpKey, unknown, 1, 16);
    QCOMPARE(m_upgrade->m_serial_update_timestamp, qint64(0));
    useSerial(true);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QTest::ignoreMessage(QtDebugMsg, "其他命令");
    m_upgrade->processOTAData(unknown, 1, 16);
    QVERIFY(m_upgrade->m_serial_update_timestamp >= before);
    // A refused packet request still counts as firmware traffic on the serial path.
    m_upgrade->m_serial_update_timestamp = 0;
    uint8_t bad[] = {4, 0, 200};
    m_upgrade->processOTAData(bad, 3, 16);
    QVERIFY(m_upgrade->m_serial_update_timestamp >= before);
}

// The start button sends one reset request of the kind's type, to every device or, for the
// UDP product, to the anchor chosen in its list, where that anchor's address reaches it: through
// the client it was heard from.
void TestUpgrade::resetRequest_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("network"); // sent to the chosen UDP client, else on the serial port
    // The client the anchor chosen in the list was heard from; "udp": the one chosen.
    QTest::addColumn<QString>("anchorHeardFrom");
    QTest::addColumn<quint64>("destination");
    QTest::newRow("UWB") << "TWR系列:Kestro系列(开发板)" << int(DEVTYPE_UWB) << 16 << false << "udp"
                         << quint64(ADDR_ALL_DEVICES);
    QTest::newRow("RTK") << "" << int(DEVTYPE_RTK) << 48 << false << "udp" << quint64(ADDR_ALL_DEVICES);
    QTest::newRow("360") << "" << int(DEVTYPE_CLOUD) << 99 << false << "udp" << quint64(ADDR_ALL_DEVICES);
    QTest::newRow("Varn anchor") << kVarn << int(DEVTYPE_UWB) << 16 << true << "udp" << quint64(kDevice);
    QTest::newRow("Varn anchor of another client")
        << kVarn << int(DEVTYPE_UWB) << 16 << true << "192.0.2.30" << quint64(ADDR_ALL_DEVICES);
    QTest::newRow("Varn anchor, sent on the serial port")
        << kVarn << int(DEVTYPE_UWB) << 16 << false << "udp" << quint64(ADDR_ALL_DEVICES);
}

void TestUpgrade::resetRequest() {
    QFETCH(QString, product);
    QFETCH(int, kind);
    QFETCH(bool, network);
    QFETCH(QString, anchorHeardFrom);
    QFETCH(quint64, destination);
    m_client->global_para.app_name = product;
    m_console->m_addr64 = kDevice;
    m_console->m_addr64Client = anchorHeardFrom == QLatin1String("udp") ? m_udpKey : anchorHeardFrom;
    load(makeImage(1000));
    child<QComboBox>("comboBox")->setCurrentIndex(kind);
    useSerial(!network);
    m_console->m_clinet = m_udpKey;
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    const QList<ParsedFrame> frames =
        network ? udpFrames(testsupport::kEventWaitMs) : serialFrames(1, testsupport::kEventWaitMs);
    m_console->m_addr64 = ADDR_ALL_DEVICES;
    m_console->m_addr64Client.clear();
    m_console->m_clinet.clear();
    QCOMPARE(frames.size(), 1);
    QTEST(int(frames[0].type), "type");
    QCOMPARE(frames[0].direct, uint8_t(Cmd_Direct_S_Report));
    QCOMPARE(frames[0].dst, destination);
    QCOMPARE(frames[0].payload, hex("01"));
}

// A start pressed when its reset can reach no device (the serial port closed; over UDP, no
// client chosen) sends nothing, leaves the bar as it was and says why.
void TestUpgrade::resetThatReachesNoDevice_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("reason");
    QTest::newRow("serial port closed") << true << "串口未连接";
    QTest::newRow("UDP, no client chosen") << false << "未选择基站";
}

void TestUpgrade::resetThatReachesNoDevice() {
    QFETCH(bool, serial);
    QFETCH(QString, reason);
    load(makeImage(1000));
    useSerial(serial);
    m_console->m_clinet.clear();
    SerialTool* port = m_client->_serialtool;
    if (serial)
        port->connectSerialPort(m_pty->slavePath()); // the toggle closes it
    child<QProgressBar>("progressBar")->setValue(40);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    const QStringList said = testsupport::ViewCase::messageTexts();
    testsupport::ViewCase::closeMessageBoxes();
    if (serial) {
        port->connectSerialPort(m_pty->slavePath());
        QCOMPARE(port->connectionState(), Connected);
    }
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 40);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(reason), qPrintable(said.first()));
    // A frame sent to a chosen client (or on the port) now comes first: nothing went before it.
    m_console->m_clinet = m_udpKey;
    useSerial(serial);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
    m_console->m_clinet.clear();
    const QList<ParsedFrame> frames = serial ? serialFrames(1, testsupport::kEventWaitMs) : udpFrames(testsupport::kEventWaitMs);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].payload, hex("01"));
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
}

void TestUpgrade::showViewPicksKindAndLink_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("link");
    QTest::newRow("TWR board") << "TWR系列:Kestro系列(开发板)" << int(DEVTYPE_UWB) << "TTL通信";
    QTest::newRow("RTK") << "RTK系列" << int(DEVTYPE_RTK) << "TTL通信";
    QTest::newRow("Varn over UDP") << kVarn << int(DEVTYPE_UWB) << "网络通信192.0.2.20";
}

void TestUpgrade::showViewPicksKindAndLink() {
    QFETCH(QString, product);
    m_client->global_para.app_name = product;
    m_console->m_clinet = QStringLiteral("192.0.2.20");
    child<QComboBox>("comboBox")->setCurrentIndex(DEVTYPE_CLOUD); // chosen by hand earlier
    m_upgrade->showView();
    m_console->m_clinet.clear();
    QVERIFY(m_upgrade->isVisible());
    QTEST(child<QComboBox>("comboBox")->currentIndex(), "kind");
    QTEST(child<QLineEdit>("lineEdit")->text(), "link");
    m_upgrade->hide();
}

// Bytes that come from a log replay go through the same receive path as a device's; the
// responder must not answer them (the answer would reach whatever device is connected now). Live
// requests that arrive while a replay is open, between two of its lines, are answered.
void TestUpgrade::replayedRequestsAreNotAnswered() {
    load(makeImage(1000, 0x5a));
    KitView view;
    view.showView();

    // A log holding the exchange of an earlier update: an information request and a packet
    // request, then, after a pause long enough for the live exchange below on a busy machine,
    // another information request.
    const QByteArray info = devsim::deviceFrame(16, kDevice, hex("03"));
    const QByteArray normal = devsim::deviceFrame(16, kDevice, hex("0401c8"));
    QFile log(QStringLiteral("ota.log"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("打印时间:2024-05-01 14:03:07.125,data:" + info.toHex(' ') + " \n");
    log.write("打印时间:2024-05-01 14:03:07.130,data:" + normal.toHex(' ') + " \n");
    log.write("打印时间:2024-05-01 14:03:13.130,data:" + info.toHex(' ') + " \n");
    log.close();
    emit m_client->Start_ReplayLog(QStringLiteral("ota.log"));
    QCOMPARE(serialFrames(0, 500).size(), 0);
    QVERIFY(m_client->t_ReplayLog->isFeeding());

    // In the pause: a live request is answered at once.
    QVERIFY(m_pty->write(info));
    QList<ParsedFrame> frames = serialFrames(1, testsupport::kEventWaitMs);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].payload, hex("03015a00e8030000"));
    QVERIFY(m_client->t_ReplayLog->isFeeding());

    // The last replayed request is not answered either.
    QVERIFY(waitFor([&] { return !m_client->t_ReplayLog->isFeeding(); }));
    QCOMPARE(serialFrames(0, 200).size(), 0);

    // Live requests after the replay are answered as before.
    QVERIFY(m_pty->write(info));
    frames = serialFrames(1, testsupport::kEventWaitMs);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].payload, hex("03015a00e8030000"));
}

UWB_TEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
