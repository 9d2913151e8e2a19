#include "SavePlace.h"

#include <QDebug>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace saveplace {

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;
// Permission bits, as they stand for each class of users.
constexpr mode_t kWrite = 2;
constexpr mode_t kSearch = 1;

// A name of a path still to be followed, and whether it comes from a link's text: a folder that
// a link names is never made.
struct Step {
    QByteArray name;
    bool fromLink;
};

void prepend(QList<Step>* steps, const QByteArray& path, bool fromLink) {
    const QList<QByteArray> names = path.split('/');
    for (int i = names.size() - 1; i >= 0; --i)
        steps->prepend({names.at(i), fromLink});
}

QByteArray linkText(int link) {
    QByteArray text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(link, "", text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size())
        return QByteArray();
    text.truncate(int(n));
    return text;
}

// A user as the system checks permissions for it: its groups hold its own group too.
struct Identity {
    uid_t user;
    QVector<gid_t> groups;
};

// A user in no user list has no groups known here: only its own bits and the others' count.
Identity identityOf(uid_t user) {
    Identity who{user, {}};
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return who;
    int count = 32;
    who.groups.resize(count);
    if (::getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) < 0) {
        who.groups.resize(count);
        if (::getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) < 0)
            count = 0;
    }
    who.groups.resize(count);
    return who;
}

// Whether the permission bits of what `st` describes grant `who` all of `wanted`, as the system
// grants them: the owner's bits to its owner, the group's to a member, else the others'.
bool grants(const struct stat& st, const Identity& who, mode_t wanted) {
    const mode_t bits = st.st_uid == who.user            ? st.st_mode >> 6
                        : who.groups.contains(st.st_gid) ? st.st_mode >> 3
                                                         : st.st_mode;
    return (bits & wanted) == wanted;
}

// The folders above `folder`, up to the root, as they are in the file system (not as a path
// names them): a user reaching the folder goes through each.
bool foldersAbove(int folder, QVector<struct stat>* above) {
    int current = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    struct stat here;
    if (current < 0 || ::fstat(current, &here) != 0) {
        if (current >= 0)
            ::close(current);
        return false;
    }
    for (;;) {
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        struct stat st;
        if (parent < 0 || ::fstat(parent, &st) != 0) {
            if (parent >= 0)
                ::close(parent);
            return false;
        }
        if (st.st_dev == here.st_dev && st.st_ino == here.st_ino) {
            ::close(parent);
            return true;
        }
        *above << st;
        here = st;
        current = parent;
    }
}

} // namespace

bool overridesPermissions() {
    if (::geteuid() == 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capget, &header, data) == 0 &&
           (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE));
}

void giveToFolderOwner(int folder, int made, const QByteArray& shown) {
    if (!overridesPermissions())
        return;
    struct stat owner;
    struct stat st;
    if (::fstat(folder, &owner) != 0 || ::fstat(made, &st) != 0)
        return;
    if ((st.st_uid != owner.st_uid || st.st_gid != owner.st_gid) &&
        ::fchownat(made, "", owner.st_uid, owner.st_gid, AT_EMPTY_PATH) != 0)
        qDebug() << "not given to the owner of its folder:" << QFile::decodeName(shown)
                 << QString::fromLocal8Bit(std::strerror(errno));
}

Place::Place(const QByteArray& path, bool makeFolders) {
    if (path.isEmpty())
        return;
    const bool absolute = path.startsWith('/');
    m_folder = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_shown = absolute ? QByteArray() : QByteArray(".");
    QList<Step> steps;
    prepend(&steps, path, false);
    int links = 0;
    bool atLink = false; // the name itself is a link: it must lead to a regular file
    while (m_folder >= 0 && !steps.isEmpty()) {
        const Step step = steps.takeFirst();
        const bool last = steps.isEmpty();
        if (step.name.isEmpty() || step.name == "." || step.name == "..") {
            if (last)
                return; // a folder
            if (step.name == "..")
                enter(::openat(m_folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC), step.name);
            continue;
        }
        m_name = step.name;
        // Opened without following a link and without opening what stands there (a device
        // acts when opened): looked at, and entered where it is a folder, as one.
        const int entry = ::openat(m_folder, step.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (entry < 0) {
            if (errno != ENOENT || atLink)
                return; // cannot be looked at, or a link to nothing
            if (last) {
                m_found = Found::Absent;
                return;
            }
            m_found = Found::NoFolder;
            if (step.fromLink || !makeFolders)
                return;
            if (!linksAllow(QByteArray())) {
                m_found = Found::LinkOwnerMayNotWrite;
                return;
            }
            if (!makeFolder(step.name))
                return;
            m_found = Found::Other;
            continue;
        }
        if (::fstat(entry, &st) != 0) {
            ::close(entry);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            const QByteArray text = linkText(entry);
            ::close(entry);
            if (text.isEmpty() || ++links > kMaxLinks)
                return;
            if (st.st_uid != ::geteuid() && !m_linkOwners.contains(st.st_uid))
                m_linkOwners << st.st_uid;
            atLink = atLink || last;
            if (text.startsWith('/')) {
                enter(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), QByteArray());
                m_shown.clear();
            }
            prepend(&steps, text, true);
            continue;
        }
        if (S_ISDIR(st.st_mode) && !last) {
            enter(entry, step.name);
            continue;
        }
        ::close(entry);
        if (S_ISREG(st.st_mode) && last)
            m_found = Found::Regular;
        else if (!last && !atLink)
            m_found = Found::NoFolder; // not a folder, where one is to be
        return;
    }
}

Place::~Place() {
    if (m_folder >= 0)
        ::close(m_folder);
}

// Holds `folder` (-1: none could be opened) in place of the one held, reached by `name`.
bool Place::enter(int folder, const QByteArray& name) {
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = folder;
    m_shown = m_shown + '/' + name;
    m_madeHere = false;
    return folder >= 0;
}

bool Place::makeFolder(const QByteArray& name) {
    const bool made = ::mkdirat(m_folder, name.constData(), 0777) == 0;
    if (!made && errno != EEXIST) {
        qDebug() << "cannot make the folder" << QFile::decodeName(shown(name))
                 << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Made by another save meanwhile, or just now: a link there is never followed.
    const int folder = ::openat(m_folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        qDebug() << "cannot open the folder" << QFile::decodeName(shown(name))
                 << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Before anything is made in it.
    if (made)
        giveToFolderOwner(m_folder, folder, shown(name));
    const bool entered = enter(folder, name);
    m_madeHere = made;
    return entered;
}

bool Place::linksAllow(const QByteArray& name) const {
    if (m_linkOwners.isEmpty() || !overridesPermissions())
        return true;
    struct stat folder;
    QVector<struct stat> above;
    if (m_folder < 0 || ::fstat(m_folder, &folder) != 0 || !foldersAbove(m_folder, &above))
        return false;
    struct stat file;
    const bool there =
        !name.isEmpty() && ::fstatat(m_folder, name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0;
    for (uid_t owner : m_linkOwners) {
        if (owner == 0)
            continue; // root's link: root may write anywhere
        const Identity who = identityOf(owner);
        for (const struct stat& st : above)
            if (!grants(st, who, kSearch))
                return false;
        // A folder this save made, the link's owner would have made and could write.
        if (!m_madeHere && !grants(folder, who, kWrite | kSearch))
            return false;
        // A save replaces the file by a rename, which a sticky folder lets only the file's or the
        // folder's owner do.
        if (there && (!grants(file, who, kWrite) ||
                      ((folder.st_mode & S_ISVTX) && file.st_uid != owner && folder.st_uid != owner)))
            return false;
    }
    return true;
}

} // namespace saveplace

// The program's own new files and their folders.
namespace saveplace {

namespace {

QByteArray asFolder(const QByteArray& path) {
    return path.endsWith('/') ? path : path + '/';
}

// Whether `held` is the folder that `path` names now, as the system follows the path: a walk
// that stopped on the way (a folder it may not look into) holds a folder above it instead.
bool namedBy(int held, const QByteArray& path) {
    struct stat folder;
    struct stat named;
    return held >= 0 && ::fstat(held, &folder) == 0 && ::stat(path.constData(), &named) == 0 &&
           S_ISDIR(named.st_mode) && named.st_dev == folder.st_dev && named.st_ino == folder.st_ino;
}

} // namespace

NewFilesFolder::NewFilesFolder(const QByteArray& path) : m_place(asFolder(path), true) {
    m_there = m_place.found() == Found::Other && namedBy(m_place.folder(), asFolder(path));
    if (m_place.found() == Found::LinkOwnerMayNotWrite || (m_there && !m_place.linksAllow(QByteArray())))
        m_problem = MakeProblem::LinkOwnerMayNotWrite;
    else
        m_problem = m_there ? MakeProblem::None : MakeProblem::NoFolder;
    if (m_problem == MakeProblem::LinkOwnerMayNotWrite)
        qDebug() << "reached through another user's link to where that user may not write, nothing made in"
                 << QFile::decodeName(path);
}

int NewFilesFolder::createFile(const QByteArray& name, MakeProblem* problem) const {
    *problem = m_problem;
    if (m_problem != MakeProblem::None)
        return -1;
    *problem = MakeProblem::Failed;
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return -1;
    const int fd = ::openat(m_place.folder(), name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            *problem = MakeProblem::Exists;
        else
            qDebug() << "cannot make" << QFile::decodeName(m_place.shown(name))
                     << QString::fromLocal8Bit(std::strerror(error));
        return -1;
    }
    giveToFolderOwner(m_place.folder(), fd, m_place.shown(name));
    *problem = MakeProblem::None;
    return fd;
}

} // namespace saveplace
