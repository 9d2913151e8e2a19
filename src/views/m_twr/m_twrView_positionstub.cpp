#include "m_twrView.h"

// Placeholder until the position pipeline lands.
void m_twrView::twr_processPositionData(hd_twrpara_t) {}
