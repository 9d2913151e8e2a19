// The frame every product view shares: where the window goes on a screen, the routing of the
// frames that every view hands on, the debug line for a frame that no handler takes, and the
// notice of settings files that the end of the run cannot write.
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "CmdQueue.h"
#include "Command.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "PositionStreamer.h"
#include "ProductView.h"
#include "Pthread_ReplayLog.h"
#include "ReplayClock.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "testsupport.h"

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands in the way of a settings file's save, as a run as root or the user left it.
enum class InTheWay {
    Nothing,
    ReadOnlyFile,     // the user's own file, made read-only
    OtherUsersFile,   // a file root's save made, in a folder the user may write
    OtherUsersFolder, // a folder root's save made, with no file yet
    UsersLink,        // the user's link to a root-only file, in a run as root
    SharedFile,       // another user's file that the user may write: saved into the file itself
    SharedUnreadable, // the same, but it does not read: it would be lost, and is left as it is
};

void writeFile(const QString& path, const QByteArray& content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A product view of the kit alone, recording what reaches the view's own analysis.
class KitView : public ProductView {
public:
    explicit KitView(int traits = AnchorDistanceFrames)
        : ProductView({QStringLiteral(" kit"), "twr", ProcessTwr_readData, traits,
                       QStringLiteral("./config/kit/BasePara_Config.xml")},
                      nullptr) {
        setUpThinWindow();
    }
    QList<int> ownFrames;

protected:
    void analysFrame(const CommunicationData_t& data, const QString& client) override {
        ownFrames << frame_type(reinterpret_cast<const uint8_t*>(data.buf), data.len);
        ProductView::analysFrame(data, client);
    }
};

// A kit view with a serial row whose buttons it binds to its own slots, as a form does.
class LinkedView : public ProductView {
public:
    explicit LinkedView(viewsupport::FrameDecoder decoder = ProcessTwr_readData, int traits = 0)
        : ProductView({QStringLiteral(" kit"), "twr", decoder, traits, QString()}, nullptr),
          ports(new QComboBox(this)), connectButton(new QPushButton(this)) {
        setUpThinWindow();
        setSerialProducts({QStringLiteral("kit product")});
        LinkPanel::Widgets w;
        w.portCombo = ports;
        w.serialConnect = connectButton;
        setUpLinkPanel(w);
    }
    LinkPanel* panel() const { return linkPanel(); }
    QComboBox* ports;
    QPushButton* connectButton;
};

// A linked view that keeps every frame or line its decoder cut, quietly.
class RecordingView : public LinkedView {
public:
    using LinkedView::LinkedView;
    QList<QByteArray> frames;

protected:
    void analysFrame(const CommunicationData_t& data, const QString&) override {
        frames << QByteArray(data.buf, data.len);
    }
};

// A linked view shown, its port list on a pseudo-terminal's port, not yet connected.
template <typename View = LinkedView> struct PtyView {
    template <typename... Args> explicit PtyView(bool newProtocol = true, Args... args) {
        services.client->_serialtool->addPortName(pty.slavePath());
        services.client->global_para.app_name = QStringLiteral("kit product");
        services.client->global_para.adp_newVersion = newProtocol;
        view = std::make_unique<View>(args...);
        view->showView();
        view->ports->setCurrentIndex(view->ports->findText(pty.slavePath()));
    }
    testsupport::ServicesFixture services;
    testsupport::PtyPair pty;
    std::unique_ptr<View> view;
};

// The families' decoders that the rows of the two-input cases name by index.
const viewsupport::FrameDecoder kRowDecoders[] = {ProcessTwr_readData, ProcessAOA_readData,
                                                  ProcessDEO_readData};

// The rows of the two-input cases: a family's decoder and a protocol generation.
struct RowFamily {
    const char* name;
    int decoder; // index into kRowDecoders
    bool newProtocol;
};
const RowFamily kRowFamilies[] = {{"TWR frames", 0, true},
                                  {"TWR old-protocol lines", 0, false},
                                  {"AOA old-protocol lines", 1, false},
                                  {"DEO and ZARA frames", 2, true}};

void addRowFamilyColumns() {
    QTest::addColumn<int>("decoder");
    QTest::addColumn<bool>("newProtocol");
}

// The row's family decoder and protocol generation in a recording view on a pseudo-terminal.
std::unique_ptr<PtyView<RecordingView>> rowView() {
    QFETCH(int, decoder);
    QFETCH(bool, newProtocol);
    return std::make_unique<PtyView<RecordingView>>(newProtocol, kRowDecoders[decoder],
                                                    int(ProductView::ProtocolFromSettings));
}

// What one input of a family's decoder sends: new-protocol frames from a device address of its
// own, or old-protocol lines with a prefix of their own; each unit numbered.
QByteArray inputUnit(bool newProtocol, char input, int n) {
    const QByteArray text = input + QByteArray::number(n).rightJustified(5, '0');
    if (!newProtocol)
        return devsim::oldLine(text);
    return devsim::deviceFrame(Cmd_Type_uwb_position, input == 'L' ? 0x1111 : 0x2222, text.repeated(6));
}

} // namespace

class TestProductView : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void routing();
    void invalidFrameLineStaysInsideTheFrame();
    void queueExistsBeforeOpening();
    void linkStateReachesThePanelOnce();
    void liveAndReplayedInterleaved_data();
    void liveAndReplayedInterleaved();
    void replayStartsWithAFreshDecoder();
    void serialOpeningStartsClean_data();
    void serialOpeningStartsClean();
    void perFrameLinesBounded_data();
    void perFrameLinesBounded();
    void unwritableSettingsTold_data();
    void unwritableSettingsTold();
};

void TestProductView::placement_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    // Centred with halves rounded toward zero.
    QTest::newRow("fits") << QRect(0, 0, 1600, 1000) << QSize(1001, 700) << QSize(0, 0) << QRect(299, 150, 1001, 700);
    QTest::newRow("area with a panel on top") << QRect(0, 40, 1366, 728) << QSize(1000, 700) << QSize(0, 0)
                                              << QRect(183, 54, 1000, 700);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(800, 600) << QSize(0, 0)
                                   << QRect(2160, 212, 800, 600);
    // Larger than the area: shrinks to it.
    QTest::newRow("small screen") << QRect(0, 0, 1024, 600) << QSize(1426, 873) << QSize(0, 0)
                                  << QRect(0, 0, 1024, 600);
    // A layout that cannot shrink that far: the top-left corner, with the title bar, stays inside.
    QTest::newRow("cannot shrink") << QRect(0, 0, 1024, 600) << QSize(1426, 873) << QSize(1200, 700)
                                   << QRect(0, 0, 1200, 700);
    QTest::newRow("cannot shrink, offset area") << QRect(100, 30, 1024, 600) << QSize(1426, 873)
                                                << QSize(1100, 650) << QRect(100, 30, 1100, 650);
}

void TestProductView::placement() {
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QCOMPARE(viewsupport::placeInArea(area, size, minimum), expected);
}

// Firmware frames go to the update window and anchor-distance frames to the self-positioning
// dialog; everything else reaches the view's own analysis, also in a chunk holding several frames.
void TestProductView::routing() {
    testsupport::ServicesFixture services;
    KitView view;
    QByteArray chunk;
    chunk += devsim::deviceFrame(Cmd_Type_uwb_Firmware_update, 0x11, QByteArray::fromHex("03"));
    chunk += devsim::deviceFrame(Cmd_Type_twr_position_ancPos, 0x11, QByteArray(10, '\0'));
    chunk += devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x11, QByteArray("GETVER v1\r\n"));
    chunk += devsim::deviceFrame(Cmd_Type_cloud_Firmware_update, 0x11, QByteArray::fromHex("03"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^基站自定位数据长度错误 10 ")));
    view.serial_readData(chunk);
    QCOMPARE(view.ownFrames, QList<int>({Cmd_Type_uwb_anccfg, Cmd_Type_cloud_Firmware_update}));

    // The 360-degree product's cloud firmware type is a firmware frame for that view only.
    KitView cloud(ProductView::CloudFirmwareFrames);
    cloud.serial_readData(chunk);
    QCOMPARE(cloud.ownFrames, QList<int>({Cmd_Type_twr_position_ancPos, Cmd_Type_uwb_anccfg}));
}

// A device line filling the whole buffer with no zero byte: the line shows the frame's bytes and
// nothing past them (the sanitizers catch a read beyond the buffer).
void TestProductView::invalidFrameLineStaysInsideTheFrame() {
    CommunicationData_t data;
    std::memset(data.buf, 'A', sizeof data.buf);
    data.len = 5;
    QTest::ignoreMessage(QtDebugMsg, "新协议/无效命令 \"AAAAA\" 5");
    viewsupport::reportInvalidFrame(data, true);
    data.len = sizeof data.buf;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^旧协议/无效命令 \"A{1024}\" 1024$")));
    viewsupport::reportInvalidFrame(data, false);
}

// A page or a reply that reaches a view before it is opened finds the view's command queue.
void TestProductView::queueExistsBeforeOpening() {
    testsupport::ServicesFixture services;
    KitView view;
    QVERIFY(view.commandQueue());
    view.cmd_insert("GETVER", "GETVER\r\n", Cmd_Type_uwb_anccfg, 5);
    QCOMPARE(view.commandQueue()->sendcmdList().size(), 1);
    view.showView();
    QCOMPARE(view.commandQueue()->sendcmdList().size(), 1);
}

// A view whose form binds the link buttons by name passes the link's states to its panel; the
// panel shows and announces each state once.
void TestProductView::linkStateReachesThePanelOnce() {
    PtyView<> rig;
    QVERIFY(rig.pty.isValid());
    LinkedView& view = *rig.view;
    QSignalSpy shown(view.panel(), &LinkPanel::serialStateShown);
    view.on_pushButton_connect_clicked();
    QCOMPARE(rig.services.client->_serialtool->connectionState(), Connected);
    QCOMPARE(shown.count(), 1);
    QVERIFY(!view.ports->isEnabled());
    view.on_pushButton_connect_clicked();
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.last().at(0).value<ConnectionState>(), Disconnected);
    QVERIFY(view.ports->isEnabled());
}

void TestProductView::liveAndReplayedInterleaved_data() {
    addRowFamilyColumns();
    for (const RowFamily& family : kRowFamilies)
        QTest::newRow(family.name) << family.decoder << family.newProtocol;
}

// A device streams on the serial link while a log replays into the same view, and every live
// frame is cut in three by two replayed ones. Each input is decoded in a state of its own: every
// frame of both reaches the view whole, in the order it completed.
void TestProductView::liveAndReplayedInterleaved() {
    QFETCH(bool, newProtocol);
    testsupport::TempWorkDir dir;
    const auto rig = rowView();
    QVERIFY(rig->pty.isValid());
    RecordingView& view = *rig->view;
    LocClient* client = rig->services.client;
    view.on_pushButton_connect_clicked();
    QCOMPARE(client->_serialtool->connectionState(), Connected);
    // The view takes every chunk and every replayed line before these counters see it.
    int serialBytes = 0;
    connect(client->_serialtool, &SerialTool::ready_to_readData, this,
            [&](const QByteArray& bytes) { serialBytes += bytes.size(); });
    Pthread_ReplayLog* worker = client->t_ReplayLog;
    int replayedLines = 0;
    connect(worker, &Pthread_ReplayLog::Signal_add_log_msg, this, [&] { ++replayedLines; }, Qt::QueuedConnection);

    // The log's first line, which goes out as the replay starts, carries nothing; replayed unit k
    // is logged k + 1 ms after it, and goes out once the replay's clock reads k + 1 ms.
    const int live = 300;
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 7, 125));
    QByteArray log = "打印时间:" + start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8() + ",start\n";
    for (int k = 0; k < 2 * live; ++k)
        log += testsupport::replayLogLine(start.addMSecs(k + 1), inputUnit(newProtocol, 'R', k));
    writeFile(QStringLiteral("replayed.log"), log);
    testsupport::ReplayClock clock(worker);
    emit client->Start_ReplayLog(QStringLiteral("replayed.log"));
    QVERIFY(testsupport::waitFor([&] { return replayedLines == 1; }));

    QList<QByteArray> expected;
    int written = 0;
    for (int i = 0; i < live; ++i) {
        const QByteArray unit = inputUnit(newProtocol, 'L', i);
        const int third = unit.size() / 3;
        for (int part = 0; part < 3; ++part) {
            const QByteArray piece = unit.mid(part * third, part == 2 ? -1 : third);
            QVERIFY(rig->pty.write(piece));
            written += piece.size();
            QVERIFY(testsupport::waitFor([&] { return serialBytes == written; }));
            if (part == 2)
                break;
            const int k = 2 * i + part;
            clock.setMs(k + 1);
            QVERIFY(testsupport::waitFor([&] { return replayedLines == k + 2; }));
            expected << inputUnit(newProtocol, 'R', k);
        }
        expected << unit;
    }
    QSet<QByteArray> liveUnits;
    for (int i = 0; i < live; ++i)
        liveUnits << inputUnit(newProtocol, 'L', i);
    int liveGot = 0, replayedGot = 0;
    for (const QByteArray& f : view.frames) {
        liveGot += liveUnits.contains(f) ? 1 : 0;
        replayedGot += expected.contains(f) && !liveUnits.contains(f) ? 1 : 0;
    }
    QVERIFY2(liveGot == live && replayedGot == 2 * live,
             qPrintable(QStringLiteral("%1 of %2 live and %3 of %4 replayed frames reached the view whole, %5 broken")
                            .arg(liveGot).arg(live).arg(replayedGot).arg(2 * live)
                            .arg(view.frames.size() - liveGot - replayedGot)));
    QCOMPARE(view.frames, expected);
    QVERIFY(testsupport::waitFor([&] { return !worker->isFeeding(); }));
    view.on_pushButton_connect_clicked();
}

// A log cut inside a frame leaves that frame unfinished at its end: the next replay starts
// afresh, and its first frame is not taken as the rest of it.
void TestProductView::replayStartsWithAFreshDecoder() {
    testsupport::TempWorkDir dir;
    testsupport::ServicesFixture services;
    RecordingView view;
    view.showView();
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 7, 125));
    const QByteArray cut = inputUnit(true, 'R', 0);
    writeFile(QStringLiteral("cut.log"), testsupport::replayLogLine(start, cut.left(cut.size() / 2)));
    QByteArray whole;
    QList<QByteArray> frames;
    for (int k = 1; k <= 3; ++k) {
        frames << inputUnit(true, 'R', k);
        whole += testsupport::replayLogLine(start, frames.last());
    }
    writeFile(QStringLiteral("whole.log"), whole);
    Pthread_ReplayLog* worker = services.client->t_ReplayLog;
    int lines = 0;
    connect(worker, &Pthread_ReplayLog::Signal_add_log_msg, this, [&] { ++lines; }, Qt::QueuedConnection);
    emit services.client->Start_ReplayLog(QStringLiteral("cut.log"));
    QVERIFY(testsupport::waitFor([&] { return lines == 1; }));
    emit services.client->Start_ReplayLog(QStringLiteral("whole.log"));
    QVERIFY(testsupport::waitFor([&] { return lines == 4 && !worker->isFeeding(); }));
    QCOMPARE(view.frames, frames);
}

void TestProductView::serialOpeningStartsClean_data() {
    addRowFamilyColumns();
    QTest::addColumn<int>("reopens");
    for (const RowFamily& family : kRowFamilies) {
        QTest::addRow("%s, reopened once", family.name) << family.decoder << family.newProtocol << 1;
        QTest::addRow("%s, reopened three times", family.name) << family.decoder << family.newProtocol << 3;
    }
}

// A device streams on the port and the port is closed in the middle of one of its frames (a
// user closing on a streaming device, an adapter pulled out); another device is connected and
// sends, and so on at every reopening. The first frames of each opening reach the view whole:
// nothing of the device before is joined to them.
void TestProductView::serialOpeningStartsClean() {
    QFETCH(bool, newProtocol);
    QFETCH(int, reopens);
    testsupport::TempWorkDir dir;
    const auto rig = rowView();
    QVERIFY(rig->pty.isValid());
    RecordingView& view = *rig->view;
    SerialTool* serial = rig->services.client->_serialtool;
    int serialBytes = 0;
    connect(serial, &SerialTool::ready_to_readData, this,
            [&](const QByteArray& bytes) { serialBytes += bytes.size(); });

    QList<QByteArray> expected;
    for (int opening = 0; opening <= reopens; ++opening) {
        view.on_pushButton_connect_clicked();
        QCOMPARE(serial->connectionState(), Connected);
        // Each opening's device sends units of its own; all but the last is closed on a cut one.
        const char input = opening == 0 ? 'L' : 'R';
        const int n = 10 * opening;
        QList<QByteArray> whole = {inputUnit(newProtocol, input, n)};
        if (opening > 0)
            whole << inputUnit(newProtocol, input, n + 1);
        QByteArray sent = whole.join();
        if (opening < reopens) {
            const QByteArray cut = inputUnit(newProtocol, input, n + 2);
            sent += cut.left(cut.size() / 2);
        }
        const int total = serialBytes + sent.size();
        QVERIFY(rig->pty.write(sent));
        QVERIFY(testsupport::waitFor([&] { return serialBytes == total; }));
        expected += whole;
        QCOMPARE(view.frames, expected);
        view.on_pushButton_connect_clicked();
        QCOMPARE(serial->connectionState(), Disconnected);
    }
}

void TestProductView::perFrameLinesBounded_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("line"); // how its debug line begins
    devsim::StreamOptions spoilt;
    spoilt.wrongCheck = true;
    devsim::PositionStreamer device({devsim::StreamAnchor{}}, {devsim::StreamTag{}}, spoilt);
    QTest::newRow("wrong check") << device.nextRound().first().bytes << "异常数据1 ";
    QTest::newRow("a type no handler takes")
        << devsim::deviceFrame(Cmd_Type_uwb_heart, 0x11, QByteArray("beat")) << "新协议/无效命令 ";
}

// A device sending nothing but frames that each get a debug line: the first ten of a second are
// written; once the second is over, the next one comes after the count of those left out.
void TestProductView::perFrameLinesBounded() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, line);
    PtyView<> rig;
    QVERIFY(rig.pty.isValid());
    testsupport::PtyPair& pty = rig.pty;
    rig.view->on_pushButton_connect_clicked();
    QCOMPARE(rig.services.client->_serialtool->connectionState(), Connected);
    // The view takes every chunk before this counter sees it.
    int received = 0;
    connect(rig.services.client->_serialtool, &SerialTool::ready_to_readData, this,
            [&](const QByteArray& bytes) { received += bytes.size(); });

    testsupport::SteppedLineClock clock;
    testsupport::DebugLines debug;
    const auto ofTheKind = [&] {
        QStringList lines;
        for (const QString& l : debug.lines())
            if (l.startsWith(line) || l.startsWith(line.trimmed() + QLatin1Char(':')))
                lines << l;
        return lines;
    };
    QVERIFY(pty.write(frame.repeated(40)));
    QVERIFY(testsupport::waitFor([&] { return received == 40 * frame.size(); }));
    QStringList written = ofTheKind();
    QCOMPARE(written.size(), 10);
    for (const QString& l : written)
        QVERIFY2(l.startsWith(line), qPrintable(l));

    testsupport::SteppedLineClock::step(1000);
    QVERIFY(pty.write(frame));
    QVERIFY(testsupport::waitFor([&] { return received == 41 * frame.size(); }));
    written = ofTheKind();
    QCOMPARE(written.size(), 12);
    QCOMPARE(written[10], line.trimmed() + QStringLiteral(": 30 more such lines left out within a second (at most 10 a "
                                                          "second are written)"));
    QVERIFY2(written[11].startsWith(line), qPrintable(written[11]));
    rig.view->on_pushButton_connect_clicked();
}

void TestProductView::unwritableSettingsTold_data() {
    QTest::addColumn<int>("inTheWay"); // InTheWay
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("notice"); // %1: the file's full path; empty: none
    const QString kit = QStringLiteral("config/kit/BasePara_Config.xml");
    const QString global = QStringLiteral("config/global_Config.xml");
    const QString chinese = QStringLiteral(" 设置文件\"%1\"无法写入(%2), 其中的更改不会保存");
    QTest::newRow("writable") << int(InTheWay::Nothing) << kit << "Chinese" << QString();
    QTest::newRow("a read-only file") << int(InTheWay::ReadOnlyFile) << kit << "Chinese"
                                      << chinese.arg(QStringLiteral("%1"), QStringLiteral("文件为只读"));
    // After one run as root, each exit refused every settings file with a debug line alone.
    QTest::newRow("another user's file")
        << int(InTheWay::OtherUsersFile) << kit << "Chinese"
        << chinese.arg(QStringLiteral("%1"), QStringLiteral("文件属于其他用户"));
    QTest::newRow("another user's file, English")
        << int(InTheWay::OtherUsersFile) << kit << "English"
        << QStringLiteral(" The settings file \"%1\" cannot be written (it belongs to another user): changes to it "
                          "are not kept");
    QTest::newRow("another user's folder")
        << int(InTheWay::OtherUsersFolder) << kit << "Chinese"
        << chinese.arg(QStringLiteral("%1"), QStringLiteral("所在文件夹无法写入"));
    // Root refuses to write through the user's link to a file of root's.
    QTest::newRow("the user's link, in a run as root")
        << int(InTheWay::UsersLink) << kit << "Chinese"
        << chinese.arg(QStringLiteral("%1"), QStringLiteral("其他用户的链接指向该用户无法写入的位置"));
    QTest::newRow("the user's link, in a run as root, English")
        << int(InTheWay::UsersLink) << kit << "English"
        << QStringLiteral(" The settings file \"%1\" cannot be written (another user's link leads it where that "
                          "user may not write): changes to it are not kept");
    QTest::newRow("another user's global settings file")
        << int(InTheWay::OtherUsersFile) << global << "Chinese"
        << chinese.arg(QStringLiteral("%1"), QStringLiteral("文件属于其他用户"));
    // In a folder the user may not write: said so, and the save was refused.
    QTest::newRow("another user's file that the user may write") << int(InTheWay::SharedFile) << kit << "Chinese"
                                                                 << QString();
    // Its save was refused with a debug line alone.
    QTest::newRow("another user's file that the user may write, which does not read")
        << int(InTheWay::SharedUnreadable) << kit << "Chinese"
        << chinese.arg(QStringLiteral("%1"), QStringLiteral("文件属于其他用户"));
}

// The user learns in the window, once a run and as the view opens, which settings file cannot be
// written and why; not again when the view shows again, nor when another view opens.
void TestProductView::unwritableSettingsTold() {
    QFETCH(int, inTheWay);
    QFETCH(QString, file);
    QFETCH(QString, language);
    QFETCH(QString, notice);
    testsupport::TempWorkDir dir;
    testsupport::ServicesFixture services;
    services.client->global_para.language = language;
    const bool shared =
        InTheWay(inTheWay) == InTheWay::SharedFile || InTheWay(inTheWay) == InTheWay::SharedUnreadable;
    const bool othersFile = InTheWay(inTheWay) == InTheWay::OtherUsersFile || shared;
    const bool usersLink = InTheWay(inTheWay) == InTheWay::UsersLink;
    if (::geteuid() != 0 && usersLink)
        QSKIP("a run as root needs root");
    if (::geteuid() != 0 && (othersFile || InTheWay(inTheWay) == InTheWay::OtherUsersFolder))
        QSKIP("only root may leave a file or a folder of another user's");
    // Root's run made the folders, root's; the user may write all but the one at stake.
    if (InTheWay(inTheWay) != InTheWay::Nothing && InTheWay(inTheWay) != InTheWay::ReadOnlyFile) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QCOMPARE(::chmod("config", 0777), 0);
    }
    if (othersFile) {
        writeFile(file, InTheWay(inTheWay) == InTheWay::SharedUnreadable ? "<config><grid" : "<config/>\n");
        // Written into, the file needs nothing of its folder.
        QCOMPARE(::chmod(QFile::encodeName(QFileInfo(file).path()).constData(),
                         InTheWay(inTheWay) == InTheWay::SharedFile ? 0755 : 0777),
                 0);
        if (shared)
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    }
    if (usersLink) {
        writeFile(QStringLiteral("etc/passwd"), "root's own\n");
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(QStringLiteral("etc/passwd")), file));
        const uid_t nobody = 65534;
        QCOMPARE(::lchown(QFile::encodeName(file).constData(), nobody, nobody), 0);
    }
    UWB_AS_ORDINARY_USER(user, !usersLink);
    if (InTheWay(inTheWay) == InTheWay::ReadOnlyFile) {
        writeFile(file, "<config/>\n");
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    }

    QStringList expected;
    if (!notice.isEmpty())
        expected << notice.arg(QDir::current().absoluteFilePath(file));
    {
        KitView view;
        view.showView();
        QCOMPARE(testsupport::ViewCase::messageTexts(), expected);
        testsupport::ViewCase::closeMessageBoxes();
        view.hide();
        view.showView();
        KitView another;
        another.showView();
        QCOMPARE(testsupport::ViewCase::messageTexts(), QStringList());
    }
    testsupport::ViewCase::closeMessageBoxes();
}

UWB_TEST_MAIN(TestProductView)
#include "tst_productview.moc"
