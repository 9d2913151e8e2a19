/*
 * Encodes what a device sends and decodes what the PC sends. Small appenders write integers and
 * raw float bits little-endian into a QByteArray. frame() wraps a payload in the '*', length,
 * addresses, XOR and footer envelope, and each payload builder writes its record field by field in
 * wire order. FrameReader and LineReader keep unconsumed bytes in m_pending between feed() calls,
 * so a frame or line split across pieces is completed by a later piece. Chunker cuts a finished
 * stream into the pieces those readers are fed.
 */
#include "FrameBuilder.h"

#include <random>

namespace devsim {

namespace {

// Little-endian appenders of the device side.
void put8(QByteArray& b, uint8_t v) {
    b.append(char(v));
}
void put16(QByteArray& b, uint16_t v) {
    put8(b, uint8_t(v));
    put8(b, uint8_t(v >> 8));
}
void put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        put8(b, uint8_t(v >> (8 * i)));
}
void put64(QByteArray& b, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        put8(b, uint8_t(v >> (8 * i)));
}
// Writes the float's raw 32-bit pattern, not a converted integer; memcpy copies the bits without
// the aliasing problems of a pointer cast.
void putF(QByteArray& b, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(b, bits);
}
void putBytes(QByteArray& b, const uint8_t* p, int n) {
    b.append(reinterpret_cast<const char*>(p), n);
}

uint16_t get16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
// Starts at byte at + 7 and shifts each byte up, so the byte at `at` ends lowest, the inverse of
// put64; eight bytes must exist from `at`.
uint64_t get64(const QByteArray& b, int at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

} // namespace

// An empty range gives 0.
uint8_t xorOf(const char* data, int len) {
    uint8_t x = 0;
    for (int i = 0; i < len; ++i)
        x ^= uint8_t(data[i]);
    return x;
}

// The length field counts only the body: two addresses, type, direct and payload. An empty payload
// gives length 18 and a 23-byte frame: '*', two length bytes, 18 body bytes, check and footer. The
// XOR also covers only the body, not '*' or the length bytes.
QByteArray frame(uint8_t type, uint8_t direct, uint64_t src, uint64_t dst, const QByteArray& payload,
                 const FrameFaults& faults) {
    QByteArray body;
    put64(body, src);
    put64(body, dst);
    put8(body, type);
    put8(body, direct);
    body.append(payload);

    QByteArray out;
    put8(out, '*');
    // A fault replaces only the length or check written; the body is still written in full, so the
    // receiver meets a frame that misstates itself.
    put16(out, faults.overrideLength ? faults.length : uint16_t(body.size()));
    out.append(body);
    put8(out, faults.overrideCheck ? faults.check : xorOf(body.constData(), body.size()));
    put8(out, faults.footer);
    return out;
}

QByteArray deviceFrame(uint8_t type, uint64_t deviceAddr, const QByteArray& payload, uint8_t direct) {
    // The device's own address goes in src and the PC's in dst; pcFrame swaps the two.
    return frame(type, direct, deviceAddr, 0xEEEEEEEEEEEEEEEEull, payload);
}

QByteArray pcFrame(uint8_t type, uint8_t direct, uint64_t dst, const QByteArray& payload) {
    return frame(type, direct, 0xEEEEEEEEEEEEEEEEull, dst, payload);
}

// Skipped runs are discarded; only frames that pass every check are returned.
QList<ParsedFrame> FrameReader::feed(const QByteArray& bytes) {
    QList<ParsedFrame> out;
    feed(bytes, [&out](const ParsedFrame& f) { out.append(f); }, [](const QByteArray&) {});
    return out;
}

// Works on m_pending, not on `bytes` alone, so a frame cut at any byte is completed on a later
// call; rejected() counts refused frame starts, not noise bytes.
void FrameReader::feed(const QByteArray& bytes, const std::function<void(const ParsedFrame&)>& onFrame,
                       const std::function<void(const QByteArray&)>& onSkipped) {
    m_pending.append(bytes);
    // Reports the bytes before removing them, so onSkipped sees each run in stream order; a
    // refused '*' comes out as its own one-byte run.
    const auto skip = [&](int count) {
        onSkipped(m_pending.left(count));
        m_pending.remove(0, count);
    };
    for (;;) {
        const int star = m_pending.indexOf('*');
        // No '*' at all: every pending byte is noise and is flushed, leaving the buffer empty.
        if (star < 0) {
            if (!m_pending.isEmpty())
                skip(m_pending.size());
            break;
        }
        if (star > 0)
            skip(star);
        // The '*' and both length bytes are needed before the length can be judged; until then the
        // '*' waits at index 0.
        if (m_pending.size() < 3)
            break;
        const int length = get16(m_pending, 1);
        // 18 is the body with an empty payload, and 1019 allows payloads up to 1001 bytes. Only
        // the '*' is dropped, so a real '*' inside what looked like a frame is still found on the
        // next pass.
        if (length < 18 || length > 1019) { // not a frame start: look for the next '*'
            skip(1);
            ++m_rejected;
            continue;
        }
        // Example: length 118 (a 100-byte payload) gives total 123, with the check at index 121
        // and the footer at 122.
        const int total = length + 5;
        // An incomplete candidate waits for more bytes instead of being refused.
        if (m_pending.size() < total)
            break;
        const QByteArray raw = m_pending.left(total);
        // The XOR starts at index 3, just after the length bytes, so it covers exactly the body,
        // as frame() computes it.
        if (uint8_t(raw[total - 1]) != '#' || uint8_t(raw[total - 2]) != xorOf(raw.constData() + 3, length)) {
            skip(1);
            ++m_rejected;
            continue;
        }
        ParsedFrame f;
        f.length = uint16_t(length);
        // Fixed offsets: src 3..10, dst 11..18, type 19, direct 20, payload from 21 for length -
        // 18 bytes.
        f.src = get64(raw, 3);
        f.dst = get64(raw, 11);
        f.type = uint8_t(raw[19]);
        f.direct = uint8_t(raw[20]);
        f.payload = raw.mid(21, length - 18);
        f.raw = raw;
        m_pending.remove(0, total);
        onFrame(f);
    }
}

// ---------------------------------------------------------------------------
// Old generation
// ---------------------------------------------------------------------------

QByteArray oldLine(const QByteArray& text) {
    return text.endsWith("\r\n") ? text : text + "\r\n";
}

// The fields follow the six-byte tag in this order, each little-endian. The length and check bytes
// are written as given, never computed, and the coordinates go as raw float bits.
QByteArray oldTwrFrame(const twr_old_General_t& g, uint8_t length, uint8_t check) {
    QByteArray b("CmdM:4");
    put8(b, length);
    put32(b, g.timer);
    put16(b, g.tagid);
    put16(b, g.ancid);
    put8(b, g.seq);
    put8(b, g.mask);
    for (int i = 0; i < 8; ++i)
        put32(b, uint32_t(g.rawrange[i]));
    // Each boolean becomes a byte of exactly 0 or 1.
    put8(b, g.kalman_enable ? 1 : 0);
    for (int i = 0; i < 8; ++i)
        put32(b, uint32_t(g.kalmanrange[i]));
    put8(b, g.pos_enable ? 1 : 0);
    put8(b, g.dimen);
    put8(b, g.ancmask);
    put8(b, g.Coord_valid ? 1 : 0);
    putF(b, g.pos_loc.x);
    putF(b, g.pos_loc.y);
    putF(b, g.pos_loc.z);
    put8(b, check);
    b.append("\r\n");
    return b;
}

// ---------------------------------------------------------------------------
// Bit-field words
// ---------------------------------------------------------------------------

uint32_t tagDetailWord(const tag_detail_para_t& d) {
    // Bits: 0 is_lowbattery, 1 is_alarm, 2 is_chrg, 3 is_tdby, 4..13 battery_val, 14 and 15 the
    // two zero flags, 16..19 turn_up, turn_down, turn_left and turn_right, 20..22 mode, 23 recal,
    // 24 lock, 25..27 dev_type. Only the multi-bit fields are masked, so each flag must be 0 or 1.
    // Example: battery_val 1000 with only is_alarm set gives (1000 << 4) | 2 = 16002.
    return uint32_t(d.is_lowbattery) | uint32_t(d.is_alarm) << 1 | uint32_t(d.is_chrg) << 2 |
           uint32_t(d.is_tdby) << 3 | uint32_t(d.battery_val & 0x3FF) << 4 |
           uint32_t(d.is_offset_range_zero_bit) << 14 | uint32_t(d.is_offset_pdoa_zero_bit) << 15 |
           uint32_t(d.turn_up) << 16 | uint32_t(d.turn_down) << 17 | uint32_t(d.turn_left) << 18 |
           uint32_t(d.turn_right) << 19 | uint32_t(d.mode & 7) << 20 | uint32_t(d.recal) << 23 |
           uint32_t(d.lock) << 24 | uint32_t(d.dev_type & 7) << 25;
}

uint32_t deoDevWord(const deo_dev_para_t& d) {
    // Bits 0..13 as in tagDetailWord, then dev_mode in 14..15, dev_id from 16 and dev_type in
    // 24..26. dev_id is not masked, so it must fit eight bits to leave dev_type intact.
    return uint32_t(d.is_lowbattery) | uint32_t(d.is_alarm) << 1 | uint32_t(d.is_chrg) << 2 |
           uint32_t(d.is_tdby) << 3 | uint32_t(d.battery_val & 0x3FF) << 4 | uint32_t(d.dev_mode & 3) << 14 |
           uint32_t(d.dev_id) << 16 | uint32_t(d.dev_type & 7) << 24;
}

uint16_t deoDev2Word(const deo_dev2_para_t& d) {
    // dev_mode in bits 0..1, dev_id from bit 2 and dev_type in 10..12; dev_id must fit eight bits
    // to stay clear of dev_type.
    return uint16_t((d.dev_mode & 3) | (d.dev_id << 2) | ((d.dev_type & 7) << 10));
}

uint64_t zaraDevWord(const devPara_zara_t& d) {
    // dev_mode in bits 0..1, dev_id from bit 2, dev_type in 34..36, txTimestamp_trust 37, inNet
    // 38. Each field is widened to 64 bits before its shift, so bits above 31 are kept.
    return uint64_t(d.dev_mode & 3) | uint64_t(d.dev_id) << 2 | uint64_t(d.dev_type & 7) << 34 |
           uint64_t(d.txTimestamp_trust) << 37 | uint64_t(d.inNet) << 38;
}

// ---------------------------------------------------------------------------
// Payloads
// ---------------------------------------------------------------------------

QByteArray twrPositionPayload(const twr_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.anc_addr16);
    put16(b, r.tag_addr16);
    put8(b, r.tag_sn);
    put16(b, r.tag_mask);
    for (const twr_tof_t& t : r.tof) {
        put16(b, t.ancId);
        put16(b, t.dist);
    }
    put8(b, r.pos.tag_res);
    putF(b, r.pos.tag_x);
    putF(b, r.pos.tag_y);
    putF(b, r.pos.tag_z);
    for (uint16_t w : {r.rssi.maxNoise, r.rssi.firstPathAmp, r.rssi.stdNoise, r.rssi.firstPathAmp2,
                       r.rssi.firstPathAmp3, r.rssi.maxGrowthCIR, r.rssi.rxPreamCount, r.rssi.firstPath})
        put16(b, w);
    put32(b, r.t2a_sensor.tag_detailpara);
    for (uint16_t w : {r.t2a_sensor.a_x, r.t2a_sensor.a_y, r.t2a_sensor.a_z, r.t2a_sensor.g_x,
                       r.t2a_sensor.g_y, r.t2a_sensor.g_z})
        put16(b, w);
    // Every byte of both arrays is sent, whatever they hold; a record from zeroed() sends zeros.
    putBytes(b, r.a2t_usercmd, 32);
    putBytes(b, r.reserve, 8);
    return b;
}

QByteArray mTwrPositionPayload(const m_twr_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.anc_addr16);
    put16(b, r.tag_addr16);
    put8(b, r.tag_sn);
    put16(b, r.tag_mask);
    for (const twr_tof_t& t : r.tof) {
        put16(b, t.ancId);
        put16(b, t.dist);
    }
    // pos.res becomes a 0 or 1 byte, whereas the TWR payload writes tag_res as it stands.
    put8(b, r.pos.res ? 1 : 0);
    putF(b, r.pos.x);
    putF(b, r.pos.y);
    putF(b, r.pos.z);
    put32(b, r.t2a_sensor);
    putBytes(b, r.reserve, 8);
    return b;
}

namespace {
void putAxis(QByteArray& b, const axis3_u16_t& a) {
    put16(b, a.x);
    put16(b, a.y);
    put16(b, a.z);
}
void putCloud(QByteArray& b, const cloudAngle_t& c) {
    put16(b, c.angle_360);
    put8(b, c.angle_dir);
}
} // namespace

// tag_mask is a single byte here. tof_self adds raw_degrees as 32 bits after its angle and range,
// then the cloud angle takes three bytes.
QByteArray aoaPositionPayload(const aoa_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.anc_addr16);
    put16(b, r.tag_addr16);
    put8(b, r.tag_sn);
    put8(b, r.tag_mask);
    for (const aoa_tof_t& t : r.tag_tof_Ax) {
        put16(b, uint16_t(t.angle));
        put16(b, uint16_t(t.range));
    }
    put32(b, r.tag_detailpara);
    putAxis(b, r.tag_acc);
    putAxis(b, r.tag_gcc);
    put16(b, uint16_t(r.tof_self.angle));
    put16(b, uint16_t(r.tof_self.range));
    put32(b, uint32_t(r.tof_self.raw_degrees));
    putCloud(b, r.cloudAngle);
    putBytes(b, r.reserve, 5);
    return b;
}

QByteArray aoaRssiPositionPayload(const aoa_rssi_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.anc_addr16);
    put16(b, r.tag_addr16);
    put8(b, r.tag_sn);
    put8(b, r.tag_mask);
    for (const aoa_rssi_tof_t& t : r.tag_tof_Ax) {
        put16(b, uint16_t(t.angle));
        put16(b, t.range);
        put16(b, uint16_t(t.rssi));
    }
    put32(b, r.tag_detailpara);
    putAxis(b, r.tag_acc);
    putAxis(b, r.tag_gcc);
    put16(b, uint16_t(r.tof_self.angle));
    put16(b, r.tof_self.range);
    put32(b, uint32_t(r.tof_self.raw_degrees));
    putCloud(b, r.cloudAngle);
    putBytes(b, r.reserve, 5);
    return b;
}

// Each tof2_t writes its distance and then every angle and rssi pair of its arr. Only
// tag_detailpara follows the last entry: no sensor or reserve block.
QByteArray aoaMuliAngleRssiPayload(const aoa_MuliAngleRssi_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.anc_addr16);
    put16(b, r.tag_addr16);
    put8(b, r.tag_sn);
    put8(b, r.tag_mask);
    for (const tof2_t& t : r.last_tof2) {
        put16(b, uint16_t(t.dist));
        for (const tof2_sample_t& s : t.arr) {
            put16(b, uint16_t(s.angle));
            put16(b, uint16_t(s.rssi));
        }
    }
    put32(b, r.tag_detailpara);
    return b;
}

// The four alarm and warning distances go as raw float bits. Each tof_Ax entry is a 32-bit
// dev_para (see deoDevWord) then a 16-bit distance.
QByteArray deoPositionPayload(const deo_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.addr16);
    put16(b, r.role);
    put8(b, r.cap);
    put32(b, r.sn);
    put8(b, r.alarm_type);
    putF(b, r.anc_alarmdist);
    putF(b, r.anc_warningdist);
    putF(b, r.tag_alarmdist);
    putF(b, r.tag_warningdist);
    put8(b, r.warning_enable);
    put16(b, r.vanish_time);
    for (const deo_tof_t& t : r.tof_Ax) {
        put32(b, t.dev_para);
        put16(b, t.distance);
    }
    putBytes(b, r.reserve, 8);
    return b;
}

// dev_para is 16 bits here (see deoDev2Word), making four bytes per entry.
QByteArray deoHPositionPayload(const deo_hposition_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put16(b, r.addr16);
    put16(b, r.role);
    put8(b, r.cap);
    put32(b, r.sn);
    put8(b, r.onlineCnt);
    for (const deo_htof_t& t : r.tof_Ax) {
        put16(b, t.dev_para);
        put16(b, t.distance);
    }
    return b;
}

// dev_para is 64 bits here (see zaraDevWord), making ten bytes per entry.
QByteArray zaraPositionPayload(const zara_position_t& r) {
    QByteArray b;
    put32(b, r.timer);
    put32(b, r.devID);
    put16(b, r.role);
    put8(b, r.cap);
    put32(b, r.sn);
    put8(b, r.onlineCnt);
    for (const zara_tof_t& t : r.tof_Ax) {
        put64(b, t.dev_para);
        put16(b, t.distance);
    }
    return b;
}

// tsLen is written as its own field and does not limit the copy: all TS_T2A_CUSTOM_MAX_DATA bytes
// of tsBuf are sent.
QByteArray t2aCustomPayload(const ts_T2A_custom_t& r) {
    QByteArray b;
    put8(b, r.cmd);
    put32(b, r.timer);
    put16(b, r.tag_addr16);
    put8(b, r.tsLen);
    putBytes(b, r.tsBuf, TS_T2A_CUSTOM_MAX_DATA);
    return b;
}

QByteArray a2tCoordPayload(const ts_A2T_coord_t& r) {
    QByteArray b;
    put8(b, r.cmd);
    put16(b, r.tagaddr);
    putF(b, r.tagCoordData.x);
    putF(b, r.tagCoordData.y);
    putF(b, r.tagCoordData.z);
    put32(b, r.tagCoordData.UTC_time);
    return b;
}

// ---------------------------------------------------------------------------
// Chunking
// ---------------------------------------------------------------------------

QList<QByteArray> Chunker::random(const QByteArray& stream, uint32_t seed, int minSize, int maxSize) {
    // Clamping keeps every piece at least one byte long, so the loop always advances. The last
    // piece is shorter when fewer bytes remain, since mid() stops at the end, and an empty stream
    // gives no pieces. The same seed reproduces the cut only with the same standard library,
    // because uniform_int_distribution's algorithm is left to each implementation.
    if (minSize < 1)
        minSize = 1;
    if (maxSize < minSize)
        maxSize = minSize;
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(minSize, maxSize);
    QList<QByteArray> out;
    for (int at = 0; at < stream.size();) {
        const int n = dist(gen);
        out.append(stream.mid(at, n));
        at += n;
    }
    return out;
}

QList<QByteArray> Chunker::bySizes(const QByteArray& stream, const QVector<int>& sizes) {
    QList<QByteArray> out;
    // With no sizes the stream comes back as one piece, or as none when it is empty.
    if (sizes.isEmpty()) {
        if (!stream.isEmpty())
            out.append(stream);
        return out;
    }
    int k = 0;
    for (int at = 0; at < stream.size(); ++k) {
        // Example: sizes {3, 0} on 7 bytes give pieces of 3, 1 and 3 bytes.
        const int n = qMax(1, sizes[k % sizes.size()]);
        out.append(stream.mid(at, n));
        at += n;
    }
    return out;
}

// Pieces join in m_pending before the search, so a CR ending one piece and the LF starting the
// next still make a line break. An empty line comes back as a bare CR LF.
QList<QByteArray> LineReader::feed(const QByteArray& bytes) {
    m_pending.append(bytes);
    QList<QByteArray> lines;
    for (int end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
        lines << m_pending.left(end + 2);
        m_pending.remove(0, end + 2);
    }
    return lines;
}

} // namespace devsim
