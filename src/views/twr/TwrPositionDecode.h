// Position frames of the TWR views into the tag record of one frame (hd_twrpara_t), and the
// coordinate a view sends back to a tag.
//
// Three wire forms: the product line's type-1 payload (16 anchor slots), the UWB module's
// type-81 payload (10 slots) and the old protocol's 101-byte "CmdM:4" frame (8 slots). Every
// field is read byte by byte at its wire offset from a buffer whose length the caller gives;
// a field past the end of a short payload reads as 0, nothing is read past the end.
//
// Ranges leave the decoders in millimetres, corrected with the user's calibration
// (raw x paraA + paraB). A slot keeps range 0 (no range) unless its mask bit is set and the
// device sent a range other than 0.
#pragma once

#include <QLoggingCategory>

#include <cstdint>

#include "struct_def.h"
#include "view_def.h"

Q_DECLARE_LOGGING_CATEGORY(lcTwrPipeline)

// Anchor slots of each wire form.
constexpr int TWR_PRODUCT_ANCHORS = 16;
constexpr int TWR_MODULE_ANCHORS = 10;
constexpr int TWR_OLD_ANCHORS = 8;

// One corrected range in millimetres: raw x a + b in double precision, truncated toward zero.
// A result beyond the 32-bit range is held at its end; a result that is not a number counts
// as 0 (no range).
int twrCorrectRange(double raw, double a, double b);

// The product line's position payload (frame type 1, from frame byte 21 on, `len` bytes):
// identity, the 16 corrected ranges, the device's own solution, the status and attitude words
// and the eight signal-quality words. sw.Coord_valid becomes false; nothing else of sw changes.
void twrDecodeProductPosition(const uint8_t* payload, int len, double paraA, double paraB, hd_twrpara_t* hd);

// The module's position payload (frame type 81, `len` bytes): identity, the ranges to anchors
// 0 to 9 (mask bits 10 to 15 give no range), the module's own solution and the status word.
// The record's sensor words and signal-quality words are left as they are.
void twrDecodeModulePosition(const uint8_t* payload, int len, double paraA, double paraB, hd_twrpara_t* hd);

// The old protocol's binary position frame (`len` bytes from its "CmdM:4"): identity, the
// ranges to anchors 0 to 7 as sent (signed millimetres) and corrected, and the device's own
// filter and solve flags; status, sensor and signal-quality fields are 0.
void twrDecodeOldPosition(const uint8_t* frame, int len, double paraA, double paraB, hd_twrpara_t* hd);

// The payload of a new-protocol frame that `data` holds, bounded by what the frame carries.
// Returns the payload's start and stores its size in *len (0 for a frame too short to have one).
const uint8_t* twrFramePayload(const CommunicationData_t& data, int* len);

// The coordinate sent back to a tag (`ts_A2T_coord_t`, 19 bytes into `out`): the tag's address,
// the solved position as single-precision numbers and the given time word. Returns 19.
int twrCoordSyncMessage(const hd_twrpara_t& hd, uint32_t utcTime, uint8_t* out);
// The time word of that message: UTC seconds since 1970 plus eight hours, low 32 bits.
uint32_t twrCoordSyncTime(qint64 utcSeconds);
