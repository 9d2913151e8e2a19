/*
 * Solves tag positions for the TWR views from per-anchor ranges in millimetres. twrAnchorTable
 * flattens the view's anchor map into fixed arrays. twrRangedMask and twrEnoughAnchors decide
 * whether a frame has enough ranged anchors. A position then comes from one of three solvers:
 * twrLSPositionData averages closed-form fixes over anchor subsets, twrGaussNewtonFix iterates
 * from a start point, and TwrTsdoaSolver runs a multi-anchor solver that keeps state per tag.
 * Three file-scope limiters, shared by every call, throttle the per-subset debug lines.
 */
#include "TwrSolve.h"

#include <QPointF>
#include <QVector>

#include <algorithm>
#include <cmath>

#include "LSPositioning.h"
#include "LineLimiter.h"
#include "TSDOAPositioning.h"
#include "TwrPositionDecode.h"

namespace {

// Clamps to 0..TWR_MAX_ANCHORS so that loops over the fixed arrays stay in bounds: -3 gives 0, and
// a count above the maximum gives the maximum.
int boundedCount(int count) { return count < 0 ? 0 : (count > TWR_MAX_ANCHORS ? TWR_MAX_ANCHORS : count); }

// The lines of the averaged trilateration, one for each set of anchors of each frame.
LineLimiter failed2D("二维定位失败", lcTwrPipeline);
LineLimiter solved3D("三维定位成功", lcTwrPipeline);
LineLimiter failed3D("三维定位失败", lcTwrPipeline);

// x of every anchor, then every y, then every z; a hidden anchor at the origin.
void basePositions(const TwrAnchorTable& a, double* out) {
    // With count 3, anchor 1's x, y and z land at out[1], out[4] and out[7]; callers pass 3 *
    // TWR_MAX_ANCHORS doubles, enough for any clamped count.
    for (int i = 0; i < a.count; ++i) {
        out[i] = a.shown[i] ? a.x[i] : 0.0;
        out[i + a.count] = a.shown[i] ? a.y[i] : 0.0;
        out[i + 2 * a.count] = a.shown[i] ? a.z[i] : 0.0;
    }
}

} // namespace

TwrAnchorTable twrAnchorTable(const QMap<int, twr_Anch_t*>& anchors, int count) {
    TwrAnchorTable t;
    t.count = boundedCount(count);
    for (int i = 0; i < t.count; ++i) {
        // QMap::value returns nullptr for an absent index, so that anchor keeps the table's zero
        // position and stays hidden.
        const twr_Anch_t* a = anchors.value(i, nullptr);
        if (!a)
            continue;
        t.x[i] = a->x;
        t.y[i] = a->y;
        t.z[i] = a->z;
        t.shown[i] = a->is_Show;
    }
    return t;
}

int twrStatistics(uint16_t mask) {
    int n = 0;
    // Counts all 16 bits whatever the anchor count: 0x0013 gives 3.
    for (int i = 0; i < 16; ++i)
        n += (mask >> i) & 1;
    return n;
}

uint16_t twrRangedMask(const hd_twrpara_t::hw_t& hw, int anchorCount) {
    const int n = boundedCount(anchorCount);
    uint16_t ranged = 0;
    // Bits at or above the clamped count are dropped. With four anchors, mask 0b1011 and range[1]
    // 0 yield 0b1001.
    for (int i = 0; i < n; ++i)
        if ((hw.mask >> i) & 1u && hw.range[i] != 0)
            ranged |= uint16_t(1u << i);
    return ranged;
}

bool twrEnoughAnchors(int n, int dimen) {
    // Three anchors are enough in the plane but not in space.
    return (dimen == Cfg_Dimension_Two && n >= 3) || (dimen == Cfg_Dimension_Three && n >= 4);
}

bool twrLSPositionData(const TwrAnchorTable& a, uint16_t mask, const int* range, int dimen, vec3d_t* pos) {
    if (!range || !pos)
        return false;
    const int n = a.count;
    // Only mask bits below a.count are visited, and the shown flag is not checked, so a hidden
    // anchor in the mask joins with its stored position.
    auto in = [mask](int i) { return ((mask >> i) & 1u) != 0; };
    // Millimetres to metres: 2500 becomes 2.5.
    auto r = [range](int i) { return range[i] / 1000.0; };
    vec3d_t sum;
    vec3d_t fix;
    int count = 0;
    if (dimen == Cfg_Dimension_Two) {
        // Each ascending triple i<j<k of masked anchors is tried once; five masked anchors give
        // ten triples.
        for (int i = 0; i < n; ++i) {
            if (!in(i))
                continue;
            for (int j = i + 1; j < n; ++j) {
                if (!in(j))
                    continue;
                for (int k = j + 1; k < n; ++k) {
                    if (!in(k))
                        continue;
                    if (Get_trilateration_2Dimen(a.x[i], a.y[i], r(i), a.x[j], a.y[j], r(j), a.x[k], a.y[k], r(k),
                                                 &fix)) {
                        sum.x += fix.x;
                        sum.y += fix.y;
                        sum.z += fix.z;
                        ++count;
                    } else if (failed2D.admit()) {
                        qCDebug(lcTwrPipeline, "二维定位失败 i:%d, j:%d, k:%d\n", i, j, k);
                    }
                }
            }
        }
    } else if (dimen == Cfg_Dimension_Three) {
        for (int i = 0; i < n; ++i) {
            if (!in(i))
                continue;
            for (int j = i + 1; j < n; ++j) {
                if (!in(j))
                    continue;
                for (int k = j + 1; k < n; ++k) {
                    if (!in(k))
                        continue;
                    // Quadruples i<j<k<l: five masked anchors give five.
                    for (int l = k + 1; l < n; ++l) {
                        if (!in(l))
                            continue;
                        if (Get_trilateration_3Dimen(a.x[i], a.y[i], a.z[i], r(i), a.x[j], a.y[j], a.z[j], r(j),
                                                     a.x[k], a.y[k], a.z[k], r(k), a.x[l], a.y[l], a.z[l], r(l),
                                                     &fix)) {
                            sum.x += fix.x;
                            sum.y += fix.y;
                            sum.z += fix.z;
                            ++count;
                            if (solved3D.admit())
                                qCDebug(lcTwrPipeline, "三维定位成功 i:%d, j:%d, k:%d l:%d\n", i, j, k, l);
                        } else if (failed3D.admit()) {
                            qCDebug(lcTwrPipeline, "三维定位失败 i:%d, j:%d, k:%d l:%d\n", i, j, k, l);
                        }
                    }
                }
            }
        }
    } else {
        return false;
    }
    // Also reached when the mask holds too few anchors for one subset, which leaves *pos
    // untouched.
    if (count == 0)
        return false;
    // Unweighted mean of the successful fixes; a failed subset adds nothing to it.
    pos->x = sum.x / count;
    pos->y = sum.y / count;
    pos->z = sum.z / count;
    return true;
}

bool twrGaussNewtonFix(const vec3d_t* bases, int n, const double* ranges, double sigma, const vec3d_t& start,
                       vec3d_t* pos) {
    // n is checked against the size of the local arrays before anything is copied.
    if (!bases || !ranges || !pos || n < 1 || n > TWR_MAX_ANCHORS)
        return false;
    vec3d_t b[TWR_MAX_ANCHORS];
    double r[TWR_MAX_ANCHORS];
    double s[TWR_MAX_ANCHORS];
    // Seeded from the first anchor, which exists because n >= 1.
    double low = bases[0].z, high = bases[0].z, sumZ = 0.0;
    for (int i = 0; i < n; ++i) {
        b[i] = bases[i];
        r[i] = ranges[i];
        s[i] = sigma;
        low = std::min(low, bases[i].z);
        high = std::max(high, bases[i].z);
        sumZ += bases[i].z;
    }
    // Heights 2.5, 2.6 and 2.55 span 0.1, so the anchors count as level and the plane is at 2.55.
    const bool level = high - low <= TWR_LEVEL_TOLERANCE;
    const double plane = sumZ / n;
    vec3d_t fix;
    // The space fix stays when the anchors are not level, or when it lies more than the tolerance
    // off their plane: with the plane at 2.55, z 1.2 stays but z 2.6 falls through to the planar
    // solve.
    if (Get_3Dimen_newton_method(b, n, r, s, start, &fix) &&
        (!level || std::fabs(fix.z - plane) > TWR_LEVEL_TOLERANCE)) {
        *pos = fix;
        return true;
    }
    // Anchors that are not level have no planar fallback.
    if (!level)
        return false;
    if (!Get_2Dimen_newton_method(b, n, r, s, start, &fix))
        return false;
    pos->x = fix.x;
    pos->y = fix.y;
    // The height comes from the anchors' mean, not from the planar solve.
    pos->z = plane;
    return true;
}

TwrTsdoaSolver::TwrTsdoaSolver() = default;
TwrTsdoaSolver::~TwrTsdoaSolver() = default;

void TwrTsdoaSolver::setAnchors(const TwrAnchorTable& anchors) {
    // Before the first solve there is no solver to update; solve hands it the bases itself.
    if (!m_solver || anchors.count < 1)
        return;
    double table[3 * TWR_MAX_ANCHORS] = {};
    basePositions(anchors, table);
    m_solver->SetBasePosition(table, anchors.count);
}

bool TwrTsdoaSolver::solve(const TwrAnchorTable& anchors, uint16_t mask, const int* range, int dimen,
                           vec3d_t* pos) {
    if (!range || !pos || anchors.count < 1)
        return false;
    // Created lazily on the first solve and then kept, so the tag's history carries over between
    // frames.
    if (!m_solver)
        m_solver = std::make_unique<TSDOAPositioning>();
    TSDOAPositioning& s = *m_solver;
    double table[3 * TWR_MAX_ANCHORS] = {};
    basePositions(anchors, table);
    // Coefficients 1.0 and 0.0 are set only when none are set yet; likewise the bases only on the
    // first solve, after which changes come through setAnchors.
    if (!s.CheckIsRangeCalibrated())
        s.SetRangingCalibrationCoef(1.0, 0.0);
    if (!s.CheckIsBaseSet())
        s.SetBasePosition(table, anchors.count);
    // Any non-zero dimen means space, unlike twrEnoughAnchors, which accepts only its two named
    // constants.
    const int wanted = dimen != 0 ? 3 : 2;
    // Re-applied whenever the requested dimension differs from the last one, as when switching
    // from space to the plane after the first fix.
    if (!s.CheckIsDimensionSet() || m_dimension != wanted) {
        qCDebug(lcTwrPipeline) << "Dimen chage";
        s.SetPosDimension(wanted);
        m_dimension = wanted;
    }
    // Hidden or unmasked anchors keep distance 0. dist stays indexed by anchor, while outline
    // holds only the shown anchors, in order.
    double dist[TWR_MAX_ANCHORS] = {};
    QVector<QPointF> outline;
    outline.reserve(anchors.count);
    for (int i = 0; i < anchors.count; ++i) {
        if (!anchors.shown[i])
            continue;
        if ((mask >> i) & 1u)
            dist[i] = range[i] / 1000.0;
        outline.append(QPointF(anchors.x[i], anchors.y[i]));
    }
    double result[3] = {0.0, 0.0, 0.0};
    if (s.GetRealtimePos(dist, result, outline) != SUCCESSFUL)
        return false;
    pos->x = result[0];
    pos->y = result[1];
    // In the plane z is forced to 0, whatever the solver returned.
    pos->z = dimen != 0 ? result[2] : 0.0;
    return true;
}
