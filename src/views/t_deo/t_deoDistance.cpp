// The DEO view's frames and what they show: dispatch by frame type, the two position reports
// into the device records, the distance circles and the device table, and the map page's and
// display settings' buttons.
#include "t_deoView.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>

#include "DeoFrames.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "UiLanguage.h"
#include "ui_t_deoView.h"

void t_deoView::deo_analysData(CommunicationData_t data) {
    // The old protocol decodes nothing; its frames were logged already.
    if (!m_newVersion)
        return;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    switch (type) {
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg: {
        static LineLimiter replies("recv Cmd_Type_cfg");
        if (replies.admit())
            qDebug() << "recv Cmd_Type_cfg";
        takeReply(viewsupport::frameReplyText(data), type == Cmd_Type_uwb_anccfg);
        break;
    }
    case Cmd_Type_uwb_position: {
        hd_deopara_t hd;
        if (deo_analysNewPositionData(data, &hd))
            deo_processPositionData(hd);
        break;
    }
    case Cmd_Type_deo_position_high: {
        hd_deopara_t hd;
        if (deo_analysHighPositionData(data, &hd))
            deo_processPositionData(hd);
        break;
    }
    case Cmd_Type_uwb_Firmware_update:
        viewsupport::forwardFirmwareFrame(data);
        break;
    default:
        viewsupport::reportInvalidFrame(data, true);
        break;
    }
}

bool t_deoView::deo_analysNewPositionData(CommunicationData_t data, hd_deopara_t* hd_deopara) {
    if (!m_newVersion || !hd_deopara)
        return false;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    deo_decodePosition(frame_payload(frame), frame_payload_len(frame, data.len), hd_deopara);
    return true;
}

bool t_deoView::deo_analysHighPositionData(CommunicationData_t data, hd_deopara_t* hd_deopara) {
    if (!m_newVersion || !hd_deopara)
        return false;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const deo_hposition_t pos = deo_hposition_decode(frame_payload(frame), frame_payload_len(frame, data.len));
    // The line is data, never a format. It is built only while the copy log takes lines: 20
    // entries at every high-rate frame would otherwise be made to be thrown away.
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && client->log2log_flag)
        client->_dbg_log2logPrintf("%s", deo_highRateLine(pos).toUtf8().constData());
    deo_decodeHighPosition(pos, hd_deopara);
    return true;
}

bool t_deoView::deo_analysOldAtData(CommunicationData_t, char*) {
    return false;
}

bool t_deoView::deo_analysOldPositionData(CommunicationData_t, hd_deopara_t*) {
    return false;
}

int t_deoView::tarBarConsole_InsertTagTable(deo_Tag_t* tag) {
    return m_map.insertPeerRow(tag->eg_deopara.tagName, &tag->vw_deopara.tagLabel);
}

QVector<distance::PeerItems> t_deoView::peerItems() const {
    QVector<distance::PeerItems> items;
    items.reserve(m_deo_para.tag_para.size());
    for (const deo_Tag_t* tag : m_deo_para.tag_para)
        items.append({tag->vw_deopara.tagLabel, tag->vw_deopara.tagDistEllipse});
    return items;
}

void t_deoView::deo_processPositionData(hd_deopara_t hd_deopara) {
    for (int i = 0; i < DEO_MAX_SLOTS; ++i) {
        const unsigned short key = static_cast<unsigned short>(i);
        deo_Tag_t* tag = m_deo_para.tag_para.value(key, nullptr);
        if (!tag) {
            tag = new deo_Tag_t;
            m_deo_para.tag_para.insert(key, tag);
            tag->eg_deopara.is_Show = true;
            tag->eg_deopara.tagName = uiText("DistanceMap", "设备%1").arg(i);
            tag->eg_deopara.ridx = tarBarConsole_InsertTagTable(tag);
        }
        const hd_deopara_t::tof_t& slot = hd_deopara.tof_Ax[i];
        // Distance 0: no report for the slot; its row, name and circle stay as they are.
        if (slot.distance == 0.0f)
            continue;
        distance::PeerReport report;
        report.distance = slot.distance;
        report.devType = slot.dev_type;
        report.devMode = slot.dev_mode;
        report.battery = slot.battery_val;
        report.chargeState = slot.charge_state;
        m_map.showPeer(tag->eg_deopara.ridx, tag->vw_deopara.tagLabel, tag->vw_deopara.tagDistEllipse, report);
    }
}

void t_deoView::on_pushButton_showRect_clicked() {
    m_map.showRectClicked();
}

void t_deoView::on_pushButton_clearTrack_clicked() {
    m_map.clearTrackClicked(peerItems());
    m_busy = false;
}

// The three display buttons each show their confirmation message first.
void t_deoView::on_pushButton_coord_clicked() {
    m_map.coordClicked();
}

void t_deoView::on_pushButton_show_clicked() {
    m_map.showClicked(peerItems());
}

void t_deoView::on_pushButton_grid_clicked() {
    m_map.gridClicked();
}

// A click on the table looks its row's device up and changes nothing.
void t_deoView::on_tarBarConsole_tagTable_Clicked(int row, int column) {
    Q_UNUSED(column);
    const QTableWidgetItem* item = ui->tableWidget_tagTable->item(row, distance::ColumnID);
    if (!item)
        return;
    bool ok = false;
    const unsigned short key = static_cast<unsigned short>(item->text().toUInt(&ok, 16));
    const deo_Tag_t* tag = ok ? m_deo_para.tag_para.value(key, nullptr) : nullptr;
    Q_UNUSED(tag);
}
