/*
 * Turns one set of tag-to-anchor ranges into a position. Setup calls give the anchors, the
 * dimension and a linear range correction, and GetRealtimePos refuses to run until the anchors and
 * the dimension are set. Each call corrects the ranges and, once a warm-up has passed, limits how
 * far each range may move from the previous call. It then solves every usable anchor group from
 * the lookup tables in closed form, keeps results within 2 m of the area's bounding box, averages
 * them and smooths the average against PrePos. PreDist, MsgDropCount and PrePos carry this state
 * between calls.
 */
#include "TSDOAPositioning.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>

namespace {
// Warm-up length: calls without jump limiting and smoothing after the anchors are set.
const int kWarmUpCalls = 5;
// Room for the largest dimension, so PrePos is never shorter than a solved position.
const int kMaxDimension = 3;
} // namespace

// Groups that name an index at or above BASE_NUM are skipped. So 4 anchors in 2D give the 4 groups
// among 0 to 3, and anchors past 7 are never used.
const int TSDOATeam_2D[TSDOA_TEAM_2D_COUNT][3] = {
    {0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 1, 5}, {0, 1, 6}, {0, 1, 7}, {0, 2, 3}, {0, 2, 4}, {0, 2, 5},
    {0, 2, 6}, {0, 2, 7}, {0, 3, 4}, {0, 3, 5}, {0, 3, 6}, {0, 3, 7}, {0, 4, 5}, {0, 4, 6}, {0, 4, 7},
    {0, 5, 6}, {0, 5, 7}, {0, 6, 7}, {1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 2, 6}, {1, 2, 7}, {1, 3, 4},
    {1, 3, 5}, {1, 3, 6}, {1, 3, 7}, {1, 4, 5}, {1, 4, 6}, {1, 4, 7}, {1, 5, 6}, {1, 5, 7}, {1, 6, 7},
    {2, 3, 4}, {2, 3, 5}, {2, 3, 6}, {2, 3, 7}, {2, 4, 5}, {2, 4, 6}, {2, 4, 7}, {2, 5, 6}, {2, 5, 7},
    {2, 6, 7}, {3, 4, 5}, {3, 4, 6}, {3, 4, 7}, {3, 5, 6}, {3, 5, 7}, {3, 6, 7}, {4, 5, 6}, {4, 5, 7},
    {4, 6, 7}, {5, 6, 7},
};

const int TSDOATeam_3D[TSDOA_TEAM_3D_COUNT][4] = {
    {0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 2, 5}, {0, 1, 2, 6}, {0, 1, 2, 7}, {0, 1, 3, 4}, {0, 1, 3, 5},
    {0, 1, 3, 6}, {0, 1, 3, 7}, {0, 1, 4, 5}, {0, 1, 4, 6}, {0, 1, 4, 7}, {0, 1, 5, 6}, {0, 1, 5, 7},
    {0, 1, 6, 7}, {0, 2, 3, 4}, {0, 2, 3, 5}, {0, 2, 3, 6}, {0, 2, 3, 7}, {0, 2, 4, 5}, {0, 2, 4, 6},
    {0, 2, 4, 7}, {0, 2, 5, 6}, {0, 2, 5, 7}, {0, 2, 6, 7}, {0, 3, 4, 5}, {0, 3, 4, 6}, {0, 3, 4, 7},
    {0, 3, 5, 6}, {0, 3, 5, 7}, {0, 3, 6, 7}, {0, 4, 5, 6}, {0, 4, 5, 7}, {0, 4, 6, 7}, {0, 5, 6, 7},
    {1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 3, 6}, {1, 2, 3, 7}, {1, 2, 4, 5}, {1, 2, 4, 6}, {1, 2, 4, 7},
    {1, 2, 5, 6}, {1, 2, 5, 7}, {1, 2, 6, 7}, {1, 3, 4, 5}, {1, 3, 4, 6}, {1, 3, 4, 7}, {1, 3, 5, 6},
    {1, 3, 5, 7}, {1, 3, 6, 7}, {1, 4, 5, 6}, {1, 4, 5, 7}, {1, 4, 6, 7}, {1, 5, 6, 7}, {2, 3, 4, 5},
    {2, 3, 4, 6}, {2, 3, 4, 7}, {2, 3, 5, 6}, {2, 3, 5, 7}, {2, 3, 6, 7}, {2, 4, 5, 6}, {2, 4, 5, 7},
    {2, 4, 6, 7}, {2, 5, 6, 7}, {3, 4, 5, 6}, {3, 4, 5, 7}, {3, 4, 6, 7}, {3, 5, 6, 7}, {4, 5, 6, 7},
};

TSDOAPositioning::TSDOAPositioning() = default;

TSDOAPositioning::~TSDOAPositioning() {
    std::free(BasePos);
    std::free(MsgDropCount);
    std::free(PreDist);
    std::free(PrePos);
}

bool TSDOAPositioning::Setdatajump_threshold(double data_jump_para) {
    if (DATA_JUMP_THRESHOLD != data_jump_para)
        DATA_JUMP_THRESHOLD = data_jump_para;
    return true;
}

// All three arrays are allocated before the old ones are freed, so a failed allocation leaves the
// previous layout in place.
bool TSDOAPositioning::SetBasePosition(const double* basePos, int baseNum) {
    if (!basePos || baseNum < 1)
        return false;
    const size_t n = static_cast<size_t>(baseNum);
    double* pos = static_cast<double*>(std::malloc(sizeof(double) * 3 * n));
    int* drop = static_cast<int*>(std::calloc(n, sizeof(int)));
    double* pre = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (!pos || !drop || !pre) {
        std::free(pos);
        std::free(drop);
        std::free(pre);
        return false;
    }
    for (size_t i = 0; i < 3 * n; ++i)
        pos[i] = basePos[i];
    std::free(BasePos);
    std::free(MsgDropCount);
    std::free(PreDist);
    BasePos = pos;
    MsgDropCount = drop;
    PreDist = pre;
    BASE_NUM = baseNum;
    // The previous ranges are now zero: limiting jumps against them would make every
    // range creep up from 0, so the new layout gets a warm-up of its own.
    InitSignalExceptionCount = kWarmUpCalls;
    isSignalException = false;
    isBasePositionSet = true;
    return true;
}

void TSDOAPositioning::SetRangingCalibrationCoef(double a, double b) {
    REGRESSION_A = a;
    REGRESSION_B = b;
    isRangeCalibrated = true;
}

void TSDOAPositioning::SetPosDimension(int dim) {
    // Always three slots; dim itself is checked only in GetRealtimePos, which rejects everything
    // but 2 and 3.
    double* pre = static_cast<double*>(std::calloc(kMaxDimension, sizeof(double)));
    if (!pre)
        return;
    POS_DIMENSION = dim;
    std::free(PrePos);
    PrePos = pre;
    hasPrePos = false;
    qDebug() << "PrePosclear";
    isDimensionSet = true;
}

// The checks return before any state changes, so a refused call neither alters Dist nor advances
// the warm-up. Past them, Dist is calibrated and limited in place even when no position results.
TSDOAResult TSDOAPositioning::GetRealtimePos(double* Dist, double* Pos, QVector<QPointF> areaP) {
    if (!isBasePositionSet || !BasePos || !MsgDropCount || !PreDist)
        return ERROR_BASE_POSITION_NOT_SET;
    if (!isDimensionSet || !PrePos)
        return ERROR_DIMENSION_NOT_SET;
    if (POS_DIMENSION != 2 && POS_DIMENSION != 3)
        return ERROR_DIMENSION_NOT_PROPER;
    if (BASE_NUM < POS_DIMENSION + 1)
        return ERROR_NO_ENOUGH_BASE;

    // Counted on the ranges before calibration.
    int signalNum = 0;
    for (int i = 0; i < BASE_NUM; ++i)
        if (Dist[i] > SMALL_DIST)
            ++signalNum;
    if (signalNum < POS_DIMENSION + 1)
        return ERROR_NO_ENOUGH_SIGNAL;
    if (!isRangeCalibrated)
        return ERROR_RANGE_NOT_CALIBRATED;

    for (int i = 0; i < BASE_NUM; ++i)
        Dist[i] = REGRESSION_B + Dist[i] * REGRESSION_A;

    // Counts down once per call that gets this far. Starting from 5, the first five calls run
    // unlimited, the sixth turns limiting on, and the counter then stays at -1.
    if (InitSignalExceptionCount >= 0) {
        --InitSignalExceptionCount;
        if (InitSignalExceptionCount < 0)
            isSignalException = true;
    }

    // A present range is limited unless it is the first after missing ones. A missing range is
    // limited for its first MAX_MSG_DROPOUT - 1 misses in a row, so after warm-up it sinks by at
    // most DATA_JUMP_THRESHOLD per call. With the defaults, a 5.0 m range becomes 4.75, then 4.5,
    // and on the third miss keeps its near-zero value.
    for (int i = 0; i < BASE_NUM; ++i) {
        bool limit;
        if (std::fabs(Dist[i]) >= 1e-6) {
            if (MsgDropCount[i] != 0) {
                MsgDropCount[i] = 0;
                limit = false;
            } else {
                limit = true;
            }
        } else {
            ++MsgDropCount[i];
            limit = MsgDropCount[i] < MAX_MSG_DROPOUT;
        }
        if (limit && isSignalException) {
            const double diff = Dist[i] - PreDist[i];
            if (diff > DATA_JUMP_THRESHOLD)
                Dist[i] = PreDist[i] + DATA_JUMP_THRESHOLD;
            else if (diff < -DATA_JUMP_THRESHOLD)
                Dist[i] = PreDist[i] - DATA_JUMP_THRESHOLD;
            if (Dist[i] < 0.0)
                Dist[i] = 0.0;
        }
        // Stores the limited value, so the next call limits against what was used rather than what
        // was measured.
        PreDist[i] = Dist[i];
    }

    double avrgPos[kMaxDimension] = {0.0, 0.0, 0.0};
    int validPositioningCount = 0;
    bool singularGroup = false;
    const int teamCount = POS_DIMENSION == 2 ? TSDOA_TEAM_2D_COUNT : TSDOA_TEAM_3D_COUNT;
    for (int t = 0; t < teamCount; ++t) {
        const int* team = POS_DIMENSION == 2 ? TSDOATeam_2D[t] : TSDOATeam_3D[t];
        bool usable = true;
        // A group needs all its anchors to exist and each range to be at least SMALL_DIST; ranges
        // bridged above count as present.
        for (int k = 0; k < POS_DIMENSION + 1; ++k)
            if (team[k] >= BASE_NUM || Dist[team[k]] < SMALL_DIST)
                usable = false;
        if (!usable || CheckIsColinearity(BasePos, team))
            continue;
        double tempPos[kMaxDimension] = {0.0, 0.0, 0.0};
        const int ret = POS_DIMENSION == 2 ? GetPositionFromThreeBase(team, Dist, tempPos)
                                           : GetPositionFromFourBase(team, Dist, tempPos);
        if (ret != 0) {
            // One group without a solution says nothing about the others.
            singularGroup = true;
            continue;
        }
        // tempPos[2] stays 0 in 2D, so this test only matters in 3D; twr_exit_judge checks x and
        // y.
        if (std::isfinite(tempPos[2]) && twr_exit_judge(areaP, tempPos[0], tempPos[1])) {
            for (int k = 0; k < POS_DIMENSION; ++k)
                avrgPos[k] += tempPos[k];
            ++validPositioningCount;
        }
    }
    if (validPositioningCount == 0)
        return singularGroup ? ERROR_UNKNOWN : ERROR_BASE_CONFIGURATION_NOT_VALID;

    for (int k = 0; k < POS_DIMENSION; ++k)
        Pos[k] = avrgPos[k] / validPositioningCount;
    // Smoothing needs a previous position; the first one after the dimension was set
    // seeds it instead of being pulled towards the origin.
    if (isSignalException && hasPrePos)
        ExponentialSmoother(Pos);
    // PrePos gets the smoothed output, so smoothing compounds across calls.
    RecordPrePos(Pos);
    return SUCCESSFUL;
}

// Subtracting the first anchor's circle equation from those of the other two cancels the squared
// unknowns and leaves a 2 x 2 linear system. Example: anchors (0,0), (4,0), (0,3) with squared
// ranges 2, 10, 5 give rows (-8, 0 | -8) and (0, -6 | -6), so the tag is at (1, 1). Returns -1
// when the determinant is near zero.
int TSDOAPositioning::GetPositionFromThreeBase(const int* team, double* Dist, double* tempPos) {
    const int g0 = team[0];
    // BasePos holds all x values, then all y, then all z, so anchor g's y is at g + BASE_NUM.
    const double x0 = BasePos[g0], y0 = BasePos[g0 + BASE_NUM];
    double A[4], L[2];
    for (int k = 1; k <= 2; ++k) {
        const int g = team[k];
        const double xk = BasePos[g], yk = BasePos[g + BASE_NUM];
        A[(k - 1) * 2] = 2.0 * (x0 - xk);
        A[(k - 1) * 2 + 1] = 2.0 * (y0 - yk);
        L[k - 1] = Dist[g] * Dist[g] - Dist[g0] * Dist[g0] - xk * xk + x0 * x0 - yk * yk + y0 * y0;
    }
    if (GetMatInverse(A, A, 2) != 0)
        return -1;
    GetMatVecMultipicity(A, L, tempPos, 2);
    return 0;
}

// Same subtraction in space: three difference rows with z terms form a 3 x 3 system.
int TSDOAPositioning::GetPositionFromFourBase(const int* team, double* Dist, double* tempPos) {
    const int g0 = team[0];
    const double x0 = BasePos[g0], y0 = BasePos[g0 + BASE_NUM], z0 = BasePos[g0 + 2 * BASE_NUM];
    double A[9], L[3];
    for (int k = 1; k <= 3; ++k) {
        const int g = team[k];
        const double xk = BasePos[g], yk = BasePos[g + BASE_NUM], zk = BasePos[g + 2 * BASE_NUM];
        A[(k - 1) * 3] = 2.0 * (x0 - xk);
        A[(k - 1) * 3 + 1] = 2.0 * (y0 - yk);
        A[(k - 1) * 3 + 2] = 2.0 * (z0 - zk);
        L[k - 1] = Dist[g] * Dist[g] - Dist[g0] * Dist[g0] - xk * xk + x0 * x0 - yk * yk + y0 * y0 - zk * zk +
                   z0 * z0;
    }
    if (GetMatInverse(A, A, 3) != 0)
        return -1;
    GetMatVecMultipicity(A, L, tempPos, 3);
    return 0;
}

// In 2D, the two difference vectors (z included) count as collinear when the magnitude of their
// cosine is within 1e-6 of 1; the 1e-12 terms keep zero-length vectors from dividing by zero. In
// 3D, the three difference vectors count as coplanar when their determinant is below 1e-6 in
// magnitude. Any other dimension counts as degenerate.
bool TSDOAPositioning::CheckIsColinearity(double* BP, const int* team) {
    auto coord = [&](int g, int c) { return BP[g + BASE_NUM * c]; };
    if (POS_DIMENSION == 2) {
        double u[3], w[3];
        for (int c = 0; c < 3; ++c) {
            u[c] = coord(team[1], c) - coord(team[0], c);
            w[c] = coord(team[2], c) - coord(team[0], c);
        }
        const double uw = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        const double cosv = uw / std::sqrt(uu + 1e-12) / std::sqrt(ww + 1e-12);
        return std::fabs(std::fabs(cosv) - 1.0) < 1e-6;
    }
    if (POS_DIMENSION == 3) {
        double m[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r * 3 + c] = coord(team[r + 1], c) - coord(team[0], c);
        return std::fabs(GetMatDet3D(m)) < 1e-6;
    }
    return true;
}

// Uses only the extremes of areaP, widened by 2 m on every side; e.g. points (0,0) and (10,5)
// accept x from -2 to 12 and y from -2 to 7. An empty area rejects every point, so every call then
// ends in an error.
bool TSDOAPositioning::twr_exit_judge(QVector<QPointF> areaP, double x, double y) {
    if (areaP.isEmpty())
        return false;
    double min_x = areaP[0].x(), max_x = areaP[0].x(), min_y = areaP[0].y(), max_y = areaP[0].y();
    for (const QPointF& p : areaP) {
        min_x = std::fmin(min_x, p.x());
        max_x = std::fmax(max_x, p.x());
        min_y = std::fmin(min_y, p.y());
        max_y = std::fmax(max_y, p.y());
    }
    if (x < min_x - 2.0 || x > max_x + 2.0 || y < min_y - 2.0 || y > max_y + 2.0)
        return false;
    // A fix that is not a number lies in no area.
    return std::isfinite(x) && std::isfinite(y);
}

// With ETS_FILTER_PARA at 0.11, a previous x of 0 and a new x of 1 give 0.11.
void TSDOAPositioning::ExponentialSmoother(double* Pos) {
    for (int i = 0; i < POS_DIMENSION; ++i)
        Pos[i] = Pos[i] * ETS_FILTER_PARA + PrePos[i] * (1.0 - ETS_FILTER_PARA);
}

void TSDOAPositioning::RecordPrePos(double* Pos) {
    for (int i = 0; i < POS_DIMENSION; ++i)
        PrePos[i] = Pos[i];
    hasPrePos = true;
}
