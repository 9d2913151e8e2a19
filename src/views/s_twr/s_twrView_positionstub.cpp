#include "s_twrView.h"

bool s_twrView::twr_analysOldPositionData(CommunicationData_t data, hd_twrpara_t* hd_twrpara) {
    return m_pipeline.analysOldPositionData(data, hd_twrpara);
}

// Placeholder until the position pipeline lands.
void s_twrView::twr_processPositionData(uint64_t, QString, hd_twrpara_t) {}
