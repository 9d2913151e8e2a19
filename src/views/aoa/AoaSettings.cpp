// The AOA views' anchor and tag settings: the pages' commands, the replies that settle them and
// fill the pages, and the tag-list replies that feed the tag registry.
//
// A reply fills a page's fields within the widgets' ranges; its raw values are kept, and so are
// the values it reports that the pages have no field for, so that writing a page that was read
// and left alone sends the device what it reported.
#include "AoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>

#include "LineLimiter.h"
#include "ReplyMatcher.h"
#include "UiLanguage.h"
#include "ViewSupport.h"

namespace {

QString number(int v) {
    return QString::number(v);
}

// The alarm voltage as the tag command writes it: single precision, six significant digits.
QString voltage(double v) {
    return QString::number(double(float(v)), 'g', 6);
}

QString bit(const QCheckBox* box) {
    return box && box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// "%1(%2)": the offset's low 16 bits in decimal, at least 4 digits, and whether it is calibrated.
QString correction(int offset) {
    return QStringLiteral("%1(%2)")
        .arg(ushort(offset), 4, 10, QLatin1Char('0'))
        .arg(offset != 0 ? uiText("AoaView", "已校准") : uiText("AoaView", "未校准"));
}

quint64 address(unsigned long high, unsigned long low) {
    return (quint64(high & 0xFFFFFFFFul) << 32) | quint64(low & 0xFFFFFFFFul);
}

// An anchor's "getcfg" reply, every field of it read; false when one is missing or no number.
struct AnchorConfig {
    int dlist = 0, klist = 0, ancId = 0, rate = 0, filter = 0, userCmd = 0, pdoaOffset = 0, rngOffset = 0;
    unsigned net = 0;
};

bool readAnchorConfig(const char* command, AnchorConfig* c) {
    return replyStartsWith(command, "getcfg") &&
           scanExactly(
               command, 9,
               "getcfg Dlist:%d KList:%d Net:%04X AncID:%d Rate:%d Filter:%d UserCmd:%d pdoaOffset:%d "
               "rngOffset:%d",
               &c->dlist, &c->klist, &c->net, &c->ancId, &c->rate, &c->filter, &c->userCmd, &c->pdoaOffset,
               &c->rngOffset);
}

} // namespace

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void AoaView::on_pushButton_write_clicked() {
    const AoaForm& f = m_form;
    auto spin = [this](QSpinBox* box) { return box ? m_raw.toDevice(box, number(box->value())) : QString(); };
    // The bound-tag count is the anchor's KList; the page cannot change it, nor the Dlist, the
    // rate and the filter that setcfg carries too: they go back as the anchor last reported
    // them (before any read, the count twice and 1, 1).
    const QString klist = spin(f.spinBox_6);
    const QString format =
        f.comboBox_8 ? m_raw.toDevice(f.comboBox_8, number(f.comboBox_8->currentIndex())) : QString();
    const QByteArray setcfg = QStringLiteral("setcfg %1 %2 %3 %4 %5 %6 %7\r\n")
                                  .arg(m_raw.unshown(QStringLiteral("Dlist"), klist), klist,
                                       f.lineEdit_15 ? f.lineEdit_15->text() : QString(), spin(f.spinBox_5),
                                       m_raw.unshown(QStringLiteral("Rate"), QStringLiteral("1")),
                                       m_raw.unshown(QStringLiteral("Filter"), QStringLiteral("1")), format)
                                  .toLatin1();
    commandQueue()->startWrite({{"GETVER", "GETVER\r\n"},
                                {"GETCFG", setcfg},
                                {"GETSLOT", QStringLiteral("setslot %1\r\n").arg(spin(f.spinBox_7)).toLatin1()},
                                {"GETFILTER", QStringLiteral("setfilter %1 %2\r\n")
                                                  .arg(m_raw.toDevice(f.checkBox_19, bit(f.checkBox_19)),
                                                       spin(f.spinBox_8))
                                                  .toLatin1()}},
                               f.lineEdit_6, f.progressBar_2);
}

void AoaView::on_pushButton_read_clicked() {
    startBatch({{"GETVER", "GETVER\r\n"},
                {"GETCFG", "GETCFG\r\n"},
                {"GETSLOT", "GETSLOT\r\n"},
                {"GETFILTER", "GETFILTER\r\n"}},
               m_form.lineEdit_6, m_form.progressBar_2);
}

void AoaView::on_pushButton_save_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "saver\r\n", m_form.lineEdit_6);
}

void AoaView::on_pushButton_restore_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "rtoken\r\n", m_form.lineEdit_6);
}

void AoaView::on_pushButton_write_4_clicked() {
    const AoaForm& f = m_form;
    auto spin = [this](QSpinBox* box) { return box ? m_raw.toDevice(box, number(box->value())) : QString(); };
    auto check = [this](QCheckBox* box) { return m_raw.toDevice(box, bit(box)); };
    const QString alarm =
        f.doubleSpinBox_8 ? m_raw.toDevice(f.doubleSpinBox_8, voltage(f.doubleSpinBox_8->value())) : QString();
    // The page cannot set the UWB power: the power the tag reported goes back, 31 before any read.
    const QString power = m_raw.toDevice(f.lineEdit_14, QStringLiteral("31"));
    const QByteArray settag = QStringLiteral("settag %1 %2 %3 %4 %5 %6 %7 %8\r\n")
                                  .arg(spin(f.spinBox_16), spin(f.spinBox_17), spin(f.spinBox_18),
                                       check(f.checkBox_24), alarm, check(f.checkBox_23), power, spin(f.spinBox_19))
                                  .toLatin1();
    // Joins whatever is still queued.
    commandQueue()->startWrite({{"GETTAG", settag}}, f.lineEdit_12, f.progressBar_6, CmdQueue::JoinPending);
}

void AoaView::on_pushButton_read_4_clicked() {
    startBatch({{"GETVER", "GETVER\r\n"},
                {"GETTYPE", "GETTYPE\r\n"},
                {"GETID", "GETID\r\n"},
                {"GETTAG", "GETTAG\r\n"}},
               m_form.lineEdit_12, m_form.progressBar_6);
}

void AoaView::on_pushButton_save_4_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "saver\r\n", m_form.lineEdit_12);
}

void AoaView::on_pushButton_restore_4_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "rtoken\r\n", m_form.lineEdit_12);
}

// ---------------------------------------------------------------------------
// Replies
// ---------------------------------------------------------------------------

bool AoaView::aoa_analysNewAtData(CommunicationData_t data, char* command) {
    if (!command)
        return false;
    // The text leaves the last of the caller's 1024 bytes zero.
    const QByteArray reply = viewsupport::frameReplyText(data);
    std::memcpy(command, reply.constData(), size_t(reply.size()));
    return commandQueue()->acknowledge(reply, m_keywords, m_keywordCount) >= 0;
}

void AoaView::replyFrame(const CommunicationData_t& data, uint8_t type) {
    takeReply(viewsupport::frameReplyText(data), type);
}

bool AoaView::takeReply(const QByteArray& reply, uint8_t type) {
    if (matchKeyword(reply, m_keywords, m_keywordCount) < 0)
        return false;
    // The anchor's offsets go to the calibration, which judges the reply by the anchor of its own
    // run: the pages may still belong to the device of a batch that a closed link took away.
    AnchorConfig config;
    if (type == Cmd_Type_uwb_anccfg && readAnchorConfig(reply.constData(), &config))
        anchorOffsetsRead(config.pdoaOffset, config.rngOffset);
    CmdQueue* queue = commandQueue();
    // No answer of the pages' device (a replayed reply, another device's) settles or fills
    // nothing; the tag list it carries is listed all the same, as the positions of those tags
    // are shown.
    if (!queue->answers()) {
        if (type == Cmd_Type_uwb_anccfg)
            tagListReply(reply.constData());
        return true;
    }
    return queue->takeReply(reply, m_keywords, m_keywordCount,
                            [&] { return fillReply(reply.constData(), type); });
}

void AoaView::aoa_processAtData(char* command, uint8_t cmd_type) { fillReply(command, cmd_type); }

ReplyUse AoaView::fillReply(const char* command, uint8_t type) {
    if (!command)
        return ReplyUse::Ignored;
    // What a reply puts into the fields is the program's own fill: the user has edited nothing.
    const RawValueKeeper::Filling filling;
    if (type == Cmd_Type_uwb_anccfg)
        return anchorReply(command, anchorReplyPage());
    if (type == Cmd_Type_uwb_tagcfg)
        return tagReply(command);
    return otherReply(command, type);
}

AoaAnchorPage AoaView::anchorReplyPage() const {
    AoaAnchorPage page;
    page.network = m_form.lineEdit_15;
    page.format = m_form.comboBox_8;
    page.anchorId = m_form.spinBox_5;
    page.boundTags = m_form.spinBox_6;
    page.slotPeriod = m_form.spinBox_7;
    page.filterCoefficient = m_form.spinBox_8;
    page.hardwareFilter = m_form.checkBox_19;
    page.rangeCorrection = m_form.lineEdit_21;
    page.angleCorrection = m_form.lineEdit_23;
    page.softwareVersion = m_form.lineEdit_2;
    page.hardwareVersion = m_form.lineEdit_3;
    return page;
}

void AoaView::applyVersions(const char* command, QLineEdit* software, QLineEdit* hardware) {
    const QString text = QString::fromUtf8(command);
    auto field = [&text](const QString& marker, const QString& end, QLineEdit* target) {
        const int at = text.indexOf(marker);
        // A reply without the marker leaves the field as it was.
        if (at < 0 || !target)
            return;
        const int from = at + marker.size();
        const int stop = text.indexOf(end);
        target->setText(stop >= from ? text.mid(from, stop - from) : text.mid(from));
    };
    field(QStringLiteral("software:"), QStringLiteral(","), software);
    field(QStringLiteral("hardware:"), QStringLiteral("\r"), hardware);
}

ReplyUse AoaView::anchorReply(const char* command, const AoaAnchorPage& page) {
    auto setSpin = [this](QSpinBox* box, int value) {
        if (!box)
            return;
        box->setValue(value);
        m_raw.keep(box, number(value));
    };
    if (replyStartsWith(command, "getver")) {
        applyVersions(command, page.softwareVersion, page.hardwareVersion);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getcfg")) {
        AnchorConfig c;
        if (!readAnchorConfig(command, &c))
            return ReplyUse::Malformed;
        setSpin(page.boundTags, c.klist);
        // What setcfg carries and the page has no field for goes back as it came.
        m_raw.keepUnshown(QStringLiteral("Dlist"), number(c.dlist));
        m_raw.keepUnshown(QStringLiteral("KList"), number(c.klist));
        m_raw.keepUnshown(QStringLiteral("Rate"), number(c.rate));
        m_raw.keepUnshown(QStringLiteral("Filter"), number(c.filter));
        if (page.network)
            page.network->setText(QString::number(c.net, 16).toUpper());
        if (page.anchorId) {
            page.anchorId->setValue(c.ancId > 4 ? -1 : c.ancId);
            m_raw.keep(page.anchorId, number(c.ancId));
        }
        if (page.filterFromConfig)
            m_raw.setCheck(page.hardwareFilter, c.filter);
        if (page.format) {
            page.format->setCurrentIndex(c.userCmd);
            m_raw.keep(page.format, number(c.userCmd));
        }
        if (page.rangeCorrection)
            page.rangeCorrection->setText(correction(c.rngOffset));
        if (page.angleCorrection)
            page.angleCorrection->setText(correction(c.pdoaOffset));
        return ReplyUse::Filled;
    }
    const ReplyUse list = tagListReply(command);
    if (list != ReplyUse::Ignored)
        return list;
    if (replyStartsWith(command, "getslot")) {
        static LineLimiter slotReplies("获取slot命令");
        if (slotReplies.admit())
            qDebug() << "获取slot命令";
        int period = 0;
        if (!scanExactly(command, 1, "getslot %d", &period))
            return ReplyUse::Malformed;
        setSpin(page.slotPeriod, period);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getfilter")) {
        static LineLimiter filterReplies("获取filter命令");
        if (filterReplies.admit())
            qDebug() << "获取filter命令" << command;
        int on = 0, coefficient = 0;
        if (!scanExactly(command, 2, "getfilter %d %d", &on, &coefficient))
            return ReplyUse::Malformed;
        setSpin(page.filterCoefficient, coefficient);
        // A switch value other than 0 and 1 goes back as it came.
        m_raw.setCheck(page.hardwareFilter, on);
        return ReplyUse::Filled;
    }
    return wordInAnotherCase(command, {"getver", "getcfg", "NewTag", "DList", "KList", "TagAdded",
                                       "TagDeleted", "getslot", "getfilter"});
}

ReplyUse AoaView::tagListReply(const char* command) {
    // A reply whose fields do not all read changes nothing and is unreadable.
    const auto read = [](bool scanned) { return scanned ? ReplyUse::Filled : ReplyUse::Malformed; };
    if (replyStartsWith(command, "NewTag")) {
        unsigned high = 0, low = 0;
        if (!scanExactly(command, 2, "NewTag %08X%08X", &high, &low))
            return ReplyUse::Malformed;
        aoa_InsertTag(address(high, low), 0, false);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "DList")) {
        static LineLimiter lists("DList表获取");
        if (lists.admit())
            qDebug() << "DList表获取\r\n";
        unsigned high = 0, low = 0;
        if (!scanExactly(command, 2, "DList %08X%08X", &high, &low))
            return ReplyUse::Malformed;
        aoa_InsertTag(address(high, low), 0, false);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "KList")) {
        static LineLimiter lists("Klist表获取");
        if (lists.admit())
            qDebug() << "Klist表获取\r\n";
        unsigned slot = 0, a16 = 0, f = 0, s = 0, m = 0;
        unsigned long high = 0, low = 0;
        if (!scanExactly(command, 7, "KList slot:%04X,a64:%08lX%08lX,a16:%04X,F:%04X,S:%04X,M:%04X", &slot, &high,
                         &low, &a16, &f, &s, &m))
            return ReplyUse::Malformed;
        aoa_InsertTag(address(high, low), ushort(a16), true);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "TagAdded")) {
        unsigned slot = 0, a16 = 0, f = 0, s = 0, m = 0;
        unsigned long high = 0, low = 0;
        const bool scanned = scanExactly(command, 7, "TagAdded slot:%04X,a64:%08lX%08lX,a16:%04X,F:%04X,S:%04X,M:%04X",
                                         &slot, &high, &low, &a16, &f, &s, &m);
        static LineLimiter added("添加");
        const bool traced = added.admit();
        if (scanned) {
            if (traced)
                qDebug() << "a16" << a16;
            aoa_InsertTag(address(high, low), ushort(a16), true);
            commandQueue()->settle("ADDTAG");
        }
        if (traced)
            qDebug() << "添加";
        return read(scanned);
    }
    if (replyStartsWith(command, "TagDeleted")) {
        commandQueue()->settle("DELTAG");
        static LineLimiter deleted("删除");
        if (deleted.admit())
            qDebug() << "删除";
        return ReplyUse::Filled;
    }
    return ReplyUse::Ignored;
}

ReplyUse AoaView::tagReply(const char* command) {
    const AoaForm& f = m_form;
    auto setSpin = [this](QSpinBox* box, int value) {
        if (!box)
            return;
        box->setValue(value);
        m_raw.keep(box, number(value));
    };
    if (replyStartsWith(command, "getver")) {
        applyVersions(command, f.lineEdit_16, f.lineEdit_18);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "getid")) {
        unsigned high = 0, low = 0;
        if (!scanExactly(command, 2, "getid %08X%08X", &high, &low))
            return ReplyUse::Malformed;
        if (f.lineEdit_25)
            f.lineEdit_25->setText(aoa_tagName(address(high, low)));
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "gettag")) {
        int accMin = 0, accMax = 0, accTimes = 0, chgWork = 0, pa = 0, faulty = 0;
        float alarm = 0.0f;
        unsigned power = 0;
        if (!scanExactly(command, 8,
                         "gettag acc_min:%d acc_max:%d acc_times:%d chg_work:%d alarm_battery:%f uwb_pa:%d "
                         "uwb_power:%X faultyRanges:%d",
                         &accMin, &accMax, &accTimes, &chgWork, &alarm, &pa, &power, &faulty))
            return ReplyUse::Malformed;
        setSpin(f.spinBox_16, accMin);
        setSpin(f.spinBox_17, accMax);
        setSpin(f.spinBox_18, accTimes);
        m_raw.setCheck(f.checkBox_24, chgWork);
        // The tag keeps the voltage at single precision: a value the field rounds goes back as the
        // shortest text of that very number.
        m_raw.setDoubleSpin(f.doubleSpinBox_8, double(alarm), RawValueKeeper::exactText(alarm));
        m_raw.setCheck(f.checkBox_23, pa);
        // The power the tag reports, in the field's form ("0x1f"); the tag command sends it back.
        if (f.lineEdit_14) {
            f.lineEdit_14->setText(QStringLiteral("0x") + QString::number(power, 16));
            m_raw.keep(f.lineEdit_14, QString::number(power));
        }
        setSpin(f.spinBox_19, faulty);
        return ReplyUse::Filled;
    }
    if (replyStartsWith(command, "gettype")) {
        int type = 0;
        if (!scanExactly(command, 1, "gettype %d", &type))
            return ReplyUse::Malformed;
        if (f.lineEdit_24)
            f.lineEdit_24->setText(type == 0   ? uiText("DeviceCells", "学习板")
                                   : type == 1 ? uiText("DeviceCells", "手环")
                                               : uiText("DeviceCells", "遥控器"));
        return ReplyUse::Filled;
    }
    return wordInAnotherCase(command, {"getver", "getid", "gettag", "gettype"});
}
