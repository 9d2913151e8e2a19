// What a picture file's headers tell before anything is decoded: the format (by content), the
// size it is decoded at and how long a file its pixels could need; and whether that is within the
// bounds of RegularFile.h. What its decoding holds beside is left to the picture reader's memory
// budget (see PictureReader.h), which bounds it whatever the headers say.
//
// A decoder takes time and memory by what the headers claim, and reads through whatever a file
// holds around its pixels: every picture is looked at here first, with walks over the file's
// blocks that read it in large pieces and stop past a bound, so that nothing past one is ever
// handed to a decoder.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace pictureheaders {

// A file read in pieces of 64 KiB for the walks over its blocks: a block of a few bytes costs no
// system call of its own (a GIF comment of one-byte blocks, read a seek and a read a block,
// once took 73 s for 64 MiB). The pieces are read at their offsets (pread), so the position of
// whatever else reads the same descriptor is left as it is. Nothing more is read once `cancel`
// is set.
class FileWindow {
public:
    static constexpr int Piece = 64 * 1024;

    FileWindow(int fd, qint64 size, const std::atomic<bool>* cancel);
    qint64 size() const { return m_size; }
    // The `count` bytes at `at` (at most Piece), valid until the next call; nullptr where the file
    // ends before them, cannot be read, or the reading was stopped.
    const uchar* bytes(qint64 at, int count);
    // The bytes from `at` on, before `end`: as many of them as the piece read holds (a new piece
    // read from `at` where it holds none), at most Piece, their count in `*count`; for a walk that
    // looks at every byte of a stretch, so that each is read once. nullptr as bytes() gives it,
    // and where `at` is not before `end`.
    const uchar* from(qint64 at, qint64 end, int* count);
    // Whether the reading was stopped (`cancel` was seen set).
    bool stopped() const { return m_stopped; }

private:
    int m_fd;
    qint64 m_size;
    const std::atomic<bool>* m_cancel;
    QByteArray m_piece;
    qint64 m_start = 0;
    bool m_stopped = false;
};

// The format of the picture in `file`, told by its first bytes (its name may say anything), as
// Qt names it; empty for any format not read here.
QByteArray pictureFormat(FileWindow& file);

enum class Verdict {
    Ok,
    Unreadable,   // a header that does not read
    TooLarge,     // past the pixel bounds
    TooLong,      // longer than its pixels could need, or too much before its pixels
    TooManyScans, // a JPEG of more scans than MaxJpegScans
    Stopped,      // the reading was stopped
};

// A picture's extent in pixels, wide enough for any 32-bit size a header may state.
struct Extent {
    qint64 width = 0;
    qint64 height = 0;
};

// Within the pixel bounds.
bool withinBounds(const Extent& e);

struct Inspection {
    Verdict verdict = Verdict::Unreadable;
    Extent extent; // the size it is decoded at, by its headers (a GIF's canvas, an icon's PNG)
    QString why;   // where it is past a bound, which and by how much, for a debug line
};

// Looks at the picture in `file`, of `format` as pictureFormat gives it: its size, the file's
// length against what its pixels could need and, for a JPEG, its scans. Ok where all are within
// the bounds.
Inspection inspect(FileWindow& file, const QByteArray& format);

} // namespace pictureheaders
