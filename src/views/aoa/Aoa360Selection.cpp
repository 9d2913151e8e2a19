#include "Aoa360Selection.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

#include "Command.h"
#include "LineLimiter.h"

namespace aoa {

namespace {

// The choice's trace (several lines per frame); off with the rule "uwb.aoa.debug=false", and
// then not even built.
Q_LOGGING_CATEGORY(lcAoa, "uwb.aoa")

// Angle samples the chosen unit needs before its mean counts as a direction.
constexpr int MinAngleSamples = 6;
// Below this many angle samples a unit is too weak to keep when its neighbour has more.
constexpr int FewAngleSamples = 5;
// Strength difference (first summary against second) that decides without further rules.
constexpr int StrengthLead = 3;
// Frames running without a sample at the last unit before the choice starts afresh.
constexpr int FailuresBeforeReset = 5;
// Offset added to every distance the units report, centimetres.
constexpr double DistanceOffsetCm = 300.0;
constexpr double DegToRad = 0.017453292519943295;
// The device reports this angle when a sample has strength but no usable direction.
constexpr int NoDirectionAngle = 90;
// The tag's status word follows the four units' records and ends the record.
constexpr int StatusEnd = 10 + AOA_MAX_ANCHORS * TOF2_SIZE + 4;

anchAoA_t summarise(int anchId, const tof2_t& rec) {
    anchAoA_t s;
    s.anchId = anchId;
    s.tof2 = rec;
    // The sums wrap at 16 bits, as the device's own arithmetic does.
    int16_t rssiSum = 0;
    int16_t angleSum = 0;
    for (const tof2_sample_t& sample : rec.arr) {
        if (sample.rssi == 0)
            continue;
        ++s.rssiCnt;
        rssiSum = int16_t(rssiSum + sample.rssi);
        if (sample.angle != NoDirectionAngle) {
            ++s.angleCnt;
            angleSum = int16_t(angleSum + sample.angle);
        }
    }
    s.rssiAvg = s.rssiCnt ? int16_t(rssiSum / s.rssiCnt) : int16_t(0);
    s.angleAvg = s.angleCnt ? int16_t(angleSum / s.angleCnt) : int16_t(0);
    return s;
}

// Whether both means point into the quarter between the two neighbouring units' axes.
bool straddlesBoundary(const anchAoA_t& first, const anchAoA_t& second) {
    const int a = first.anchId;
    const int b = second.anchId;
    if (b == (a + 1) % 4)
        return first.angleAvg >= 0 && second.angleAvg < 0;
    if (b == (a + 3) % 4)
        return first.angleAvg < 0 && second.angleAvg >= 0;
    return false;
}

// Direction over the full circle, degrees in [0, 360), from unit k's mean angle.
float rawDirection(int k, int angleAvg) {
    int deg = angleAvg;
    switch (k) {
    case 0:
        deg = angleAvg >= 0 ? angleAvg : angleAvg + 360;
        break;
    case 1:
        deg = angleAvg + 90;
        break;
    case 2:
        deg = angleAvg + 180;
        break;
    default:
        deg = angleAvg + 270;
        break;
    }
    float raw = std::fmod(float(deg), 360.0f);
    if (raw < 0)
        raw += 360.0f;
    return raw;
}

QString summaryText(const anchAoA_t* sorted) {
    QString text;
    for (int i = 0; i < AOA_MAX_ANCHORS; ++i) {
        const anchAoA_t& s = sorted[i];
        text += QStringLiteral("基站:%1, 距离%2").arg(s.anchId).arg(s.tof2.dist);
        text += QStringLiteral(" 【平均强度:%1(%2）, 平均角度:%3(%4)】")
                    .arg(s.rssiAvg)
                    .arg(s.rssiCnt)
                    .arg(s.angleAvg)
                    .arg(s.angleCnt);
        for (const tof2_sample_t& sample : s.tof2.arr)
            text += QStringLiteral(" 角度:%1(%2),").arg(sample.angle).arg(sample.rssi);
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

bool compareAnchAoA(const anchAoA_t& a, const anchAoA_t& b) {
    if (a.rssiCnt == 0)
        return false;
    if (b.rssiCnt == 0)
        return true;
    return a.rssiAvg < b.rssiAvg;
}

bool tof2_valid(const hd_aoapara_t* hd, int anchId) {
    if (!hd)
        return false;
    for (const anchAoA_t& s : hd->test360.sort_AoA) {
        if (s.anchId == anchId && s.angleCnt != 0)
            return true;
    }
    return false;
}

Aoa360Selection::TagState* Aoa360Selection::stateOf(quint16 tagAddr16) {
    auto it = m_states.find(tagAddr16);
    if (it != m_states.end())
        return &it.value();
    if ((m_keeps && !m_keeps(tagAddr16)) || m_states.size() >= MaxTags)
        return nullptr;
    return &m_states.insert(tagAddr16, TagState()).value();
}

void Aoa360Selection::motionFilterD(TagState& state, double* dist) {
    if (!dist)
        return;
    *dist = tagReports_medianDistance(&state.rp, *dist);
}

bool Aoa360Selection::decode(const CommunicationData_t& data, hd_aoapara_t* hd) {
    if (!hd)
        return false;
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int len = frame_payload_len(frame, data.len);
    const aoa_MuliAngleRssi_position_t r = aoa_MuliAngleRssi_position_decode(frame_payload(frame), len);

    hd->hw.timer = r.timer;
    hd->hw.tagid = r.tag_addr16;
    hd->hw.ancid = r.anc_addr16;
    hd->hw.seq = r.tag_sn;
    hd->hw.mask = r.tag_mask;
    // The tag's status (battery, alarm, charging, remote keys, kind) travels in these frames too;
    // a frame cut before the end of its status word brought none of it (its zeros would read as
    // 0 V, no alarm, fully charged).
    aoa_applyStatusWord(&hd->hw, r.tag_detailpara);
    hd->hw.statusMissing = len < StatusEnd;

    anchAoA_t* sorted = hd->test360.sort_AoA;
    for (int k = 0; k < AOA_MAX_ANCHORS; ++k) {
        sorted[k] = summarise(k, r.last_tof2[k]);
        // Each unit that heard the tag, as an anchor entry: its mean angle and strength, and its
        // distance where it reported one.
        const anchAoA_t& unit = sorted[k];
        if (unit.rssiCnt == 0)
            continue;
        hd_aoapara_t::anc_t& entry = hd->hw.filterdata.anc[k];
        entry.angle = float(unit.angleAvg);
        entry.rssi = float(unit.rssiAvg);
        const double distance = unit.tof2.dist + DistanceOffsetCm;
        if (distance >= 0.0)
            entry.range = float(distance / 100.0);
    }
    std::stable_sort(sorted, sorted + AOA_MAX_ANCHORS, compareAnchAoA);
    const anchAoA_t& first = sorted[0];
    const anchAoA_t& second = sorted[1];
    // A frame's trace is written whole or not at all.
    static LineLimiter traces("360° choice", lcAoa);
    const bool traced = traces.admit();
    if (traced)
        qCDebug(lcAoa) << QStringLiteral("有效基站Idx:%1, 角度:%2, 强度:%3, 序号:%4")
                          .arg(first.anchId)
                          .arg(first.angleAvg)
                          .arg(first.rssiAvg)
                          .arg(hd->hw.seq);

    TagState* state = stateOf(r.tag_addr16);
    if (!state) {
        if (traced) {
            qCDebug(lcAoa) << "360° tag not kept (unknown, or the table is full), no position for tag"
                           << r.tag_addr16;
            qCDebug(lcAoa).noquote() << summaryText(sorted);
        }
        return false;
    }

    const anchAoA_t* chosen = nullptr;
    if (state->lastAnchId == -1 || tof2_valid(hd, state->lastAnchId)) {
        const int lead = int(second.rssiAvg) - int(first.rssiAvg);
        const bool lastIsFirstOrSecond =
            state->lastAnchId == first.anchId || state->lastAnchId == second.anchId;
        if (lead >= StrengthLead) {
            chosen = &first;
            if (traced)
                qCDebug(lcAoa) << "合理情况1：信号强度差值大于限定值" << lead << "基站编号" << chosen->anchId;
        } else if (lastIsFirstOrSecond && straddlesBoundary(first, second)) {
            chosen = first.anchId == state->lastAnchId ? &first : &second;
            if (traced)
                qCDebug(lcAoa) << "合理情况2：";
        } else if (lastIsFirstOrSecond &&
                   (first.angleCnt < FewAngleSamples || second.angleCnt < FewAngleSamples)) {
            chosen = first.angleCnt < FewAngleSamples ? &second : &first;
            if (traced)
                qCDebug(lcAoa) << "合理情况3：, 参数小于5" << first.angleCnt << second.angleCnt;
        }
    } else {
        if (traced)
            qCDebug(lcAoa) << "上一次的基站无效,暂不做处理" << state->lastAnchValidCnt << state->lastAnchId;
        ++state->lastAnchValidCnt;
        if (state->lastAnchValidCnt >= FailuresBeforeReset) {
            state->lastAnchId = -1;
            if (traced)
                qCDebug(lcAoa) << "连续5次失败,则重新选择基站";
        }
    }

    const bool valid = chosen && chosen->angleCnt >= MinAngleSamples;
    if (valid) {
        const float raw = rawDirection(chosen->anchId, chosen->angleAvg);

        float d = raw - state->filtered_angle360;
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        const float gain = std::fabs(d) <= 50.0f ? 0.1f : 0.05f;
        state->filtered_angle360 += gain * d;
        if (state->filtered_angle360 > 360.0f)
            state->filtered_angle360 -= 360.0f;
        else if (state->filtered_angle360 < 0.0f)
            state->filtered_angle360 += 360.0f;

        // What the tag's row and the status panel show: the chosen unit's own angle, the
        // direction over the full circle and the unit as the direction's quarter.
        hd->hw.selfdata.angle = float(chosen->angleAvg);
        hd->hw.cloudAngle.angle_360 = uint16_t(int(state->filtered_angle360) % 360);
        hd->hw.cloudAngle.angle_dir = uint8_t(chosen->anchId);
        hd->test360.view.lastAnchIdx = chosen->anchId;
        hd->test360.view.lastFilterAngle = int(state->filtered_angle360);
        hd->test360.view.lastRawAngle = int(raw);

        // The units report the distance less the offset, so a tag nearer than 3 m comes with a
        // negative number; only a distance that stays negative with the offset added is none.
        // It would put the tag on the far side of the anchor: the report is shown without a
        // position and the distance history keeps only real distances.
        const double distance = chosen->tof2.dist + DistanceOffsetCm;
        if (distance < 0.0) {
            if (traced)
                qCDebug(lcAoa) << "距离无效, 不定位" << chosen->tof2.dist;
        } else {
            state->filtered_dist = distance;
            motionFilterD(*state, &state->filtered_dist);

            const double rad = state->filtered_angle360 * DegToRad;
            hd->hw.pos_loc.x = std::sin(rad) * state->filtered_dist / 100.0;
            hd->hw.pos_loc.y = std::cos(rad) * state->filtered_dist / 100.0;
            hd->hw.selfdata.range = float(state->filtered_dist / 100.0);
            hd->test360.view.lastRange = int(state->filtered_dist);
        }

        state->lastAnchId = chosen->anchId;
        state->lastAnchValidCnt = 0;
        if (traced)
            qCDebug(lcAoa) << "最终基站ID" << chosen->anchId << "原始角度" << raw << "滤波角度"
                           << state->filtered_angle360 << "滤波系数" << gain;
    }

    if (traced)
        qCDebug(lcAoa).noquote() << summaryText(sorted);
    return valid;
}

} // namespace aoa
