/*
 * Takes each tag's anchor ranges through three stages: positioning_3D smooths the ranges with
 * uwb_filter, solves a position by Levenberg-Marquardt in lm_uwb_positioning_3, and smooths that
 * position with a constant-velocity kalman_filter. Each tag's PositioningContext lives in a
 * function-local static map keyed by tag. Each call works on a copy and writes it back only when
 * every stage yields finite numbers. The small Cholesky and substitution helpers serve both the LM
 * step and the Kalman gain. chol_decompose must run before the substitutions, since they read L
 * below the diagonal and its transpose above it.
 */
#include "Position_3D.h"

#include "LSPositioning.h"
#include "LineLimiter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Upper bound on the damping raises of one LM step; a normal matrix that stays
// indefinite after this many doublings of lambda holds nothing worth solving.
const int kMaxDampingRaises = 100;

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Built on first use; an entry stays until a failure on that tag's first call erases it.
std::unordered_map<int, PositioningContext>& contexts() {
    static std::unordered_map<int, PositioningContext> map;
    return map;
}

// Matches only when the anchor count and every coordinate are exactly equal, so an anchor moved by
// even one rounding step counts as a new layout.
bool same_bases(const PositioningContext& ctx, double bases[][3], int num_bases) {
    if (ctx.filtered_dis_len != num_bases || static_cast<int>(ctx.bases.size()) != 3 * num_bases)
        return false;
    for (int i = 0; i < num_bases; ++i)
        for (int k = 0; k < 3; ++k)
            if (ctx.bases[3 * i + k] != bases[i][k])
                return false;
    return true;
}

} // namespace

// Negative counts clamp to zero. P starts as the 6x6 identity, so position and velocity each begin
// at zero with unit variance; H is the identity on the first three state entries.
void init_context(PositioningContext* ctx, int num_bases) {
    if (num_bases < 0)
        num_bases = 0;
    ctx->filtered_dis_len = num_bases;
    ctx->filtered_dis.assign(static_cast<size_t>(num_bases), 0.0);
    ctx->bases.clear();
    ctx->is_first_call = 1;
    std::memset(ctx->x, 0, sizeof ctx->x);
    std::memset(ctx->P, 0, sizeof ctx->P);
    for (int i = 0; i < 6; ++i)
        ctx->P[i][i] = 1.0;
    std::memset(ctx->H, 0, sizeof ctx->H);
    for (int i = 0; i < 3; ++i)
        ctx->H[i][i] = 1.0;
}

// Exponential smoothing per anchor: with alpha 0.2, a filtered 10.0 and a new 12.0 give 10.0*0.8 +
// 12.0*0.2 = 10.4. On the first call the raw ranges are copied instead. n is the smaller of the
// vector size and filtered_dis_len, and current_dist must hold at least n values.
void uwb_filter(double* current_dist, double alpha, PositioningContext* ctx) {
    const int n = static_cast<int>(ctx->filtered_dis.size()) < ctx->filtered_dis_len
                      ? static_cast<int>(ctx->filtered_dis.size())
                      : ctx->filtered_dis_len;
    for (int i = 0; i < n; ++i) {
        if (ctx->is_first_call)
            ctx->filtered_dis[i] = current_dist[i];
        else
            ctx->filtered_dis[i] = ctx->filtered_dis[i] * (1.0 - alpha) + current_dist[i] * alpha;
    }
}

// In-place Cholesky factorisation A = L L^T of a symmetric matrix, reading only the lower
// triangle. A non-positive pivot means A is not positive definite; success then becomes 0 and A is
// left partly overwritten, so callers refill A before retrying. On success the upper triangle is
// overwritten with L^T.
void chol_decompose(double** A, int n, int* success) {
    for (int k = 0; k < n; ++k) {
        double sum = A[k][k];
        for (int j = 0; j < k; ++j)
            sum -= A[k][j] * A[k][j];
        if (sum <= 0.0) {
            *success = 0;
            return;
        }
        A[k][k] = std::sqrt(sum);
        for (int i = k + 1; i < n; ++i) {
            double s = A[i][k];
            for (int j = 0; j < k; ++j)
                s -= A[k][j] * A[i][j];
            A[i][k] = s / A[k][k];
        }
    }
    *success = 1;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            A[i][j] = A[j][i];
}

// Solves L y = b using the lower triangle of L.
void forward_substitution(double** L, double* b, double* y, int n) {
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int j = 0; j < i; ++j)
            s -= y[j] * L[i][j];
        y[i] = s / L[i][i];
    }
}

// Solves L^T x = y by reading the upper triangle, which chol_decompose fills with L^T; passed any
// other matrix, it solves a different system.
void backward_substitution(double** L, double* y, double* x, int n) {
    for (int i = n - 1; i >= 0; --i) {
        double s = y[i];
        for (int j = i + 1; j < n; ++j)
            s -= x[j] * L[i][j];
        x[i] = s / L[i][i];
    }
}

// Computes C = A*B, with A m-by-n and B n-by-p. C must not alias A or B, since entries are written
// while rows are still being read.
void matrix_multiply(double** A, double** B, double** C, int m, int n, int p) {
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += A[i][k] * B[k][j];
            C[i][j] = s;
        }
}

void matrix_transpose(double** A, double** AT, int m, int n) {
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            AT[j][i] = A[i][j];
}

// Minimises the sum of squared residuals |pos - base_i| - d_i from the start in *x0, *y0, *z0, for
// at most 200 iterations. Each step solves (J^T J + damping) delta = -J^T r by Cholesky, doubling
// lambda until the damped matrix factors. The outputs are rewritten with the last accepted
// position, which is the start point if no step is accepted or allocation fails.
void lm_uwb_positioning_3(double bases[][3], double* distances, int num_bases, double* x0, double* y0, double* z0) {
    double pos[3] = {*x0, *y0, *z0};
    const int n = num_bases > 0 ? num_bases : 0;
    const double tau = 2.0, mu = 0.001;
    double lambda = 0.001;

    // The n + 1 keeps each request nonzero when num_bases is 0.
    double* J = static_cast<double*>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(n + 1)));
    double* r = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n + 1)));
    double* JTJ = static_cast<double*>(std::malloc(sizeof(double) * 9));
    double* JTr = static_cast<double*>(std::malloc(sizeof(double) * 3));
    double* delta = static_cast<double*>(std::malloc(sizeof(double) * 3));
    double* Hm = static_cast<double*>(std::malloc(sizeof(double) * 9));
    if (J && r && JTJ && JTr && delta && Hm) {
        double* H[3] = {Hm, Hm + 3, Hm + 6};
        for (int iter = 0; iter < 200; ++iter) {
            double cost_current = 0.0;
            for (int i = 0; i < n; ++i) {
                const double dx = pos[0] - bases[i][0], dy = pos[1] - bases[i][1], dz = pos[2] - bases[i][2];
                double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Clamping keeps the Jacobian row dx/d finite when the estimate sits on an anchor.
                if (d < 0.0001)
                    d = 0.0001;
                r[i] = d - distances[i];
                if (d > 1e-6) {
                    J[3 * i] = dx / d;
                    J[3 * i + 1] = dy / d;
                    J[3 * i + 2] = dz / d;
                } else {
                    J[3 * i] = J[3 * i + 1] = J[3 * i + 2] = 0.0;
                    std::fprintf(stderr, "Warning: near-zero distance in Jacobian\n");
                }
                cost_current += r[i] * r[i];
            }
            for (int a = 0; a < 3; ++a) {
                JTr[a] = 0.0;
                for (int i = 0; i < n; ++i)
                    JTr[a] += J[3 * i + a] * r[i];
                for (int b = 0; b < 3; ++b) {
                    double s = 0.0;
                    for (int i = 0; i < n; ++i)
                        s += J[3 * i + a] * J[3 * i + b];
                    JTJ[3 * a + b] = s;
                }
            }
            // Hm is refilled from JTJ because a failed factorisation leaves it partly overwritten.
            std::memcpy(Hm, JTJ, sizeof(double) * 9);
            for (int i = 0; i < 3; ++i)
                H[i][i] = JTJ[4 * i] + lambda * JTJ[4 * i] + mu;
            int ok = 0;
            chol_decompose(H, 3, &ok);
            int raises = 0;
            // Bounded by kMaxDampingRaises; if the matrix still does not factor, the iteration
            // loop stops and the current position is kept.
            while (!ok && raises < kMaxDampingRaises) {
                lambda *= tau;
                ++raises;
                std::memcpy(Hm, JTJ, sizeof(double) * 9);
                for (int i = 0; i < 3; ++i)
                    H[i][i] = JTJ[4 * i] + lambda * JTJ[4 * i];
                chol_decompose(H, 3, &ok);
            }
            if (!ok)
                break;
            double negJTr[3] = {-JTr[0], -JTr[1], -JTr[2]};
            double yv[3];
            // Forward then backward substitution solves L L^T delta = -J^T r.
            forward_substitution(H, negJTr, yv, 3);
            backward_substitution(H, yv, delta, 3);
            const double pos_new[3] = {pos[0] + delta[0], pos[1] + delta[1], pos[2] + delta[2]};
            double cost_new = 0.0;
            for (int i = 0; i < n; ++i) {
                const double dx = pos_new[0] - bases[i][0], dy = pos_new[1] - bases[i][1],
                             dz = pos_new[2] - bases[i][2];
                const double e = std::sqrt(dx * dx + dy * dy + dz * dz) - distances[i];
                cost_new += e * e;
            }
            double denom = 0.0;
            for (int i = 0; i < 3; ++i) {
                denom += (delta[i] * lambda - JTr[i]) * delta[i];
                if (denom < 1e-8)
                    lambda *= tau;
            }
            // rho compares the actual cost drop with the drop predicted through denom; a positive
            // rho accepts the step.
            const double rho = (cost_current - cost_new) / denom;
            if (rho > 0.0) {
                pos[0] = pos_new[0];
                pos[1] = pos_new[1];
                pos[2] = pos_new[2];
                const double t = 2.0 * rho - 1.0;
                // With rho 1, t is 1 and the factor is 1/3; with rho 0.75 it is 0.875; with rho
                // 0.5 it is 1. So lambda shrinks most for steps that match the model well, and
                // rejected steps double it.
                lambda *= std::fmax(1.0 / 3.0, 1.0 - t * t * t);
            } else {
                lambda *= tau;
            }
            const double step = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
            // Stops when the step is under a micrometre or the cost barely changes; the test uses
            // the trial step even when that step was rejected.
            if (step < 1e-6 || std::fabs(cost_current - cost_new) < 1e-6)
                break;
        }
    }
    std::free(J);
    std::free(r);
    std::free(JTJ);
    std::free(JTr);
    std::free(delta);
    std::free(Hm);
    *x0 = pos[0];
    *y0 = pos[1];
    *z0 = pos[2];
}

// Constant-velocity Kalman filter on the state [position, velocity]. F, Q and R are rebuilt from
// dt, Qv and Rv on every call, and Qv[i] goes on both the position and the velocity variance of
// axis i. With measured_pos null, nothing is predicted or updated and the stored position is
// returned.
void kalman_filter(double* measured_pos, double dt, double* Qv, double* Rv, PositioningContext* ctx,
                   double* filtered_pos) {
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            ctx->F[i][j] = i == j ? 1.0 : 0.0;
            ctx->Q[i][j] = 0.0;
        }
    for (int i = 0; i < 3; ++i) {
        // With dt 0.1, the prediction moves position x to x + 0.1*vx.
        ctx->F[i][i + 3] = dt;
        ctx->Q[i][i] = Qv[i];
        ctx->Q[i + 3][i + 3] = Qv[i];
        for (int j = 0; j < 3; ++j)
            ctx->R[i][j] = i == j ? Rv[i] : 0.0;
    }

    if (measured_pos) {
        double* Fr[6];
        double* Pr[6];
        double tmp6[6][6], FT[6][6], Ppred[6][6];
        double* tmpr[6];
        double* FTr[6];
        double* Ppr[6];
        for (int i = 0; i < 6; ++i) {
            Fr[i] = ctx->F[i];
            Pr[i] = ctx->P[i];
            tmpr[i] = tmp6[i];
            FTr[i] = FT[i];
            Ppr[i] = Ppred[i];
        }
        double x_pred[6];
        for (int i = 0; i < 6; ++i) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j)
                s += ctx->F[i][j] * ctx->x[j];
            x_pred[i] = s;
        }
        // Computes Ppred = F P F^T + Q.
        matrix_multiply(Fr, Pr, tmpr, 6, 6, 6);
        matrix_transpose(Fr, FTr, 6, 6);
        matrix_multiply(tmpr, FTr, Ppr, 6, 6, 6);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                Ppred[i][j] += ctx->Q[i][j];

        // H selects the position, so H*x, H*P*H^T and P*H^T are sub-blocks.
        double yv[3], C[3][3];
        double* Cr[3] = {C[0], C[1], C[2]};
        // The innovation yv = z - H x_pred has covariance C = H Ppred H^T + R, which is the
        // top-left 3x3 block of Ppred plus R.
        for (int i = 0; i < 3; ++i) {
            yv[i] = measured_pos[i] - x_pred[i];
            for (int j = 0; j < 3; ++j)
                C[i][j] = Ppred[i][j] + ctx->R[i][j];
        }
        int ok = 0;
        // If C is not positive definite, the update is skipped and ctx->x and ctx->P keep their
        // previous values rather than the prediction.
        chol_decompose(Cr, 3, &ok);
        if (ok) {
            double Cinv[3][3];
            // Cinv is built column by column by solving C s = e for each unit vector e.
            for (int col = 0; col < 3; ++col) {
                double e[3] = {0, 0, 0}, t[3], s[3];
                e[col] = 1.0;
                forward_substitution(Cr, e, t, 3);
                backward_substitution(Cr, t, s, 3);
                for (int i = 0; i < 3; ++i)
                    Cinv[i][col] = s[i];
            }
            // K = Ppred H^T C^-1, which needs only the first three columns of Ppred.
            double K[6][3];
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 3; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k)
                        s += Ppred[i][k] * Cinv[k][j];
                    K[i][j] = s;
                }
            for (int i = 0; i < 6; ++i) {
                double s = 0.0;
                for (int k = 0; k < 3; ++k)
                    s += K[i][k] * yv[k];
                ctx->x[i] = x_pred[i] + s;
            }
            // Joseph form: P = (I - K H) P_pred (I - K H)^T + K R K^T.
            double IKH[6][6], IKHT[6][6], KR[6][3], KRKT[6][6];
            double* IKHr[6];
            double* IKHTr[6];
            for (int i = 0; i < 6; ++i) {
                for (int j = 0; j < 6; ++j)
                    IKH[i][j] = (i == j ? 1.0 : 0.0) - (j < 3 ? K[i][j] : 0.0);
                IKHr[i] = IKH[i];
                IKHTr[i] = IKHT[i];
            }
            // (I - K H) Ppred (I - K H)^T is written straight into ctx->P, and K R K^T is added to
            // it below; the Joseph form keeps P symmetric and positive semidefinite under
            // rounding.
            matrix_multiply(IKHr, Ppr, tmpr, 6, 6, 6);
            matrix_transpose(IKHr, IKHTr, 6, 6);
            matrix_multiply(tmpr, IKHTr, Pr, 6, 6, 6);
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 3; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k)
                        s += K[i][k] * ctx->R[k][j];
                    KR[i][j] = s;
                }
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k)
                        s += KR[i][k] * K[j][k];
                    KRKT[i][j] = s;
                    ctx->P[i][j] += KRKT[i][j];
                }
        }
    }
    filtered_pos[0] = ctx->x[0];
    filtered_pos[1] = ctx->x[1];
    filtered_pos[2] = ctx->x[2];
}

// Checks the inputs, fetches or creates the tag's context, and runs the range filter, the fix and
// the Kalman stage on a copy of it.
bool positioning_3D(int tag, double bases[][3], double* distances, int num_bases, double* x, double* y, double* z,
                    double alpha, double dt, double* Q, double* R) {
    if (num_bases < 0 || !bases || !distances || !x || !y || !z || !Q || !R)
        return false;
    // Too few anchors off one line leave the position undetermined.
    if (!anchors_span_plane(&bases[0][0], 3, num_bases))
        return false;

    auto found = contexts().find(tag);
    const bool fresh = found == contexts().end();
    // operator[] inserts a default context for a new tag. Every later failure path erases it, so a
    // tag whose first call fails leaves no entry.
    PositioningContext& live = fresh ? contexts()[tag] : found->second;
    // Work on a copy so that a failed fix leaves the tag's state as it was.
    PositioningContext ctx = live;
    if (fresh) {
        init_context(&ctx, num_bases);
    } else if (!same_bases(ctx, bases, num_bases)) {
        // Another anchor layout: the filtered ranges belong to other anchors, so the
        // range filter starts over; the tag's motion state stays.
        ctx.filtered_dis_len = num_bases;
        ctx.filtered_dis.assign(static_cast<size_t>(num_bases), 0.0);
        ctx.is_first_call = 1;
    }
    ctx.bases.assign(&bases[0][0], &bases[0][0] + 3 * static_cast<size_t>(num_bases));
    uwb_filter(distances, alpha, &ctx);
    // Cleared before the finiteness check; on failure the copy is discarded, so the stored flag is
    // untouched.
    ctx.is_first_call = 0;
    // A range that is not a number would stay in the filter for good.
    for (int i = 0; i < ctx.filtered_dis_len; ++i)
        if (!std::isfinite(ctx.filtered_dis[i])) {
            if (fresh)
                contexts().erase(tag);
            return false;
        }

    // The limiter is static, so all tags share it; the ranges print only when admit() returns
    // true.
    static LineLimiter printed("Filtered UWB distances", stdout);
    if (printed.admit()) {
        std::printf("Filtered UWB distances:\n");
        for (int i = 0; i < ctx.filtered_dis_len; ++i)
            std::printf("  Distance[%d] = %.4f\n", i, ctx.filtered_dis[i]);
    }

    // The caller's x, y, z seed the LM solve; the tag's previous filtered position is not used as
    // the start.
    double fix[3] = {*x, *y, *z};
    lm_uwb_positioning_3(bases, ctx.filtered_dis.data(), num_bases, &fix[0], &fix[1], &fix[2]);
    double filtered_pos[3];
    // A non-finite fix skips the Kalman stage. filtered_pos then stays unset, but the next check
    // returns before reading it, since the first test short-circuits.
    if (finite3(fix))
        kalman_filter(fix, dt, Q, R, &ctx, filtered_pos);
    if (!finite3(fix) || !finite3(filtered_pos) || !finite3(ctx.x) || !finite3(ctx.x + 3)) {
        if (fresh)
            contexts().erase(tag);
        return false;
    }
    // This is the only place the stored state changes; moving the copy back commits the ranges,
    // anchors and Kalman state together.
    live = std::move(ctx);
    *x = filtered_pos[0];
    *y = filtered_pos[1];
    *z = filtered_pos[2];
    return true;
}
