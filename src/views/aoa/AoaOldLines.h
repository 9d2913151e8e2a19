// The old-protocol AOA anchor's JSON lines: "JS", four bytes nobody reads, then one JSON object
// and the line's CR LF. A line carries either one measurement of a tag ("TWR") or news of the
// anchor's tag lists ("TagDeleted", "TagAdded", "NewTag", "DList", "KList"); where several keys
// are present only the first of that order counts.
//
// The line comes from the device: a line that does not parse, is cut short, is not an object
// or carries a key in an unusable form is reported on the debug output and changes nothing;
// it never yields a half-filled record or a tag with an invented address.
#pragma once

#include <QString>
#include <QVector>

#include "struct_def.h"
#include "view_def.h"

namespace aoa {

struct OldLine {
    enum Kind {
        Nothing,     // no usable key: nothing to do
        Measurement, // "TWR": the record was filled
        TagDeleted,  // the anchor deleted a tag: the queued deletion is answered
        TagAdded,    // the anchor joined a tag: `tags` holds it, the queued addition is answered
        NewTag,      // a newly heard tag, in `tags`
        DList,       // the heard tags, in `tags`
        KList,       // the joined tags, in `tags`
    };
    struct Tag {
        quint64 addr64 = 0;
        quint16 addr16 = 0;
        bool join = false;
    };
    Kind kind = Nothing;
    QVector<Tag> tags; // in the order of the line
    QString deleted;   // "TagDeleted": the address text as the anchor gave it
};

// Reads one line (from its first byte, "JS" included). For a measurement fills `hd` (zeroed by
// the caller): time, short address, sequence, alarm, calibration flags, accelerometer, position
// (centimetres to metres), phase angle, distance and the angle of the position. The angle of a
// position at the origin is 0. A phase or distance that is missing or no number (a distance also
// when it is no whole number of centimetres) reads as 0 and marks the measurement as one no
// calibration counts.
OldLine parseOldLine(const CommunicationData_t& data, hd_aoapara_t* hd);

} // namespace aoa
