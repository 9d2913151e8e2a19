#include "RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

OpenResult result(Status status, const QString& error) {
    OpenResult r;
    r.status = status;
    r.error = error;
    return r;
}

OpenResult notRegular(mode_t mode) {
    return result(Status::NotRegular, QStringLiteral("not a regular file: %1").arg(kindOf(mode)));
}

OpenResult failed(int error) {
    const bool missing = error == ENOENT || error == ENOTDIR;
    return result(missing ? Status::Missing : Status::Unopenable,
                  QString::fromLocal8Bit(std::strerror(error)));
}

// A picture's extent in pixels, wide enough for any 32-bit size a header may state.
struct Extent {
    qint64 width = 0;
    qint64 height = 0;
};

bool withinBounds(const Extent& e) {
    return e.width <= MaxPictureSide && e.height <= MaxPictureSide && e.width * e.height <= MaxPicturePixels;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");

// The format of the picture in `file`, told by its first bytes (its name may say anything), as
// Qt names it; empty for any format not read here. Each of these states in its header the size
// it is decoded at, except where a picture or canvas inside may be larger: that is looked at by
// innerExtent. Other formats, whatever plugins are installed, are never handed to a decoder:
// TIFF with its pages, WebP and MNG with their canvases, ICNS holding PNG or JPEG 2000, SVG
// drawn at any size, TGA with nothing to tell it by.
QByteArray pictureFormat(QFile& file) {
    const QByteArray head = file.peek(4096);
    if (head.startsWith(kPngSignature))
        return "png";
    if (head.startsWith("\xff\xd8"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (head.startsWith(QByteArray("\0\0\2\0", 4)))
        return "cur";
    if (head.size() >= 2 && head.at(0) == 'P') {
        switch (head.at(1)) {
        case '1':
        case '4':
            return "pbm";
        case '2':
        case '5':
            return "pgm";
        case '3':
        case '6':
            return "ppm";
        }
    }
    if (head.startsWith("/* XPM"))
        return "xpm";
    // An X bitmap is C text: its size is in the first "#define" lines, after any comment.
    if (head.startsWith("#define") || head.contains("\n#define"))
        return "xbm";
    return QByteArray();
}

QByteArray readAt(QFile& file, qint64 at, int count) {
    return file.seek(at) ? file.read(count) : QByteArray();
}

quint32 littleEndian(const QByteArray& b, int at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

quint32 bigEndian32(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

// An icon or cursor is decoded from its first directory entry, whose size the reader gives
// from the directory (256 at most). A bitmap there is decoded at that size; a PNG there is
// decoded whole, at the size its own header states.
bool iconExtent(QFile& file, Extent* inner) {
    const QByteArray entry = readAt(file, 6, 16);
    if (entry.size() < 16)
        return false;
    const QByteArray held = readAt(file, littleEndian(entry, 12, 4), 24);
    if (!held.startsWith(kPngSignature))
        return true;
    if (held.size() < 24 || held.mid(12, 4) != "IHDR")
        return false;
    *inner = Extent{bigEndian32(held, 16), bigEndian32(held, 20)};
    return true;
}

// A GIF's first frame is drawn into a canvas of the logical screen's size, or, where the
// decoder does not believe that size, of the frame's own extent, while the reader gives the
// size it reckons by another rule: a screen of 16000 x 16000 pixels with a frame of one pixel
// is given as 1 x 1 and decoded at a gigabyte. Both sizes are looked at.
bool gifExtent(QFile& file, Extent* inner) {
    const QByteArray screen = readAt(file, 0, 13);
    if (screen.size() < 13)
        return false;
    const quint8 flags = quint8(screen.at(10));
    qint64 at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    for (;;) {
        const QByteArray block = readAt(file, at, 10);
        if (block.size() >= 10 && block.at(0) == '\x2c') {
            const qint64 right = qint64(littleEndian(block, 1, 2)) + littleEndian(block, 5, 2);
            const qint64 bottom = qint64(littleEndian(block, 3, 2)) + littleEndian(block, 7, 2);
            *inner = Extent{qMax<qint64>(littleEndian(screen, 6, 2), right),
                            qMax<qint64>(littleEndian(screen, 8, 2), bottom)};
            return true;
        }
        if (block.size() < 2 || block.at(0) != '\x21')
            return false; // no frame before the end
        // An extension: its label, then blocks of data, each after its length, up to an empty one.
        at += 2;
        for (;;) {
            const QByteArray length = readAt(file, at, 1);
            if (length.isEmpty())
                return false;
            at += 1 + quint8(length.at(0));
            if (length.at(0) == 0)
                break;
        }
    }
}

// The extent of what a format decodes where it may be larger than the size its reader gives
// (none where it is not); false where the header that would tell it does not read.
bool innerExtent(QFile& file, const QByteArray& format, Extent* inner) {
    if (format == "ico" || format == "cur")
        return iconExtent(file, inner);
    if (format == "gif")
        return gifExtent(file, inner);
    return true;
}

} // namespace

OpenResult openForReading(QFile& file, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Looked at first, so that a device is never opened: opening some of them acts on them.
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    // Without waiting: what stands at the path now may have been swapped since.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const OpenResult r = notRegular(st.st_mode);
        ::close(fd);
        return r;
    }
    // A regular file never waits for a peer; reads go on as usual without the flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return result(Status::Unopenable, file.errorString());
    }
    return OpenResult();
}

QImage readPicture(const QString& path, PictureStatus* status, const std::atomic<bool>* cancel) {
    PictureStatus ignored;
    PictureStatus& result = status ? *status : ignored;
    result = PictureStatus::Unreadable;
    QFile file;
    const OpenResult opened = openForReading(file, path);
    if (!opened.ok()) {
        qDebug() << "picture not read:" << path << opened.error;
        return QImage();
    }
    const QByteArray format = pictureFormat(file);
    if (format.isEmpty()) {
        qDebug() << "not a picture of a format read here, not decoded:" << path;
        return QImage();
    }
    // Looked at before anything is decoded: the decoder takes memory and time by the size its
    // header claims, and by the size of the picture or canvas inside where there is one.
    Extent decoded;
    const bool innerRead = innerExtent(file, format, &decoded) && file.seek(0);
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = innerRead ? reader.size() : QSize();
    if (size.isEmpty()) {
        qDebug() << "picture header does not read:" << path;
        return QImage();
    }
    decoded = Extent{qMax<qint64>(decoded.width, size.width()), qMax<qint64>(decoded.height, size.height())};
    if (!withinBounds(decoded)) {
        qDebug().nospace() << "picture past the bounds, not decoded: " << path << " " << decoded.width << " x "
                           << decoded.height;
        result = PictureStatus::TooLarge;
        return QImage();
    }
    if (cancel && cancel->load()) {
        qDebug() << "picture reading stopped:" << path;
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        qDebug() << "picture does not decode:" << path << reader.errorString();
    else
        result = PictureStatus::Ok;
    return image;
}

} // namespace regularfile
