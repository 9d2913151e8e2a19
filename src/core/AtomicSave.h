// Saving a settings file so that a crash or a full disk never leaves it empty or cut short.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path`, creating its folder (with missing parents) when needed. The bytes
// go to a temporary file beside the target, which replaces the target only once it is
// complete, so `path` holds either its old content or all of `bytes`. Returns false when
// the folder cannot be made or any step of writing fails; the old file is then untouched.
bool saveFileAtomically(const QString& path, const QByteArray& bytes);

// Copies the file `from` to `to` the same way: `to` holds either its old content or the whole
// of `from`. The file is read a piece at a time, so its size does not matter.
bool copyFileAtomically(const QString& from, const QString& to);
