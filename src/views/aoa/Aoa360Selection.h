// The 360-degree AOA product: four anchor units a quarter turn apart report, per tag, one
// distance and up to ten (angle, signal strength) samples each (frame type 101). This decides
// which unit sees the tag, turns that unit's mean angle into a direction over the full circle,
// smooths direction and distance, and writes the tag's position into the measurement record.
//
// The choice keeps state from frame to frame (the unit chosen last, a failure count, the
// smoothed angle and a distance history) so that the chosen unit does not flap where two
// units' fields meet. That state belongs to one tag: every tag has its own, so that two tags
// in different directions never pull each other's choice, angle or distance.
#pragma once

#include <QHash>

#include <functional>

#include "struct_def.h"
#include "view_def.h"

namespace aoa {

// The sort order of the per-unit summaries: summaries with strength samples first, in
// ascending order of their (signed) mean strength; summaries without samples last.
bool compareAnchAoA(const anchAoA_t& a, const anchAoA_t& b);

// Whether the record's summary of unit `anchId` has at least one angle sample.
bool tof2_valid(const hd_aoapara_t* hd, int anchId);

class Aoa360Selection {
public:
    // What one tag's choice keeps between its frames.
    struct TagState {
        int lastAnchId = -1;            // the unit chosen by the last successful frame; -1: none
        int lastAnchValidCnt = 0;       // frames running in which that unit had no angle sample
        float filtered_angle360 = 0.0f; // smoothed direction, degrees, 0 to 360
        double filtered_dist = 0.0;     // distance of the last successful frame, cm, after the median
        tag_reports_t rp;               // the distance median's history
    };

    // Most tags whose state is kept; frames of further tags are refused (no position), so that
    // a device inventing addresses cannot grow the table without end.
    static constexpr int MaxTags = 4096;

    // Decodes one type-101 frame (from its header byte) into `hd` (zeroed by the caller):
    // identities, the tag's status word, the four summaries (sorted) and each unit that heard
    // the tag as anchor entry k (mean angle, mean strength, distance with the 3 m offset added
    // where that is not negative). When a unit was chosen with at least six angle samples: the
    // chosen unit's own angle (hw.selfdata.angle), the direction and the unit (hw.cloudAngle),
    // the values shown in the tag's label and, when the unit's distance with the 3 m added is
    // not negative, the smoothed distance (hw.selfdata.range, metres) and the position. Returns
    // whether a unit was chosen: the record is a report to show, with a position unless that
    // distance was negative. A payload shorter than its record reads as zeros past its end; one
    // cut before the end of the status word is marked `statusMissing`.
    bool decode(const CommunicationData_t& data, hd_aoapara_t* hd);

    // Which tags the choice keeps state for (by 16-bit address); by default every tag until the
    // table is full. A view that shows registered tags only keeps state for those alone, so that
    // frames of addresses nobody named cannot fill the table and lock later tags out.
    void setTagFilter(std::function<bool(quint16)> keeps) { m_keeps = std::move(keeps); }

    // The state of the tag with this 16-bit address (a fresh one when none is kept yet);
    // null when the filter refuses the tag, or the table is full and the tag is not in it.
    TagState* stateOf(quint16 tagAddr16);
    int trackedTags() const { return m_states.size(); }

    // Replaces *dist by the median of the tag's 20 newest distances, itself included, once 20
    // are kept; before that it stays as it is.
    static void motionFilterD(TagState& state, double* dist);

private:
    QHash<quint16, TagState> m_states;
    std::function<bool(quint16)> m_keeps;
};

} // namespace aoa
