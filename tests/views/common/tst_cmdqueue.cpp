// The device pages' command queue and the reply recognition, with real tip lines and
// progress bars. The queue's pump is stepped directly where 300 ms per step would only make
// the test slow; one case lets the queue's own timer run a whole batch.
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include "CmdQueue.h"
#include "Console.h"
#include "FormChecks.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "ReplyMatcher.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "UiLanguage.h"
#include "testsupport.h"

using Commands = QVector<CmdQueue::Command>;
Q_DECLARE_METATYPE(Commands)

namespace {

// Reply keywords of the TWR product view and of the AOA product view, in their table order.
const char* const kTwrKeywords[] = {"HELP",        "SAVE",        "GETVER",      "RESTART",     "RESTORE",
                                    "SETCFG",      "GETCFG",      "SETCOORD",    "GETCOORD A0", "GETCOORD A1",
                                    "GETCOORD A2", "GETCOORD A3", "GETCOORD A4", "GETCOORD A5", "GETCOORD A6",
                                    "GETCOORD A7", "SETDEV",      "GETDEV",      "SETTAG",      "GETTAG",
                                    "GETTYPE",     "SENDCMD",     "SETMODE",     "GETMODE",     "TEST"};
const char* const kAoaKeywords[] = {
    "HELP",    "SAVE",      "GETVER",   "RESTART",  "RESET",    "RESTORE",    "SETCFG",
    "GETCFG",  "NEWTAG",    "DLIST",    "KLIST",    "TAGADDED", "TAGDELETED", "TEST",
    "GETSLOT", "GETFILTER", "GETTYPE",  "GETID",    "GETTAG",   "EM_RESET",   "EM_RTOKEN",
    "EM_SAVE", "EM_SAVER",  "EM_SMODE", "EM_GMODE", "EM_GETVER"};

// Builds a queue command. The key is what the reply recognition settles, and the text is what goes
// on the wire. The text defaults to the key and always gets CRLF appended, so command("GETCFG",
// "setcfg 1") files a write under GETCFG that sends "setcfg 1\r\n". The number of tries defaults
// to the queue's own.
CmdQueue::Command command(const char* key, const char* text = nullptr, Cmd_Type_e type = Cmd_Type_uwb_anccfg,
                          int times = CmdQueue::kTries) {
    return {key, QByteArray(text ? text : key) + "\r\n", type, times};
}

// The read button of the TWR product view's old device page.
Commands oldPageRead() {
    // Each GETCOORD entry is keyed with the anchor letter of the TWR keyword table ("GETCOORD A3")
    // but sent without it ("GETCOORD 3"). The command's own echo therefore matches no keyword, as
    // matchKeyword_data checks.
    Commands c{command("GETVER"), command("GETCFG"), command("GETDEV")};
    for (int i = 0; i < 8; ++i) {
        const QByteArray key = "GETCOORD A" + QByteArray::number(i);
        c.append({key, "GETCOORD " + QByteArray::number(i) + "\r\n", Cmd_Type_uwb_anccfg, CmdQueue::kTries});
    }
    return c;
}

// What the send function received: the frame type, a blank and the bytes.
QByteArray sent(const char* text, int type = Cmd_Type_uwb_anccfg) {
    // Mirrors the format Bench::onSend records, the numeric frame type, a blank, then the text
    // with CRLF, so expected and recorded sends compare byte for byte.
    return QByteArray::number(type) + ' ' + text + "\r\n";
}
// Repeats one expected send n times. The silent-device rows add two such lists, for example five
// GETCFG sends followed by five GETVER sends.
QList<QByteArray> times(int n, const QByteArray& item) {
    QList<QByteArray> out;
    for (int i = 0; i < n; ++i)
        out << item;
    return out;
}
// The same for progress values. times(5, 0) + times(5, 50) means the bar stays at 0 while the
// first of two keys is retried and at 50 while the second is.
QList<int> times(int n, int value) {
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << value;
    return out;
}

// These are the tip texts as shown in Chinese. Any language setting other than exactly "English"
// gives them, as interfaceLanguage_data shows.
const QString kCompleted = QStringLiteral("操作完成");
const QString kFailed = QStringLiteral("操作失败");
// Shown on page 1 when page 2 starts a batch that drops what page 1 still had pending.
const QString kReplaced = QStringLiteral("操作被取代");
// Shown on page 1 when page 2's batch joins page 1's pending commands, which then go on under page
// 2.
const QString kContinued = QStringLiteral("操作已转交其他页面");

// A device page pair, a device that answers (or not) and the queue under test.
class Bench {
public:
    // device: "silent", "answers" (between two ticks), "answers in send" (before the send
    // returns), or "answers except KEY" (silent for that key only).
    explicit Bench(const QString& device) : m_device(device) {
        // Both bars start at 0 of 100. A row that expects bar2 at 0 therefore proves page 2 was
        // never touched.
        for (QProgressBar* bar : {&bar1, &bar2}) {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    }

    // Takes one pump step as the queue's timer would, then runs the checks every step must pass.
    // It samples the owning page's bar into progress and allows at most one send. The tip line
    // must show exactly the bytes just sent. Sends made outside the queue, such as save or
    // restore, skip the tip check.
    void tick() {
        const int before = sentList.size();
        queue.tick();
        // The bar is sampled only when the queue reports one, so progress gets one entry per tick
        // that had a bar.
        if (QProgressBar* bar = queue.progressBar())
            progress << bar->value();
        if (sentList.size() > before && m_lastFromQueue) {
            QCOMPARE(sentList.size(), before + 1); // one send per tick at most
            QVERIFY(queue.tipLine());
            QCOMPARE(queue.tipLine()->text(), QString::fromUtf8(m_lastText));
        }
        // Replies the device produced during this step are delivered only after it, which is what
        // "answers between two ticks" means. Copying and clearing first means any reply added
        // while these are handled waits for the next tick instead of joining this loop.
        const QList<QByteArray> replies = m_replies;
        m_replies.clear();
        for (const QByteArray& r : replies)
            reply(r);
    }
    // Every reply is matched against the TWR keyword table, which holds all the keywords the batch
    // rows use.
    void reply(const QByteArray& text) { queue.acknowledge(text, kTwrKeywords); }

    QLineEdit tip1, tip2;
    QProgressBar bar1, bar2;
    // Each send as "type blank bytes", in send order, compared with the row's sends column.
    QList<QByteArray> sentList;
    // The bar's value after each tick, compared with the row's progress column.
    QList<int> progress;
    // The queue under test. Its send function records the bytes and lets the simulated device
    // answer.
    CmdQueue queue{
        [this](Cmd_Type_e type, const QByteArray& bytes, const LinkDevice&) { onSend(type, bytes); }};

private:
    // Records the send and decides whether the device answers. Only a send whose bytes equal the
    // head entry's text counts as a queue send. The answer is the head key in lower case plus "
    // 1", so head GETCFG answers "getcfg 1".
    void onSend(Cmd_Type_e type, const QByteArray& bytes) {
        sentList << QByteArray::number(type) + ' ' + bytes;
        m_lastText = bytes;
        // A command sent outside the queue (save, reset) is not answered here.
        m_lastFromQueue = !queue.sendcmdList().isEmpty() && queue.sendcmdList().first()->detail_cmd == bytes;
        if (!m_lastFromQueue)
            return;
        // The device echoes the keyword it answers to, in lower case, followed by its values.
        const QString key = queue.sendcmdList().firstKey();
        // A silent device, or the excepted key on an "answers except" device, gives no answer, so
        // that key is sent again until its tries run out.
        if (m_device == QLatin1String("silent") || m_device == QLatin1String("answers except ") + key)
            return;
        const QByteArray answer = key.toLower().toLatin1() + " 1";
        // With "answers in send" the reply reaches the queue before its own send returns. The
        // queue must then settle an entry from inside the call that is sending it.
        if (m_device == QLatin1String("answers in send"))
            reply(answer);
        else
            m_replies << answer;
    }

    QString m_device;
    QByteArray m_lastText;
    // True only when the last send was the head entry's text; tick() checks the tip line only
    // then.
    bool m_lastFromQueue = false;
    // Answers held back until the current tick has finished.
    QList<QByteArray> m_replies;
};

// A view's queue on the real links, with services of its own: the serial port's device on the
// master side of a pseudo-terminal pair and a UDP device on 127.0.0.1 that makes itself known to
// the server; the queue's commands go out through the Console, as a view sends them, and each
// device's lines are what reached it. The pump is stepped by hand.
class LinkBench {
public:
    // Remembers the registry's client before the fixture's services start, so the destructor can
    // put it back. The fixture is asked for a client and a console window, whose sends the queue
    // uses.
    LinkBench() : m_previous(Loc_CoreLayor::registry().locClient) {
        m_services = std::make_unique<testsupport::ServicesFixture>(
            testsupport::ServicesFixture::Client | testsupport::ServicesFixture::ConsoleWindow);
        // The language is set to Chinese so the tip texts compare with the Chinese constants.
        client()->global_para.language = QStringLiteral("Chinese");
        // Makes the pseudo-terminal's slave side a port the serial tool knows. openSerial can then
        // connect to it while the bench reads the master side.
        client()->_serialtool->addPortName(m_pty.slavePath());
        // Port 0 lets the system choose a free local port for the simulated UDP device.
        m_udp.bind(QHostAddress(QHostAddress::LocalHost), 0);
        for (QProgressBar* bar : {&bar1, &bar2}) {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    }
    // The services are torn down first, and only then is the previous client put back into the
    // registry.
    ~LinkBench() {
        m_services.reset();
        Loc_CoreLayor::registry().locClient = m_previous;
    }

    // A test without a working pseudo-terminal pair or a bound socket cannot run;
    // deviceLeavesWithItsLink verifies this before any step.
    bool isValid() const { return m_pty.isValid() && m_udp.state() == QAbstractSocket::BoundState; }
    // The fixture's client, reachable only while m_services exists.
    LocClient* client() const { return m_services->client; }

    // The user opens or closes a link; closing waits until what was sent before has arrived.
    bool openSerial() {
        client()->_serialtool->connectSerialPort(m_pty.slavePath());
        return client()->_serialtool->connectionState() == Connected;
    }
    bool closeSerial() {
        // Closing first waits for the fence. Every line sent before the close is then in
        // m_serialBytes, and the row's expected serial lines are complete.
        if (!fence(false))
            return false;
        client()->_serialtool->closeSerialPort();
        return client()->_serialtool->connectionState() == Disconnected;
    }
    // Opens the UDP server (on the port of its first opening again); the device makes itself
    // known and the user picks it.
    bool openUdp() {
        NetworkTool* network = client()->_networktool;
        // Opens the server on the given port and reports whether the network tool reached
        // Connected. It is used for the first opening through openOnFreeUdpPort and for reopening
        // on the remembered port.
        const auto open = [network](quint16 port) {
            network->openNetworkPort(port);
            return network->connectionState() == Connected;
        };
        // m_port stays 0 until the first opening. After that the server reopens on the same port,
        // so the device, which always sends to m_port, still reaches it.
        if (m_port == 0)
            m_port = testsupport::openOnFreeUdpPort(open);
        else if (!open(m_port))
            return false;
        const QString me = QHostAddress(QHostAddress::LocalHost).toString();
        // The hello datagram is how the device makes itself known. The wait polls until the server
        // has recorded the sender's address in m_udp_client.
        m_udp.writeDatagram("hello\r\n", QHostAddress(QHostAddress::LocalHost), m_port);
        if (!testsupport::waitFor([&] { return network->m_udp_client.contains(me); }))
            return false;
        // Setting the console's chosen client stands for the user picking the device, so the
        // Console's sends now go to it.
        m_services->console->m_clinet = me;
        return true;
    }
    bool closeUdp() {
        if (!fence(true))
            return false;
        // openNetworkPort is called again on the port that is open, and the result is checked by
        // expecting the tool to read Disconnected afterwards.
        client()->_networktool->openNetworkPort(m_port);
        return client()->_networktool->connectionState() == Disconnected;
    }

    // The lines that reached the serial port's device or the UDP device, once whatever was sent
    // to them before has arrived (while their link is open).
    QList<QByteArray> lines(bool udp) {
        // Only an open link can carry the fence. On a closed link the bytes gathered before its
        // close are already final.
        const bool open = (udp ? client()->_networktool->connectionState()
                               : client()->_serialtool->connectionState()) == Connected;
        // A fence that never arrives becomes a line no row expects, so the comparison fails
        // visibly instead of passing on partial data.
        if (open && !fence(udp))
            return {QByteArray("<fence lost>")};
        // Bytes can arrive in pieces, so lines are cut only here. The empty pieces the last LF
        // leaves are then dropped.
        QList<QByteArray> out = (udp ? m_udpBytes : m_serialBytes).split('\n');
        out.removeAll(QByteArray());
        for (QByteArray& line : out)
            line.chop(1); // the CR
        return out;
    }

    QLineEdit tip1, tip2;
    QProgressBar bar1, bar2;
    // Sends go through the Console the way a view's do, to the device the queue passes in.
    CmdQueue queue{[this](Cmd_Type_e type, const QByteArray& bytes, const LinkDevice& to) {
        m_services->console->Console_sendAtData(type, bytes, false, to);
    }};

private:
    // A line sent straight to the device on the link now: everything sent before it has arrived
    // once it has; it is taken out of what the device got.
    bool fence(bool udp) {
        // Kept static so the very same bytes can be searched for in, and cut out of, what arrived.
        static const QByteArray line = "fence\r\n";
        QByteArray& got = udp ? m_udpBytes : m_serialBytes;
        // Picks the device on the link now: the console's chosen UDP client under the current UDP
        // session, or the serial port under the current serial session.
        const LinkDevice now =
            udp ? LinkDevice::udpClient(m_services->console->m_clinet, Console::sessionOf(true))
                : LinkDevice::serialPort(Console::sessionOf(false));
        m_services->console->Console_sendAtData(Cmd_Type_uwb_anccfg, line, false, now);
        // Polls until the fence line is among the bytes gathered. Datagrams are drained whole,
        // while the pseudo-terminal is read in pieces and appended.
        const bool arrived = testsupport::waitFor([&] {
            if (udp) {
                while (m_udp.hasPendingDatagrams()) {
                    QByteArray datagram(int(m_udp.pendingDatagramSize()), '\0');
                    m_udp.readDatagram(datagram.data(), datagram.size());
                    got += datagram;
                }
            } else {
                got += m_pty.read(1, 5);
            }
            return got.contains(line);
        });
        // The fence is removed whether or not it arrived, so lines() never reports it.
        got.replace(line, QByteArray());
        return arrived;
    }

    LocClient* m_previous;
    // Declared before m_services, so it is constructed before the services start.
    testsupport::TempWorkDir m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
    // The serial tool opens the slave side; the bench reads whatever reaches the master side.
    testsupport::PtyPair m_pty;
    QUdpSocket m_udp;
    // The UDP server's port, 0 until openUdp first opens it.
    quint16 m_port = 0;
    // What each device has received so far, with fence lines cut out.
    QByteArray m_serialBytes, m_udpBytes;
};

} // namespace

// Tests CmdQueue's batches, writes and link handling, and the reply parsing helpers. The language
// setting that the tip texts follow comes from a client placed in the registry.
class TestCmdQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void batch_data();
    void batch();
    void queueTimerRunsTheBatch();
    void deviceLeavesWithItsLink_data();
    void deviceLeavesWithItsLink();
    void debugLinesNameTheCommands();
    void interfaceLanguage_data();
    void interfaceLanguage();
    void tipLineFitsTheOutcomes_data();
    void tipLineFitsTheOutcomes();

    void matchKeyword_data();
    void matchKeyword();
    void splitFields_data();
    void splitFields();
    void replyRows_data();
    void replyRows();
    void scanExactly_data();
    void scanExactly();
    void strictNumbers_data();
    void strictNumbers();
    void strictScan_data();
    void strictScan();

private:
    // The client the registry names during the tests; the tests set its language.
    LocClient* m_client = nullptr;
};

// The interface language is read through the registry's client, so one is installed for the whole
// run.
void TestCmdQueue::initTestCase() {
    m_client = new LocClient;
    Loc_CoreLayor::registry().locClient = m_client;
}

// The registry is cleared before the client is deleted, so it never names a deleted object.
void TestCmdQueue::cleanupTestCase() {
    Loc_CoreLayor::registry().locClient = nullptr;
    delete m_client;
}

// A batch is started on page 1 with `first`; then the script runs:
//   "tick" / "tick N"   one or N pump steps
//   "reply TEXT"        a device reply reaches the reply recognition
//   "insert"            cmd_insert of each command of `second`, outside a batch start
//   "restart" / "join"  page 2 starts a batch of `second`, replacing / joining what is pending
//                       ("restart same page": page 1 does)
//   "settle KEY"        a reply that names its command otherwise than by a keyword settles KEY
//   "write" / "write same page"  page 2 / page 1 starts a write of `second`, replacing what is pending
//   "save" / "reset" ("... page 2")  page 1's (page 2's) save or factory reset is pressed
// and the sends, the progress after each step, both pages and what is left are checked.
void TestCmdQueue::batch_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<Commands>("first");
    QTest::addColumn<Commands>("second");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QList<QByteArray>>("sends");
    QTest::addColumn<QList<int>>("progress");
    // Each page's final tip text and bar value. Page 2's stay empty and 0 when it never started
    // anything.
    QTest::addColumn<QString>("tip1");
    QTest::addColumn<int>("bar1");
    QTest::addColumn<QString>("tip2");
    QTest::addColumn<int>("bar2");
    // Whether the queue's timer still runs, meaning the batch has not yet reported its outcome.
    QTest::addColumn<bool>("running");
    // The keys still queued, in the order the queue lists them.
    QTest::addColumn<QStringList>("left");

    // The eleven commands of oldPageRead go out in key order, not in the order the page lists
    // them: GETCFG, the eight GETCOORD keys, GETDEV, then GETVER.
    const QList<QByteArray> oldPageOrder{sent("GETCFG"),     sent("GETCOORD 0"), sent("GETCOORD 1"),
                                         sent("GETCOORD 2"), sent("GETCOORD 3"), sent("GETCOORD 4"),
                                         sent("GETCOORD 5"), sent("GETCOORD 6"), sent("GETCOORD 7"),
                                         sent("GETDEV"),     sent("GETVER")};

    // Each reply comes between ticks, so tick k+1 shows k of 11 settled. 100*k/11 rounded down
    // gives 9, 18, up to 90, and the twelfth tick, with all settled, reports 100.
    QTest::newRow("eleven commands answered at once go out in key order")
        << "Chinese" << oldPageRead() << Commands{} << "answers" << QStringList{"tick 12"} << oldPageOrder
        << QList<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100} << kCompleted << 100 << "" << 0 << false
        << QStringList{};
    QTest::newRow("completed under English")
        << "English" << Commands{command("GETVER"), command("GETCFG")} << Commands{} << "answers"
        << QStringList{"tick 3"} << QList<QByteArray>{sent("GETCFG"), sent("GETVER")}
        << QList<int>{0, 50, 100} << "Operation completed" << 100 << "" << 0 << false << QStringList{};
    // GETCFG is tried five times with the bar at 0, and GETVER five times at 50. The eleventh tick
    // finds no tries left and reports failure at 100.
    QTest::newRow("silent device: five sends per key, then failed")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{} << "silent"
        << QStringList{"tick 11"} << times(5, sent("GETCFG")) + times(5, sent("GETVER"))
        << times(5, 0) + times(5, 50) + QList<int>{100} << kFailed << 100 << "" << 0 << false
        << QStringList{};
    QTest::newRow("failed under English")
        << "English" << Commands{command("GETCFG")} << Commands{} << "silent" << QStringList{"tick 6"}
        << times(5, sent("GETCFG")) << times(5, 0) + QList<int>{100} << "Operation failed" << 100 << "" << 0
        << false << QStringList{};
    // After ten ticks the last try of GETVER has gone out, but nothing has reported yet. The tip
    // still shows the bytes sent, the bar stays at 50 and the timer keeps running.
    QTest::newRow("the last drop reports only at the next tick")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{} << "silent"
        << QStringList{"tick 10"} << times(5, sent("GETCFG")) + times(5, sent("GETVER"))
        << times(5, 0) + times(5, 50) << "GETVER\r\n"
        << 50 << "" << 0 << true << QStringList{};
    // GETCFG's five unanswered tries come first. GETDEV and GETVER are still sent and answered,
    // moving the bar to 33, 66 and 100, yet the outcome is failure.
    QTest::newRow("one key unanswered fails the batch, the others still go out")
        << "" << Commands{command("GETVER"), command("GETCFG"), command("GETDEV")} << Commands{}
        << "answers except GETCFG" << QStringList{"tick 8"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("GETDEV"), sent("GETVER")}
        << times(5, 0) + QList<int>{33, 66, 100} << kFailed << 100 << "" << 0 << false << QStringList{};
    // The reply names GETDEV, which is queued but never sent, so it stays queued. The head GETCFG
    // is sent again at the second tick.
    QTest::newRow("a reply to an entry not yet sent settles nothing; the head stays")
        << "" << Commands{command("GETVER"), command("GETCFG"), command("GETDEV")} << Commands{} << "silent"
        << QStringList{"tick", "reply getdev cap:10 anndelay:16418", "tick"}
        << QList<QByteArray>{sent("GETCFG"), sent("GETCFG")} << QList<int>{0, 0} << "GETCFG\r\n"
        << 0 << "" << 0 << true << QStringList{"GETCFG", "GETDEV", "GETVER"};
    // Page 1 replaces its own GETCFG read with a write filed under GETCFG before the read was
    // answered. The first getcfg reply arrives before the write went out and settles nothing; only
    // the reply after the write's send does.
    QTest::newRow("a read's late reply does not settle the write filed under its keyword")
        << "" << Commands{command("GETCFG")} << Commands{command("GETCFG", "setcfg 12 1 0 1 1111")} << "silent"
        << QStringList{"tick", "restart same page", "reply getcfg ID:10, Role:1, CH:0, Rate:1", "tick",
                       "reply getcfg ID:12, Role:1, CH:0, Rate:1", "tick"}
        << QList<QByteArray>{sent("GETCFG"), sent("setcfg 12 1 0 1 1111")} << QList<int>{0, 0, 100}
        << kCompleted << 100 << "" << 0 << false << QStringList{};
    // A reply that starts with the keyword in lower case and carries values settles that key on
    // the next tick.
    QTest::newRow("a lower-case reply settles its key")
        << "" << Commands{command("GETVER")} << Commands{} << "silent"
        << QStringList{"tick", "reply getver software:V1.2.3.456,hardware:H1", "tick"}
        << QList<QByteArray>{sent("GETVER")} << QList<int>{0, 100} << kCompleted << 100 << "" << 0 << false
        << QStringList{};
    // A reply naming another keyword ("save"), one naming none ("ok") and an empty one all leave
    // GETCFG pending and sent again.
    QTest::newRow("replies of other keys and unknown replies leave the head")
        << "" << Commands{command("GETCFG")} << Commands{} << "silent"
        << QStringList{"tick", "reply save", "reply ok", "reply ", "tick"} << times(2, sent("GETCFG"))
        << QList<int>{0, 0} << "GETCFG\r\n"
        << 0 << "" << 0 << true << QStringList{"GETCFG"};
    // The getcfg reply arrives after the fifth and last send of GETCFG has used up its tries.
    // GETCFG counts as failed, GETVER is then sent and answered, and the batch reports failure.
    QTest::newRow("a reply after the fifth send comes too late")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{} << "silent"
        << QStringList{"tick 5", "reply getcfg ID:1, Role:1, CH:0, Rate:1", "tick", "reply getver x", "tick"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("GETVER")} << times(5, 0) + QList<int>{50, 100}
        << kFailed << 100 << "" << 0 << false << QStringList{};
    // Page 2 replaces page 1's batch after two tries of GETCFG. Page 1 shows kReplaced with a full
    // bar, while page 2's two commands go out and complete.
    QTest::newRow("a batch on another page drops the pending one; its page says it was replaced")
        << "" << Commands{command("GETVER"), command("GETCFG"), command("GETDEV")}
        << Commands{command("GETTAG"), command("GETVER")} << "answers except GETCFG"
        << QStringList{"tick 2", "restart", "tick 3"}
        << times(2, sent("GETCFG")) + QList<QByteArray>{sent("GETTAG"), sent("GETVER")}
        << QList<int>{0, 0, 0, 50, 100} << kReplaced << 100 << kCompleted << 100 << false << QStringList{};
    QTest::newRow("replaced under English")
        << "English" << Commands{command("GETCFG")} << Commands{command("GETVER")} << "answers"
        << QStringList{"restart", "tick 2"} << QList<QByteArray>{sent("GETVER")} << QList<int>{0, 100}
        << "Operation replaced" << 100 << "Operation completed" << 100 << false << QStringList{};
    // GETCFG had used all its tries before the replacement, so page 1 reports the failure it
    // already had rather than kReplaced.
    QTest::newRow("replaced after a command of it ran out of tries: its page says it failed")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{command("GETTAG")}
        << "answers except GETCFG" << QStringList{"tick 5", "restart", "tick 2"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("GETTAG")} << times(5, 0) + QList<int>{0, 100}
        << kFailed << 100 << kCompleted << 100 << false << QStringList{};
    // GETCFG was answered at the first tick. With nothing left pending, the replacement leaves
    // page 1 showing completion.
    QTest::newRow("replaced with nothing of it left: its page says how it ended")
        << "" << Commands{command("GETCFG")} << Commands{command("GETTAG")} << "answers"
        << QStringList{"tick", "restart", "tick 2"} << QList<QByteArray>{sent("GETCFG"), sent("GETTAG")}
        << QList<int>{0, 0, 100} << kCompleted << 100 << kCompleted << 100 << false << QStringList{};
    // Page 1 restarting drops the pending GETCFG together with its failure, so the page ends
    // showing completion.
    QTest::newRow("a batch of the same page starts over, its failure forgotten")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{command("GETVER")}
        << "answers except GETCFG" << QStringList{"tick 5", "restart same page", "tick 2"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("GETVER")} << times(5, 0) + QList<int>{0, 100}
        << kCompleted << 100 << "" << 0 << false << QStringList{};
    // After GETCFG is answered only GETVER is pending, and joining adds GETTAG, so two are
    // counted. The bar reads 0 at the tick that sends settag, 50 at GETVER and 100 at the report.
    QTest::newRow("a joining batch counts what is still pending; the joined page says it goes on there")
        << "" << Commands{command("GETVER"), command("GETCFG")}
        << Commands{command("GETTAG", "settag 90 110 10 1 3.5")} << "answers"
        << QStringList{"tick", "join", "tick 3"}
        << QList<QByteArray>{sent("GETCFG"), sent("settag 90 110 10 1 3.5"), sent("GETVER")}
        << QList<int>{0, 0, 50, 100} << kContinued << 100 << kCompleted << 100 << false << QStringList{};
    // GETCFG failed before the join, so both pages end failed even though everything after the
    // join was answered.
    QTest::newRow("a joining batch keeps a failure from before the join")
        << "" << Commands{command("GETVER"), command("GETCFG")}
        << Commands{command("GETTAG", "settag 90 110 10 1 3.5")} << "answers except GETCFG"
        << QStringList{"tick 5", "join", "tick 3"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("settag 90 110 10 1 3.5"), sent("GETVER")}
        << times(5, 0) + QList<int>{0, 50, 100} << kFailed << 100 << kFailed << 100 << false << QStringList{};
    // Page 1's only command had already failed and been dropped, so the join starts from nothing.
    // Page 1 shows its failure and page 2 completes.
    QTest::newRow("joining a failed batch with nothing of it left starts clean")
        << "" << Commands{command("GETCFG")} << Commands{command("GETTAG", "settag 90 110 10 1 3.5")}
        << "answers except GETCFG" << QStringList{"tick 5", "join", "tick 2"}
        << times(5, sent("GETCFG")) + QList<QByteArray>{sent("settag 90 110 10 1 3.5")}
        << times(5, 0) + QList<int>{0, 100} << kFailed << 100 << kCompleted << 100 << false << QStringList{};
    // Like the restart row above, but joining. The gettag reply that arrives before settag went
    // out belongs to the read and settles nothing.
    QTest::newRow("a joining write under a sent read's keyword is not settled by the read's late reply")
        << "" << Commands{command("GETTAG")} << Commands{command("GETTAG", "settag 90 110 10 1 3.5")} << "silent"
        << QStringList{"tick", "join same page", "reply gettag acc_min:90", "tick", "reply gettag acc_min:90",
                       "tick"}
        << QList<QByteArray>{sent("GETTAG"), sent("settag 90 110 10 1 3.5")} << QList<int>{0, 0, 100}
        << kCompleted << 100 << "" << 0 << false << QStringList{};
    // settle names a key directly, as for replies without a keyword. Before ADDTAG was sent it
    // does nothing; after that the entry goes and SAVE is next.
    QTest::newRow("a reply naming its command otherwise settles it only once it was sent")
        << "" << Commands{command("ADDTAG", "addtag 0123 1A2B 1 1 1"), command("SAVE")} << Commands{} << "silent"
        << QStringList{"settle ADDTAG", "tick", "settle ADDTAG", "tick"}
        << QList<QByteArray>{sent("addtag 0123 1A2B 1 1 1"), sent("SAVE")} << QList<int>{0, 50} << "SAVE\r\n"
        << 50 << "" << 0 << true << QStringList{"SAVE"};
    // cmd_insert under the already queued GETCFG swaps its text, frame type and tries. That gives
    // two sends of the tag-config type, then failure at the third tick.
    QTest::newRow("filing under a queued key replaces text, type and tries")
        << "" << Commands{command("GETCFG")}
        << Commands{command("GETCFG", "setcfg 1 1 0 1 1111", Cmd_Type_uwb_tagcfg, 2)} << "silent"
        << QStringList{"insert", "tick 3"} << times(2, sent("setcfg 1 1 0 1 1111", Cmd_Type_uwb_tagcfg))
        << QList<int>{0, 0, 100} << kFailed << 100 << "" << 0 << false << QStringList{};
    // An empty batch reports completion at its very first tick.
    QTest::newRow("a batch without commands completes at its first tick")
        << "" << Commands{} << Commands{} << "silent" << QStringList{"tick"} << QList<QByteArray>{}
        << QList<int>{100} << kCompleted << 100 << "" << 0 << false << QStringList{};
    // Entries filed into a started empty batch are sent, but the bar stays at 0 and the batch
    // keeps running.
    QTest::newRow("entries filed after an empty batch started: no division by zero")
        << "" << Commands{} << Commands{command("GETVER")} << "silent" << QStringList{"insert", "tick 2"}
        << times(2, sent("GETVER")) << QList<int>{0, 0} << "GETVER\r\n"
        << 0 << "" << 0 << true << QStringList{"GETVER"};
    // A single try gives one send, then failure at the next tick.
    QTest::newRow("a command with one try is sent once")
        << "" << Commands{command("GETCFG", nullptr, Cmd_Type_uwb_anccfg, 1)} << Commands{} << "silent"
        << QStringList{"tick 2"} << QList<QByteArray>{sent("GETCFG")} << QList<int>{0, 100} << kFailed << 100
        << "" << 0 << false << QStringList{};
    // Zero tries still gives exactly one send, followed by failure.
    QTest::newRow("a command with no tries is sent once, not forever")
        << "" << Commands{command("GETCFG", nullptr, Cmd_Type_uwb_anccfg, 0)} << Commands{} << "silent"
        << QStringList{"tick 2"} << QList<QByteArray>{sent("GETCFG")} << QList<int>{0, 100} << kFailed << 100
        << "" << 0 << false << QStringList{};
    // A two-command write filed under read keys, used by the save rows as their second column.
    const Commands write{command("GETCFG", "setcfg 1"), command("GETDEV", "setdev 1")};
    // Page 1's save during its own write waits, then goes out on the tick that reports the write
    // complete, after setdev.
    QTest::newRow("save during the page's write goes out once the write has reported")
        << "" << Commands{} << write << "answers" << QStringList{"write same page", "tick", "save", "tick 2"}
        << QList<QByteArray>{sent("setcfg 1"), sent("setdev 1"), sent("save")} << QList<int>{0, 50, 100}
        << kCompleted << 100 << "" << 0 << false << QStringList{};
    // Reset and save, pressed in that order while the write runs, go out in that order after the
    // write reports, even though GETDEV failed.
    QTest::newRow("save and reset wait for the write in the order pressed, a failed one too")
        << "" << Commands{} << write << "answers except GETDEV"
        << QStringList{"write same page", "tick", "reset", "save", "tick 6"}
        << QList<QByteArray>{sent("setcfg 1")} + times(5, sent("setdev 1")) +
               QList<QByteArray>{sent("restore"), sent("save")}
        << QList<int>{0} + times(5, 50) + QList<int>{100} << kFailed << 100 << "" << 0 << false
        << QStringList{};
    // Page 2's batch replaces page 1's write while page 1's save is waiting. The save goes out at
    // the replacement, before any of page 2's sends.
    QTest::newRow("a write replaced by another page's batch: the save that waited goes out then")
        << "" << Commands{} << write << "answers"
        << QStringList{"write same page", "tick", "save", "restart", "tick 3"}
        << QList<QByteArray>{sent("setcfg 1"), sent("save"), sent("setcfg 1"), sent("setdev 1")}
        << QList<int>{0, 0, 50, 100} << kReplaced << 100 << kCompleted << 100 << false << QStringList{};
    // Page 1's save during its read goes out at once, between the read's sends. Page 1's save
    // during page 2's write also goes out immediately.
    QTest::newRow("save of another page, or during a read, goes out at once")
        << "" << Commands{command("GETVER"), command("GETCFG")} << write << "answers"
        << QStringList{"tick", "save", "tick 2", "write", "tick", "save", "tick 2"}
        << QList<QByteArray>{sent("GETCFG"),   sent("save"), sent("GETVER"),
                             sent("setcfg 1"), sent("save"), sent("setdev 1")}
        << QList<int>{0, 50, 100, 0, 50, 100} << kCompleted << 100 << kCompleted << 100 << false
        << QStringList{};
    // The device answers inside the send, yet the entry still settles and the batch advances just
    // as with a reply between ticks.
    QTest::newRow("a reply inside the send settles the entry it answers")
        << "" << Commands{command("GETVER"), command("GETCFG")} << Commands{} << "answers in send"
        << QStringList{"tick 3"} << QList<QByteArray>{sent("GETCFG"), sent("GETVER")}
        << QList<int>{0, 50, 100} << kCompleted << 100 << "" << 0 << false << QStringList{};
}

void TestCmdQueue::batch() {
    QFETCH(QString, language);
    QFETCH(Commands, first);
    QFETCH(Commands, second);
    QFETCH(QString, device);
    QFETCH(QStringList, script);

    // The row's language goes onto the registry's client, which the tip texts follow.
    m_client->global_para.language = language;
    Bench b(device);
    b.queue.startBatch(first, &b.tip1, &b.bar1);
    QVERIFY(b.sentList.isEmpty()); // the first send waits for the first tick
    QVERIFY(b.queue.timer()->isActive());
    // The queue runs on its own timer at kTickMs, while this test drives tick() directly.
    QCOMPARE(b.queue.timer()->interval(), CmdQueue::kTickMs);

    for (const QString& step : script) {
        // The first word is the operation and the rest its argument. "tick 12" gives tick and 12;
        // "restart same page" gives restart and "same page".
        const QString op = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (op == QLatin1String("tick")) {
            const int n = arg.isEmpty() ? 1 : arg.toInt();
            for (int i = 0; i < n; ++i) {
                b.tick();
                // A failed QCOMPARE inside Bench::tick returns only from tick. The test stops here
                // so later steps cannot bury the first failure.
                if (QTest::currentTestFailed())
                    return;
            }
        } else if (op == QLatin1String("reply")) {
            b.reply(arg.toUtf8());
        } else if (op == QLatin1String("insert")) {
            // Files each command of second directly, without starting a batch for any page.
            for (const CmdQueue::Command& c : second)
                b.queue.cmd_insert(c.key, c.text, c.type, c.times);
        } else if (op == QLatin1String("restart") || op == QLatin1String("join")) {
            // Without "same page" the batch belongs to page 2. join keeps the pending commands,
            // while restart drops them.
            const bool samePage = arg == QLatin1String("same page");
            b.queue.startBatch(second, samePage ? &b.tip1 : &b.tip2, samePage ? &b.bar1 : &b.bar2,
                               op == QLatin1String("join") ? CmdQueue::JoinPending
                                                           : CmdQueue::ReplacePending);
        } else if (op == QLatin1String("settle")) {
            b.queue.settle(arg.toLatin1());
        } else if (op == QLatin1String("write")) {
            const bool samePage = arg == QLatin1String("same page");
            b.queue.startWrite(second, samePage ? &b.tip1 : &b.tip2, samePage ? &b.bar1 : &b.bar2);
        } else if (op == QLatin1String("save") || op == QLatin1String("reset")) {
            // Save and restore go through sendAfterWrite with the pressing page. Page 1 presses
            // unless the argument is "page 2".
            const QByteArray text = op == QLatin1String("save") ? "save\r\n" : "restore\r\n";
            b.queue.sendAfterWrite(Cmd_Type_uwb_anccfg, text,
                                   arg == QLatin1String("page 2") ? &b.tip2 : &b.tip1);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // All results are compared only after the whole script, each against its column.
    QTEST(b.sentList, "sends");
    QTEST(b.progress, "progress");
    QTEST(b.tip1.text(), "tip1");
    QTEST(b.bar1.value(), "bar1");
    QTEST(b.tip2.text(), "tip2");
    QTEST(b.bar2.value(), "bar2");
    QTEST(b.queue.timer()->isActive(), "running");
    QTEST(QStringList(b.queue.sendcmdList().keys()), "left");
}

// The queue's own timer, not stepped by hand: a device that answers between two ticks.
void TestCmdQueue::queueTimerRunsTheBatch() {
    m_client->global_para.language = QStringLiteral("Chinese");
    QLineEdit tip;
    QProgressBar bar;
    QList<QByteArray> sends;
    // The send function needs the queue it belongs to, which does not exist yet while its
    // constructor argument is built. The pointer is filled in right after construction.
    CmdQueue* queue = nullptr;
    CmdQueue q([&](Cmd_Type_e type, const QByteArray& bytes, const LinkDevice&) {
        sends << QByteArray::number(type) + ' ' + bytes;
        // Answers the head key in lower case with a value, as Bench's device does.
        const QByteArray answer = queue->sendcmdList().firstKey().toLower().toLatin1() + " 1";
        // Delivered 20 ms later with the queue as context object, so the reply lands between two
        // ticks of the queue's own timer. Qt drops it if the queue is gone.
        QTimer::singleShot(20, queue, [queue, answer] { queue->acknowledge(answer, kTwrKeywords); });
    });
    queue = &q;
    q.startBatch({command("GETVER"), command("GETCFG"), command("GETDEV")}, &tip, &bar);
    QVERIFY(sends.isEmpty());
    // Runs until the batch has reported and the queue's timer has stopped.
    QVERIFY(testsupport::waitFor([&] { return !q.timer()->isActive(); }));
    // Key order again, not the order given: GETCFG, GETDEV, GETVER.
    QCOMPARE(sends, (QList<QByteArray>{sent("GETCFG"), sent("GETDEV"), sent("GETVER")}));
    QCOMPARE(tip.text(), kCompleted);
    QCOMPARE(bar.value(), 100);
    QVERIFY(q.sendcmdList().isEmpty());
}

// The user opens and closes the links around a batch on them; then what reached each device and
// what the pages say. Script steps:
//   "open serial" / "close serial" / "open udp" / "close udp"   the user toggles a link
//   "unheard ..."   the same while the link's announcements are held back (the queue hears nothing)
//   "write"         page 1 writes {setcfg 1, setdev 1} to the device chosen now
//   "read page 2" / "join page 2"   page 2 reads GETCFG / writes "settag 1", joining what is pending
//   "read"          page 1 reads GETCFG
//   "settle GETCFG" the device's answer settles GETCFG
//   "save"          page 1's "保存所有参数"
//   "tick"          one pump step
//   "page 1 failed" page 1 says now that its batch failed, its bar is full and nothing is pending
// The link opened last is the one the sends of the Console reach (the chosen device).
void TestCmdQueue::deviceLeavesWithItsLink_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QList<QByteArray>>("serial"); // the lines the serial port's device got
    QTest::addColumn<QList<QByteArray>>("udp");    // the lines the UDP device got
    QTest::addColumn<QString>("tip1");
    QTest::addColumn<int>("bar1");
    QTest::addColumn<QString>("tip2");
    QTest::addColumn<QStringList>("left");
    using Lines = QList<QByteArray>;

    // Closing the port under the write ends it as failed at once and drops the waiting save. The
    // save after reopening goes straight to the device on the port, so it got only setcfg 1 and
    // that save.
    QTest::newRow(
        "port closed under a write: failed at once, the waiting save dropped, a save after the reopen "
        "goes to the device now")
        << QStringList{"open serial",  "write",         "tick",        "save",
                       "close serial", "page 1 failed", "open serial", "save"}
        << Lines{"setcfg 1", "save"} << Lines{} << kFailed << 100 << "" << QStringList{};
    // After the failed write, page 2's joining write finds nothing to join and goes to the
    // reopened port's device. It stays queued because nothing answers.
    QTest::newRow(
        "port closed and opened again: the tag page's write joins nothing, it goes to the device now")
        << QStringList{"open serial",   "write",       "tick",        "close serial",
                       "page 1 failed", "open serial", "join page 2", "tick"}
        << Lines{"setcfg 1", "settag 1"} << Lines{} << kFailed << 100 << "settag 1\r\n"
        << QStringList{"GETTAG"};
    // The serial tool's signals are blocked for both toggles, so the queue learns nothing of them,
    // yet the outcome is the same.
    QTest::newRow("the same when the queue heard nothing of the close and the reopen")
        << QStringList{"open serial",         "write",       "tick", "unheard close serial",
                       "unheard open serial", "join page 2", "tick"}
        << Lines{"setcfg 1", "settag 1"} << Lines{} << kFailed << 100 << "settag 1\r\n"
        << QStringList{"GETTAG"};
    // The save pressed before the unheard close is never sent; the one pressed after the reopen
    // goes out at once.
    QTest::newRow("unheard close and reopen: a save goes to the device now at once, the waiting one nowhere")
        << QStringList{"open serial",         "write", "tick", "save", "unheard close serial",
                       "unheard open serial", "save"}
        << Lines{"setcfg 1", "save"} << Lines{} << kFailed << 100 << "" << QStringList{};
    // Page 2's read after the unheard toggles ends page 1's write as failed and goes to the device
    // now. Page 1's waiting save is never sent.
    QTest::newRow(
        "unheard close and reopen: another page's read ends the write as failed, its save goes nowhere")
        << QStringList{"open serial",         "write",       "tick", "save", "unheard close serial",
                       "unheard open serial", "read page 2", "tick"}
        << Lines{"setcfg 1", "GETCFG"} << Lines{} << kFailed << 100 << "GETCFG\r\n"
        << QStringList{"GETCFG"};
    // As the first serial row, but for the UDP server and its device.
    QTest::newRow(
        "UDP server closed under a write: failed at once, a save after the reopen goes to the device now")
        << QStringList{"open udp", "write", "tick", "save", "close udp", "page 1 failed", "open udp", "save"}
        << Lines{} << Lines{"setcfg 1", "save"} << kFailed << 100 << "" << QStringList{};
    // With the UDP device chosen, toggling the serial port leaves the write alone, and setcfg 1 is
    // sent to the UDP device again. Closing the UDP server then ends the write as failed.
    QTest::newRow(
        "port closed and opened again under a UDP write: it goes on; the UDP server's close ends it")
        << QStringList{"open serial",  "open udp",    "write", "tick",
                       "close serial", "open serial", "tick",  "close udp"}
        << Lines{} << Lines{"setcfg 1", "setcfg 1"} << kFailed << 100 << "" << QStringList{};
    // A reply the pages did not ask for (the calibration's read brings one) is the device's on the
    // link now.
    QTest::newRow("port closed under a read and opened again: the pages are the device's on the link now")
        << QStringList{"open serial", "read", "tick", "close serial", "page 1 failed", "open serial",
                       "pages are the link's now"}
        << Lines{"GETCFG"} << Lines{} << kFailed << 100 << "" << QStringList{};
    // settle GETCFG answers the only command before any tick reports, so the close finds a
    // completed batch.
    QTest::newRow("port closed once every command was answered, before the report: the batch completed")
        << QStringList{"open serial", "read", "tick", "settle GETCFG", "close serial"} << Lines{"GETCFG"}
        << Lines{} << kCompleted << 100 << "" << QStringList{};
}

void TestCmdQueue::deviceLeavesWithItsLink() {
    QFETCH(QStringList, script);
    LinkBench b;
    QVERIFY(b.isValid());
    CmdQueue& q = b.queue;
    // A copy, so the "unheard " prefix can be stripped from it.
    for (QString step : script) {
        // Keeps the link's signals blocked for this step only; it is released at the end of the
        // iteration.
        std::unique_ptr<QSignalBlocker> unheard;
        if (step.startsWith(QLatin1String("unheard "))) {
            // Removes the eight characters of "unheard ", leaving the plain toggle.
            step.remove(0, 8);
            QObject* link = step.endsWith(QLatin1String("udp"))
                                ? static_cast<QObject*>(b.client()->_networktool)
                                : static_cast<QObject*>(b.client()->_serialtool);
            unheard = std::make_unique<QSignalBlocker>(link);
        }
        // Queue actions report nothing, so only the toggles and the checks can fail a step.
        bool done = true;
        if (step == QLatin1String("open serial"))
            done = b.openSerial();
        else if (step == QLatin1String("close serial"))
            done = b.closeSerial();
        else if (step == QLatin1String("open udp"))
            done = b.openUdp();
        else if (step == QLatin1String("close udp"))
            done = b.closeUdp();
        else if (step == QLatin1String("write"))
            q.startWrite({command("GETCFG", "setcfg 1"), command("GETDEV", "setdev 1")}, &b.tip1, &b.bar1);
        else if (step == QLatin1String("read page 2"))
            q.startBatch({command("GETCFG")}, &b.tip2, &b.bar2);
        else if (step == QLatin1String("join page 2"))
            q.startWrite({command("GETTAG", "settag 1")}, &b.tip2, &b.bar2, CmdQueue::JoinPending);
        else if (step == QLatin1String("read"))
            q.startBatch({command("GETCFG")}, &b.tip1, &b.bar1);
        else if (step == QLatin1String("settle GETCFG"))
            q.settle("GETCFG");
        else if (step == QLatin1String("save"))
            q.sendAfterWrite(Cmd_Type_uwb_anccfg, "save\r\n", &b.tip1);
        else if (step == QLatin1String("tick"))
            q.tick();
        else if (step == QLatin1String("pages are the link's now"))
            done = q.pagesDevice() == LinkDevice::serialPort(Console::sessionOf(false));
        else if (step == QLatin1String("page 1 failed"))
            done = b.tip1.text() == kFailed && b.bar1.value() == 100 && q.sendcmdList().isEmpty();
        else
            QFAIL(qPrintable("unknown step " + step));
        QVERIFY2(done, qPrintable(step));
        // Stopped after every step, since starting a batch or write starts the timer again.
        q.timer()->stop(); // stepped by hand only
    }

    // lines() fences an open link first, so what each device got is complete here.
    QTEST(b.lines(false), "serial");
    QTEST(b.lines(true), "udp");
    QTEST(b.tip1.text(), "tip1");
    QTEST(b.bar1.value(), "bar1");
    QTEST(b.tip2.text(), "tip2");
    QTEST(QStringList(q.sendcmdList().keys()), "left");
}

namespace {
// Debug lines caught while captureDebug is installed.
QStringList g_debugLines;
// Keeps only debug messages and drops every other type.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg)
        g_debugLines << text;
}
} // namespace

void TestCmdQueue::debugLinesNameTheCommands() {
    CmdQueue q([](Cmd_Type_e, const QByteArray&, const LinkDevice&) {});
    g_debugLines.clear();
    // The previous handler is saved and reinstalled right after the three calls, so only their
    // output is caught.
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    q.cmd_insert("GETCFG", "setcfg 1 1 0 1\r\n", Cmd_Type_uwb_anccfg, 5);
    q.cmd_remove("GETDEV"); // not queued: silent
    q.cmd_remove("GETCFG");
    qInstallMessageHandler(previous);
    // Two lines are expected: the insert, naming the text filed, and the removal, naming the key.
    QCOMPARE(g_debugLines.size(), 2);
    QVERIFY2(g_debugLines.at(0).startsWith(QStringLiteral("增加命令")) &&
                 g_debugLines.at(0).contains("setcfg 1 1 0 1"),
             qPrintable(g_debugLines.at(0)));
    QVERIFY2(g_debugLines.at(1).startsWith(QStringLiteral("删除命令")) &&
                 g_debugLines.at(1).contains("GETCFG"),
             qPrintable(g_debugLines.at(1)));
}

// Only the exact string "English" with a client in the registry gives English. Another case, a
// trailing blank, empty text or no client all fall back to Chinese.
void TestCmdQueue::interfaceLanguage_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("completed");
    QTest::newRow("English") << true << "English" << true << "Operation completed";
    QTest::newRow("Chinese") << true << "Chinese" << false << "操作完成";
    QTest::newRow("empty") << true << "" << false << "操作完成";
    QTest::newRow("other case") << true << "english" << false << "操作完成";
    QTest::newRow("trailing blank") << true << "English " << false << "操作完成";
    QTest::newRow("no service object") << false << "English" << false << "操作完成";
}

void TestCmdQueue::interfaceLanguage() {
    QFETCH(bool, service);
    QFETCH(QString, language);
    m_client->global_para.language = language;
    // The no-service row takes the client out of the registry for the two calls only.
    Loc_CoreLayor::registry().locClient = service ? m_client : nullptr;
    const bool english = interfaceIsEnglish();
    const QString completed = CmdQueue::resultText(true);
    // Restored before the checks, so a failing QTEST cannot leave the registry empty for later
    // tests.
    Loc_CoreLayor::registry().locClient = m_client;
    QTEST(english, "english");
    QTEST(completed, "completed");
}

// A page's tip line, as wide as the forms make it or wider, in the forms' font or a larger one
// (a screen whose fonts are scaled), bare or under the program's style sheet: each outcome of a
// batch reads whole in either language, and a line wide enough already keeps its width.
void TestCmdQueue::tipLineFitsTheOutcomes_data() {
    QTest::addColumn<bool>("programStyle");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("width");
    QTest::newRow("9 pt, 160 pixels as the forms") << false << 9 << 160;
    QTest::newRow("12 pt") << false << 12 << 160;
    QTest::newRow("16 pt") << false << 16 << 160;
    QTest::newRow("wide line, 9 pt") << false << 9 << 400;
    QTest::newRow("program's style, 9 pt") << true << 9 << 160;
    QTest::newRow("program's style, 12 pt") << true << 12 << 160;
}

void TestCmdQueue::tipLineFitsTheOutcomes() {
    QFETCH(bool, programStyle);
    QFETCH(int, pointSize);
    QFETCH(int, width);
    // The program's style lives only as long as this test row.
    std::unique_ptr<testsupport::ProgramStyle> style;
    if (programStyle) {
        style = std::make_unique<testsupport::ProgramStyle>();
        // A row under the program's style means nothing unless the sheet was actually applied.
        QVERIFY(style->applied);
    }
    QLineEdit tip;
    if (programStyle) {
        // The program's sheet names the size of every line's font.
        tip.setStyleSheet(QStringLiteral("QLineEdit { font: %1pt; }").arg(pointSize));
    } else {
        // Without the sheet, the size is set on the widget's own font instead.
        QFont font = tip.font();
        font.setPointSize(pointSize);
        tip.setFont(font);
    }
    // Equal minimum and maximum pin the line to the row's width before fitTipLine may widen it.
    tip.setMinimumWidth(width);
    tip.setMaximumWidth(width);
    CmdQueue::fitTipLine(&tip);
    // A 400-pixel line is wide enough already and must keep its width.
    if (width >= 400)
        QCOMPARE(tip.width(), width);
    // All four outcome texts, in both languages, must show whole in the fitted line.
    for (const char* language : {"Chinese", "English"}) {
        m_client->global_para.language = QLatin1String(language);
        for (const QString& text : {CmdQueue::resultText(true), CmdQueue::resultText(false),
                                    CmdQueue::handOverText(CmdQueue::JoinPending),
                                    CmdQueue::handOverText(CmdQueue::ReplacePending)})
            QVERIFY2(testsupport::showsWhole(&tip, text),
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(text).arg(tip.width())));
    }
    // The shared client's language is cleared so later tests start from the default.
    m_client->global_para.language.clear();
}

// Indexes are positions in the keyword tables. A reply matches the first keyword it starts with,
// ignoring case: "TESTING" gives TEST (24), "saver" gives SAVE (1), "em_saver" gives EM_SAVE (21).
// A leading blank or a reply shorter than its keyword gives -1.
void TestCmdQueue::matchKeyword_data() {
    QTest::addColumn<bool>("aoa");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("index");
    QTest::newRow("lower case") << false << QByteArray("getver software:V1,hardware:H1\r\n") << 2;
    QTest::newRow("mixed case") << false << QByteArray("GetCfg ID:1, Role:1, CH:0, Rate:1") << 6;
    // Index 11 is GETCOORD A3, since the anchors A0 to A7 occupy indexes 8 to 15.
    QTest::newRow("coordinate of anchor 3, not SETCOORD")
        << false << QByteArray("getcoord A3 enable:1 x:1") << 11;
    QTest::newRow("longer word") << false << QByteArray("TESTING") << 24;
    QTest::newRow("save") << false << QByteArray("save\r\n") << 1;
    QTest::newRow("no keyword") << false << QByteArray("ok") << -1;
    QTest::newRow("empty") << false << QByteArray() << -1;
    QTest::newRow("shorter than its keyword") << false << QByteArray("getve") << -1;
    QTest::newRow("leading blank") << false << QByteArray(" getver") << -1;
    // The command's own echo, lacking the anchor letter, matches none of the GETCOORD keywords.
    QTest::newRow("command echo without anchor letter") << false << QByteArray("GETCOORD 3\r\n") << -1;
    QTest::newRow("non-ASCII after the keyword") << false << QByteArray("getver\xc3\xa9") << 2;
    // Eight bytes with an embedded NUL; the keyword before it still matches.
    QTest::newRow("NUL after the keyword") << false << QByteArray("getcfg\0x", 8) << 6;
    QTest::newRow("earlier prefix wins: EM_SAVE before EM_SAVER") << true << QByteArray("em_saver ok") << 21;
    QTest::newRow("SAVE matches saver") << true << QByteArray("saver") << 1;
    QTest::newRow("tag added") << true << QByteArray("TagAdded slot:0001,a64:0000000112345678") << 11;
    QTest::newRow("360 degree version") << true << QByteArray("em_getver software:V1,hardware:H1") << 25;
    QTest::newRow("GETTYPE is not GETTAG") << true << QByteArray("gettype 1") << 16;
}

void TestCmdQueue::matchKeyword() {
    QFETCH(bool, aoa);
    QFETCH(QByteArray, reply);
    // The leading :: selects the free function, since this test slot has the same name.
    const int index = aoa ? ::matchKeyword(reply, kAoaKeywords) : ::matchKeyword(reply, kTwrKeywords);
    QTEST(index, "index");

    // The queue settles exactly the matched keyword's entry.
    CmdQueue q([](Cmd_Type_e, const QByteArray&, const LinkDevice&) {});
    // The table and its count are passed to acknowledge separately here, while Bench passes the
    // table alone.
    const char* const* table = aoa ? kAoaKeywords : kTwrKeywords;
    const int count = aoa ? int(std::size(kAoaKeywords)) : int(std::size(kTwrKeywords));
    // Filed from the largest key down, each sent once as it becomes the first: a reply
    // settles only an entry that went out.
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << QString::fromLatin1(table[i]);
    // Sorting in descending order matters because the queue sends in ascending key order. Each
    // newly filed key is the smallest queued, so the tick right after it sends it.
    std::sort(keys.begin(), keys.end(), std::greater<QString>());
    bool removed = false;
    for (const QString& key : keys) {
        q.cmd_insert(key.toLatin1(), "x\r\n", Cmd_Type_uwb_anccfg, 5);
        // With no match, index is -1 and table[0] serves as the checkpoint, where a non-matching
        // reply must also settle nothing.
        if (key == QString::fromLatin1(table[std::max(index, 0)])) {
            // Not yet sent: the reply finds its keyword but settles nothing.
            QCOMPARE(q.acknowledge(reply, table, count, &removed), index);
            QVERIFY(!removed);
        }
        q.tick();
    }
    // By now every key has been sent once. A match settles its entry and the size drops by one,
    // while a non-matching reply leaves all count entries queued.
    QCOMPARE(q.acknowledge(reply, table, count, &removed), index);
    QCOMPARE(removed, index >= 0);
    QCOMPARE(q.sendcmdList().size(), index < 0 ? count : count - 1);
    if (index >= 0)
        QVERIFY(!q.sendcmdList().contains(QString::fromLatin1(table[index])));

    // The same reply again finds nothing left to settle.
    QCOMPARE(q.acknowledge(reply, table, count, &removed), index);
    QVERIFY(!removed);
}

// Fields split at every single blank, so two blanks give an empty field between them. CR, LF and
// trailing blanks are dropped at the end, a leading blank gives an empty first field, and bytes
// read as UTF-8.
void TestCmdQueue::splitFields_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("single blanks") << QByteArray("getver V1.2 H3.4") << QStringList{"getver", "V1.2", "H3.4"};
    QTest::newRow("two blanks give an empty field")
        << QByteArray("getver  V1.2 H3.4") << QStringList{"getver", "", "V1.2", "H3.4"};
    QTest::newRow("line end is no part of the last field")
        << QByteArray("getAntD 3070\r\n") << QStringList{"getAntD", "3070"};
    QTest::newRow("bare line feed, blanks before it")
        << QByteArray("getmpara ab 2024-05-06T10:11:12.1234 \n") << QStringList{"getmpara", "ab", "2024-05-06T10:11:12.1234"};
    QTest::newRow("leading blank, trailing blank dropped")
        << QByteArray(" getver a ") << QStringList{"", "getver", "a"};
    QTest::newRow("empty reply is one empty field") << QByteArray("") << QStringList{""};
    QTest::newRow("UTF-8") << QByteArray("getmpara \xe4\xb8\xad 2024")
                           << QStringList{"getmpara", "中", "2024"};
    // constData hands over a C string, so the NUL after "b" ends the reply and " c" is never seen.
    QTest::newRow("read up to the first NUL")
        << QByteArray("getver a b\0 c", 13) << QStringList{"getver", "a", "b"};
}

void TestCmdQueue::splitFields() {
    QFETCH(QByteArray, reply);
    QTEST(splitReplyFields(reply.constData()), "fields");
}

// Rows of the blank-separated replies of the TWR module and ZARA views.
void TestCmdQueue::replyRows_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("use");
    QTest::addColumn<QStringList>("fields");
    // The ReplyUse values as ints, so the enum fits a test column.
    const int filled = int(ReplyUse::Filled), malformed = int(ReplyUse::Malformed), ignored = int(ReplyUse::Ignored);
    QTest::newRow("version") << QByteArray("getver V1.2 H3.4") << 0 << filled << QStringList{"getver", "V1.2", "H3.4"};
    QTest::newRow("longer first word")
        << QByteArray("getverx V1 H2") << 0 << filled << QStringList{"getverx", "V1", "H2"};
    // Upper-case GETVER comes out Malformed with no row applied. A reply naming no row, like
    // "saveok", is Ignored instead.
    QTest::newRow("upper case is not read") << QByteArray("GETVER V1.2 H3.4") << -1 << malformed << QStringList{};
    QTest::newRow("one field short") << QByteArray("getver V1.2") << -1 << malformed << QStringList{};
    // The doubled blank yields four fields where the version row wants three.
    QTest::newRow("empty field makes one too many")
        << QByteArray("getver  V1.2 H3.4") << -1 << malformed << QStringList{};
    QTest::newRow("configuration") << QByteArray("getcfg 5 1 20 1111 1 30") << 1 << filled
                                   << QStringList{"getcfg", "5", "1", "20", "1111", "1", "30"};
    // The row's callback rejects "x", and a rejected row counts as Malformed.
    QTest::newRow("a field the row cannot read")
        << QByteArray("getcfg 5 x 20 1111 1 30") << -1 << malformed << QStringList{};
    // The antenna-delay row's word is mixed case; its line end is not part of the last field.
    QTest::newRow("antenna delay with its line end")
        << QByteArray("getAntD 3070\r\n") << 2 << filled << QStringList{"getAntD", "3070"};
    QTest::newRow("antenna delay, lower case") << QByteArray("getantd 3070") << -1 << malformed << QStringList{};
    QTest::newRow("production data") << QByteArray("getmpara abc123 2024-01-01") << 3 << filled
                                     << QStringList{"getmpara", "abc123", "2024-01-01"};
    QTest::newRow("save") << QByteArray("saveok") << -1 << ignored << QStringList{};
    QTest::newRow("empty") << QByteArray("") << -1 << ignored << QStringList{};
}

void TestCmdQueue::replyRows() {
    QFETCH(QByteArray, reply);
    // applied stays -1 unless a row's callback accepts, and it must equal the row applyReplyRows
    // reports.
    int applied = -1;
    QStringList seen;
    // keep(row) makes each row's callback, capturing the row number by value and the results by
    // reference.
    auto keep = [&](int row) {
        return [&applied, &seen, row](const QStringList& fields) {
            // The configuration row reads its second field as a number.
            if (row == 1 && !replyInt(fields[2]))
                return false;
            applied = row;
            seen = fields;
            return true;
        };
    };
    // Each row gives its first word, the number of fields including that word, and its callback.
    // getver wants 3, as in "getver V1.2 H3.4".
    const ReplyRow rows[] = {
        {"getver", 3, keep(0)}, {"getcfg", 7, keep(1)}, {"getAntD", 2, keep(2)}, {"getmpara", 3, keep(3)}};
    // Starts at -2, so an expected -1 shows applyReplyRows wrote it.
    int row = -2;
    const ReplyUse use = applyReplyRows(reply.constData(), rows, &row);
    QTEST(row, "row");
    QTEST(int(use), "use");
    QCOMPARE(applied, row);
    QTEST(seen, "fields");
}

// The TWR product view's configuration reply: the new pages need five fields, the old one four.
void TestCmdQueue::scanExactly_data() {
    // newOk belongs to the five-conversion pattern with the network field, oldOk to the
    // four-conversion one without it. Neither accepts an upper-case reply or a broken field.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("newOk");
    QTest::addColumn<bool>("oldOk");
    QTest::newRow("with network") << QByteArray("getcfg ID:7, Role:1, CH:0, Rate:1, Net:00AB\r\n") << true
                                  << true;
    QTest::newRow("without network") << QByteArray("getcfg ID:7, Role:1, CH:0, Rate:1\r\n") << false << true;
    QTest::newRow("broken field") << QByteArray("getcfg ID:7, Role:x") << false << false;
    QTest::newRow("upper case") << QByteArray("GETCFG ID:7, Role:1, CH:0, Rate:1, Net:00AB") << false
                                << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
}

void TestCmdQueue::scanExactly() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, newOk);
    int id = 0, role = 0, ch = 0, rate = 0;
    unsigned net = 0;
    // The count argument is how many conversions must succeed. The reply without Net gives only
    // four, so the five-field pattern rejects it while the four-field one accepts it.
    QCOMPARE(::scanExactly(reply.constData(), 5, "getcfg ID:%d, Role:%d, CH:%d, Rate:%d, Net:%04X", &id,
                           &role, &ch, &rate, &net),
             newOk);
    if (newOk) {
        QCOMPARE(id, 7);
        // Net:00AB read through %04X is 0xAB.
        QCOMPARE(net, 0xABu);
    }
    QTEST(
        ::scanExactly(reply.constData(), 4, "getcfg ID:%d, Role:%d, CH:%d, Rate:%d", &id, &role, &ch, &rate),
        "oldOk");
}

// Reply fields read as numbers: only a plain number that fits goes through.
void TestCmdQueue::strictNumbers_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("kind"); // int, uint or real
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("int") << "42" << "int" << true << 42.0;
    QTest::newRow("int, signs and blanks") << " -7 " << "int" << true << -7.0;
    QTest::newRow("int, plus") << "+5" << "int" << true << 5.0;
    QTest::newRow("int, largest") << "2147483647" << "int" << true << 2147483647.0;
    // 2147483647 is the largest int, so one more must be refused, not wrapped.
    QTest::newRow("int, too large") << "2147483648" << "int" << false << 0.0;
    QTest::newRow("int, far too large") << "99999999999999999999999" << "int" << false << 0.0;
    QTest::newRow("int, too small") << "-2147483649" << "int" << false << 0.0;
    QTest::newRow("int, letters") << "x" << "int" << false << 0.0;
    QTest::newRow("int, digits then letters") << "12AB" << "int" << false << 0.0;
    QTest::newRow("int, a real") << "3.5" << "int" << false << 0.0;
    QTest::newRow("int, empty") << "" << "int" << false << 0.0;
    // 4294967295 is the largest unsigned 32-bit value.
    QTest::newRow("uint, all bits") << "4294967295" << "uint" << true << 4294967295.0;
    QTest::newRow("uint, negative") << "-1" << "uint" << false << 0.0;
    QTest::newRow("real") << "0.018" << "real" << true << 0.018;
    QTest::newRow("real, exponent") << "-1.5e3" << "real" << true << -1500.0;
    QTest::newRow("real, whole") << "7" << "real" << true << 7.0;
    QTest::newRow("real, nan") << "nan" << "real" << false << 0.0;
    QTest::newRow("real, inf") << "inf" << "real" << false << 0.0;
    QTest::newRow("real, overflowing") << "1e999" << "real" << false << 0.0;
    // A C hexadecimal float, which strtod accepts, is still refused here.
    QTest::newRow("real, hexadecimal") << "0x1p3" << "real" << false << 0.0;
    QTest::newRow("real, two points") << "1.2.3" << "real" << false << 0.0;
}

void TestCmdQueue::strictNumbers() {
    QFETCH(QString, field);
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // got stays empty for a refused field, and the value is compared only when the row says ok.
    std::optional<double> got;
    if (kind == QLatin1String("int")) {
        if (const auto v = replyInt(field))
            got = *v;
    } else if (kind == QLatin1String("uint")) {
        if (const auto v = replyUInt(field))
            got = *v;
    } else {
        // replyReal yields the optional itself, while the integer readers' results are converted
        // to double above.
        got = replyReal(field);
    }
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, value);
}

// The strict scan of a tag reply of eight fields: the count stops at the first field that is no
// number, is not finite or does not fit; everything before it converts as sscanf would.
void TestCmdQueue::strictScan_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");
    // The first four fields, all valid, are shared by most rows; each row varies only what
    // follows.
    const QByteArray head = "gettag acc_min:5 acc_max:200 acc_times:7 chg_work:0 ";
    QTest::newRow("all fields") << head + "alarm_battery:3.3 uwb_pa:1 uwb_power:1F faultyRanges:3" << 8;
    QTest::newRow("with its line end") << head + "alarm_battery:3.3 uwb_pa:1 uwb_power:1F faultyRanges:3\r\n" << 8;
    QTest::newRow("blanks stretch") << head + "alarm_battery:  3.3 uwb_pa:1  uwb_power:1F faultyRanges:3" << 8;
    // nan is the fifth field, so the count stops at the four before it.
    QTest::newRow("nan") << head + "alarm_battery:nan uwb_pa:1 uwb_power:1F faultyRanges:3" << 4;
    // 1e39 exceeds float's range, so %f refuses it and four fields count.
    QTest::newRow("beyond single precision") << head + "alarm_battery:1e39 uwb_pa:1 uwb_power:1F faultyRanges:3" << 4;
    QTest::newRow("real with letters") << head + "alarm_battery:3.3V uwb_pa:1 uwb_power:1F faultyRanges:3" << 4;
    QTest::newRow("overflowing whole number")
        << QByteArray("gettag acc_min:9999999999 acc_max:200 acc_times:7 chg_work:0 alarm_battery:3.3 uwb_pa:1 "
                      "uwb_power:1F faultyRanges:3")
        << 0;
    // uwb_power is the seventh field, and 1FFFFFFFF needs 33 bits, so six fields count.
    QTest::newRow("hex beyond 32 bits") << head + "alarm_battery:3.3 uwb_pa:1 uwb_power:1FFFFFFFF faultyRanges:3" << 6;
    // The eighth number has a trailing letter and is refused, so seven fields count.
    QTest::newRow("last number with letters") << head + "alarm_battery:3.3 uwb_pa:1 uwb_power:1F faultyRanges:3x" << 7;
    // With the eighth field missing, seven count, as sscanf's own count would be.
    QTest::newRow("field missing") << head + "alarm_battery:3.3 uwb_pa:1 uwb_power:1F" << 7;
}

void TestCmdQueue::strictScan() {
    QFETCH(QByteArray, reply);
    int accMin = 0, accMax = 0, accTimes = 0, chg = 0, pa = 0, faulty = 0;
    float alarm = 0;
    unsigned power = 0;
    // Returns how many fields converted before the first refused one.
    const int count = scanReply(reply.constData(),
                                "gettag acc_min:%d acc_max:%d acc_times:%d chg_work:%d alarm_battery:%f uwb_pa:%d "
                                "uwb_power:%X faultyRanges:%d",
                                &accMin, &accMax, &accTimes, &chg, &alarm, &pa, &power, &faulty);
    QTEST(count, "count");
    // The values are checked only when all eight fields converted.
    if (count == 8) {
        QCOMPARE(accMax, 200);
        QCOMPARE(alarm, 3.3f);
        QCOMPARE(power, 0x1Fu);
        QCOMPARE(faulty, 3);
    }

    // Fixed-width hexadecimal fields one after the other, and text fields.
    unsigned high = 0, low = 0;
    // %08X reads at most eight hexadecimal digits, so sixteen digits split into two fields: 0xABCD
    // and 0x1234.
    QCOMPARE(scanReply("getid 0000ABCD00001234", "getid %08X%08X", &high, &low), 2);
    QCOMPARE(high, 0xABCDu);
    QCOMPARE(low, 0x1234u);
    // %X skips blanks first, so short fields separated by a blank convert too, giving 1 and 2.
    QCOMPARE(scanReply("getid 1 2", "getid %08X%08X", &high, &low), 2);
    QCOMPARE(low, 2u);
    char sw[20] = {}, hw[20] = {};
    // %10[^, \t\r\n] takes up to ten characters before a comma or blank, exactly "V3.6.1-abc", and
    // %15s stops at the CR. Both twenty-byte buffers leave room for the terminating NUL.
    QCOMPARE(scanReply("getver software:V3.6.1-abc,hardware:HW-K1\r\n",
                       "getver software: %10[^, \t\r\n],hardware:%15s", sw, hw),
             2);
    QCOMPARE(QByteArray(sw), QByteArray("V3.6.1-abc"));
    QCOMPARE(QByteArray(hw), QByteArray("HW-K1"));
}

UWB_TEST_MAIN(TestCmdQueue)
#include "tst_cmdqueue.moc"
