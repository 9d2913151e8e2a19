#include "SavePlace.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace saveplace {

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;
// A folder being made is first made inside a folder of this name and some random letters.
const char kMakingMark[] = ".uwb-making-";
constexpr int kRandomChars = 12;
constexpr int kMakingTries = 100;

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

// A user as the system checks permissions for it: its own group, and the groups it is in (its
// own group too). A user in no user list is taken in the group of its link alone.
struct Identity {
    uid_t user;
    gid_t group;
    QVector<gid_t> groups;
};

Identity identityOf(uid_t user, gid_t linkGroup) {
    Identity who{user, linkGroup, {linkGroup}};
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return who;
    who.group = entry.pw_gid;
    int count = 32;
    who.groups.resize(count);
    if (::getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) < 0) {
        who.groups.resize(count);
        if (::getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) < 0)
            count = 0;
    }
    who.groups.resize(count);
    if (who.groups.isEmpty())
        who.groups << who.group;
    return who;
}

// Descriptors held, closed with this.
struct Held {
    QVector<int> fds;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (int fd : fds)
            ::close(fd);
    }
};

// Whether `who` may search each folder of `above`, write and search `folder` where `writeFolder`,
// and write `file` in it where one is named, as the system judges it for that user: a child
// process takes the user's ids, without any capability, and asks. So the answer weighs all the
// system weighs (the permission bits, access lists, a file system mounted read-only), and is
// no when the child cannot become that user. Only system calls are made in the child: this
// process has threads, and a lock another one held at the fork would never be let go there.
bool systemGrants(const Identity& who, const QVector<int>& above, int folder, bool writeFolder,
                  const QByteArray& file) {
    const int* fds = above.constData();
    const int count = above.size();
    const gid_t* groups = who.groups.constData();
    const size_t groupCount = size_t(who.groups.size());
    const char* fileName = file.isEmpty() ? nullptr : file.constData();
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    const pid_t child = ::fork();
    if (child == 0) {
        if (::syscall(SYS_setgroups, groupCount, groups) != 0 ||
            ::syscall(SYS_setresgid, who.group, who.group, who.group) != 0 ||
            ::syscall(SYS_setresuid, who.user, who.user, who.user) != 0 ||
            ::syscall(SYS_capset, &header, none) != 0)
            ::_exit(2);
        for (int i = 0; i < count; ++i)
            if (::syscall(SYS_faccessat, fds[i], ".", X_OK) != 0)
                ::_exit(1);
        if (writeFolder && ::syscall(SYS_faccessat, folder, ".", W_OK | X_OK) != 0)
            ::_exit(1);
        if (fileName && ::syscall(SYS_faccessat, folder, fileName, W_OK) != 0)
            ::_exit(1);
        ::_exit(0);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folders above `folder`, up to the root, as they are in the file system (not as a path
// names them), held: a user reaching the folder goes through each.
bool foldersAbove(int folder, Held* above) {
    struct stat here;
    if (::fstat(folder, &here) != 0)
        return false;
    for (int current = folder;;) {
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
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
        above->fds << parent;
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

namespace {

void giveTo(int made, uid_t owner, gid_t group, const QByteArray& shown) {
    struct stat st;
    if (::fstat(made, &st) != 0)
        return;
    if ((st.st_uid != owner || st.st_gid != group) && ::fchownat(made, "", owner, group, AT_EMPTY_PATH) != 0)
        qDebug() << "not given to its owner:" << QFile::decodeName(shown)
                 << QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QByteArray randomLetters(int count) {
    quint64 n = QRandomGenerator::global()->generate64();
    QByteArray letters(count, '0');
    for (int i = count - 1; i >= 0; --i, n /= 36)
        letters[i] = kRandomAlphabet[n % 36];
    return letters;
}

void Place::giveAway(int made, const QByteArray& name) const {
    struct stat folder;
    if (!overridesPermissions() || ::fstat(m_folder, &folder) != 0)
        return;
    if (m_madeFor.user == 0) {
        giveTo(made, folder.st_uid, folder.st_gid, shown(name));
        return;
    }
    // What that user would have made: the user's, in the user's group or the folder's.
    const gid_t group =
        (folder.st_mode & S_ISGID) ? folder.st_gid : identityOf(m_madeFor.user, m_madeFor.group).group;
    giveTo(made, m_madeFor.user, group, shown(name));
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
    int taken = 0;       // folders another made while this place made them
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
            switch (makeFolder(step.name)) {
            case Making::Failed:
                return;
            case Making::TakenMeanwhile:
                // Another's now: gone through as any folder that was there (a link there is
                // followed, and judged, as any).
                if (++taken > kMaxLinks)
                    return;
                steps.prepend(step);
                break;
            case Making::Made:
                break;
            }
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
            if (st.st_uid != ::geteuid()) {
                const auto same = [&st](const LinkOwner& o) { return o.user == st.st_uid; };
                if (std::none_of(m_linkOwners.cbegin(), m_linkOwners.cend(), same))
                    m_linkOwners << LinkOwner{st.st_uid, st.st_gid};
                if (st.st_uid != 0)
                    m_madeFor = LinkOwner{st.st_uid, st.st_gid};
            }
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

// Whatever stands at a name in a folder others may write can be swapped between two calls: a
// folder made and then opened by its name may be another (a folder of root's renamed over the
// new one), and would be taken for the one made and given away. So the folder is made where no
// one else can reach it: inside a folder of this process's own, made under a random name and
// taken only where its descriptor shows it this user's and closed to everyone else (one
// swapped in that is so too is as good: none but this user can change what is in it). There
// the folder is made, opened and given away, and then renamed into place without replacing
// anything: it is the one made, or the name is someone else's since (TakenMeanwhile).
Place::Making Place::makeFolder(const QByteArray& name) {
    const auto cannot = [this, &name](const char* what, int error) {
        qDebug() << what << QFile::decodeName(shown(name)) << QString::fromLocal8Bit(std::strerror(error));
        return Making::Failed;
    };
    for (int i = 0; i < kMakingTries; ++i) {
        const QByteArray privateName = kMakingMark + randomLetters(kRandomChars);
        if (::mkdirat(m_folder, privateName.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return cannot("cannot make the folder", errno);
        }
        const int privateFolder =
            ::openat(m_folder, privateName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat own;
        if (privateFolder < 0 || ::fstat(privateFolder, &own) != 0 || own.st_uid != ::geteuid() ||
            (own.st_mode & 077) != 0) {
            // Not this user's alone any more: left to whoever put it there.
            if (privateFolder >= 0)
                ::close(privateFolder);
            continue;
        }
        int folder = -1;
        int error = 0;
        bool renamed = false;
        if (::mkdirat(privateFolder, name.constData(), 0777) != 0) {
            error = errno;
        } else {
            folder = ::openat(privateFolder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            error = errno;
            if (folder >= 0) {
                giveAway(folder, name); // before anything is made in it
                renamed = ::renameat2(privateFolder, name.constData(), m_folder, name.constData(),
                                      RENAME_NOREPLACE) == 0;
                // A file system that cannot rename so (NFS): a plain rename replaces at most an
                // empty folder made meanwhile, never a file, a link or a folder with anything in
                // it.
                if (!renamed && errno == EINVAL)
                    renamed = ::renameat(privateFolder, name.constData(), m_folder, name.constData()) == 0;
                error = errno;
            }
            if (!renamed)
                ::unlinkat(privateFolder, name.constData(), AT_REMOVEDIR);
        }
        // The private folder goes, where it is still the one held (never anything else there).
        struct stat there;
        if (::fstatat(m_folder, privateName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            there.st_dev == own.st_dev && there.st_ino == own.st_ino)
            ::unlinkat(m_folder, privateName.constData(), AT_REMOVEDIR);
        ::close(privateFolder);
        if (renamed) {
            enter(folder, name);
            m_madeHere = true;
            return Making::Made;
        }
        if (folder >= 0)
            ::close(folder);
        if (error == EEXIST || error == ENOTEMPTY)
            return Making::TakenMeanwhile;
        return cannot("cannot make the folder", error);
    }
    return cannot("cannot make the folder", EEXIST);
}

bool Place::linksAllow(const QByteArray& name) const {
    if (m_linkOwners.isEmpty() || !overridesPermissions())
        return true;
    struct stat folder;
    Held above;
    if (m_folder < 0 || ::fstat(m_folder, &folder) != 0 || !foldersAbove(m_folder, &above))
        return false;
    struct stat file;
    const bool there =
        !name.isEmpty() && ::fstatat(m_folder, name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0;
    for (const LinkOwner& owner : m_linkOwners) {
        if (owner.user == 0)
            continue; // root's link: root may write anywhere
        // A save replaces the file by a rename, which a sticky folder lets only the file's or the
        // folder's owner do.
        if (there && (folder.st_mode & S_ISVTX) && file.st_uid != owner.user && folder.st_uid != owner.user)
            return false;
        // A folder this save made, the link's owner would have made and could write.
        if (!systemGrants(identityOf(owner.user, owner.group), above.fds, m_folder, !m_madeHere,
                          there ? name : QByteArray()))
            return false;
    }
    return true;
}

// The program's own new files and their folders.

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
    m_place.giveAway(fd, name);
    *problem = MakeProblem::None;
    return fd;
}

} // namespace saveplace
