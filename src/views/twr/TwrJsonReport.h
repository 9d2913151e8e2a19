// The JSON position report that both TWR views send to the outside positioning engine, one
// document per valid position, as Qt's indented JSON text. The engine reads the documents off
// a raw TCP stream: no length prefix, each ends with the line feed of the indented form.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "struct_def.h"
#include "view_def.h"

// The report's time text: local date and time to the minute, a dot between hour and minute.
QString twrReportTime(const QDateTime& when);

// The document for one position record, built at `when`: {"tag": {"cmd": {...}, "tag_info":
// {...}}}, keys in ascending order, four spaces per level, ending with a line feed. The position
// is the view's solution (`sw.pos_loc`); the battery is the single-precision value widened; a
// coordinate that is not finite is written as null.
QByteArray twrJsonReport(const hd_twrpara_t& record, const QString& cmd_type, const QString& cmd,
                         const QDateTime& when = QDateTime::currentDateTime());

// The carrier record for a report text: `len` bytes of text, zeros after them. A text longer
// than the buffer cannot arise from the report's fields; should one ever come, the record stays
// empty rather than cut a document in two.
CommunicationData_t twrReportCarrier(const QByteArray& text);
