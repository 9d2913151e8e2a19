// The TWR product view's device pages end to end against a simulated device over a real
// pseudo-terminal and over UDP on loopback: reading, writing, a silent device, a reply that
// cannot be read, a save during a batch, and the 300 ms pump itself.
#include <QtTest>

#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "DeviceTiming.h"
#include "QueueChecks.h"
#include "S_twrDeviceRig.h"
#include "ui_s_twrView.h"

using namespace s_twrdevice;

class TestS_twrDevice : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() { m_case.reset(); }

    // A test function per link (a view is opened on the device for every row).
    void readAllOverSerial_data() { readAllRows(Link::Pty); }
    void readAllOverSerial() { readAll(); }
    void readAllOverUdp_data() { readAllRows(Link::Udp); }
    void readAllOverUdp() { readAll(); }
    void writeStartValues_data();
    void writeStartValues();
    void writeArguments_data();
    void writeArguments();
    void silentDevice_data();
    void silentDevice();
    void unreadableReplyFailsBatch_data();
    void unreadableReplyFailsBatch();
    void tagPageAnsweredAsAnchor();
    void saveDuringBatch();
    void readReplacedByTagPageRead_data();
    void readReplacedByTagPageRead();
    void pumpEvery300ms();

private:
    static void readAllRows(Link link);
    void readAll();

    std::unique_ptr<testsupport::ViewCase> m_case;
};

// "Read all" fills every field of the page with the device's values; the commands go out in
// the order of their keywords, each once, and the page reports completion.
void TestS_twrDevice::readAllRows(Link link) {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<bool>("portTaken");
    // Replies end in CR LF; a device that sends them bare fills the pages alike.
    for (Page page : {Page::Old, Page::Anchor, Page::Tag}) {
        const char* l = link == Link::Pty ? "pty" : "udp";
        const char* p = page == Page::Old ? "old page" : (page == Page::Anchor ? "anchor page" : "tag page");
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(l), QLatin1String(p))))
            << link << page << true << false;
        if (link == Link::Pty && page == Page::Tag)
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2, bare replies").arg(QLatin1String(l), QLatin1String(p))))
                << link << page << false << false;
    }
    // Another program takes the free port the rig picked before the view binds it: the rig opens
    // the view's server on another one.
    if (link == Link::Udp)
        QTest::newRow("udp, anchor page, the port picked taken") << link << Page::Anchor << true << true;
}

void TestS_twrDevice::readAll() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(bool, crlf);
    QFETCH(bool, portTaken);
    const TwrDeviceSettings device = fittingDevice(page);
    std::unique_ptr<testsupport::UdpPortThief> thief;
    if (portTaken)
        thief = std::make_unique<testsupport::UdpPortThief>();
    Rig rig(m_case->services, link, page, device);
    QVERIFY(rig.ready);
    if (portTaken) {
        QCOMPARE(thief->taken().size(), 1);
        QVERIFY(m_case->services.client->_networktool->localPort() != thief->taken().first());
    }
    rig.device->replyCrLf = crlf;
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.device->commands(), readCommands(page));
    QCOMPARE(shownAll(&rig.view, namesOf(page).fields), expectedShown(page, device));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
    QCOMPARE(rig.bar(page), 100);
}

// "Write all" with the form's start values sends exactly the page's commands, framed as type-2
// commands to every device with the new protocol, bare lines with the old one.
void TestS_twrDevice::writeStartValues_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    addLinkPageRows();
}

void TestS_twrDevice::writeStartValues() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    Rig rig(m_case->services, link, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).write));
    QList<QByteArray> expected;
    if (page == Page::Old)
        expected = lines({"setcfg 0 0 0 0", "setdev 10 16418 0 0.018 0.542 1 0 0 0"});
    else
        expected = lines({"setcfg 0 0 1 0 1111", "setdev 10 16418 0 0.018 0.542 1 0 0 0 0 31"});
    if (page == Page::Tag)
        expected << "settag 90 110 10 1 3.5\r\n";
    QCOMPARE(rig.device->commands(), expected);
    if (const auto* frames = rig.framesToDevice()) {
        QCOMPARE(frames->size(), expected.size());
        for (const devsim::ParsedFrame& f : *frames) {
            QCOMPARE(int(f.type), int(Cmd_Type_uwb_anccfg));
            QCOMPARE(int(f.direct), int(Cmd_Direct_C_Req));
            QCOMPARE(f.dst, ADDR_ALL_DEVICES);
        }
    }
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
}

// The arguments that the fields give: items by position, reals in the general format.
void TestS_twrDevice::writeArguments_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("edits"); // objectName=value
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("old: role not set, 3D, channel 5, 6.8M")
        << Page::Old << QStringList{"comboBox_7=2", "comboBox_16=2", "comboBox_5=1", "comboBox_6=1", "spinBox_5=42"}
        << lines({"setcfg 42 2 1 1", "setdev 10 16418 0 0.018 0.542 1 0 0 2"});
    QTest::newRow("old: calibration -12.5 and 10000, switches on")
        << Page::Old
        << QStringList{"doubleSpinBox_6=-12.5", "doubleSpinBox_5=10000", "checkBox_11=1", "checkBox_14=1"}
        << lines({"setcfg 0 0 0 0", "setdev 10 16418 1 0.018 0.542 -12.5 10000 1 0"});
    QTest::newRow("anchor: network 12AB, 6.8M, anchor, PA")
        << Page::Anchor << QStringList{"lineEdit_31=12AB", "comboBox_15=1", "comboBox_20=1", "checkBox_24=1"}
        << lines({"setcfg 0 1 1 1 12AB", "setdev 10 16418 0 0.018 0.542 1 0 0 0 1 31"});
    QTest::newRow("tag: tag parameters")
        << Page::Tag
        << QStringList{"spinBox_11=0", "spinBox_12=200", "spinBox_13=1000", "checkBox_16=0", "doubleSpinBox_21=4.125"}
        << lines({"setcfg 0 0 1 0 1111", "setdev 10 16418 0 0.018 0.542 1 0 0 0 0 31", "settag 0 200 1000 0 4.125"});
}

void TestS_twrDevice::writeArguments() {
    QFETCH(Page, page);
    QFETCH(QStringList, edits);
    QFETCH(QList<QByteArray>, expected);
    Rig rig(m_case->services, Link::Pty, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    for (const QString& e : edits)
        setByUser(&rig.view, e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->commands(), expected);
}

// A device that answers nothing: each command goes out five times, in key order, then the page
// reports failure at 100 %.
void TestS_twrDevice::silentDevice_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("english");
    QTest::newRow("pty, old page") << Link::Pty << Page::Old << false;
    QTest::newRow("pty, anchor page, English") << Link::Pty << Page::Anchor << true;
    QTest::newRow("udp, tag page") << Link::Udp << Page::Tag << false;
    QTest::newRow("udp, old page, English") << Link::Udp << Page::Old << true;
}

void TestS_twrDevice::silentDevice() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(bool, english);
    Rig rig(m_case->services, link, page, TwrDeviceSettings());
    QVERIFY(rig.ready);
    if (english)
        useEnglish(m_case->services, rig.view);
    rig.device->silent = true;
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.device->commands(), eachTimes(readCommands(page), CmdQueue::kTries));
    QCOMPARE(rig.tip(page), english ? QStringLiteral("Operation failed") : QStringLiteral("操作失败"));
    QCOMPARE(rig.bar(page), 100);
}

// A reply that settles its command but cannot be read fails the batch; it is not sent again, and
// the page keeps what it showed, so a write afterwards sends the form's values.
void TestS_twrDevice::unreadableReplyFailsBatch_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("fields missing") << QByteArray("getdev cap:10 anndelay:16418");
    QTest::newRow("not a number") << QByteArray("getdev cap:12 anndelay:16500, kalman_enable:1, kalman_Q:nan, "
                                                "kalman_R:0.6, para_a:1.5, para_b:0, pos_enable:0, pos_dimen:0, pa:1, "
                                                "power:31");
}

void TestS_twrDevice::unreadableReplyFailsBatch() {
    QFETCH(QByteArray, reply);
    Rig rig(m_case->services, Link::Pty, Page::Anchor, TwrDeviceSettings());
    QVERIFY(rig.ready);
    rig.device->replyOverride.insert("GETDEV", reply);
    QVERIFY(rig.batch("pushButton_read_4"));
    QCOMPARE(rig.device->commands(), readCommands(Page::Anchor));
    QCOMPARE(rig.view.ui->lineEdit_27->text(), QStringLiteral("V3.6.1"));
    QCOMPARE(rig.tip(Page::Anchor), QStringLiteral("操作失败"));
    rig.device->clearCommands();
    QVERIFY(rig.batch("pushButton_write_4"));
    QCOMPARE(rig.device->commands().value(1), QByteArray("setdev 10 16418 0 0.018 0.542 1 0 0 0 0 31\r\n"));

    // The same page read again from a device that answers properly completes.
    rig.device->replyOverride.clear();
    QVERIFY(rig.batch("pushButton_read_4"));
    QCOMPARE(rig.tip(Page::Anchor), QStringLiteral("操作完成"));
}

// With the new protocol the frame type of the answer chooses the page: a tag page read answered
// in type-2 frames fills the anchor page, and the tag page's batch completes.
void TestS_twrDevice::tagPageAnsweredAsAnchor() {
    const TwrDeviceSettings device = fittingDevice(Page::Anchor);
    Rig rig(m_case->services, Link::Pty, Page::Tag, device, Cmd_Type_uwb_anccfg);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch("pushButton_read_2"));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, device));
    QCOMPARE(rig.view.ui->spinBox_7->value(), 0);
    QCOMPARE(rig.view.ui->spinBox_11->value(), 90);
    QCOMPARE(rig.tip(Page::Tag), QStringLiteral("操作完成"));
}

// Save goes out at once, between two steps of a running batch, which goes on undisturbed;
// restore likewise.
void TestS_twrDevice::saveDuringBatch() {
    Rig rig(m_case->services, Link::Pty, Page::Old, TwrDeviceSettings());
    QVERIFY(rig.ready);
    rig.click("pushButton_read");
    CmdQueue* queue = rig.view.commandQueue();
    queue->timer()->stop();
    queue->tick();
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 1; }));
    rig.click("pushButton_save");
    QVERIFY(waitFor([&] { return rig.device->commands().size() == 2; }));
    QCOMPARE(rig.device->commands().last(), QByteArray("save\r\n"));
    QVERIFY(rig.runBatch());
    QList<QByteArray> expected = readCommands(Page::Old);
    expected.insert(1, "save\r\n");
    QCOMPARE(rig.device->commands(), expected);
    QCOMPARE(rig.tip(Page::Old), QStringLiteral("操作完成"));

    rig.click("pushButton_restore");
    QVERIFY(waitFor([&] { return rig.device->commands().size() == expected.size() + 1; }));
    QCOMPARE(rig.device->commands().last(), QByteArray("restore\r\n"));
}

// The anchor page's Read, replaced by the tag page's Read as the device gets GETDEV: the anchor
// page says at once how its batch ended, instead of "GETDEV" at 33 % for good; the tag page's
// batch runs to its own end.
void TestS_twrDevice::readReplacedByTagPageRead_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QByteArray>("unanswered"); // a command of the anchor read the device ignores
    QTest::addColumn<QString>("anchorTip");
    QTest::addColumn<QString>("tagTip");
    QTest::newRow("replaced") << false << QByteArray() << QStringLiteral("操作被取代") << QStringLiteral("操作完成");
    QTest::newRow("replaced, in English")
        << true << QByteArray() << QStringLiteral("Operation replaced") << QStringLiteral("Operation completed");
    QTest::newRow("replaced after its GETCFG went unanswered")
        << false << QByteArray("GETCFG") << QStringLiteral("操作失败") << QStringLiteral("操作完成");
}

void TestS_twrDevice::readReplacedByTagPageRead() {
    QFETCH(bool, english);
    QFETCH(QByteArray, unanswered);
    Rig rig(m_case->services, Link::Pty, Page::Anchor, fittingDevice(Page::Anchor));
    QVERIFY(rig.ready);
    if (english)
        useEnglish(m_case->services, rig.view);
    if (!unanswered.isEmpty())
        rig.device->replyOverride.insert(unanswered, QByteArray());
    QString anchorThen;
    const auto pressed = testsupport::actOnCommand(rig.sim(), "GETDEV", 1, [&] {
        anchorThen = rig.tip(Page::Anchor).trimmed() + QLatin1Char(' ') + QString::number(rig.bar(Page::Anchor));
        rig.device->replyOverride.clear();
        rig.click(namesOf(Page::Tag).read);
    });
    CmdQueue* queue = rig.view.commandQueue();
    rig.click(namesOf(Page::Anchor).read);
    QVERIFY(waitFor([&] { return *pressed || !queue->timer()->isActive(); }));
    QVERIFY(*pressed);
    QCOMPARE(anchorThen, QStringLiteral("GETDEV 33"));
    QFETCH(QString, anchorTip);
    QCOMPARE(rig.tip(Page::Anchor), anchorTip);
    QCOMPARE(rig.bar(Page::Anchor), 100);

    QVERIFY(testsupport::waitBatchOver(queue));
    QTEST(rig.tip(Page::Tag), "tagTip");
    QCOMPARE(rig.bar(Page::Tag), 100);
    QCOMPARE(rig.tip(Page::Anchor), anchorTip);
    QCOMPARE(rig.bar(Page::Anchor), 100);
}

// The pump on its own timer: one send per tick, the progress of the commands already done
// before each send, then "操作完成" at 100.
void TestS_twrDevice::pumpEvery300ms() {
    Rig rig(m_case->services, Link::Pty, Page::Old, TwrDeviceSettings());
    QVERIFY(rig.ready);
    QStringList seen;
    QLineEdit* tip = rig.view.ui->lineEdit_6;
    // Connected after the pump's own step, so each sample follows a tick.
    connect(rig.view.commandQueue()->timer(), &QTimer::timeout, this, [&] {
        seen << tip->text().trimmed() + QLatin1Char(' ') + QString::number(rig.view.ui->progressBar_2->value());
    });
    rig.click("pushButton_read");
    QVERIFY(waitFor([&] { return tip->text() == QStringLiteral("操作完成"); }));
    // A step seen twice is a legitimate resend: a busy machine let the tick come before the answer.
    QCOMPARE(testsupport::withoutRepeats(seen),
             QStringList({"GETCFG 0", "GETCOORD 0 9", "GETCOORD 1 18", "GETCOORD 2 27", "GETCOORD 3 36",
                          "GETCOORD 4 45", "GETCOORD 5 54", "GETCOORD 6 63", "GETCOORD 7 72", "GETDEV 81",
                          "GETVER 90", "操作完成 100"}));
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()), readCommands(Page::Old));
    QVERIFY(!rig.view.commandQueue()->timer()->isActive());
}

UWB_TEST_MAIN(TestS_twrDevice)
#include "tst_s_twrdevice.moc"
