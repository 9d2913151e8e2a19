// The DEO position reports as the view reads them: the type-1 report of up to 100 devices
// (slot i of the record from entry i of the report) and the high-rate type-112 report of up
// to 20 devices (each entry into the slot its device id names), and the high-rate report's line
// for the replay copy log.
#pragma once

#include <QString>

#include <cstdint>

#include "Command.h"
#include "view_def.h"

// Fills `out` (a record with every field at zero) from a type-1 payload of `len` bytes; bytes
// the payload lacks read as zero.
void deo_decodePosition(const uint8_t* payload, int len, hd_deopara_t* out);

// Fills `out` (a record with every field at zero) from a decoded high-rate report. Every slot
// starts empty (device id -1); the first `cap` entries, never more than the report holds, go
// to the slots their device ids name, except ids above 99 and entries at distance 0; of two
// entries naming one device the later wins.
void deo_decodeHighPosition(const deo_hposition_t& pos, hd_deopara_t* out);

// "Online Cnt:.., timer:.., sn:.., addr:,<addr16> " and "id:<id>,<centimetres> " for each of
// the report's 20 entries.
QString deo_highRateLine(const deo_hposition_t& pos);
