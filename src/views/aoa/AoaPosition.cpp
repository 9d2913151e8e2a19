#include "AoaPosition.h"

#include <cmath>

#include "Command.h"

namespace aoa {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int EntriesOffset = 10;
// The status word follows the four anchor entries.
constexpr int StatusSize = 4;
// Where the own measurement (angle, range, then the phase) begins in each record; the 360°
// angle and its direction follow it.
constexpr int SelfOffset = 42;
constexpr int RssiSelfOffset = 50;
constexpr int SelfAngleAndRangeSize = 4;
constexpr int SelfSize = 8;
constexpr int CloudAngleSize = 3;

int entrySize(bool rssi_judge) {
    return rssi_judge ? 6 : 4;
}

float metres(int centimetres) {
    return float(centimetres / 100.0);
}

template <typename Record> void decodeCommon(const Record& r, hd_aoapara_t::hw_t& hw) {
    hw.timer = r.timer;
    hw.tagid = r.tag_addr16;
    hw.ancid = r.anc_addr16;
    hw.seq = r.tag_sn;
    hw.mask = r.tag_mask;
    aoa_applyStatusWord(&hw, r.tag_detailpara);
    hw.sensor.a_x = r.tag_acc.x;
    hw.sensor.a_y = r.tag_acc.y;
    hw.sensor.a_z = r.tag_acc.z;
    hw.sensor.g_x = r.tag_gcc.x;
    hw.sensor.g_y = r.tag_gcc.y;
    hw.sensor.g_z = r.tag_gcc.z;
    for (int i = 0; i < AnchorEntries; ++i) {
        hw.filterdata.anc[i].range = metres(r.tag_tof_Ax[i].range);
        hw.filterdata.anc[i].angle = float(r.tag_tof_Ax[i].angle);
    }
    hw.selfdata.range = metres(r.tof_self.range);
    hw.selfdata.angle = float(r.tof_self.angle);
    hw.pdoa_deg = double(r.tof_self.raw_degrees);
    hw.pdoa_rad = pdoa_degToRad(hw.pdoa_deg);
    hw.cloudAngle = r.cloudAngle;
}

// Marks what a payload of `len` bytes does not hold whole. A frame cut short still passes its
// checksum; its missing bytes read as 0, which would pass for a tag at 0° and 0 m, and a
// calibration would count that phase and range.
void markMissing(int len, bool rssi_judge, hd_aoapara_t::hw_t& hw) {
    hw.entriesMissing = 0;
    for (int i = 0; i < AnchorEntries; ++i)
        if (!anchorEntryReceived(len, rssi_judge, uint32_t(i)))
            hw.entriesMissing |= uint8_t(1u << i);
    hw.statusMissing = len < EntriesOffset + AnchorEntries * entrySize(rssi_judge) + StatusSize;
    const int self = rssi_judge ? RssiSelfOffset : SelfOffset;
    hw.selfMissing = len < self + SelfAngleAndRangeSize;
    hw.pdoaOrRangeMissing = len < self + SelfSize;
    hw.cloudAngleMissing = len < self + SelfSize + CloudAngleSize;
}

} // namespace

int decodePositionPayload(const CommunicationData_t& data, hd_aoapara_t* hd, bool rssi_judge) {
    if (!hd)
        return 0;
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int len = frame_payload_len(frame, data.len);
    const uint8_t* payload = frame_payload(frame);
    if (rssi_judge) {
        const aoa_rssi_position_t r = aoa_rssi_position_decode(payload, len);
        decodeCommon(r, hd->hw);
        for (int i = 0; i < AnchorEntries; ++i)
            hd->hw.filterdata.anc[i].rssi = float(r.tag_tof_Ax[i].rssi);
    } else {
        decodeCommon(aoa_position_decode(payload, len), hd->hw);
    }
    markMissing(len, rssi_judge, hd->hw);
    return len;
}

bool anchorEntryReceived(int payloadLen, bool rssi_judge, uint32_t k) {
    if (k >= uint32_t(AnchorEntries))
        return false;
    return payloadLen >= EntriesOffset + entrySize(rssi_judge) * int(k + 1);
}

const hd_aoapara_t::anc_t* anchorEntry(const hd_aoapara_t::hw_t& hw, uint32_t k) {
    return k < uint32_t(AnchorEntries) ? &hw.filterdata.anc[k] : nullptr;
}

bool entryMissing(const hd_aoapara_t::hw_t& hw, uint32_t k) {
    return k < uint32_t(AnchorEntries) && ((hw.entriesMissing >> k) & 1u) != 0;
}

bool maskBit(uint16_t mask, uint32_t id) {
    return id < 16 && ((mask >> id) & 1u) != 0;
}

bool isUnitMeasurement(const hd_aoapara_t& hd) {
    return hd.test360.sort_AoA[0].rssiCnt > 0;
}

bool isRightAngle(float angleDeg) {
    return std::fabs(angleDeg) == 90.0f;
}

void positionAt(double range, double angleDeg, vec3d_t* pos) {
    if (!pos)
        return;
    const double a = angleDeg * Pi / 180.0;
    pos->x = range * std::sin(a);
    pos->y = range * std::cos(a);
}

bool position120(hd_aoapara_t* hd, int payloadLen, bool rssi_judge) {
    if (!hd)
        return false;
    // An anchor number past 3 names no entry: the frame, whole, has no position. One that names
    // an entry the frame was cut before has none for want of it. Either shows as none.
    const bool received = anchorEntryReceived(payloadLen, rssi_judge, hd->hw.ancid);
    hd->hw.positionMissing = !received;
    if (!received)
        return false;
    const hd_aoapara_t::anc_t* entry = anchorEntry(hd->hw, hd->hw.ancid);
    positionAt(double(entry->range), double(entry->angle), &hd->hw.pos_loc);
    return true;
}

} // namespace aoa
