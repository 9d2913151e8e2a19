// The TWR product view's device pages: the anchor page and the tag page of the new protocol and
// the old protocol's device page. Their buttons queue text commands built from the fields, and
// the devices' replies fill the fields again.
//
// Codes and list items are mapped by position, never by the items' texts, which follow the
// interface language. What a device reports and a field cannot show (a number beyond a spin
// box's range, more decimals than it has, a code without an item, the channel of the new pages,
// whose one item leaves it to the module) is kept; writing the page sends it back unchanged while
// the user leaves that field alone. What the new pages write and show no field for (the device's
// own solving and its UWB power) goes back as the device last reported it.
#include "s_twrView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <initializer_list>

#include "CmdQueue.h"
#include "LineLimiter.h"
#include "ReplyMatcher.h"
#include "UiLanguage.h"
#include "ui_s_twrView.h"

namespace {

// The line of a getdev reply, of either protocol.
LineLimiter& kalmanLines() {
    static LineLimiter lines("kalman_enable");
    return lines;
}

// The fields that the anchor page and the tag page share, and the tag page's own.
struct NewPage {
    // Names what the page's device reports and no field shows.
    const char* device;
    QLineEdit* software;
    QLineEdit* hardware;
    QSpinBox* id;
    QComboBox* role;
    QComboBox* channel;
    QComboBox* rate;
    QLineEdit* net;
    QSpinBox* cap;
    QSpinBox* delay;
    QCheckBox* kalman;
    QDoubleSpinBox* q;
    QDoubleSpinBox* r;
    QDoubleSpinBox* a;
    QDoubleSpinBox* b;
    QCheckBox* pa;
    QLineEdit* tip;
    QProgressBar* bar;
    QSpinBox* accMin = nullptr;
    QSpinBox* accMax = nullptr;
    QSpinBox* accTimes = nullptr;
    QCheckBox* chgWork = nullptr;
    QDoubleSpinBox* alarm = nullptr;
};

NewPage anchorPage(Ui::s_twrView* ui) {
    return NewPage{"anchor",
                   ui->lineEdit_27,
                   ui->lineEdit_28,
                   ui->spinBox_23,
                   ui->comboBox_20,
                   ui->comboBox_19,
                   ui->comboBox_15,
                   ui->lineEdit_31,
                   ui->spinBox_25,
                   ui->spinBox_24,
                   ui->checkBox_23,
                   ui->doubleSpinBox_31,
                   ui->doubleSpinBox_29,
                   ui->doubleSpinBox_30,
                   ui->doubleSpinBox_28,
                   ui->checkBox_24,
                   ui->lineEdit_29,
                   ui->progressBar_5};
}

NewPage tagPage(Ui::s_twrView* ui) {
    NewPage p{"tag",
              ui->lineEdit_4,
              ui->lineEdit_5,
              ui->spinBox_7,
              ui->comboBox_10,
              ui->comboBox_11,
              ui->comboBox_9,
              ui->lineEdit_16,
              ui->spinBox_10,
              ui->spinBox_9,
              ui->checkBox_13,
              ui->doubleSpinBox_20,
              ui->doubleSpinBox_19,
              ui->doubleSpinBox_18,
              ui->doubleSpinBox_17,
              ui->checkBox_17,
              ui->lineEdit_15,
              ui->progressBar_3};
    p.accMin = ui->spinBox_11;
    p.accMax = ui->spinBox_12;
    p.accTimes = ui->spinBox_13;
    p.chgWork = ui->checkBox_16;
    p.alarm = ui->doubleSpinBox_21;
    return p;
}

// The version reply. The software version runs up to the comma (at most ten characters, no
// blank), the hardware version to the first blank or line end (at most fifteen).
bool scanVersion(const char* command, QString* software, QString* hardware) {
    char sw[20] = {};
    char hw[20] = {};
    if (!scanExactly(command, 2, "getver software: %10[^, \t\r\n],hardware:%15s", sw, hw))
        return false;
    *software = QString::fromUtf8(sw);
    *hardware = QString::fromUtf8(hw);
    return true;
}

// Role codes 0 tag and 1 anchor are the first two items; every other code shows "未设置".
int roleIndex(int code) { return code == 0 || code == 1 ? code : 2; }

// Channel and rate lists hold the codes 0 and 1 as their two items. A code whose item the list
// has selects it; any other leaves the list as it is.
bool isTwoItemCode(int code) { return code == 0 || code == 1; }
void selectTwoItemCode(QComboBox* combo, int code) {
    if (isTwoItemCode(code))
        combo->setCurrentIndex(code);
}

// The first item is code 0, anything else code 1.
QByteArray firstItemIsZero(const QComboBox* combo) { return combo->currentIndex() == 0 ? "0" : "1"; }

// A device real (single precision, as the replies' %f reads it) into a double field.
void setRealOf(RawValueKeeper& values, QDoubleSpinBox* box, float value) {
    values.setDoubleSpin(box, double(value), RawValueKeeper::exactText(value));
}

// The name under which a new page keeps a setting of its device that no field shows.
QString unshownName(const NewPage& p, const char* setting) {
    return QLatin1String(p.device) + QLatin1Char(' ') + QLatin1String(setting);
}

} // namespace

// --- Page set-up -----------------------------------------------------------------------------

void s_twrView::tabBarNewUWBSettings() { tabBarOldUWBSettings(); }

void s_twrView::tabBarOldUWBSettings() {
    if (m_newVersion)
        return;
    ui->comboBox_5->clear();
    ui->comboBox_5->addItems({uiText("s_twrView", "信道2"), uiText("s_twrView", "信道5")});
    ui->comboBox_6->clear();
    ui->comboBox_6->addItems({QStringLiteral("110K"), QStringLiteral("6.8M")});
}

// --- Replies into the pages ------------------------------------------------------------------

ReplyUse s_twrView::parseReply(const char* command, bool anch_cmd) {
    if (!command)
        return ReplyUse::Ignored;
    // What a reply puts into the fields is the program's own fill: the user has edited nothing.
    const RawValueKeeper::Filling filling;
    if (!m_newVersion)
        return parseOldReply(command);

    const NewPage p = anch_cmd ? anchorPage(ui) : tagPage(ui);
    if (replyStartsWith(command, "getver")) {
        static LineLimiter version("get ver");
        if (version.admit())
            qDebug() << "get ver";
        QString software, hardware;
        if (!scanVersion(command, &software, &hardware))
            return ReplyUse::Malformed;
        p.software->setText(software);
        p.hardware->setText(hardware);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getdev")) {
        static LineLimiter device("get dev");
        static LineLimiter fields("处理getdev");
        if (device.admit())
            qDebug() << "get dev";
        int cap = 0, delay = 0, kalman = 0, posEnable = 0, posDimen = 0, pa = 0, power = 0;
        float q = 0, r = 0, a = 0, b = 0;
        const int count = scanReply(command,
                                      "getdev cap:%d anndelay:%d, kalman_enable:%d, kalman_Q:%f, kalman_R:%f, "
                                      "para_a:%f, para_b:%f, pos_enable:%d, pos_dimen:%d, pa:%d, power:%d",
                                      &cap, &delay, &kalman, &q, &r, &a, &b, &posEnable, &posDimen, &pa, &power);
        if (fields.admit())
            qDebug() << "处理getdev" << count;
        if (count != 11)
            return ReplyUse::Malformed;
        if (kalmanLines().admit())
            qDebug() << "kalman_enable" << kalman;
        m_replyValues.setSpin(p.cap, cap);
        m_replyValues.setSpin(p.delay, delay);
        m_replyValues.setCheck(p.kalman, kalman);
        setRealOf(m_replyValues, p.q, q);
        setRealOf(m_replyValues, p.r, r);
        setRealOf(m_replyValues, p.a, a);
        setRealOf(m_replyValues, p.b, b);
        m_replyValues.setCheck(p.pa, pa);
        m_replyValues.keepUnshown(unshownName(p, "pos_enable"), twrNumArg(posEnable));
        m_replyValues.keepUnshown(unshownName(p, "pos_dimen"), twrNumArg(posDimen));
        m_replyValues.keepUnshown(unshownName(p, "power"), twrNumArg(power));
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getcfg")) {
        static LineLimiter tagConfig("a tag's getcfg reply");
        if (!anch_cmd && tagConfig.admit())
            qDebug() << command;
        int id = 0, role = 0, ch = 0, rate = 0;
        unsigned net = 0;
        if (!scanExactly(command, 5, "getcfg ID:%d, Role:%d, CH:%d, Rate:%d, Net:%04X", &id, &role, &ch, &rate, &net))
            return ReplyUse::Malformed;
        m_replyValues.setSpin(p.id, id);
        // The channel list's one item leaves the channel to the module: it shows none.
        m_replyValues.keep(p.channel, twrNumArg(ch));
        p.role->setCurrentIndex(roleIndex(role));
        m_replyValues.note(p.role, roleIndex(role) == role, twrNumArg(role));
        selectTwoItemCode(p.rate, rate);
        m_replyValues.note(p.rate, isTwoItemCode(rate), twrNumArg(rate));
        p.net->setText(QString::number(net, 16).toUpper());
        return ReplyUse::Filled;
    }
    if (!anch_cmd && replyStartsWith(command, "gettag")) {
        int accMin = 0, accMax = 0, accTimes = 0, chgWork = 0;
        float alarm = 0;
        if (!scanExactly(command, 5, "gettag acc_min:%d acc_max:%d acc_times:%d chg_work:%d alarm_battery:%f",
                         &accMin, &accMax, &accTimes, &chgWork, &alarm))
            return ReplyUse::Malformed;
        m_replyValues.setSpin(p.accMin, accMin);
        m_replyValues.setSpin(p.accMax, accMax);
        m_replyValues.setSpin(p.accTimes, accTimes);
        m_replyValues.setCheck(p.chgWork, chgWork);
        setRealOf(m_replyValues, p.alarm, alarm);
        return ReplyUse::Filled;
    }
    if (anch_cmd)
        return wordInAnotherCase(command, {"getver", "getdev", "getcfg"});
    return wordInAnotherCase(command, {"getver", "getdev", "getcfg", "gettag"});
}

ReplyUse s_twrView::parseOldReply(const char* command) {
    if (replyStartsWith(command, "getver")) {
        QString software, hardware;
        if (!scanVersion(command, &software, &hardware))
            return ReplyUse::Malformed;
        ui->lineEdit_2->setText(software);
        ui->lineEdit_3->setText(hardware);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getcoord")) {
        // The anchor coordinates a device keeps: recognised, not shown.
        int anchor = 0, enable = 0;
        float x = 0, y = 0, z = 0;
        if (!scanExactly(command, 5, "getcoord A%d enable:%d x:%f y:%f z:%f", &anchor, &enable, &x, &y, &z))
            return ReplyUse::Malformed;
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getdev")) {
        int cap = 0, delay = 0, kalman = 0, posEnable = 0, posDimen = 0;
        float q = 0, r = 0, a = 0, b = 0;
        if (!scanExactly(command, 9,
                         "getdev cap:%d anndelay:%d, kalman_enable:%d, kalman_Q:%f, kalman_R:%f, para_a:%f, "
                         "para_b:%f, pos_enable:%d, pos_dimen:%d",
                         &cap, &delay, &kalman, &q, &r, &a, &b, &posEnable, &posDimen))
            return ReplyUse::Malformed;
        if (kalmanLines().admit())
            qDebug() << "kalman_enable" << kalman;
        m_replyValues.setSpin(ui->spinBox_6, cap);
        m_replyValues.setSpin(ui->spinBox_8, delay);
        m_replyValues.setCheck(ui->checkBox_11, kalman);
        setRealOf(m_replyValues, ui->doubleSpinBox, q);
        setRealOf(m_replyValues, ui->doubleSpinBox_2, r);
        setRealOf(m_replyValues, ui->doubleSpinBox_6, a);
        setRealOf(m_replyValues, ui->doubleSpinBox_5, b);
        m_replyValues.setCheck(ui->checkBox_14, posEnable);
        // The dimension is the item's position; a code beyond the list leaves no item chosen.
        const bool listed = posDimen >= 0 && posDimen < ui->comboBox_16->count();
        ui->comboBox_16->setCurrentIndex(listed ? posDimen : -1);
        m_replyValues.note(ui->comboBox_16, listed, twrNumArg(posDimen));
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getcfg")) {
        int id = 0, role = 0, ch = 0, rate = 0;
        if (!scanExactly(command, 4, "getcfg ID:%d, Role:%d, CH:%d, Rate:%d", &id, &role, &ch, &rate))
            return ReplyUse::Malformed;
        selectTwoItemCode(ui->comboBox_5, ch);
        m_replyValues.note(ui->comboBox_5, isTwoItemCode(ch), twrNumArg(ch));
        selectTwoItemCode(ui->comboBox_6, rate);
        m_replyValues.note(ui->comboBox_6, isTwoItemCode(rate), twrNumArg(rate));
        ui->comboBox_7->setCurrentIndex(roleIndex(role));
        m_replyValues.note(ui->comboBox_7, roleIndex(role) == role, twrNumArg(role));
        m_replyValues.setSpin(ui->spinBox_5, id);
        return ReplyUse::Filled;
    }
    return wordInAnotherCase(command, {"getver", "getcoord", "getdev", "getcfg"});
}

// --- Buttons ---------------------------------------------------------------------------------

namespace {

// The configuration and device commands of a new-protocol page. Before a read, and once the user
// has chosen the channel's one item, the channel is the module's choice ("信道2#5(模块决定)",
// sent as 1); before a read the device's own solving is off and its power 0x1f, as the page shows.
QVector<CmdQueue::Command> newPageWrite(const NewPage& p, const RawValueKeeper& v) {
    auto unshown = [&](const char* setting, const char* own) {
        return v.unshown(unshownName(p, setting), QString::fromLatin1(own)).toLatin1();
    };
    const QByteArray setcfg =
        "setcfg " + twrKeptArg(v, p.id, twrNumArg(p.id->value())) + ' ' +
        twrKeptArg(v, p.role, twrNumArg(p.role->currentIndex())) + ' ' + twrKeptArg(v, p.channel, "1") + ' ' +
        twrKeptArg(v, p.rate, firstItemIsZero(p.rate)) + ' ' + twrTextArg(p.net->text()) + "\r\n";
    const QByteArray setdev =
        "setdev " + twrKeptArg(v, p.cap, twrNumArg(p.cap->value())) + ' ' +
        twrKeptArg(v, p.delay, twrNumArg(p.delay->value())) + ' ' +
        twrKeptArg(v, p.kalman, twrBoolArg(p.kalman->isChecked())) + ' ' +
        twrKeptArg(v, p.q, twrRealArg(p.q)) + ' ' + twrKeptArg(v, p.r, twrRealArg(p.r)) + ' ' +
        twrKeptArg(v, p.a, twrRealArg(p.a)) + ' ' + twrKeptArg(v, p.b, twrRealArg(p.b)) + ' ' +
        unshown("pos_enable", "0") + ' ' + unshown("pos_dimen", "0") + ' ' +
        twrKeptArg(v, p.pa, twrBoolArg(p.pa->isChecked())) + ' ' + unshown("power", "31") + "\r\n";
    return {twrCommand("GETCFG", setcfg), twrCommand("GETDEV", setdev)};
}

} // namespace

void s_twrView::on_pushButton_write_clicked() {
    if (!m_cmdQueue)
        return;
    const RawValueKeeper& v = m_replyValues;
    const QByteArray setcfg = "setcfg " + twrKeptArg(v, ui->spinBox_5, twrNumArg(ui->spinBox_5->value())) + ' ' +
                              twrKeptArg(v, ui->comboBox_7, twrNumArg(ui->comboBox_7->currentIndex())) + ' ' +
                              twrKeptArg(v, ui->comboBox_5, firstItemIsZero(ui->comboBox_5)) + ' ' +
                              twrKeptArg(v, ui->comboBox_6, firstItemIsZero(ui->comboBox_6)) + "\r\n";
    const QByteArray setdev =
        "setdev " + twrKeptArg(v, ui->spinBox_6, twrNumArg(ui->spinBox_6->value())) + ' ' +
        twrKeptArg(v, ui->spinBox_8, twrNumArg(ui->spinBox_8->value())) + ' ' +
        twrKeptArg(v, ui->checkBox_11, twrBoolArg(ui->checkBox_11->isChecked())) + ' ' +
        twrKeptArg(v, ui->doubleSpinBox, twrRealArg(ui->doubleSpinBox)) + ' ' +
        twrKeptArg(v, ui->doubleSpinBox_2, twrRealArg(ui->doubleSpinBox_2)) + ' ' +
        twrKeptArg(v, ui->doubleSpinBox_6, twrRealArg(ui->doubleSpinBox_6)) + ' ' +
        twrKeptArg(v, ui->doubleSpinBox_5, twrRealArg(ui->doubleSpinBox_5)) + ' ' +
        twrKeptArg(v, ui->checkBox_14, twrBoolArg(ui->checkBox_14->isChecked())) + ' ' +
        twrKeptArg(v, ui->comboBox_16, twrNumArg(ui->comboBox_16->currentIndex())) + "\r\n";
    m_cmdQueue->startWrite({twrCommand("GETCFG", setcfg), twrCommand("GETDEV", setdev)}, ui->lineEdit_6,
                           ui->progressBar_2);
}

void s_twrView::on_pushButton_read_clicked() {
    if (!m_cmdQueue)
        return;
    QVector<CmdQueue::Command> commands{twrReadCommand("GETVER"), twrReadCommand("GETCFG"), twrReadCommand("GETDEV")};
    static const char* const coordKeys[8] = {"GETCOORD A0", "GETCOORD A1", "GETCOORD A2", "GETCOORD A3",
                                             "GETCOORD A4", "GETCOORD A5", "GETCOORD A6", "GETCOORD A7"};
    for (int i = 0; i < 8; ++i)
        commands << twrCommand(coordKeys[i], "GETCOORD " + twrNumArg(i) + "\r\n");
    m_cmdQueue->startBatch(commands, ui->lineEdit_6, ui->progressBar_2);
}

void s_twrView::on_pushButton_write_4_clicked() {
    if (!m_cmdQueue)
        return;
    const QVector<CmdQueue::Command> commands = newPageWrite(anchorPage(ui), m_replyValues);
    for (const CmdQueue::Command& c : commands)
        qDebug() << c.text;
    m_cmdQueue->startWrite(commands, ui->lineEdit_29, ui->progressBar_5);
}

void s_twrView::on_pushButton_read_4_clicked() {
    if (!m_cmdQueue)
        return;
    m_cmdQueue->startBatch({twrReadCommand("GETVER"), twrReadCommand("GETCFG"), twrReadCommand("GETDEV")},
                           ui->lineEdit_29, ui->progressBar_5);
}

void s_twrView::on_pushButton_write_2_clicked() {
    if (!m_cmdQueue)
        return;
    const NewPage p = tagPage(ui);
    const RawValueKeeper& v = m_replyValues;
    QVector<CmdQueue::Command> commands = newPageWrite(p, v);
    // The alarm voltage goes out as the single-precision number the device keeps.
    const QByteArray alarm = RawValueKeeper::realText(double(float(p.alarm->value()))).toLatin1();
    const QByteArray settag = "settag " + twrKeptArg(v, p.accMin, twrNumArg(p.accMin->value())) + ' ' +
                              twrKeptArg(v, p.accMax, twrNumArg(p.accMax->value())) + ' ' +
                              twrKeptArg(v, p.accTimes, twrNumArg(p.accTimes->value())) + ' ' +
                              twrKeptArg(v, p.chgWork, twrBoolArg(p.chgWork->isChecked())) + ' ' + twrKeptArg(v, p.alarm, alarm) +
                              "\r\n";
    commands << twrCommand("GETTAG", settag);
    m_cmdQueue->startWrite(commands, ui->lineEdit_15, ui->progressBar_3);
}

void s_twrView::on_pushButton_read_2_clicked() {
    if (!m_cmdQueue)
        return;
    m_cmdQueue->startBatch({twrReadCommand("GETVER"), twrReadCommand("GETCFG"), twrReadCommand("GETDEV"),
                            twrReadCommand("GETTAG"), twrReadCommand("GETTYPE")},
                           ui->lineEdit_15, ui->progressBar_3);
}

void s_twrView::on_pushButton_save_clicked() { twrSendNow(m_cmdQueue, "save\r\n", ui->lineEdit_6); }
void s_twrView::on_pushButton_restore_clicked() { twrSendNow(m_cmdQueue, "restore\r\n", ui->lineEdit_6); }
void s_twrView::on_pushButton_save_4_clicked() { twrSendNow(m_cmdQueue, "save\r\n", ui->lineEdit_29); }
void s_twrView::on_pushButton_restore_4_clicked() { twrSendNow(m_cmdQueue, "restore\r\n", ui->lineEdit_29); }
void s_twrView::on_pushButton_save_2_clicked() { twrSendNow(m_cmdQueue, "save\r\n", ui->lineEdit_15); }
void s_twrView::on_pushButton_restore_2_clicked() { twrSendNow(m_cmdQueue, "restore\r\n", ui->lineEdit_15); }
