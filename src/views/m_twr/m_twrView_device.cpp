// The TWR module view's frame dispatch and its device page ("设备配置(Dask模组)"): the read and
// write batches of text commands, save and restore, and the module's replies into the page.
//
// Role and dimension codes are mapped to item positions, never to the items' texts. What the
// module reports and the page cannot show (a number beyond a spin box's range, more decimals
// than it has, a code without an item) is kept and written back unchanged while the user leaves
// that field alone.
#include "m_twrView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include "CmdQueue.h"
#include "LineLimiter.h"
#include "ReplyMatcher.h"
#include "ViewSupport.h"
#include "ui_m_twrView.h"

const char* const m_twrView::m_twr_cmd[31] = {
    "HELP",        "SAVE",        "GETVER",      "RESTART",     "RESTORE",     "SETTWR",      "GETTWR",
    "SETHW",       "GETHW",       "SETALG",      "GETALG",      "SETCOORD",    "GETCOORD A0", "GETCOORD A1",
    "GETCOORD A2", "GETCOORD A3", "GETCOORD A4", "GETCOORD A5", "GETCOORD A6", "GETCOORD A7", "SETDEV",
    "GETDEV",      "SETTAG",      "GETTAG",      "GETTYPE",     "SENDCMD",     "SETMODE",     "GETMODE",
    "TEST",        "SETMPARA",    "GETMPARA"};

namespace {

// Role (0 tag, 1 anchor) and dimension (0 2D, 1 3D) lists end with "未设置", which stands for -1;
// any other code shows the second item.
int codeIndex(int code) { return code == -1 ? 2 : (code == 0 ? 0 : 1); }

} // namespace

// --- Dispatch ----------------------------------------------------------------------------------

void m_twrView::twr_analysData(CommunicationData_t data) { routeFrame(data, QString()); }

bool m_twrView::twr_analysNewAtData(CommunicationData_t data, char* command) {
    return twrSettleReply(twrFrameReply(data), command, m_twr_cmd, m_cmdQueue) >= 0;
}

void m_twrView::twr_processAtData(char* command, bool) { parseReply(command); }

// What the shared road leaves to the view: firmware and anchor-distance frames have been handed
// on already and the frame logged.
void m_twrView::analysFrame(const CommunicationData_t& data, const QString&) {
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    switch (type) {
    case Cmd_Type_uwb_mposition: {
        hd_twrpara_t record{};
        if (twr_analysNewPositionData(data, &record))
            twr_processPositionData(record);
        return;
    }
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg:
        // A reply that no keyword matches goes no further.
        twrTakeReply(twrFrameReply(data), m_twr_cmd, m_cmdQueue, [this](char* command) { return parseReply(command); });
        return;
    case Cmd_Type_uwb_transport:
        twrPrintCustomData(data);
        return;
    default:
        viewsupport::reportInvalidFrame(data, true, type);
        return;
    }
}

// --- Replies into the page ---------------------------------------------------------------------

ReplyUse m_twrView::parseReply(const char* command) {
    if (!command)
        return ReplyUse::Ignored;
    const RawValueKeeper::Filling filling;
    const QStringList fields = splitReplyFields(command);
    static LineLimiter replies("a reply's fields");
    if (replies.admit())
        qDebug() << fields.size() << fields;
    RawValueKeeper& v = m_replyValues;
    // Every number of a reply is read before any field changes: a reply with one that is no
    // number changes nothing.
    const ReplyRow rows[] = {
        {"getver", 3,
         [this](const QStringList& f) {
             ui->lineEdit_4->setText(f[1]);
             ui->lineEdit_5->setText(f[2]);
             return true;
         }},
        {"gethw", 4,
         [this, &v](const QStringList& f) {
             const auto delay = replyInt(f[1]);
             const auto pa = replyInt(f[2]);
             const auto power = replyUInt(f[3]);
             if (!delay || !pa || !power)
                 return false;
             v.setSpin(ui->spinBox_9, *delay);
             v.setCheck(ui->checkBox_17, *pa);
             v.setSpin(ui->spinBox_14, *power);
             return true;
         }},
        {"gettwr", 5,
         [this, &v](const QStringList& f) {
             const auto role = replyInt(f[1]);
             const auto id = replyInt(f[2]);
             const auto count = replyInt(f[4]);
             if (!role || !id || !count)
                 return false;
             ui->comboBox_10->setCurrentIndex(codeIndex(*role));
             v.note(ui->comboBox_10, codeIndex(*role) == *role, twrNumArg(*role));
             v.setSpin(ui->spinBox_7, *id);
             // Shown in upper case; the module's own spelling goes back unless the user edits it.
             ui->lineEdit_16->setText(f[3].toUpper());
             v.note(ui->lineEdit_16, f[3].toUpper() == f[3], QString::fromLatin1(twrTextArg(f[3])));
             v.setSpin(ui->spinBox_10, *count);
             return true;
         }},
        {"getalg", 6,
         [this, &v](const QStringList& f) {
             const auto filter = replyInt(f[1]);
             const auto q = replyReal(f[2]);
             const auto r = replyReal(f[3]);
             const auto positioning = replyInt(f[4]);
             const auto dimen = replyInt(f[5]);
             if (!filter || !q || !r || !positioning || !dimen)
                 return false;
             v.setCheck(ui->checkBox_13, *filter);
             v.setDoubleSpin(ui->doubleSpinBox_20, *q);
             v.setDoubleSpin(ui->doubleSpinBox_19, *r);
             v.setCheck(ui->checkBox_14, *positioning);
             ui->comboBox_11->setCurrentIndex(codeIndex(*dimen));
             v.note(ui->comboBox_11, codeIndex(*dimen) == *dimen, twrNumArg(*dimen));
             return true;
         }},
        {"getmpara", 3,
         [this](const QStringList& f) {
             ui->lineEdit_7->setText(QStringLiteral("Sn:") + f[1].toUpper());
             ui->lineEdit_6->setText(f[2].size() <= 20 ? f[2] : QString());
             return true;
         }},
    };
    return applyReplyRows(command, rows);
}

// --- Buttons -----------------------------------------------------------------------------------

void m_twrView::on_pushButton_write_clicked() {
    if (!m_cmdQueue)
        return;
    const RawValueKeeper& v = m_replyValues;
    const QByteArray settwr = "settwr " + twrKeptArg(v, ui->comboBox_10, twrNumArg(ui->comboBox_10->currentIndex())) + ' ' +
                              twrKeptArg(v, ui->spinBox_7, twrNumArg(ui->spinBox_7->value())) + ' ' +
                              twrKeptArg(v, ui->lineEdit_16, twrTextArg(ui->lineEdit_16->text())) + ' ' +
                              twrKeptArg(v, ui->spinBox_10, twrNumArg(ui->spinBox_10->value())) + "\r\n";
    const QByteArray sethw = "sethw " + twrKeptArg(v, ui->spinBox_9, twrNumArg(ui->spinBox_9->value())) + ' ' +
                             twrKeptArg(v, ui->checkBox_17, twrBoolArg(ui->checkBox_17->isChecked())) + ' ' +
                             twrKeptArg(v, ui->spinBox_14, twrNumArg(ui->spinBox_14->value())) + "\r\n";
    const QByteArray setalg = "setalg " + twrKeptArg(v, ui->checkBox_13, twrBoolArg(ui->checkBox_13->isChecked())) + ' ' +
                              twrKeptArg(v, ui->doubleSpinBox_20, twrRealArg(ui->doubleSpinBox_20)) + ' ' +
                              twrKeptArg(v, ui->doubleSpinBox_19, twrRealArg(ui->doubleSpinBox_19)) + ' ' +
                              twrKeptArg(v, ui->checkBox_14, twrBoolArg(ui->checkBox_14->isChecked())) + ' ' +
                              twrKeptArg(v, ui->comboBox_11, twrNumArg(ui->comboBox_11->currentIndex())) + "\r\n";
    m_cmdQueue->startWrite(
        {twrCommand("GETTWR", settwr), twrCommand("GETHW", sethw), twrCommand("GETALG", setalg)},
        ui->lineEdit_15, ui->progressBar_3);
}

void m_twrView::on_pushButton_read_clicked() {
    if (!m_cmdQueue)
        return;
    m_cmdQueue->startBatch({twrReadCommand("GETVER"), twrReadCommand("GETTWR"), twrReadCommand("GETHW"),
                            twrReadCommand("GETALG"), twrReadCommand("GETMPARA")},
                           ui->lineEdit_15, ui->progressBar_3);
}

void m_twrView::on_pushButton_save_clicked() { twrSendNow(m_cmdQueue, "save\r\n", ui->lineEdit_15); }

void m_twrView::on_pushButton_restore_clicked() { twrSendNow(m_cmdQueue, "restore\r\n", ui->lineEdit_15); }
