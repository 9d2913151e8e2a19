#include "t_deoView.h"

#include "Loc_CoreLayor.h"
#include "Loc_client.h"

t_deoView::t_deoView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[DEOv3.6.3]"), "deo", ProcessDEO_readData,
                   ProtocolFromSettings | NewProtocolDecoder,
                   QStringLiteral("./config/deo/BasePara_Config.xml"), BaseParaLayout::Distance},
                  parent) {
    setUpThinWindow();
}

void t_deoView::analysFrame(const CommunicationData_t& data, const QString& client) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    if (m_newVersion && frame_type(frame, data.len) == Cmd_Type_deo_position_high) {
        deo_analysHighPositionData(data);
        return;
    }
    ProductView::analysFrame(data, client);
}

void t_deoView::deo_analysHighPositionData(const CommunicationData_t& data) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int payloadLen = frame_payload_len(frame, data.len);
    const deo_hposition_t pos = deo_hposition_decode(frame_payload(frame), payloadLen);
    QString line = QStringLiteral("Online Cnt:%1, timer:%2, sn:%3, addr:,%4 ")
                       .arg(pos.onlineCnt)
                       .arg(pos.timer)
                       .arg(pos.sn)
                       .arg(pos.addr16);
    for (const deo_htof_t& tof : pos.tof_Ax)
        line += QStringLiteral("id:%1,%2 ").arg(deo_dev2_para_decode(tof.dev_para).dev_id).arg(tof.distance);
    // The line is data, never a format.
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_log2logPrintf("%s", line.toUtf8().constData());
}
