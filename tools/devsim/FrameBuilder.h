// The device side of the wire: builds every frame, line and payload a device sends,
// reads the frames the PC sends, and cuts a byte stream into chunks the way a
// serial port or a network delivers it.
//
// This code is written independently of the program's decoder (it only shares the
// enum values and the plain record types of Command.h), so a test that encodes here
// and decodes there checks the two sides against each other.
#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

#include <cstdint>
#include <functional>

#include "Command.h"

namespace devsim {

// ---------------------------------------------------------------------------
// New-generation frames
// ---------------------------------------------------------------------------

// Ways to spoil a frame on purpose (a test of the receiver); the defaults build a good one.
struct FrameFaults {
    bool overrideLength = false;
    uint16_t length = 0; // the length field to write instead of 18 + payload size
    bool overrideCheck = false;
    uint8_t check = 0; // the check byte to write instead of the computed XOR
    uint8_t footer = '#';
};

// '*', length, src, dst, type, direct, payload, XOR, footer. The payload may have any
// size (a payload above 1001 bytes makes a frame every receiver refuses).
QByteArray frame(uint8_t type, uint8_t direct, uint64_t src, uint64_t dst, const QByteArray& payload,
                 const FrameFaults& faults = FrameFaults());

// A device's frame to the PC: destination the PC's address, direction Cmd_Direct_C_Resp.
QByteArray deviceFrame(uint8_t type, uint64_t deviceAddr, const QByteArray& payload,
                       uint8_t direct = Cmd_Direct_C_Resp);

// A frame exactly as the PC sends it: source eight 0xEE bytes.
QByteArray pcFrame(uint8_t type, uint8_t direct, uint64_t dst, const QByteArray& payload);

// XOR of the bytes, as the devices compute it.
uint8_t xorOf(const char* data, int len);

// One frame read back from a stream (what a device receives from the PC).
struct ParsedFrame {
    uint16_t length = 0;
    uint64_t src = 0;
    uint64_t dst = 0;
    uint8_t type = 0;
    uint8_t direct = 0;
    QByteArray payload;
    QByteArray raw; // the whole frame, '*' through '#'
};

// Finds frames in a byte stream fed in pieces. Bytes outside frames and frames with
// a wrong check or footer are skipped (counted in rejected()).
class FrameReader {
public:
    QList<ParsedFrame> feed(const QByteArray& bytes);
    // The same, handing over in stream order each frame and each run of skipped bytes (the
    // bytes between frames: the old protocol's text lines, noise).
    void feed(const QByteArray& bytes, const std::function<void(const ParsedFrame&)>& onFrame,
              const std::function<void(const QByteArray&)>& onSkipped);
    int rejected() const { return m_rejected; }
    void reset() { m_pending.clear(); }

private:
    QByteArray m_pending;
    int m_rejected = 0;
};

// Finds the old protocol's CR LF lines in a byte stream fed in pieces; each line keeps its
// CR LF, an unfinished one waits for the next piece.
class LineReader {
public:
    QList<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray m_pending;
};

// ---------------------------------------------------------------------------
// Old generation
// ---------------------------------------------------------------------------

// A text line ending in CR LF (CR LF is added unless the text already ends in it).
QByteArray oldLine(const QByteArray& text);

// The 101-byte "CmdM:4" binary position frame. `length` and `check` are whatever
// the device puts there (nobody checks them); the frame ends in CR LF.
QByteArray oldTwrFrame(const twr_old_General_t& g, uint8_t length = 91, uint8_t check = 0);

// ---------------------------------------------------------------------------
// Payloads of the position and transport frames (wire layout, little-endian)
// ---------------------------------------------------------------------------

uint32_t tagDetailWord(const tag_detail_para_t& d);
uint32_t deoDevWord(const deo_dev_para_t& d);
uint16_t deoDev2Word(const deo_dev2_para_t& d);
uint64_t zaraDevWord(const devPara_zara_t& d);

QByteArray twrPositionPayload(const twr_position_t& r);                    // type 1, TWR line, 160 bytes
QByteArray mTwrPositionPayload(const m_twr_position_t& r);                 // type 81, 76 bytes
QByteArray aoaPositionPayload(const aoa_position_t& r);                    // type 1, AOA, 58 bytes
QByteArray aoaRssiPositionPayload(const aoa_rssi_position_t& r);           // type 100, 66 bytes
QByteArray aoaMuliAngleRssiPayload(const aoa_MuliAngleRssi_position_t& r); // type 101, 182 bytes
QByteArray deoPositionPayload(const deo_position_t& r);                    // type 1, DEO, 641 bytes
QByteArray deoHPositionPayload(const deo_hposition_t& r);                  // type 112, 94 bytes
QByteArray zaraPositionPayload(const zara_position_t& r);                  // type 113, 216 bytes
QByteArray t2aCustomPayload(const ts_T2A_custom_t& r);                     // type 5, 136 bytes
QByteArray a2tCoordPayload(const ts_A2T_coord_t& r);                       // type 5, 19 bytes

// Zero-initialised records, for building payloads field by field.
template <typename T> T zeroed() {
    T t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    return t;
}

// ---------------------------------------------------------------------------
// Chunking: how a stream arrives in pieces
// ---------------------------------------------------------------------------

class Chunker {
public:
    // Pieces of random size in [minSize, maxSize], from a seeded generator (same seed,
    // same cut).
    static QList<QByteArray> random(const QByteArray& stream, uint32_t seed, int minSize = 1,
                                    int maxSize = 64);
    // Pieces of the given sizes, cycled until the stream is used up (sizes <= 0 count as 1).
    static QList<QByteArray> bySizes(const QByteArray& stream, const QVector<int>& sizes);
};

} // namespace devsim
