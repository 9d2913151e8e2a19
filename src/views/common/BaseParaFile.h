// The base settings file (BasePara_Config.xml) that every view keeps: its display, map,
// algorithm, engine-link and 3D settings, the `s_twr_para_t` record.
#pragma once

#include <QString>

#include "SettingsCodec.h"
#include "struct_def.h"

// Which part of the record a view's base file holds.
enum class BaseParaLayout {
    // TWR views: all ten groups with every attribute, in the order third_connect, anc_connect,
    // map, grid, Coordinate, origin, track, show, arithmetic, scatter.
    Twr,
    // AOA views: grid, Coordinate (height and switch only), origin, track, show (anchor icon
    // and tag names) and an empty arithmetic element.
    Aoa,
    // DEO and ZARA views: grid, Coordinate (height only), origin, show (anchor icon and names).
    Distance,
};

// The codec table of a layout, bound to `para`, which must outlive the table.
settings::SettingsTable baseParaTable(s_twr_para_t& para, BaseParaLayout layout = BaseParaLayout::Twr);

// Reads the file into `para`. A missing or malformed file leaves `para` as it was; a group
// element that is missing leaves its fields as they were; a missing attribute of a present
// element reads as 0, 0.0, false or empty text (a track length of 0 reads as 10).
void loadBasePara(s_twr_para_t& para, const QString& file, BaseParaLayout layout = BaseParaLayout::Twr);

// Writes `para` into the file, atomically, creating the folder; elements and attributes of the
// file that the layout does not know are kept. False when nothing could be written.
bool saveBasePara(const s_twr_para_t& para, const QString& file, BaseParaLayout layout = BaseParaLayout::Twr);
