#pragma once

// 3D positioning pipeline: an exponential filter over the ranges, a Levenberg-Marquardt
// fix and a constant-velocity Kalman filter over the fixed positions. The range filter
// and the Kalman state are kept per tag. Coordinates and ranges in metres.

#include <vector>

typedef struct PositioningContext {
    // Filtered ranges, one per anchor of the current layout.
    std::vector<double> filtered_dis;
    int filtered_dis_len = 0;
    // Anchor coordinates the filtered ranges belong to (x, y, z per anchor).
    std::vector<double> bases;
    int is_first_call = 1;
    double x[6] = {};    // position x, y, z, then velocity x, y, z
    double P[6][6] = {}; // state covariance
    double F[6][6] = {}; // transition, rebuilt on every call
    double H[3][6] = {}; // measurement: identity on the position
    double Q[6][6] = {}; // process noise, rebuilt on every call
    double R[3][3] = {}; // measurement noise, rebuilt on every call
} PositioningContext;

// One fix for `tag`. On entry x, y, z hold the start of the fix; on a true return they
// hold the filtered position. False (nothing written, the tag's state unchanged) when the
// anchors do not span a plane (fewer than three, all on one line or at one point), a
// filtered range is not a number, or the fix is not finite. Prints the filtered ranges to standard output.
// GUI thread only: the per-tag states have no lock.
bool positioning_3D(int tag, double bases[][3], double* distances, int num_bases, double* x, double* y, double* z,
                    double alpha, double dt, double* Q, double* R);

void init_context(PositioningContext* ctx, int num_bases);
void uwb_filter(double* current_dist, double alpha, PositioningContext* ctx);
void lm_uwb_positioning_3(double bases[][3], double* distances, int num_bases, double* x0, double* y0, double* z0);
void kalman_filter(double* measured_pos, double dt, double* Qv, double* Rv, PositioningContext* ctx,
                   double* filtered_pos);

void chol_decompose(double** A, int n, int* success);
void forward_substitution(double** L, double* b, double* y, int n);
void backward_substitution(double** L, double* y, double* x, int n);
void matrix_multiply(double** A, double** B, double** C, int m, int n, int p);
void matrix_transpose(double** A, double** AT, int m, int n);
