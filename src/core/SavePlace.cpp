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
#include <optional>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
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
// own group too), as the system's user and group lists have them.
struct Identity {
    uid_t user;
    gid_t group;
    QVector<gid_t> groups;
};

// None for a user the system has no entry for: its groups cannot be known (a link's group is
// any group its maker chose), so nothing can be judged for it.
std::optional<Identity> identityOf(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    Identity who{user, entry.pw_gid, {}};
    int count = 32;
    for (int tries = 0; tries < 4; ++tries) {
        who.groups.resize(count);
        if (::getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) >= 0) {
            who.groups.resize(count);
            return who;
        }
    }
    return std::nullopt;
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

// The groups a file check of this thread counts the user in: its file-system group and the
// groups it is in, sorted.
QVector<gid_t> sortedGroups(gid_t group, QVector<gid_t> groups) {
    groups << group;
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

// Makes the calling thread, and it alone, check files as `who` does: its user and groups for
// file checks (the file-system ids and the groups, which Linux keeps for each thread) and no
// capability. The system calls themselves: glibc's setgroups sets the groups of every thread.
// The real, effective and saved ids stay this process's, so that user may not signal the
// thread. False where the thread cannot take them (a program given a capability to write any
// file, but not to change its ids, judging another user).
bool checkAsInThisThread(const Identity& who) {
    const int count = int(::syscall(SYS_getgroups, 0, nullptr));
    QVector<gid_t> current(qMax(count, 0));
    if (count < 0 || ::syscall(SYS_getgroups, count, current.data()) != count)
        return false;
    const gid_t fileGroup = gid_t(::syscall(SYS_setfsgid, gid_t(-1)));
    if (sortedGroups(fileGroup, current) != sortedGroups(who.group, who.groups)) {
        if (::syscall(SYS_setgroups, size_t(who.groups.size()), who.groups.constData()) != 0)
            return false;
        ::syscall(SYS_setfsgid, who.group);
        if (gid_t(::syscall(SYS_setfsgid, gid_t(-1))) != who.group)
            return false;
    }
    ::syscall(SYS_setfsuid, who.user);
    if (uid_t(::syscall(SYS_setfsuid, uid_t(-1))) != who.user)
        return false;
    // A file-system user other than root drops the capabilities over files by itself, but only
    // when it was root: a program given a capability keeps it. None is left.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (__user_cap_data_struct& d : data)
        d.effective = 0;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Whether the checking thread may do `mode` on what `fd` holds, as the system answers it.
bool granted(int fd, int mode) {
    return ::syscall(SYS_faccessat2, fd, "", mode, AT_EACCESS | AT_EMPTY_PATH) == 0;
}

// What is asked of a user: search each folder of `above`, do `folderMode` on `folder` (0:
// nothing) and `fileMode` on `file` (held; -1: none).
struct Asked {
    const QVector<int>& above;
    int folder;
    int folderMode;
    int file;
    int fileMode;
};

// Whether `who` may do what `asked` says, as the system judges it for that user: a thread of
// this process of its own takes the user's ids for file checks and asks, and ends. So the answer
// weighs all the system weighs (the permission bits, access lists, a file system mounted
// read-only), no process of that user's runs for this one (none that user could stop, end or
// slow by a signal), and the answer is no where the thread cannot take that user's ids.
bool systemGrants(const Identity& who, const Asked& asked) {
    bool yes = false;
    try {
        std::thread asking([&who, &asked, &yes] {
            if (!checkAsInThisThread(who))
                return;
            for (int fd : asked.above)
                if (!granted(fd, X_OK))
                    return;
            if (asked.folderMode && !granted(asked.folder, asked.folderMode))
                return;
            yes = asked.file < 0 || granted(asked.file, asked.fileMode);
        });
        asking.join();
    } catch (const std::system_error&) {
        return false; // no thread could be started
    }
    return yes;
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

namespace {

// The capabilities in effect; false where they cannot be asked.
bool effectiveCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool holds(const __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], int capability) {
    return data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability);
}

} // namespace

bool overridesPermissions() {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!effectiveCapabilities(data))
        return true; // as if it could: its links are judged
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_CHOWN})
        if (holds(data, capability))
            return true;
    return false;
}

bool holdsCapability(int capability) {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return effectiveCapabilities(data) && holds(data, capability);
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
    // What that user would have made: the user's, in the user's group or the folder's (the
    // link's group for a user the system has no entry for).
    const std::optional<Identity> who = identityOf(m_madeFor.user);
    const gid_t group = (folder.st_mode & S_ISGID) ? folder.st_gid : who ? who->group : m_madeFor.group;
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
            if (errno != ENOENT || atLink) {
                m_error = errno == ENOENT ? 0 : errno;
                return; // cannot be looked at, or a link to nothing
            }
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
            m_error = errno;
            ::close(entry);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            const QByteArray text = linkText(entry);
            ::close(entry);
            if (text.isEmpty() || ++links > kMaxLinks) {
                m_error = ELOOP;
                return;
            }
            // Root's links are root's choice; anyone else's, this process's user's included,
            // may lead a process that overrides permissions where that user could not go.
            if (st.st_uid != 0) {
                const auto same = [&st](const LinkOwner& o) { return o.user == st.st_uid; };
                if (std::none_of(m_linkOwners.cbegin(), m_linkOwners.cend(), same))
                    m_linkOwners << LinkOwner{st.st_uid, st.st_gid};
                if (st.st_uid != ::geteuid())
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

namespace {

// Whether `seen` stands at `name` in `folder` now.
bool standsAt(int folder, const char* name, const struct stat& seen) {
    struct stat there;
    return ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == seen.st_dev &&
           there.st_ino == seen.st_ino;
}

// What the file system shows for a file this process makes in `folder`: a file made there
// exclusively and held, so surely the one made, then removed. False where none can be made.
bool shownForWhatIsMade(int folder, struct stat* made) {
    for (int i = 0; i < kMakingTries; ++i) {
        const QByteArray name = kMakingMark + randomLetters(kRandomChars);
        const int fd = ::openat(folder, name.constData(),
                                O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        const bool shown = ::fstat(fd, made) == 0;
        if (shown && standsAt(folder, name.constData(), *made))
            ::unlinkat(folder, name.constData(), 0);
        ::close(fd);
        return shown;
    }
    return false;
}

} // namespace

// Whatever stands at a name in a folder others may write can be swapped between two calls: a
// folder made and then opened by its name may be another (a folder of root's renamed over the
// new one), and would be taken for the one made and given away. So the folder is made where no
// one else can reach it: inside a folder of this process's own, made under a random name and
// taken only where its descriptor shows it this user's and closed to everyone else (one
// swapped in that is so too is as good: none but this user can change what is in it). There
// the folder is made, opened and given away, and then renamed into place without replacing
// anything: it is the one made, or the name is someone else's since (TakenMeanwhile).
//
// A file system that keeps no owners or permissions of its own (FAT or exFAT mounted with a
// fixed owner and masks, CIFS with fixed modes, NFS that makes root's files another user's)
// shows no folder so. There the private folder is taken where what this process makes (a file
// made and held, see shownForWhatIsMade) shows an owner or permissions other than asked, and
// the folder shows the owner and group that file shows: on such a file system whatever another
// could put at its name shows the same for everything (or everything of this process's), so
// whoever could put it there may already change all that this process makes on it. A private
// folder that is refused is removed again where it still stands at its name, is empty and shows
// what this process makes shows; one another put there is left to them.
Place::Making Place::makeFolder(const QByteArray& name) {
    const auto cannot = [this, &name](const char* what, int error) {
        qDebug() << what << QFile::decodeName(shown(name)) << QString::fromLocal8Bit(std::strerror(error));
        return Making::Failed;
    };
    std::optional<struct stat> made; // what a file this process makes shows, once looked at
    const auto madeShows = [ this, &made ]() -> const struct stat* {
        struct stat st;
        if (!made && shownForWhatIsMade(m_folder, &st))
            made = st;
        return made ? &*made : nullptr;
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
        if (privateFolder < 0 || ::fstat(privateFolder, &own) != 0) {
            if (privateFolder >= 0)
                ::close(privateFolder);
            continue;
        }
        if (own.st_uid != ::geteuid() || (own.st_mode & 077) != 0) {
            const struct stat* shows = madeShows();
            const bool asMade = shows && own.st_uid == shows->st_uid && own.st_gid == shows->st_gid;
            const bool keepsNothing =
                shows && (shows->st_uid != ::geteuid() || (shows->st_mode & 07777) != (S_IRUSR | S_IWUSR));
            if (!asMade || !keepsNothing) {
                // Not this user's alone any more: left to whoever put it there.
                if (asMade && standsAt(m_folder, privateName.constData(), own))
                    ::unlinkat(m_folder, privateName.constData(), AT_REMOVEDIR);
                ::close(privateFolder);
                continue;
            }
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
        if (standsAt(m_folder, privateName.constData(), own))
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

bool Place::linksAllow(const QByteArray& name, const struct stat* seen) const {
    if (m_linkOwners.isEmpty() || !overridesPermissions())
        return true;
    if (name.isEmpty())
        return judged(-1, true);
    const int file = ::openat(m_folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0 && errno != ENOENT)
        return false;
    struct stat st;
    const bool there = file >= 0 && ::fstat(file, &st) == 0;
    const bool asSeen = !seen || (there && st.st_dev == seen->st_dev && st.st_ino == seen->st_ino);
    const bool yes = asSeen && (file < 0 || there) && judged(file, true);
    if (file >= 0)
        ::close(file);
    return yes;
}

bool Place::linksAllowReading(int file) const {
    return m_linkOwners.isEmpty() || !overridesPermissions() || judged(file, false);
}

// Whether every other owner of a link on the way may write (`write`) or read `file` (held; -1:
// none, only make something in the folder) as the system answers that user.
bool Place::judged(int file, bool write) const {
    struct stat folder;
    struct stat st;
    Held above;
    if (m_folder < 0 || ::fstat(m_folder, &folder) != 0 || !foldersAbove(m_folder, &above) ||
        (file >= 0 && ::fstat(file, &st) != 0))
        return false;
    // A folder this save made, the link's owner would have made and could write.
    const int folderMode = !write ? X_OK : m_madeHere ? 0 : W_OK | X_OK;
    for (const LinkOwner& owner : m_linkOwners) {
        // A save replaces the file by a rename, which a sticky folder lets only the file's or the
        // folder's owner do.
        if (write && file >= 0 && (folder.st_mode & S_ISVTX) && st.st_uid != owner.user &&
            folder.st_uid != owner.user)
            return false;
        const std::optional<Identity> who = identityOf(owner.user);
        if (!who || !systemGrants(*who, Asked{above.fds, m_folder, folderMode, file, write ? W_OK : R_OK}))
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
