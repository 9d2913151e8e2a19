#include "m_aoaView.h"

#include <cstring>

#include "AoaPosition.h"
#include "ViewSupport.h"
#include "ui_m_aoaView.h"

const char* const m_aoaView::m_aoa_cmd[19] = {
    "HELP",    "SAVE",      "GETVER",  "RESTART", "RESET",    "RESTORE",    "SETCFG",
    "GETCFG",  "NEWTAG",    "DLIST",   "KLIST",   "TAGADDED", "TAGDELETED", "TEST",
    "GETSLOT", "GETFILTER", "GETTYPE", "GETID",   "GETTAG",
};

m_aoaView::m_aoaView(QWidget* parent)
    : AoaView({titleText(), "aoa",
               ProcessAOA_readData, 0, QString()},
              m_aoa_cmd, 19, QStringLiteral("./config/aoa/BasePara_Config.xml"), parent) {
    setSerialProducts({QStringLiteral("Dask模组:AOA应用")});
}

void m_aoaView::buildForm() {
    ui->setupUi(this);
    bindForm(AoaForm::of(ui.get()));
    setUpFormWindow(ui.get(), serialButtonsOf(ui.get()));
}

// The settings file is written by AoaView's destructor, also when the view was never opened.
m_aoaView::~m_aoaView() = default;

void m_aoaView::analysFrame(const CommunicationData_t& data, const QString&) {
    aoa_analysData(data);
}

void m_aoaView::aoa_analysData(CommunicationData_t data) {
    const uint8_t type = frame_type(reinterpret_cast<const uint8_t*>(data.buf), data.len);
    switch (type) {
    case Cmd_Type_uwb_position:
    case Cmd_Type_aoa_rssi_position: {
        const bool rssi = type == Cmd_Type_aoa_rssi_position;
        hd_aoapara_t hd;
        std::memset(static_cast<void*>(&hd), 0, sizeof hd);
        if (aoa_analysNewPositionData(data, &hd, rssi))
            aoa_processPositionData(hd, rssi);
        break;
    }
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg:
        replyFrame(data, type);
        break;
    case Cmd_Type_aoa_position_dbg:
        break;
    default:
        viewsupport::reportInvalidFrame(data, true);
        break;
    }
}

bool m_aoaView::aoa_analysNewPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara,
                                          bool rssi_judge) {
    if (!hd_aoapara)
        return true;
    const int len = aoa::decodePositionPayload(data, hd_aoapara, rssi_judge);
    // An anchor number past 3 (or an entry cut off the payload) names no anchor entry: the
    // record has no position, the rest of it is shown.
    aoa::position120(hd_aoapara, len, rssi_judge);
    return true;
}
