/*
 * Builds, serialises and parses the serial frames exchanged with the devices. Outgoing records are
 * filled by App_Module_format_build and laid out by App_Module_format_conver_uint8 as header,
 * length (low byte first), body (two addresses, type, direction, payload), XOR check over the
 * body, and footer. Incoming bytes go one per call into the *_readData functions, which return
 * true once pending_buf holds a whole frame. The new protocol keeps its progress in
 * Rx_Uart_Flag_t, the old one only in pending_len. Delivered frames are then read through the
 * frame_* accessors, the bit-field decoders and the fixed-layout *_decode functions.
 */
#include "Command.h"

#include <QDebug>
#include <QMessageLogger>

#include "LineLimiter.h"

// ---------------------------------------------------------------------------
// Check, builder, converter
// ---------------------------------------------------------------------------

uint8_t get_Xor_CRC(uint8_t* bytes, int offset, int len) {
    // XOR of len bytes starting at bytes[offset]; zero bytes give 0. Both sender and decoder run
    // it over the body only, from offset 3.
    uint8_t x = 0;
    for (int i = 0; i < len; ++i)
        x ^= bytes[offset + i];
    return x;
}

new_standard_msg_t App_Module_format_build(Cmd_Type_e type, Cmd_Direct_e direct, uint64_t d_longaddr,
                                           uint8_t* buf, uint16_t buf_len) {
    new_standard_msg_t msg;
    std::memset(&msg, 0, sizeof msg);
    if (buf_len > FRAME_MAX_PAYLOAD) {
        // A longer payload would not fit the 1024-byte frame every receiver and every
        // sender's work buffer is sized for.
        qDebug() << "帧负载过长, 截断" << buf_len << FRAME_MAX_PAYLOAD;
        buf_len = FRAME_MAX_PAYLOAD;
    }
    msg.header = FRAME_HEADER;
    // The length field counts the whole body, both addresses, type and direction included, not
    // just the payload. check stays 0 until App_Module_format_conver_uint8 computes it.
    msg.length = uint16_t(buf_len + FRAME_LENGTH_BASE);
    msg.cmd.s_laddr = ADDR_PC;
    msg.cmd.d_laddr = d_longaddr;
    msg.cmd.type = uint8_t(type);
    msg.cmd.direct = uint8_t(direct);
    if (buf_len > 0 && buf)
        std::memcpy(msg.cmd.buf, buf, buf_len);
    msg.check = 0;
    msg.footer = FRAME_FOOTER;
    return msg;
}

// Writes length + 5 bytes into buf and returns that count, so buf needs room for the clamped
// length plus 5. A length of 0 gives a bare 5-byte envelope with check 0.
int App_Module_format_conver_uint8(new_standard_msg_t msg, uint8_t* buf) {
    // The record's length is written by hand at times; never let it run the output
    // past a 1024-byte frame or the copy past the record's payload area.
    int length = msg.length;
    if (length > FRAME_MAX_LENGTH_FIELD)
        length = FRAME_MAX_LENGTH_FIELD;

    buf[0] = msg.header;
    wr_u16le(buf + 1, uint16_t(length));
    int pos = 3;
    if (length > 0) {
        // The body is assembled in full, then only its first length bytes are sent; a length
        // shorter than the fixed fields cuts them off.
        uint8_t body[FRAME_LENGTH_BASE + FRAME_MAX_SIZE];
        wr_u64le(body, msg.cmd.s_laddr);
        wr_u64le(body + 8, msg.cmd.d_laddr);
        body[16] = msg.cmd.type;
        body[17] = msg.cmd.direct;
        std::memcpy(body + 18, msg.cmd.buf, FRAME_MAX_SIZE);
        std::memcpy(buf + 3, body, size_t(length));
        pos += length;
    }
    // Check and footer follow the body directly: with length 20 the frame is 25 bytes, with the
    // check at index 23 and the footer at 24.
    buf[pos] = get_Xor_CRC(buf, 3, length);
    buf[pos + 1] = msg.footer;
    return length + 5;
}

// ---------------------------------------------------------------------------
// New generation decoder
// ---------------------------------------------------------------------------

namespace {

// Only the counters go back to hunting; buf keeps its bytes.
void resetState(Rx_Uart_Flag_t* f) {
    f->state = 0;
    f->total_len = 0;
    f->tmp_len = 0;
}

// One implementation serves all four families; `who` names the family's decoder in
// the debug output.
inline bool newProtocol(const char* who, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                        Rx_Uart_Flag_t* f) {
    // A state that cannot come from this decoder (caller-corrupted) restarts the hunt
    // instead of writing past the buffer or checking a frame from before its start.
    bool possible = f->tmp_len < FRAME_MAX_SIZE && f->total_len <= FRAME_MAX_SIZE;
    switch (f->state) {
    case 0: break;
    case 1: possible = possible && f->tmp_len == 1; break;
    case 2: possible = possible && f->tmp_len == 2; break;
    // In state 3 the header and both length bytes are in, and the frame is not yet complete.
    case 3: possible = possible && f->total_len >= 5 && f->tmp_len >= 3 && f->tmp_len < f->total_len; break;
    default: possible = false; break;
    }
    if (!possible)
        resetState(f);

    // State 0 hunts for the header byte, states 1 and 2 take the low and high length bytes, and
    // state 3 collects until total_len bytes are in. Example: length 20 gives total_len 25, that
    // is header, two length bytes, 20 body bytes, check and footer.
    switch (f->state) {
    case 0:
        if (ch != FRAME_HEADER)
            return false;
        f->tmp_len = 0;
        f->buf[f->tmp_len++] = ch;
        f->state = 1;
        return false;
    case 1:
        f->buf[f->tmp_len++] = ch;
        f->state = 2;
        return false;
    case 2: {
        f->buf[f->tmp_len++] = ch;
        // f->buf[1] is the low byte taken in state 1.
        const int length = ch * 256 + f->buf[1];
        if (length > FRAME_MAX_LENGTH_FIELD) {
            resetState(f);
            return false;
        }
        f->total_len = uint16_t(length + 5);
        f->state = 3;
        return false;
    }
    default:
        break;
    }

    f->buf[f->tmp_len++] = ch;
    if (f->tmp_len < f->total_len)
        return false;

    const int total = f->total_len;
    const uint8_t computed = get_Xor_CRC(f->buf, 3, total - 5);
    const uint8_t received = f->buf[total - 2];
    const uint8_t footer = f->buf[total - 1];
    // Only a frame with the right footer and check is copied out, so pending_buf must hold total
    // bytes.
    if (footer == FRAME_FOOTER && computed == received) {
        std::memcpy(pending_buf, f->buf, size_t(total));
        *pending_len = uint16_t(total);
        resetState(f);
        std::memset(f->buf, 0, sizeof f->buf);
        return true;
    }
    // A single limiter serves all four families, because they all run this one function.
    static LineLimiter badFrames("异常数据1");
    if (badFrames.admit())
        QMessageLogger(__FILE__, __LINE__, who).debug() << "异常数据1" << int(received) << int(computed) << int(footer);
    // A bad frame is dropped whole and hunting resumes with the next byte, so a header byte inside
    // the rejected frame is not looked at again.
    f->state = 0;
    f->tmp_len = 0;
    return false;
}

bool ProcessTwr_newProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t* f) {
    return newProtocol("ProcessTwr_newProtocol", ch, pb, pl, f);
}
bool ProcessAOA_newProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t* f) {
    return newProtocol("ProcessAOA_newProtocol", ch, pb, pl, f);
}
bool ProcessDEO_newProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t* f) {
    return newProtocol("ProcessDEO_newProtocol", ch, pb, pl, f);
}
bool ProcessRTK_newProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t* f) {
    return newProtocol("ProcessRTK_newProtocol", ch, pb, pl, f);
}

// ---------------------------------------------------------------------------
// Old generation: CR LF lines, and for TWR the 101-byte "CmdM:4" frame
// ---------------------------------------------------------------------------

inline bool oldProtocol(bool twrFrames, uint8_t ch, char* pending_buf, uint16_t* pending_len) {
    // The top flag in pending_len marks a delivered frame still waiting for the caller; until the
    // caller clears it, every byte is dropped. The remaining bits hold the byte count.
    if (*pending_len & PENDING_DONE_FLAG)
        return false;
    int count = *pending_len & PENDING_LEN_MASK;
    if (count >= FRAME_MAX_SIZE) // not a count this decoder leaves behind
        count = 0;
    pending_buf[count] = char(ch);
    ++count;
    *pending_len = uint16_t(count);

    const uint8_t* b = reinterpret_cast<const uint8_t*>(pending_buf);
    // A buffer starting with OLD_TWR_FRAME_HEADER is a fixed-size binary frame: CR LF inside it
    // does not end it, and only the bytes at 99 and 100 decide. A frame with other bytes there is
    // discarded whole.
    if (twrFrames && count >= 6 && std::memcmp(pending_buf, OLD_TWR_FRAME_HEADER, 6) == 0) {
        if (count < OLD_TWR_FRAME_SIZE)
            return false;
        if (b[99] == '\r' && b[100] == '\n') {
            *pending_len = uint16_t(count | PENDING_DONE_FLAG);
            return true;
        }
        *pending_len = 0;
        return false;
    }
    // Any other line ends at CR LF, and the delivered count includes those two bytes.
    if (count > 1 && b[count - 2] == '\r' && b[count - 1] == '\n') {
        *pending_len = uint16_t(count | PENDING_DONE_FLAG);
        return true;
    }
    // A line that reaches FRAME_MAX_SIZE bytes without CR LF is thrown away, which keeps the next
    // write index below FRAME_MAX_SIZE.
    if (count > FRAME_MAX_SIZE - 1)
        *pending_len = 0;
    return false;
}

// The old decoders keep no state in Rx_Uart_Flag_t.
bool ProcessTwr_oldProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t*) {
    return oldProtocol(true, ch, pb, pl);
}
bool ProcessAOA_oldProtocol(uint8_t ch, char* pb, uint16_t* pl, Rx_Uart_Flag_t*) {
    return oldProtocol(false, ch, pb, pl);
}

} // namespace

bool ProcessTwr_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag) {
    return newVersion ? ProcessTwr_newProtocol(ch, pending_buf, pending_len, rx_uart_flag)
                      : ProcessTwr_oldProtocol(ch, pending_buf, pending_len, rx_uart_flag);
}

bool ProcessAOA_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag) {
    return newVersion ? ProcessAOA_newProtocol(ch, pending_buf, pending_len, rx_uart_flag)
                      : ProcessAOA_oldProtocol(ch, pending_buf, pending_len, rx_uart_flag);
}

// DEO and RTK have only the new frame format, so the version flag is ignored.
bool ProcessDEO_readData(bool, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag) {
    return ProcessDEO_newProtocol(ch, pending_buf, pending_len, rx_uart_flag);
}

bool ProcessRTK_readData(bool, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag) {
    return ProcessRTK_newProtocol(ch, pending_buf, pending_len, rx_uart_flag);
}

// ---------------------------------------------------------------------------
// Delivered frames
// ---------------------------------------------------------------------------

int frame_payload_len(const uint8_t* frame, int frame_len) {
    // Payload bytes of a delivered frame: the length field minus the fixed body fields, capped by
    // what frame_len holds beyond FRAME_ENVELOPE_SIZE. It is 0 when that comes out negative or
    // when the frame is too short to carry a length.
    if (!frame || frame_len < 3)
        return 0;
    const int length = rd_u16le(frame + 1);
    int n = length - FRAME_LENGTH_BASE;
    const int room = frame_len - FRAME_ENVELOPE_SIZE;
    if (n > room)
        n = room;
    return n > 0 ? n : 0;
}

uint8_t frame_type(const uint8_t* frame, int frame_len) {
    // 0 also stands for a frame too short to hold the type byte.
    return (frame && frame_len > FRAME_TYPE_OFFSET) ? frame[FRAME_TYPE_OFFSET] : 0;
}

uint64_t frame_source_addr(const uint8_t* frame, int frame_len) {
    // 0 when the frame is too short to hold the address.
    return (frame && frame_len >= FRAME_SADDR_OFFSET + 8) ? rd_u64le(frame + FRAME_SADDR_OFFSET) : 0;
}

// ---------------------------------------------------------------------------
// Bit-field words
// ---------------------------------------------------------------------------

tag_detail_para_t tag_detail_para_decode(uint32_t w) {
    // Bits from 0 are low battery, alarm, charging, tdby, then ten battery-value bits (4 to 13),
    // two offset flags, four turn flags (16 to 19), three mode bits (20 to 22), recal, lock and
    // three type bits (25 to 27). Bits 28 to 31 are ignored. Example: w = 0xFA1 gives
    // is_lowbattery 1 and battery_val 0xFA = 250.
    tag_detail_para_t d;
    d.is_lowbattery = w & 1u;
    d.is_alarm = (w >> 1) & 1u;
    d.is_chrg = (w >> 2) & 1u;
    d.is_tdby = (w >> 3) & 1u;
    d.battery_val = uint16_t((w >> 4) & 0x3FFu);
    d.is_offset_range_zero_bit = (w >> 14) & 1u;
    d.is_offset_pdoa_zero_bit = (w >> 15) & 1u;
    d.turn_up = (w >> 16) & 1u;
    d.turn_down = (w >> 17) & 1u;
    d.turn_left = (w >> 18) & 1u;
    d.turn_right = (w >> 19) & 1u;
    d.mode = uint8_t((w >> 20) & 7u);
    d.recal = (w >> 23) & 1u;
    d.lock = (w >> 24) & 1u;
    d.dev_type = uint8_t((w >> 25) & 7u);
    return d;
}

deo_dev_para_t deo_dev_para_decode(uint32_t w) {
    // The low 14 bits match tag_detail_para_decode; then come two mode bits (14, 15), eight id
    // bits (16 to 23) and three type bits (24 to 26).
    deo_dev_para_t d;
    d.is_lowbattery = w & 1u;
    d.is_alarm = (w >> 1) & 1u;
    d.is_chrg = (w >> 2) & 1u;
    d.is_tdby = (w >> 3) & 1u;
    d.battery_val = uint16_t((w >> 4) & 0x3FFu);
    d.dev_mode = uint8_t((w >> 14) & 3u);
    d.dev_id = uint8_t((w >> 16) & 0xFFu);
    d.dev_type = uint8_t((w >> 24) & 7u);
    return d;
}

deo_dev2_para_t deo_dev2_para_decode(uint16_t w) {
    // Mode is in bits 0 and 1, id in bits 2 to 9, and type in bits 10 to 12.
    deo_dev2_para_t d;
    d.dev_mode = uint8_t(w & 3u);
    d.dev_id = uint8_t((w >> 2) & 0xFFu);
    d.dev_type = uint8_t((w >> 10) & 7u);
    return d;
}

devPara_zara_t devPara_zara_decode(uint64_t w) {
    // Mode is in bits 0 and 1, a 32-bit id in bits 2 to 33 and the type in bits 34 to 36, followed
    // by the timestamp-trust and in-network flags at 37 and 38.
    devPara_zara_t d;
    d.dev_mode = uint8_t(w & 3u);
    d.dev_id = uint32_t((w >> 2) & 0xFFFFFFFFull);
    d.dev_type = uint8_t((w >> 34) & 7u);
    d.txTimestamp_trust = (w >> 37) & 1u;
    d.inNet = (w >> 38) & 1u;
    return d;
}

// ---------------------------------------------------------------------------
// Payload records
// ---------------------------------------------------------------------------

namespace {

// A zero-padded copy of the first min(len, N) bytes, so every record is decoded
// from exactly its wire size without reading past what was received.
template <int N> struct Padded {
    uint8_t b[N];
    // Missing bytes read as 0, so a short record decodes with zeroed trailing fields; bytes past N
    // are ignored.
    Padded(const uint8_t* p, int len) {
        std::memset(b, 0, N);
        if (p && len > 0)
            std::memcpy(b, p, size_t(len < N ? len : N));
    }
};

} // namespace

twr_position_t twr_position_decode(const uint8_t* src, int len) {
    // Layout: 11 header bytes, then sixteen 4-byte entries (anchor id, distance) from 11. The
    // result byte sits at 75, x, y, z floats from 76, eight RSSI words from 88, the sensor block
    // from 104, 32 command bytes from 120 and 8 reserve bytes from 152.
    const Padded<TWR_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    twr_position_t r;
    r.timer = rd_u32le(p);
    r.anc_addr16 = rd_u16le(p + 4);
    r.tag_addr16 = rd_u16le(p + 6);
    r.tag_sn = p[8];
    r.tag_mask = rd_u16le(p + 9);
    for (int i = 0; i < 16; ++i) {
        r.tof[i].ancId = rd_u16le(p + 11 + 4 * i);
        r.tof[i].dist = rd_u16le(p + 13 + 4 * i);
    }
    r.pos.tag_res = p[75];
    r.pos.tag_x = rd_f32le(p + 76);
    r.pos.tag_y = rd_f32le(p + 80);
    r.pos.tag_z = rd_f32le(p + 84);
    const uint8_t* q = p + 88;
    r.rssi.maxNoise = rd_u16le(q);
    r.rssi.firstPathAmp = rd_u16le(q + 2);
    r.rssi.stdNoise = rd_u16le(q + 4);
    r.rssi.firstPathAmp2 = rd_u16le(q + 6);
    r.rssi.firstPathAmp3 = rd_u16le(q + 8);
    r.rssi.maxGrowthCIR = rd_u16le(q + 10);
    r.rssi.rxPreamCount = rd_u16le(q + 12);
    r.rssi.firstPath = rd_u16le(q + 14);
    r.t2a_sensor.tag_detailpara = rd_u32le(p + 104);
    r.t2a_sensor.a_x = rd_u16le(p + 108);
    r.t2a_sensor.a_y = rd_u16le(p + 110);
    r.t2a_sensor.a_z = rd_u16le(p + 112);
    r.t2a_sensor.g_x = rd_u16le(p + 114);
    r.t2a_sensor.g_y = rd_u16le(p + 116);
    r.t2a_sensor.g_z = rd_u16le(p + 118);
    std::memcpy(r.a2t_usercmd, p + 120, 32);
    std::memcpy(r.reserve, p + 152, 8);
    return r;
}

m_twr_position_t m_twr_position_decode(const uint8_t* src, int len) {
    // Shorter form: ten entries from 11, the result at 51, position from 52, one 32-bit sensor
    // word at 64 and the reserve at 68 to 75. Any nonzero result byte reads as true.
    const Padded<M_TWR_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    m_twr_position_t r;
    r.timer = rd_u32le(p);
    r.anc_addr16 = rd_u16le(p + 4);
    r.tag_addr16 = rd_u16le(p + 6);
    r.tag_sn = p[8];
    r.tag_mask = rd_u16le(p + 9);
    for (int i = 0; i < 10; ++i) {
        r.tof[i].ancId = rd_u16le(p + 11 + 4 * i);
        r.tof[i].dist = rd_u16le(p + 13 + 4 * i);
    }
    r.pos.res = p[51] != 0;
    r.pos.x = rd_f32le(p + 52);
    r.pos.y = rd_f32le(p + 56);
    r.pos.z = rd_f32le(p + 60);
    r.t2a_sensor = rd_u32le(p + 64);
    std::memcpy(r.reserve, p + 68, 8);
    return r;
}

// Writes bytes 0 to 18 in the layout that ts_A2T_coord_decode reads back, and returns
// TS_A2T_COORD_SIZE.
int ts_A2T_coord_encode(const ts_A2T_coord_t& rec, uint8_t* out) {
    out[0] = rec.cmd;
    wr_u16le(out + 1, rec.tagaddr);
    wr_f32le(out + 3, rec.tagCoordData.x);
    wr_f32le(out + 7, rec.tagCoordData.y);
    wr_f32le(out + 11, rec.tagCoordData.z);
    wr_u32le(out + 15, rec.tagCoordData.UTC_time);
    return TS_A2T_COORD_SIZE;
}

ts_A2T_coord_t ts_A2T_coord_decode(const uint8_t* src, int len) {
    const Padded<TS_A2T_COORD_SIZE> in(src, len);
    const uint8_t* p = in.b;
    ts_A2T_coord_t r;
    r.cmd = p[0];
    r.tagaddr = rd_u16le(p + 1);
    r.tagCoordData.x = rd_f32le(p + 3);
    r.tagCoordData.y = rd_f32le(p + 7);
    r.tagCoordData.z = rd_f32le(p + 11);
    r.tagCoordData.UTC_time = rd_u32le(p + 15);
    return r;
}

// tsBuf always gets TS_T2A_CUSTOM_MAX_DATA bytes, zero where nothing arrived. tsAvail says how
// many are real: the smallest of the declared tsLen, the cap and the bytes received after the
// 8-byte header, never below 0. Example: tsLen 20 in a record of len 18 gives tsAvail 10 when the
// cap is at least 10.
ts_T2A_custom_t ts_T2A_custom_decode(const uint8_t* src, int len) {
    const Padded<TS_T2A_CUSTOM_SIZE> in(src, len);
    const uint8_t* p = in.b;
    ts_T2A_custom_t r;
    r.cmd = p[0];
    r.timer = rd_u32le(p + 1);
    r.tag_addr16 = rd_u16le(p + 5);
    r.tsLen = p[7];
    std::memcpy(r.tsBuf, p + 8, TS_T2A_CUSTOM_MAX_DATA);
    int avail = r.tsLen;
    if (avail > TS_T2A_CUSTOM_MAX_DATA)
        avail = TS_T2A_CUSTOM_MAX_DATA;
    const int received = len - 8;
    if (avail > received)
        avail = received > 0 ? received : 0;
    r.tsAvail = uint8_t(avail);
    return r;
}

namespace {

void readAxis(const uint8_t* p, axis3_u16_t* a) {
    a->x = rd_u16le(p);
    a->y = rd_u16le(p + 2);
    a->z = rd_u16le(p + 4);
}

void readCloud(const uint8_t* p, cloudAngle_t* c) {
    c->angle_360 = rd_u16le(p);
    c->angle_dir = p[2];
}

} // namespace

// Four signed angle/range pairs from 10, the detail word at 26, accelerometer and gyro axes at 30
// and 36, own angle, range and raw degrees from 42, cloud angle at 50, and 5 reserve bytes at 53.
aoa_position_t aoa_position_decode(const uint8_t* src, int len) {
    const Padded<AOA_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    aoa_position_t r;
    r.timer = rd_u32le(p);
    r.anc_addr16 = rd_u16le(p + 4);
    r.tag_addr16 = rd_u16le(p + 6);
    r.tag_sn = p[8];
    r.tag_mask = p[9];
    for (int i = 0; i < 4; ++i) {
        r.tag_tof_Ax[i].angle = rd_i16le(p + 10 + 4 * i);
        r.tag_tof_Ax[i].range = rd_i16le(p + 12 + 4 * i);
    }
    r.tag_detailpara = rd_u32le(p + 26);
    readAxis(p + 30, &r.tag_acc);
    readAxis(p + 36, &r.tag_gcc);
    r.tof_self.angle = rd_i16le(p + 42);
    r.tof_self.range = rd_i16le(p + 44);
    r.tof_self.raw_degrees = rd_i32le(p + 46);
    readCloud(p + 50, &r.cloudAngle);
    std::memcpy(r.reserve, p + 53, 5);
    return r;
}

// Same order as aoa_position_decode, but each anchor entry adds an RSSI word (6 bytes each) and
// ranges are unsigned, which moves every later field back by 8 bytes.
aoa_rssi_position_t aoa_rssi_position_decode(const uint8_t* src, int len) {
    const Padded<AOA_RSSI_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    aoa_rssi_position_t r;
    r.timer = rd_u32le(p);
    r.anc_addr16 = rd_u16le(p + 4);
    r.tag_addr16 = rd_u16le(p + 6);
    r.tag_sn = p[8];
    r.tag_mask = p[9];
    for (int i = 0; i < 4; ++i) {
        r.tag_tof_Ax[i].angle = rd_i16le(p + 10 + 6 * i);
        r.tag_tof_Ax[i].range = rd_u16le(p + 12 + 6 * i);
        r.tag_tof_Ax[i].rssi = rd_i16le(p + 14 + 6 * i);
    }
    r.tag_detailpara = rd_u32le(p + 34);
    readAxis(p + 38, &r.tag_acc);
    readAxis(p + 44, &r.tag_gcc);
    r.tof_self.angle = rd_i16le(p + 50);
    r.tof_self.range = rd_u16le(p + 52);
    r.tof_self.raw_degrees = rd_i32le(p + 54);
    readCloud(p + 58, &r.cloudAngle);
    std::memcpy(r.reserve, p + 61, 5);
    return r;
}

// Four blocks of TOF2_SIZE bytes from offset 10, each a distance and ten angle/RSSI pairs; the
// detail word follows them at 178.
aoa_MuliAngleRssi_position_t aoa_MuliAngleRssi_position_decode(const uint8_t* src, int len) {
    const Padded<AOA_MULI_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    aoa_MuliAngleRssi_position_t r;
    r.timer = rd_u32le(p);
    r.anc_addr16 = rd_u16le(p + 4);
    r.tag_addr16 = rd_u16le(p + 6);
    r.tag_sn = p[8];
    r.tag_mask = p[9];
    for (int k = 0; k < 4; ++k) {
        const uint8_t* t = p + 10 + TOF2_SIZE * k;
        r.last_tof2[k].dist = rd_i16le(t);
        for (int j = 0; j < 10; ++j) {
            r.last_tof2[k].arr[j].angle = rd_i16le(t + 2 + 4 * j);
            r.last_tof2[k].arr[j].rssi = rd_i16le(t + 4 + 4 * j);
        }
    }
    r.tag_detailpara = rd_u32le(p + 178);
    return r;
}

// A 33-byte header with alarm and warning distances as floats, then six-byte entries (32-bit
// parameter word, 16-bit distance) from 33. The reserve is read at the fixed offset 633.
deo_position_t deo_position_decode(const uint8_t* src, int len) {
    const Padded<DEO_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    deo_position_t r;
    r.timer = rd_u32le(p);
    r.addr16 = rd_u16le(p + 4);
    r.role = rd_u16le(p + 6);
    r.cap = p[8];
    r.sn = rd_u32le(p + 9);
    r.alarm_type = p[13];
    r.anc_alarmdist = rd_f32le(p + 14);
    r.anc_warningdist = rd_f32le(p + 18);
    r.tag_alarmdist = rd_f32le(p + 22);
    r.tag_warningdist = rd_f32le(p + 26);
    r.warning_enable = p[30];
    r.vanish_time = rd_u16le(p + 31);
    for (int i = 0; i < DEO_POSITION_ENTRIES; ++i) {
        r.tof_Ax[i].dev_para = rd_u32le(p + 33 + 6 * i);
        r.tof_Ax[i].distance = rd_u16le(p + 37 + 6 * i);
    }
    std::memcpy(r.reserve, p + 633, 8);
    return r;
}

// Four-byte entries from 14 with a 16-bit parameter word, against 32 bits in deo_position_decode.
deo_hposition_t deo_hposition_decode(const uint8_t* src, int len) {
    const Padded<DEO_HPOSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    deo_hposition_t r;
    r.timer = rd_u32le(p);
    r.addr16 = rd_u16le(p + 4);
    r.role = rd_u16le(p + 6);
    r.cap = p[8];
    r.sn = rd_u32le(p + 9);
    r.onlineCnt = p[13];
    for (int i = 0; i < DEO_HPOSITION_ENTRIES; ++i) {
        r.tof_Ax[i].dev_para = rd_u16le(p + 14 + 4 * i);
        r.tof_Ax[i].distance = rd_u16le(p + 16 + 4 * i);
    }
    return r;
}

// Ten-byte entries from 16, each a 64-bit parameter word and a 16-bit distance.
zara_position_t zara_position_decode(const uint8_t* src, int len) {
    const Padded<ZARA_POSITION_SIZE> in(src, len);
    const uint8_t* p = in.b;
    zara_position_t r;
    r.timer = rd_u32le(p);
    r.devID = rd_u32le(p + 4);
    r.role = rd_u16le(p + 8);
    r.cap = p[10];
    r.sn = rd_u32le(p + 11);
    r.onlineCnt = p[15];
    for (int i = 0; i < ZARA_POSITION_ENTRIES; ++i) {
        r.tof_Ax[i].dev_para = rd_u64le(p + 16 + 10 * i);
        r.tof_Ax[i].distance = rd_u16le(p + 24 + 10 * i);
    }
    return r;
}

// Same size and CR LF positions as the frame oldProtocol delivers: 6 header bytes, a length byte,
// then the general block from 7 to 97 with eight raw and eight filtered 32-bit ranges, flags and a
// float position from 86. The check is at 98.
twr_old_standard_t twr_old_standard_decode(const uint8_t* src, int len) {
    const Padded<OLD_TWR_FRAME_SIZE> in(src, len);
    const uint8_t* p = in.b;
    twr_old_standard_t r;
    std::memcpy(r.header, p, 6);
    r.length = p[6];
    twr_old_General_t& g = r.gerneal_para;
    g.timer = rd_u32le(p + 7);
    g.tagid = rd_u16le(p + 11);
    g.ancid = rd_u16le(p + 13);
    g.seq = p[15];
    g.mask = p[16];
    for (int i = 0; i < 8; ++i)
        g.rawrange[i] = rd_i32le(p + 17 + 4 * i);
    g.kalman_enable = p[49] != 0;
    for (int i = 0; i < 8; ++i)
        g.kalmanrange[i] = rd_i32le(p + 50 + 4 * i);
    g.pos_enable = p[82] != 0;
    g.dimen = p[83];
    g.ancmask = p[84];
    g.Coord_valid = p[85] != 0;
    g.pos_loc.x = rd_f32le(p + 86);
    g.pos_loc.y = rd_f32le(p + 90);
    g.pos_loc.z = rd_f32le(p + 94);
    r.check = p[98];
    r.footer[0] = p[99];
    r.footer[1] = p[100];
    return r;
}
