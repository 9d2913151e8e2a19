// Device frame codec of both protocol generations.
//
// New generation: every message travels in one frame
//   '*' | length (u16) | s_laddr (u64) | d_laddr (u64) | type | direct | payload | xor | '#'
// where length = 18 + payload size and the XOR covers the `length` bytes after the
// length field. Old generation: CR LF text lines and, for the TWR line, a fixed
// 101-byte binary position frame that starts with "CmdM:4".
//
// Everything on the wire is packed little-endian. The records below are the
// decoded, in-memory form (natural alignment); they are filled with explicit byte
// reads (rd_u16le and friends), never by casting a wire buffer onto a struct.
//
// NOTE for every caller that reads a delivered new-generation frame: the decoders
// deliver frames whose length field is below 18 (stored logs and old devices rely
// on it), so "length - 18" can be negative. Use frame_payload_len(), which is
// guarded, instead of computing it by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Frame types, directions, transport kinds
// ---------------------------------------------------------------------------

typedef enum {
    Cmd_Type_uwb_position = 1,
    Cmd_Type_uwb_anccfg = 2,
    Cmd_Type_uwb_tagcfg = 3,
    Cmd_Type_uwb_heart = 4,
    Cmd_Type_uwb_transport = 5,
    Cmd_Type_uwb_Firmware_update = 16,
    Cmd_Type_rtk_position = 33,
    Cmd_Type_rtk_Firmware_update = 48,
    Cmd_Type_rtk_NodeRTCM = 49,
    Cmd_Type_rtk_LTEModuleAt = 50,
    Cmd_Type_rtk_LoraModuleAt = 51,
    Cmd_Type_rtk_RtkModuleAt = 52,
    Cmd_Type_rtk_RtkModuleCfg = 53,
    Cmd_Type_rtk_LC29HModuleCfg = 54,
    Cmd_Type_rtk_LG290ModuleCfg = 55,
    Cmd_Type_rtk_UM981ModuleCfg = 56,
    Cmd_Type_rtk_UM982ModuleCfg = 57,
    Cmd_Type_twr_position_ancPos = 80,
    Cmd_Type_uwb_mposition = 81,
    Cmd_Type_aoa_position_dbg = 97,
    Cmd_Type_cloud_cfg = 98,
    Cmd_Type_cloud_Firmware_update = 99,
    Cmd_Type_aoa_rssi_position = 100,
    Cmd_Type_aoa_muliAngleRssi_position = 101,
    Cmd_Type_deo_position_high = 112,
    Cmd_Type_zara_position = 113,
} Cmd_Type_e;

typedef enum {
    Cmd_Direct_S_Req = 0,
    Cmd_Direct_C_Resp = 1,
    Cmd_Direct_C_Req = 2,    // PC: text commands and transport data
    Cmd_Direct_S_Resp = 3,   // PC: answers to a device's firmware requests
    Cmd_Direct_S_Report = 4, // PC: firmware reset request
    Cmd_Direct_C_Report = 5,
} Cmd_Direct_e;

// First payload byte of a Cmd_Type_uwb_transport frame.
typedef enum {
    Transport_Other = 1,
    Transport_Resp = 2,
    Transport_A2T_RespCoord = 3, // coordinate sent back to a tag (ts_A2T_coord_t)
    Transport_T2A_Data = 4,      // custom data from a tag (ts_T2A_custom_t)
} transport_e;

// ---------------------------------------------------------------------------
// Frame envelope constants
// ---------------------------------------------------------------------------

constexpr uint8_t FRAME_HEADER = '*';
constexpr uint8_t FRAME_FOOTER = '#';
constexpr int FRAME_MAX_SIZE = 1024;     // no frame of the system is longer
constexpr int FRAME_ENVELOPE_SIZE = 23;  // header, length, addresses, type, direct, check, footer
constexpr int FRAME_LENGTH_BASE = 18;    // length field of a frame without payload
constexpr int FRAME_PAYLOAD_OFFSET = 21; // first payload byte in a frame
constexpr int FRAME_TYPE_OFFSET = 19;
constexpr int FRAME_DIRECT_OFFSET = 20;
constexpr int FRAME_SADDR_OFFSET = 3;
constexpr int FRAME_DADDR_OFFSET = 11;
constexpr int FRAME_MAX_PAYLOAD = FRAME_MAX_SIZE - FRAME_ENVELOPE_SIZE; // 1001
constexpr int FRAME_MAX_LENGTH_FIELD = FRAME_MAX_PAYLOAD + FRAME_LENGTH_BASE; // 1019
constexpr uint64_t ADDR_PC = 0xEEEEEEEEEEEEEEEEull;        // the PC's source address
constexpr uint64_t ADDR_ALL_DEVICES = 0xDDDDDDDDDDDDDDDDull; // every device

// Old generation: bits 0..13 of the pending length count the bytes, bit 15 marks a
// complete line or frame (bit 14 is always 0).
constexpr uint16_t PENDING_LEN_MASK = 0x3FFF;
constexpr uint16_t PENDING_DONE_FLAG = 0x8000;
constexpr int OLD_TWR_FRAME_SIZE = 101;
constexpr char OLD_TWR_FRAME_HEADER[] = "CmdM:4"; // 6 characters

// ---------------------------------------------------------------------------
// Little-endian byte helpers
// ---------------------------------------------------------------------------

inline uint16_t rd_u16le(const uint8_t* p) { return uint16_t(p[0] | (uint16_t(p[1]) << 8)); }
inline uint32_t rd_u32le(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t rd_u64le(const uint8_t* p) { return uint64_t(rd_u32le(p)) | (uint64_t(rd_u32le(p + 4)) << 32); }
inline int16_t rd_i16le(const uint8_t* p) { return int16_t(rd_u16le(p)); }
inline int32_t rd_i32le(const uint8_t* p) { return int32_t(rd_u32le(p)); }
inline float rd_f32le(const uint8_t* p) {
    uint32_t bits = rd_u32le(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline void wr_u16le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void wr_u32le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void wr_u64le(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void wr_f32le(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    wr_u32le(p, bits);
}

// ---------------------------------------------------------------------------
// New-generation frame in memory, and the decoder state
// ---------------------------------------------------------------------------

typedef struct {
    uint64_t s_laddr;
    uint64_t d_laddr;
    uint8_t type;
    uint8_t direct;
    uint8_t buf[FRAME_MAX_SIZE]; // payload area
} new_standard_cmd_t;

typedef struct {
    uint8_t header;
    uint16_t length; // 18 + payload size
    new_standard_cmd_t cmd;
    uint8_t check;
    uint8_t footer;
} new_standard_msg_t;

typedef struct Rx_Uart_Flag {
    Rx_Uart_Flag() : state(0), total_len(0), tmp_len(0) {}
    uint8_t state;      // 0 hunt '*', 1 low length byte, 2 high length byte, 3 rest of frame
    uint16_t total_len; // size of the frame being collected, length + 5
    uint16_t tmp_len;   // bytes collected so far
    uint8_t buf[FRAME_MAX_SIZE];
} Rx_Uart_Flag_t;

// ---------------------------------------------------------------------------
// Codec
// ---------------------------------------------------------------------------

// XOR of the len bytes from bytes[offset]; 0 (and nothing read) when len <= 0.
uint8_t get_Xor_CRC(uint8_t* bytes, int offset, int len);

// Fills a frame record from the PC (source eight 0xEE bytes); check left at 0.
// buf_len is at most FRAME_MAX_PAYLOAD; a longer payload is cut to that size.
new_standard_msg_t App_Module_format_build(Cmd_Type_e type, Cmd_Direct_e direct, uint64_t d_longaddr,
                                           uint8_t* buf, uint16_t buf_len);

// Writes the frame to buf (room for length + 5 bytes, at most 1024) and computes
// the check; returns the number of bytes written.
int App_Module_format_conver_uint8(new_standard_msg_t msg, uint8_t* buf);

// Byte-wise decoders. Feed every received byte; on true the first
// (*pending_len & PENDING_LEN_MASK) bytes of pending_buf (>= 1024 bytes) are one
// frame (new generation) or one line / old binary frame (old generation). The
// caller then sets *pending_len and the whole pending_buf to 0.
bool ProcessTwr_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag);
bool ProcessAOA_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag);
bool ProcessDEO_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag);
bool ProcessRTK_readData(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                         Rx_Uart_Flag_t* rx_uart_flag);

// ---------------------------------------------------------------------------
// Reading a delivered frame (guarded: a short frame reads as zeros, never past its end)
// ---------------------------------------------------------------------------

// Payload size of a delivered frame of frame_len bytes: length field - 18, but 0
// when the field is below 18, and never more than the frame actually holds.
int frame_payload_len(const uint8_t* frame, int frame_len);
uint8_t frame_type(const uint8_t* frame, int frame_len);
uint64_t frame_source_addr(const uint8_t* frame, int frame_len);
inline const uint8_t* frame_payload(const uint8_t* frame) { return frame + FRAME_PAYLOAD_OFFSET; }

// ---------------------------------------------------------------------------
// Bit-field words of the device records
// ---------------------------------------------------------------------------

// 32-bit tag status word (TWR, module TWR and AOA tags).
typedef struct {
    bool is_lowbattery;            // bit 0
    bool is_alarm;                 // bit 1
    bool is_chrg;                  // bit 2
    bool is_tdby;                  // bit 3
    uint16_t battery_val;          // bits 4-13, hundredths of a volt
    bool is_offset_range_zero_bit; // bit 14
    bool is_offset_pdoa_zero_bit;  // bit 15
    bool turn_up;                  // bit 16
    bool turn_down;                // bit 17
    bool turn_left;                // bit 18
    bool turn_right;               // bit 19
    uint8_t mode;                  // bits 20-22
    bool recal;                    // bit 23
    bool lock;                     // bit 24
    uint8_t dev_type;              // bits 25-27
} tag_detail_para_t;
tag_detail_para_t tag_detail_para_decode(uint32_t w);

// 32-bit device word of a DEO position entry.
typedef struct {
    bool is_lowbattery;   // bit 0
    bool is_alarm;        // bit 1
    bool is_chrg;         // bit 2
    bool is_tdby;         // bit 3
    uint16_t battery_val; // bits 4-13, hundredths of a volt
    uint8_t dev_mode;     // bits 14-15
    uint8_t dev_id;       // bits 16-23
    uint8_t dev_type;     // bits 24-26
} deo_dev_para_t;
deo_dev_para_t deo_dev_para_decode(uint32_t w);

// 16-bit device word of a DEO high-rate entry.
typedef struct {
    uint8_t dev_mode; // bits 0-1
    uint8_t dev_id;   // bits 2-9
    uint8_t dev_type; // bits 10-12
} deo_dev2_para_t;
deo_dev2_para_t deo_dev2_para_decode(uint16_t w);

// 64-bit peer word of a ZARA entry.
typedef struct {
    uint8_t dev_mode;       // bits 0-1: 1 anchor, else tag
    uint32_t dev_id;        // bits 2-33, 0 = unused entry
    uint8_t dev_type;       // bits 34-36
    bool txTimestamp_trust; // bit 37
    bool inNet;             // bit 38
} devPara_zara_t;
devPara_zara_t devPara_zara_decode(uint64_t w);

// ---------------------------------------------------------------------------
// Payload records. Each *_decode reads `len` bytes at most; bytes past `len`
// (a short payload) read as 0. Wire sizes are the *_SIZE constants.
// ---------------------------------------------------------------------------

// --- TWR product line, frame type 1 -----------------------------------------
constexpr int TWR_POSITION_SIZE = 160;
typedef struct {
    uint16_t ancId;
    uint16_t dist; // centimetres
} twr_tof_t;
typedef struct {
    uint8_t tag_res; // non-zero: device solved a position
    float tag_x, tag_y, tag_z;
} twr_pos_t;
typedef struct {
    uint16_t maxNoise, firstPathAmp, stdNoise, firstPathAmp2, firstPathAmp3, maxGrowthCIR, rxPreamCount,
        firstPath;
} twr_rssi_t;
typedef struct {
    uint32_t tag_detailpara; // tag_detail_para_t word
    uint16_t a_x, a_y, a_z, g_x, g_y, g_z;
} twr_t2a_sensor_t;
typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint16_t tag_addr16;
    uint8_t tag_sn;
    uint16_t tag_mask;
    twr_tof_t tof[16];
    twr_pos_t pos;
    twr_rssi_t rssi;
    twr_t2a_sensor_t t2a_sensor;
    uint8_t a2t_usercmd[32];
    uint8_t reserve[8];
} twr_position_t;
twr_position_t twr_position_decode(const uint8_t* p, int len);

// --- UWB module in TWR application, frame type 81 ---------------------------
constexpr int M_TWR_POSITION_SIZE = 76;
typedef struct {
    bool res;
    float x, y, z;
} m_twr_pos_t;
typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint16_t tag_addr16;
    uint8_t tag_sn;
    uint16_t tag_mask;
    twr_tof_t tof[10];
    m_twr_pos_t pos;
    uint32_t t2a_sensor; // tag_detail_para_t word
    uint8_t reserve[8];
} m_twr_position_t;
m_twr_position_t m_twr_position_decode(const uint8_t* p, int len);

// --- Transport payloads (frame type 5) --------------------------------------
constexpr int TS_A2T_COORD_SIZE = 19;
typedef struct {
    float x, y, z;
    uint32_t UTC_time;
} tagCoordData_t;
typedef struct {
    uint8_t cmd; // Transport_A2T_RespCoord
    uint16_t tagaddr;
    tagCoordData_t tagCoordData;
} ts_A2T_coord_t;
// Writes the 19 wire bytes; returns TS_A2T_COORD_SIZE.
int ts_A2T_coord_encode(const ts_A2T_coord_t& rec, uint8_t* out);
ts_A2T_coord_t ts_A2T_coord_decode(const uint8_t* p, int len);

constexpr int TS_T2A_CUSTOM_SIZE = 136;
constexpr int TS_T2A_CUSTOM_MAX_DATA = 128;
typedef struct {
    uint8_t cmd; // Transport_T2A_Data
    uint32_t timer;
    uint16_t tag_addr16;
    uint8_t tsLen; // as sent; may exceed what was received, see tsAvail
    uint8_t tsBuf[TS_T2A_CUSTOM_MAX_DATA];
    uint8_t tsAvail; // user bytes really present: min(tsLen, 128, bytes received)
} ts_T2A_custom_t;
ts_T2A_custom_t ts_T2A_custom_decode(const uint8_t* p, int len);

// --- AOA, frame types 1 and 100 ----------------------------------------------
constexpr int AOA_POSITION_SIZE = 58;
constexpr int AOA_RSSI_POSITION_SIZE = 66;
typedef struct {
    uint16_t angle_360; // degrees, 0 = none
    uint8_t angle_dir;
} cloudAngle_t;
typedef struct {
    uint16_t x, y, z;
} axis3_u16_t;
typedef struct {
    int16_t angle; // degrees
    int16_t range; // centimetres
} aoa_tof_t;
typedef struct {
    int16_t angle;
    int16_t range;
    int32_t raw_degrees;
} aoa_tof_self_t;
typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint16_t tag_addr16;
    uint8_t tag_sn;
    uint8_t tag_mask;
    aoa_tof_t tag_tof_Ax[4];
    uint32_t tag_detailpara;
    axis3_u16_t tag_acc;
    axis3_u16_t tag_gcc;
    aoa_tof_self_t tof_self;
    cloudAngle_t cloudAngle;
    uint8_t reserve[5];
} aoa_position_t;
aoa_position_t aoa_position_decode(const uint8_t* p, int len);

typedef struct {
    int16_t angle;
    uint16_t range;
    int16_t rssi;
} aoa_rssi_tof_t;
typedef struct {
    int16_t angle;
    uint16_t range;
    int32_t raw_degrees;
} aoa_rssi_tof_self_t;
typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint16_t tag_addr16;
    uint8_t tag_sn;
    uint8_t tag_mask;
    aoa_rssi_tof_t tag_tof_Ax[4];
    uint32_t tag_detailpara;
    axis3_u16_t tag_acc;
    axis3_u16_t tag_gcc;
    aoa_rssi_tof_self_t tof_self;
    cloudAngle_t cloudAngle;
    uint8_t reserve[5];
} aoa_rssi_position_t;
aoa_rssi_position_t aoa_rssi_position_decode(const uint8_t* p, int len);

// --- 360° AOA, frame type 101 ------------------------------------------------
constexpr int AOA_MULI_POSITION_SIZE = 182;
constexpr int TOF2_SIZE = 42;
typedef struct {
    int16_t angle; // degrees, relative to the anchor's axis
    int16_t rssi;  // 0 = empty sample
} tof2_sample_t;
typedef struct {
    int16_t dist; // centimetres
    tof2_sample_t arr[10];
} tof2_t;
typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint16_t tag_addr16;
    uint8_t tag_sn;
    uint8_t tag_mask;
    tof2_t last_tof2[4];
    uint32_t tag_detailpara;
} aoa_MuliAngleRssi_position_t;
aoa_MuliAngleRssi_position_t aoa_MuliAngleRssi_position_decode(const uint8_t* p, int len);

// --- DEO, frame types 1 and 112 ----------------------------------------------
constexpr int DEO_POSITION_SIZE = 641;
constexpr int DEO_POSITION_ENTRIES = 100;
typedef struct {
    uint32_t dev_para; // deo_dev_para_t word
    uint16_t distance; // centimetres
} deo_tof_t;
typedef struct {
    uint32_t timer;
    uint16_t addr16;
    uint16_t role;
    uint8_t cap;
    uint32_t sn;
    uint8_t alarm_type;
    float anc_alarmdist;
    float anc_warningdist;
    float tag_alarmdist;
    float tag_warningdist;
    uint8_t warning_enable;
    uint16_t vanish_time;
    deo_tof_t tof_Ax[DEO_POSITION_ENTRIES];
    uint8_t reserve[8];
} deo_position_t;
deo_position_t deo_position_decode(const uint8_t* p, int len);

constexpr int DEO_HPOSITION_SIZE = 94;
constexpr int DEO_HPOSITION_ENTRIES = 20;
typedef struct {
    uint16_t dev_para; // deo_dev2_para_t word
    uint16_t distance; // centimetres
} deo_htof_t;
typedef struct {
    uint32_t timer;
    uint16_t addr16;
    uint16_t role;
    uint8_t cap; // number of entries in use (the decoder of the view bounds it by 20)
    uint32_t sn;
    uint8_t onlineCnt;
    deo_htof_t tof_Ax[DEO_HPOSITION_ENTRIES];
} deo_hposition_t;
deo_hposition_t deo_hposition_decode(const uint8_t* p, int len);

// --- ZARA, frame type 113 ----------------------------------------------------
constexpr int ZARA_POSITION_SIZE = 216;
constexpr int ZARA_POSITION_ENTRIES = 20;
typedef struct {
    uint64_t dev_para; // devPara_zara_t word
    uint16_t distance; // centimetres
} zara_tof_t;
typedef struct {
    uint32_t timer;
    uint32_t devID;
    uint16_t role;
    uint8_t cap;
    uint32_t sn;
    uint8_t onlineCnt; // entries in use, from the first (bound it by 20)
    zara_tof_t tof_Ax[ZARA_POSITION_ENTRIES];
} zara_position_t;
zara_position_t zara_position_decode(const uint8_t* p, int len);

// --- Old TWR binary frame ("CmdM:4", 101 bytes) ------------------------------
typedef struct {
    float x, y, z;
} twr_old_coord_t;
typedef struct {
    uint32_t timer;
    uint16_t tagid;
    uint16_t ancid;
    uint8_t seq;
    uint8_t mask;
    int32_t rawrange[8]; // millimetres
    bool kalman_enable;
    int32_t kalmanrange[8];
    bool pos_enable;
    uint8_t dimen;
    uint8_t ancmask;
    bool Coord_valid;
    twr_old_coord_t pos_loc;
} twr_old_General_t;
typedef struct {
    char header[6]; // "CmdM:4"
    uint8_t length;
    twr_old_General_t gerneal_para;
    uint8_t check;
    uint8_t footer[2]; // CR LF
} twr_old_standard_t;
// Reads a whole old binary frame (from its "CmdM:4"); bytes past len read as 0.
twr_old_standard_t twr_old_standard_decode(const uint8_t* p, int len);
