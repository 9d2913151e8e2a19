/*
 * Each step of the position pipeline, under the names the TWR views call, passes its arguments to
 * the one TwrPipeline held in m_pipeline, so the per-tag filter and solver state lives there and
 * these methods keep none of their own.
 */
#include "TwrPositionSteps.h"


TwrPositionSteps::TwrPositionSteps(TwrLayout layout, TwrViewPara* para, bool* anchorsChanged)
    : m_pipeline(twrPipelineLayout(layout), para, anchorsChanged) {}

bool TwrPositionSteps::twr_analysNewPositionData(const CommunicationData_t& data, hd_twrpara_t* hd_twrpara) {
    return m_pipeline.analysNewPositionData(data, hd_twrpara);
}

void TwrPositionSteps::twr_filterDistData(hd_twrpara_t* hd_twrpara) { m_pipeline.filterDistData(hd_twrpara); }

void TwrPositionSteps::twr_calculateCoordData(hd_twrpara_t* hd_twrpara) { m_pipeline.calculateCoordData(hd_twrpara); }

// The tag id is dropped here, because the pipeline's least-squares solve takes only the mask, the
// ranges and the dimension.
bool TwrPositionSteps::twr_LSPositionData(uint16_t, uint16_t mask, int* range, int dimen, vec3d_t* pos) {
    return m_pipeline.LSPositionData(mask, range, dimen, pos);
}

bool TwrPositionSteps::twr_TSDOAPosionData(uint16_t tagid, uint16_t mask, int* range, int dimen, vec3d_t* pos) {
    return m_pipeline.TSDOAPosionData(tagid, mask, range, dimen, pos);
}

int TwrPositionSteps::statistics(uint16_t mask) { return twrStatistics(mask); }

void TwrPositionSteps::CalCoord_SmoothFilter_arithmetic(smoothFilter_t* filter, double* x, double* y, double* z) {
    m_pipeline.smoothFilter(filter, x, y, z);
}
