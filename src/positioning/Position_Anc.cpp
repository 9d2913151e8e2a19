/*
 * Places anchors in the plane from their measured mutual distances. uwb_localize builds a start
 * guess from anchor 0's distance row and hands it to gauss_newton_optimize. On each pass the
 * optimizer rebuilds all coordinates from the four reference values in dis and the fitted params
 * (build_coords), forms one residual and one Jacobian row per anchor pair, and solves the normal
 * equations with solve_linear_system. build_coords, param_index and uwb_localize must agree on the
 * params order: anchor 1 x at 0, anchor 2 y at 1, then x and y of anchor k at 2(k-2) and 2(k-2)+1.
 */
#include "Position_Anc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A fit that uses every pass without settling returns false.
const int kMaxIterations = 100;

// The anchor coordinates that the reference values and the parameters give.
void build_coords(int n, const double* params, const double* dis, double* ax, double* ay) {
    ax[0] = dis[0];
    ay[0] = dis[1];
    ax[1] = params[0];
    ay[1] = dis[2];
    ax[2] = dis[3];
    ay[2] = params[1];
    // Example: anchor 3 reads params[2] and params[3], so n anchors need 2(n-2) values.
    for (int k = 3; k < n; ++k) {
        ax[k] = params[2 * (k - 2)];
        ay[k] = params[2 * (k - 2) + 1];
    }
}

} // namespace

// Gives the Jacobian column of a coordinate, or -1 for the four reference coordinates, which get
// no column; e.g. station 4, dim 1 gives 2*2+1 = 5.
int param_index(int station, int dim, int numStations) {
    (void)numStations;
    if (station == 0)
        return -1;
    if (station == 1)
        return dim == 0 ? 0 : -1;
    if (station == 2)
        return dim == 1 ? 1 : -1;
    return 2 * (station - 2) + dim;
}

// Works on copies, so the caller's A and b stay unchanged. x is written only on success. False
// means n < 1, no memory, or a pivot column whose largest magnitude is below 1e-12.
bool solve_linear_system(double* A, double* b, double* x, int n) {
    if (n < 1)
        return false;
    const size_t sn = static_cast<size_t>(n);
    double* M = static_cast<double*>(std::malloc(sizeof(double) * sn * sn));
    double* v = static_cast<double*>(std::malloc(sizeof(double) * sn));
    if (!M || !v) {
        std::free(M);
        std::free(v);
        return false;
    }
    std::memcpy(M, A, sizeof(double) * sn * sn);
    std::memcpy(v, b, sizeof(double) * sn);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        int pivot = i;
        // Partial pivoting: the row with the largest magnitude in column i goes on top, so every
        // elimination factor f stays at or below 1 in magnitude.
        double best = std::fabs(M[i * sn + i]);
        for (int k = i + 1; k < n; ++k) {
            const double val = std::fabs(M[k * sn + i]);
            if (val > best) {
                best = val;
                pivot = k;
            }
        }
        // The negated test also treats a NaN pivot as singular.
        if (!(best >= 1e-12)) {
            ok = false;
            break;
        }
        if (pivot != i) {
            for (int j = 0; j < n; ++j) {
                const double t = M[i * sn + j];
                M[i * sn + j] = M[pivot * sn + j];
                M[pivot * sn + j] = t;
            }
            const double t = v[i];
            v[i] = v[pivot];
            v[pivot] = t;
        }
        for (int k = i + 1; k < n; ++k) {
            const double f = M[k * sn + i] / M[i * sn + i];
            for (int j = i; j < n; ++j)
                M[k * sn + j] -= f * M[i * sn + j];
            v[k] -= f * v[i];
        }
    }
    if (ok) {
        // Back substitution from the last row up; x[j] for j > i is already final when row i reads
        // it.
        for (int i = n - 1; i >= 0; --i) {
            double s = v[i];
            for (int j = i + 1; j < n; ++j)
                s -= M[i * sn + j] * x[j];
            x[i] = s / M[i * sn + i];
        }
    }
    std::free(M);
    std::free(v);
    return ok;
}

// True only when the root-sum-square residual changes by less than 1e-6 between passes and all
// params are finite. params are updated in place, so on false they keep the last pass's values.
// Only the entries of d above the diagonal, d[i*n+j] with i < j, are read.
bool gauss_newton_optimize(const double* d, int numStations, double* params, double* dis) {
    if (!d || !params || !dis || numStations < 3)
        return false;
    const int n = numStations;
    // One column per free coordinate and one row per pair: 4 anchors give 4 columns and 6 rows.
    const size_t np = 2 * static_cast<size_t>(n - 2);
    const size_t pairs = static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2;
    double* ax = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
    double* ay = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
    double* J = static_cast<double*>(std::calloc(pairs * np, sizeof(double)));
    double* r = static_cast<double*>(std::calloc(pairs, sizeof(double)));
    double* JTJ = static_cast<double*>(std::calloc(np * np, sizeof(double)));
    double* JTr = static_cast<double*>(std::calloc(np, sizeof(double)));
    double* delta = static_cast<double*>(std::calloc(np, sizeof(double)));
    bool result = false;
    if (ax && ay && J && r && JTJ && JTr && delta) {
        double prev_error = std::numeric_limits<double>::infinity();
        for (int iter = 0; iter < kMaxIterations; ++iter) {
            build_coords(n, params, dis, ax, ay);
            // Each row writes at most four columns, so every other entry must come from this
            // reset.
            std::memset(J, 0, sizeof(double) * pairs * np);
            double error = 0.0;
            size_t row = 0;
            for (int i = 0; i < n; ++i) {
                for (int j = i + 1; j < n; ++j, ++row) {
                    const double dx = ax[i] - ax[j], dy = ay[i] - ay[j];
                    double d_est = std::sqrt(dx * dx + dy * dy);
                    // The floor keeps coincident anchors from dividing by zero in the derivatives
                    // below.
                    if (d_est < 1e-8)
                        d_est = 1e-8;
                    r[row] = d_est - d[static_cast<size_t>(i) * n + j];
                    error += r[row] * r[row];
                    const int ix = param_index(i, 0, n), iy = param_index(i, 1, n);
                    const int jx = param_index(j, 0, n), jy = param_index(j, 1, n);
                    // The derivative of the estimated distance by x of anchor i is dx/d_est, and
                    // by x of anchor j it is the negative; the same holds for y.
                    if (ix >= 0)
                        J[row * np + ix] = dx / d_est;
                    if (iy >= 0)
                        J[row * np + iy] = dy / d_est;
                    if (jx >= 0)
                        J[row * np + jx] = -dx / d_est;
                    if (jy >= 0)
                        J[row * np + jy] = -dy / d_est;
                }
            }
            const double rms = std::sqrt(error);
            if (!std::isfinite(rms))
                break;
            // The first pass compares against infinity, so it never stops here.
            if (std::fabs(rms - prev_error) < 1e-6) {
                result = true;
                break;
            }
            for (size_t a = 0; a < np; ++a) {
                double s = 0.0;
                for (size_t k = 0; k < pairs; ++k)
                    s += J[k * np + a] * r[k];
                // Stored negated, so the solved delta is the Gauss-Newton step itself; JTJ is
                // summed on the upper triangle only and mirrored.
                JTr[a] = -s;
                for (size_t b = a; b < np; ++b) {
                    double t = 0.0;
                    for (size_t k = 0; k < pairs; ++k)
                        t += J[k * np + a] * J[k * np + b];
                    JTJ[a * np + b] = t;
                    JTJ[b * np + a] = t;
                }
            }
            if (!solve_linear_system(JTJ, JTr, delta, static_cast<int>(np)))
                break;
            for (size_t a = 0; a < np; ++a)
                params[a] += delta[a];
            prev_error = rms;
        }
        // A fit that did not settle within the iteration budget is no placement.
        if (result) {
            for (size_t a = 0; a < np; ++a)
                if (!std::isfinite(params[a]))
                    result = false;
        }
    }
    std::free(ax);
    std::free(ay);
    std::free(J);
    std::free(r);
    std::free(JTJ);
    std::free(JTr);
    std::free(delta);
    return result;
}

// Needs 4 or more anchors. In the start guess, anchor 1's x and anchor 2's y are their distances
// to anchor 0. Each later anchor starts at half its distance to anchor 0 on both axes, e.g. 6 m
// gives (3, 3). Only x and y of coords are written.
bool uwb_localize(const double* d, int numStations, vec3d_t* coords, double* dis) {
    if (numStations < 4) {
        std::printf("基站数量至少为4\n");
        return false;
    }
    if (!d || !coords || !dis)
        return false;
    const int n = numStations;
    const size_t np = 2 * static_cast<size_t>(n - 2);
    double* params = static_cast<double*>(std::calloc(np, sizeof(double)));
    if (!params)
        return false;
    params[0] = d[0 * n + 1];
    params[1] = d[2];
    for (int k = 3; k < n; ++k) {
        params[2 * (k - 2)] = 0.5 * d[k];
        params[2 * (k - 2) + 1] = 0.5 * d[k];
    }
    const bool ok = gauss_newton_optimize(d, n, params, dis);
    if (ok) {
        coords[0].x = dis[0];
        coords[0].y = dis[1];
        coords[1].x = params[0];
        coords[1].y = dis[2];
        coords[2].x = dis[3];
        coords[2].y = params[1];
        for (int k = 3; k < n; ++k) {
            coords[k].x = params[2 * (k - 2)];
            coords[k].y = params[2 * (k - 2) + 1];
        }
    }
    std::free(params);
    return ok;
}
