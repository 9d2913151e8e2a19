#include "AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes the target through a temporary file beside it, which `write` fills; the target is
// replaced only when every byte got there.
template <typename Write> bool replaceAtomically(const QString& path, Write write) {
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
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    return file.commit();
}

} // namespace

bool saveFileAtomically(const QString& path, const QByteArray& bytes) {
    return replaceAtomically(path, [&bytes](QSaveFile& file) { return file.write(bytes) == bytes.size(); });
}

bool copyFileAtomically(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return replaceAtomically(to, [&in](QSaveFile& file) {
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
}
