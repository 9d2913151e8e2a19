// Opening a file that a user or a folder names for reading, without ever blocking on something
// that is not a plain file.
//
// Such a path can name a FIFO (opening it waits for a writer, for ever), a device (it reads
// without end, or its opening does something: a serial port drops its control lines), a socket
// or a folder. Every file the program reads by such a path is checked here: it must be a regular
// file after following links. The path is looked at before anything is opened, so nothing else
// is ever opened; it is opened without waiting for a peer, and the opened descriptor is looked at
// again, so a file swapped in between is refused as well.
#pragma once

#include <QImage>
#include <QString>

#include <atomic>

class QFile;

namespace regularfile {

enum class Status {
    Ok,
    Missing,    // nothing at the path (a dangling link included)
    Unopenable, // there, but it cannot be opened (no permission, ...)
    NotRegular, // a FIFO, a device, a socket, a folder
};

struct OpenResult {
    Status status = Status::Ok;
    QString error; // what was wrong, for a debug line
    bool ok() const { return status == Status::Ok; }
};

// Opens the regular file at `path` read-only into `file`, which must not be open; on any result
// but Ok `file` stays closed. Never blocks on the file's kind.
OpenResult openForReading(QFile& file, const QString& path);

// The largest picture read: at most MaxPictureSide pixels a side and as many pixels as a square
// of MaxPictureAreaSide (256 MiB at 32 bits a pixel). A floor plan of 30000 x 30000 pixels (a
// PNG file of a few MB) once took a minute and gigabytes to decode.
constexpr int MaxPictureSide = 16384;
constexpr int MaxPictureAreaSide = 8192;
constexpr qint64 MaxPicturePixels = qint64(MaxPictureAreaSide) * MaxPictureAreaSide;

enum class PictureStatus {
    Ok,
    Unreadable, // not a regular file, cannot be opened, not a picture of a format read here, does
                // not decode
    TooLarge,   // past the bounds above, by its header or by the picture or canvas inside it
};

// The picture in the regular file at `path`; a null image, with the reason in `status` and in a
// debug line, when it is not one. Read are PNG, JPEG, BMP, GIF, ICO and CUR, PBM, PGM and PPM,
// XBM and XPM, told by their content whatever the name. Its size is read from its header, and
// from the header of what it holds where that is decoded at a size of its own, before it is
// decoded, and a picture past the bounds is never decoded. `cancel`, set from another thread,
// stops the reading early with a null image (status Unreadable).
QImage readPicture(const QString& path, PictureStatus* status = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

} // namespace regularfile
