#include "AtomicSave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"

namespace {

// Tries this many names for the temporary file before giving up.
constexpr int kTemporaryNameTries = 100;

// A new file beside `target`, created exclusively (never through a link) with the permissions a
// new file gets, or with `mode` when that is set; its descriptor, or -1.
int createTemporary(const QString& target, int mode, QByteArray* name) {
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        *name =
            QFile::encodeName(target) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0) {
                ::close(fd);
                ::unlink(name->constData());
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes the target through a temporary file beside it, which `write` fills; the target is
// replaced only when every byte got there.
template <typename Write> bool replaceAtomically(const QString& path, Write write) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QString target;
    int mode = -1; // the permissions of the file replaced, which the new one keeps
    switch (regularfile::saveTarget(path, &target)) {
    case regularfile::SaveTarget::Other:
        qDebug() << "not a regular file, left as it is:" << path;
        return false;
    case regularfile::SaveTarget::Regular: {
        struct stat st;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0)
            mode = int(st.st_mode & 07777);
        break;
    }
    case regularfile::SaveTarget::Absent:
        break;
    }

    QByteArray temporary;
    const int fd = createTemporary(target, mode, &temporary);
    if (fd < 0)
        return false;
    bool written = false;
    {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            // Every byte checked before the rename: a full disk or a file size limit fails the
            // flush, and then the old file stays.
            written = write(file) && file.flush() && file.error() == QFileDevice::NoError;
            // On the disk before it takes the target's name; a file system that cannot is no error.
            if (written)
                ::fsync(fd);
            file.close();
        } else {
            ::close(fd);
        }
    }
    // The rename replaces whatever stands at the target's name itself, never what a link there
    // leads to.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

bool saveFileAtomically(const QString& path, const QByteArray& bytes) {
    return replaceAtomically(path, [&bytes](QFile& file) { return file.write(bytes) == bytes.size(); });
}

bool keepUnreadableCopy(const QString& path) {
    QFile in;
    const regularfile::OpenResult opened = regularfile::openForReading(in, path);
    if (opened.status == regularfile::Status::Missing || opened.status == regularfile::Status::NotRegular)
        return true;
    if (!opened.ok())
        return false;
    if (in.size() == 0)
        return true;
    const QString copy = path + QStringLiteral(".unreadable");
    const bool copied = replaceAtomically(copy, [&in](QFile& file) {
        // A piece at a time: the file can be of any size.
        QByteArray piece(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(piece.data(), piece.size());
            if (n <= 0)
                return n == 0;
            if (file.write(piece.constData(), n) != n)
                return false;
        }
    });
    if (copied)
        qDebug() << "settings: the file that could not be read is kept as" << copy;
    return copied;
}
