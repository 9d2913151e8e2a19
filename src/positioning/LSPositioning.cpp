/*
 * Finds a tag's position from anchor coordinates and measured ranges by several routes: the
 * crossing of two range circles, linear solutions for three anchors in the plane and four in
 * space, and iterative fits for any number of anchors (fixed-step gradient descent, and weighted
 * Gauss–Newton in 3D and 2D). The iterative fits first call span_plane to reject anchors that all
 * lie on one line; the closed-form solvers instead compare a determinant with the product of its
 * row lengths. Each solver reports success by its return value, counts a non-finite result as a
 * failure, and writes its output only on success.
 */
#include "LSPositioning.h"

#include <QDebug>

#include <cmath>

namespace {

// Relative size below which a determinant counts as singular: the sine of the
// angle between the rows (2 x 2) or the normalised volume they span (3 x 3).
const double kSingularRel = 1e-9;
// Anchors closer to one line than this fraction of the layout's size count as collinear.
const double kCollinearRel = 1e-6;

// Lets the solvers reject a result that overflowed or came from dividing by a zero determinant,
// instead of handing it out as a position.
bool finite3(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// A square root whose argument may have come out slightly negative by rounding:
// tiny negatives (within tol) count as zero; anything below that is a real miss.
bool rounded_sqrt(double v, double tol, double* out) {
    // Written as !(v >= -tol) so that a NaN argument fails too; v < -tol would let NaN through.
    if (!(v >= -tol))
        return false;
    *out = v > 0.0 ? std::sqrt(v) : 0.0;
    return true;
}

// Takes its points through a callback, so strided arrays and vec3d_t lists share one test. It
// finds the centroid c and the point farthest from it, which gives the direction u. The points
// span a plane once any of them lies off the line c + t·u by more than kCollinearRel times that
// farthest distance. Example: (0,0,0), (1,0,0), (2,0,0) have centroid (1,0,0) and u along x. Every
// offset is 0, so the result is false.
template <typename Get> bool span_plane(Get get, int count) {
    // Fewer than three points never span a plane. This check also keeps a count of zero away from
    // the division by count below.
    if (count < 3)
        return false;
    double c[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        double p[3];
        get(i, p);
        for (int k = 0; k < 3; ++k)
            c[k] += p[k];
    }
    for (double& v : c)
        v /= count;
    double far2 = 0.0, u[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        double p[3];
        get(i, p);
        double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        double n2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // A non-finite coordinate makes n2 infinite or NaN, and the layout is rejected rather than
        // compared.
        if (!std::isfinite(n2))
            return false;
        if (n2 > far2) {
            far2 = n2;
            u[0] = d[0];
            u[1] = d[1];
            u[2] = d[2];
        }
    }
    // Every point sits on the centroid, so the points coincide and no direction exists.
    if (far2 <= 0.0)
        return false;
    const double scale = std::sqrt(far2);
    for (double& v : u)
        v /= scale;
    for (int i = 0; i < count; ++i) {
        double p[3];
        get(i, p);
        double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double t = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        const double px = d[0] - t * u[0], py = d[1] - t * u[1], pz = d[2] - t * u[2];
        // The threshold scales with the layout's size, so millimetre and kilometre layouts get the
        // same verdict.
        if (std::sqrt(px * px + py * py + pz * pz) > kCollinearRel * scale)
            return true;
    }
    return false;
}

} // namespace

// Point i's x, y and z are xyz[i·stride] and the two doubles after it. A stride below 3 would make
// the points overlap, so it is rejected.
bool anchors_span_plane(const double* xyz, int stride, int count) {
    if (!xyz || stride < 3)
        return false;
    return span_plane(
        [&](int i, double* p) {
            p[0] = xyz[i * stride];
            p[1] = xyz[i * stride + 1];
            p[2] = xyz[i * stride + 2];
        },
        count);
}

// With `footprints` the anchors' x and y only: their footprints span the plane, not all on one
// line.
static bool bases_span_plane(const vec3d_t* bases, int count, bool footprints = false) {
    // A null list counts as not spanning, so the solvers that call this fail instead of reading
    // it.
    if (!bases)
        return false;
    return span_plane(
        [&](int i, double* p) {
            p[0] = bases[i].x;
            p[1] = bases[i].y;
            p[2] = footprints ? 0.0 : bases[i].z;
        },
        count);
}

// Uses the absolute tolerance ZERO whatever the size of the values, and returns an int, 1 or 0.
int double_equals(const double a, const double b) { return std::fabs(a - b) < ZERO ? 1 : 0; }

double distance_sqr(const cross_point_t* a, const cross_point_t* b) {
    return (a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y);
}

double distance(const cross_point_t* a, const cross_point_t* b) { return std::sqrt(distance_sqr(a, b)); }

// Expects two circles and room for two points. It returns CIRCLE_CROSS_INVALID for identical
// circles, NONE where the circles miss or one lies inside the other, ONE where they touch and TWO
// otherwise. points is written only for ONE and TWO.
int Get_Cross_circle(circle_t* circles, cross_point_t* points) {
    const double x0 = circles[0].center.x, y0 = circles[0].center.y, r0 = circles[0].r;
    const double x1 = circles[1].center.x, y1 = circles[1].center.y, r1 = circles[1].r;

    if (double_equals(x0, x1) && double_equals(y0, y1) && double_equals(r0, r1))
        return CIRCLE_CROSS_INVALID;

    // Example: centres (0,0) and (4,0), both radii 3. d = 4 lies within [|r0 − r1|, r0 + r1] = [0,
    // 6], so the circles cross.
    const double d = distance(&circles[0].center, &circles[1].center);
    if (d > r0 + r1 || d < std::fabs(r0 - r1))
        return CIRCLE_CROSS_NONE;

    // Points of circle 0 are taken as (x0 + r0·cosθ, y0 + r0·sinθ). Putting them into circle 1's
    // equation gives a·cosθ + b·sinθ = c, and squaring away sinθ leaves p·cos²θ + q·cosθ + (c² −
    // b²) = 0.
    const double a = 2.0 * r0 * (x0 - x1);
    const double b = 2.0 * r0 * (y0 - y1);
    const double c = r1 * r1 - r0 * r0 - distance_sqr(&circles[0].center, &circles[1].center);
    const double p = a * a + b * b;
    const double q = -2.0 * a * c;
    // Rounding can push 1 - cos^2 (and the discriminant below) a hair under zero for
    // touching circles or centres at the same height; those are zero, not a miss.
    const double sinTol = 1e-9;

    // Touching circles give a double root, cosθ = −q/(2p), so the single point is taken without
    // the discriminant.
    if (double_equals(d, r0 + r1) || double_equals(d, std::fabs(r0 - r1))) {
        const double cosv = (-q / p) / 2.0;
        double sinv;
        if (!rounded_sqrt(1.0 - cosv * cosv, sinTol, &sinv))
            return CIRCLE_CROSS_NONE;
        // Squaring lost the sign of sinθ: the upper point is tried first, and the lower one is
        // used when the upper point is not on circle 1 within ZERO.
        cross_point_t pt = {x0 + cosv * r0, y0 + sinv * r0};
        if (!double_equals(distance_sqr(&pt, &circles[1].center), r1 * r1))
            pt.y = y0 - sinv * r0;
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            return CIRCLE_CROSS_NONE;
        points[0] = pt;
        return CIRCLE_CROSS_ONE;
    }

    const double s = q * q - 4.0 * p * (c * c - b * b);
    double rs;
    // The tolerance is scaled by the size of the terms the discriminant subtracts, so a
    // cancellation at rounding level counts as zero rather than as a miss.
    if (!rounded_sqrt(s, 1e-9 * (q * q + 4.0 * p * (c * c + b * b)), &rs))
        return CIRCLE_CROSS_NONE;
    const double cos0 = (rs - q) / p / 2.0;
    const double cos1 = (-rs - q) / p / 2.0;
    double sin0, sin1;
    if (!rounded_sqrt(1.0 - cos0 * cos0, sinTol, &sin0) || !rounded_sqrt(1.0 - cos1 * cos1, sinTol, &sin1))
        return CIRCLE_CROSS_NONE;
    cross_point_t pt[2] = {{x0 + cos0 * r0, y0 + sin0 * r0}, {x0 + cos1 * r0, y0 + sin1 * r0}};
    if (!double_equals(distance_sqr(&pt[0], &circles[1].center), r1 * r1))
        pt[0].y = y0 - sin0 * r0;
    if (!double_equals(distance_sqr(&pt[1], &circles[1].center), r1 * r1))
        pt[1].y = y0 - sin1 * r0;
    // Traced for centres (0,0) and (4,0) with radii 3: a = −24, b = 0, c = −16, p = 576, q = −768
    // and s = 0. Both roots give cosθ = 2/3, and both points come out as (2, 2.236). The branch
    // then mirrors the second point to (2, −2.236).
    if (double_equals(pt[0].y, pt[1].y) && double_equals(pt[0].x, pt[1].x)) {
        // Centres at the same height: both roots give the same x; the second point is
        // the mirror image across the line through the centres (y = y0).
        if (pt[0].y > y0)
            pt[1].y = 2.0 * y0 - pt[1].y;
        else
            pt[0].y = 2.0 * y0 - pt[0].y;
    }
    if (!std::isfinite(pt[0].x) || !std::isfinite(pt[0].y) || !std::isfinite(pt[1].x) || !std::isfinite(pt[1].y))
        return CIRCLE_CROSS_NONE;
    points[0] = pt[0];
    points[1] = pt[1];
    return CIRCLE_CROSS_TWO;
}

// Reduces the crossings to one position at z = 0: the touching point, or the midpoint of the two
// crossings. Where the anchors share an x (or a y) exactly, that coordinate is copied from the
// anchor. Example: anchors (0,0) and (4,0) with ranges 3 give crossings (2, ±2.236) and the report
// (2, 0). *report is written only for ONE or TWO.
int calculateTagCircle(vec3d_t* report, double x1, double y1, double d1, double x2, double y2, double d2) {
    circle_t circles[2] = {{{x1, y1}, d1}, {{x2, y2}, d2}};
    cross_point_t points[2] = {{0, 0}, {0, 0}};
    const int ret = Get_Cross_circle(circles, points);
    if (ret == CIRCLE_CROSS_ONE) {
        if (x2 == x1)
            *report = vec3d_t{x1, points[0].y, 0.0};
        else if (y2 == y1)
            *report = vec3d_t{points[0].x, y1, 0.0};
        else
            *report = vec3d_t{points[0].x, points[0].y, 0.0};
    } else if (ret == CIRCLE_CROSS_TWO) {
        const double mx = (points[0].x + points[1].x) / 2.0;
        const double my = (points[0].y + points[1].y) / 2.0;
        if (x2 == x1)
            *report = vec3d_t{x1, my, 0.0};
        else if (y2 == y1)
            *report = vec3d_t{mx, y1, 0.0};
        else
            *report = vec3d_t{mx, my, 0.0};
    }
    return ret;
}

// True for one or two crossings, and only then does report hold calculateTagCircle's point.
bool Get_trilateration_1Dimen(double x1, double y1, double d1, double x2, double y2, double d2, vec3d_t* report) {
    const int ret = calculateTagCircle(report, x1, y1, d1, x2, y2, d2);
    return ret == CIRCLE_CROSS_ONE || ret == CIRCLE_CROSS_TWO;
}

// Example: (0,0), (1,0), (2,0) have sides 1, 1 and 2, and 2 is not below 2·(1 − 1e-6), so the
// result is false. (0,0), (3,0), (0,4) have longest side 5 < 7·(1 − 1e-6), so the result is true.
bool is_valid_Anccoord(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double dist12 = std::hypot(x1 - x2, y1 - y2);
    const double dist13 = std::hypot(x1 - x3, y1 - y3);
    const double dist23 = std::hypot(x2 - x3, y2 - y3);
    if (!std::isfinite(dist12) || !std::isfinite(dist13) || !std::isfinite(dist23))
        return false;
    // A side shorter than ZERO means two anchors coincide, which makes no triangle.
    if (dist12 < ZERO || dist13 < ZERO || dist23 < ZERO)
        return false;
    // A proper triangle: the longest side is clearly shorter than the other two together.
    const double longest = std::fmax(dist12, std::fmax(dist13, dist23));
    const double sum = dist12 + dist13 + dist23;
    return longest < (sum - longest) * (1.0 - kCollinearRel);
}

// Subtracting anchor 3's circle from those of anchors 1 and 2 cancels the squared unknowns and
// leaves two linear equations a·x + b·y = r, solved by Cramer's rule. Example: anchors (0,0),
// (4,0), (0,4) with ranges √2, √10, √10 give a1 = 0, b1 = −8, r1 = −8, a2 = 8, b2 = −8, r2 = 0 and
// det = 64. The result is x = 64/64 = 1 and y = 64/64 = 1. Only report's x and y are written.
bool Get_trilateration_2Dimen(double x1, double y1, double d1, double x2, double y2, double d2, double x3, double y3,
                              double d3, vec3d_t* report) {
    const double a1 = 2.0 * (x1 - x3), b1 = 2.0 * (y1 - y3);
    const double r1 = x1 * x1 - x3 * x3 + y1 * y1 - y3 * y3 + d3 * d3 - d1 * d1;
    const double a2 = 2.0 * (x2 - x3), b2 = 2.0 * (y2 - y3);
    const double r2 = x2 * x2 - x3 * x3 + y2 * y2 - y3 * y3 + d3 * d3 - d2 * d2;
    // |det| is compared with the product of the row lengths, which is the sine of the angle
    // between the rows, so scaling every coordinate keeps the verdict. A NaN determinant fails the
    // negated test.
    const double det = a1 * b2 - a2 * b1;
    // Nearly parallel rows (anchors nearly on one line) turn rounding into kilometres.
    if (!(std::fabs(det) > kSingularRel * std::hypot(a1, b1) * std::hypot(a2, b2)))
        return false;
    const double x = (r1 * b2 - r2 * b1) / det;
    const double y = (r2 * a1 - r1 * a2) / det;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    report->x = x;
    report->y = y;
    return true;
}

// Solves the three plane equations by the adjugate: C holds the cofactors, det is expanded along
// the first row, and each coordinate is a cofactor column dotted with r, divided by det.
bool Get_trilateration_3Dimen(double x1, double y1, double z1, double d1, double x2, double y2, double z2, double d2,
                              double x3, double y3, double z3, double d3, double x4, double y4, double z4, double d4,
                              vec3d_t* report) {
    // Subtracting anchor 4's sphere from the other three leaves A * p = r, one plane per row.
    const double a1 = 2.0 * (x1 - x4), b1 = 2.0 * (y1 - y4), c1 = 2.0 * (z1 - z4);
    const double a2 = 2.0 * (x2 - x4), b2 = 2.0 * (y2 - y4), c2 = 2.0 * (z2 - z4);
    const double a3 = 2.0 * (x3 - x4), b3 = 2.0 * (y3 - y4), c3 = 2.0 * (z3 - z4);
    const double r1 = d4 * d4 - d1 * d1 + x1 * x1 - x4 * x4 + y1 * y1 - y4 * y4 + z1 * z1 - z4 * z4;
    const double r2 = d4 * d4 - d2 * d2 + x2 * x2 - x4 * x4 + y2 * y2 - y4 * y4 + z2 * z2 - z4 * z4;
    const double r3 = d4 * d4 - d3 * d3 + x3 * x3 - x4 * x4 + y3 * y3 - y4 * y4 + z3 * z3 - z4 * z4;

    const double C11 = b2 * c3 - b3 * c2, C12 = -(a2 * c3 - a3 * c2), C13 = a2 * b3 - a3 * b2;
    const double C21 = -(b1 * c3 - b3 * c1), C22 = a1 * c3 - a3 * c1, C23 = -(a1 * b3 - a3 * b1);
    const double C31 = b1 * c2 - b2 * c1, C32 = -(a1 * c2 - a2 * c1), C33 = a1 * b2 - a2 * b1;
    const double det = a1 * C11 + b1 * C12 + c1 * C13;
    // The row lengths normalise the test: |det|/(n1·n2·n3) is 1 for perpendicular rows and falls
    // towards 0 as the rows become coplanar.
    const double n1 = std::sqrt(a1 * a1 + b1 * b1 + c1 * c1);
    const double n2 = std::sqrt(a2 * a2 + b2 * b2 + c2 * c2);
    const double n3 = std::sqrt(a3 * a3 + b3 * b3 + c3 * c3);
    // Coplanar (or nearly coplanar) anchors: the normalised volume is at rounding level.
    if (!(std::fabs(det) > kSingularRel * n1 * n2 * n3))
        return false;
    const double x = (C11 * r1 + C21 * r2 + C31 * r3) / det;
    const double y = (C12 * r1 + C22 * r2 + C32 * r3) / det;
    const double z = (C13 * r1 + C23 * r2 + C33 * r3) / det;
    if (!finite3(x, y, z))
        return false;
    report->x = x;
    report->y = y;
    report->z = z;
    return true;
}

double calculate_distance(double x, double y, double z, vec3d_t base) {
    return std::sqrt((x - base.x) * (x - base.x) + (y - base.y) * (y - base.y) + (z - base.z) * (z - base.z));
}

// The sum of squared range residuals at (x, y, z); least_squares descends its gradient.
double error_function(double x, double y, double z, vec3d_t* bases, int basesCnt, double* distances) {
    double sum = 0.0;
    for (int i = 0; i < basesCnt; ++i) {
        const double e = calculate_distance(x, y, z, bases[i]) - distances[i];
        sum += e * e;
    }
    return sum;
}

// Fixed-step gradient descent (step 0.1) from the given guess, for at most 1000 steps. It returns
// the last estimate as success even without reaching the 1e-6 gradient, and fails only for anchors
// that do not span a plane or for a non-finite estimate. Example: one anchor on the x axis 1 m
// nearer than the estimate's range excess gives gx = 2·1·1 = 2, and the estimate moves 0.2 m
// towards it.
bool least_squares(vec3d_t* bases, int basesCnt, double* distances, double x_init, double y_init, double z_init,
                   double* x, double* y, double* z) {
    if (!bases_span_plane(bases, basesCnt))
        return false;
    double ex = x_init, ey = y_init, ez = z_init;
    for (int iter = 0; iter < 1000; ++iter) {
        double gx = 0.0, gy = 0.0, gz = 0.0;
        for (int i = 0; i < basesCnt; ++i) {
            const double di = calculate_distance(ex, ey, ez, bases[i]);
            const double ei = di - distances[i];
            // At an anchor the direction to it is undefined, so that anchor is left out of this
            // step's gradient.
            if (di >= 1e-6) {
                gx += (ex - bases[i].x) * 2.0 * ei / di;
                gy += (ey - bases[i].y) * 2.0 * ei / di;
                gz += (ez - bases[i].z) * 2.0 * ei / di;
            }
        }
        // The step is taken before the convergence test, so the estimate returned is one step past
        // the point whose gradient was small.
        ex -= 0.1 * gx;
        ey -= 0.1 * gy;
        ez -= 0.1 * gz;
        if (std::fabs(gx) < 1e-6 && std::fabs(gy) < 1e-6 && std::fabs(gz) < 1e-6) {
            // Logs the iteration count at convergence.
            qDebug() << "梯度" << iter;
            break;
        }
        if (!finite3(ex, ey, ez))
            break;
    }
    // A fixed step can overshoot without bound on tightly clustered anchors.
    if (!finite3(ex, ey, ez))
        return false;
    *x = ex;
    *y = ey;
    *z = ez;
    return true;
}

// Writes report's x, y and z whenever least_squares succeeds.
bool Get_2Dimen_leastsquare_method(vec3d_t* bases, int basesCnt, double* distances, vec3d_t tag_init,
                                   vec3d_t* report) {
    return least_squares(bases, basesCnt, distances, tag_init.x, tag_init.y, tag_init.z, &report->x, &report->y,
                         &report->z);
}

// Weighted Gauss–Newton: each residual di − distance is weighted by 1/σ² from std_noises. Each
// step solves (JᵀWJ)·δ = −JᵀWr with the explicit inverse of the 3 × 3 normal matrix. It succeeds
// only when a step shorter than 1e-6 occurs within 1000 iterations, and only then writes x, y and
// z.
bool gauss_newton_wls(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, double x_init,
                      double y_init, double z_init, double* x, double* y, double* z) {
    // GN_MAX_BASES bounds the fixed-size arrays J, r and W below.
    if (basesCnt < 1 || basesCnt > GN_MAX_BASES)
        return false;
    if (!bases_span_plane(bases, basesCnt))
        return false;
    double ex = x_init, ey = y_init, ez = z_init;
    for (int iter = 0; iter < 1000; ++iter) {
        double J[GN_MAX_BASES][3] = {};
        double r[GN_MAX_BASES] = {};
        double W[GN_MAX_BASES] = {};
        double JWJ[3][3] = {};
        double JWr[3] = {};
        for (int i = 0; i < basesCnt; ++i) {
            const double dx = ex - bases[i].x, dy = ey - bases[i].y, dz = ez - bases[i].z;
            const double di = std::sqrt(dx * dx + dy * dy + dz * dz);
            r[i] = di - distances[i];
            // Jacobian rows are unit vectors from anchor to estimate; at an anchor the row stays
            // zero.
            if (di > 1e-6) {
                J[i][0] = dx / di;
                J[i][1] = dy / di;
                J[i][2] = dz / di;
            }
            W[i] = 1.0 / (std_noises[i] * std_noises[i]);
        }
        // JWJ[j][k] sums J[i][j]·W[i]·J[i][k], and JWr sums the weighted residuals along each
        // Jacobian column.
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < basesCnt; ++i)
                    JWJ[j][k] += J[i][k] * W[i] * J[i][j];
            for (int i = 0; i < basesCnt; ++i)
                JWr[j] += r[i] * W[i] * J[i][j];
        }
        const double a = JWJ[0][0], b = JWJ[0][1], c = JWJ[0][2];
        const double d = JWJ[1][0], e = JWJ[1][1], f = JWJ[1][2];
        const double g = JWJ[2][0], h = JWJ[2][1], k = JWJ[2][2];
        const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
        // The threshold is absolute. Anchors all at one height with an estimate at that height
        // give a zero z column, det 0 and a failure.
        if (!(std::fabs(det) > 1e-6))
            return false;
        const double inv[3][3] = {{(e * k - f * h) / det, -(b * k - c * h) / det, (b * f - c * e) / det},
                                  {-(d * k - f * g) / det, (a * k - c * g) / det, -(a * f - c * d) / det},
                                  {(d * h - e * g) / det, -(a * h - b * g) / det, (a * e - b * d) / det}};
        double delta[3];
        for (int j = 0; j < 3; ++j)
            delta[j] = -(inv[j][0] * JWr[0] + inv[j][1] * JWr[1] + inv[j][2] * JWr[2]);
        ex += delta[0];
        ey += delta[1];
        ez += delta[2];
        if (!finite3(ex, ey, ez))
            return false;
        // Converged once the step is shorter than 1e-6; the estimate after that step is written
        // out.
        if (std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]) < 1e-6) {
            *x = ex;
            *y = ey;
            *z = ez;
            return true;
        }
    }
    return false;
}

// Writes report's x, y and z only when the fit converges.
bool Get_3Dimen_newton_method(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, vec3d_t tag_init,
                              vec3d_t* report) {
    return gauss_newton_wls(bases, basesCnt, distances, std_noises, tag_init.x, tag_init.y, tag_init.z, &report->x,
                            &report->y, &report->z);
}

// The same Gauss–Newton scheme in x and y alone, with the 2 × 2 normal matrix inverted in closed
// form. The anchors' z is ignored in the spanning check (footprints only) and in the distances, so
// the ranges are matched to horizontal distances.
bool gauss_newton_wls_2d(vec3d_t* bases, int basesCnt, double* distances, double* std_noises, double x_init,
                         double y_init, double* x, double* y) {
    if (basesCnt < 1 || basesCnt > GN_MAX_BASES || !distances || !std_noises)
        return false;
    if (!bases_span_plane(bases, basesCnt, true))
        return false;
    double ex = x_init, ey = y_init;
    for (int iter = 0; iter < 1000; ++iter) {
        // Normal matrix [a b; b d] and gradient (g0, g1) of the weighted residuals.
        double a = 0.0, b = 0.0, d = 0.0, g0 = 0.0, g1 = 0.0;
        for (int i = 0; i < basesCnt; ++i) {
            const double dx = ex - bases[i].x, dy = ey - bases[i].y;
            const double di = std::sqrt(dx * dx + dy * dy);
            const double w = 1.0 / (std_noises[i] * std_noises[i]);
            // A zero or NaN σ gives a non-finite weight, and the fit fails at once.
            if (!std::isfinite(w))
                return false;
            // An anchor at the estimate has no direction and adds nothing to this step; the test
            // is written with ! so a NaN distance is skipped too.
            if (!(di > 1e-6))
                continue;
            const double jx = dx / di, jy = dy / di, r = di - distances[i];
            a += jx * w * jx;
            b += jx * w * jy;
            d += jy * w * jy;
            g0 += jx * w * r;
            g1 += jy * w * r;
        }
        const double det = a * d - b * b;
        // det/(a·d) is one minus the squared cosine between the weighted Jacobian columns. It must
        // exceed kSingularRel, so anchors all along one direction from the estimate (b² = a·d), or
        // every anchor skipped (a = d = 0), fail.
        if (!(det > kSingularRel * a * d))
            return false;
        // The step is −[a b; b d]⁻¹·(g0, g1), written out by Cramer's rule.
        const double sx = -(d * g0 - b * g1) / det;
        const double sy = -(a * g1 - b * g0) / det;
        ex += sx;
        ey += sy;
        if (!std::isfinite(ex) || !std::isfinite(ey))
            return false;
        if (std::sqrt(sx * sx + sy * sy) < 1e-6) {
            *x = ex;
            *y = ey;
            return true;
        }
    }
    return false;
}

// Only report's x and y are written, so its z keeps whatever the caller put there.
bool Get_2Dimen_newton_method(vec3d_t* bases, int basesCnt, double* distances, double* std_noises,
                              vec3d_t tag_init, vec3d_t* report) {
    return gauss_newton_wls_2d(bases, basesCnt, distances, std_noises, tag_init.x, tag_init.y, &report->x,
                               &report->y);
}
