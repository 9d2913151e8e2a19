#include "AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool saveFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is the truncated file we avoid.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile::commit() renames the file even when flushing its buffer failed (a full disk
    // or a file size limit), so the flush is checked here, before the rename. The destructor
    // removes the temporary file of a save that is not committed.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    return file.commit();
}

bool copyFileAtomically(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString folder = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile out(to);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A piece at a time: the file can be of any size.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(piece.constData(), n) != n)
            return false;
    }
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return false;
    return out.commit();
}
