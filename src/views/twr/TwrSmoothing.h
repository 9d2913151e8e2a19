// Position smoothing of the least-squares method: a ring of a tag's last N fixes and, once the
// ring is full, the newest point of a difference-penalty (Whittaker) smoothing of the window,
// with the penalty weight equal to N. Single precision, as the window is small and the result
// is shown on a metre map.
#pragma once

#include <Eigen/Dense>

#include "view_def.h"

// The smoothed window: minimises, per column, the squared distance to `data` plus `lambda`
// times the squared first differences; the same size as `data` (N rows of x, y, z).
Eigen::MatrixXf Filter_Smooth_XYZ(Eigen::MatrixXf data, float lambda);

// Feeds a fix into the tag's ring of window length n and, once the ring has been filled, puts
// the smoothed newest point into x, y, z. n is used as given for storing and smoothing alike,
// so the caller passes the clamped window (1 to 100; 0 or less leaves the fix and the ring as
// they are).
void twrSmoothPosition(smoothFilter_t* filter, int n, double* x, double* y, double* z);
