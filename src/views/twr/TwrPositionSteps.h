// The steps of the position pipeline under the names both TWR views answer to, each handing on
// to the view's pipeline, which holds the per-tag filters and solvers.
#pragma once

#include "TwrPipeline.h"

class TwrPositionSteps {
public:
    // `para` and `anchorsChanged` are the view's own fields; they are only stored here.
    TwrPositionSteps(TwrLayout layout, TwrViewPara* para, bool* anchorsChanged);

    bool twr_analysNewPositionData(const CommunicationData_t& data, hd_twrpara_t* hd_twrpara);
    void twr_filterDistData(hd_twrpara_t* hd_twrpara);
    void twr_calculateCoordData(hd_twrpara_t* hd_twrpara);
    bool twr_LSPositionData(uint16_t tagid, uint16_t mask, int* range, int dimen, vec3d_t* pos);
    bool twr_TSDOAPosionData(uint16_t tagid, uint16_t mask, int* range, int dimen, vec3d_t* pos);
    int statistics(uint16_t mask);
    void CalCoord_SmoothFilter_arithmetic(smoothFilter_t* filter, double* x, double* y, double* z);

    TwrPipeline m_pipeline;
};
