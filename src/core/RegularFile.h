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
// The most a decoding may hold, in bytes: a picture at the pixel bound at 32 bits a pixel. Some
// pictures of fewer pixels take more: 16-bit channels (a PNG at 64 bits a pixel), a progressive
// JPEG's coefficients beside the picture (2 bytes a sample, CMYK has four), an X pixmap's table
// of colours. An 8192 x 8192 CMYK progressive JPEG of 792 bytes took 826 MB.
constexpr qint64 MaxPictureBytes = MaxPicturePixels * 4;
// What a picture file may hold beside the bytes its pixels could need (colour profiles, EXIF and
// XMP, comments, a camera's preview after a JPEG): as much as the largest colour profile a JPEG
// can carry, in 255 pieces of 64 KiB. A longer file is refused unread: a sparse PNG of 16 GiB of
// chunks around 16 x 16 pixels kept the decoder reading for 49 s.
constexpr qint64 MaxPictureMetadata = 16 * 1024 * 1024;
// The most scans a JPEG may have. Each costs a pass over the blocks of its components: a JPEG of
// 134 KB that repeated its scans 2000 times took 108 s to decode, while encoders write about ten
// (libjpeg's progressive script for a CMYK picture, 18).
constexpr int MaxJpegScans = 64;

enum class PictureStatus {
    Ok,
    Unreadable, // not a regular file, cannot be opened, not a picture of a format read here, does
                // not decode, the reading was stopped
    TooLarge,   // past the bounds above, by its header or by the picture or canvas inside it: its
                // pixels, what its decoding holds, the file's length for its pixels, its scans
};

// The picture in the regular file at `path`; a null image, with the reason in `status` and in a
// debug line, when it is not one. Read are PNG, JPEG, BMP, GIF, ICO and CUR, PBM, PGM and PPM,
// XBM and XPM, told by their content whatever the name. Its size is read from its header, and
// from the header of what it holds where that is decoded at a size of its own, before it is
// decoded, and a picture past the bounds is never decoded. `cancel`, set from another thread,
// stops the reading early, in the walks over the file's blocks and in the decoding (the decoder
// gets no more data), with a null image (status Unreadable).
QImage readPicture(const QString& path, PictureStatus* status = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

} // namespace regularfile
