#include "AtomicSave.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "BoundedXml.h"
#include "SavePlace.h"

namespace {

// Tries this many names for a temporary file before giving up.
constexpr int kTemporaryNameTries = 100;
// A temporary file is "<target>" + this mark + kRandomChars letters or digits: a name of the
// saves' own, so that a leftover is told from any file of the user's ("<target>.bak").
const char kTemporaryMark[] = ".uwb-saving-";
constexpr int kRandomChars = 12;
using saveplace::kRandomAlphabet;
// What the name of a kept unreadable file adds to its own.
const char kUnreadableSuffix[] = ".unreadable";

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file in the folder that a place holds: every step of a save happens in that folder, so a
// folder on the way renamed or replaced by a link meanwhile changes nothing.
struct InFolder {
    const saveplace::Place& place;
    QByteArray name;
    int folder() const { return place.folder(); }
    const char* entry() const { return name.constData(); }
    QString shown() const { return QFile::decodeName(place.shown(name)); }
    InFolder named(const QByteArray& other) const { return {place, other}; }
};

// The part of a temporary file's name taken from its target's: the whole name where the
// temporary name stays within the folder's limit of a name (255 bytes on most file systems),
// else as much of its beginning as does, cut between two characters. A name the user typed may
// be as long as the limit: with the mark and the letters after it, its temporary name was not
// (and the save was refused).
QByteArray temporaryStem(int folder, const QByteArray& name) {
    long limit = ::fpathconf(folder, _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const long room = limit - long(sizeof kTemporaryMark - 1) - kRandomChars;
    if (name.size() <= room)
        return name;
    int cut = int(qMax(room, 1L));
    while (cut > 1 && (uchar(name.at(cut)) & 0xC0) == 0x80)
        --cut; // not inside a character of several bytes (UTF-8)
    return name.left(cut);
}

QByteArray temporaryName(const InFolder& target) {
    return temporaryStem(target.folder(), target.name) + kTemporaryMark +
           saveplace::randomLetters(kRandomChars);
}

// Whether a folder entry is a temporary file name whose part taken from its target is `stem`.
bool isTemporaryOf(const char* entry, const QByteArray& stem) {
    if (std::strncmp(entry, stem.constData(), size_t(stem.size())) != 0)
        return false;
    entry += stem.size();
    const size_t mark = sizeof kTemporaryMark - 1;
    if (std::strncmp(entry, kTemporaryMark, mark) != 0)
        return false;
    const char* random = entry + mark;
    if (std::strlen(random) != size_t(kRandomChars))
        return false;
    for (const char* c = random; *c; ++c)
        if (!std::strchr(kRandomAlphabet, *c))
            return false;
    return true;
}

// Removes the temporary files of `target` and of its unreadable copy that saves killed midway
// left. A save holds a lock on its temporary file from its creation until it has the target's
// name or is gone, so only one that can be locked at once is left over; one that a running save
// (of another instance) still writes stays. Nothing but a regular file with such a name is
// opened, and nothing waits.
void removeStaleTemporaries(const InFolder& target) {
    const int folder = target.folder();
    const QByteArray stem = temporaryStem(folder, target.name);
    const QByteArray copyStem = temporaryStem(folder, target.name + kUnreadableSuffix);
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, stem) && !isTemporaryOf(entry->d_name, copyStem))
            continue;
        struct stat seen;
        if (::fstatat(folder, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
            continue;
        const int fd =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat now;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
            now.st_ino == opened.st_ino) {
            if (::unlinkat(folder, entry->d_name, 0) == 0)
                qDebug() << "removed what an interrupted save left:" << target.named(entry->d_name).shown();
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Syncs the folder of `target`, so that a rename in it lasts: until then a power cut can bring
// back the old file. False, with the reason in `error`, when the sync fails; a file system that
// cannot sync a folder says so (EINVAL), which is no error, and a folder this user may not open
// (one that may be written but not listed) cannot be synced here and is let be.
bool syncFolderOf(const InFolder& target, int* error) {
    const int fd = ::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        qDebug() << "cannot open the folder to sync it:" << target.shown() << systemError(errno);
        return true;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    *error = errno;
    ::close(fd);
    return synced;
}

// Whether this user may write the file, asked as opening it for writing would ask.
bool mayWrite(const InFolder& file) {
    return ::faccessat(file.folder(), file.entry(), W_OK, AT_EACCESS) == 0;
}

// What a save replaces, when a file is there: its permissions, access list and owner, which the
// new file keeps.
struct Replaced {
    bool exists = false;
    struct stat seen {}; // as it was found: the file replaced must be that one
    mode_t mode = 0;
    QByteArray accessList; // as the system stores it; empty: none
    uid_t owner = 0;
    gid_t group = 0;
};

// The name under which the system keeps a file's access list (POSIX ACL).
const char kAccessList[] = "system.posix_acl_access";

// The access list of the file `seen` at `file`, in `list` (empty where it has none, or where its
// file system keeps none). Read through the file itself, opened without being opened for
// anything (a device swapped in acts on nothing): false where that is not the file seen, or
// where the list cannot be read.
bool readAccessList(const InFolder& file, const struct stat& seen, QByteArray* list) {
    list->clear();
    const int fd = ::openat(file.folder(), file.entry(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const QByteArray through = "/proc/self/fd/" + QByteArray::number(fd);
    bool read = false;
    for (;;) {
        ssize_t n = ::getxattr(through.constData(), kAccessList, nullptr, 0);
        if (n < 0) {
            read = errno == ENODATA || errno == ENOTSUP;
            break;
        }
        list->resize(int(n));
        n = ::getxattr(through.constData(), kAccessList, list->data(), size_t(list->size()));
        if (n >= 0) {
            list->truncate(int(n));
            read = true;
            break;
        }
        if (errno != ERANGE)
            break; // else it grew meanwhile
    }
    ::close(fd);
    return read;
}

// What a save of `target` replaces, in `replaced`: nothing, or a regular file that this user may
// write. Whatever else stands there (a link included: the name is the one to be replaced) is
// left as it is.
SaveProblem examine(const InFolder& target, Replaced* replaced) {
    *replaced = Replaced();
    struct stat st;
    if (::fstatat(target.folder(), target.entry(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return SaveProblem::None;
    } else if (S_ISREG(st.st_mode)) {
        // The rename that replaces the file needs only the folder's permission, but the file
        // itself may be read-only or another user's: it is refused, as the opening for writing of
        // an earlier save refused it. Root may write it, as it could then.
        if (!mayWrite(target)) {
            const QString why = systemError(errno);
            qDebug() << "may not be written, left as it is:" << target.shown() << why;
            return SaveProblem::NotWritable;
        }
        // Its access list may deny a user what its permissions grant: a save that could not
        // keep it would open the file to that user, so then there is none.
        if (!readAccessList(target, st, &replaced->accessList)) {
            const QString why = systemError(errno);
            qDebug() << "the access list cannot be read, left as it is:" << target.shown() << why;
            return SaveProblem::WriteFailed;
        }
        replaced->exists = true;
        replaced->seen = st;
        replaced->mode = st.st_mode & 07777;
        replaced->owner = st.st_uid;
        replaced->group = st.st_gid;
        return SaveProblem::None;
    }
    qDebug() << "not a regular file, left as it is:" << target.shown();
    return SaveProblem::NotRegular;
}

// Gives the new file `fd` the access list of the file it replaces, or none where that had none.
bool keepAccessList(int fd, const Replaced& replaced) {
    if (replaced.accessList.isEmpty())
        return ::fremovexattr(fd, kAccessList) == 0 || errno == ENODATA || errno == ENOTSUP;
    return ::fsetxattr(fd, kAccessList, replaced.accessList.constData(), size_t(replaced.accessList.size()),
                       0) == 0;
}

// A new file beside `target`, created exclusively (never through a link, never anything but a
// regular file) and locked, with the permissions a new file gets or with those of the file it
// replaces, its access list, and that file's owner and group where this user may set them (a new
// file of root's is given away as its place says); its descriptor, or -1 with the reason in `problem`.
// One that replaces a file is made open to this user alone, and gets that file's owner, list and
// permissions before anything is written to it: a user the old file kept out, who may list the
// folder, never opens it while it is open to all as a new file is.
int createTemporary(const InFolder& target, const Replaced& replaced, QByteArray* name,
                    SaveProblem* problem) {
    *problem = SaveProblem::WriteFailed;
    const mode_t created = replaced.exists ? S_IRUSR | S_IWUSR : 0666;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        *name = temporaryName(target);
        const int fd = ::openat(target.folder(), name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, created);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            if (error == EACCES || error == EPERM || error == EROFS)
                *problem = SaveProblem::NotWritable;
            qDebug() << "cannot create" << target.named(*name).shown() << systemError(error);
            return -1;
        }
        // Another save may have taken the new file for a leftover before it was locked: it then
        // holds the lock, or has removed the file. A file system without locks saves all the
        // same (and then never removes anything as left over).
        struct stat st;
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(fd, &st) != 0 ||
            st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        if (!replaced.exists) {
            target.place.giveAway(fd, *name);
            return fd;
        }
        // The owner first: a change of owner clears the set-user and set-group bits, which the
        // permissions then give back. Only root may give a file away, so an ordinary user's new
        // file stays the user's where it replaces another's (that the user may write): no error.
        // Its group is kept all the same where the user is in it: in a folder shared by a group
        // that group is what lets the others in.
        if ((replaced.owner != st.st_uid || replaced.group != st.st_gid) &&
            ::fchown(fd, replaced.owner, replaced.group) != 0) {
            const int error = errno;
            if (replaced.group == st.st_gid || ::fchown(fd, uid_t(-1), replaced.group) != 0)
                qDebug() << "the owner of" << target.shown() << "is not kept:" << systemError(error);
        }
        // Its access list too (or none, where a list of the folder's was given to the new
        // file): without it the permissions could let in a user the list kept out, so a file
        // whose list cannot be kept is not replaced.
        if (!keepAccessList(fd, replaced)) {
            qDebug() << "the access list of" << target.shown()
                     << "cannot be kept, left as it is:" << systemError(errno);
            ::unlinkat(target.folder(), name->constData(), 0);
            ::close(fd);
            return -1;
        }
        if (::fchmod(fd, replaced.mode) != 0) {
            ::unlinkat(target.folder(), name->constData(), 0);
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid;
}

// Gives `temporary` the name of `target`, where only what `replaced` found stands (the same file,
// of the same owner) or nothing where nothing was found; false, with the reason in errno, where
// anything else stands there now. A user who may write the folder could have moved in a file
// since it was judged (one of root's, that a run as root must not replace), so the names are
// swapped at once and the file swapped out looked at: another is put back, as it was.
bool putInPlace(const InFolder& target, const QByteArray& temporary, const Replaced& replaced) {
    const int folder = target.folder();
    const char* from = temporary.constData();
    struct stat now;
    if (!replaced.exists) {
        if (::renameat2(folder, from, folder, target.entry(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
    } else if (::renameat2(folder, from, folder, target.entry(), RENAME_EXCHANGE) == 0) {
        if (::fstatat(folder, from, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, replaced.seen)) {
            ::unlinkat(folder, from, 0);
            return true;
        }
        // Where the name was emptied meanwhile, it goes back there all the same; where anything
        // else stands there, it stays under the temporary name, which is never removed as this
        // save's own (see replaceAtomically).
        if (::renameat2(folder, from, folder, target.entry(), RENAME_EXCHANGE) != 0)
            ::renameat2(folder, from, folder, target.entry(), RENAME_NOREPLACE);
        errno = EEXIST;
        return false;
    } else if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system (or a system) that cannot swap names, nor rename without replacing: looked at just
    // before.
    const bool there = ::fstatat(folder, target.entry(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (replaced.exists ? !there || !sameFile(now, replaced.seen) : there) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from, folder, target.entry()) == 0;
}

// Writes all of `data` where `fd` stands, or from `at` on where that is given.
bool writeAll(int fd, const char* data, qint64 size, qint64 at = -1) {
    while (size > 0) {
        const size_t piece = size_t(qMin<qint64>(size, 1 << 30));
        const ssize_t n = at < 0 ? ::write(fd, data, piece) : ::pwrite(fd, data, piece, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        if (at >= 0)
            at += n;
    }
    return true;
}

// Whether this process makes its new files in `group`, or may give them that group: its own group
// or one of the groups it is in.
bool inGroup(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(count, 0));
    return count > 0 && ::getgroups(count, groups.data()) == count && groups.contains(group);
}

// Whether a save of `file`, a regular file in `folder`, is written into the file itself: where
// a new file put in its place could not be given its owner and group, or could not be put there.
// Only a process that may give files away (root, or one given that capability: its capabilities
// count, not its user) gives a new file any owner and group; any other makes it its own, in its
// own group or in the folder's where the folder passes its group on, and may give it only a group
// it is in. And in a sticky folder only the owner of the file or of the folder (or a process that
// may act as any file's owner) replaces the file.
bool writtenInPlace(int folder, const struct stat& file) {
    struct stat in;
    if (::fstat(folder, &in) != 0)
        return true; // nothing is known of the folder: the file keeps all it has
    const uid_t user = ::geteuid();
    if (!saveplace::holdsCapability(CAP_CHOWN)) {
        if (file.st_uid != user)
            return true;
        const bool passedOn = (in.st_mode & S_ISGID) && in.st_gid == file.st_gid;
        if (!passedOn && !inGroup(file.st_gid))
            return true;
    }
    return (in.st_mode & S_ISVTX) && file.st_uid != user && in.st_uid != user &&
           !saveplace::holdsCapability(CAP_FOWNER);
}

// Syncs the data of `fd`; a file system that cannot sync says so (EINVAL), which is no error.
bool dataSynced(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

// Writes `document` into the regular file `target` itself, the one `replaced` found and judged,
// so that its owner, group, permissions, access list, inode and other names stay: for a save
// whose new file could not keep them (see writtenInPlace).
//
// The file is never torn: a kill at any moment, a power cut or a full disk leaves it reading as
// the old document or as the new one (see boundedxml::readFile). Room for everything is taken
// first (a full disk or quota refuses there, before anything is written). Then the whole new
// document goes at the file's end in a record (boundedxml::savingRecord), after blanks and past
// both documents' ends, its mark within one sector and on the disk before the rest of the record,
// and the rest before anything that stood is touched: until the record is whole it is passed
// over (the file reads as the old document), once it is whole it stands for the file (reads as
// the new one) while the document is written over the old one and the file cut to it. So only
// a document that the settings reader reads is written so (anything else, a picture, is refused
// as a file this user may not write), and only one within the reader's bound with its record.
SaveProblem writeInPlace(const InFolder& target, const Replaced& replaced, const QByteArray& document) {
    if (!boundedxml::readBytes(document, nullptr).ok()) {
        qDebug() << "a new file would not keep the owner of" << target.shown()
                 << "and what is saved cannot be written into it, left as it is";
        return SaveProblem::NotWritable;
    }
    // The file found and judged, opened through the descriptor that holds it: whatever stands at
    // its name by now, nothing else is written.
    const int found = ::openat(target.folder(), target.entry(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (found < 0 || ::fstat(found, &st) != 0 || !S_ISREG(st.st_mode) || !sameFile(st, replaced.seen)) {
        if (found >= 0)
            ::close(found);
        qDebug() << "another file stands at the name, left as it is:" << target.shown();
        return SaveProblem::WriteFailed;
    }
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(found);
    const int fd = ::open(same.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int opening = errno;
    ::close(found);
    if (fd < 0) {
        qDebug() << "cannot open" << target.shown() << systemError(opening);
        return opening == EACCES || opening == EPERM || opening == EROFS ? SaveProblem::NotWritable
                                                                         : SaveProblem::WriteFailed;
    }
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    // One save at a time writes into a file: while another instance's does, this one fails at once.
    if (::fstat(fd, &st) != 0 || !sameFile(st, replaced.seen) ||
        (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        qDebug() << "another save writes into" << target.shown() << ", left as it is";
        return SaveProblem::WriteFailed;
    }
    const qint64 size = st.st_size;
    const QByteArray record = boundedxml::savingRecord(document);
    // The mark within one sector, the least a disk writes whole, and so within one page, the least
    // a kill leaves of a write.
    constexpr qint64 sector = 512;
    const qint64 mark = qint64(sizeof boundedxml::SavingMark) - 1;
    qint64 at = qMax<qint64>(size, document.size());
    if (at % sector + mark > sector)
        at += sector - at % sector;
    const qint64 end = at + record.size();
    if (end > boundedxml::MaxFileBytes) {
        qDebug() << "too long to be written into" << target.shown() << ", left as it is:" << end << "bytes";
        return SaveProblem::WriteFailed;
    }
    int error = 0;
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(size), off_t(end - size)) != 0) {
        error = errno;
        if (error == EINTR)
            continue;
        if (error == EOPNOTSUPP || error == ENOSYS)
            break; // a file system that cannot: a write that finds no room fails below, as early
        qDebug() << "no room to save" << target.shown() << ", left as it is:" << systemError(error);
        return SaveProblem::WriteFailed;
    }
    const QByteArray tail = QByteArray(int(at - size), '\n') + record;
    const qint64 markEnd = at - size + mark;
    if (!writeAll(fd, tail.constData(), markEnd, size) || !dataSynced(fd) ||
        !writeAll(fd, tail.constData() + markEnd, tail.size() - markEnd, size + markEnd) || !dataSynced(fd)) {
        error = errno;
        if (::ftruncate(fd, off_t(size)) == 0)
            dataSynced(fd);
        qDebug() << "save failed at" << "record" << target.shown() << systemError(error);
        return SaveProblem::WriteFailed;
    }
    // The file reads as the new document from here on, whatever comes: the rest only makes it
    // the document alone again.
    if (!writeAll(fd, document.constData(), document.size(), 0) || !dataSynced(fd) ||
        ::ftruncate(fd, off_t(document.size())) != 0 || (::fsync(fd) != 0 && errno != EINVAL))
        qDebug() << "saved in the record at the end of" << target.shown()
                 << "which stands for it until its next save:" << systemError(errno);
    return SaveProblem::None;
}

// Writes the target through a temporary file beside it, which `write` fills; the target is
// replaced only when every byte got there. Where a new file could not keep what the target has
// (see writtenInPlace), `document` (where given) is written into the target itself instead.
template <typename Write>
SaveProblem replaceAtomically(const InFolder& target, Write write, const QByteArray* document) {
    Replaced replaced;
    const SaveProblem refused = examine(target, &replaced);
    if (refused != SaveProblem::None)
        return refused;
    // The file replaced is judged as it was found, and only that file is replaced (see putInPlace).
    if (!target.place.linksAllow(target.name, replaced.exists ? &replaced.seen : nullptr)) {
        qDebug() << "reached through another user's link to where that user may not write, left as it is:"
                 << target.shown();
        return SaveProblem::NotWritable;
    }
    if (replaced.exists && writtenInPlace(target.folder(), replaced.seen)) {
        if (document)
            return writeInPlace(target, replaced, *document);
        qDebug() << "a new file would not keep the owner of" << target.shown() << ", left as it is";
        return SaveProblem::NotWritable;
    }
    removeStaleTemporaries(target);

    QByteArray temporary;
    SaveProblem problem = SaveProblem::None;
    const int fd = createTemporary(target, replaced, &temporary, &problem);
    if (fd < 0)
        return problem;
    // A second descriptor keeps the lock until the file has its final name: the first one is
    // closed before, since closing is where some file systems (NFS, FUSE) report a full disk.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat made {};
    const bool known = ::fstat(fd, &made) == 0;
    // Every step checked before the rename: a full disk, a quota or a file size limit fails the
    // write, the sync or the close, and then the old file stays. A file system that cannot sync
    // says so (EINVAL), which is no error.
    const char* failed = nullptr;
    int error = 0;
    const auto fail = [&failed, &error](const char* step) {
        if (!failed) {
            failed = step;
            error = errno;
        }
    };
    if (!write(fd))
        fail("write");
    else if (::fsync(fd) != 0 && errno != EINVAL)
        fail("sync");
    if (::close(fd) != 0)
        fail("close");
    // The rename replaces whatever stands at the target's name itself, never what a link there
    // leads to.
    bool renamed = false;
    if (!failed) {
        renamed = putInPlace(target, temporary, replaced);
        if (!renamed)
            fail("rename");
    }
    if (renamed && !syncFolderOf(target, &error))
        failed = "folder sync"; // the file is the new one, but may not stay so after a power cut
    if (failed)
        qDebug() << "save failed at" << failed << target.shown() << systemError(error);
    // The temporary name goes where it still names the file made (a file put back there by
    // putInPlace, or moved there meanwhile, is not this save's to remove).
    struct stat there;
    if (failed && !renamed && known &&
        ::fstatat(target.folder(), temporary.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == made.st_dev && there.st_ino == made.st_ino)
        ::unlinkat(target.folder(), temporary.constData(), 0);
    if (held >= 0)
        ::close(held);
    return failed ? SaveProblem::WriteFailed : SaveProblem::None;
}

// Whether a save may go where `place` found the file named `path`: a regular file or none, in a
// folder that is there (or was made), not reached through another's link to where that link's
// owner may not write.
SaveProblem refusal(const saveplace::Place& place, const QString& path, MissingFolder missing) {
    switch (place.found()) {
    case saveplace::Found::Other:
        qDebug() << "not a regular file, left as it is:" << path;
        return SaveProblem::NotRegular;
    case saveplace::Found::NoFolder:
        if (missing == MissingFolder::Refused) {
            qDebug() << "the folder is not there, nothing saved:" << QFileInfo(path).absolutePath();
            return SaveProblem::NoFolder;
        }
        qDebug() << "cannot make the folder of" << path;
        return SaveProblem::WriteFailed;
    case saveplace::Found::LinkOwnerMayNotWrite:
        break;
    case saveplace::Found::Absent:
    case saveplace::Found::Regular:
        return SaveProblem::None; // the links are judged with the file as it is found
    }
    qDebug() << "reached through another user's link to where that user may not write, left as it is:"
             << path;
    return SaveProblem::NotWritable;
}

// Opens the regular file `file` for reading, never through a link and without waiting: it stays
// so, and a file whose reads would wait gives nothing (an error) and is not copied.
bool openForReading(QFile& in, const InFolder& file) {
    const int fd =
        ::openat(file.folder(), file.entry(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool saveFileAtomically(const QString& path, const QByteArray& bytes, SaveProblem* problem,
                        MissingFolder folder) {
    const saveplace::Place place(QFile::encodeName(path), folder == MissingFolder::Made);
    SaveProblem result = refusal(place, path, folder);
    if (result == SaveProblem::None)
        result = replaceAtomically(
            InFolder{place, place.name()},
            [&bytes](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); }, &bytes);
    if (problem)
        *problem = result;
    return result == SaveProblem::None;
}

bool keepUnreadableCopy(const QString& path) {
    const saveplace::Place place(QFile::encodeName(path), false);
    if (place.found() != saveplace::Found::Regular)
        return true; // nothing there, or something that is never written nor copied
    const InFolder file{place, place.name()};
    struct stat st;
    if (::fstatat(file.folder(), file.entry(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || st.st_size == 0)
        return true;
    // A file that the save refuses keeps its one name.
    if (!mayWrite(file))
        return false;
    // Nor is one that the save writes into: a second name would be written into with it, and a
    // copy would be this user's, open to whom the file may keep out.
    if (writtenInPlace(file.folder(), st)) {
        qDebug() << "settings: the file that could not be read is another's that a save writes into, "
                    "and stays as it is:"
                 << path;
        return false;
    }
    // The name is the program's: a link there (to a file of the user's) is never written through.
    const InFolder copy = file.named(file.name + kUnreadableSuffix);
    if (!place.linksAllow(file.name) || !place.linksAllow(copy.name)) {
        qDebug()
            << "settings: reached through another user's link to where that user may not write, not kept:"
            << path;
        return false;
    }
    Replaced replaced;
    if (examine(copy, &replaced) != SaveProblem::None)
        return false;
    struct stat kept;
    if (::fstatat(copy.folder(), copy.entry(), &kept, AT_SYMLINK_NOFOLLOW) == 0 && kept.st_dev == st.st_dev &&
        kept.st_ino == st.st_ino)
        return true; // kept so by an earlier save that failed afterwards
    removeStaleTemporaries(copy);

    // A second name, which then takes the place of an older copy: nothing is copied, so keeping
    // a file of any size costs a moment, and the file stays under its own name as well.
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        const QByteArray temporary = temporaryName(copy);
        if (::linkat(file.folder(), file.entry(), copy.folder(), temporary.constData(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (!putInPlace(copy, temporary, replaced)) {
            const QString why = systemError(errno);
            qDebug() << "settings: the file that could not be read cannot be kept as" << copy.shown() << why;
            ::unlinkat(copy.folder(), temporary.constData(), 0);
            return false;
        }
        int error = 0;
        if (!syncFolderOf(copy, &error)) {
            qDebug() << "settings: the folder of" << copy.shown() << "cannot be synced" << systemError(error);
            return false;
        }
        qDebug() << "settings: the file that could not be read is kept as" << copy.shown();
        return true;
    }

    // A file system without second names: a file within the reader's bound is copied; a larger
    // one is not (that could take hours and fill the disk) and stays as it is.
    if (st.st_size > boundedxml::MaxFileBytes) {
        qDebug() << "settings: the file that could not be read is too large to be copied and stays as it is:"
                 << file.shown();
        return false;
    }
    QFile in;
    if (!openForReading(in, file))
        return false;
    const SaveProblem copied = replaceAtomically(copy, [&in](int fd) {
        QByteArray piece(64 * 1024, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const qint64 n = in.read(piece.data(), piece.size());
            if (n <= 0)
                return n == 0;
            total += n;
            if (total > boundedxml::MaxFileBytes || !writeAll(fd, piece.constData(), n))
                return false;
        }
    }, nullptr);
    if (copied == SaveProblem::None)
        qDebug() << "settings: the file that could not be read is kept as" << copy.shown();
    return copied == SaveProblem::None;
}

SaveAccess saveAccess(const QString& path) {
    const saveplace::Place place(QFile::encodeName(path), false);
    switch (place.found()) {
    case saveplace::Found::Other:
    case saveplace::Found::LinkOwnerMayNotWrite:
        return SaveAccess::Allowed; // left alone by every save, whoever runs it
    case saveplace::Found::Regular:
    case saveplace::Found::Absent:
    case saveplace::Found::NoFolder:
        break;
    }
    // Where folders are missing, the save makes them in the folder reached.
    const bool file = place.found() == saveplace::Found::Regular;
    if (!place.linksAllow(place.found() == saveplace::Found::NoFolder ? QByteArray() : place.name()))
        return SaveAccess::LinkOwnerMayNotWrite;
    struct stat st;
    const bool there =
        file && ::fstatat(place.folder(), place.name().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (file && !mayWrite(InFolder{place, place.name()}))
        return there && st.st_uid != ::geteuid() ? SaveAccess::OtherUsersFile : SaveAccess::ReadOnly;
    // Written into the file itself, which asks nothing of the folder; but a file there that does
    // not read cannot be kept aside then, and the save leaves it as it is.
    if (there && writtenInPlace(place.folder(), st))
        return boundedxml::readFile(path, nullptr).ok() ? SaveAccess::Allowed : SaveAccess::OtherUsersFile;
    // A temporary file is made in the folder, and renamed there.
    return ::faccessat(place.folder(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? SaveAccess::Allowed
                                                                          : SaveAccess::FolderNotWritable;
}
