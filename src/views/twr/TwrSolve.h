// Position solving of the TWR views, the pieces the method dispatch (TwrPipeline) puts
// together: the anchor table a frame is solved against, the anchor count of a mask, the mean
// of the closed-form trilateration fixes of every anchor triple or quadruple, and the
// multi-anchor (TSDOA) solver a tag keeps for itself.
//
// Ranges come in integer millimetres and reach the solvers in metres; positions are metres.
#pragma once

#include <QMap>

#include <cstdint>
#include <memory>

#include "view_def.h"

class TSDOAPositioning;

// The anchors of a view as the solvers see them, anchors 0 to count - 1 (at most 16): position
// in metres and whether the anchor is in use (shown). An anchor missing from the view's table
// counts as a hidden anchor at the origin.
struct TwrAnchorTable {
    int count = 0;
    double x[TWR_MAX_ANCHORS] = {};
    double y[TWR_MAX_ANCHORS] = {};
    double z[TWR_MAX_ANCHORS] = {};
    bool shown[TWR_MAX_ANCHORS] = {};
};
TwrAnchorTable twrAnchorTable(const QMap<int, twr_Anch_t*>& anchors, int count);

// The number of set bits of a 16-bit anchor mask.
int twrStatistics(uint16_t mask);

// The anchors of a record that really have a range: mask bit set and range not 0, among the
// first anchorCount anchors. A mask bit without a range names an anchor the tag did not hear.
uint16_t twrRangedMask(const hd_twrpara_t::hw_t& hw, int anchorCount);

// Whether n ranged anchors are enough for the dimension setting (0: plane, 3 anchors;
// 1: space, 4 anchors). Any other dimension never is.
bool twrEnoughAnchors(int n, int dimen);

// The mean of the closed-form fixes of every triple (dimen 0, z of the result 0) or quadruple
// (dimen 1) of the anchors in `mask`, positions from the table whether shown or not, ranges
// from `range` (millimetres, per anchor index). True with *pos written when at least one fix
// succeeded; false leaves *pos alone. Each failed (and, in space, each successful) subset is
// written to the debug output.
bool twrLSPositionData(const TwrAnchorTable& anchors, uint16_t mask, const int* range, int dimen, vec3d_t* pos);

// Anchors whose heights differ by no more than this (metres) stand at one height, and a fix
// no farther than this from their plane lies in it. Over a room-sized layout such a difference
// moves a fix in the plane by millimetres, well below the ranging noise.
constexpr double TWR_LEVEL_TOLERANCE = 0.3;

// The weighted Gauss-Newton fix of `n` anchors (at most 16) from `start`, every range with the
// noise `sigma` (metres). The fix is in space, unless every anchor stands at one height (within
// TWR_LEVEL_TOLERANCE; the usual mounting) and the tag at theirs: at their plane the height
// direction vanishes, so the fix in space fails there, or gives a height that is only noise.
// Then the fix comes from the plane: x and y by the planar solve, z the anchors' mean height.
// A fix in space clearly off the anchors' plane (a tag below anchors on the ceiling) stays.
// True with *pos written; false leaves it alone.
bool twrGaussNewtonFix(const vec3d_t* bases, int n, const double* ranges, double sigma, const vec3d_t& start,
                       vec3d_t* pos);

// A tag's own multi-anchor solver. It keeps the tag's history between frames (previous ranges,
// drop-out counts, previous position, warm-up), so each tag has one.
class TwrTsdoaSolver {
public:
    TwrTsdoaSolver();
    ~TwrTsdoaSolver();
    TwrTsdoaSolver(const TwrTsdoaSolver&) = delete;
    TwrTsdoaSolver& operator=(const TwrTsdoaSolver&) = delete;

    // Hands the solver the current anchor positions (a hidden anchor at the origin); its
    // per-anchor history starts again. Nothing when the solver has not run yet.
    void setAnchors(const TwrAnchorTable& anchors);

    // One fix from the ranges of the anchors that are shown and in `mask` (the others count as
    // missing), against the outline of the shown anchors. The solver's dimension follows
    // `dimen` (0: plane, else space), also when it changes after the tag's first fix. True
    // with *pos written (z 0 in the plane); false leaves *pos alone.
    bool solve(const TwrAnchorTable& anchors, uint16_t mask, const int* range, int dimen, vec3d_t* pos);

    // The dimension the solver runs in: 2, 3, or 0 before its first fix.
    int dimension() const { return m_dimension; }

private:
    std::unique_ptr<TSDOAPositioning> m_solver;
    int m_dimension = 0;
};
