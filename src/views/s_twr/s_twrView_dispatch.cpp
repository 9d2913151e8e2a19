// The TWR product view's frame dispatch and reply matching.
#include "s_twrView.h"

#include <QDebug>

#include <cstring>

#include "CmdQueue.h"
#include "ViewSupport.h"

const char* const s_twrView::s_twr_cmd[25] = {
    "HELP",        "SAVE",        "GETVER",      "RESTART",     "RESTORE",     "SETCFG",      "GETCFG",
    "SETCOORD",    "GETCOORD A0", "GETCOORD A1", "GETCOORD A2", "GETCOORD A3", "GETCOORD A4", "GETCOORD A5",
    "GETCOORD A6", "GETCOORD A7", "SETDEV",      "GETDEV",      "SETTAG",      "GETTAG",      "GETTYPE",
    "SENDCMD",     "SETMODE",     "GETMODE",     "TEST"};

void s_twrView::twr_analysData(CommunicationData_t data, QString client) { routeFrame(data, client); }

bool s_twrView::twr_analysNewAtData(CommunicationData_t data, char* command) {
    return twrSettleReply(twrFrameReply(data), command, s_twr_cmd, m_cmdQueue) >= 0;
}

bool s_twrView::twr_analysOldAtData(CommunicationData_t data, char* command) {
    return twrSettleReply(twrLineReply(data), command, s_twr_cmd, m_cmdQueue) >= 0;
}

void s_twrView::twr_processAtData(uint64_t, QString, char* command, bool anch_cmd) { parseReply(command, anch_cmd); }

// What the shared road leaves to the view: firmware and anchor-distance frames have been handed
// on already, the frame logged and the UDP anchor noted.
void s_twrView::analysFrame(const CommunicationData_t& data, const QString& client) {
    if (!m_newVersion) {
        if (twrTakeReply(twrLineReply(data), s_twr_cmd, m_cmdQueue,
                         [this](char* command) { return parseReply(command, true); }))
            return;
        // The old binary position frame: its whole header and its whole length, so that a text
        // line that merely starts like it is never read as a position.
        if (data.len == OLD_TWR_FRAME_SIZE && std::memcmp(data.buf, OLD_TWR_FRAME_HEADER, 6) == 0) {
            hd_twrpara_t record{};
            if (twr_analysOldPositionData(data, &record))
                twr_processPositionData(0, client, record);
            return;
        }
        viewsupport::reportInvalidFrame(data, false);
        return;
    }

    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    const uint64_t source = frame_source_addr(frame, data.len);
    switch (type) {
    case Cmd_Type_uwb_position: {
        hd_twrpara_t record{};
        if (twr_analysNewPositionData(data, &record))
            twr_processPositionData(source, client, record);
        return;
    }
    case Cmd_Type_uwb_anccfg:
    case Cmd_Type_uwb_tagcfg:
        // A reply that no keyword matches goes no further.
        twrTakeReply(twrFrameReply(data), s_twr_cmd, m_cmdQueue,
                     [this, type](char* command) { return parseReply(command, type == Cmd_Type_uwb_anccfg); });
        return;
    case Cmd_Type_uwb_transport:
        twrPrintCustomData(data);
        return;
    default:
        viewsupport::reportInvalidFrame(data, true);
        return;
    }
}

bool s_twrView::twr_analysOldPositionData(CommunicationData_t data, hd_twrpara_t* hd_twrpara) {
    return m_pipeline.analysOldPositionData(data, hd_twrpara);
}
