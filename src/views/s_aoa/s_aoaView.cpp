// The AOA product view's life cycle, product mode and frame dispatch.
#include "s_aoaView.h"

#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <cstring>

#include "AoaOldLines.h"
#include "AoaPosition.h"
#include "ReplyMatcher.h"
#include "UiLanguage.h"
#include "ViewSupport.h"
#include "ui_s_aoaView.h"

const char* const s_aoaView::s_aoa_cmd[26] = {
    "HELP",    "SAVE",      "GETVER",   "RESTART",  "RESET",     "RESTORE",    "SETCFG",
    "GETCFG",  "NEWTAG",    "DLIST",    "KLIST",    "TAGADDED",  "TAGDELETED", "TEST",
    "GETSLOT", "GETFILTER", "GETTYPE",  "GETID",    "GETTAG",    "EM_RESET",   "EM_RTOKEN",
    "EM_SAVE", "EM_SAVER",  "EM_SMODE", "EM_GMODE", "EM_GETVER",
};

const QString s_aoaView::FullAngleProduct = QStringLiteral("AOA系列:Fenra系列(消费级产品)");

namespace {

// The form's pages, in the order the form holds them.
enum Page { PageTrack, PageWave, PageConsole, PageNewAnchor, PageOldAnchor, PageTag, Page360 };

} // namespace

s_aoaView::s_aoaView(QWidget* parent)
    : AoaView(
          {titleText(), "aoa", ProcessAOA_readData, ProtocolFromSettings | CloudFirmwareFrames, QString()},
          s_aoa_cmd, 26, QStringLiteral("./config/maoa/BasePara_Config.xml"), parent) {
    // The display shows registered tags only; the 360° choice keeps state for those alone.
    m_selection360.setTagFilter([this](quint16 addr16) { return tagForShortAddress(addr16) != nullptr; });
    setSerialProducts({QStringLiteral("AOA系列:开发板(验证级产品)"),
                       QStringLiteral("AOA系列:Lumo系列(消费级产品)"), FullAngleProduct});
}

void s_aoaView::buildForm() {
    ui->setupUi(this);
    bindForm(AoaForm::of(ui.get()));
    setUpFormWindow(ui.get(), serialButtonsOf(ui.get()));
    // The other pages' tip lines (the anchor and tag pages' are the shared form's).
    for (QLineEdit* tip : {ui->lineEdit_10, ui->lineEdit_40})
        CmdQueue::fitTipLine(tip);
}

// The settings file is written by AoaView's destructor, also when the view was never opened.
s_aoaView::~s_aoaView() = default;

void s_aoaView::linkSettings(const QString& appName) {
    AoaView::linkSettings(appName);
    m_fullAngle = appName == FullAngleProduct;
}

void s_aoaView::tabBarSettings() {
    AoaView::tabBarSettings();
    tabBarOldUWBSettings();
    applyProductMode();
    // Pages go by index, each at the moment of its removal: the higher ones first.
    QTabWidget* tabs = ui->tabWidget;
    if (!m_newVersion) {
        for (int page : {Page360, PageTag, PageNewAnchor})
            tabs->removeTab(page);
    } else if (m_fullAngle) {
        tabs->removeTab(PageOldAnchor);
    } else {
        tabs->removeTab(Page360);
        tabs->removeTab(PageOldAnchor);
    }
    tabs->setCurrentIndex(0);
}

void s_aoaView::applyProductMode() {
    // Only the 360° product measures all around; the others stay in the 120° view.
    ui->comboBox_3->setEnabled(m_fullAngle);
    // The 360° product has no antenna calibration, lock or recall; it follows.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->groupBox_14, ui->label_6, ui->label_8, ui->label_41,
                                                      ui->label_11, ui->groupBox_13})
        w->setVisible(!m_fullAngle);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_44, ui->label_14})
        w->setVisible(m_fullAngle);
}

// ---------------------------------------------------------------------------
// Frame dispatch
// ---------------------------------------------------------------------------

void s_aoaView::analysFrame(const CommunicationData_t& data, const QString&) {
    aoa_analysData(data);
}

void s_aoaView::aoa_analysData(CommunicationData_t data) {
    if (!m_newVersion) {
        oldProtocolLine(data);
        return;
    }
    const uint8_t type = frame_type(reinterpret_cast<const uint8_t*>(data.buf), data.len);
    switch (type) {
    case Cmd_Type_uwb_position:
    case Cmd_Type_aoa_rssi_position:
    case Cmd_Type_aoa_muliAngleRssi_position: {
        hd_aoapara_t hd;
        std::memset(static_cast<void*>(&hd), 0, sizeof hd);
        const bool rssi = type == Cmd_Type_aoa_rssi_position;
        const bool shown = type == Cmd_Type_aoa_muliAngleRssi_position
                               ? aoa_analys360PositionData(data, &hd)
                               : aoa_analysNewPositionData(data, &hd, rssi);
        if (shown)
            aoa_processPositionData(hd, rssi);
        break;
    }
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg:
    case Cmd_Type_cloud_cfg:
        replyFrame(data, type);
        break;
    case Cmd_Type_aoa_position_dbg:
        break;
    default:
        viewsupport::reportInvalidFrame(data, true);
        break;
    }
}

void s_aoaView::oldProtocolLine(const CommunicationData_t& data) {
    // The old protocol's replies are all anchor replies.
    const QByteArray line(data.buf, qBound(0, int(data.len), 1023));
    if (takeReply(trimReplyEnd(line), Cmd_Type_uwb_anccfg))
        return;
    if (data.len >= 7 && data.buf[0] == 'J' && data.buf[1] == 'S') {
        hd_aoapara_t hd;
        std::memset(static_cast<void*>(&hd), 0, sizeof hd);
        if (aoa_analysOldPositionData(data, &hd))
            aoa_processPositionData(hd, false);
        return;
    }
    viewsupport::reportInvalidFrame(data, false);
}

bool s_aoaView::aoa_analysOldAtData(CommunicationData_t data, char* command) {
    if (!command)
        return false;
    // The line never reaches past its buffer; the last byte of the caller's 1024 stays zero.
    const QByteArray reply = trimReplyEnd(QByteArray(data.buf, qBound(0, int(data.len), 1023)));
    std::memcpy(command, reply.constData(), size_t(reply.size()));
    return commandQueue()->acknowledge(reply, s_aoa_cmd, 26) >= 0;
}

bool s_aoaView::aoa_analysNewPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara,
                                          bool rssi_judge) {
    if (!hd_aoapara)
        return false;
    hd_aoapara_t& hd = *hd_aoapara;
    const int len = aoa::decodePositionPayload(data, &hd, rssi_judge);
    switch (ui->comboBox_3->currentIndex()) {
    case 0:
        // An anchor number past 3 (or an entry cut off the payload) names no anchor entry: the
        // record has no position, the rest of it is shown.
        aoa::position120(&hd, len, rssi_judge);
        break;
    case 1:
        // The 360° view: the anchor's own 360° angle at entry 0's range; a frame cut short
        // before either has no position.
        hd.hw.positionMissing = aoa::entryMissing(hd.hw, 0) || hd.hw.cloudAngleMissing;
        if (hd.hw.filterdata.anc[0].range != 0.0f && hd.hw.cloudAngle.angle_360 != 0)
            aoa::positionAt(double(hd.hw.filterdata.anc[0].range), double(hd.hw.cloudAngle.angle_360),
                            &hd.hw.pos_loc);
        break;
    default:
        break;
    }
    if (rssi_judge)
        return true;
    // A type-1 measurement without a direction is not shown.
    if (aoa::isRightAngle(hd.hw.selfdata.angle))
        return false;
    const hd_aoapara_t::anc_t* entry = aoa::anchorEntry(hd.hw, hd.hw.ancid);
    return !(entry && aoa::isRightAngle(entry->angle));
}

bool s_aoaView::aoa_analys360PositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara) {
    return m_selection360.decode(data, hd_aoapara);
}

bool s_aoaView::aoa_analysOldPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara) {
    const aoa::OldLine line = aoa::parseOldLine(data, hd_aoapara);
    switch (line.kind) {
    case aoa::OldLine::Measurement:
        return true;
    case aoa::OldLine::TagDeleted:
        // The tag stays; only the queued deletion is answered.
        commandQueue()->settle("DELTAG");
        return false;
    case aoa::OldLine::TagAdded:
        for (const aoa::OldLine::Tag& tag : line.tags)
            aoa_InsertTag(tag.addr64, tag.addr16, true);
        commandQueue()->settle("ADDTAG");
        return false;
    case aoa::OldLine::NewTag:
    case aoa::OldLine::DList:
    case aoa::OldLine::KList:
        for (const aoa::OldLine::Tag& tag : line.tags)
            aoa_InsertTag(tag.addr64, tag.join ? tag.addr16 : 0, tag.join);
        return false;
    case aoa::OldLine::Nothing:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Replies and the map label
// ---------------------------------------------------------------------------

AoaAnchorPage s_aoaView::anchorReplyPage() const {
    if (m_newVersion)
        return AoaView::anchorReplyPage();
    AoaAnchorPage page;
    page.network = ui->lineEdit_17;
    page.format = ui->comboBox_12;
    page.anchorId = ui->spinBox_14;
    // The old anchor reports no bound-tag count; slot period and filter coefficient have no
    // fields of their own on its page and land in the new page's.
    page.slotPeriod = ui->spinBox_7;
    page.filterCoefficient = ui->spinBox_8;
    page.hardwareFilter = ui->checkBox_21;
    page.filterFromConfig = true;
    page.rangeCorrection = ui->lineEdit_27;
    page.angleCorrection = ui->lineEdit_26;
    page.softwareVersion = ui->lineEdit_8;
    page.hardwareVersion = ui->lineEdit_9;
    return page;
}

ReplyUse s_aoaView::otherReply(const char* command, uint8_t cmd_type) {
    if (cmd_type != Cmd_Type_cloud_cfg)
        return ReplyUse::Ignored;
    if (!replyStartsWith(command, "em_getver"))
        return wordInAnotherCase(command, {"em_getver"});
    applyVersions(command, ui->lineEdit_35, ui->lineEdit_36);
    return ReplyUse::Filled;
}

QString s_aoaView::tagLabelText(const aoa_Tag_t& tag) const {
    const hd_aoapara_t& hd = tag.hd_aoapara;
    // The chosen unit, the sequence, both angles and the distance belong to a measurement of
    // the 360° units; any other measurement has none of them (its label would read zeros in
    // place of the tag's name), so its label shows the tag's name.
    if (!aoa::isUnitMeasurement(hd))
        return tag.eg_aoapara.tagName;
    const auto& view = hd.test360.view;
    return uiText("AoaView", "基站Idx:%1, 序号:%2, 原始角度:%3, 滤波角度:%4, 距离:%5")
        .arg(view.lastAnchIdx)
        .arg(hd.hw.seq, 3, 10, QChar('0'))
        .arg(view.lastRawAngle, 3, 10, QChar('0'))
        .arg(view.lastFilterAngle, 3, 10, QChar('0'))
        .arg(QString::number(view.lastRange / 100.0, 'f', 2));
}
