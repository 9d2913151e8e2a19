/*
 * Runs each position frame through decoding, range filtering and the solver named by the method
 * setting, writing the result into the caller's record. The two analys entry points decode into
 * the record's hw fields, then filterDistData fills sw.kalmanrange and calculateCoordData sets
 * sw.pos_loc and sw.Coord_valid. Per-tag state lives in a map keyed by tag address, and the view's
 * settings and anchor-changed flag are read through the stored pointers at every frame. Only
 * new-protocol frames reach sendCoordinate, whose default sender drops positions from replayed
 * input.
 */
#include "TwrPipeline.h"

#include "Console.h"
#include "Upgrade.h"
#include "LSPositioning.h"
#include "Loc_CoreLayor.h"
#include "Position_3D.h"
#include "TwrPositionDecode.h"
#include "TwrSmoothing.h"

namespace {

// The weight every anchor gets in the Gauss-Newton fix: one millimetre of range noise.
const double kGaussNewtonSigma = 0.001;

} // namespace

TwrPipelineLayout twrPipelineLayout(TwrLayout view) {
    TwrPipelineLayout layout;
    layout.frames = view;
    layout.anchorCount = twrLayoutInfo(view).anchorCount;
    return layout;
}

// anchorCount is clamped to 0 .. TWR_MAX_ANCHORS, so a layout asking for -1 keeps 0 anchors. The
// clamp keeps the anchor loops in calculateCoordData within their arrays of TWR_MAX_ANCHORS slots.
TwrPipeline::TwrPipeline(const TwrPipelineLayout& layout, TwrViewPara* para, bool* anchorsChanged)
    : m_layout(layout), m_para(para), m_anchorsChanged(anchorsChanged) {
    if (m_layout.anchorCount < 0)
        m_layout.anchorCount = 0;
    if (m_layout.anchorCount > TWR_MAX_ANCHORS)
        m_layout.anchorCount = TWR_MAX_ANCHORS;
    m_sender = [](uint8_t* bytes, int len) {
        // A position replayed from a log is never synced back to a tag: the message would
        // reach whatever device is connected now.
        if (Upgrade::replayedInput())
            return;
        if (Console* console = Loc_CoreLayor::console())
            console->Console_sendTransportData(bytes, len);
    };
    // The default clock gives UTC seconds since 1970. sendCoordinate falls back to the same clock
    // when the clock is set to an empty function.
    m_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
}

TwrPipeline::~TwrPipeline() = default;

void TwrPipeline::setCoordSender(CoordSender sender) { m_sender = std::move(sender); }

void TwrPipeline::setUtcClock(UtcClock clock) { m_clock = std::move(clock); }

// Returns the tag's existing state, or makes one while fewer than tagCapacity tags have state.
// Past that it returns nullptr: filterDistData then passes a null filter state, and
// calculateCoordData and TSDOAPosionData give no position.
TwrPipeline::TagState* TwrPipeline::tagState(uint16_t tagid) {
    auto found = m_tags.find(tagid);
    if (found != m_tags.end())
        return found->second.get();
    if (int(m_tags.size()) >= m_layout.tagCapacity) {
        // A stream of made-up addresses must not grow the tables without end.
        if (!m_capacityReported)
            qCDebug(lcTwrPipeline) << "标签数量已满, 不再定位新标签" << tagid << m_layout.tagCapacity;
        // The flag is never cleared, so only the first refused tag in the pipeline's life leaves
        // the debug line.
        m_capacityReported = true;
        return nullptr;
    }
    // Each state sits behind a unique_ptr, so the pointer handed out stays valid when later
    // inserts rehash the map.
    TagState* state = m_tags.emplace(tagid, std::make_unique<TagState>()).first->second.get();
    return state;
}

// The table is rebuilt from the view's record on every call, so an anchor edit acts from the next
// frame on.
TwrAnchorTable TwrPipeline::anchorTable() const { return twrAnchorTable(m_para->anch_para, m_layout.anchorCount); }

bool TwrPipeline::analysNewPositionData(const CommunicationData_t& data, hd_twrpara_t* hd) {
    if (!hd)
        return false;
    int len = 0;
    const uint8_t* payload = twrFramePayload(data, &len);
    const arithmetic_t& a = arithmetic();
    if (m_layout.frames == TwrLayout::Module)
        twrDecodeModulePosition(payload, len, a.paraA, a.paraB, hd);
    else
        twrDecodeProductPosition(payload, len, a.paraA, a.paraB, hd);
    filterDistData(hd);
    calculateCoordData(hd);
    // Both decoders clear sw.Coord_valid, so only a fix made by calculateCoordData on this frame
    // can send a coordinate. The sysntag setting must also be on.
    if (hd->sw.Coord_valid && arithmetic().sysntag)
        sendCoordinate(*hd);
    return true;
}

bool TwrPipeline::analysOldPositionData(const CommunicationData_t& data, hd_twrpara_t* hd) {
    if (!hd)
        return false;
    // The length field is capped at the buffer size, so a length larger than the buffer never
    // reads past buf.
    const int len = data.len < COMMUNICATION_DATA_SIZE ? int(data.len) : COMMUNICATION_DATA_SIZE;
    const arithmetic_t& a = arithmetic();
    twrDecodeOldPosition(reinterpret_cast<const uint8_t*>(data.buf), len, a.paraA, a.paraB, hd);
    filterDistData(hd);
    calculateCoordData(hd);
    return true;
}

void TwrPipeline::filterDistData(hd_twrpara_t* hd) {
    if (!hd)
        return;
    TagState* state = tagState(hd->hw.tagid);
    twrFilterRanges(state ? &state->filter : nullptr, hd, m_layout.anchorCount, arithmetic().distKalman);
}

void TwrPipeline::calculateCoordData(hd_twrpara_t* hd) {
    if (!hd)
        return;
    const arithmetic_t& a = arithmetic();
    const int dimen = a.dimen;
    // A mask bit without a range names an anchor the tag did not hear: it neither counts nor
    // takes part, so a frame of empty slots cannot make up a position.
    const uint16_t ranged = twrRangedMask(hd->hw, m_layout.anchorCount);
    // Too few ranged anchors for the dimension leaves sw as the decoder left it: no position.
    if (!twrEnoughAnchors(twrStatistics(ranged), dimen))
        return;
    TagState* state = tagState(hd->hw.tagid);
    if (!state)
        return;
    const TwrAnchorTable anchors = anchorTable();
    hd_twrpara_t::sw_t& sw = hd->sw;

    switch (a.method) {
    case Cfg_Arithmetic_TS_AVG:
        // Method 0 and method 1 work on the filtered ranges, while methods 2 and 3 below read the
        // raw hw.range.
        sw.Coord_valid = twrLSPositionData(anchors, ranged, sw.kalmanrange, dimen, &sw.pos_loc);
        break;
    case Cfg_Arithmetic_TS_SMOOTH:
        sw.Coord_valid = tsdoaFix(state, anchors, ranged, sw.kalmanrange, dimen, &sw.pos_loc);
        break;
    case Cfg_Arithmetic_LS_SMOOTH: {
        const vec3d_t start = startPoint(state, anchors, *hd, ranged, dimen);
        vec3d_t bases[TWR_MAX_ANCHORS];
        double dist[TWR_MAX_ANCHORS];
        int n = 0;
        // Only anchors with a range are packed into bases and dist, so n counts ranged anchors.
        // Ranges are divided by 1000, so 2500 becomes 2.5.
        for (int i = 0; i < anchors.count; ++i) {
            if (!((ranged >> i) & 1u))
                continue;
            bases[n].x = anchors.x[i];
            bases[n].y = anchors.y[i];
            bases[n].z = anchors.z[i];
            dist[n] = hd->hw.range[i] / 1000.0;
            ++n;
        }
        sw.Coord_valid = twrGaussNewtonFix(bases, n, dist, kGaussNewtonSigma, start, &sw.pos_loc);
        if (sw.Coord_valid) {
            // Smoothing needs the tag's record in the view's tag list. A tag not yet listed gets
            // the unsmoothed fix.
            if (twr_Tag_t* tag = m_para->tag_para.value(hd->hw.tagid, nullptr))
                smoothFilter(&tag->eg_twrpara.smoothFilter, &sw.pos_loc.x, &sw.pos_loc.y, &sw.pos_loc.z);
        }
        break;
    }
    case Cfg_Arithmetic_NT_KALMAN: {
        const vec3d_t start = startPoint(state, anchors, *hd, ranged, dimen);
        double bases[TWR_MAX_ANCHORS][3];
        double dist[TWR_MAX_ANCHORS];
        int n = 0;
        for (int i = 0; i < anchors.count; ++i) {
            // This method walks the shown anchors, not the ranged mask. A single shown anchor with
            // range 0 returns at once, with no position and lastPos unchanged.
            if (!anchors.shown[i])
                continue;
            // Every shown anchor must have a range in the frame.
            if (hd->hw.range[i] == 0)
                return;
            bases[n][0] = anchors.x[i];
            bases[n][1] = anchors.y[i];
            bases[n][2] = anchors.z[i];
            dist[n] = hd->hw.range[i] / 1000.0;
            ++n;
        }
        // The solver updates x, y and z in place from the start point. They reach the record only
        // when it reports success.
        double x = start.x, y = start.y, z = start.z;
        double Q[3] = {a.kalmanQx, a.kalmanQy, a.kalmanQz};
        double R[3] = {a.kalmanRx, a.kalmanRy, a.kalmanRz};
        if (positioning_3D(hd->hw.tagid, bases, dist, n, &x, &y, &z, a.kalmanAlpha, a.kalmanDt, Q, R)) {
            sw.pos_loc.x = x;
            sw.pos_loc.y = y;
            sw.pos_loc.z = z;
            sw.Coord_valid = true;
        }
        break;
    }
    default:
        return;
    }
    // The kept position is the start point for methods 2 and 3 on the tag's next frame.
    if (sw.Coord_valid) {
        state->lastPos = sw.pos_loc;
        state->hasLastPos = true;
    }
}

// A tag with no valid position yet starts from the mean of trilateration fixes over the masked
// filtered ranges. That result is used whether or not the call succeeds.
vec3d_t TwrPipeline::startPoint(TagState* state, const TwrAnchorTable& anchors, const hd_twrpara_t& hd,
                                uint16_t mask, int dimen) {
    if (state->hasLastPos)
        return state->lastPos;
    vec3d_t start;
    twrLSPositionData(anchors, mask, hd.sw.kalmanrange, dimen, &start);
    return start;
}

bool TwrPipeline::tsdoaFix(TagState* state, const TwrAnchorTable& anchors, uint16_t mask, const int* range,
                           int dimen, vec3d_t* pos) {
    // When the view sets the flag, every tag's solver gets the new table, not only this tag's.
    // Clearing the flag then limits the reset to one pass per change.
    if (m_anchorsChanged && *m_anchorsChanged) {
        for (auto& entry : m_tags)
            entry.second->tsdoa.setAnchors(anchors);
        *m_anchorsChanged = false;
    }
    return state->tsdoa.solve(anchors, mask, range, dimen, pos);
}

bool TwrPipeline::LSPositionData(uint16_t mask, const int* range, int dimen, vec3d_t* pos) {
    return twrLSPositionData(anchorTable(), mask, range, dimen, pos);
}

bool TwrPipeline::TSDOAPosionData(uint16_t tagid, uint16_t mask, const int* range, int dimen, vec3d_t* pos) {
    TagState* state = tagState(tagid);
    if (!state)
        return false;
    return tsdoaFix(state, anchorTable(), mask, range, dimen, pos);
}

void TwrPipeline::smoothFilter(smoothFilter_t* filter, double* x, double* y, double* z) {
    twrSmoothPosition(filter, twrSmoothWindow(arithmetic().smoothSigma), x, y, z);
}

// The message buffer is zeroed to TS_A2T_COORD_SIZE bytes. The sender receives the length the
// encoder returns.
void TwrPipeline::sendCoordinate(const hd_twrpara_t& hd) {
    if (!m_sender)
        return;
    uint8_t bytes[TS_A2T_COORD_SIZE] = {};
    const qint64 now = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
    const int len = twrCoordSyncMessage(hd, twrCoordSyncTime(now), bytes);
    m_sender(bytes, len);
}
