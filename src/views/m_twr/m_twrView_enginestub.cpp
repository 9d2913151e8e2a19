#include "m_twrView.h"

// Placeholder until the engine and 3D page land.
void m_twrView::twr_fillJsonData(hd_twrpara_t, QString, QString) {}
void m_twrView::tabBar3DAncUpdate(bool) {}
void m_twrView::tabBar3DTagUpdate(uint16_t, vec3d_t) {}
