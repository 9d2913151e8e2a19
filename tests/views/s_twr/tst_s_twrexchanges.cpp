// Each exchange of the TWR product view stays with its device: a batch of the anchor page goes
// to the anchor it was started for, whatever anchor the user picks meanwhile, and only that
// anchor's replies settle it and fill the page (two simulated anchors on their own loopback
// addresses over UDP); the values a read kept go back to that anchor alone; a log of a device's
// replies replayed beside a silent device answers nothing; replayed frames leave the UDP anchor
// list as the live anchors made it; Save and factory reset pressed during a write follow it.
#include <QtTest>

#include <QTreeWidget>

#include <memory>

#include "DeviceTiming.h"
#include "Pthread_ReplayLog.h"
#include "QueueChecks.h"
#include "ReplayClock.h"
#include "ReplayedAnswers.h"
#include "S_twrDeviceRig.h"
#include "ui_s_twrView.h"

using namespace s_twrdevice;

namespace {

const QString kCompleted = QStringLiteral("操作完成");
const QString kFailed = QStringLiteral("操作失败");

// The anchor page of the UDP product with two simulated anchors, A at 127.0.0.2 and B at
// 127.0.0.3, each known to the view from its first frame.
class TwoAnchors {
public:
    static constexpr uint64_t kAddrA = 0x00000000000000A1ULL;
    static constexpr uint64_t kAddrB = 0x00000000000000B2ULL;

    TwoAnchors(testsupport::ServicesFixture& services, const TwrDeviceSettings& a, const TwrDeviceSettings& b)
        : m_services(services) {
        LocClient* client = services.client;
        client->global_para.adp_newVersion = true;
        QVERIFY(openUdpProduct(view, client));
        const quint16 port = client->_networktool->localPort();
        const TwrDeviceSettings* settings[2] = {&a, &b};
        const uint64_t addrs[2] = {kAddrA, kAddrB};
        for (int i = 0; i < 2; ++i) {
            auto* link =
                new devsim::UdpLink(QHostAddress(address(i)), port, QHostAddress(QHostAddress::LocalHost));
            m_links[i].reset(link);
            QVERIFY2(link->isValid(), qPrintable(address(i)));
            m_sims[i] = std::make_unique<devsim::DeviceSim>(link, addrs[i]);
            roles[i] = m_sims[i]->addRole(std::make_unique<TwrDeviceRole>(*settings[i]));
            QVERIFY(m_sims[i]->announce());
        }
        QVERIFY(waitFor([&] { return view.ui->treeWidget_anchTable_4->topLevelItemCount() == 2; }));
        ready = true;
    }

    ~TwoAnchors() {
        if (m_services.client->_networktool->connectionState() == Connected)
            QTest::mouseClick(view.ui->pushButton_open, Qt::LeftButton);
    }

    static QString address(int anchor) {
        return anchor == 0 ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3");
    }

    // The user clicks the anchor's entry in the page's anchor list.
    void choose(int anchor) {
        QTreeWidget* tree = view.ui->treeWidget_anchTable_4;
        const QString tail = QLatin1Char('(') + address(anchor) + QLatin1Char(')');
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->text(0).endsWith(tail)) {
                tree->setCurrentItem(item);
                emit tree->itemClicked(item, 0);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry of %1 in the anchor list").arg(address(anchor))));
    }

    void click(const QString& button) {
        auto* b = view.findChild<QPushButton*>(button);
        QVERIFY2(b, qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    devsim::DeviceSim* sim(int anchor) const { return m_sims[anchor].get(); }
    CmdQueue* queue() { return view.commandQueue(); }

    twrdevice::Probe<s_twrView> view;
    TwrDeviceRole* roles[2] = {nullptr, nullptr};
    bool ready = false;

private:
    testsupport::ServicesFixture& m_services;
    std::unique_ptr<devsim::DeviceLink> m_links[2];
    std::unique_ptr<devsim::DeviceSim> m_sims[2];
};

TwrDeviceSettings anchorA() {
    TwrDeviceSettings s = fittingDevice(Page::Anchor);
    s.id = 7;
    s.antDelay = 16500;
    return s;
}

TwrDeviceSettings anchorB() {
    TwrDeviceSettings s = fittingDevice(Page::Anchor);
    s.id = 9;
    s.antDelay = 16600;
    s.software = "V3.9";
    return s;
}

} // namespace

class TestS_twrExchanges : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() { m_case.reset(); }

    void batchStaysWithItsAnchor_data();
    void batchStaysWithItsAnchor();
    void lateReplyOfAnotherAnchor();
    void keptValuesStayWithTheirAnchor();
    void replayedRepliesAnswerNothing_data();
    void replayedRepliesAnswerNothing();
    void anchorListBesideAReplay();
    void saveAndResetFollowTheWrite_data();
    void saveAndResetFollowTheWrite();
    void saveGoesToItsAnchor_data();
    void saveGoesToItsAnchor();
    void resetBehindAWaitingSave();
    void saveAfterReconnectReachesTheDeviceNow_data();
    void saveAfterReconnectReachesTheDeviceNow();
    void keptValuesGoWithTheServer();

private:
    std::unique_ptr<testsupport::ViewCase> m_case;
};

// Write (or read) on anchor A, read before, and the user clicks anchor B in the list as A gets the
// batch's first command, or as it gets it again because its answer is late: the rest of the batch and
// its resends still go to A, and only A's answers count. The next batch goes to B.
void TestS_twrExchanges::batchStaysWithItsAnchor_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("first"); // the start of the batch's first command
    QTest::addColumn<int>("delayMs");      // how late A answers
    QTest::addColumn<int>("press");        // B chosen as A gets the first command for this time
    QTest::newRow("write, B chosen as A gets setcfg")
        << "pushButton_write_4" << QByteArray("setcfg") << 0 << 1;
    QTest::newRow("write, A answering late, B chosen as setcfg goes out again")
        << "pushButton_write_4" << QByteArray("setcfg") << 350 << 2;
    QTest::newRow("read, B chosen as A gets GETCFG") << "pushButton_read_4" << QByteArray("GETCFG") << 0 << 1;
}

void TestS_twrExchanges::batchStaysWithItsAnchor() {
    QFETCH(QString, button);
    QFETCH(QByteArray, first);
    QFETCH(int, delayMs);
    QFETCH(int, press);
    const TwrDeviceSettings a = anchorA(), b = anchorB();
    TwoAnchors rig(m_case->services, a, b);
    QVERIFY(rig.ready);
    rig.choose(0);
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    rig.roles[0]->clearCommands();
    setByUser(&rig.view, "spinBox_24", "16400");
    rig.sim(0)->replyDelayMs = delayMs;
    const auto pressed = testsupport::actOnCommand(rig.sim(0), first, press, [&] { rig.choose(1); });
    rig.click(button);
    QVERIFY(testsupport::waitBatchOver(rig.queue()));
    QVERIFY2(*pressed, "the batch ended before the user chose B");
    QCOMPARE(m_case->services.console->m_clinet, TwoAnchors::address(1));
    QVERIFY(waitFor([&] { return rig.sim(0)->heldReplies() == 0; }));

    const bool write = button.contains(QLatin1String("write"));
    QStringList got;
    for (const QByteArray& c : testsupport::withoutRepeats(rig.roles[0]->commands()))
        got << QString::fromLatin1(c.left(c.indexOf(' ') < 0 ? c.size() - 2 : c.indexOf(' ')));
    QCOMPARE(got, write ? QStringList({"setcfg", "setdev"}) : QStringList({"GETCFG", "GETDEV", "GETVER"}));
    QCOMPARE(rig.roles[1]->commands(), QList<QByteArray>());
    TwrDeviceSettings written = a;
    if (write)
        written.antDelay = 16400;
    QCOMPARE(rig.roles[0]->settings.fields(), written.fields());
    QCOMPARE(rig.roles[1]->settings.fields(), b.fields());
    QVERIFY(testsupport::batchEnded(rig.queue(), kCompleted));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields).mid(0, 12),
             expectedShown(Page::Anchor, write ? written : a).mid(0, 12));

    // Choosing B changed the target of the next batch.
    rig.roles[0]->clearCommands();
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(testsupport::withoutRepeats(rig.roles[1]->commands()), readCommands(Page::Anchor));
    QCOMPARE(rig.roles[0]->commands(), QList<QByteArray>());
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, b));
}

// A read of B, which answers late, gives way to a read of A; B's answer that comes after A's read
// has ended fills nothing, so the page keeps A's values and a write with nothing edited gives A
// its own ID back, not B's.
void TestS_twrExchanges::lateReplyOfAnotherAnchor() {
    const TwrDeviceSettings a = anchorA(), b = anchorB();
    TwoAnchors rig(m_case->services, a, b);
    QVERIFY(rig.ready);
    rig.roles[1]->silent = true;
    rig.choose(1);
    rig.click("pushButton_read_4");
    QVERIFY(waitFor([&] { return rig.roles[1]->commands().size() >= 1; }));
    rig.choose(0);
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, a));

    // B's late answers to its read.
    const int frames = rig.view.frames;
    QVERIFY(rig.sim(1)->sendFrame(Cmd_Type_uwb_anccfg, rig.roles[1]->cfgReply(true) + "\r\n"));
    QVERIFY(rig.sim(1)->sendFrame(Cmd_Type_uwb_anccfg, rig.roles[1]->devReply(true) + "\r\n"));
    QVERIFY(rig.sim(1)->sendFrame(Cmd_Type_uwb_anccfg, rig.roles[1]->versionReply() + "\r\n"));
    QVERIFY(waitFor([&] { return rig.view.frames == frames + 3; }));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, a));

    rig.roles[1]->clearCommands();
    rig.click("pushButton_write_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(rig.roles[0]->settings.fields(), a.fields());
    QCOMPARE(rig.roles[1]->commands(), QList<QByteArray>());
}

// What a read of B kept because the page could not show it (an ID of 150, a delay of 70000)
// goes back to B only: a write to A, chosen after that read and never read itself, carries what
// the page shows.
void TestS_twrExchanges::keptValuesStayWithTheirAnchor() {
    const TwrDeviceSettings a = anchorA(), b = oddDevice(Page::Anchor);
    TwoAnchors rig(m_case->services, a, b);
    QVERIFY(rig.ready);
    rig.choose(1);
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(shown(rig.view.ui->spinBox_23), QStringLiteral("99"));

    rig.choose(0);
    rig.click("pushButton_write_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(rig.roles[0]->settings.id, 99);
    QCOMPARE(rig.roles[0]->settings.antDelay, 65535);
    QCOMPARE(rig.roles[1]->settings.fields(), b.fields());
}

// A log of a device's replies (another ID, another delay) replays while the device on the serial
// link stays silent: the replayed replies settle none of the page's commands and fill nothing,
// the user's edit stays, a write carries the page's values, and the batch fails.
void TestS_twrExchanges::replayedRepliesAnswerNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("read") << "pushButton_read_4";
    QTest::newRow("write") << "pushButton_write_4";
}

void TestS_twrExchanges::replayedRepliesAnswerNothing() {
    QFETCH(QString, button);
    Rig rig(m_case->services, Link::Pty, Page::Anchor, TwrDeviceSettings());
    QVERIFY(rig.ready);
    rig.device->silent = true;
    TwrDeviceRole logged(fittingDevice(Page::Anchor));
    logged.settings.id = 33;
    logged.settings.antDelay = 12345;
    QList<QByteArray> frames;
    // Enough answers for every send the batch may make.
    for (int i = 0; i < 5; ++i)
        for (const QByteArray& reply : {logged.cfgReply(true), logged.devReply(true), logged.versionReply()})
            frames << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kDeviceAddr, reply + "\r\n");
    testsupport::PacedReplay replay(m_case->services.client, frames);
    QVERIFY(replay.started());

    setByUser(&rig.view, "spinBox_24", "16500");
    rig.click(button);
    CmdQueue* queue = rig.view.commandQueue();
    QVERIFY(testsupport::runBesideReplay(queue, replay, [&] { return rig.device->commands().size(); }));
    QVERIFY(testsupport::batchEnded(queue, kFailed));
    QCOMPARE(shown(rig.view.ui->spinBox_24), QStringLiteral("16500"));
    QCOMPARE(shown(rig.view.ui->spinBox_23), QStringLiteral("0"));
    QCOMPARE(rig.view.ui->lineEdit_27->text(), QString());
    if (button.contains(QLatin1String("write"))) {
        // The page's ID and the user's delay, not the log's.
        const QList<QByteArray> written = testsupport::withoutRepeats(rig.device->commands());
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0].split(' ').mid(0, 2), QList<QByteArray>({"setcfg", "0"}));
        QCOMPARE(written[1].split(' ').mid(0, 3), QList<QByteArray>({"setdev", "10", "16500"}));
    }
}

// The UDP product's anchors stream while a recording of their own frames replays: the replayed
// frames, which name no sender, leave every anchor's entry as the live frames made it, and add
// none for an anchor heard only in the log. The list is not rebuilt, the user's choice stays, and
// a click on the entry still targets the anchor.
void TestS_twrExchanges::anchorListBesideAReplay() {
    TwoAnchors rig(m_case->services, anchorA(), anchorB());
    QVERIFY(rig.ready);
    QTreeWidget* tree = rig.view.ui->treeWidget_anchTable_4;
    const QStringList live = {"anchMac:00000000000000A1(127.0.0.2)", "anchMac:00000000000000B2(127.0.0.3)"};
    auto entries = [&] {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    };
    QCOMPARE(entries(), live);
    rig.choose(0);
    QTreeWidgetItem* chosen = tree->currentItem();
    QVERIFY(chosen);

    QList<QByteArray> frames;
    for (int i = 0; i < 3; ++i) {
        frames << devsim::deviceFrame(Cmd_Type_uwb_heart, TwoAnchors::kAddrA, QByteArray(1, '\0'));
        frames << devsim::deviceFrame(Cmd_Type_uwb_heart, TwoAnchors::kAddrB, QByteArray(1, '\0'));
        frames << devsim::deviceFrame(Cmd_Type_uwb_heart, 0x00000000000000C3ULL, QByteArray(1, '\0'));
    }
    testsupport::PacedReplay replay(m_case->services.client, frames);
    QVERIFY(replay.started());
    while (!replay.done()) {
        QVERIFY(replay.next());
        QCOMPARE(entries(), live);
        QCOMPARE(tree->currentItem(), chosen);
        // The anchors go on streaming between the replayed frames.
        const int seen = rig.view.frames;
        QVERIFY(rig.sim(0)->announce());
        QVERIFY(waitFor([&] { return rig.view.frames == seen + 1; }));
    }
    QCOMPARE(entries(), live);
    rig.choose(1);
    rig.choose(0);
    QCOMPARE(m_case->services.console->m_clinet, TwoAnchors::address(0));
    QCOMPARE(rig.view.ui->lineEdit_30->text(), TwoAnchors::address(0));
}

// "保存所有参数" and "恢复出厂模式" pressed while the page's write is under way go out after the
// write's last command, so the device saves (or resets) the whole write; pressed during a read,
// or after the write, they go out at once.
void TestS_twrExchanges::saveAndResetFollowTheWrite_data() {
    twrdevice::addSaveOrResetColumns();
    QTest::newRow("save during a write") << "pushButton_write_4"
                                         << "pushButton_save_4" << QByteArray("save\r\n") << -1;
    QTest::newRow("reset during a write") << "pushButton_write_4"
                                          << "pushButton_restore_4" << QByteArray("restore\r\n") << -1;
    QTest::newRow("save during a read") << "pushButton_read_4"
                                        << "pushButton_save_4" << QByteArray("save\r\n") << 1;
    QTest::newRow("save on the tag page during the anchor page's write")
        << "pushButton_write_4"
        << "pushButton_save_2" << QByteArray("save\r\n") << 1;
}

void TestS_twrExchanges::saveAndResetFollowTheWrite() {
    Rig rig(m_case->services, Link::Pty, Page::Anchor, fittingDevice(Page::Anchor));
    QVERIFY(rig.ready);
    QFETCH(QString, batch);
    twrdevice::checkSaveOrReset(rig.view, rig.device, QStringLiteral("GETCFG"),
                                batch.contains(QLatin1String("write")) ? 2 : 3);
}

// "保存所有参数" over UDP goes to the anchor it belongs to: pressed during A's write with B chosen
// meanwhile, to A once the write has ended (not to the anchor chosen when it ends); pressed after
// A's batch with B chosen, to B at once (not to the last batch's anchor).
void TestS_twrExchanges::saveGoesToItsAnchor_data() {
    QTest::addColumn<bool>("duringWrite");
    QTest::newRow("pressed during A's write, B chosen meanwhile") << true;
    QTest::newRow("pressed after A's read, B chosen") << false;
}

void TestS_twrExchanges::saveGoesToItsAnchor() {
    QFETCH(bool, duringWrite);
    TwoAnchors rig(m_case->services, anchorA(), anchorB());
    QVERIFY(rig.ready);
    rig.choose(0);
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    rig.roles[0]->clearCommands();
    if (duringWrite) {
        const auto pressed = testsupport::actOnCommand(rig.sim(0), "setcfg", 1, [&] {
            rig.choose(1);
            rig.click("pushButton_save_4");
        });
        rig.click("pushButton_write_4");
        QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
        QVERIFY(*pressed);
        QVERIFY(waitFor([&] { return rig.roles[0]->commands().contains("save\r\n"); }));
        QCOMPARE(rig.roles[0]->commands().last(), QByteArray("save\r\n"));
    } else {
        rig.choose(1);
        rig.click("pushButton_save_4");
        QVERIFY(waitFor([&] { return rig.roles[1]->commands().contains("save\r\n"); }));
    }
    // A fence: one more save to the anchor chosen now; whatever went out before it has arrived.
    rig.click("pushButton_save_4");
    QVERIFY(waitFor([&] { return rig.roles[1]->commands().count("save\r\n") == (duringWrite ? 1 : 2); }));
    QCOMPARE(rig.roles[0]->commands().count("save\r\n"), duringWrite ? 1 : 0);
    QCOMPARE(rig.roles[1]->commands().size(), duringWrite ? 1 : 2);
}

// A save pressed during the anchor page's write waits for it; a factory reset pressed then on the
// tag page goes behind that save, not ahead of it: the device saves the write, then resets.
void TestS_twrExchanges::resetBehindAWaitingSave() {
    Rig rig(m_case->services, Link::Pty, Page::Anchor, fittingDevice(Page::Anchor));
    QVERIFY(rig.ready);
    rig.click("pushButton_write_4");
    QVERIFY(testsupport::stepUntilSettled(rig.view.commandQueue(), QStringLiteral("GETCFG")));
    rig.click("pushButton_save_4");
    rig.click("pushButton_restore_2");
    QVERIFY(rig.runBatch());
    QCOMPARE(rig.tip(Page::Anchor), kCompleted);
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 4; }));
    QStringList got;
    for (const QByteArray& c : rig.device->commands())
        got << QString::fromLatin1(c.left(c.indexOf(' ') < 0 ? c.size() - 2 : c.indexOf(' ')));
    QCOMPARE(got, QStringList({"setcfg", "setdev", "save", "restore"}));
}

// Device A does not answer the anchor page's write. The user closes the port and connects device B
// (on the same port or another), or closes the UDP server and opens it again (whatever is at A's
// address then is another device), and presses "保存所有参数" or "恢复出厂模式": the write ended as
// failed when A's link closed, and the press goes at once to the device now, not behind A's write
// to A.
void TestS_twrExchanges::saveAfterReconnectReachesTheDeviceNow_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<bool>("samePort");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("save, same port") << Link::Pty << true << "pushButton_save_4" << QByteArray("save\r\n");
    QTest::newRow("save, another port") << Link::Pty << false << "pushButton_save_4" << QByteArray("save\r\n");
    QTest::newRow("factory reset, another port")
        << Link::Pty << false << "pushButton_restore_4" << QByteArray("restore\r\n");
    QTest::newRow("save, UDP server opened again") << Link::Udp << true << "pushButton_save_4" << QByteArray("save\r\n");
}

void TestS_twrExchanges::saveAfterReconnectReachesTheDeviceNow() {
    QFETCH(Link, link);
    QFETCH(bool, samePort);
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    LocClient* client = m_case->services.client;
    Rig rig(m_case->services, link, Page::Anchor, fittingDevice(Page::Anchor));
    QVERIFY(rig.ready);
    rig.device->silent = true;
    // One send of A's write, which then stays under way.
    rig.click("pushButton_write_4");
    CmdQueue* queue = rig.view.commandQueue();
    queue->timer()->stop();
    queue->tick();
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 1; }));

    if (link == Link::Pty) {
        rig.replaceSerialDevice(fittingDevice(Page::Anchor), samePort);
        QVERIFY(rig.replaced);
    } else {
        rig.click("pushButton_open");
        QCOMPARE(client->_networktool->connectionState(), Disconnected);
        QCOMPARE(rig.tip(Page::Anchor), kFailed);
        rig.device->silent = false;
        rig.device->clearCommands();
        rig.click("pushButton_open");
        QCOMPARE(client->_networktool->connectionState(), Connected);
        QVERIFY(rig.sim()->announce());
        QVERIFY(waitFor([&] { return client->_networktool->m_udp_client.contains(QStringLiteral("127.0.0.1")); }));
        QTreeWidget* tree = rig.view.ui->treeWidget_anchTable_4;
        QVERIFY(waitFor([&] { return tree->topLevelItemCount() == 1; }));
        emit tree->itemClicked(tree->topLevelItem(0), 0);
    }
    QCOMPARE(rig.tip(Page::Anchor), kFailed);
    QCOMPARE(rig.bar(Page::Anchor), 100);
    rig.click(button);
    QVERIFY(waitFor([&] { return !rig.device->commands().isEmpty(); }));
    QCOMPARE(rig.device->commands(), QList<QByteArray>{command});
    QCOMPARE(rig.tip(Page::Anchor), kFailed);
}

// Over UDP an anchor stays its address while the server is open; once the server is closed and
// opened again, what the page kept of the anchor read before is forgotten, also for a device at
// the same address: a write without a read carries the page's values and fixed ones.
void TestS_twrExchanges::keptValuesGoWithTheServer() {
    TwoAnchors rig(m_case->services, anchorA(), oddDevice(Page::Anchor));
    QVERIFY(rig.ready);
    rig.choose(1);
    rig.click("pushButton_read_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(shown(rig.view.ui->spinBox_23), QStringLiteral("99"));
    // A write now gives B its own values back.
    rig.click("pushButton_write_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(rig.roles[1]->settings.id, 150);

    LocClient* client = m_case->services.client;
    QTest::mouseClick(rig.view.ui->pushButton_open, Qt::LeftButton);
    QCOMPARE(client->_networktool->connectionState(), Disconnected);
    QTest::mouseClick(rig.view.ui->pushButton_open, Qt::LeftButton);
    QCOMPARE(client->_networktool->connectionState(), Connected);
    QVERIFY(rig.sim(1)->announce());
    QVERIFY(waitFor([&] { return rig.view.ui->treeWidget_anchTable_4->topLevelItemCount() >= 1; }));
    rig.choose(1);
    rig.click("pushButton_write_4");
    QVERIFY(testsupport::waitBatchEnd(rig.queue(), kCompleted));
    QCOMPARE(rig.roles[1]->settings.id, 99);
    QCOMPARE(rig.roles[1]->settings.antDelay, 65535);
}

UWB_TEST_MAIN(TestS_twrExchanges)
#include "tst_s_twrexchanges.moc"
