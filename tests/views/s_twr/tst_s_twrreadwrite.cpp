// The TWR product view's device pages: a read followed by a write, against a simulated device
// over a real pseudo-terminal and over UDP on loopback, leaves the device as it was apart from
// the field the user changed, also with values no widget can show, also in English.
#include <QtTest>

#include <memory>

#include "DeviceTiming.h"
#include "QueueChecks.h"
#include "S_twrDeviceRig.h"
#include "UserEdits.h"
#include "ui_s_twrView.h"

using namespace s_twrdevice;

class TestS_twrReadWrite : public QObject {
    Q_OBJECT

private slots:
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() { m_case.reset(); }

    // A test function per link (a view is opened on the device for every row).
    void readChangeWriteOverSerial_data() { readChangeWriteRows(Link::Pty); }
    void readChangeWriteOverSerial() { readChangeWrite(); }
    void readChangeWriteOverUdp_data() { readChangeWriteRows(Link::Udp); }
    void readChangeWriteOverUdp() { readChangeWrite(); }
    void userEditsGoOut_data();
    void userEditsGoOut();
    void everyArgumentWrittenBack_data();
    void everyArgumentWrittenBack();
    void keptValuesStayWithTheirDevice_data();
    void keptValuesStayWithTheirDevice();
    void repliesInOtherCaseFail_data();
    void repliesInOtherCaseFail();
    void writeWhileReadAnswersLate_data();
    void writeWhileReadAnswersLate();

private:
    static void readChangeWriteRows(Link link);
    void readChangeWrite();

    std::unique_ptr<testsupport::ViewCase> m_case;
};

// Read a device whose values the widgets cannot all show, change one field, write: the device
// then holds what it held before except that one field. Also in English, where the lists show
// translated items. A device whose values all fit gets the page's commands byte for byte.
void TestS_twrReadWrite::readChangeWriteRows(Link link) {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("setting"); // the device setting that the field writes, name=value
    const QString l = link == Link::Pty ? QStringLiteral("pty") : QStringLiteral("udp");
    auto row = [&](const char* what, Page page, bool english, bool odd, const char* field, const char* value,
                   const char* setting) {
        QTest::newRow(qPrintable(l + QStringLiteral(", ") + QLatin1String(what)))
            << link << page << english << odd << QString::fromLatin1(field) << QString::fromLatin1(value)
            << QString::fromLatin1(setting);
    };
    row("old page, antenna delay", Page::Old, false, true, "spinBox_8", "16500", "antDelay=16500");
    row("old page in English, rate", Page::Old, true, true, "comboBox_6", "1", "rate=1");
    row("old page in English, fitting device, channel", Page::Old, true, false, "comboBox_5", "1",
        "channel=1");
    row("anchor page, filter R", Page::Anchor, false, true, "doubleSpinBox_29", "0.6", "kalmanR=0.600000024");
    row("anchor page in English, role", Page::Anchor, true, true, "comboBox_20", "0", "role=0");
    row("anchor page in English, fitting device, rate", Page::Anchor, true, false, "comboBox_15", "0",
        "rate=0");
    row("tag page, acceleration low threshold", Page::Tag, false, true, "spinBox_11", "95", "accMin=95");
    row("tag page in English, rate", Page::Tag, true, true, "comboBox_9", "1", "rate=1");
}

void TestS_twrReadWrite::readChangeWrite() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(bool, english);
    QFETCH(bool, odd);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, setting);
    const TwrDeviceSettings before = odd ? oddDevice(page) : fittingDevice(page);
    Rig rig(m_case->services, link, page, before);
    QVERIFY(rig.ready);
    if (english)
        useEnglish(m_case->services, rig.view);
    const QString completed = english ? QStringLiteral("Operation completed") : QStringLiteral("操作完成");

    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.tip(page), completed);
    if (odd) {
        // The page shows what its widgets can.
        const QString idBox = page == Page::Old ? "spinBox_5" : (page == Page::Anchor ? "spinBox_23" : "spinBox_7");
        QCOMPARE(shown(rig.view.findChild<QWidget*>(idBox)), QStringLiteral("99"));
    } else {
        QCOMPARE(shownAll(&rig.view, namesOf(page).fields), expectedShown(page, before));
    }

    // Written back untouched, the device stays as it was.
    rig.device->clearCommands();
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->settings.fields(), before.fields());
    QCOMPARE(rig.tip(page), completed);
    if (!odd) {
        // Values that fit are written exactly as the page's commands give them.
        QList<QByteArray> expected;
        if (page == Page::Old)
            expected = lines({"setcfg 7 0 0 1", "setdev 20 16500 1 0.025 0.6 1.02 -0.15 1 2"});
        else
            expected = lines({"setcfg 7 0 1 1 1234", "setdev 20 16500 1 0.025 0.6 1.02 -0.15 0 0 1 31"});
        if (page == Page::Tag)
            expected << "settag 80 120 20 0 3.7\r\n";
        QCOMPARE(rig.device->commands(), expected);
    }

    // One field changed: only its setting changes.
    setByUser(&rig.view, field, value);
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->settings.fields(), twrdevice::withSetting(before.fields(), setting));
    QCOMPARE(rig.tip(page), completed);
}

// After a read of a device whose values the page cannot show, the user's edits go out as the page
// shows them, also an edit that ends on the value shown; fields left alone carry the device's own.
void TestS_twrReadWrite::userEditsGoOut_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<QByteArray>>("written");
    // The odd device shows id 99, role "未设置", rate and channel unchanged, 99, 65535, ticked,
    // 0.004, 99.990, 10000.000, -0.250 (fits) and, on the old page, ticked and no dimension.
    // Written back untouched, the odd device stays as it was (readChangeWrite); here every field
    // the user edits goes out as shown.
    QTest::newRow("anchor page: typed back, chosen as shown, clicked off and on")
        << Page::Anchor
        << QStringList{"spinBox_23:type:99",         "comboBox_15:choose:0", "comboBox_20:choose:2",
                       "checkBox_23:click:2",        "checkBox_24:click:2",  "doubleSpinBox_31:type:0.004",
                       "doubleSpinBox_30:type:10000"}
        << QList<QByteArray>{"setcfg 99 2 1 0 AB\r\n",
                             "setdev 150 70000 1 0.004 150.5 10000 -0.25 0 0 1 31\r\n"};
    QTest::newRow("old page: channel and dimension chosen, capacity typed back")
        << Page::Old << QStringList{"comboBox_5:choose:0", "comboBox_16:choose:1", "spinBox_6:type:99"}
        << QList<QByteArray>{"setcfg 150 7 0 9\r\n",
                             "setdev 99 70000 5 0.0036 150.5 12345.678 -0.25 3 1\r\n"};
}

void TestS_twrReadWrite::userEditsGoOut() {
    QFETCH(Page, page);
    QFETCH(QStringList, actions);
    QFETCH(QList<QByteArray>, written);
    Rig rig(m_case->services, Link::Pty, page, oddDevice(page));
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
    QVERIFY(testsupport::userEdits(&rig.view, actions));
    rig.device->clearCommands();
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(testsupport::withoutRepeats(rig.device->commands()), written);
}

// A device set up by the very commands the page is to write back untouched: none of its written
// settings is what the page writes before a read, the settings no field shows among them (the
// new pages' channel, the device's own solving and its power), its reals with seven significant
// digits. Read, then written back untouched, it gets those commands again and stays exactly as it
// was; then one field edited by the user reaches it exactly, also a real with more than six digits.
void TestS_twrReadWrite::everyArgumentWrittenBack_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QList<QByteArray>>("written"); // the device's settings, and the untouched write
    QTest::addColumn<QString>("edit");              // a user's action (testsupport::userEdit)
    QTest::addColumn<QString>("setting");           // the device setting it changes, name=value
    const QList<QByteArray> anchor =
        lines({"setcfg 42 1 0 1 2A5C", "setdev 23 16511 1 1.234567 12.34567 -1234.567 3.141593 1 1 1 20"});
    const QList<QByteArray> tag = anchor + lines({"settag 85 130 25 0 3.123457"});
    const QList<QByteArray> old =
        lines({"setcfg 42 2 1 1", "setdev 23 16511 1 1.234567 12.34567 -1234.567 3.141593 1 2"});
    QTest::newRow("pty, anchor page, calibration a")
        << Link::Pty << Page::Anchor << anchor << "doubleSpinBox_30:type:2345.678"
        << "paraA=2345.67798";
    QTest::newRow("pty, tag page, calibration b")
        << Link::Pty << Page::Tag << tag << "doubleSpinBox_17:type:-4321.125"
        << "paraB=-4321.125";
    QTest::newRow("pty, old page, calibration a")
        << Link::Pty << Page::Old << old << "doubleSpinBox_6:type:9876.543"
        << "paraA=9876.54297";
    QTest::newRow("udp, anchor page, the channel's item chosen")
        << Link::Udp << Page::Anchor << anchor << "comboBox_19:choose:0"
        << "channel=1";
    QTest::newRow("udp, tag page, still count") << Link::Udp << Page::Tag << tag << "spinBox_13:type:30"
                                                << "accTimes=30";
}

void TestS_twrReadWrite::everyArgumentWrittenBack() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    QFETCH(QList<QByteArray>, written);
    QFETCH(QString, edit);
    QFETCH(QString, setting);
    const TwrDeviceSettings before = twrdevice::settingsAfter<TwrDeviceRole>(written, page != Page::Old);
    Rig rig(m_case->services, link, page, before);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));

    rig.device->clearCommands();
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->commands(), written);
    QCOMPARE(rig.device->settings.fields(), before.fields());
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));

    QVERIFY(testsupport::userEdits(&rig.view, {edit}));
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.device->settings.fields(), twrdevice::withSetting(before.fields(), setting));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
}

// A device read, the port closed and another device connected on the same port or on another,
// written without a read: nothing kept of the first goes to it. What the page has no field for
// (the channel, the device's own position solving, its power) goes out as before any read (1, 0,
// 0, 31), so the second device keeps its own; the rest is what the page shows.
void TestS_twrReadWrite::keptValuesStayWithTheirDevice_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("samePort");
    QTest::newRow("anchor page, same port") << Page::Anchor << true;
    QTest::newRow("anchor page, another port") << Page::Anchor << false;
    QTest::newRow("tag page, same port") << Page::Tag << true;
    QTest::newRow("tag page, another port") << Page::Tag << false;
}

void TestS_twrReadWrite::keptValuesStayWithTheirDevice() {
    QFETCH(Page, page);
    QFETCH(bool, samePort);
    QList<QByteArray> first =
        lines({"setcfg 42 1 0 1 2A5C", "setdev 23 16511 1 1.234567 12.34567 -1234.567 3.141593 1 1 1 20"});
    if (page == Page::Tag)
        first += lines({"settag 85 130 25 0 3.123457"});
    Rig rig(m_case->services, Link::Pty, page, twrdevice::settingsAfter<TwrDeviceRole>(first));
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(page).read));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));

    const TwrDeviceSettings second = fittingDevice(page);
    rig.replaceSerialDevice(second, samePort);
    QVERIFY(rig.replaced);
    QVERIFY(rig.batch(namesOf(page).write));
    QCOMPARE(rig.tip(page), QStringLiteral("操作完成"));
    const TwrDeviceSettings& now = rig.device->settings;
    QCOMPARE(now.channel, second.channel);
    QCOMPARE(now.posEnable, second.posEnable);
    QCOMPARE(now.posDimen, second.posDimen);
    QCOMPARE(now.power, second.power);
    // The reals as the page shows them (three decimals), not the first device's seven digits.
    QVERIFY2(!rig.device->commands().join().contains("1.234567"), rig.device->commands().join().constData());
}

// A device that begins its replies with the word in upper case ("GETCFG ID:7, ..."): each reply
// answers its command, which is not sent again, but the page reads none of them, so it keeps what
// it showed, and the read fails, and so does a write.
void TestS_twrReadWrite::repliesInOtherCaseFail_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<Page>("page");
    addLinkPageRows();
}

void TestS_twrReadWrite::repliesInOtherCaseFail() {
    QFETCH(Link, link);
    QFETCH(Page, page);
    Rig rig(m_case->services, link, page, fittingDevice(page));
    QVERIFY(rig.ready);
    rig.device->upperCaseReplyWord = true;
    const QStringList shownBefore = shownAll(&rig.view, namesOf(page).fields);
    for (const QString& button : {namesOf(page).read, namesOf(page).write}) {
        rig.device->clearCommands();
        QVERIFY(rig.batch(button));
        QCOMPARE(testsupport::withoutRepeats(rig.device->commands()), rig.device->commands());
        QCOMPARE(shownAll(&rig.view, namesOf(page).fields), shownBefore);
        QCOMPARE(rig.tip(page), QStringLiteral("操作失败"));
        QCOMPARE(rig.bar(page), 100);
    }
}

// The anchor page read once, then Read again, and while the device's answer to its GETCFG is still
// on its way the user changes the ID (10 to 12) and the antenna delay and presses Write: the
// read's late answer, or its second copy, must not count as the answer to the write filed under
// the same keyword. The write goes out, the device takes the user's values, the page shows what
// the device answered to it (rows: testsupport::lateAnswerRows).
void TestS_twrReadWrite::writeWhileReadAnswersLate_data() { testsupport::lateAnswerRows("GETCFG"); }

void TestS_twrReadWrite::writeWhileReadAnswersLate() {
    QFETCH(int, delayMs);
    QFETCH(int, duplicateMs);
    QFETCH(int, press);
    TwrDeviceSettings before = fittingDevice(Page::Anchor);
    before.id = 10;
    Rig rig(m_case->services, Link::Pty, Page::Anchor, before);
    QVERIFY(rig.ready);
    QVERIFY(rig.batch(namesOf(Page::Anchor).read));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, before));
    devsim::DeviceSim* device = rig.sim();
    device->replyDelayMs = delayMs;
    device->duplicateAfterMs = duplicateMs;
    const testsupport::LinkTally tally(m_case->services.client->_serialtool, device);
    const auto pressed = testsupport::actOnCommand(device, "GETCFG", press, [&] {
        setByUser(&rig.view, "spinBox_23", "12");
        setByUser(&rig.view, "spinBox_24", "16600");
        rig.click(namesOf(Page::Anchor).write);
    });
    CmdQueue* queue = rig.view.commandQueue();
    rig.click(namesOf(Page::Anchor).read);
    QVERIFY(waitFor([&] { return *pressed || !queue->timer()->isActive(); }));
    QVERIFY2(*pressed, "the read ended before the user could press Write");
    QVERIFY(testsupport::waitBatchOver(queue));
    QVERIFY(tally.waitAllTaken());

    TwrDeviceSettings written = before;
    written.id = 12;
    written.antDelay = 16600;
    QCOMPARE(rig.device->settings.fields(), written.fields());
    QVERIFY(rig.device->commands().contains("setcfg 12 0 1 1 1234\r\n"));
    QCOMPARE(shownAll(&rig.view, namesOf(Page::Anchor).fields), expectedShown(Page::Anchor, written));
    QCOMPARE(rig.tip(Page::Anchor), QStringLiteral("操作完成"));
    QCOMPARE(rig.bar(Page::Anchor), 100);
}

UWB_TEST_MAIN(TestS_twrReadWrite)
#include "tst_s_twrreadwrite.moc"
