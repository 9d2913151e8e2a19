#include "s_twrView.h"

// Placeholder until the engine and 3D page land.
void s_twrView::twr_fillJsonData(hd_twrpara_t, QString, QString) {}
void s_twrView::tabBar3DAncUpdate(bool) {}
void s_twrView::tabBar3DTagUpdate(uint16_t, vec3d_t) {}
