// Decoding the AOA anchors' position frames into the measurement record `hd_aoapara_t`, written
// once for both AOA views.
//
// Frame type 1 carries `aoa_position_t` (58 bytes, signed ranges), type 100
// `aoa_rssi_position_t` (66 bytes, unsigned ranges and a signal strength per anchor entry).
// Both report four anchor entries; `anc_addr16` names the reporting anchor's entry. Ranges
// travel in centimetres and become metres; angles stay degrees.
#pragma once

#include <cstdint>

#include "struct_def.h"
#include "view_def.h"

namespace aoa {

// Anchor entries a frame carries.
constexpr int AnchorEntries = AOA_MAX_ANCHORS;

// Fills every `hw` field of the record from the frame's payload except the position: time,
// addresses, sequence, mask, own measurement and phase angle, the four anchor entries, the
// status word (alarm, battery, charging, calibration flags, remote control, device kind), the
// sensor words and the 360-degree angle. Fields the frame does not carry are left as they are
// (the caller zeroes the record). A payload shorter than its record reads as zeros past its end,
// and the record marks what it did not hold whole: the anchor entries, the status word, the own
// angle and distance, the phase with them (no calibration counts such a measurement) and the 360°
// angle.
// Returns the number of payload bytes the frame really holds.
int decodePositionPayload(const CommunicationData_t& data, hd_aoapara_t* hd, bool rssi_judge);

// Whether the anchor entry `k` is one of the four and lies wholly inside a payload of
// `payloadLen` bytes of the given frame kind; an anchor number past 3 names no entry.
bool anchorEntryReceived(int payloadLen, bool rssi_judge, uint32_t k);

// The entry `k` of the record's four, or null when k names none of them.
const hd_aoapara_t::anc_t* anchorEntry(const hd_aoapara_t::hw_t& hw, uint32_t k);

// Whether the entry `k` is one of the four and its frame, cut short, did not bring it whole.
bool entryMissing(const hd_aoapara_t::hw_t& hw, uint32_t k);

// Bit `id` of an anchor mask; only ids 0 to 15 name a bit of the 16-bit word.
bool maskBit(uint16_t mask, uint32_t id);

// Whether the record is a measurement of the 360° product's four units (frame type 101): its
// unit summaries hold strength samples, which no other frame fills. Its own angle and distance
// (hw.selfdata) and its 360° angle and direction are those of the unit the choice took.
bool isUnitMeasurement(const hd_aoapara_t& hd);

// Whether an angle is exactly ±90°: the anchor's mark of a measurement without a direction.
bool isRightAngle(float angleDeg);

// The position at `range` metres and `angleDeg` degrees from the anchor at the origin:
// angle 0 lies along +y, positive angles turn towards +x.
void positionAt(double range, double angleDeg, vec3d_t* pos);

// The 120-degree view's position of a decoded record: from the reporting anchor's entry.
// A record whose anchor number names no received entry (a number past 3, or an entry its frame,
// cut short, did not bring) keeps its position and is marked `positionMissing`: it has none.
// Returns whether a position was computed.
bool position120(hd_aoapara_t* hd, int payloadLen, bool rssi_judge);

} // namespace aoa
