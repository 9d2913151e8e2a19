#include "RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstdlib>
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

SaveTarget saveTarget(const QString& path, QString* target) {
    const QByteArray native = QFile::encodeName(path);
    *target = path;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SaveTarget::Absent : SaveTarget::Other;
    if (S_ISREG(st.st_mode))
        return SaveTarget::Regular;
    if (!S_ISLNK(st.st_mode))
        return SaveTarget::Other;
    // A link: the file it leads to is replaced, when that is a regular file. The file is named
    // without links, so the replacing rename never goes through one set up meanwhile.
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return SaveTarget::Other;
    const QByteArray real(resolved);
    std::free(resolved);
    if (::lstat(real.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return SaveTarget::Other;
    *target = QFile::decodeName(real);
    return SaveTarget::Regular;
}

QImage readPicture(const QString& path, PictureStatus* status) {
    PictureStatus ignored;
    PictureStatus& result = status ? *status : ignored;
    result = PictureStatus::Unreadable;
    QFile file;
    if (!openForReading(file, path).ok())
        return QImage();
    QImageReader reader(&file);
    if (!reader.canRead())
        return QImage();
    // Looked at before anything is decoded: the decoder takes memory and time by the size its
    // header claims. A format that cannot tell its size first is not decoded either.
    const QSize size = reader.size();
    if (!size.isValid() && reader.supportsOption(QImageIOHandler::Size))
        return QImage(); // a header that does not read
    if (!size.isValid() || size.width() > MaxPictureSide || size.height() > MaxPictureSide ||
        qint64(size.width()) * size.height() > MaxPicturePixels) {
        qDebug() << "picture past the bounds, not decoded:" << path << size;
        result = PictureStatus::TooLarge;
        return QImage();
    }
    QImage image = reader.read();
    if (!image.isNull())
        result = PictureStatus::Ok;
    return image;
}

} // namespace regularfile
