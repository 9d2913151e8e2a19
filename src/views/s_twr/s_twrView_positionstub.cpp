#include "s_twrView.h"

// Placeholder until the position pipeline lands.
bool s_twrView::twr_analysNewPositionData(CommunicationData_t, hd_twrpara_t*) { return false; }

// Placeholder until the position pipeline lands.
bool s_twrView::twr_analysOldPositionData(CommunicationData_t, hd_twrpara_t*) { return false; }

// Placeholder until the position pipeline lands.
void s_twrView::twr_processPositionData(uint64_t, QString, hd_twrpara_t) {}
