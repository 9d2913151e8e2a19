// The TWR product view's device pages as the dispatch feeds them: device replies into the three
// pages (a table of reply texts and the widget values they leave), the routing of frames and
// lines with their debug lines, and the old page's lists at opening.
#include <QtTest>

#include <algorithm>

#include <QComboBox>

#include <memory>

#include "S_twrDeviceRig.h"
#include "ui_s_twrView.h"

using namespace s_twrdevice;

// Reply, dispatch and opening cases for s_twrView. Every test function builds its own view, so no
// widget value carries over from one row to the next.
class TestS_twrReplies : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each row of each test function, so each row gets a new ViewCase and
    // its services. oldPageListsAtOpening relies on that case's client being in place before it
    // builds its view.
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() { m_case.reset(); }

    // The replies, a test function per kind (a view is built for every row).
    void versionReplies_data() { replyRows(Replies::Versions); }
    // The four reply kinds share one body, replies(). Only their _data functions differ, each
    // passing the part of the table it wants to replyRows.
    void versionReplies() { replies(); }
    void configurationReplies_data() { replyRows(Replies::Configuration); }
    void configurationReplies() { replies(); }
    void deviceReplies_data() { replyRows(Replies::Device); }
    void deviceReplies() { replies(); }
    void tagAndOtherReplies_data() { replyRows(Replies::TagAndOthers); }
    void tagAndOtherReplies() { replies(); }
    void dispatch_data();
    void dispatch();
    void oldPageListsAtOpening_data();
    void oldPageListsAtOpening();

private:
    // Labels for the groups that rows.part() opens in replyRows. Each test function's data call
    // names one of them.
    enum class Replies { Versions, Configuration, Device, TagAndOthers };
    static void replyRows(Replies kind);
    void replies();

    std::unique_ptr<testsupport::ViewCase> m_case;
};

// Replies as the dispatch hands them over (type 2 frames to the anchor page, type 3 to the tag
// page, old lines to the old page), in order, and what the named widgets show afterwards.
void TestS_twrReplies::replyRows(Replies kind) {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    // Every row below follows a rows.part() call. The kind given here names the group meant for
    // the calling test function's table.
    testsupport::TablePart<Replies> rows(kind);
    auto anchor = [&rows](const char* name, QStringList texts, QStringList expected) {
        // Anchor-page rows take the new protocol and are framed as Cmd_Type_uwb_anccfg, so the
        // dispatch routes them to the anchor page.
        rows.newRow(name) << true << int(Cmd_Type_uwb_anccfg) << texts << expected;
    };
    auto tag = [&rows](const char* name, QStringList texts, QStringList expected) {
        // Tag-page rows take the new protocol with Cmd_Type_uwb_tagcfg frames.
        rows.newRow(name) << true << int(Cmd_Type_uwb_tagcfg) << texts << expected;
    };
    auto old = [&rows](const char* name, QStringList texts, QStringList expected) {
        // Old-page rows send the text bare. Their frame type of 0 is never read, because replies()
        // only frames text when newProtocol is true.
        rows.newRow(name) << false << 0 << texts << expected;
    };
    // dev11 carries eleven fields, cap through power. On the pages its kalman_Q of 0.0036 shows
    // with three decimals as 0.004, and pos_dimen 2 selects comboBox_16 item 2 on the old page.
    const QString dev11 = QStringLiteral(
        "getdev cap:12 anndelay:16500, kalman_enable:5, kalman_Q:0.0036, kalman_R:0.6, para_a:1.5, para_b:-0.25, "
        "pos_enable:1, pos_dimen:2, pa:1, power:31\r\n");

    // Versions: any software version up to ten characters, the hardware version up to fifteen.
    rows.part(Replies::Versions);
    anchor("getver short software version", {"getver software:V1.0,hardware:HW-A1\r\n"},
           {"lineEdit_27=V1.0", "lineEdit_28=HW-A1"});
    // "V1.2.3-abc" has exactly ten characters and is accepted. lineEdit_27 staying empty shows
    // that a tag frame leaves the anchor page alone.
    tag("getver ten characters", {"getver software:V1.2.3-abc,hardware:HW\r\n"},
        {"lineEdit_4=V1.2.3-abc", "lineEdit_5=HW", "lineEdit_27="});
    // An eleven-character software version rejects the whole reply, so the hardware field stays
    // empty as well.
    anchor("getver eleven characters ignored", {"getver software:V1.2.3-abcd,hardware:HW\r\n"},
           {"lineEdit_27=", "lineEdit_28="});
    // The seventeen-character hardware text keeps its first fifteen characters: ABCDEFGHIJKLMNOPQ
    // shows as ABCDEFGHIJKLMNO.
    anchor("getver hardware cut at fifteen", {"getver software:V1,hardware:ABCDEFGHIJKLMNOPQ\r\n"},
           {"lineEdit_27=V1", "lineEdit_28=ABCDEFGHIJKLMNO"});
    old("getver old page", {"getver software:V2,hardware:H2\r\n"}, {"lineEdit_2=V2", "lineEdit_3=H2"});
    // The keyword is matched in lower case only.
    anchor("getver in upper case ignored", {"GETVER software:V1,hardware:H\r\n"}, {"lineEdit_27="});

    // Configuration.
    rows.part(Replies::Configuration);
    // Net 00AB shows as AB. spinBox_7 staying 0 proves the tag page was not touched.
    anchor("getcfg anchor page", {"getcfg ID:5, Role:0, CH:1, Rate:1, Net:00AB\r\n"},
           {"spinBox_23=5", "comboBox_20=0", "comboBox_15=1", "lineEdit_31=AB", "spinBox_7=0"});
    tag("getcfg tag page", {"getcfg ID:6, Role:1, CH:0, Rate:0, Net:1234\r\n"},
        {"spinBox_7=6", "comboBox_10=1", "comboBox_9=0", "lineEdit_16=1234", "spinBox_23=0"});
    // On a new page a getcfg without Net is dropped as a whole, and lineEdit_31 keeps its starting
    // 1111.
    anchor("getcfg new without Net ignored", {"getcfg ID:5, Role:1, CH:1, Rate:1\r\n"},
           {"spinBox_23=0", "comboBox_20=0", "comboBox_15=0", "lineEdit_31=1111"});
    // The second reply carries Role and Rate codes that no list item stands for. The row records
    // what the widgets show after both replies.
    anchor("getcfg codes without an item",
           {"getcfg ID:1, Role:1, CH:1, Rate:1, Net:1\r\n", "getcfg ID:2, Role:5, CH:1, Rate:5, Net:2\r\n"},
           {"spinBox_23=2", "comboBox_20=2", "comboBox_15=1", "lineEdit_31=2"});
    // ID 150 is held to the spin box's top value of 99.
    anchor("getcfg ID beyond the range", {"getcfg ID:150, Role:1, CH:1, Rate:0, Net:FFFF\r\n"},
           {"spinBox_23=99", "lineEdit_31=FFFF"});
    old("getcfg old page", {"getcfg ID:3, Role:1, CH:1, Rate:1\r\n"},
        {"spinBox_5=3", "comboBox_7=1", "comboBox_5=1", "comboBox_6=1"});
    // The old page accepts a getcfg with or without Net.
    old("getcfg old page with Net", {"getcfg ID:4, Role:2, CH:1, Rate:0, Net:1234\r\n"},
        {"spinBox_5=4", "comboBox_7=2", "comboBox_5=1", "comboBox_6=0"});
    old("getcfg old codes without an item",
        {"getcfg ID:1, Role:1, CH:1, Rate:1\r\n", "getcfg ID:1, Role:9, CH:4, Rate:7\r\n"},
        {"comboBox_7=2", "comboBox_5=1", "comboBox_6=1"});

    // Device parameters: the frame type chooses the page; the old page takes the same reply.
    rows.part(Replies::Device);
    // Each page's own field set is filled. spinBox_10 keeping 10 shows the tag page's cap was left
    // alone.
    anchor("getdev anchor page", {dev11},
           {"spinBox_25=12", "spinBox_24=16500", "checkBox_23=1", "doubleSpinBox_31=0.004", "doubleSpinBox_29=0.600",
            "doubleSpinBox_30=1.500", "doubleSpinBox_28=-0.250", "checkBox_24=1", "spinBox_10=10"});
    tag("getdev tag page", {dev11},
        {"spinBox_10=12", "spinBox_9=16500", "checkBox_13=1", "doubleSpinBox_20=0.004", "doubleSpinBox_19=0.600",
         "doubleSpinBox_18=1.500", "doubleSpinBox_17=-0.250", "checkBox_17=1", "spinBox_25=10"});
    old("getdev eleven fields on the old page", {dev11},
        {"spinBox_6=12", "spinBox_8=16500", "checkBox_11=1", "doubleSpinBox=0.004", "doubleSpinBox_2=0.600",
         "doubleSpinBox_6=1.500", "doubleSpinBox_5=-0.250", "checkBox_14=1", "comboBox_16=2"});
    // A new page needs the pa and power fields, so this nine-field reply changes nothing.
    anchor("getdev nine fields on a new page ignored",
           {"getdev cap:12 anndelay:16500, kalman_enable:1, kalman_Q:0.1, kalman_R:0.2, para_a:1.5, para_b:0.5, "
            "pos_enable:1, pos_dimen:2\r\n"},
           {"spinBox_25=10", "checkBox_23=0"});
    // The second reply clears the filter check. Its pos_dimen of 7 has no list item, so
    // comboBox_16 ends at -1.
    old("getdev filter switched off again",
        {"getdev cap:1 anndelay:2, kalman_enable:5, kalman_Q:1, kalman_R:1, para_a:1, para_b:0, pos_enable:0, "
         "pos_dimen:1\r\n",
         "getdev cap:1 anndelay:2, kalman_enable:0, kalman_Q:1, kalman_R:1, para_a:1, para_b:0, pos_enable:0, "
         "pos_dimen:7\r\n"},
        {"checkBox_11=0", "comboBox_16=-1", "doubleSpinBox=1.000"});
    // The second reply has a nan kalman_Q and no line ending. It is dropped whole, so every value
    // from dev11 remains.
    anchor("getdev Q not a number",
           {dev11, "getdev cap:13 anndelay:1, kalman_enable:0, kalman_Q:nan, kalman_R:0.7, para_a:2, para_b:0, "
                   "pos_enable:0, pos_dimen:0, pa:0, power:31"},
           {"spinBox_25=12", "spinBox_24=16500", "checkBox_23=1", "doubleSpinBox_31=0.004", "doubleSpinBox_29=0.600",
            "checkBox_24=1"});
    // A cap too large for an int rejects the reply, and the old page keeps its starting 10 and
    // 16418.
    old("getdev cap beyond a whole number",
        {"getdev cap:99999999999 anndelay:2, kalman_enable:1, kalman_Q:1, kalman_R:1, para_a:1, para_b:0, "
         "pos_enable:0, pos_dimen:1\r\n"},
        {"spinBox_6=10", "spinBox_8=16418", "checkBox_11=0"});
    // An ID with trailing letters rejects the reply.
    old("getcfg id with letters", {"getcfg ID:3x, Role:1, CH:1, Rate:1\r\n"}, {"spinBox_5=0", "comboBox_7=0"});
    // Each value is clamped to its widget's range: 150 to 99, 70000 to 65535, 150.5 to 99.990, -1
    // to 0, 12345.678 to 10000 and -20000 to -10000.
    anchor("getdev beyond the ranges",
           {"getdev cap:150 anndelay:70000, kalman_enable:1, kalman_Q:150.5, kalman_R:-1, para_a:12345.678, "
            "para_b:-20000, pos_enable:0, pos_dimen:0, pa:0, power:31\r\n"},
           {"spinBox_25=99", "spinBox_24=65535", "doubleSpinBox_31=99.990", "doubleSpinBox_29=0.000",
            "doubleSpinBox_30=10000.000", "doubleSpinBox_28=-10000.000"});

    // Tag parameters: only on the tag page.
    rows.part(Replies::TagAndOthers);
    const QString tagReply = QStringLiteral("gettag acc_min:80 acc_max:120 acc_times:20 chg_work:0 alarm_battery:3.7\r\n");
    tag("gettag tag page", {tagReply},
        {"spinBox_11=80", "spinBox_12=120", "spinBox_13=20", "checkBox_16=0", "doubleSpinBox_21=3.700"});
    // The anchor page ignores gettag, so the tag fields keep their starting 90, checked and 3.500.
    anchor("gettag anchor page ignored", {tagReply}, {"spinBox_11=90", "checkBox_16=1", "doubleSpinBox_21=3.500"});
    // The second reply overflows acc_min and has a nan alarm, so it is dropped and the first
    // reply's values stay.
    tag("gettag overflowing and not finite",
        {tagReply, "gettag acc_min:9999999999 acc_max:-5 acc_times:7 chg_work:0 alarm_battery:nan"},
        {"spinBox_11=80", "spinBox_12=120", "spinBox_13=20", "doubleSpinBox_21=3.700"});
    // 1e39 does not fit a float, so the whole reply is dropped.
    tag("gettag alarm beyond single precision", {"gettag acc_min:1 acc_max:2 acc_times:3 chg_work:1 alarm_battery:1e39"},
        {"spinBox_11=90", "doubleSpinBox_21=3.500"});
    // A gettag without a line ending is still accepted.
    tag("gettag bare", {"gettag acc_min:80 acc_max:120 acc_times:20 chg_work:0 alarm_battery:3.7"},
        {"spinBox_11=80", "doubleSpinBox_21=3.700"});
    // Out-of-range values are clamped: 250 to 200, -3 to 0, 5000 to 1000 and 120.25 to 99.990. A
    // chg_work of 2 still checks the box.
    tag("gettag beyond the ranges",
        {"gettag acc_min:250 acc_max:-3 acc_times:5000 chg_work:2 alarm_battery:120.25\r\n"},
        {"spinBox_11=200", "spinBox_12=0", "spinBox_13=1000", "checkBox_16=1", "doubleSpinBox_21=99.990"});

    // Replies that fill nothing.
    old("getcoord recognised, nothing shown", {"getcoord A3 enable:1 x:1.0 y:2.0 z:0.5\r\n"},
        {"spinBox_5=0", "lineEdit_2="});
    // A save reply leaves the fields at their starting values.
    anchor("save reply", {"save ok\r\n"}, {"spinBox_23=0"});
}

void TestS_twrReplies::replies() {
    QFETCH(bool, newProtocol);
    QFETCH(int, frameType);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    // A new view for each row, with the protocol flag set directly rather than read from the
    // client.
    s_twrView view;
    view.m_newVersion = newProtocol;
    for (const QString& text : texts) {
        const QByteArray bytes = text.toLatin1();
        // Each text goes in its own call, in table order. New-protocol text is wrapped in a device
        // frame of the row's type from kDeviceAddr, while old-protocol text is sent as its Latin-1
        // bytes.
        view.twr_analysData(dataOf(newProtocol ? devsim::deviceFrame(uint8_t(frameType), kDeviceAddr, bytes) : bytes),
                            QString());
    }
    // Widget names come from the text before '=', so "lineEdit_27=V1.0" gives lineEdit_27.
    // shownAll's name=value list is then compared whole, in that order.
    QStringList names;
    for (const QString& e : expected)
        names << e.section(QLatin1Char('='), 0, 0);
    QCOMPARE(shownAll(&view, names), expected);
}

// Frames and lines with their debug lines: unknown ones are reported, a tag's custom data is
// printed (never past the bytes received), position frames are taken for positions only when
// they are whole.
void TestS_twrReplies::dispatch_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // exactly these lines, in order

    // Builds a transport payload: the Transport_T2A_Data byte, the timer in little-endian order
    // (1234 gives D2 04 00 00), two fixed bytes, tsLen, then the data.
    auto custom = [](uint32_t timer, uint8_t tsLen, const QByteArray& data) {
        QByteArray payload;
        payload.append(char(Transport_T2A_Data));
        for (int i = 0; i < 4; ++i)
            payload.append(char((timer >> (8 * i)) & 0xff));
        payload.append(char(0x34)).append(char(0x12)).append(char(tsLen));
        payload.append(data);
        return devsim::deviceFrame(Cmd_Type_uwb_transport, kDeviceAddr, payload);
    };
    // Bytes that cannot be printed show as '.' in the ASCII line, so 0A 41 7F 80 prints as ".A..".
    QTest::newRow("custom data") << true << custom(1234, 4, QByteArray("\x0a" "A\x7f\x80", 4))
                                 << QStringList{"接收到标签自定义数据", "timer: 1234", "tsLen: 4",
                                                "Hex: \"0A 41 7F 80 \"", "ASCII: \".A..\""};
    // tsLen claims 200 bytes but only five follow, and only those five are printed.
    QTest::newRow("custom data longer than sent") << true << custom(7, 200, QByteArray("hello", 5))
                                                  << QStringList{"接收到标签自定义数据", "timer: 7", "tsLen: 200",
                                                                 "Hex: \"68 65 6C 6C 6F \"", "ASCII: \"hello\""};
    QTest::newRow("custom data empty") << true << custom(0, 0, QByteArray())
                                       << QStringList{"接收到标签自定义数据", "timer: 0", "tsLen: 0", "Hex: \"\"",
                                                      "ASCII: \"\""};
    // The first payload byte is not Transport_T2A_Data, so the frame prints nothing.
    QTest::newRow("transport, not custom data")
        << true << devsim::deviceFrame(Cmd_Type_uwb_transport, kDeviceAddr, QByteArray("\x03" "abc", 4))
        << QStringList();
    // An unknown frame type is reported in a single line.
    QTest::newRow("unknown type") << true << devsim::deviceFrame(77, kDeviceAddr, "xy")
                                  << QStringList{QStringLiteral("新协议/无效命令 \"*\\u0014\" 25")};
    // A reply with no known keyword, or with no payload at all, prints nothing.
    QTest::newRow("reply without keyword") << true << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kDeviceAddr, "ok\r\n")
                                           << QStringList();
    QTest::newRow("reply frame without payload")
        << true << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kDeviceAddr, QByteArray()) << QStringList();
    // A whole position frame's position lines are removed by withoutPositionLines, so nothing else
    // may remain.
    QTest::newRow("new position frame") << true
                                        << devsim::deviceFrame(Cmd_Type_uwb_position, kDeviceAddr,
                                                               QByteArray(TWR_POSITION_SIZE, '\0'))
                                        << QStringList();
    // An unknown old line is reported with its length: "Cm hello\r\n" has 10 characters.
    QTest::newRow("old line") << false << QByteArray("Cm hello\r\n")
                              << QStringList{QStringLiteral("旧协议/无效命令 \"Cm hello\\r\\n\" 10")};
    // A line that only starts like a position frame is reported as unknown, not taken as a
    // position.
    QTest::newRow("old line starting like a position frame")
        << false << QByteArray("CmdM:4 x\r\n") << QStringList{QStringLiteral("旧协议/无效命令 \"CmdM:4 x\\r\\n\" 10")};
    QTest::newRow("old position frame") << false << devsim::oldTwrFrame(devsim::zeroed<twr_old_General_t>())
                                        << QStringList();
}

void TestS_twrReplies::dispatch() {
    QFETCH(bool, newProtocol);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    s_twrView view;
    view.m_newVersion = newProtocol;
    view.ensureForm(); // made first: only the frame's own lines are counted
    DebugLines debug;
    view.twr_analysData(dataOf(bytes), QString());
    // Position lines are filtered out, so each row lists only the other lines.
    QCOMPARE(withoutPositionLines(debug.lines()), expected);
}

// Opening with the old protocol gives the old page's channel and rate lists their fixed items,
// whatever a translation made of them; the new protocol leaves them alone.
void TestS_twrReplies::oldPageListsAtOpening_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QStringList>("items");
    // The old protocol gets fixed Chinese channel items even after the English translation is
    // loaded.
    QTest::newRow("old protocol") << false << QStringList{"信道2", "信道5", "110K", "6.8M"};
    QTest::newRow("new protocol") << true << QStringList{"Channel 2", "Channel 5", "110K", "6.8M"};
}

void TestS_twrReplies::oldPageListsAtOpening() {
    QFETCH(bool, newProtocol);
    QFETCH(QStringList, items);
    // Set before the view is built so that the opening sees the protocol chosen for this row.
    m_case->services.client->global_para.adp_newVersion = newProtocol;
    s_twrView view;
    // The translation is loaded before showView, so the items the opening sets are the ones
    // checked.
    view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
    view.showView();
    QStringList seen;
    // Channel items are collected first and rate items after, which is the order the expected
    // lists follow.
    for (QComboBox* combo : {view.ui->comboBox_5, view.ui->comboBox_6})
        for (int i = 0; i < combo->count(); ++i)
            seen << combo->itemText(i);
    QCOMPARE(seen, items);
}

UWB_TEST_MAIN(TestS_twrReplies)
#include "tst_s_twrreplies.moc"
