#pragma once

// Anchor self-localisation in the plane from the matrix of mutual anchor distances.
// Four coordinates are the reference and stay fixed: x and y of anchor 0, y of anchor 1
// and x of anchor 2 (dis[0..3] in that order); the others are fitted by Gauss-Newton
// least squares over all anchor pairs. d holds numStations x numStations distances row
// by row (metres); only the entries above the diagonal are read.

#include "LSPositioning.h"

// Place of an anchor coordinate (dim 0 = x, 1 = y) among the fitted parameters, -1 when fixed.
int param_index(int station, int dim, int numStations);
// Gaussian elimination with partial pivoting; A and b are left unchanged.
bool solve_linear_system(double* A, double* b, double* x, int n);
// True when the fit converged to finite values; params hold 2 * (numStations - 2) values.
bool gauss_newton_optimize(const double* d, int numStations, double* params, double* dis);
// Writes x and y of numStations anchors on success; coords untouched on failure.
bool uwb_localize(const double* d, int numStations, vec3d_t* coords, double* dis);
