/*
 * Turns the three TWR position frame layouts into a record's hw and rssi parts, and builds the
 * coordinate message sent back to a tag. Each decoder copies a range only when its mask bit is set
 * and its value is non-zero, leaving other slots as *hd held them. Each one clears sw.Coord_valid,
 * so only the solver sets it. Ranges pass through twrCorrectRange with the paraA and paraB
 * settings.
 */
#include "TwrPositionDecode.h"

#include <QString>

#include <cmath>
#include <limits>

#include "Command.h"
#include "LineLimiter.h"

Q_LOGGING_CATEGORY(lcTwrPipeline, "uwb.twr.pipeline")

int twrCorrectRange(double raw, double a, double b) {
    const double v = raw * a + b;
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v); // toward zero
}

void twrDecodeProductPosition(const uint8_t* payload, int len, double paraA, double paraB, hd_twrpara_t* hd) {
    if (!hd)
        return;
    const twr_position_t p = twr_position_decode(payload, len);
    hd_twrpara_t::hw_t& hw = hd->hw;
    hw.timer = p.timer;
    hw.ancid = p.anc_addr16;
    hw.tagid = p.tag_addr16;
    hw.seq = p.tag_sn;
    hw.mask = p.tag_mask;
    for (int i = 0; i < TWR_PRODUCT_ANCHORS; ++i) {
        const uint16_t dist = p.tof[i].dist;
        if ((hw.mask >> i) & 1u && dist != 0)
            hw.range[i] = twrCorrectRange(double(int(dist) * 10), paraA, paraB);
    }
    // hw.Coord_valid and hw.pos_loc hold the device's own solution, kept apart from the sw fields
    // the pipeline solves.
    hw.Coord_valid = p.pos.tag_res != 0;
    hw.pos_loc.x = p.pos.tag_x;
    hw.pos_loc.y = p.pos.tag_y;
    hw.pos_loc.z = p.pos.tag_z;
    twr_applyStatusWord(&hw, p.t2a_sensor.tag_detailpara);
    hw.sensor.a_x = p.t2a_sensor.a_x;
    hw.sensor.a_y = p.t2a_sensor.a_y;
    hw.sensor.a_z = p.t2a_sensor.a_z;
    hw.sensor.g_x = p.t2a_sensor.g_x;
    hw.sensor.g_y = p.t2a_sensor.g_y;
    hw.sensor.g_z = p.t2a_sensor.g_z;
    twr_applySensorAngles(&hw.sensor);
    hd->rssi.maxNoise = p.rssi.maxNoise;
    hd->rssi.firstPathAmp1 = p.rssi.firstPathAmp;
    hd->rssi.stdNoise = p.rssi.stdNoise;
    hd->rssi.firstPathAmp2 = p.rssi.firstPathAmp2;
    hd->rssi.firstPathAmp3 = p.rssi.firstPathAmp3;
    hd->rssi.maxGrowthCIR = p.rssi.maxGrowthCIR;
    hd->rssi.rxPreamCount = p.rssi.rxPreamCount;
    hd->rssi.firstPath = p.rssi.firstPath;
    hd->sw.Coord_valid = false;
}

void twrDecodeModulePosition(const uint8_t* payload, int len, double paraA, double paraB, hd_twrpara_t* hd) {
    if (!hd)
        return;
    const m_twr_position_t p = m_twr_position_decode(payload, len);
    hd_twrpara_t::hw_t& hw = hd->hw;
    hw.timer = p.timer;
    hw.ancid = p.anc_addr16;
    hw.tagid = p.tag_addr16;
    hw.seq = p.tag_sn;
    hw.mask = p.tag_mask;
    for (int i = 0; i < TWR_MODULE_ANCHORS; ++i) {
        const uint16_t dist = p.tof[i].dist;
        if ((hw.mask >> i) & 1u && dist != 0)
            hw.range[i] = twrCorrectRange(double(int(dist) * 10), paraA, paraB);
    }
    // The limiter is a function-local static, so every module decode in the program shares one
    // allowance of debug lines.
    static LineLimiter decoded("tagID", lcTwrPipeline);
    if (decoded.admit())
        qCDebug(lcTwrPipeline) << "tagID" << hw.tagid << "timer" << hw.timer << "mask"
                               << QStringLiteral("%1").arg(hw.mask, 4, 16, QLatin1Char('0')) << "seq" << hw.seq;
    hw.Coord_valid = p.pos.res;
    hw.pos_loc.x = p.pos.x;
    hw.pos_loc.y = p.pos.y;
    hw.pos_loc.z = p.pos.z;
    twr_applyStatusWord(&hw, p.t2a_sensor);
    hd->sw.Coord_valid = false;
}

void twrDecodeOldPosition(const uint8_t* frame, int len, double paraA, double paraB, hd_twrpara_t* hd) {
    if (!hd)
        return;
    const twr_old_General_t g = twr_old_standard_decode(frame, len).gerneal_para;
    // Old frames carry no signal figures, so rssi is reset to its defaults.
    hd->rssi = hd_twrpara_t::rssi_t();
    hd_twrpara_t::hw_t& hw = hd->hw;
    hw.timer = g.timer;
    hw.tagid = g.tagid;
    hw.ancid = g.ancid;
    hw.seq = g.seq;
    hw.mask = g.mask;
    for (int i = 0; i < TWR_OLD_ANCHORS; ++i) {
        const int32_t raw = g.rawrange[i];
        // Old frames give ranges already in the corrected unit, with no factor of 10.
        if ((hw.mask >> i) & 1u && raw != 0)
            hw.range[i] = twrCorrectRange(double(raw), paraA, paraB);
    }
    // Battery, alarm, charge, sensor and heart-rate fields are absent from old frames and are set
    // to zero or false.
    hw.is_alarm = false;
    hw.is_lowbattery = false;
    hw.charge_state = 0;
    hw.battery_val = 0.0f;
    hw.sensor = hd_twrpara_t::sensor_t();
    hw.heartrate = 0;
    hw.kalman_enable = g.kalman_enable;
    hw.pos_enable = g.pos_enable;
    hw.dimen = g.dimen;
    hw.ancmask = g.ancmask;
    hw.Coord_valid = g.Coord_valid;
    hw.pos_loc.x = g.pos_loc.x;
    hw.pos_loc.y = g.pos_loc.y;
    hw.pos_loc.z = g.pos_loc.z;
    hd->sw.Coord_valid = false;
}

const uint8_t* twrFramePayload(const CommunicationData_t& data, int* len) {
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    // The length is capped at the buffer size before the payload length is worked out. len is
    // optional.
    const int frameLen = data.len < COMMUNICATION_DATA_SIZE ? int(data.len) : COMMUNICATION_DATA_SIZE;
    const int n = frame_payload_len(frame, frameLen);
    if (len)
        *len = n;
    return frame_payload(frame);
}

int twrCoordSyncMessage(const hd_twrpara_t& hd, uint32_t utcTime, uint8_t* out) {
    ts_A2T_coord_t msg;
    msg.cmd = Transport_A2T_RespCoord;
    msg.tagaddr = hd.hw.tagid;
    // The solved position is narrowed to float for the message.
    msg.tagCoordData.x = static_cast<float>(hd.sw.pos_loc.x);
    msg.tagCoordData.y = static_cast<float>(hd.sw.pos_loc.y);
    msg.tagCoordData.z = static_cast<float>(hd.sw.pos_loc.z);
    msg.tagCoordData.UTC_time = utcTime;
    return ts_A2T_coord_encode(msg, out);
}

// Adds 28800 seconds, then keeps the low 32 bits through the unsigned casts: 1700000000 becomes
// 1700028800.
uint32_t twrCoordSyncTime(qint64 utcSeconds) { return uint32_t(quint64(utcSeconds + 28800)); }
