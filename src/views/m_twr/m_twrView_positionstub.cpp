#include "m_twrView.h"

// Placeholder until the position pipeline lands.
bool m_twrView::twr_analysNewPositionData(CommunicationData_t, hd_twrpara_t*) { return false; }

// Placeholder until the position pipeline lands.
void m_twrView::twr_processPositionData(hd_twrpara_t) {}
