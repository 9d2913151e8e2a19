// Saving a settings file so that a crash or a full disk never leaves it empty or cut short, and
// so that nothing but a regular file is ever written.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path`, creating its folder (with missing parents) when needed. The bytes
// go to a temporary file beside the target, which replaces the target only once it is
// complete, so `path` holds either its old content or all of `bytes`. Returns false when
// the folder cannot be made or any step of writing fails; the old file is then untouched.
//
// Only a regular file is replaced. A link to a regular file stays and the file it leads to is
// replaced (settings kept elsewhere stay there); a path where anything else stands (a FIFO, a
// device, a folder, a link to one of those or to nothing) is left as it is: a debug line, and
// false.
bool saveFileAtomically(const QString& path, const QByteArray& bytes);

// Keeps the file at `path`, which is about to be replaced by a save although it did not read,
// beside it as "<path>.unreadable" (replacing an older copy, written as saveFileAtomically
// writes). True when the copy is made or there is nothing that could be lost: no file, an empty
// one, or anything that is not a regular file (a device is never copied). False when the file is
// there but cannot be copied: it must then stay as it is.
bool keepUnreadableCopy(const QString& path);
