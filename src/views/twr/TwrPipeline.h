// The position pipeline of the TWR views, without widgets: from a position frame to a solved,
// smoothed position in the frame's record, ready for the view's display step.
//
//   decode (TwrPositionDecode) -> distance filter (TwrRangeFilter) -> method dispatch
//   (methods 0 to 3, TwrSolve and the positioning solvers; smoothing, TwrSmoothing)
//   -> coordinate sent back to the tag when the user asked for it.
//
// One pipeline per view, parameterised by the view's layout: its anchor count (16 for the
// product view, 10 for the module view), how many tags it keeps state for, and which frames it
// reads. It works on the view's own parameter record (settings, anchor table, tag records) and
// on the view's flag that says the anchor table changed, both handed over at construction and
// read at every frame, so a settings change acts from the next frame on.
//
// Per-tag state (the distance filter slots, the multi-anchor solver, the last valid position)
// is made the first time a tag address is seen, keyed by the address, for any 16-bit address,
// up to the layout's tag capacity; a tag beyond it gets its ranges unfiltered and no position.
// The smoothing ring of a tag lives in the view's tag record, so a tag is smoothed once the
// view has listed it. The 3D method's state is kept per tag by the solver itself.
//
// GUI thread only, like the views that own it.
#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "TwrConfigFiles.h"
#include "TwrRangeFilter.h"
#include "TwrSolve.h"

struct TwrPipelineLayout {
    TwrLayout frames = TwrLayout::Product; // Product: type-1 and old "CmdM:4" frames; Module: type 81
    int anchorCount = 16;                  // anchors 0 .. anchorCount - 1 (at most 16)
    int tagCapacity = TWR_MAX_TAGS;        // most tags with their own state
};
// The layout of each TWR view.
TwrPipelineLayout twrPipelineLayout(TwrLayout view);

class TwrPipeline {
public:
    // Sends the 19 bytes of a coordinate message back to the tag.
    using CoordSender = std::function<void(uint8_t* bytes, int len)>;
    // Seconds since 1970, UTC.
    using UtcClock = std::function<qint64()>;

    // `para` and `anchorsChanged` are the view's (`m_twr_para`, `m_smoothAxis_change`); they
    // must outlive the pipeline. They are only read at frames, so the view may hand over
    // members it constructs after the pipeline.
    TwrPipeline(const TwrPipelineLayout& layout, TwrViewPara* para, bool* anchorsChanged);
    ~TwrPipeline();
    TwrPipeline(const TwrPipeline&) = delete;
    TwrPipeline& operator=(const TwrPipeline&) = delete;

    const TwrPipelineLayout& layout() const { return m_layout; }

    // Where coordinate messages go: by default to the Console's active link (nothing while
    // there is no Console). The clock gives their time word (default: the system clock).
    void setCoordSender(CoordSender sender);
    void setUtcClock(UtcClock clock);

    // --- Whole frames ------------------------------------------------------------------
    // A new-protocol position frame of the view's layout (type 1 for the product, type 81 for
    // the module) into *hd (expected all zero): decode, filter, solve, then send the coordinate
    // back when it is valid and the setting asks for it. Returns true (the record always goes
    // to the display).
    bool analysNewPositionData(const CommunicationData_t& data, hd_twrpara_t* hd);
    // An old-protocol binary position frame ("CmdM:4") into *hd: decode, filter, solve; no
    // coordinate goes back. Returns true.
    bool analysOldPositionData(const CommunicationData_t& data, hd_twrpara_t* hd);

    // --- The steps, each as the views name them ----------------------------------------
    // Distance filter: fills sw.kalmanrange from hw.range (see twrFilterRanges).
    void filterDistData(hd_twrpara_t* hd);
    // Method dispatch: when enough anchors have a range for the dimension, solves by the
    // method setting and leaves sw.Coord_valid and sw.pos_loc (untouched when nothing solves):
    //   0 mean of trilateration fixes (filtered ranges), 1 the tag's multi-anchor solver
    //   (filtered ranges), 2 Gauss-Newton (raw ranges; in the plane of anchors that stand at
    //   one height where the fix in space fails, see twrGaussNewtonFix) and smoothing once the
    //   tag is listed,
    //   3 the 3D pipeline (raw ranges of every shown anchor; a shown anchor without a range
    //   gives no position). Methods 2 and 3 start from the tag's last valid position, a tag's
    //   first from the mean of trilateration fixes. Another method value gives no position.
    void calculateCoordData(hd_twrpara_t* hd);
    // The mean of trilateration fixes over the view's anchors (see twrLSPositionData).
    bool LSPositionData(uint16_t mask, const int* range, int dimen, vec3d_t* pos);
    // One fix of the tag's multi-anchor solver; first hands every tag's solver the anchor
    // table when the view's flag says it changed, and clears the flag.
    bool TSDOAPosionData(uint16_t tagid, uint16_t mask, const int* range, int dimen, vec3d_t* pos);
    // The smoothing of method 2 with the window setting (0 or less off, at most 100).
    void smoothFilter(smoothFilter_t* filter, double* x, double* y, double* z);

    // Tags that have state.
    int tagCount() const { return int(m_tags.size()); }
    // Whether a tag has state (has been seen and was within the capacity).
    bool hasTag(uint16_t tagid) const { return m_tags.count(tagid) != 0; }

private:
    struct TagState {
        TwrRangeFilterState filter;
        TwrTsdoaSolver tsdoa;
        bool hasLastPos = false;
        vec3d_t lastPos;
    };
    TagState* tagState(uint16_t tagid);
    TwrAnchorTable anchorTable() const;
    const arithmetic_t& arithmetic() const { return m_para->base_para.arithmetic; }
    bool tsdoaFix(TagState* state, const TwrAnchorTable& anchors, uint16_t mask, const int* range, int dimen,
                  vec3d_t* pos);
    vec3d_t startPoint(TagState* state, const TwrAnchorTable& anchors, const hd_twrpara_t& hd, uint16_t mask,
                       int dimen);
    void sendCoordinate(const hd_twrpara_t& hd);

    TwrPipelineLayout m_layout;
    TwrViewPara* m_para;
    bool* m_anchorsChanged;
    std::unordered_map<uint16_t, std::unique_ptr<TagState>> m_tags;
    bool m_capacityReported = false;
    CoordSender m_sender;
    UtcClock m_clock;
};
