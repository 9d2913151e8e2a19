/*
 * Runs the per-slot scalar Kalman step over a record's ranges. twrFilterRanges picks the slots
 * that step and seeds each slot from its first range. It then writes each estimate into
 * sw.kalmanrange through twrKalmanStep, which keeps the estimate and its variance in the caller's
 * state.
 */
#include "TwrRangeFilter.h"

#include <cmath>
#include <limits>

namespace {

// The estimate as the record's integer millimetres; a value outside int is held at its end.
int toMillimetres(float v) {
    // NaN has no integer value, so it becomes 0, which the record reads as no range.
    if (std::isnan(v))
        return 0;
    if (v >= float(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= float(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

int twrKalmanStep(float* x_last, float* p_last, float z, float Q, float R) {
    const float x_mid = *x_last;
    const float p_mid = float(double(*p_last) + double(Q));
    const float kg = float(double(p_mid) / (double(p_mid) + double(R)));
    const float x_now = float(double(x_mid) + double(kg) * (double(z) - double(x_mid)));
    const float p_now = float((1.0 - double(kg)) * double(p_mid));
    *p_last = p_now;
    *x_last = x_now;
    return toMillimetres(x_now);
}

void twrFilterRanges(TwrRangeFilterState* state, hd_twrpara_t* hd, int anchorCount, bool enabled) {
    if (!hd)
        return;
    // anchorCount is held within 0 to TWR_MAX_ANCHORS, so neither loop indexes past the state or
    // record arrays; a negative count gives no slots.
    const int n = anchorCount < 0 ? 0 : (anchorCount > TWR_MAX_ANCHORS ? TWR_MAX_ANCHORS : anchorCount);
    if (!enabled || !state) {
        for (int i = 0; i < n; ++i)
            hd->sw.kalmanrange[i] = hd->hw.range[i];
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int z = hd->hw.range[i];
        if (!((hd->hw.mask >> i) & 1u) || z == 0)
            continue;
        const uint16_t bit = uint16_t(1u << i);
        if (!(state->seeded & bit)) {
            state->x_last[i] = float(z);
            // With variance 0, the first step gives kg = 0.0036 / 0.3036, about 0.012, and returns
            // the seed itself, because z equals x.
            state->p_last[i] = 0.0f;
            state->seeded |= bit;
        }
        hd->sw.kalmanrange[i] = twrKalmanStep(&state->x_last[i], &state->p_last[i], float(z));
    }
}
