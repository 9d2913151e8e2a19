// The distance filter of the TWR views: one scalar Kalman filter per tag and anchor, a random
// walk whose variance grows by Q at every record, in single precision.
//
// A slot starts from its tag's first range to that anchor (not from 0, which would make a new
// tag's ranges climb from nothing over tens of frames); a range of 0 means "no range" and
// leaves the slot as it is, like a cleared mask bit.
#pragma once

#include <cstdint>

#include "view_def.h"

// Noise of the filter, the same for every slot.
constexpr float TWR_FILTER_Q = 0.0036f;
constexpr float TWR_FILTER_R = 0.3f;

// One step of a slot's filter: predicts, weighs the measurement z (millimetres) in and stores
// the new estimate and variance; returns the estimate truncated toward zero. Every value is
// rounded to single precision as soon as it is computed.
int twrKalmanStep(float* x_last, float* p_last, float z, float Q = TWR_FILTER_Q, float R = TWR_FILTER_R);

// The filter state of one tag, one slot per anchor.
struct TwrRangeFilterState {
    float x_last[TWR_MAX_ANCHORS] = {}; // last estimate, millimetres
    float p_last[TWR_MAX_ANCHORS] = {}; // last error variance
    uint16_t seeded = 0;                // bit i: slot i has had its first range
};

// Fills sw.kalmanrange of the record from hw.range for anchors 0 to anchorCount - 1 (at most 16).
// On: every slot whose mask bit is set and whose range is not 0 takes one step; the other
// entries keep what the record held. Off: the entries are copies of the ranges, mask or not,
// and no state changes. A null state (a tag the view keeps no filter for) is treated as off.
void twrFilterRanges(TwrRangeFilterState* state, hd_twrpara_t* hd, int anchorCount, bool enabled);
