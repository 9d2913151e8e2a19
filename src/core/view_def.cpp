/*
 * Decodes the bit fields of tag status words, DEO device words and ZARA peer words into the view
 * records, and keeps two history rings: the position smoothing window and the 20-slot distance
 * median. Both rings wrap their index only when the next store finds it at or past the window
 * length, so filterHisIdx may equal the length between calls.
 */
#include "view_def.h"

#include <algorithm>
#include <cstring>

// Example: status 0x0C has bits 2 and 3 set and gives 0; 0x08 gives 1; 0x04 or 0 gives 2.
int tagStatus_chargeState(uint32_t status) {
    const bool chrg = (status >> 2) & 1u;
    const bool tdby = (status >> 3) & 1u;
    if (chrg && tdby)
        return 0;
    if (tdby)
        return 1;
    return 2;
}

// Example: bits 4 to 13 holding 370 (status 0x1720) give 3.70 volts; the 10-bit field tops out at
// 10.23.
float tagStatus_batteryVolts(uint32_t status) {
    return static_cast<float>(((status >> 4) & 0x3FFu) / 100.0);
}

bool smoothFilter_store(smoothFilter_t* filter, int n, double x, double y, double z) {
    if (!filter || n <= 0)
        return false;
    // The window length comes from the settings file, which is not range-checked; the ring
    // itself never grows past its arrays.
    n = std::min(n, SMOOTH_FILTER_MAX);
    // A negative index left in the record is reset to 0 rather than used as an array index.
    if (filter->filterHisIdx < 0)
        filter->filterHisIdx = 0;
    // Example with n = 3: after three stores the index is 3; the fourth store wraps it to 0, marks
    // the window full and overwrites the oldest slot. An index left by a longer window also wraps
    // by modulo.
    if (filter->filterHisIdx >= n) {
        filter->filterHisIdx %= n;
        filter->motionFilterReady = true;
    }
    const int i = filter->filterHisIdx;
    filter->smoothXHis[i] = x;
    filter->smoothYHis[i] = y;
    filter->smoothZHis[i] = z;
    filter->filterHisIdx = i + 1;
    return true;
}

void twr_applyStatusWord(hd_twrpara_t::hw_t* hw, uint32_t status) {
    if (!hw)
        return;
    hw->is_lowbattery = status & 1u;
    hw->is_alarm = (status >> 1) & 1u;
    hw->charge_state = tagStatus_chargeState(status);
    hw->battery_val = tagStatus_batteryVolts(status);
    hw->dev_type = static_cast<uint8_t>((status >> 25) & 0x7u);
}

// The bits are copied by memcpy, not converted; high 0x3F80 and low 0 give 1.0f.
float sensorWordsToFloat(uint16_t high, uint16_t low) {
    const uint32_t bits = (uint32_t(high) << 16) | uint32_t(low);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void twr_applySensorAngles(hd_twrpara_t::sensor_t* sensor) {
    if (!sensor)
        return;
    sensor->pitch = sensorWordsToFloat(sensor->a_x, sensor->a_y);
    sensor->roll = sensorWordsToFloat(sensor->a_z, sensor->g_x);
    sensor->yaw = sensorWordsToFloat(sensor->g_y, sensor->g_z);
}

remote_t remote_fromStatusWord(uint32_t status) {
    remote_t r;
    r.turn_up = (status >> 16) & 1u;
    r.turn_down = (status >> 17) & 1u;
    r.turn_left = (status >> 18) & 1u;
    r.turn_right = (status >> 19) & 1u;
    r.mode = (status >> 20) & 0x7u;
    r.recal = (status >> 23) & 1u;
    r.lock = (status >> 24) & 1u;
    return r;
}

bool aoa_setJoinState(eg_aoapara_t* eg, bool joined, quint16 addr16) {
    if (!eg)
        return false;
    // The addr16 of a not-joined reply is ignored, so two not-joined replies with different
    // addresses report no change.
    const quint16 shortAddr = joined ? addr16 : quint16(0);
    const bool changed = eg->is_Join != joined || eg->addr16 != shortAddr;
    eg->is_Join = joined;
    eg->addr16 = shortAddr;
    return changed;
}

QString aoa_tagName(quint64 addr) {
    // Example: address 0x12ab gives 00000000000012AB.
    return QStringLiteral("%1").arg(addr, 16, 16, QLatin1Char('0')).toUpper();
}

void aoa_applyStatusWord(hd_aoapara_t::hw_t* hw, uint32_t status) {
    if (!hw)
        return;
    hw->is_lowbattery = status & 1u;
    hw->is_alarm = (status >> 1) & 1u;
    hw->charge_state = tagStatus_chargeState(status);
    hw->battery_val = tagStatus_batteryVolts(status);
    hw->is_rangecalibration = (status >> 14) & 1u;
    hw->is_anglecalibration = (status >> 15) & 1u;
    hw->remote = remote_fromStatusWord(status);
    hw->dev_type = static_cast<uint8_t>((status >> 25) & 0x7u);
}

double pdoa_degToRad(double deg) {
    return deg / 180.0 * 3.141592653589793;
}

double tagReports_medianDistance(tag_reports_t* rp, double dist) {
    if (!rp)
        return dist;
    if (rp->filterHisIdx < 0)
        rp->filterHisIdx = 0;
    if (rp->filterHisIdx >= DIST_MEDIAN_WINDOW) {
        rp->filterHisIdx %= DIST_MEDIAN_WINDOW;
        rp->motionFilterReady = true;
    }
    rp->estDistHis[rp->filterHisIdx] = dist;
    rp->filterHisIdx += 1;
    // The first 20 distances pass through unchanged; readiness is only set when the 21st store
    // wraps the index.
    if (!rp->motionFilterReady)
        return dist;
    // Sorted in a copy so the ring keeps arrival order for the next store.
    double window[DIST_MEDIAN_WINDOW];
    std::copy(rp->estDistHis, rp->estDistHis + DIST_MEDIAN_WINDOW, window);
    std::sort(window, window + DIST_MEDIAN_WINDOW);
    // With 20 values these are indices 9 and 10; each is rounded to float before the mean, so the
    // result has single precision.
    const float lower = static_cast<float>(window[DIST_MEDIAN_WINDOW / 2 - 1]);
    const float upper = static_cast<float>(window[DIST_MEDIAN_WINDOW / 2]);
    return (lower + upper) / 2;
}

void deo_applyDevWord(hd_deopara_t::tof_t* slot, uint32_t word, uint16_t distanceCm) {
    if (!slot)
        return;
    const deo_dev_para_t dev = deo_dev_para_decode(word);
    slot->is_alarm = dev.is_alarm;
    slot->is_lowbattery = dev.is_lowbattery;
    // The charger bits sit where the tag status word has them.
    slot->charge_state = tagStatus_chargeState(word);
    slot->battery_val = tagStatus_batteryVolts(word);
    slot->dev_mode = dev.dev_mode;
    slot->dev_id = dev.dev_id;
    slot->dev_type = dev.dev_type;
    // Centimetres to metres: 250 cm gives 2.5.
    slot->distance = static_cast<float>(distanceCm / 100.0);
}

void deo_applyDev2Word(hd_deopara_t::tof_t* slot, uint16_t word, uint16_t distanceCm) {
    if (!slot)
        return;
    const deo_dev2_para_t dev = deo_dev2_para_decode(word);
    slot->dev_mode = dev.dev_mode;
    slot->dev_id = dev.dev_id;
    slot->dev_type = dev.dev_type;
    slot->distance = static_cast<float>(distanceCm / 100.0);
}

uint32_t zara_devWordId(uint64_t word) {
    // Skips the two mode bits; word 0x14 (5 shifted left by 2) gives id 5.
    return static_cast<uint32_t>((word >> 2) & 0xFFFFFFFFull);
}

void zara_applyDevWord(hd_dstopara_t* hd, uint64_t word) {
    if (!hd)
        return;
    hd->dev_mode = static_cast<int>(word & 0x3u);
    hd->dev_id = static_cast<int>(zara_devWordId(word));
    hd->dev_type = static_cast<int>((word >> 34) & 0x7u);
}

QString zara_tagName(uint32_t devId) {
    // Example: 42 gives No.000042; numbers longer than six digits are written whole.
    return QStringLiteral("No.%1").arg(devId, 6, 10, QLatin1Char('0'));
}
