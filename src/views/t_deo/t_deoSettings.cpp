// The DEO view's settings pages: the commands their buttons send and the replies that fill them.
#include "t_deoView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <cstddef>
#include <cstring>

#include "DistanceMap.h"
#include "LineLimiter.h"
#include "ReplyMatcher.h"
#include "ViewSupport.h"
#include "ui_t_deoView.h"

namespace {

// The line of a reply's text, as it is taken in.
LineLimiter& replyTexts() {
    static LineLimiter lines("处理字符");
    return lines;
}

// The keywords a DEO device's replies begin with, in the order they are tried.
const char* const s_deo_cmd[] = {"HELP",     "SAVE",   "GETVER",   "RESTART",  "RESET",
                                 "RESTORE",  "SETCFG", "GETCFG",   "SETALARM", "GETALARM",
                                 "SETANTD",  "GETANTD", "GETTYPE", "SETTAG",   "GETTAG"};

// Distances as the device reads them: the shortest form with six significant digits.
QString distanceText(double metres) {
    return QString::number(metres, 'g', 6);
}

// The alarm voltage, taken at single precision first.
QString voltageText(double volts) {
    return QString::number(double(float(volts)), 'g', 6);
}

// The text after `mark` up to the first `end` of the reply; everything after the mark when
// there is no such end or it lies before the mark. A null text when the mark is missing.
QString versionPart(const QString& reply, const QString& mark, QChar end) {
    const int at = reply.indexOf(mark);
    if (at < 0)
        return QString();
    const int start = at + mark.size();
    const int stop = reply.indexOf(end);
    return stop >= start ? reply.mid(start, stop - start) : reply.mid(start);
}

// The controls of one settings page; a page lacks some (null).
struct PageFields {
    QLineEdit* software = nullptr;
    QLineEdit* hardware = nullptr;
    QSpinBox* id = nullptr;
    QComboBox* role = nullptr;
    QComboBox* capacity = nullptr;
    QLineEdit* network = nullptr;
    QDoubleSpinBox* power = nullptr;
    QCheckBox* pa = nullptr;
    QDoubleSpinBox* ancAlarm = nullptr;
    QDoubleSpinBox* ancWarning = nullptr;
    QDoubleSpinBox* tagAlarm = nullptr;
    QDoubleSpinBox* tagWarning = nullptr;
    QCheckBox* warningEnable = nullptr;
    QCheckBox* alarmType = nullptr;
    QSpinBox* vanish = nullptr;
    QSpinBox* antennaDelay = nullptr;
    QDoubleSpinBox* batteryAlarm = nullptr;
    QCheckBox* chargeWork = nullptr;
    QCheckBox* vibrate = nullptr;
    QSpinBox* sleepWithAnchor = nullptr;
    QSpinBox* sleepWithoutAnchor = nullptr;
    QLineEdit* tagType = nullptr;
};

PageFields anchorPage(Ui::t_deoView* ui) {
    PageFields p;
    p.software = ui->lineEdit_2;
    p.hardware = ui->lineEdit_3;
    p.id = ui->spinBox_7;
    p.role = ui->comboBox_7;
    p.capacity = ui->comboBox_3;
    p.network = ui->lineEdit_15;
    p.power = ui->doubleSpinBox_12;
    p.pa = ui->checkBox_20;
    p.ancAlarm = ui->doubleSpinBox_22;
    p.ancWarning = ui->doubleSpinBox_20;
    p.tagAlarm = ui->doubleSpinBox_16;
    p.tagWarning = ui->doubleSpinBox_11;
    p.warningEnable = ui->checkBox_22;
    p.alarmType = ui->checkBox_25;
    p.vanish = ui->spinBox_10;
    p.antennaDelay = ui->spinBox_9;
    return p;
}

PageFields tagPage(Ui::t_deoView* ui) {
    PageFields p;
    p.software = ui->lineEdit_16;
    p.hardware = ui->lineEdit_18;
    p.id = ui->spinBox_8;
    p.role = ui->comboBox_8;
    p.capacity = ui->comboBox_4;
    p.network = ui->lineEdit_17;
    p.power = ui->doubleSpinBox_15;
    p.pa = ui->checkBox_21;
    p.ancAlarm = ui->doubleSpinBox_14;
    p.ancWarning = ui->doubleSpinBox_13;
    p.tagAlarm = ui->doubleSpinBox_17;
    p.tagWarning = ui->doubleSpinBox_18;
    p.warningEnable = ui->checkBox_27;
    p.alarmType = ui->checkBox_26;
    p.vanish = ui->spinBox_19;
    p.batteryAlarm = ui->doubleSpinBox_8;
    p.chargeWork = ui->checkBox_24;
    p.vibrate = ui->checkBox_28;
    p.sleepWithAnchor = ui->spinBox_20;
    p.sleepWithoutAnchor = ui->spinBox_21;
    p.tagType = ui->lineEdit_24;
    return p;
}

PageFields highRatePage(Ui::t_deoView* ui) {
    PageFields p;
    p.software = ui->lineEdit_29;
    p.hardware = ui->lineEdit_30;
    p.id = ui->spinBox_18;
    p.role = ui->comboBox_14;
    p.capacity = ui->comboBox_13;
    p.network = ui->lineEdit_33;
    p.power = ui->doubleSpinBox_40;
    p.pa = ui->checkBox_39;
    p.antennaDelay = ui->spinBox_25;
    return p;
}

enum ReplyKind { GetVer, GetCfg, GetAlarm, GetTag, GetType, GetAntD };

// Fills the page from one reply of the given kind; a reply whose fields do not all convert
// changes nothing and is unreadable.
ReplyUse applyReply(ReplyKind kind, const char* command, const PageFields& p, RawValueKeeper& raw) {
    switch (kind) {
    case GetVer: {
        // A reply without one of the marks leaves that field as it is.
        const QString reply = QString::fromUtf8(command);
        const QString software = versionPart(reply, QStringLiteral("software:"), QLatin1Char(','));
        const QString hardware = versionPart(reply, QStringLiteral("hardware:"), QLatin1Char('\r'));
        if (!software.isNull())
            p.software->setText(software);
        if (!hardware.isNull())
            p.hardware->setText(hardware);
        return ReplyUse::Filled;
    }
    case GetCfg: {
        int id = 0, role = 0, cap = 0, pa = 0;
        unsigned int net = 0, rssi = 0;
        if (!scanExactly(command, 6, "getcfg id:%d role:%d cap:%d net:%x pa:%d rssi:%x", &id, &role, &cap, &net,
                         &pa, &rssi))
            return ReplyUse::Malformed;
        raw.setSpin(p.id, id);
        // The page shows the role and the power but sets neither: both go back as the device
        // reported them, the power (its "rssi") in hexadecimal as it came.
        p.role->setCurrentIndex(role == -1 ? 0 : (role == 1 ? 2 : 1));
        raw.keep(p.role, QString::number(role));
        raw.setComboText(p.capacity, QString::number(cap));
        p.network->setText(QString::number(net, 16).toUpper());
        p.power->setValue(33.5);
        raw.keep(p.power, QString::number(rssi, 16));
        raw.setCheck(p.pa, pa);
        return ReplyUse::Filled;
    }
    case GetAlarm: {
        int type = 0, warningEnable = 0, vanish = 0;
        float ancAlarm = 0, ancWarning = 0, tagAlarm = 0, tagWarning = 0;
        if (!scanExactly(command, 7,
                         "getalarm type:%d anc_alarmdist:%f anc_warningdist:%f tag_alarmdist:%f tag_warningdist:%f "
                         "warning_enable:%d vanish_time:%d",
                         &type, &ancAlarm, &ancWarning, &tagAlarm, &tagWarning, &warningEnable, &vanish))
            return ReplyUse::Malformed;
        raw.setDoubleSpin(p.ancAlarm, ancAlarm, RawValueKeeper::exactText(ancAlarm));
        raw.setDoubleSpin(p.ancWarning, ancWarning, RawValueKeeper::exactText(ancWarning));
        // The tag page's tag distances cannot be edited there, but a write carries them back:
        // its greyed fields show them as the anchor page's do.
        raw.setDoubleSpin(p.tagAlarm, tagAlarm, RawValueKeeper::exactText(tagAlarm));
        raw.setDoubleSpin(p.tagWarning, tagWarning, RawValueKeeper::exactText(tagWarning));
        raw.setCheck(p.warningEnable, warningEnable);
        raw.setCheck(p.alarmType, type);
        raw.setSpin(p.vanish, vanish);
        return ReplyUse::Filled;
    }
    case GetTag: {
        int accMin = 0, accMax = 0, accTimes = 0, chargeWork = 0, beep = 0, withAnchor = 0, withoutAnchor = 0;
        float battery = 0;
        if (!scanExactly(command, 8,
                         "gettag acc_min:%d acc_max:%d acc_times:%d chg_work:%d alarm_battery:%f beep:%d "
                         "haveanc_sleep:%d noneanc_sleep:%d",
                         &accMin, &accMax, &accTimes, &chargeWork, &battery, &beep, &withAnchor, &withoutAnchor))
            return ReplyUse::Malformed;
        // The page has no fields for the motion sensor's thresholds: they go back as the tag
        // reported them.
        raw.keepUnshown(QStringLiteral("acc_min"), QString::number(accMin));
        raw.keepUnshown(QStringLiteral("acc_max"), QString::number(accMax));
        raw.keepUnshown(QStringLiteral("acc_times"), QString::number(accTimes));
        raw.setDoubleSpin(p.batteryAlarm, battery, RawValueKeeper::exactText(battery));
        raw.setCheck(p.chargeWork, chargeWork);
        raw.setCheck(p.vibrate, beep);
        raw.setSpin(p.sleepWithoutAnchor, withoutAnchor);
        raw.setSpin(p.sleepWithAnchor, withAnchor);
        return ReplyUse::Filled;
    }
    case GetType: {
        int type = 0;
        if (!scanExactly(command, 1, "gettype %d", &type))
            return ReplyUse::Malformed;
        p.tagType->setText(distance::typeText(type));
        return ReplyUse::Filled;
    }
    case GetAntD: {
        int ant = 0;
        if (!scanExactly(command, 1, "getAntD ant:%d", &ant))
            return ReplyUse::Malformed;
        raw.setSpin(p.antennaDelay, ant);
        return ReplyUse::Filled;
    }
    }
    return ReplyUse::Ignored;
}

struct ReplyPrefix {
    const char* prefix;
    ReplyKind kind;
};

// The replies each page takes, in the order they are tried; the first prefix the reply begins
// with (letter case counts) decides.
const ReplyPrefix kAnchorReplies[] = {
    {"getver", GetVer}, {"getcfg", GetCfg}, {"getalarm", GetAlarm}, {"getAntD", GetAntD}};
const ReplyPrefix kTagReplies[] = {
    {"getver", GetVer}, {"getcfg", GetCfg}, {"getalarm", GetAlarm}, {"gettag", GetTag}, {"gettype", GetType}};
const ReplyPrefix kHighRateReplies[] = {{"getver", GetVer}, {"getcfg", GetCfg}, {"getAntD", GetAntD}};

template <std::size_t N>
ReplyUse processReply(const char* command, const ReplyPrefix (&rows)[N], const PageFields& page,
                      RawValueKeeper& raw) {
    for (const ReplyPrefix& row : rows) {
        if (replyStartsWith(command, row.prefix))
            return applyReply(row.kind, command, page, raw);
    }
    // One of the page's replies with its word in another letter case: the page cannot read it.
    for (const ReplyPrefix& row : rows) {
        if (wordInAnotherCase(command, {row.prefix}) == ReplyUse::Malformed)
            return ReplyUse::Malformed;
    }
    return ReplyUse::Ignored;
}

CmdQueue::Command command(const char* key, const QString& text) {
    return CmdQueue::Command{QByteArray(key), text.toLatin1(), Cmd_Type_uwb_anccfg, CmdQueue::kTries};
}

} // namespace

// --- Replies ------------------------------------------------------------------------------------

bool t_deoView::deo_analysNewAtData(CommunicationData_t data, char* command) {
    if (!command)
        return false;
    // The reply's bytes, never more than the frame holds nor than the buffer takes with its end.
    const QByteArray reply = viewsupport::frameReplyText(data);
    memcpy(command, reply.constData(), size_t(reply.size()));
    command[reply.size()] = '\0';
    const QByteArray upper = upperAscii(reply);
    if (replyTexts().admit())
        qDebug() << "处理字符" << upper;
    // The queued command of the keyword is settled, whatever the rest of the reply says.
    return m_cmdQueue->acknowledge(upper, s_deo_cmd) >= 0;
}

void t_deoView::takeReply(const QByteArray& reply, bool anch_cmd) {
    if (replyTexts().admit())
        qDebug() << "处理字符" << upperAscii(reply);
    m_cmdQueue->takeReply(reply, s_deo_cmd, [&] { return fillPage(reply.constData(), anch_cmd); });
}

void t_deoView::deo_processAtData(char* command, bool anch_cmd) { fillPage(command, anch_cmd); }

ReplyUse t_deoView::fillPage(const char* command, bool anch_cmd) {
    if (!command)
        return ReplyUse::Ignored;
    // What a reply puts into the fields is the program's own fill: the user has edited nothing.
    const RawValueKeeper::Filling filling;
    if (m_highPerformance)
        return processReply(command, kHighRateReplies, highRatePage(ui), m_rawValues);
    if (anch_cmd)
        return processReply(command, kAnchorReplies, anchorPage(ui), m_rawValues);
    return processReply(command, kTagReplies, tagPage(ui), m_rawValues);
}

// --- Commands -----------------------------------------------------------------------------------

void t_deoView::startBatch(const QVector<CmdQueue::Command>& commands, QLineEdit* tip, QProgressBar* bar) {
    m_cmdQueue->startBatch(commands, tip, bar);
}

void t_deoView::sendDirect(const QByteArray& text, const QLineEdit* page) {
    m_cmdQueue->sendAfterWrite(Cmd_Type_uwb_anccfg, text, page);
}

namespace {

// The text a write sends for a field: the device's kept text while the field still shows what
// the reply left in it, else the field's own value (a check box as 1 or 0, a combo box as its
// text, a decimal box through `format`).
QString spinText(const RawValueKeeper& raw, const QSpinBox* box) {
    return raw.toDevice(box, QString::number(box ? box->value() : 0));
}

QString doubleSpinText(const RawValueKeeper& raw, const QDoubleSpinBox* box, QString (*format)(double)) {
    return raw.toDevice(box, format(box ? box->value() : 0.0));
}

QString checkText(const RawValueKeeper& raw, const QCheckBox* box) {
    return raw.toDevice(box, box && box->checkState() != Qt::Unchecked ? QStringLiteral("1") : QStringLiteral("0"));
}

QString comboText(const RawValueKeeper& raw, const QComboBox* box) {
    return raw.toDevice(box, box ? box->currentText() : QString());
}

// "setcfg <id> <role> <capacity> <network> <pa> <power>": the role and the power as the device
// reported them; before any read the page's role and the power 31 ("1f").
QString setcfgText(const RawValueKeeper& raw, const PageFields& p, int role) {
    // The capacity read as a decimal number, 0 when it is none.
    const int capacity = comboText(raw, p.capacity).toInt();
    // One pass over the pattern: a typed network text holding "%1" stays as it is.
    return QStringLiteral("setcfg %1 %2 %3 %4 %5 %6\r\n")
        .arg(spinText(raw, p.id), raw.toDevice(p.role, QString::number(role)), QString::number(capacity),
             p.network->text(), checkText(raw, p.pa),
             raw.toDevice(p.power, QStringLiteral("%1").arg(31, 2, 16, QLatin1Char('0'))));
}

// The tag page's tag distances go out as its greyed fields show them: as the tag reported them,
// 0 while none was read.
QString setalarmText(const RawValueKeeper& raw, const PageFields& p) {
    return QStringLiteral("setalarm %1 %2 %3 %4 %5 %6 %7\r\n")
        .arg(checkText(raw, p.alarmType), doubleSpinText(raw, p.ancAlarm, distanceText),
             doubleSpinText(raw, p.ancWarning, distanceText), doubleSpinText(raw, p.tagAlarm, distanceText),
             doubleSpinText(raw, p.tagWarning, distanceText), checkText(raw, p.warningEnable),
             spinText(raw, p.vanish));
}

QString setAntDText(const RawValueKeeper& raw, const PageFields& p) {
    return QStringLiteral("setAntD %1\r\n").arg(spinText(raw, p.antennaDelay));
}

// acc_min, acc_max and acc_times as the tag reported them; 90, 110 and 10 before any read.
QString settagText(const RawValueKeeper& raw, const PageFields& p) {
    return QStringLiteral("settag %1 %2 %3 %4 %5 %6 %7 %8\r\n")
        .arg(raw.unshown(QStringLiteral("acc_min"), QStringLiteral("90")),
             raw.unshown(QStringLiteral("acc_max"), QStringLiteral("110")),
             raw.unshown(QStringLiteral("acc_times"), QStringLiteral("10")), checkText(raw, p.chargeWork),
             doubleSpinText(raw, p.batteryAlarm, voltageText), checkText(raw, p.vibrate),
             spinText(raw, p.sleepWithAnchor), spinText(raw, p.sleepWithoutAnchor));
}

QVector<CmdQueue::Command> readCommands(const QList<const char*>& keys) {
    QVector<CmdQueue::Command> commands;
    for (const char* key : keys)
        commands << command(key, QString::fromLatin1(key) + QStringLiteral("\r\n"));
    return commands;
}

} // namespace

void t_deoView::on_pushButton_write_clicked() {
    const PageFields p = anchorPage(ui);
    m_cmdQueue->startWrite({command("GETCFG", setcfgText(m_rawValues, p, 1)),
                            command("GETALARM", setalarmText(m_rawValues, p)),
                            command("GETANTD", setAntDText(m_rawValues, p))},
                           ui->lineEdit_6, ui->progressBar_2);
}

void t_deoView::on_pushButton_read_clicked() {
    startBatch(readCommands({"GETVER", "GETCFG", "GETALARM", "GETANTD"}), ui->lineEdit_6, ui->progressBar_2);
}

void t_deoView::on_pushButton_save_clicked() { sendDirect("save\r\n", ui->lineEdit_6); }

void t_deoView::on_pushButton_restore_clicked() { sendDirect("restore\r\n", ui->lineEdit_6); }

void t_deoView::on_pushButton_write_4_clicked() {
    const PageFields p = tagPage(ui);
    m_cmdQueue->startWrite({command("GETCFG", setcfgText(m_rawValues, p, 0)),
                            command("GETALARM", setalarmText(m_rawValues, p)),
                            command("GETTAG", settagText(m_rawValues, p))},
                           ui->lineEdit_12, ui->progressBar_6);
}

void t_deoView::on_pushButton_read_4_clicked() {
    startBatch(readCommands({"GETVER", "GETCFG", "GETALARM", "GETTAG", "GETTYPE"}), ui->lineEdit_12,
               ui->progressBar_6);
}

void t_deoView::on_pushButton_save_4_clicked() { sendDirect("save\r\n", ui->lineEdit_12); }

void t_deoView::on_pushButton_restore_4_clicked() { sendDirect("restore\r\n", ui->lineEdit_12); }

void t_deoView::on_pushButton_write_6_clicked() {
    const PageFields p = highRatePage(ui);
    m_cmdQueue->startWrite(
        {command("GETCFG", setcfgText(m_rawValues, p, 1)), command("GETANTD", setAntDText(m_rawValues, p))},
        ui->lineEdit_31, ui->progressBar_5);
}

void t_deoView::on_pushButton_read_6_clicked() {
    startBatch(readCommands({"GETVER", "GETCFG", "GETANTD"}), ui->lineEdit_31, ui->progressBar_5);
}

void t_deoView::on_pushButton_save_6_clicked() { sendDirect("save\r\n", ui->lineEdit_31); }

void t_deoView::on_pushButton_restore_6_clicked() { sendDirect("restore\r\n", ui->lineEdit_31); }
