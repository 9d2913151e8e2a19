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
// but Ok `file` stays closed. Never blocks on the file's kind. The descriptor (file.handle()) is
// open with O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, and stays non-blocking: a regular file
// whose reads would wait (a kernel's trace pipe or log) fails a read with EAGAIN instead; the
// file's own reads are as usual. Where this process may read any file (root), another user's
// link on the way is followed only where that user could read the file (Unopenable otherwise).
OpenResult openForReading(QFile& file, const QString& path);

enum class Reading {
    Read,
    WouldWait, // it had nothing to give when asked: unreadable, as reading it would wait
    Failed,    // an error (an I/O error)
};
// Reads at most `limit` bytes of `file`, opened by openForReading, from where its descriptor
// stands into `bytes` (empty unless Read), without ever waiting; the reason for anything but Read
// in `error`.
Reading readAtMost(QFile& file, qint64 limit, QByteArray* bytes, QString* error);

// The largest picture read: at most MaxPictureSide pixels a side and as many pixels as a square
// of MaxPictureAreaSide (256 MiB at 32 bits a pixel). A floor plan of 30000 x 30000 pixels (a
// PNG file of a few MB) once took a minute and gigabytes to decode.
constexpr int MaxPictureSide = 16384;
constexpr int MaxPictureAreaSide = 8192;
constexpr qint64 MaxPicturePixels = qint64(MaxPictureAreaSide) * MaxPictureAreaSide;
// The most a picture read takes, in bytes: a picture at the pixel bound at 32 bits a pixel, the
// form it is handed back in (8 bits a channel). Its decoding may hold more beside the picture:
// 16-bit channels, decoded at 64 bits a pixel; the coefficients a JPEG decoder keeps for a
// progressive JPEG or one whose first scan does not hold every component, 2 bytes a sample, four
// samples a pixel for CMYK (an 8192 x 8192 CMYK progressive JPEG took 826 MB); a GIF's first frame,
// kept to be restored; an X pixmap's table of colours. No header bounds that: the reading's memory
// budget below does, not this.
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
    Unreadable,    // not a regular file, cannot be opened, not a picture of a format read here, does
                   // not decode, the reading was stopped, the picture reader cannot be started
    TooLarge,      // past the pixel bounds above, by its header or by the picture or canvas inside it
    TooLong,       // the file longer than its pixels could need and MaxPictureMetadata, or more than
                   // MaxPictureMetadata before its pixels
    TooManyScans,  // a JPEG of more than MaxJpegScans scans
    TooSlow,       // its decoding took more than the time budget below
    TooMuchMemory, // its decoding took more than the memory budget below
};

// What one decoding may take, enforced from outside the decoder (see PictureReader.h): no header
// tells all a decoder does (text it inflates, segments it goes over again and again, a pixel
// stream that goes on after the rows), so the decoding runs in a process of its own that is
// stopped past these.
struct ReadBudgets {
    // Resident memory of the reading process, and (where the build allows) its address space,
    // twice that. A picture at the pixel bound takes about 280 MB to decode, the one whose
    // decoding holds the most (a progressive CMYK JPEG of 8192 x 8192) about 800 MB (880 MB in the
    // address sanitizer's build): 1 GiB leaves room for every picture within the bounds.
    qint64 memoryBytes = qint64(1) << 30;
    // Processor time: the slowest picture within the bounds, a 64-scan arithmetic-coded grey JPEG
    // of 8192 x 8192, took 6.4 s on one machine and 18.8 s on another; three times the slower
    // figure for a slow one.
    int cpuSeconds = 60;
    // Time on the clock, for a machine busy with other work.
    int wallSeconds = 120;
};
// The budgets reads start with; tests lower them so that small files pass them.
ReadBudgets readBudgets();
void setReadBudgets(const ReadBudgets& budgets);

// The picture in the regular file at `path`; a null image, with the reason in `status` and in a
// debug line, when it is not one. Read are PNG, JPEG, BMP, GIF, ICO and CUR, PBM, PGM and PPM,
// XBM and XPM, told by their content whatever the name. Its size is read from its header, and
// from the header of what it holds where that is decoded at a size of its own, before it is
// decoded, and a picture past the bounds is never decoded. The decoding runs in the picture
// reader, a process of its own, within the budgets above. `cancel`, set from another thread,
// stops the reading early, in the walks over the file's blocks and in the decoding, with a null
// image (status Unreadable); stopReading() with the same flag kills the reader at once.
QImage readPicture(const QString& path, PictureStatus* status = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

// The same reading, decoded in this process, without budgets: for the picture reader itself and
// for the fuzzers. `cancel` stops the decoding at the decoder's next read of the file.
QImage readPictureInProcess(const QString& path, PictureStatus* status = nullptr,
                            const std::atomic<bool>* cancel = nullptr);
// The same from `file`, already opened by openForReading; `path` names it in debug lines.
QImage readPictureFrom(QFile& file, const QString& path, PictureStatus* status = nullptr,
                       const std::atomic<bool>* cancel = nullptr);

// Kills at once the picture reader of the reading that runs with `cancel` (set it first), so that
// its memory is freed before the next reading starts.
void stopReading(const std::atomic<bool>* cancel);

} // namespace regularfile
