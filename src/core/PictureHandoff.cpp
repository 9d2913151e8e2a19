#include "PictureHandoff.h"

#include "PictureHeaders.h"
#include "RegularFile.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picturereader {

namespace {

static_assert(sizeof(PictureHeader) <= LinesAt, "the header lies before the reader's lines");

// The rows converted at a time: a few MiB beside the decoded picture.
constexpr qint64 kBandBytes = 4 << 20;

bool writeAll(int fd, const uchar* bytes, qint64 size, qint64 at) {
    for (qint64 done = 0; done < size;) {
        const ssize_t put =
            ::pwrite(fd, bytes + done, size_t(qMin<qint64>(size - done, 1 << 24)), off_t(at + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

bool allOpaque(const QImage& premultiplied) {
    const int width = premultiplied.width();
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

struct Mapping {
    void* at;
    size_t length;
};

// Given back a piece at a time: while a mapping is taken apart the process's other threads wait
// to map or unmap memory of their own, and a whole picture's takes tens of milliseconds, which a
// paint on the GUI thread (its buffers) would wait through.
constexpr size_t UnmapPiece = size_t(4) << 20;

void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    for (size_t done = 0; done < m->length; done += UnmapPiece)
        ::munmap(static_cast<char*>(m->at) + done, std::min(UnmapPiece, m->length - done));
    delete m;
}

} // namespace

int handoffMemfd() {
    const int fd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, off_t(PixelsAt + regularfile::MaxPictureBytes)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writePicture(int fd, const QImage& picture) {
    if (picture.isNull() || !pictureheaders::withinBounds({picture.width(), picture.height()}))
        return false;
    const qint64 lineBytes = qint64(picture.width()) * 4;
    // Converted as Qt converts the whole picture, pixel by pixel: the same pixels the program drew
    // when it converted them itself. Opaque after all (no pixel below full alpha): RGB32, the same
    // bytes.
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const int bandRows = int(qMax<qint64>(1, kBandBytes / lineBytes));
    bool opaque = true;
    for (int y = 0; y < picture.height(); y += bandRows) {
        const int rows = qMin(bandRows, picture.height() - y);
        // The band's rows where they lie, never written through: a copy of them made a band at a
        // time took the reader as long again as their conversion (its memory given back to the
        // system and taken anew for each). Converted from a picture that stays as it is: Qt's
        // conversion in place of 64-bit pixels to 32 bits took ten times as long.
        QImage source(const_cast<uchar*>(picture.constScanLine(y)), picture.width(), rows,
                      picture.bytesPerLine(), picture.format());
        if (picture.colorCount() > 0)
            source.setColorTable(picture.colorTable());
        const QImage band = qAsConst(source).convertToFormat(format);
        if (band.format() != format || band.bytesPerLine() != lineBytes)
            return false;
        opaque = opaque && (format == QImage::Format_RGB32 || allOpaque(band));
        if (!writeAll(fd, band.constBits(), lineBytes * rows, PixelsAt + lineBytes * y))
            return false;
    }
    PictureHeader h{};
    h.magic = PictureMagic;
    h.width = picture.width();
    h.height = picture.height();
    h.format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    h.bytesPerLine = int(lineBytes);
    h.dotsPerMeterX = picture.dotsPerMeterX();
    h.dotsPerMeterY = picture.dotsPerMeterY();
    // The header last: a picture cut short is never taken for one.
    return ::pwrite(fd, &h, sizeof h, 0) == ssize_t(sizeof h);
}

bool writeLines(int fd, const QStringList& lines) {
    QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    text.truncate(int(PixelsAt - LinesAt - sizeof(quint32)));
    const quint32 length = quint32(text.size());
    return ::pwrite(fd, text.constData(), length, LinesAt + sizeof length) == ssize_t(length) &&
           ::pwrite(fd, &length, sizeof length, LinesAt) == ssize_t(sizeof length);
}

QImage mappedPicture(int memfd) {
    PictureHeader h{};
    struct stat st {};
    if (::fstat(memfd, &st) != 0 || ::pread(memfd, &h, sizeof h, 0) != ssize_t(sizeof h) ||
        h.magic != PictureMagic)
        return QImage();
    if (h.format != QImage::Format_RGB32 && h.format != QImage::Format_ARGB32_Premultiplied)
        return QImage();
    if (h.width <= 0 || h.height <= 0)
        return QImage();
    if (h.width > regularfile::MaxPictureSide || h.height > regularfile::MaxPictureSide)
        return QImage();
    if (qint64(h.width) * h.height > regularfile::MaxPicturePixels)
        return QImage();
    // Whole pixels, aligned as the screen reads them.
    if (h.bytesPerLine % 4 != 0 || h.bytesPerLine < qint64(h.width) * 4)
        return QImage();
    const qint64 pixels = qint64(h.bytesPerLine) * h.height;
    if (PixelsAt + pixels > st.st_size)
        return QImage();
    const size_t length = size_t(PixelsAt + pixels);
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, memfd, 0);
    if (at == MAP_FAILED)
        return QImage();
    auto* mapping = new Mapping{at, length};
    QImage picture(static_cast<uchar*>(at) + PixelsAt, h.width, h.height, h.bytesPerLine,
                   QImage::Format(h.format), unmap, mapping);
    if (picture.isNull()) {
        unmap(mapping);
        return QImage();
    }
    picture.setDotsPerMeterX(h.dotsPerMeterX);
    picture.setDotsPerMeterY(h.dotsPerMeterY);
    return picture;
}

void repeatLines(int memfd) {
    quint32 length = 0;
    if (::pread(memfd, &length, sizeof length, LinesAt) != ssize_t(sizeof length) ||
        length > PixelsAt - LinesAt - sizeof length)
        return;
    QByteArray text(int(length), '\0');
    if (::pread(memfd, text.data(), length, LinesAt + sizeof length) != ssize_t(length))
        return;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            qDebug().noquote() << QString::fromUtf8(line);
}

} // namespace picturereader
