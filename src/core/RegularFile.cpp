#include "RegularFile.h"

#include "PictureHeaders.h"
#include "PictureReader.h"
#include "SavePlace.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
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

// The file as the decoder reads it: once `cancel` is set it gives no more data, so that a decode
// in progress ends at its next read, where the decoder takes that as the end of the file (a JPEG
// decoder finishes the picture with what it has, others fail). Where `patch` is given, its bytes
// stand in for the file's from `patchAt` on.
class StoppableFile : public QIODevice {
public:
    StoppableFile(QFile& file, const std::atomic<bool>* cancel, qint64 patchAt = 0,
                  const QByteArray& patch = QByteArray())
        : m_file(file), m_cancel(cancel), m_patchAt(patchAt), m_patch(patch) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 pos) override { return m_file.seek(pos) && QIODevice::seek(pos); }
    bool atEnd() const override { return stopped() || QIODevice::atEnd(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (stopped())
            return 0;
        const qint64 at = m_file.pos();
        const qint64 got = m_file.read(data, maxSize);
        const qint64 from = qMax(at, m_patchAt);
        const qint64 to = qMin(at + got, m_patchAt + m_patch.size());
        if (from < to)
            std::memcpy(data + (from - at), m_patch.constData() + (from - m_patchAt), size_t(to - from));
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool stopped() const { return m_cancel && m_cancel->load(); }

    QFile& m_file;
    const std::atomic<bool>* m_cancel;
    qint64 m_patchAt;
    QByteArray m_patch;
};

// An icon's directory, from its entries on, each entry's length cut at the file's end. The
// decoder sets aside all an entry claims before it reads what there is: an icon of 99 bytes that
// claimed 2 GiB ran out of the reader's address space, where a build without that limit read it.
QByteArray iconLengthsCut(QFile& file) {
    const int fd = file.handle();
    const qint64 size = file.size();
    uchar count[2];
    if (::pread(fd, count, 2, 4) != 2)
        return QByteArray();
    QByteArray entries(16 * (count[0] | count[1] << 8), '\0');
    entries.resize(int(qMax<ssize_t>(0, ::pread(fd, entries.data(), size_t(entries.size()), 6))) / 16 * 16);
    auto field = [&entries](int at) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | quint8(entries[at + i]);
        return qint64(v);
    };
    for (int entry = 0; entry < entries.size(); entry += 16) {
        const qint64 length = qMax<qint64>(0, qMin(field(entry + 8), size - field(entry + 12)));
        for (int i = 0; i < 4; ++i)
            entries[entry + 8 + i] = char(length >> (8 * i));
    }
    return entries;
}

} // namespace

namespace {

// The regular file at `path` found without being opened for anything, as a process that may read
// any file finds it: followed as a save follows it, holding each folder reached, and through a
// link of anyone but root only where that link's owner could read the file (else it could read
// for that user what only root may). Its descriptor (O_PATH), or -1 with the reason in `result`.
int foundOverridingPermissions(const QByteArray& path, OpenResult* refusal) {
    const saveplace::Place place(path, false);
    int found = -1;
    switch (place.found()) {
    case saveplace::Found::Absent:
    case saveplace::Found::NoFolder:
    case saveplace::Found::LinkOwnerMayNotWrite: // not for a place that makes no folders
        *refusal = failed(ENOENT);
        return -1;
    case saveplace::Found::Other: {
        if (place.error() != 0) {
            *refusal = failed(place.error());
            return -1;
        }
        struct stat st {};
        ::fstatat(place.folder(), place.name().constData(), &st, AT_SYMLINK_NOFOLLOW);
        *refusal = notRegular(st.st_mode);
        return -1;
    }
    case saveplace::Found::Regular:
        found = ::openat(place.folder(), place.name().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        break;
    }
    if (found < 0) {
        *refusal = failed(errno);
        return -1;
    }
    if (!place.linksAllowReading(found)) {
        ::close(found);
        *refusal = result(Status::Unopenable,
                          QStringLiteral("another user's link leads where that user may not read"));
        return -1;
    }
    return found;
}

} // namespace

OpenResult openForReading(QFile& file, const QString& path) {
    // Found first without being opened for anything (O_PATH: a device is not opened so, and acts
    // on nothing), and looked at; then that same file is opened through its descriptor, whatever
    // the path names by then, so nothing but the regular file looked at is ever opened.
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return failed(ENOENT);
    OpenResult refused;
    const int found = saveplace::overridesPermissions() ? foundOverridingPermissions(native, &refused)
                                                        : ::open(native.constData(), O_PATH | O_CLOEXEC);
    if (found < 0)
        return refused.ok() ? failed(errno) : refused;
    struct stat seen {};
    if (::fstat(found, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        const OpenResult r = notRegular(seen.st_mode);
        ::close(found);
        return r;
    }
    // Without waiting, and kept so: a regular file never waits for a peer, but some give what
    // comes when it comes (a kernel's trace pipe, its log), and a read of one would wait for ever.
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(found);
    const int fd = ::open(same.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    ::close(found);
    if (fd < 0) // it was there: it cannot be opened
        return result(Status::Unopenable, QString::fromLocal8Bit(std::strerror(error)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != seen.st_dev ||
        st.st_ino != seen.st_ino) {
        ::close(fd);
        return notRegular(st.st_mode);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return result(Status::Unopenable, file.errorString());
    }
    return OpenResult();
}

Reading readAtMost(QFile& file, qint64 limit, QByteArray* bytes, QString* error) {
    bytes->resize(int(qBound<qint64>(0, limit, std::numeric_limits<int>::max() - 1)));
    qint64 got = 0;
    while (got < bytes->size()) {
        const ssize_t n = ::read(file.handle(), bytes->data() + got, size_t(bytes->size() - got));
        if (n > 0) {
            got += n;
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        const int why = errno;
        bytes->clear();
        if (why == EAGAIN || why == EWOULDBLOCK) {
            *error = QStringLiteral("gives nothing to read now (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(why)));
            return Reading::WouldWait;
        }
        *error = QString::fromLocal8Bit(std::strerror(why));
        return Reading::Failed;
    }
    bytes->truncate(int(got));
    return Reading::Read;
}

namespace {

// The picture file at `path` opened into `file`; false, with a debug line, where it is not.
bool openPicture(QFile& file, const QString& path) {
    const OpenResult opened = openForReading(file, path);
    if (!opened.ok())
        qDebug() << "picture not read:" << path << opened.error;
    return opened.ok();
}

QImage stopped(const QString& path) {
    qDebug() << "picture reading stopped:" << path;
    return QImage();
}

QImage headerUnread(const QString& path) {
    qDebug() << "picture header does not read:" << path;
    return QImage();
}

// Refused by a bound, `past` the one passed.
QImage pastBounds(const QString& path, PictureStatus& result, PictureStatus past, const QString& why) {
    qDebug().nospace() << "picture past the bounds, not decoded: " << path << " " << qPrintable(why);
    result = past;
    return QImage();
}

// The walks over the opened file's headers and blocks: its format when they find a picture of a
// format read here within the bounds, else empty, with the reason in `result` and a debug line.
// Looked at before anything is decoded: the decoder takes memory and time by the size its header
// claims, by the size of the picture or canvas inside where there is one, and by all the file
// holds.
QByteArray checked(QFile& file, const QString& path, PictureStatus& result, const std::atomic<bool>* cancel,
                   pictureheaders::Extent* extent = nullptr) {
    using namespace pictureheaders;
    result = PictureStatus::Unreadable;
    FileWindow window(file.handle(), file.size(), cancel);
    const QByteArray format = pictureFormat(window);
    if (window.stopped())
        return stopped(path), QByteArray();
    if (format.isEmpty()) {
        qDebug() << "not a picture of a format read here, not decoded:" << path;
        return QByteArray();
    }
    const Inspection looked = inspect(window, format);
    switch (looked.verdict) {
    case Verdict::Stopped:
        return stopped(path), QByteArray();
    case Verdict::Unreadable:
        return headerUnread(path), QByteArray();
    case Verdict::TooLarge:
        return pastBounds(path, result, PictureStatus::TooLarge, looked.why), QByteArray();
    case Verdict::TooLong:
        return pastBounds(path, result, PictureStatus::TooLong, looked.why), QByteArray();
    case Verdict::TooManyScans:
        return pastBounds(path, result, PictureStatus::TooManyScans, looked.why), QByteArray();
    case Verdict::Ok:
        break;
    }
    if (extent)
        *extent = looked.extent;
    return format;
}

} // namespace

QImage readPictureFrom(QFile& file, const QString& path, PictureStatus* status,
                       const std::atomic<bool>* cancel) {
    using namespace pictureheaders;
    PictureStatus ignored;
    PictureStatus& result = status ? *status : ignored;
    Extent extent;
    const QByteArray format = checked(file, path, result, cancel, &extent);
    if (format.isEmpty())
        return QImage();
    const bool icon = format == "ico" || format == "cur";
    StoppableFile device(file, cancel, 6, icon ? iconLengthsCut(file) : QByteArray());
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    QSize size = reader.size();
    // The reader gives a top-down bitmap's height as its header states it: below 0.
    if (format == "bmp")
        size.setHeight(qAbs(size.height()));
    if (size.isEmpty())
        return headerUnread(path);
    const Extent decoded{qMax<qint64>(extent.width, size.width()),
                         qMax<qint64>(extent.height, size.height())};
    if (!withinBounds(decoded))
        return pastBounds(path, result, PictureStatus::TooLarge,
                          QStringLiteral("%1 x %2").arg(decoded.width).arg(decoded.height));
    if (cancel && cancel->load())
        return stopped(path);
    QImage image = reader.read();
    if (cancel && cancel->load())
        return stopped(path);
    if (image.isNull())
        qDebug() << "picture does not decode:" << path << reader.errorString();
    else
        result = PictureStatus::Ok;
    return image;
}

QImage readPictureInProcess(const QString& path, PictureStatus* status, const std::atomic<bool>* cancel) {
    if (status)
        *status = PictureStatus::Unreadable;
    QFile file;
    if (!openPicture(file, path))
        return QImage();
    return readPictureFrom(file, path, status, cancel);
}

QImage readPicture(const QString& path, PictureStatus* status, const std::atomic<bool>* cancel) {
    PictureStatus ignored;
    PictureStatus& result = status ? *status : ignored;
    result = PictureStatus::Unreadable;
    QFile file;
    if (!openPicture(file, path))
        return QImage();
    // The walks stay here as the quick first refusal; the reader walks the file again before it
    // decodes, as every reading does.
    if (checked(file, path, result, cancel).isEmpty())
        return QImage();
    return picturereader::readInChild(file, path, result, cancel);
}

} // namespace regularfile
