// Saving a file that a user or a folder names (settings, the copies of unreadable settings,
// pictures the user saves) so that a crash, a kill or a full disk never leaves it empty or cut
// short, and so that nothing but a regular file is ever written.
#pragma once

#include <QByteArray>
#include <QString>

// Why a save did not happen.
enum class SaveProblem {
    None,
    NotRegular,  // a FIFO, a device, a folder, a link to one of these or to nothing stands there
    NotWritable, // the file or its folder may not be written by this user (a read-only file)
    NoFolder,    // the folder is not there, and the save was not to make it
    WriteFailed, // the folder could not be made, or writing failed (a full disk, an I/O error)
};

// What a save does where the folder of its file is not there.
enum class MissingFolder {
    Made,    // made, with missing parents (the settings' own folders)
    Refused, // the save is refused (a name the user typed: a typo makes no folders)
};

// Writes `bytes` to `path`, creating its folder (with missing parents) when needed, unless
// `folder` refuses that. The bytes go to a temporary file beside the target, "<target>.uwb-saving-"
// and twelve letters or digits (of a target whose name is too long for that, only as much of its
// name as keeps the temporary name within the file system's limit), which replaces the target
// only once all of it is on the disk (written, synced and closed without an error), so `path`
// holds either its old content or all of `bytes`; the folder is synced after the rename, so the
// new name lasts too. Returns false, with the reason in `problem`, when the save did not happen
// (the old file is then untouched) or when the folder could not be synced (the file is then new).
//
// A file that is replaced keeps its permissions and its access list (where the new file cannot be
// given that list, the save is refused: its permissions alone could let in a user the list kept
// out), and its owner and group (root may set them: a run as root leaves a user's files the
// user's). The new file is open to this user alone until it has them. Only the file looked at
// (and judged) is replaced: one moved to the name meanwhile stays, and the save is refused. What
// root makes (the file, missing folders) gets the owner and group of the folder it is made in,
// or, where root followed another user's link to get there, is that user's.
//
// Where a new file could not be given the file's owner and group (this process may not give files
// away, and the file is another user's, or of a group this user is not in and that the folder
// does not pass on) or could not replace it (a sticky folder, the file and the folder another
// user's, and this process may not act as any file's owner), `bytes` are written into the file
// itself, through the descriptor of the file found and judged: its owner, group, permissions,
// access list, inode and other names stay, and its folder need not be writable. Such a save is
// never torn (see writeInPlace in the source and boundedxml::readFile): a kill at any moment, a
// power cut or a full disk leaves the file reading as the old settings or as the new ones. So it
// is made only of settings that the settings reader reads, and within its bound: anything else (a
// picture) is refused as NotWritable, settings too long as WriteFailed, as is a save while
// another writes into the same file.
//
// Only a regular file is replaced. A link to a regular file stays and the file it leads to is
// replaced (settings kept elsewhere stay there); a path where anything else stands is left as
// it is. A file this user may not write is refused as opening it for writing would refuse it
// (a read-only file is replaced only by root, who may write it). Root, who may write anywhere,
// follows another user's link (at the file, or at a folder of its path) only to where that user
// could write the file, as the system answers that user: else the save is refused as for a file
// root may not write. Nothing opened here waits.
//
// Temporary files of the same target that a save killed midway left behind are removed first;
// one that a running save still writes (another instance's) is held by that save and stays.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, SaveProblem* problem = nullptr,
                        MissingFolder folder = MissingFolder::Made);

// Keeps the file at `path`, which is about to be replaced by a save although it did not read,
// as "<file>.unreadable" beside it (beside the file a link leads to, when the save may go there),
// replacing an older one.
// That name is the program's choice, so nothing is written through it: where anything but a
// regular file stands there (a link included, whatever it leads to), it is left as it is and the
// file is not kept.
// The file is not copied, whatever its size: it gets that second name and keeps its own until
// the save replaces it. Only on a file system without second names is it copied instead, when
// it is within the settings reader's size bound; a larger one stays as it is.
//
// True when the file is kept or there is nothing that could be lost: no file, an empty one, or
// anything that is not a regular file (a device is never copied). False when the file is there
// but cannot be kept (or may not be replaced by this user, or a save would write into it: a
// second name would be written into as well, a copy would be this user's): it must then stay as
// it is.
bool keepUnreadableCopy(const QString& path);

// Whether this user may save the settings file at `path` (through a link, the file it leads to),
// as a save would find it now: a file made read-only or another user's (left by a run as root) is
// refused, as is a file whose folder (or, where that is not there yet, the nearest folder above
// it that is) may not be written, and, for root, a file reached through another user's link to
// where that user may not write. A file that a save writes into needs nothing of its folder, but
// is refused where it does not read (it could not be kept aside). Anything but a regular file
// counts as allowed here: a save leaves it alone by design.
enum class SaveAccess {
    Allowed,
    ReadOnly,             // the user's own file, but not writable (or on a read-only file system)
    OtherUsersFile,       // another user's file this user may not write, or may write but that
                          // does not read
    FolderNotWritable,    // the folder may not be written (or made)
    LinkOwnerMayNotWrite, // root's, reached through another user's link to where that user may not
                          // write
};
SaveAccess saveAccess(const QString& path);
