// The anchor self-positioning dialog: the table it lists, the "anchPos" command it puts on a real
// serial link (a pseudo-terminal), the anchor-distance frames it shows, and a simulated anchor
// network answering the command over the link.
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AnchPos.h"
#include "CMessageBox.h"
#include "NetworkTool.h"
#include "AnchPosSim.h"
#include "Console.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "ReplayClock.h"
#include "SerialTool.h"
#include "Title.h"
#include "s_twrView.h"
#include "ServicesFixture.h"
#include "testsupport.h"
#include "view_def.h"

using testsupport::PtyPair;
using testsupport::ViewCase;
using testsupport::waitFor;

namespace {

struct AnchRow {
    int id;
    bool shown;
    double x, y, z;
};
using AnchList = QVector<AnchRow>;

const QString kStart = QStringLiteral("启动基站自定位");
const QString kStop = QStringLiteral("停止基站自定位");

QByteArray commandFrame(const QByteArray& text) {
    return devsim::pcFrame(Cmd_Type_uwb_anccfg, Cmd_Direct_C_Req, ADDR_ALL_DEVICES, text);
}

// Relative luminance and contrast ratio of two colours, as used for text legibility.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in `area` of `image`: the most common colour there is
// taken as the background, the pixel farthest from it in contrast as the text.
double textContrast(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb bg = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            bg = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), bg));
    return best;
}


// Anchors on the UDP link, each on its own loopback address: a socket that makes itself known to
// the program's server with one datagram and then collects what the program sends it.
class UdpAnchors {
public:
    UdpAnchors(quint16 serverPort, const QStringList& addresses) {
        for (const QString& a : addresses) {
            auto socket = std::make_unique<QUdpSocket>();
            if (!socket->bind(QHostAddress(a), 0))
                return;
            socket->writeDatagram(QByteArray("hello"), QHostAddress::LocalHost, serverPort);
            m_sockets.push_back(std::move(socket));
            m_got.push_back(QByteArray());
        }
        m_valid = true;
    }
    bool isValid() const { return m_valid; }
    // Anchor `i` sends to the server again (after it was opened anew, on its new port).
    void hello(int i, quint16 serverPort) {
        m_sockets[size_t(i)]->writeDatagram(QByteArray("hello"), QHostAddress::LocalHost, serverPort);
    }
    // Sends a marker to every anchor after whatever the program sent before and waits until each
    // has it: what the program sent them earlier has arrived by then.
    // Only the anchors listed, when some are: the others are not on the link.
    bool fence(NetworkTool* network, QList<int> which = {}) {
        if (which.isEmpty())
            for (int i = 0; i < int(m_sockets.size()); ++i)
                which << i;
        for (int i : which) {
            QByteArray marker("fence");
            network->writeData(m_sockets[size_t(i)]->localAddress().toString(), marker.data(), marker.size());
        }
        for (int i : which)
            if (!waitFor([&] { return got(i).contains("fence"); }))
                return false;
        return true;
    }
    // What anchor `i` received so far.
    QByteArray got(int i) {
        QUdpSocket* s = m_sockets[size_t(i)].get();
        while (s->hasPendingDatagrams()) {
            QByteArray d(int(s->pendingDatagramSize()), '\0');
            s->readDatagram(d.data(), d.size());
            m_got[size_t(i)] += d;
        }
        return m_got[size_t(i)];
    }

private:
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    std::vector<QByteArray> m_got;
    bool m_valid = false;
};

// The interface in English or in Chinese for one case: the setting and the translation, both put
// back at its end.
class InterfaceLanguage {
public:
    InterfaceLanguage(LocClient* client, bool english)
        : m_client(client), m_before(client->global_para.language),
          m_translation(english ? QStringLiteral(UWB_QM_DIR "/en.qm") : QString()) {
        client->global_para.language = english ? QStringLiteral("English") : QStringLiteral("Chinese");
    }
    ~InterfaceLanguage() { m_client->global_para.language = m_before; }
    bool isValid() const { return m_translation.isValid(); }

private:
    LocClient* m_client;
    QString m_before;
    testsupport::InstalledTranslation m_translation;
};
} // namespace

Q_DECLARE_METATYPE(AnchRow)
Q_DECLARE_METATYPE(AnchList)

class TestAnchPos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowAndHeaders();
    void openingListsShownAnchors_data();
    void openingListsShownAnchors();
    void startAndStopSendTheCommand_data();
    void startAndStopSendTheCommand();
    void reopeningWhileMeasuring();
    void distancesFollowTheFrameNames_data();
    void distancesFollowTheFrameNames();
    void distanceFrameFillsTable_data();
    void distanceFrameFillsTable();
    void shortPayloadIsIgnored_data();
    void shortPayloadIsIgnored();
    void distanceFramesThroughTheView();
    void replayedDistancesCountInNoRun();
    void simulatedAnchorsFillTableEndToEnd();
    void disabledTextIsReadable_data();
    void disabledTextIsReadable();
    void pressThatReachesNoDevice_data();
    void pressThatReachesNoDevice();
    void stopGoesToTheStartedAnchor();
    void stopAfterTheServerReopened_data();
    void stopAfterTheServerReopened();
    void languageSwitchKeepsWhatAPressMeans_data();
    void languageSwitchKeepsWhatAPressMeans();
    void runOfADeviceThatLeftTheLink_data();
    void runOfADeviceThatLeftTheLink();

private:
    void setAnchors(const AnchList& list);
    // The serial port closed, the UDP server open with anchors 127.0.0.31 and .33 heard, the dialog
    // open on three anchors and a run started on .31, chosen in the list.
    void startOnUdpAnchor();
    std::unique_ptr<UdpAnchors> m_udpAnchors; // those of startOnUdpAnchor(), until the cleanup
    void placeRoomAnchors(devsim::AnchPosSim& sim);
    QPushButton* button() const { return m_dlg->findChild<QPushButton*>(QStringLiteral("pushButton")); }
    QTableWidget* table() const {
        return m_dlg->findChild<QTableWidget*>(QStringLiteral("tableWidget_anchTable"));
    }
    QByteArray payloadWith(const uint16_t dist[8][8]) const;
    QStringList distanceRow(int row) const;

    testsupport::ServicesFixture* m_services = nullptr;
    LocClient* m_client = nullptr;
    Console* m_console = nullptr;
    AnchPos* m_dlg = nullptr;
    PtyPair* m_pty = nullptr;
    std::vector<std::unique_ptr<twr_Anch_t>> m_anchors;
};

void TestAnchPos::initTestCase() {
    qRegisterMetaType<ConnectionState>("ConnectionState");
    // The send functions reach the serial link through the service object.
    m_services = new testsupport::ServicesFixture(testsupport::ServicesFixture::Client |
                                                  testsupport::ServicesFixture::ConsoleWindow);
    m_client = m_services->client;
    m_console = m_services->console;
}

void TestAnchPos::cleanupTestCase() {
    delete m_services;
}

void TestAnchPos::init() {
    m_pty = new PtyPair;
    QVERIFY(m_pty->isValid());
    SerialTool* serial = m_client->_serialtool;
    serial->addPortName(m_pty->slavePath());
    serial->connectSerialPort(m_pty->slavePath());
    QCOMPARE(serial->connectionState(), Connected);
    QCOMPARE(m_console->consoleMode(), console_serial);
    m_dlg = new AnchPos;
    Loc_CoreLayor::registry().anchPos = m_dlg;
}

void TestAnchPos::cleanup() {
    Loc_CoreLayor::registry().anchPos = nullptr;
    delete m_dlg;
    m_dlg = nullptr;
    SerialTool* serial = m_client->_serialtool;
    if (serial->connectionState() == Connected)
        serial->connectSerialPort(m_pty->slavePath()); // the toggle closes it
    delete m_pty;
    m_pty = nullptr;
    m_anchors.clear();
    // What a failed case leaves behind does not reach the next one.
    m_udpAnchors.reset();
    if (m_client->_networktool->connectionState() == Connected)
        m_client->_networktool->openNetworkPort(0); // the toggle closes it
    ViewCase::closeMessageBoxes();
}

void TestAnchPos::setAnchors(const AnchList& list) {
    m_dlg->m_anchPos_para.anch_para.clear();
    m_anchors.clear();
    for (const AnchRow& s : list) {
        auto a = std::make_unique<twr_Anch_t>();
        a->is_Show = s.shown;
        a->anchName = QStringLiteral("基站%1").arg(s.id);
        a->x = s.x;
        a->y = s.y;
        a->z = s.z;
        m_dlg->m_anchPos_para.anch_para.insert(s.id, a.get());
        m_anchors.push_back(std::move(a));
    }
}

void TestAnchPos::startOnUdpAnchor() {
    std::unique_ptr<UdpAnchors>& anchors = m_udpAnchors;
    m_client->_serialtool->connectSerialPort(m_pty->slavePath()); // the toggle closes it
    NetworkTool* network = m_client->_networktool;
    network->openNetworkPort(0);
    QCOMPARE(network->connectionState(), Connected);
    anchors = std::make_unique<UdpAnchors>(network->localPort(), QStringList{"127.0.0.31", "127.0.0.33"});
    QVERIFY(anchors->isValid());
    QVERIFY(waitFor([&] { return network->m_udp_client.size() == 2; }));
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {2, true, 0, 4, 0}});
    m_dlg->AnchPos_openView();
    m_console->Console_selectClient(QStringLiteral("127.0.0.31"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return anchors->got(0).contains("anchPos 30000"); }));
}

QByteArray TestAnchPos::payloadWith(const uint16_t dist[8][8]) const {
    devsim::AncPositionRecord r;
    r.timer = 123456;
    r.anc_addr16 = 7;
    r.tag_sn = 9;
    for (int i = 0; i < 8; ++i) {
        r.ancMac[i] = 0x1122334455660000ull + uint64_t(i);
        r.ancId[i] = uint16_t(i);
        for (int j = 0; j < 8; ++j)
            r.dist[i][j] = dist[i][j];
    }
    return devsim::ancPositionPayload(r);
}

QStringList TestAnchPos::distanceRow(int row) const {
    QStringList out;
    for (int c = AnchPos::ColumnA0Dist; c < AnchPos::ColumnCount; ++c) {
        QTableWidgetItem* item = table()->item(row, c);
        out << (item ? item->text() : QStringLiteral("<none>"));
    }
    return out;
}

void TestAnchPos::windowAndHeaders() {
    QVERIFY(m_dlg->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!m_dlg->testAttribute(Qt::WA_QuitOnClose));
    Title* title = m_dlg->findChild<Title*>(QStringLiteral("widget"));
    QVERIFY(title);
    QCOMPARE(title->findChild<QLabel*>(QStringLiteral("titleContent"))->text(), QStringLiteral(" 基站自动定位"));
    QCOMPARE(title->buttonType(), MIN_MAX_BUTTON);

    const QStringList headers = {"基站ID",     "X轴\n(m)",   "Y轴\n(m)",   "Z轴\n(m)",
                                 "距离0\n(m)", "距离1\n(m)", "距离2\n(m)", "距离3\n(m)",
                                 "距离4\n(m)", "距离5\n(m)", "距离6\n(m)", "距离7\n(m)"};
    QCOMPARE(table()->columnCount(), 12);
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(!table()->isEnabled());
    for (int c = 0; c < 12; ++c) {
        QCOMPARE(table()->horizontalHeaderItem(c)->text(), headers.at(c));
        QCOMPARE(table()->columnWidth(c), c == 0 ? 150 : 100);
    }
    // Closing only hides the window, the program goes on.
    m_dlg->show();
    QVERIFY(m_dlg->close());
    QVERIFY(m_dlg->isHidden());
}

void TestAnchPos::openingListsShownAnchors_data() {
    QTest::addColumn<AnchList>("anchors");
    QTest::addColumn<QVector<int>>("listed");
    QTest::addColumn<QVector<double>>("refs"); // A0 x, A0 y, A1 y, A2 x shown in the inputs

    QTest::newRow("three of four shown")
        << AnchList{{3, true, 0.5, 4.25, 1}, {0, true, 1.5, 2.5, 0}, {2, false, 9, 9, 9}, {1, true, 6.125, 3.75, 2}}
        << QVector<int>{0, 1, 3} << QVector<double>{1.5, 2.5, 3.75, 0.5};
    AnchList ten;
    for (int id = 15; id >= 6; --id)
        ten << AnchRow{id, true, double(id), double(id) + 0.5, 0};
    QTest::newRow("ten shown: the eight lowest ids") << ten << QVector<int>{6, 7, 8, 9, 10, 11, 12, 13}
                                                     << QVector<double>{6, 6.5, 7.5, 8};
    QTest::newRow("none shown") << AnchList{{1, false, 1, 1, 1}} << QVector<int>{}
                                << QVector<double>{0, 0, 10, 10};
}

void TestAnchPos::openingListsShownAnchors() {
    QFETCH(AnchList, anchors);
    QFETCH(QVector<int>, listed);
    QFETCH(QVector<double>, refs);
    setAnchors(anchors);
    m_dlg->AnchPos_openView();
    QVERIFY(m_dlg->isVisible());

    const AnchPosSet& set = m_dlg->m_anchPos_para.set;
    QCOMPARE(set.anch_cnt, listed.size());
    QCOMPARE(table()->rowCount(), listed.size());
    QCOMPARE(m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox"))->value(), listed.size());
    QString list;
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(int(set.anch_Addr16[i]), i < listed.size() ? listed.at(i) : -1);
        if (i < listed.size())
            list += QStringLiteral("第%1个基站:基站%2\n").arg(i).arg(listed.at(i));
    }
    QCOMPARE(m_dlg->findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText(), list);

    for (int row = 0; row < listed.size(); ++row) {
        const twr_Anch_t* a = m_dlg->m_anchPos_para.anch_para.value(listed.at(row));
        QTableWidgetItem* id = table()->item(row, AnchPos::ColumnID);
        QCOMPARE(id->text(), a->anchName);
        QCOMPARE(id->checkState(), Qt::Checked);
        QVERIFY(!(id->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
        QCOMPARE(table()->item(row, AnchPos::ColumnX)->text(), QString::number(a->x, 'f', 2));
        QCOMPARE(table()->item(row, AnchPos::ColumnY)->text(), QString::number(a->y, 'f', 2));
        QCOMPARE(table()->item(row, AnchPos::ColumnZ)->text(), QString::number(a->z, 'f', 2));
        for (int c = 0; c < AnchPos::ColumnCount; ++c)
            QVERIFY(table()->item(row, c)->textAlignment() & Qt::AlignHCenter);
        QCOMPARE(distanceRow(row), QVector<QString>(8).toList());
    }

    const char* boxes[] = {"doubleSpinBox", "doubleSpinBox_2", "doubleSpinBox_3", "doubleSpinBox_4"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_dlg->findChild<QDoubleSpinBox*>(QLatin1String(boxes[i]))->value(), refs.at(i));
    QCOMPARE(button()->text(), kStart);
    QCOMPARE(m_dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 100);
}

void TestAnchPos::startAndStopSendTheCommand_data() {
    QTest::addColumn<AnchList>("anchors");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QByteArray>("ids"); // the eight id places of the command

    QTest::newRow("anchors 0, 1, 3") << AnchList{{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {3, true, 0, 4, 0}}
                                     << 16536 << QByteArray("0 1 3 -1 -1 -1 -1 -1");
    AnchList nine;
    for (int id = 1; id <= 9; ++id)
        nine << AnchRow{id * 100, true, 0, 0, 0};
    QTest::newRow("nine shown, eight sent") << nine << 0 << QByteArray("100 200 300 400 500 600 700 800");
    QTest::newRow("no anchor") << AnchList{} << 9999999 << QByteArray("-1 -1 -1 -1 -1 -1 -1 -1");
}

void TestAnchPos::startAndStopSendTheCommand() {
    QFETCH(AnchList, anchors);
    QFETCH(int, delay);
    QFETCH(QByteArray, ids);
    setAnchors(anchors);
    m_dlg->AnchPos_openView();
    auto* delayBox = m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"));
    delayBox->setValue(delay);
    m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_3"))->setValue(7.25);

    const QByteArray start = "anchPos 30000 " + QByteArray::number(delay) + ' ' + ids + "\r\n";
    const QByteArray expectStart = commandFrame(start);
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(expectStart.size()), expectStart);
    QCOMPARE(button()->text(), kStop);
    QVERIFY(m_dlg->m_anchPos_para.state);
    QCOMPARE(m_dlg->m_anchPos_para.set.A1_Y, 7.25);
    QVERIFY(!delayBox->isEnabled());
    QVERIFY(!m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox"))->isEnabled());
    QCOMPARE(m_dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 0);

    const QByteArray stop = "anchPos 0 " + QByteArray::number(delay) + ' ' + ids + "\r\n";
    const QByteArray expectStop = commandFrame(stop);
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(expectStop.size()), expectStop);
    QCOMPARE(button()->text(), kStart);
    QVERIFY(!m_dlg->m_anchPos_para.state);
    QVERIFY(delayBox->isEnabled());
    QVERIFY(m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_4"))->isEnabled());
    // Nothing else went out.
    QCOMPARE(m_pty->read(1, 100), QByteArray());
}

// The room: anchors 1 to 4 at the corners of a 10 m by 8 m room.
void TestAnchPos::placeRoomAnchors(devsim::AnchPosSim& sim) {
    sim.setAnchor(1, 0, 0);
    sim.setAnchor(2, 10, 0);
    sim.setAnchor(3, 10, 8);
    sim.setAnchor(4, 0, 8);
    setAnchors({{1, true, 0, 0, 0}, {2, true, 10, 0, 0}, {3, true, 10, 8, 0}, {4, true, 0, 8, 0}});
}

// The measurement goes on while the dialog is closed: reopened, even with another anchor set
// listed, it shows the measurement running and each distance under the anchors it joins; the
// stop names the anchors the start named.
void TestAnchPos::reopeningWhileMeasuring() {
    devsim::AnchPosSim sim;
    placeRoomAnchors(sim);
    sim.setInterval(20);
    sim.attach(m_pty->masterFd());
    s_twrView view;
    connect(m_client->_serialtool, &SerialTool::ready_to_readData, &view, &s_twrView::serial_readData);

    m_dlg->AnchPos_openView();
    m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_3"))->setValue(7.5);
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.isRanging(); }));
    QCOMPARE(sim.lastCommand().ids[1], 2);
    m_dlg->close();

    // Anchor 2 hidden in the view, the dialog opened again while the device goes on measuring
    // anchors 1 to 4.
    m_anchors[1]->is_Show = false;
    m_dlg->AnchPos_openView();
    QCOMPARE(m_dlg->m_anchPos_para.set.anch_cnt, 3);
    QCOMPARE(button()->text(), kStop);
    QVERIFY(!m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"))->isEnabled());
    QVERIFY(!m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox"))->isEnabled());
    // The references the run was started with, not those of the anchors listed now.
    QCOMPARE(m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_3"))->value(), 7.5);
    QCOMPARE(m_dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 0);

    // Frames of the run: rows A1, A3, A4, columns likewise.
    for (int r = 0; r < 3; ++r)
        for (int c = AnchPos::ColumnA0Dist; c < AnchPos::ColumnCount; ++c)
            table()->item(r, c)->setText(QStringLiteral("stale"));
    QVERIFY(waitFor([&] { return distanceRow(2).at(0) != QLatin1String("stale"); }));
    const QStringList none = {"", "", "", "", ""};
    QCOMPARE(distanceRow(0), QStringList({"0.00", "12.81", "8.00"}) + none);
    QCOMPARE(distanceRow(1), QStringList({"12.81", "0.00", "10.00"}) + none);
    QCOMPARE(distanceRow(2), QStringList({"8.00", "10.00", "0.00"}) + none);
    QCOMPARE(sim.commandsReceived(), 1); // opening sent nothing

    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.commandsReceived() == 2; }));
    QVERIFY(!sim.isRanging());
    const devsim::AnchPosCommand stop = sim.lastCommand();
    QCOMPARE(stop.period, 0);
    QCOMPARE(QVector<int>(stop.ids, stop.ids + 8), QVector<int>({1, 2, 3, 4, -1, -1, -1, -1}));
    QCOMPARE(button()->text(), kStart);
    QVERIFY(m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"))->isEnabled());

    // The next start names the anchors listed now.
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.commandsReceived() == 3; }));
    const devsim::AnchPosCommand start = sim.lastCommand();
    QCOMPARE(QVector<int>(start.ids, start.ids + 8), QVector<int>({1, 3, 4, -1, -1, -1, -1, -1}));
    sim.detach();
}

// Each distance goes under the anchors the frame names for its matrix row and column, whatever
// their order in the frame; a distance to an anchor the table does not list shows nowhere.
void TestAnchPos::distancesFollowTheFrameNames_data() {
    QTest::addColumn<QVector<int>>("listed");  // anchors shown in the view, the table's order
    QTest::addColumn<QVector<int>>("named");   // the frame's list (-1: an empty place)
    QTest::addColumn<QStringList>("rowOfA3");  // distance cells of anchor 3's row
    QTest::addColumn<QStringList>("rowOfA4");

    const QStringList none3 = {"", "", "", "", ""};
    const QStringList none4 = {"", "", "", ""};
    QTest::newRow("command order") << QVector<int>{1, 2, 3, 4} << QVector<int>{1, 2, 3, 4}
                                   << QStringList({"12.81", "8.00", "0.00", "10.00"}) + none4
                                   << QStringList({"8.00", "12.81", "10.00", "0.00"}) + none4;
    QTest::newRow("another order") << QVector<int>{1, 2, 3, 4} << QVector<int>{4, 2, 1, 3}
                                   << QStringList({"12.81", "8.00", "0.00", "10.00"}) + none4
                                   << QStringList({"8.00", "12.81", "10.00", "0.00"}) + none4;
    QTest::newRow("anchor 2 not listed") << QVector<int>{1, 3, 4} << QVector<int>{1, 2, 3, 4}
                                         << QStringList({"12.81", "0.00", "10.00"}) + none3
                                         << QStringList({"8.00", "10.00", "0.00"}) + none3;
    QTest::newRow("anchor 4 not measured") << QVector<int>{1, 2, 3, 4} << QVector<int>{3, -1, 2, 1}
                                           << QStringList({"12.81", "8.00", "0.00", ""}) + none4
                                           << QStringList({"", "", "", ""}) + none4;
    // A name the frame repeats counts at its first place only; the later place's distances (here
    // 43.21 m, another measurement's) show nowhere.
    QTest::newRow("anchor 3 named twice, side by side")
        << QVector<int>{1, 2, 3, 4} << QVector<int>{1, 2, 3, 3, 4}
        << QStringList({"12.81", "8.00", "0.00", "10.00"}) + none4
        << QStringList({"8.00", "12.81", "10.00", "0.00"}) + none4;
    QTest::newRow("anchor 3 named twice, apart") << QVector<int>{1, 2, 3, 4} << QVector<int>{3, 1, 2, 4, 3}
                                                 << QStringList({"12.81", "8.00", "0.00", "10.00"}) + none4
                                                 << QStringList({"8.00", "12.81", "10.00", "0.00"}) + none4;
    // A device that names nobody: read in the order of the table.
    QTest::newRow("no names") << QVector<int>{1, 2, 3, 4} << QVector<int>{}
                              << QStringList({"12.81", "8.00", "0.00", "10.00"}) + none4
                              << QStringList({"8.00", "12.81", "10.00", "0.00"}) + none4;
}

void TestAnchPos::distancesFollowTheFrameNames() {
    QFETCH(QVector<int>, listed);
    QFETCH(QVector<int>, named);
    devsim::AnchPosSim sim;
    placeRoomAnchors(sim);
    for (auto& a : m_anchors)
        a->is_Show = false;
    for (int id : listed)
        m_dlg->m_anchPos_para.anch_para.value(id)->is_Show = true;
    m_dlg->AnchPos_openView();

    // A frame measured in the order named; without names, in the table's order with the list left
    // empty.
    int ids[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const QVector<int>& order = named.isEmpty() ? listed : named;
    std::copy(order.cbegin(), order.cend(), ids);
    devsim::AncPositionRecord record = sim.measure(ids);
    for (int i = 0; i < named.size(); ++i) {
        if (named.indexOf(named[i]) == i)
            continue;
        for (int j = 0; j < 8; ++j)
            record.dist[i][j] = record.dist[j][i] = i == j ? 0 : 4321;
    }
    if (named.isEmpty()) {
        std::fill(std::begin(record.ancId), std::end(record.ancId), uint16_t(0));
        std::fill(std::begin(record.ancMac), std::end(record.ancMac), uint64_t(0));
    }
    QByteArray payload = devsim::ancPositionPayload(record);
    m_dlg->processAnchPosData(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    QTEST(distanceRow(listed.indexOf(3)), "rowOfA3");
    QTEST(distanceRow(listed.indexOf(4)), "rowOfA4");
}

void TestAnchPos::distanceFrameFillsTable_data() {
    QTest::addColumn<int>("shown");     // anchors listed before the frame; -1: never opened
    QTest::addColumn<int>("expectRows"); // table rows that show distances

    QTest::newRow("three anchors: the others' rows and columns ignored") << 3 << 3;
    QTest::newRow("eight anchors: the whole matrix") << 8 << 8;
    QTest::newRow("no anchor shown") << 0 << 0;
    QTest::newRow("never opened") << -1 << 0;
}

void TestAnchPos::distanceFrameFillsTable() {
    QFETCH(int, shown);
    QFETCH(int, expectRows);
    if (shown >= 0) {
        AnchList list;
        for (int id = 0; id < 8; ++id)
            list << AnchRow{id, id < shown, 0, 0, 0};
        setAnchors(list);
        m_dlg->AnchPos_openView();
    }

    uint16_t dist[8][8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            dist[i][j] = i == j ? 0 : uint16_t(100 * (i + 1) + 10 * j + 4); // distinct per pair
    dist[1][0] = 1234;
    dist[0][1] = 65535;
    QByteArray payload = payloadWith(dist);
    QCOMPARE(payload.size(), TWR_ANCPOSITION_SIZE);
    m_dlg->processAnchPosData(reinterpret_cast<uint8_t*>(payload.data()), payload.size());

    // The frame names anchors 0 to 7: the distances to those the table does not list show nowhere.
    QCOMPARE(table()->rowCount(), expectRows);
    for (int i = 0; i < expectRows; ++i) {
        QStringList expect;
        for (int j = 0; j < 8; ++j)
            expect << (j < expectRows ? QString::number(dist[i][j] / 100.0, 'f', 2) : QString());
        QCOMPARE(distanceRow(i), expect);
    }
    if (expectRows > 1) {
        QCOMPARE(table()->item(1, AnchPos::ColumnA0Dist)->text(), QStringLiteral("12.34"));
        QCOMPARE(table()->item(0, AnchPos::ColumnA1Dist)->text(), QStringLiteral("655.35"));
        QCOMPARE(table()->item(0, AnchPos::ColumnA0Dist)->text(), QStringLiteral("0.00"));
    }
}

void TestAnchPos::shortPayloadIsIgnored_data() {
    QTest::addColumn<int>("len");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("header only") << 7 << false;
    QTest::newRow("list without matrix") << 87 << false;
    QTest::newRow("one byte short") << 214 << false;
    QTest::newRow("full") << 215 << true;
    QTest::newRow("longer than the record") << 300 << true;
}

void TestAnchPos::shortPayloadIsIgnored() {
    QFETCH(int, len);
    QFETCH(bool, accepted);
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}});
    m_dlg->AnchPos_openView();

    uint16_t first[8][8] = {};
    first[0][1] = first[1][0] = 500;
    QByteArray payload = payloadWith(first);
    m_dlg->processAnchPosData(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    QCOMPARE(table()->item(0, AnchPos::ColumnA1Dist)->text(), QStringLiteral("5.00"));

    // A second frame with other ranges, cut to len bytes and held in a buffer of exactly that
    // size, so that a read past its end shows up under the address sanitizer.
    uint16_t second[8][8] = {};
    second[0][1] = second[1][0] = 777;
    QByteArray full = payloadWith(second);
    full.append(QByteArray(qMax(0, len - full.size()), '\x55'));
    std::vector<uint8_t> exact(full.constData(), full.constData() + len);
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^基站自定位数据长度错误 %1 ").arg(len)));
    m_dlg->processAnchPosData(exact.data(), len);
    QCOMPARE(table()->item(0, AnchPos::ColumnA1Dist)->text(), accepted ? QStringLiteral("7.77") : QStringLiteral("5.00"));
    QCOMPARE(table()->item(1, AnchPos::ColumnA0Dist)->text(), accepted ? QStringLiteral("7.77") : QStringLiteral("5.00"));
}

void TestAnchPos::distanceFramesThroughTheView() {
    // The TWR view's receive road: bytes in, frame cut, type 80 handed to the dialog with its length.
    s_twrView view;
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}});
    m_dlg->AnchPos_openView();

    uint16_t dist[8][8] = {};
    dist[0][1] = dist[1][0] = 250;
    view.serial_readData(devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x1234, payloadWith(dist)));
    QCOMPARE(distanceRow(0).at(1), QStringLiteral("2.50"));
    QCOMPARE(distanceRow(1).at(0), QStringLiteral("2.50"));

    // A well-formed frame whose payload is shorter than the record changes nothing.
    dist[0][1] = dist[1][0] = 999;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^基站自定位数据长度错误 100 ")));
    view.serial_readData(devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x1234, payloadWith(dist).left(100)));
    QCOMPARE(distanceRow(0).at(1), QStringLiteral("2.50"));
}

// A run measures while a log of another run replays into the view: the replayed distances are
// never the anchors' answer and leave the table as the live frames filled it.
void TestAnchPos::replayedDistancesCountInNoRun() {
    m_client->global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
    s_twrView view;
    view.showView();
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}});
    m_dlg->AnchPos_openView();
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(button()->text(), kStop);

    uint16_t logged[8][8] = {};
    logged[0][1] = logged[1][0] = 999;
    const QByteArray replayed =
        devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x1234, payloadWith(logged));
    testsupport::PacedReplay replay(m_client, {replayed, replayed});
    QVERIFY(replay.started());
    QVERIFY(replay.next());
    QCOMPARE(distanceRow(0).at(1), QString());

    uint16_t live[8][8] = {};
    live[0][1] = live[1][0] = 250;
    QVERIFY(m_pty->write(devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x1234, payloadWith(live))));
    QVERIFY(waitFor([&] { return distanceRow(0).at(1) == QStringLiteral("2.50"); }));
    QVERIFY(replay.next());
    QCOMPARE(distanceRow(0).at(1), QStringLiteral("2.50"));
    QCOMPARE(distanceRow(1).at(0), QStringLiteral("2.50"));
}

void TestAnchPos::simulatedAnchorsFillTableEndToEnd() {
    // Anchors 0, 1, 3 and 4 at the corners of a 5 m by 4 m room, anchor 4 hidden in the view.
    devsim::AnchPosSim sim;
    sim.setAnchor(0, 0, 0);
    sim.setAnchor(1, 5, 0);
    sim.setAnchor(3, 0, 4);
    sim.setAnchor(4, 5, 4);
    sim.setInterval(50);
    sim.attach(m_pty->masterFd());

    s_twrView view;
    connect(m_client->_serialtool, &SerialTool::ready_to_readData, &view, &s_twrView::serial_readData);

    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {3, true, 0, 4, 0}, {4, false, 5, 4, 0}});
    m_dlg->AnchPos_openView();
    QTest::mouseClick(button(), Qt::LeftButton);

    QVERIFY(waitFor([&] { return sim.framesSent() >= 2 && !distanceRow(2).at(0).isEmpty(); }, testsupport::kEventWaitMs));
    QCOMPARE(sim.lastCommand().antennaDelay, 16536);
    QVERIFY(sim.isRanging());
    const QStringList none = {"", "", "", "", ""};
    QCOMPARE(distanceRow(0), QStringList({"0.00", "5.00", "4.00"}) + none);
    QCOMPARE(distanceRow(1), QStringList({"5.00", "0.00", "6.40"}) + none);
    QCOMPARE(distanceRow(2), QStringList({"4.00", "6.40", "0.00"}) + none);

    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.commandsReceived() == 2; }));
    QVERIFY(!sim.isRanging());
    QCOMPARE(sim.lastCommand().period, 0);
    sim.detach();
}

void TestAnchPos::disabledTextIsReadable_data() {
    QTest::addColumn<bool>("appStyle"); // the program's own style sheet applied, as it runs
    QTest::newRow("program style") << true;
    QTest::newRow("plain style") << false;
}

void TestAnchPos::disabledTextIsReadable() {
    // The table and the anchor count are display only (disabled), and their text must
    // still be readable: at least 4.5:1 against the background it is drawn on.
    QFETCH(bool, appStyle);
    const QString before = qApp->styleSheet();
    if (appStyle) {
        QFile qss(QStringLiteral(":/style.qss"));
        QVERIFY(qss.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromLatin1(qss.readAll()));
    }
    struct Restore {
        QString sheet;
        ~Restore() { qApp->setStyleSheet(sheet); }
    } restore{before};

    setAnchors({{0, true, 1.5, 2.25, 3}, {1, true, 10, 0, 0}, {3, true, 0, 10, 0}});
    m_dlg->AnchPos_openView();
    uint16_t dist[8][8] = {};
    dist[1][0] = 1234;
    QByteArray payload = payloadWith(dist);
    m_dlg->processAnchPosData(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    m_dlg->resize(991, 689);
    QVERIFY(testsupport::waitExposed(m_dlg));
    QApplication::processEvents();

    // Still display only.
    QVERIFY(!table()->isEnabled());
    auto* count = m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox"));
    QVERIFY(!count->isEnabled());
    QCOMPARE(count->value(), 3);
    QVERIFY(!(table()->item(1, AnchPos::ColumnA0Dist)->flags() & Qt::ItemIsEditable));

    const QImage shot = m_dlg->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("UWB_SHOT_DIR"))
        shot.save(qEnvironmentVariable("UWB_SHOT_DIR") + QStringLiteral("/anchpos_%1.png").arg(appStyle));
    for (const auto& [row, column] : {std::make_pair(1, int(AnchPos::ColumnA0Dist)), std::make_pair(0, 1),
                                      std::make_pair(0, 0)}) {
        const QRect cell = table()->visualItemRect(table()->item(row, column)).adjusted(2, 2, -2, -2);
        const QRect area(table()->viewport()->mapTo(m_dlg, cell.topLeft()), cell.size());
        const double c = textContrast(shot, area);
        QVERIFY2(c >= 4.5, qPrintable(QString("cell %1,%2: %3:1").arg(row).arg(column).arg(c, 0, 'f', 2)));
    }
    QWidget* header = table()->horizontalHeader();
    const QRect headerArea(header->mapTo(m_dlg, QPoint(2, 2)), QSize(table()->columnWidth(0) - 4, header->height() - 4));
    const double h = textContrast(shot, headerArea);
    QVERIFY2(h >= 4.5, qPrintable(QString("header: %1:1").arg(h, 0, 'f', 2)));

    QWidget* text = count->findChild<QLineEdit*>();
    QVERIFY(text);
    const QRect spinArea(text->mapTo(m_dlg, QPoint(0, 0)), text->size());
    const double sc = textContrast(shot, spinArea);
    QVERIFY2(sc >= 4.5, qPrintable(QString("anchor count: %1:1").arg(sc, 0, 'f', 2)));
}

// A press whose command can reach no device sends nothing, leaves the dialog as it was and says
// why: the start with no link open, with the UDP server open but no anchor chosen in its list,
// and the stop of a run while the UDP server is closed.
void TestAnchPos::pressThatReachesNoDevice_data() {
    QTest::addColumn<QString>("link");  // "none", "udp"
    QTest::addColumn<bool>("started");  // a run was started on anchor 127.0.0.31 first
    QTest::addColumn<QString>("reason");
    QTest::newRow("start, no port connected") << "none" << false << "串口未连接";
    QTest::newRow("start, UDP anchors but none chosen") << "udp" << false << "未选择基站";
    QTest::newRow("stop, UDP server closed") << "udp" << true << "网络未连接";
    QTest::newRow("start, UDP server closed") << "closed" << false << "网络未连接";
    QTest::newRow("start, chosen anchor not heard since the server reopened")
        << "reopened" << false << "基站自定位未启动:基站127.0.0.31已断开";
}

void TestAnchPos::pressThatReachesNoDevice() {
    QFETCH(QString, link);
    QFETCH(bool, started);
    QFETCH(QString, reason);
    m_client->_serialtool->connectSerialPort(m_pty->slavePath()); // the toggle closes it
    QCOMPARE(m_client->_serialtool->connectionState(), Disconnected);
    NetworkTool* network = m_client->_networktool;
    std::unique_ptr<UdpAnchors> anchors;
    if (link != QLatin1String("none")) {
        network->openNetworkPort(0);
        QCOMPARE(network->connectionState(), Connected);
        anchors = std::make_unique<UdpAnchors>(
            network->localPort(), QStringList{"127.0.0.31", "127.0.0.32", "127.0.0.33", "127.0.0.34"});
        QVERIFY(anchors->isValid());
        QVERIFY(waitFor([&] { return network->m_udp_client.size() == 4; }));
        m_console->Console_selectClient(QString());
    }
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {2, true, 0, 4, 0}});
    m_dlg->AnchPos_openView();
    auto* bar = m_dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    if (started) {
        m_console->Console_selectClient(QStringLiteral("127.0.0.31"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return anchors->got(0).contains("anchPos 30000"); }));
        QCOMPARE(button()->text(), kStop);
    }
    if (link == QLatin1String("closed") || link == QLatin1String("reopened") || started)
        network->openNetworkPort(0); // the toggle closes it
    if (link == QLatin1String("reopened")) {
        m_console->Console_selectClient(QStringLiteral("127.0.0.31"));
        network->openNetworkPort(0);
        QCOMPARE(network->connectionState(), Connected);
        anchors->hello(1, network->localPort()); // another anchor is heard again, not this one
        QVERIFY(waitFor([&] { return network->m_udp_client.size() == 1; }));
    }
    const bool wasRunning = m_dlg->m_anchPos_para.state;
    const int barBefore = bar->value();
    QTest::mouseClick(button(), Qt::LeftButton);

    QCOMPARE(m_dlg->m_anchPos_para.state, wasRunning);
    QCOMPARE(button()->text(), wasRunning ? kStop : kStart);
    QCOMPARE(bar->value(), barBefore);
    QCOMPARE(m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"))->isEnabled(), !wasRunning);
    const QStringList said = ViewCase::messageTexts();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(reason), qPrintable(said.first()));
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    // The anchors on the link got nothing. An anchor off the link (all of them while the server is
    // closed, after the reopen all but the one heard again) cannot be sent to: there the message
    // and the dialog's state above show a press gone wrong.
    if (anchors && network->connectionState() == Connected) {
        const QList<int> onLink = link == QLatin1String("reopened") ? QList<int>{1} : QList<int>{0, 1, 2, 3};
        QVERIFY(anchors->fence(network, onLink));
        for (int i : onLink)
            QCOMPARE(anchors->got(i).count("anchPos"), 0);
    }
    ViewCase::closeMessageBoxes();
    if (network->connectionState() == Connected)
        network->openNetworkPort(0);
}

// The stop of a run goes to the anchor the run was started on, whatever anchor the user chose
// since (to read its settings, say); the next start goes to the anchor chosen then.
void TestAnchPos::stopGoesToTheStartedAnchor() {
    startOnUdpAnchor();
    if (QTest::currentTestFailed())
        return;
    UdpAnchors& anchors = *m_udpAnchors;
    NetworkTool* network = m_client->_networktool;
    m_console->Console_selectClient(QStringLiteral("127.0.0.33"));
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return anchors.got(0).contains("anchPos 0 "); }));
    QCOMPARE(button()->text(), kStart);
    QVERIFY(!anchors.got(1).contains("anchPos"));

    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return anchors.got(1).contains("anchPos 30000"); }));
    QCOMPARE(anchors.got(0).count("anchPos"), 2);
    QVERIFY(ViewCase::messageTexts().isEmpty());
    network->openNetworkPort(0);
}

// The UDP server closed and opened again while anchor 127.0.0.31 measures (it goes on, the
// closing tells it nothing): the run stays with it until it is stopped. Once it is heard again the
// stop reaches it, by its address, whatever anchor is chosen now. A stop pressed before then
// cannot reach it: it sends nothing, keeps the run and says so and how to give the run up. The
// next press, after the anchor is heard, stops it (it does not start a new run); with the anchor
// still unheard (replaced, unplugged, given another address) it gives the run up: nothing is
// sent, the message says so, and the dialog starts the next run on the anchor chosen then.
void TestAnchPos::stopAfterTheServerReopened_data() {
    QTest::addColumn<QString>("heard");        // when .31 is heard again: "first", "between", "never"
    QTest::addColumn<bool>("reopenedBetween"); // the dialog closed and opened between the presses
    QTest::addColumn<bool>("english");
    QTest::newRow("anchor heard again") << "first" << false << false;
    QTest::newRow("stop pressed before the anchor is heard again") << "between" << false << false;
    QTest::newRow("the same in English") << "between" << false << true;
    QTest::newRow("anchor never heard again: the second press gives the run up") << "never" << false << false;
    QTest::newRow("given up across a reopening of the dialog") << "never" << true << false;
    QTest::newRow("given up in English") << "never" << false << true;
}

void TestAnchPos::stopAfterTheServerReopened() {
    QFETCH(QString, heard);
    QFETCH(bool, reopenedBetween);
    QFETCH(bool, english);
    const InterfaceLanguage language(m_client, english);
    QVERIFY(language.isValid());
    const QString startShown = english ? QStringLiteral("Start Anchor Self-Positioning") : kStart;
    const QString stopShown = english ? QStringLiteral("Stop Anchor Self-Positioning") : kStop;
    const QString notStopped =
        english ? QStringLiteral("Self-positioning not stopped: Anchor 127.0.0.31 not heard since the UDP server "
                                 "was opened again\nPress \"Stop Anchor Self-Positioning\" again to give this run "
                                 "up (no stop is sent)")
                : QStringLiteral("基站自定位未停止:网络重新打开后尚未收到基站127.0.0.31的数据\n"
                                 "再按一次\"停止基站自定位\"将放弃本次自定位(不发送停止命令)");
    const QString givenUp =
        english ? QStringLiteral("Self-positioning given up: no stop was sent to anchor 127.0.0.31; if that anchor "
                                 "comes back still measuring, start and stop a run on it to stop it")
                : QStringLiteral("基站自定位已放弃:未向基站127.0.0.31发送停止命令, 该基站若回来时仍在测距, "
                                 "在它上面启动并停止一次自定位即可让它停止");

    startOnUdpAnchor();
    if (QTest::currentTestFailed())
        return;
    UdpAnchors& anchors = *m_udpAnchors;
    NetworkTool* network = m_client->_networktool;
    auto* bar = m_dlg->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    auto* delay = m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"));

    network->openNetworkPort(0); // closed
    network->openNetworkPort(0); // opened again
    QCOMPARE(network->connectionState(), Connected);
    // Anchor .33 is heard again and chosen meanwhile: a stop sent to the chosen anchor would show.
    anchors.hello(1, network->localPort());
    if (heard == QLatin1String("first"))
        anchors.hello(0, network->localPort());
    QVERIFY(waitFor([&] { return network->m_udp_client.size() == (heard == QLatin1String("first") ? 2 : 1); }));
    m_console->Console_selectClient(QStringLiteral("127.0.0.33"));
    if (heard != QLatin1String("first")) {
        QTest::mouseClick(button(), Qt::LeftButton);
        QVERIFY(m_dlg->m_anchPos_para.state);
        QCOMPARE(button()->text(), stopShown);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!delay->isEnabled());
        QCOMPARE(ViewCase::messageTexts(), QStringList{notStopped});
        ViewCase::closeMessageBoxes();
        if (reopenedBetween) {
            m_dlg->close();
            m_dlg->AnchPos_openView();
            QCOMPARE(button()->text(), stopShown);
        }
        if (heard == QLatin1String("between")) {
            anchors.hello(0, network->localPort());
            QVERIFY(waitFor([&] { return network->m_udp_client.size() == 2; }));
        }
    }
    QTest::mouseClick(button(), Qt::LeftButton);
    const bool heardAgain = heard != QLatin1String("never");
    QVERIFY(anchors.fence(network, heardAgain ? QList<int>{0, 1} : QList<int>{1}));

    // Stopped or given up: the dialog is idle, as after a stop.
    QVERIFY(!m_dlg->m_anchPos_para.state);
    QCOMPARE(button()->text(), startShown);
    QCOMPARE(bar->value(), 0);
    QVERIFY(delay->isEnabled());
    QVERIFY(m_dlg->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox"))->isEnabled());
    QCOMPARE(anchors.got(0).count("anchPos 0 16536 0 1 2 -1"), heardAgain ? 1 : 0);
    QCOMPARE(anchors.got(0).count("anchPos 30000"), 1);
    QVERIFY(!anchors.got(1).contains("anchPos"));
    QCOMPARE(ViewCase::messageTexts(), heardAgain ? QStringList() : QStringList{givenUp});
    if (heardAgain) {
        network->openNetworkPort(0);
        return;
    }

    // The next run is the anchor's chosen now, start and stop.
    ViewCase::closeMessageBoxes();
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return anchors.got(1).contains("anchPos 30000 16536 0 1 2 -1"); }));
    QVERIFY(m_dlg->m_anchPos_para.state);
    QCOMPARE(button()->text(), stopShown);
    QTest::mouseClick(button(), Qt::LeftButton);
    QVERIFY(waitFor([&] { return anchors.got(1).contains("anchPos 0 16536 0 1 2 -1"); }));
    QVERIFY(!m_dlg->m_anchPos_para.state);
    QVERIFY(ViewCase::messageTexts().isEmpty());
    QCOMPARE(anchors.got(0).count("anchPos"), 1);
    network->openNetworkPort(0);
}

// The interface language switched while the dialog is open: the button's text stays in the
// language it was written in, and a press still means what the dialog's state says, in either
// direction.
void TestAnchPos::languageSwitchKeepsWhatAPressMeans_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("Chinese to English") << "Chinese" << "English";
    QTest::newRow("English to Chinese") << "English" << "Chinese";
}

void TestAnchPos::languageSwitchKeepsWhatAPressMeans() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    const QString english = QStringLiteral(UWB_QM_DIR "/en.qm");
    auto translation = [&](const QString& language) {
        return std::make_unique<testsupport::InstalledTranslation>(language == QLatin1String("English") ? english
                                                                                                          : QString());
    };
    const QString before = m_client->global_para.language;
    m_client->global_para.language = from;
    auto installed = translation(from);
    QVERIFY(installed->isValid());
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {2, true, 0, 4, 0}});
    m_dlg->AnchPos_openView();
    const QString startShown = button()->text();

    // The menu's switch: the setting, and the other language's texts from now on.
    m_client->global_para.language = to;
    installed = translation(to);
    QCOMPARE(button()->text(), startShown);

    const QByteArray start = commandFrame("anchPos 30000 16536 0 1 2 -1 -1 -1 -1 -1\r\n");
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(start.size()), start);
    QVERIFY(m_dlg->m_anchPos_para.state);
    QVERIFY(!m_dlg->findChild<QSpinBox*>(QStringLiteral("spinBox_2"))->isEnabled());

    m_client->global_para.language = from;
    installed = translation(from);
    const QByteArray stop = commandFrame("anchPos 0 16536 0 1 2 -1 -1 -1 -1 -1\r\n");
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(stop.size()), stop);
    QVERIFY(!m_dlg->m_anchPos_para.state);
    QCOMPARE(button()->text(), startShown);
    m_client->global_para.language = before;
}

// A run whose device has left the link (the port closed, another device connected on it): the
// stop is not sent to the device on the port now; the dialog says so and lets the run go at once
// (no second press is asked for), and the next start goes to the device on the link now.
void TestAnchPos::runOfADeviceThatLeftTheLink_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("said");
    QTest::newRow("Chinese") << false << QStringLiteral("停止命令未发送:该设备已断开:串口已重新打开");
    QTest::newRow("English") << true
                             << QStringLiteral("The stop was not sent: That device is gone: the serial port was "
                                               "closed since");
}

void TestAnchPos::runOfADeviceThatLeftTheLink() {
    QFETCH(bool, english);
    QFETCH(QString, said);
    const InterfaceLanguage language(m_client, english);
    QVERIFY(language.isValid());
    setAnchors({{0, true, 0, 0, 0}, {1, true, 5, 0, 0}, {2, true, 0, 4, 0}});
    m_dlg->AnchPos_openView();
    const QString startShown = button()->text();
    const QByteArray start = commandFrame("anchPos 30000 16536 0 1 2 -1 -1 -1 -1 -1\r\n");
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(start.size()), start);

    SerialTool* serial = m_client->_serialtool;
    serial->connectSerialPort(m_pty->slavePath()); // closed
    serial->connectSerialPort(m_pty->slavePath()); // another device on the same port
    QCOMPARE(serial->connectionState(), Connected);
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    QVERIFY(!m_dlg->m_anchPos_para.state);
    QCOMPARE(button()->text(), startShown);
    QCOMPARE(ViewCase::messageTexts(), QStringList{said});
    ViewCase::closeMessageBoxes();

    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(m_pty->read(start.size()), start);
    QVERIFY(m_dlg->m_anchPos_para.state);
}

UWB_TEST_MAIN(TestAnchPos)
#include "tst_anchpos.moc"
