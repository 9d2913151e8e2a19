/*
 * Copies decoded DEO position reports into hd_deopara_t records. deo_decodePosition fills slot i
 * from entry i of a raw payload; deo_decodeHighPosition clears every slot, then places each
 * high-rate entry by its decoded device id; deo_highRateLine turns a high-rate report into one
 * text line.
 */
#include "DeoFrames.h"

#include "BoundedIndex.h"

void deo_decodePosition(const uint8_t* payload, int len, hd_deopara_t* out) {
    if (!out)
        return;
    // A null payload is decoded as zero length, so the decoder is never given a length with no
    // bytes behind it.
    const deo_position_t pos = deo_position_decode(payload, payload ? len : 0);
    out->timer = pos.timer;
    out->devid = pos.addr16;
    out->role = pos.role;
    out->cap = pos.cap;
    out->sn = pos.sn;
    out->alarm_type = pos.alarm_type;
    out->anc_alarmdist = pos.anc_alarmdist;
    out->anc_warningdist = pos.anc_warningdist;
    out->tag_alarmdist = pos.tag_alarmdist;
    out->tag_warningdist = pos.tag_warningdist;
    out->warning_enable = pos.warning_enable;
    // Entry i into slot i, whatever cap says: an entry the device left empty reads distance 0,
    // which the display skips.
    static_assert(DEO_POSITION_ENTRIES == DEO_MAX_SLOTS, "one slot per entry");
    for (int i = 0; i < DEO_POSITION_ENTRIES; ++i)
        deo_applyDevWord(&out->tof_Ax[i], pos.tof_Ax[i].dev_para, pos.tof_Ax[i].distance);
}

void deo_decodeHighPosition(const deo_hposition_t& pos, hd_deopara_t* out) {
    if (!out)
        return;
    out->timer = pos.timer;
    out->devid = pos.addr16;
    out->role = pos.role;
    out->cap = pos.cap;
    out->sn = pos.sn;
    // Nothing in the high-rate report is read for the alarm fields, so they are zeroed rather than
    // left as the caller's record had them.
    out->alarm_type = 0;
    out->anc_alarmdist = 0;
    out->anc_warningdist = 0;
    out->tag_alarmdist = 0;
    out->tag_warningdist = 0;
    out->warning_enable = 0;
    // Every slot is reset and marked with device id -1, so a slot that no entry names this time
    // reads as empty.
    for (hd_deopara_t::tof_t& slot : out->tof_Ax) {
        slot = hd_deopara_t::tof_t();
        slot.dev_id = -1;
    }
    // The report holds 20 entries; a larger cap from the device names entries it does not have.
    const int taken = bounded::clampCount(pos.cap, DEO_HPOSITION_ENTRIES);
    for (int i = 0; i < taken; ++i) {
        const deo_htof_t& entry = pos.tof_Ax[i];
        const int id = deo_dev2_para_decode(entry.dev_para).dev_id;
        // A null slot (an id the record has no slot for) or a zero distance skips the entry; a
        // later entry with the same id overwrites an earlier one.
        hd_deopara_t::tof_t* slot = bounded::slotFor(out->tof_Ax, id);
        if (!slot || entry.distance == 0)
            continue;
        deo_applyDev2Word(slot, entry.dev_para, entry.distance);
    }
}

QString deo_highRateLine(const deo_hposition_t& pos) {
    QString line = QStringLiteral("Online Cnt:%1, timer:%2, sn:%3, addr:,%4 ")
                       .arg(pos.onlineCnt)
                       .arg(pos.timer)
                       .arg(pos.sn)
                       .arg(pos.addr16);
    // Every entry of the report is printed, including those past cap.
    for (const deo_htof_t& tof : pos.tof_Ax)
        line += QStringLiteral("id:%1,%2 ").arg(deo_dev2_para_decode(tof.dev_para).dev_id).arg(tof.distance);
    return line;
}
