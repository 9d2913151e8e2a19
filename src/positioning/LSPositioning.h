#pragma once

// Range-based position solvers: closed-form trilateration in the plane and in space,
// a two-circle intersection, gradient-descent and weighted Gauss-Newton least squares.
// Coordinates and ranges in metres, double precision. The functions keep no state,
// allocate nothing and may be called from any thread.

#include "vec3d.h"

#define ZERO 1e-9

typedef struct {
    double x;
    double y;
} cross_point_t;

typedef struct {
    cross_point_t center;
    double r;
} circle_t;

typedef enum {
    CIRCLE_CROSS_NONE = 0,
    CIRCLE_CROSS_ONE = 1,
    CIRCLE_CROSS_TWO = 2,
    CIRCLE_CROSS_INVALID = 255,
} ret_circle_t;

// Largest anchor count of gauss_newton_wls (size of its work arrays).
#define GN_MAX_BASES 16

int double_equals(const double a, const double b);
double distance_sqr(const cross_point_t* a, const cross_point_t* b);
double distance(const cross_point_t* a, const cross_point_t* b);

// Intersection of circles[0] and circles[1]; returns a ret_circle_t value and writes
// points[0] (one point) or points[0] and points[1] (two points).
int Get_Cross_circle(circle_t* circles, cross_point_t* points);
int calculateTagCircle(vec3d_t* report, double x1, double y1, double d1, double x2, double y2, double d2);
bool Get_trilateration_1Dimen(double x1, double y1, double d1, double x2, double y2, double d2, vec3d_t* report);

// True when the three anchors form a proper triangle (distinct, not on one line).
bool is_valid_Anccoord(double x1, double y1, double x2, double y2, double x3, double y3);

// Three anchors in the plane; writes report->x and report->y only. False for a singular layout.
bool Get_trilateration_2Dimen(double x1, double y1, double d1, double x2, double y2, double d2, double x3, double y3,
                              double d3, vec3d_t* report);
// Four anchors in space; writes all of report. False for a singular (coplanar) layout.
bool Get_trilateration_3Dimen(double x1, double y1, double z1, double d1, double x2, double y2, double z2, double d2,
                              double x3, double y3, double z3, double d3, double x4, double y4, double z4, double d4,
                              vec3d_t* report);

double calculate_distance(double x, double y, double z, vec3d_t base);
double error_function(double x, double y, double z, vec3d_t* bases, int basesCnt, double* distances);

// Gradient descent from the start point. True with the outputs written when the
// estimate is finite and the anchors are not all on one line; false leaves them untouched.
bool least_squares(vec3d_t* bases, int basesCnt, double* distances, double x_init, double y_init, double z_init,
                   double* x, double* y, double* z);
bool Get_2Dimen_leastsquare_method(vec3d_t* bases, int basesCnt, double* distances, vec3d_t tag_init,
                                   vec3d_t* report);

// Weighted Gauss-Newton from the start point; at most GN_MAX_BASES anchors.
// True on convergence with the outputs written; false leaves them untouched.
bool gauss_newton_wls(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, double x_init,
                      double y_init, double z_init, double* x, double* y, double* z);
bool Get_3Dimen_newton_method(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, vec3d_t tag_init,
                              vec3d_t* report);

// The same fix in the plane: the anchors' x and y only, the ranges taken as distances in the
// plane. For anchors that all stand at one height, where the height direction of the fix in
// space is singular. At most GN_MAX_BASES anchors whose footprints are not all on one line.
// True on convergence with *x and *y written; false leaves them untouched.
bool gauss_newton_wls_2d(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, double x_init,
                         double y_init, double* x, double* y);
// Writes report->x and report->y only.
bool Get_2Dimen_newton_method(vec3d_t* bases, int basesCnt, double* distances, double* std_noises,
                              vec3d_t tag_init, vec3d_t* report);

// True when the anchors span at least a plane: not all coincident and not all on one
// straight line (relative to the layout's size). Used by the iterative solvers.
bool anchors_span_plane(const double* xyz, int stride, int count);
