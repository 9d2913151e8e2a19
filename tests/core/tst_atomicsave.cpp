// Saving settings files: only a regular file is ever written. What else stands at the path (a
// FIFO, a device behind a link, a folder, a link to nothing) is left as it is and never copied;
// settings kept elsewhere behind a link are written there, the link staying a link. A file the
// user may not write stays; a replaced file keeps its owner; a write, sync or close that fails
// leaves the old file; the folder is synced after the rename; what a killed save left is cleared
// by the next one; a name of any length is saved; a file that does not read is kept aside
// without a copy, never through a link standing at the kept name. Root follows another user's
// link only to where that user could write, and what root makes is its folder's owner's. A save
// whose new file could not keep the file's owner and group is written into the file itself,
// which keeps all it has, and is never torn by a kill, a power cut or a full disk.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicSave.h"
#include "BoundedXml.h"
#include "SavePlace.h"
#include "testsupport.h"

using testsupport::SpecialFile;

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The user who runs the program with sudo (what testsupport::OrdinaryUser acts as), and another.
constexpr uid_t kUser = 65534;
constexpr uid_t kAnotherUser = 1000;
// A group, and a user of the same number that no user list knows.
constexpr uid_t kTeam = 4343;

bool changeOwner(const QString& path, uid_t owner, gid_t group) {
    return ::lchown(QFile::encodeName(path).constData(), owner, group) == 0;
}

// Everything under the working folder as it stands: each entry's owner, group and permissions,
// and a file's content or a link's text.
QStringList treeState() {
    QStringList state;
    QDirIterator it(QStringLiteral("."),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString line =
            QStringLiteral("%1 %2:%3 %4 ").arg(path).arg(st.st_uid).arg(st.st_gid).arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode))
            line += QFile::symLinkTarget(path);
        else if (S_ISREG(st.st_mode))
            line += QString::fromLatin1(testsupport::fileContent(path).toHex());
        state << line;
    }
    state.sort();
    return state;
}

// The user's working folder, where the settings folder config/twr is the user's link to the
// user's folder "mine", which holds the settings file.
void settingsThroughUsersLink() {
    writeFile(QStringLiteral("mine/BasePara_Config.xml"), "<config/>\n");
    QVERIFY(QDir().mkpath(QStringLiteral("config")));
    QVERIFY(
        QFile::link(QDir::current().absoluteFilePath(QStringLiteral("mine")), QStringLiteral("config/twr")));
    for (const char* users : {".", "config", "config/twr", "mine", "mine/BasePara_Config.xml"})
        QVERIFY(changeOwner(QString::fromLatin1(users), kUser, kUser));
}

// Lets this process, acting as an ordinary user, do what `capability` lets root do: that
// capability, kept from root, is raised.
bool raiseCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_TO_INDEX(capability)].effective |= CAP_TO_MASK(capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Lets this process, acting as an ordinary user, write any file as root may.
bool overridePermissions() {
    return raiseCapability(CAP_DAC_OVERRIDE);
}

// An access list as the system keeps it (POSIX ACL): the permissions of `mode` for the owner,
// the group and the others, `named` for the user `user`, and the mask `mask`.
QByteArray accessList(mode_t mode, uid_t user, int named, int mask) {
    QByteArray list;
    const auto add = [&list](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i, value >>= 8)
            list += char(value & 0xff);
    };
    const quint32 none = 0xffffffffu; // an entry that names no one
    add(2, 4);                        // the version
    for (const auto& entry : {std::array<quint32, 3>{0x01, (mode >> 6) & 7, none},
                              {0x02, quint32(named), user},
                              {0x04, (mode >> 3) & 7, none},
                              {0x10, quint32(mask), none},
                              {0x20, mode & 7, none}}) {
        add(entry[0], 2);
        add(entry[1], 2);
        add(entry[2], 4);
    }
    return list;
}

// The same, with none at all for the user `denied`.
QByteArray listDenying(mode_t mode, uid_t denied) {
    return accessList(mode, denied, 0, (mode >> 3) & 7);
}

const char kAccessList[] = "system.posix_acl_access";

// Gives `path` the permissions `mode` and the access list `list`; false, with the reason in
// errno, where that cannot be (a file system without access lists: ENOTSUP).
bool giveList(const QString& path, mode_t mode, const QByteArray& list) {
    const QByteArray native = QFile::encodeName(path);
    return ::chmod(native.constData(), mode) == 0 &&
           ::setxattr(native.constData(), kAccessList, list.constData(), size_t(list.size()), 0) == 0;
}

// Gives `path` the permissions `mode` and an access list keeping `denied` out; false, with the
// reason in errno, where that cannot be (a file system without access lists: ENOTSUP).
bool denyUser(const QString& path, mode_t mode, uid_t denied) {
    return giveList(path, mode, listDenying(mode, denied));
}

QByteArray accessListOf(const QString& path) {
    QByteArray list(4096, '\0');
    const ssize_t n =
        ::lgetxattr(QFile::encodeName(path).constData(), kAccessList, list.data(), size_t(list.size()));
    return list.left(int(qMax<ssize_t>(n, 0)));
}

// Whether `user`, in no group but its own, may write `path` (relative to the working folder,
// which that user must be able to search), as the system answers that user's own process.
bool userMay(uid_t user, const char* what, const QString& path) {
    QProcess test;
    const QString id = QString::number(user);
    test.start(QStringLiteral("setpriv"),
               {"--reuid=" + id, "--regid=" + id, "--clear-groups", "test", QLatin1String(what), path});
    return test.waitForFinished(-1) && test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
}
bool userMayWrite(uid_t user, const QString& path) {
    return userMay(user, "-w", path);
}

// Takes `user`'s ids, with no group but its own, in a child just forked (one system call each: a
// forked child of a program with threads may take no lock); the saved user of a test acting as
// an ordinary user is root's, which lets it back first.
bool becomeInChild(uid_t user, gid_t group) {
    return ::syscall(SYS_setresuid, -1, 0, -1) == 0 && ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
           ::syscall(SYS_setresgid, group, group, group) == 0 &&
           ::syscall(SYS_setresuid, user, user, user) == 0;
}
bool becomeInChild(uid_t user) {
    return becomeInChild(user, user);
}

// Whether `user`, of the group `group` alone, may open `path` as `flags` says (for reading by
// default), as that user's own process would.
bool openableBy(uid_t user, const QByteArray& path, int flags = O_RDONLY, gid_t group = gid_t(-1)) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!becomeInChild(user, group == gid_t(-1) ? gid_t(user) : group))
            ::_exit(2);
        ::_exit(::syscall(SYS_openat, AT_FDCWD, path.constData(), flags | O_NONBLOCK | O_NOFOLLOW) >= 0 ? 0
                                                                                                          : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The processes of `user` whose parent is this process, signalled with each of `signals`: how many.
int signalChildrenOf(pid_t parent, uid_t user, std::initializer_list<int> sent) {
    int found = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0 || pid == ::getpid())
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
        FILE* status = std::fopen(path, "re");
        if (!status)
            continue;
        long ppid = -1;
        long uid = -1;
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "PPid: %ld", &ppid);
            std::sscanf(line, "Uid: %ld", &uid);
        }
        std::fclose(status);
        if (ppid != parent || uid != long(user))
            continue;
        ++found;
        for (int signal : sent)
            ::kill(pid, signal);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

// A process of `user`'s, forked from this one, that does `step` over and over until stopped: what
// that user's own programs may do while this one saves. stop() gives the sum of what `step`
// returned.
class Meddling {
public:
    Meddling(uid_t user, std::function<int()> step) {
        int stop[2];
        int report[2];
        if (::pipe2(stop, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(stop[1]); // so that its end is seen once this process closes it
            ::close(report[0]);
            long total = becomeInChild(user) ? 0 : -1;
            pollfd stopped{stop[0], POLLIN, 0};
            while (total >= 0 && ::poll(&stopped, 1, 0) == 0)
                total += step();
            const ssize_t told = ::write(report[1], &total, sizeof total);
            ::_exit(told == ssize_t(sizeof total) ? 0 : 1);
        }
        ::close(stop[0]);
        ::close(report[1]);
        m_stop = stop[1];
        m_report = report[0];
    }
    ~Meddling() { stop(); }
    bool started() const { return m_child > 0; }
    // Ends it, once; -1 where it could not act as the user.
    long stop() {
        if (m_child <= 0)
            return m_total;
        // Said, not only closed: a process forked meanwhile may hold this end too.
        const bool told = ::write(m_stop, "", 1) == 1;
        ::close(m_stop);
        if (!told || ::read(m_report, &m_total, sizeof m_total) != ssize_t(sizeof m_total))
            m_total = -1;
        ::close(m_report);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        return m_total;
    }

private:
    pid_t m_child = -1;
    int m_stop = -1;
    int m_report = -1;
    long m_total = 0;
};

// The temporary file of a save under way in `folder`, or nothing.
QByteArray temporaryIn(const QString& folder) {
    for (const QString& name : filesIn(folder))
        if (name.contains(QLatin1String(".uwb-saving-")))
            return QFile::encodeName(folder + QLatin1Char('/') + name);
    return QByteArray();
}

#define UWB_DENY_USER(path, mode, user)                                                                      \
    do {                                                                                                     \
        if (!denyUser(path, mode, user)) {                                                                   \
            QVERIFY2(errno == ENOTSUP, std::strerror(errno));                                                \
            QSKIP("the file system keeps no access lists");                                                  \
        }                                                                                                    \
    } while (false)

// Whose file a save replaces, and who saves it.
enum class NewFileCase {
    UsersOwn,     // the user saves a file of the user's
    RootSaves,    // root saves a file of the user's
    ListKeepsOut, // the user saves a file of the user's whose access list keeps another user out
};

// Who saves.
enum class Saver {
    Root,
    UserWithOverride, // an ordinary user's process that may write any file all the same
    User,
};

// How a file that a save could not give to its owner again is shared with the saver.
enum class Sharing {
    AccessList,       // another's, whose access list lets the saver write it
    StickyGroup,      // another's, of a group the saver is in, in that group's sticky folder
    AnyFileWriter,    // root's, the saver a program that may write any file but not give one away
    OwnOfOtherGroup,  // the saver's own, of a group the saver is not in
    StickyGiver,      // another's in a sticky folder, the saver able to give files away but not
                      // to act as any file's owner
    OwnerActor,       // another's, the saver able to act as any file's owner but not to give
                      // files away
    PassedOnOther,    // the saver's own, of a group the saver is not in, in a folder that passes
                      // another group on
    OfFolderGroup,    // the saver's own, of a group the saver is not in, in a folder of that group
                      // that does not pass it on
};

// A user of no user list, for a member of the group of the user tests act as.
constexpr uid_t kThirdUser = 1001;

// Settings of `size` bytes: the root, and elements whose values are `digit` repeated, so that two
// of one size differ in their values alone (a mixture of them reads too).
QByteArray settingsOfSize(int size, char digit) {
    QByteArray doc = "<config>\n";
    const QByteArray end = "</config>\n";
    const QByteArray line = " <anchor v=\"" + QByteArray(40, digit) + "\"/>\n";
    while (doc.size() + line.size() + end.size() <= size)
        doc += line;
    const int rest = size - doc.size() - end.size();
    if (rest > 0)
        doc += QByteArray(rest - 1, ' ') + '\n';
    return doc + end;
}

// What `bytes` read as, written out again, for comparing settings parsed rather than as bytes.
QByteArray parsed(const QByteArray& bytes) {
    QDomDocument doc;
    return boundedxml::readBytes(bytes, &doc).ok() ? doc.toByteArray() : QByteArray("does not read");
}

// What the file at `path` reads as, as the program reads settings, written out again.
QByteArray readBack(const QString& path) {
    QDomDocument doc;
    const boundedxml::ReadResult read = boundedxml::readFile(path, &doc);
    return read.ok() ? doc.toByteArray() : "does not read: " + read.error.toUtf8();
}

// Writes `content` into the file at `path` itself, whatever it held: its inode and owner stay.
void rewrite(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

// A file system that reports a full disk or a quota only when the written file is synced or
// closed (NFS, FUSE), that cannot sync a folder, or that has no second names for a file (FAT):
// the step named here fails with this error for files under a folder named "faulty" and for that
// folder itself, after it has really been done (a second name is not made).
const char* g_failingStep = nullptr;
int g_failingError = 0;

bool failsAt(const char* step, const char* path) {
    if (!g_failingStep || qstrcmp(g_failingStep, step) != 0)
        return false;
    const size_t length = std::strlen(path);
    return std::strstr(path, "faulty/") || (length >= 7 && std::strcmp(path + length - 7, "/faulty") == 0);
}

// While set, every sync of a folder records what this file holds at that moment.
QString g_watchedFile;
QList<QByteArray> g_folderSyncs;
// Every folder synced, by its path.
QList<QByteArray> g_syncedFolders;

// The path of what `fd` holds, with `name` after it where one is given.
QByteArray pathOf(int fd, const char* name = nullptr) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return QByteArray();
    const QByteArray held(path, int(n));
    return name ? held + '/' + name : held;
}

bool failsAt(const char* step, int fd) {
    return failsAt(step, pathOf(fd).constData());
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int failed() {
    errno = g_failingError;
    return -1;
}

// What a user may do meanwhile in the user's own folder, done once as a save reaches the step
// named: right before the call that is the step, or where that call finds or makes something,
// right after it.
std::function<void()> g_meanwhile;
QByteArray g_meanwhileAt;

// The folder something was last made in, for the step "folder made inside".
QByteArray g_madeIn;

bool armedFor(const char* step) {
    return g_meanwhile && g_meanwhileAt == step;
}

void reached(const char* step, bool isTheStep = true) {
    if (!isTheStep || !armedFor(step))
        return;
    const std::function<void()> act = std::move(g_meanwhile);
    g_meanwhile = nullptr;
    act();
}

bool isTemporary(const char* path) {
    return std::strstr(path, ".uwb-saving-") != nullptr;
}

// The name of the file saved in the tests where another acts while it is saved.
const char kRacedName[] = "BasePara_Config.xml";

void opening(const char* path, int flags) {
    reached("temporary made", (flags & O_CREAT) && isTemporary(path));
    reached("leftovers looked for",
            std::strcmp(path, ".") == 0 && (flags & O_DIRECTORY) && !(flags & O_PATH) && !(flags & O_NOCTTY));
}

bool endsWith(const QByteArray& path, const char* end) {
    return path.endsWith(end);
}

mode_t modeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

// A save killed at a step of its own choosing: where set (in a run of these tests of its own,
// as another user), every step of a save on a file in a folder named "killed" counts (a page
// of a write, as the system may cut a write between two pages, a sync, a cut, room taken, a
// rename), and at this one the process is killed.
int g_killAt = 0;
int g_steps = 0;

void step(const QByteArray& path) {
    if (g_killAt > 0 && path.contains("/killed/") && ++g_steps == g_killAt)
        ::raise(SIGKILL);
}

constexpr qint64 kPage = 4096;

// What is done to the file at this path while it is set, step by step: each page written, each
// cut and each sync, in their order.
QByteArray g_recorded;
struct Done {
    enum Kind { Written, Cut, Synced } kind;
    qint64 at; // where written, or the length cut to
    QByteArray bytes;
};
QList<Done> g_done;

bool recording(const QByteArray& path) {
    return !g_recorded.isEmpty() && path == g_recorded;
}

bool watched() {
    return g_killAt > 0 || !g_recorded.isEmpty();
}

// A step of a save on `fd` that writes nothing: counted, and recorded as `done`.
void stepOn(int fd, const Done& done) {
    if (!watched())
        return;
    const QByteArray path = pathOf(fd);
    step(path);
    if (recording(path))
        g_done << done;
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (!watched())
        return real(fd, data, size, at);
    const QByteArray path = pathOf(fd);
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t piece = size_t(qMin<qint64>(qint64(size - done), kPage - (at + off_t(done)) % kPage));
        step(path);
        const ssize_t n = real(fd, bytes + done, piece, at + off_t(done));
        if (n <= 0)
            return done > 0 ? ssize_t(done) : n;
        if (recording(path))
            g_done << Done{Done::Written, qint64(at) + qint64(done), QByteArray(bytes + done, int(n))};
        done += size_t(n);
    }
    return ssize_t(done);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    stepOn(fd, Done{Done::Synced, 0, {}});
    return real(fd);
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    stepOn(fd, Done{Done::Cut, qint64(length), {}});
    return real(fd, length);
}

extern "C" int fallocate(int fd, int mode, off_t at, off_t length) {
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (watched())
        step(pathOf(fd));
    return real(fd, mode, at, length);
}

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    stepOn(fd, Done{Done::Synced, 0, {}});
    struct stat st;
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (folder && !g_watchedFile.isEmpty())
        g_folderSyncs << testsupport::fileContent(g_watchedFile);
    reached(folder ? "folder synced" : "synced");
    if (folder)
        g_syncedFolders << pathOf(fd);
    const bool fail = failsAt(folder ? "folder sync" : "sync", fd);
    const int result = real(fd);
    return fail ? failed() : result;
}

extern "C" int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    if (armedFor("closed"))
        reached("closed", isTemporary(pathOf(fd).constData()));
    const bool fail = failsAt("close", fd);
    const int result = real(fd);
    return fail ? failed() : result;
}

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    opening(path, flags);
    return real(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    opening(path, flags);
    const int result = real(folder, path, flags, mode);
    reached("found", result >= 0 && (flags & O_PATH) && std::strcmp(path, kRacedName) == 0);
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return failsAt("link", pathOf(toFolder, to).constData()) ? failed()
                                                             : real(fromFolder, from, toFolder, to, flags);
}

extern "C" int fstatat(int folder, const char* path, struct stat* st, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    reached("looked at", std::strcmp(path, kRacedName) == 0);
    return real(folder, path, st, flags);
}

extern "C" int faccessat(int folder, const char* path, int mode, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, int)>("faccessat");
    reached("asked whether it may be written", std::strcmp(path, kRacedName) == 0);
    return real(folder, path, mode, flags);
}

extern "C" ssize_t getxattr(const char* path, const char* name, void* value, size_t size) noexcept {
    static const auto real = next<ssize_t (*)(const char*, const char*, void*, size_t)>("getxattr");
    reached("access list read");
    return real(path, name, value, size);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    reached("access list given");
    return failsAt("access list", fd) ? failed() : real(fd, name, value, size, flags);
}

extern "C" int fremovexattr(int fd, const char* name) noexcept {
    static const auto real = next<int (*)(int, const char*)>("fremovexattr");
    reached("access list given");
    return failsAt("access list", fd) ? failed() : real(fd, name);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
    static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    reached("owner given");
    return real(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    reached("permissions given");
    return real(fd, mode);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (armedFor("written"))
        reached("written", isTemporary(pathOf(fd).constData()));
    if (watched())
        step(pathOf(fd));
    return real(fd, data, size);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    reached("renamed", isTemporary(from));
    if (watched())
        step(pathOf(toFolder, to));
    return real(fromFolder, from, toFolder, to);
}

// Where a folder is made in a folder named "config": the step "folder made" comes once it is.
extern "C" int mkdirat(int folder, const char* path, mode_t mode) noexcept {
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    const int result = real(folder, path, mode);
    if (armedFor("folder made"))
        reached("folder made", result == 0 && endsWith(pathOf(folder), "/config"));
    if (armedFor("folder made inside")) {
        g_madeIn = pathOf(folder);
        reached("folder made inside", result == 0 && g_madeIn.contains("/config/.uwb-making-"));
    }
    return result;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    reached("renamed", isTemporary(from));
    if (watched())
        step(pathOf(toFolder, to));
    if (armedFor("folder renamed in"))
        reached("folder renamed in", endsWith(pathOf(toFolder), "/config"));
    return real(fromFolder, from, toFolder, to, flags);
}

class TestAtomicSave : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    void cleanup() { m_dir.reset(); }

    void specialFilesLeftAlone_data() {
        // A link to a device: /dev/zero was once replaced by a file of settings text.
        testsupport::addSpecialFileRows(
            {SpecialFile::Fifo, SpecialFile::LinkToFifo, SpecialFile::LinkToDevice, SpecialFile::Folder});
    }
    // The save is skipped, nothing is kept aside, and no temporary file stays behind.
    void specialFilesLeftAlone() {
        QFETCH(SpecialFile, kind);
        const QString path = QStringLiteral("config/global_Config.xml");
        UWB_MAKE_SPECIAL_FILE(kind, path);
        const QStringList before = filesIn(QStringLiteral("config"));
        QVERIFY(keepUnreadableCopy(path));
        QVERIFY(!saveFileAtomically(path, "<config/>\n"));
        QVERIFY(testsupport::specialFileIntact(kind, path));
        QCOMPARE(filesIn(QStringLiteral("config")), before);
    }

    // A link whose target is missing is left as it is too: nothing is made where it points.
    void linkToNothingLeftAlone() {
        QVERIFY(QDir().mkpath(QStringLiteral("config")));
        const QString nowhere = QDir::current().absoluteFilePath(QStringLiteral("nowhere.xml"));
        QVERIFY(QFile::link(nowhere, QStringLiteral("config/global_Config.xml")));
        QVERIFY(!saveFileAtomically(QStringLiteral("config/global_Config.xml"), "<config/>\n"));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(QFileInfo(QStringLiteral("config/global_Config.xml")).symLinkTarget(), nowhere);
    }

    // Settings kept elsewhere: the file the link leads to gets the new content and keeps its
    // permissions; the link stays; the unreadable copy is made of that file.
    void linkToRegularFileWrittenThrough() {
        QVERIFY(QDir().mkpath(QStringLiteral("elsewhere")) && QDir().mkpath(QStringLiteral("config")));
        const QString kept = QDir::current().absoluteFilePath(QStringLiteral("elsewhere/global.xml"));
        const QString path = QStringLiteral("config/global_Config.xml");
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(kept, path));

        QVERIFY(keepUnreadableCopy(path));
        QVERIFY(saveFileAtomically(path, "new"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), kept);
        QCOMPARE(testsupport::fileContent(kept), QByteArray("new"));
        QCOMPARE(QFile::permissions(kept), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Kept beside the file itself, where it needs no copy.
        QCOMPARE(testsupport::fileContent(kept + QStringLiteral(".unreadable")), QByteArray("old"));
        QCOMPARE(filesIn(QStringLiteral("elsewhere")), (QStringList{"global.xml", "global.xml.unreadable"}));
        QCOMPARE(filesIn(QStringLiteral("config")), QStringList{"global_Config.xml"});
    }

    void readOnlyFile_data() {
        QTest::addColumn<bool>("root");
        // The rename that replaces a file needs only the folder's permission: a settings file the
        // user made read-only was replaced at the next save.
        QTest::newRow("ordinary user") << false;
        // Root may write a read-only file, as the save that opened the file for writing did.
        QTest::newRow("root") << true;
    }
    void readOnlyFile() {
        QFETCH(bool, root);
        if (root && ::geteuid() != 0)
            QSKIP("only root may write a read-only file");
        UWB_AS_ORDINARY_USER(user, !root);
        const QString path = QStringLiteral("config/global_Config.xml");
        writeFile(path, "<config/>\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));

        SaveProblem problem = SaveProblem::None;
        QCOMPARE(saveFileAtomically(path, "<config>new</config>\n", &problem), root);
        QCOMPARE(problem, root ? SaveProblem::None : SaveProblem::NotWritable);
        QCOMPARE(testsupport::fileContent(path),
                 root ? QByteArray("<config>new</config>\n") : QByteArray("<config/>\n"));
        QCOMPARE(statOf(path).st_mode & 07777, mode_t(0444));
        // Nor is it kept aside for a save that would replace it.
        QCOMPARE(keepUnreadableCopy(path), root);
        QStringList files{"global_Config.xml"};
        if (root)
            files << "global_Config.xml.unreadable";
        QCOMPARE(filesIn(QStringLiteral("config")), files);
    }

    void failedStepKeepsTheOldFile_data() {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("saved");
        QTest::newRow("sync: disk full") << QByteArray("sync") << int(ENOSPC) << false;
        QTest::newRow("sync: I/O error") << QByteArray("sync") << int(EIO) << false;
        QTest::newRow("close: quota") << QByteArray("close") << int(EDQUOT) << false;
        QTest::newRow("close: disk full") << QByteArray("close") << int(ENOSPC) << false;
        // The new file cannot be given the old one's access list (here: none), without which its
        // permissions could let in a user the list kept out.
        QTest::newRow("access list: not permitted") << QByteArray("access list") << int(EPERM) << false;
        // A file system that cannot sync says so: that is no error.
        QTest::newRow("sync not supported") << QByteArray("sync") << int(EINVAL) << true;
    }
    // A short file was renamed over a good one where only the sync or the close told of a full disk.
    void failedStepKeepsTheOldFile() {
        QFETCH(QByteArray, step);
        QFETCH(int, error);
        QFETCH(bool, saved);
        const QString path = QStringLiteral("faulty/global_Config.xml");
        writeFile(path, "old");
        g_failingStep = step.constData();
        g_failingError = error;
        SaveProblem problem = SaveProblem::None;
        const bool result = saveFileAtomically(path, "new", &problem);
        g_failingStep = nullptr;
        QCOMPARE(result, saved);
        QCOMPARE(problem, saved ? SaveProblem::None : SaveProblem::WriteFailed);
        QCOMPARE(testsupport::fileContent(path), saved ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(filesIn(QStringLiteral("faulty")), QStringList{"global_Config.xml"});
    }

    // What saves killed midway left beside the target goes at its next save; a temporary file
    // that a running save holds (another instance's) stays, and so does every file that is not
    // one of the saves' own, whatever its name looks like.
    void leftoversOfKilledSavesRemoved() {
        const QString path = QStringLiteral("config/global_Config.xml");
        writeFile(path, "old");
        const QStringList leftovers{"global_Config.xml.uwb-saving-0123456789ab",
                                    "global_Config.xml.unreadable.uwb-saving-zyxwvutsrq98"};
        const QString held = QStringLiteral("global_Config.xml.uwb-saving-live00000000");
        const QStringList others{"global_Config.xml.bak",
                                 "global_Config.xml.11uxgke", // an older save's name, or a user's
                                 "global_Config.xml.uwb-saving-0123",
                                 "global_Config.xml.uwb-saving-0123456789AB",
                                 "global_Config.xml.uwb-saving-0123456789abc",
                                 "other.xml.uwb-saving-0123456789ab"};
        for (const QString& name : leftovers + others + QStringList{held})
            writeFile(QStringLiteral("config/") + name, "x");
        // Named as a leftover, but not a regular file: never opened, never removed.
        const QString fifo = QStringLiteral("global_Config.xml.uwb-saving-fifo00000000");
        const QString link = QStringLiteral("global_Config.xml.uwb-saving-link00000000");
        QCOMPARE(::mkfifo(QFile::encodeName(QStringLiteral("config/") + fifo).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("global_Config.xml.bak"), QStringLiteral("config/") + link));
        const int lock =
            ::open(QFile::encodeName(QStringLiteral("config/") + held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

        const bool saved = saveFileAtomically(path, "new");
        ::close(lock);
        QVERIFY(saved);
        QStringList expected = others + QStringList{held, fifo, link, QStringLiteral("global_Config.xml")};
        expected.sort();
        QCOMPARE(filesIn(QStringLiteral("config")), expected);
        QCOMPARE(testsupport::fileContent(path), QByteArray("new"));
    }

    void unreadableFileKeptWithoutCopy_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("past the reader's bound") << boundedxml::MaxFileBytes + 1 << false;
        // Once copied at the end of the program: 5 GB took 45 s, 1 TiB would fill the disk.
        QTest::newRow("1 TiB, sparse") << (qint64(1) << 40) << false;
        QTest::newRow("1 TiB, sparse, behind a link") << (qint64(1) << 40) << true;
    }
    // The file gets the name "<file>.unreadable" beside it, the file a link leads to, and the
    // new settings take its own: nothing is copied, nothing else stays.
    void unreadableFileKeptWithoutCopy() {
        QFETCH(qint64, size);
        QFETCH(bool, throughLink);
        const QString path = QStringLiteral("config/global_Config.xml");
        const QString file =
            throughLink ? QDir::current().absoluteFilePath(QStringLiteral("elsewhere/global.xml")) : path;
        writeFile(file, "<config><global_cfg");
        if (!QFile(file).resize(size))
            QSKIP("the file system cannot hold a sparse file of this size");
        if (throughLink) {
            QVERIFY(QDir().mkpath(QStringLiteral("config")));
            QVERIFY(QFile::link(file, path));
        }
        const struct stat before = statOf(file);

        QVERIFY(keepUnreadableCopy(path));
        QVERIFY(saveFileAtomically(path, "<config/>\n"));
        const struct stat kept = statOf(file + QStringLiteral(".unreadable"));
        QCOMPARE(kept.st_dev, before.st_dev);
        QCOMPARE(kept.st_ino, before.st_ino);
        QCOMPARE(qint64(kept.st_size), size);
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config/>\n"));
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(filesIn(QFileInfo(file).path()), (QStringList{name, name + QStringLiteral(".unreadable")}));
    }

    void fileSystemWithoutSecondNames_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        // Within the reader's bound a copy costs little.
        QTest::newRow("within the reader's bound") << boundedxml::MaxFileBytes << true;
        // Past it, the file stays where it is and the save is skipped rather than copied.
        QTest::newRow("1 TiB, sparse") << (qint64(1) << 40) << false;
    }
    void fileSystemWithoutSecondNames() {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        const QString path = QStringLiteral("faulty/global_Config.xml");
        writeFile(path, "<config><global_cfg");
        if (!QFile(path).resize(size))
            QSKIP("the file system cannot hold a sparse file of this size");
        const struct stat before = statOf(path);
        g_failingStep = "link";
        g_failingError = EPERM;
        const bool result = keepUnreadableCopy(path);
        g_failingStep = nullptr;
        QCOMPARE(result, kept);
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QStringList files{"global_Config.xml"};
        if (kept) {
            files << "global_Config.xml.unreadable";
            QCOMPARE(qint64(statOf(path + QStringLiteral(".unreadable")).st_size), size);
            QCOMPARE(testsupport::fileContent(path + QStringLiteral(".unreadable")),
                     testsupport::fileContent(path));
        }
        QCOMPARE(filesIn(QStringLiteral("faulty")), files);
    }

    void ownerKept_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<uint>("shared"); // a group the file is shared in, the saver one of it; 0: none
        // A run as root (sudo, to reach a serial port) left every settings file root's; the
        // user's later saves were all refused.
        QTest::newRow("root replaces a user's file") << true << false << 0u;
        QTest::newRow("root replaces a user's file behind a link") << true << true << 0u;
        // Only root may give a file away: a user's save of another's file that the user may
        // write made it the user's. It is written into the file itself.
        QTest::newRow("a user replaces another's writable file") << false << false << 0u;
        // It became the saver's (its group kept), and the owner lost it.
        QTest::newRow("a member of its group replaces a file shared in that group")
            << false << false << 4343u;
    }
    // The file saved keeps its owner, group, permissions and access list: root's new file is
    // given them, an ordinary user's save (which could not give them) is written into the file.
    void ownerKept() {
        QFETCH(bool, root);
        QFETCH(bool, throughLink);
        QFETCH(uint, shared);
        if (::geteuid() != 0)
            QSKIP("only root may make a file another user's");
        const QString path = QStringLiteral("config/global_Config.xml");
        const QString file = throughLink ? QStringLiteral("elsewhere/global.xml") : path;
        writeFile(file, "old");
        if (throughLink) {
            QVERIFY(QDir().mkpath(QStringLiteral("config")));
            QVERIFY(QFile::link(QDir::current().absoluteFilePath(file), path));
        }
        const uid_t user = 1000;
        const gid_t group = shared ? gid_t(shared) : 1000;
        const mode_t mode = root ? 0640 : shared ? 0660 : 0666;
        QCOMPARE(::chown(QFile::encodeName(file).constData(), user, group), 0);
        // A user its access list keeps out (on a file system without such lists, none).
        const uid_t keptOut = 1001;
        if (!denyUser(file, mode, keptOut)) {
            QCOMPARE(errno, ENOTSUP);
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode), 0);
        }
        const QByteArray list = accessListOf(file);
        // The ordinary user's folder, where the file stays root's; that user may search the
        // working folder.
        QCOMPARE(::chmod("config", 0777), 0);
        QCOMPARE(::chmod(".", 0755), 0);
        {
            testsupport::OrdinaryUser ordinary(!root, shared ? QList<unsigned>{shared} : QList<unsigned>{});
            if (!ordinary.isValid())
                QSKIP(qPrintable(ordinary.why()));
            SaveProblem problem = SaveProblem::WriteFailed;
            QVERIFY(saveFileAtomically(path, "<config>new</config>\n", &problem));
            QCOMPARE(problem, SaveProblem::None);
        }
        QCOMPARE(testsupport::fileContent(file), QByteArray("<config>new</config>\n"));
        const struct stat st = statOf(file);
        QCOMPARE(st.st_uid, user);
        QCOMPARE(st.st_gid, group);
        QCOMPARE(st.st_mode & 07777, mode);
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        // Once gone after a save: the user it kept out could write the file.
        QCOMPARE(accessListOf(file), list);
        QVERIFY(!userMayWrite(keptOut, file));
    }

    void folderSyncedAfterTheRename_data() {
        QTest::addColumn<int>("error"); // what the folder's sync reports; 0: it syncs
        QTest::addColumn<bool>("saved");
        QTest::newRow("synced") << 0 << true;
        // The file has its new content, but a power cut may still bring back the old one.
        QTest::newRow("I/O error") << int(EIO) << false;
        // A file system that cannot sync a folder says so: that is no error.
        QTest::newRow("not supported") << int(EINVAL) << true;
    }
    // Once the file has its name the folder is synced, so the rename lasts through a power cut.
    void folderSyncedAfterTheRename() {
        QFETCH(int, error);
        QFETCH(bool, saved);
        const QString path = QStringLiteral("faulty/global_Config.xml");
        writeFile(path, "old");
        g_failingStep = error ? "folder sync" : nullptr;
        g_failingError = error;
        g_watchedFile = path;
        g_folderSyncs.clear();
        SaveProblem problem = SaveProblem::None;
        const bool result = saveFileAtomically(path, "new", &problem);
        g_failingStep = nullptr;
        g_watchedFile.clear();
        QCOMPARE(g_folderSyncs, QList<QByteArray>{"new"});
        QCOMPARE(result, saved);
        QCOMPARE(problem, saved ? SaveProblem::None : SaveProblem::WriteFailed);
        QCOMPARE(testsupport::fileContent(path), QByteArray("new"));
        QCOMPARE(filesIn(QStringLiteral("faulty")), QStringList{"global_Config.xml"});
    }

    void longNamesSaved_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("stem"); // the part of its temporary names taken from it
        const QByteArray ascii(255, 'p');
        // The mark and the twelve letters after it take 24 of the 255 bytes of a name.
        QTest::newRow("231 bytes, whole in the temporary name") << ascii.left(231) << ascii.left(231);
        QTest::newRow("232 bytes") << ascii.left(232) << ascii.left(231);
        // "Save picture" refused a name of 240 characters as "could not be written".
        QTest::newRow("240 bytes") << ascii.left(236) + ".png" << ascii.left(231);
        QTest::newRow("255 bytes") << ascii << ascii.left(231);
        // Cut between two characters, never inside one.
        const QByteArray wide = QString(84, QChar(0x56FE)).toUtf8(); // 252 bytes
        QTest::newRow("characters of three bytes") << "a" + wide << "a" + wide.left(76 * 3);
    }
    // A name as long as the file system allows is saved, and the next save of it removes what a
    // killed save left under the shortened temporary name, and nothing else: not a temporary
    // file of another target whose name is its stem less a byte.
    void longNamesSaved() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, stem);
        QVERIFY(QDir().mkpath(QStringLiteral("pictures")));
        const QString path = QStringLiteral("pictures/") + QFile::decodeName(name);
        const QString leftover = QFile::decodeName(stem + ".uwb-saving-0123456789ab");
        const QString others =
            QFile::decodeName(stem).chopped(1) + QStringLiteral(".uwb-saving-0123456789ab");
        for (const QString& file : {leftover, others})
            writeFile(QStringLiteral("pictures/") + file, "x");

        SaveProblem problem = SaveProblem::WriteFailed;
        QVERIFY(saveFileAtomically(path, "first", &problem));
        QCOMPARE(problem, SaveProblem::None);
        QVERIFY(saveFileAtomically(path, "second"));
        QCOMPARE(testsupport::fileContent(path), QByteArray("second"));
        QStringList expected{QFile::decodeName(name), others};
        expected.sort();
        QCOMPARE(filesIn(QStringLiteral("pictures")), expected);
    }

    void missingFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("made"); // what stands in the working folder before, or nothing
        QTest::newRow("folder missing") << "typo/curve.png" << QString();
        QTest::newRow("folders missing") << "typo/deeper/curve.png" << QString();
        QTest::newRow("a file where the folder should be") << "file/curve.png"
                                                           << "file";
    }
    // A save that is not to make folders says the folder is missing and makes nothing; the
    // settings' saves make theirs.
    void missingFolder() {
        QFETCH(QString, path);
        QFETCH(QString, made);
        if (!made.isEmpty())
            writeFile(made, "mine");
        const QStringList before = filesIn(QStringLiteral("."));
        SaveProblem problem = SaveProblem::None;
        QVERIFY(!saveFileAtomically(path, "picture", &problem, MissingFolder::Refused));
        QCOMPARE(problem, SaveProblem::NoFolder);
        QCOMPARE(filesIn(QStringLiteral(".")), before);
        if (made.isEmpty()) {
            QVERIFY(saveFileAtomically(path, "settings"));
            QCOMPARE(testsupport::fileContent(path), QByteArray("settings"));
        }
    }

    void linkAtTheKeptNameLeftAlone_data() {
        QTest::addColumn<QString>("linkTarget"); // relative to the settings folder
        // A 1 TiB sparse settings file replaced a document at the end of the program.
        QTest::newRow("a document of the user's") << "../document.txt";
        // The file itself: it was taken for already kept, and then replaced by the save.
        QTest::newRow("the settings file itself") << "global_Config.xml";
        QTest::newRow("nothing") << "../nowhere.txt";
    }
    // The name "<file>.unreadable" is the program's choice: a link standing there is left as it
    // is, whatever it leads to, and the file is not kept, so the save must skip it.
    void linkAtTheKeptNameLeftAlone() {
        QFETCH(QString, linkTarget);
        const QString path = QStringLiteral("config/global_Config.xml");
        const QString kept = path + QStringLiteral(".unreadable");
        writeFile(path, "<config><global_cfg");
        writeFile(QStringLiteral("document.txt"), "my document");
        QVERIFY(QFile::link(linkTarget, kept));
        const struct stat before = statOf(path);

        QVERIFY(!keepUnreadableCopy(path));
        QCOMPARE(testsupport::fileContent(QStringLiteral("document.txt")), QByteArray("my document"));
        QCOMPARE(QFile::symLinkTarget(kept),
                 QDir::cleanPath(QDir(QStringLiteral("config")).absoluteFilePath(linkTarget)));
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config><global_cfg"));
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(filesIn(QStringLiteral("config")),
                 (QStringList{"global_Config.xml", "global_Config.xml.unreadable"}));
    }

    void othersLinks_data() {
        QTest::addColumn<QString>("linkAt"); // the link: the settings file, or a folder of its path
        QTest::addColumn<QString>("linkTo");
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<int>("saver"); // Saver
        QTest::addColumn<int>("owner"); // of the file saved and its folder; -1: nothing is saved
        const QString file = QStringLiteral("config/twr/BasePara_Config.xml");
        const QString folder = QStringLiteral("config/twr");
        const QString above = QStringLiteral("config");
        const int root = int(Saver::Root);
        // With sudo allowed for this program alone, a user's link made root write any file of
        // root's: the settings XML went into it, and "<file>.unreadable" beside it.
        QTest::newRow("a user's link to a root-only file")
            << file << "etc/passwd" << uint(kUser) << root << -1;
        // Root made the settings file in the root-only folder.
        QTest::newRow("a user's link to a root-only folder") << folder << "etc" << uint(kUser) << root << -1;
        QTest::newRow("a user's link above, to a root-only folder")
            << above << "etc" << uint(kUser) << root << -1;
        QTest::newRow("a user's link to a folder open to all, where the user cannot reach")
            << folder << "hidden/open" << uint(kUser) << root << -1;
        // Replaced by a rename, which the sticky folder lets the user do only to the user's own.
        QTest::newRow("a user's link to root's file open to all in a sticky folder")
            << file << "sticky/shared.xml" << uint(kUser) << root << -1;
        // The permissions let the user write there, the access list not: root wrote all the same.
        QTest::newRow("a user's link to a folder open to all whose access list keeps the user out")
            << folder << "closed" << uint(kUser) << root << -1;
        QTest::newRow("a user's link to root's file open to all whose access list keeps the user out")
            << file << "public/closed.xml" << uint(kUser) << root << -1;
        QTest::newRow("a user's link to the user's file")
            << file << "mine/settings.xml" << uint(kUser) << root << int(kUser);
        QTest::newRow("a user's link above, to the user's folder")
            << above << "mine" << uint(kUser) << root << int(kUser);
        // The user's group may write there: root makes the missing folder as the user could,
        // and gives it to the user, as the user would have made it.
        QTest::newRow("a user's link above, to a folder of the user's group")
            << above << "shared" << uint(kUser) << root << int(kUser);
        QTest::newRow("root's own link to a root-only file") << file << "etc/passwd" << 0u << root << 0;
        // Judged as in its link's group alone, which may write there: root wrote where that user
        // may not. A user the system has no entry for could be in any group.
        QTest::newRow("a link of a user the system does not know, to a folder of its link's group")
            << folder << "teamed" << uint(kTeam) << root << -1;
        // Not root, but as able to write any file.
        QTest::newRow("another user's link, the saver overriding permissions")
            << file << "etc/passwd" << uint(kAnotherUser) << int(Saver::UserWithOverride) << -1;
        // Only root's run judged links: a user running the program given the capability made
        // files in root's folder through the user's own link.
        QTest::newRow("the user's own link to a root-only folder, the saver overriding permissions")
            << folder << "etc" << uint(kUser) << int(Saver::UserWithOverride) << -1;
        // An ordinary user follows links as before, whoever made them.
        QTest::newRow("an ordinary user's own link")
            << file << "mine/settings.xml" << uint(kUser) << int(Saver::User) << int(kUser);
        QTest::newRow("another user's link, followed by an ordinary user")
            << file << "mine/settings.xml" << uint(kAnotherUser) << int(Saver::User) << int(kUser);
    }
    // In a user's folder, a run as root (sudo, to reach a serial port) follows the user's link to
    // the settings file, or to a folder of its path, only to where the user could write: else
    // nothing changes anywhere (no file written or made, no "<file>.unreadable", no temporary
    // file), the save is refused as for a file that may not be written, and the window's check
    // says why.
    void othersLinks() {
        QFETCH(QString, linkAt);
        QFETCH(QString, linkTo);
        QFETCH(uint, linkOwner);
        QFETCH(int, saver);
        QFETCH(int, owner);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files and links of other users");
        // Root's: a folder the user may read, one the user may not enter, one open to all with
        // the sticky bit. Another user's that the user's group may write: "shared". The user's:
        // the working folder and "mine".
        writeFile(QStringLiteral("etc/passwd"), "root's own\n");
        writeFile(QStringLiteral("sticky/shared.xml"), "<config/>\n");
        QVERIFY(QDir().mkpath(QStringLiteral("hidden/open")));
        QVERIFY(QDir().mkpath(QStringLiteral("shared")));
        QVERIFY(changeOwner(QStringLiteral("shared"), kAnotherUser, kUser));
        QCOMPARE(::chmod("shared", 0775), 0);
        writeFile(QStringLiteral("mine/settings.xml"), "<config/>\n");
        QCOMPARE(::chmod("hidden", 0700), 0);
        QCOMPARE(::chmod("hidden/open", 0777), 0);
        QCOMPARE(::chmod("sticky", 01777), 0);
        QCOMPARE(::chmod("sticky/shared.xml", 0666), 0);
        QVERIFY(QDir().mkpath(QStringLiteral("teamed")));
        QVERIFY(changeOwner(QStringLiteral("teamed"), 0, kTeam));
        QCOMPARE(::chmod("teamed", 0775), 0);
        // Where any user may search the way to it.
        if (linkTo == QLatin1String("teamed"))
            QCOMPARE(::chmod(".", 0755), 0);
        if (linkTo == QLatin1String("closed")) {
            QVERIFY(QDir().mkpath(linkTo));
            UWB_DENY_USER(linkTo, 0777, kUser);
        } else if (linkTo == QLatin1String("public/closed.xml")) {
            writeFile(linkTo, "<config/>\n");
            QCOMPARE(::chmod("public", 0777), 0);
            UWB_DENY_USER(linkTo, 0666, kUser);
        }
        QVERIFY(QDir().mkpath(QFileInfo(linkAt).path()));
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(linkTo), linkAt));
        for (const char* users : {".", "config", "config/twr", "mine", "mine/settings.xml"})
            QVERIFY(!QFileInfo::exists(users) || changeOwner(users, kUser, kUser));
        QVERIFY(changeOwner(linkAt, linkOwner, linkOwner));
        const QString path = QStringLiteral("config/twr/BasePara_Config.xml");
        const QStringList before = treeState();

        UWB_AS_ORDINARY_USER(user, Saver(saver) != Saver::Root);
        if (Saver(saver) == Saver::UserWithOverride && !overridePermissions())
            QSKIP("cannot keep the capability to override permissions");
        const bool saved = owner >= 0;
        QCOMPARE(saveAccess(path), saved ? SaveAccess::Allowed : SaveAccess::LinkOwnerMayNotWrite);
        keepUnreadableCopy(path);
        SaveProblem problem = SaveProblem::None;
        QCOMPARE(saveFileAtomically(path, "<config>new</config>\n", &problem), saved);
        if (!saved) {
            QCOMPARE(problem, SaveProblem::NotWritable);
            QCOMPARE(treeState(), before);
            return;
        }
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config>new</config>\n"));
        QCOMPARE(QFileInfo(linkAt).isSymLink(), true);
        const QString written = QFileInfo(path).canonicalFilePath();
        QCOMPARE(statOf(written).st_uid, uid_t(owner));
        QCOMPARE(statOf(QFileInfo(written).path()).st_uid, uid_t(owner));
    }

    void folderReplacedByALinkMidSave_data() {
        QTest::addColumn<QByteArray>("step");
        // Each step after the save has found the file, in its order: a save that looked the path
        // up by its name again at any of them (after its check, say) would go through the link.
        for (const char* step :
             {"found", "looked at", "asked whether it may be written", "access list read",
              "leftovers looked for", "temporary made", "owner given", "access list given",
              "permissions given", "written", "synced", "closed", "renamed", "folder synced"})
            QTest::newRow(step) << QByteArray(step);
    }
    // A run as root saves in the user's folder while the user, woken by a step of the save, puts a
    // link to a root-only folder in place of the settings folder: the save stays in the folder it
    // found. Once the temporary file and the rename went through the link, and root's settings
    // file was made in the root-only folder.
    void folderReplacedByALinkMidSave() {
        QFETCH(QByteArray, step);
        if (::geteuid() != 0)
            QSKIP("only root may write where the user may not");
        writeFile(QStringLiteral("etc/passwd"), "root's own\n");
        const QString path = QStringLiteral("config/twr/BasePara_Config.xml");
        writeFile(path, "<config/>\n");
        for (const char* users : {".", "config", "config/twr", "config/twr/BasePara_Config.xml"})
            QVERIFY(changeOwner(users, kUser, kUser));
        const QStringList rootOnly =
            QDir(QStringLiteral("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        g_meanwhileAt = step;
        g_meanwhile = [] {
            QDir().rename(QStringLiteral("config/twr"), QStringLiteral("config/moved"));
            QFile::link(QDir::current().absoluteFilePath(QStringLiteral("etc")),
                        QStringLiteral("config/twr"));
            changeOwner(QStringLiteral("config/twr"), kUser, kUser);
        };
        g_syncedFolders.clear();
        const bool saved = saveFileAtomically(path, "<config>new</config>\n");
        const bool swapped = !g_meanwhile;
        g_meanwhile = nullptr;
        QVERIFY(swapped);
        QVERIFY(saved);
        QCOMPARE(
            QDir(QStringLiteral("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            rootOnly);
        QCOMPARE(testsupport::fileContent(QStringLiteral("etc/passwd")), QByteArray("root's own\n"));
        QCOMPARE(testsupport::fileContent(QStringLiteral("config/moved/BasePara_Config.xml")),
                 QByteArray("<config>new</config>\n"));
        QCOMPARE(filesIn(QStringLiteral("config/moved")), QStringList{"BasePara_Config.xml"});
        QCOMPARE(g_syncedFolders.size(), 1);
        QVERIFY2(g_syncedFolders.constFirst().endsWith("/config/moved"), g_syncedFolders.constFirst());
    }

    void folderSwappedWhileMade_data() {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("keptMode"); // of root's folder that the user may rename
        // Root's folder, renamed by the user over the one just made, was taken for it: given to
        // the user, with the settings file written into it.
        QTest::newRow("a root-only folder renamed over the new one")
            << QByteArray("folder made") << true << 0700;
        // One open to all, taken for the private folder the new one is made in: the user puts
        // another folder of root's at the name of the one made there, which is given away.
        QTest::newRow("a folder of root's open to all renamed over the private one")
            << QByteArray("folder made") << true << 0777;
        // Someone else's at its name since, gone through as such: here the user's link to where
        // the user may not write.
        QTest::newRow("a link put at its name") << QByteArray("folder renamed in") << false << 0700;
    }
    // As a run as root makes the settings folder config/twr in the user's folder, the user swaps
    // something in: a folder is taken as made only if it is the one root made.
    void folderSwappedWhileMade() {
        QFETCH(QByteArray, step);
        QFETCH(bool, saved);
        QFETCH(int, keptMode);
        if (::geteuid() != 0)
            QSKIP("only root may write where the user may not");
        writeFile(QStringLiteral("etc/passwd"), "root's own\n");
        writeFile(QStringLiteral("config/kept/secret"), "root's secret\n");
        QCOMPARE(::chmod("config/kept", mode_t(keptMode)), 0);
        writeFile(QStringLiteral("config/private/secret"), "root's secret\n");
        QCOMPARE(::chmod("config/private", 0700), 0);
        for (const char* users : {".", "config"})
            QVERIFY(changeOwner(QString::fromLatin1(users), kUser, kUser));
        const ino_t kept = statOf(QStringLiteral("config/kept")).st_ino;
        const QStringList rootOnly = filesIn(QStringLiteral("etc"));
        g_meanwhileAt = step;
        g_meanwhile = [step, kept] {
            if (step == "folder made") {
                QStringList made = filesIn(QStringLiteral("config"));
                made.removeOne(QStringLiteral("kept"));
                made.removeOne(QStringLiteral("private"));
                if (made.size() == 1)
                    ::rename("config/kept",
                             QFile::encodeName(QStringLiteral("config/") + made.first()).constData());
                // In a folder open to all, the user may put root's other folder at the name of
                // the one made there.
                g_meanwhileAt = "folder made inside";
                g_meanwhile = [kept] {
                    const struct stat in = statOf(QFile::decodeName(g_madeIn));
                    if (in.st_ino == kept && (in.st_mode & 0777) == 0777)
                        ::rename("config/private", g_madeIn + "/twr");
                };
                return;
            }
            QFile::link(QDir::current().absoluteFilePath(QStringLiteral("etc")),
                        QStringLiteral("config/twr"));
            changeOwner(QStringLiteral("config/twr"), kUser, kUser);
        };
        const QString path = QStringLiteral("config/twr/BasePara_Config.xml");
        SaveProblem problem = SaveProblem::None;
        const bool result = saveFileAtomically(path, "<config/>\n", &problem);
        const bool swapped = !g_meanwhile || g_meanwhileAt == "folder made inside";
        g_meanwhile = nullptr;
        QVERIFY(swapped);
        QCOMPARE(result, saved);
        QCOMPARE(filesIn(QStringLiteral("etc")), rootOnly);
        // Root's other folder is root's alone still, where it was.
        QCOMPARE(statOf(QStringLiteral("config/private")).st_uid, uid_t(0));
        QCOMPARE(statOf(QStringLiteral("config/private")).st_mode & 07777, mode_t(0700));
        QCOMPARE(filesIn(QStringLiteral("config/private")), QStringList{"secret"});
        // Root's folder is as it was, under whatever name the user gave it.
        QString keptNow;
        for (const QString& name : filesIn(QStringLiteral("config")))
            if (statOf(QStringLiteral("config/") + name).st_ino == kept)
                keptNow = QStringLiteral("config/") + name;
        QVERIFY(!keptNow.isEmpty());
        QCOMPARE(statOf(keptNow).st_uid, uid_t(0));
        QCOMPARE(statOf(keptNow).st_mode & 07777, mode_t(keptMode));
        QCOMPARE(filesIn(keptNow), QStringList{"secret"});
        // Nothing else is left there.
        QCOMPARE(filesIn(QStringLiteral("config")).size(), 3);
        if (!saved) {
            QCOMPARE(problem, SaveProblem::NotWritable);
            QVERIFY(QFileInfo(QStringLiteral("config/twr")).isSymLink());
            return;
        }
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config/>\n"));
        QCOMPARE(statOf(QStringLiteral("config/twr")).st_uid, kUser);
    }

    void newFileClosedToOthers_data() {
        QTest::addColumn<int>("kind"); // NewFileCase
        QTest::addColumn<QByteArray>("step");
        const char* const cases[] = {"the user's file kept 0600", "root saving the user's file kept 0600",
                                     "the user's file whose access list keeps the other out"};
        for (int kind = 0; kind < 3; ++kind)
            for (const char* step :
                 {"owner given", "access list given", "permissions given", "written", "renamed"}) {
                // The user's new file is the user's from the start: no owner to give.
                if (NewFileCase(kind) != NewFileCase::RootSaves && qstrcmp(step, "owner given") == 0)
                    continue;
                QTest::addRow("%s, %s", cases[kind], step) << kind << QByteArray(step);
            }
    }
    // Another user who may list the folder opens the save's new file at each step before it has
    // the file's name: a file others may not read is never open to them. The new file was made as
    // any new file (0644 here) and given the old one's permissions only later: a watcher that
    // opened it meanwhile read all that was written into it.
    void newFileClosedToOthers() {
        QFETCH(int, kind);
        QFETCH(QByteArray, step);
        if (::geteuid() != 0)
            QSKIP("only root may act as another user");
        const QString path = QStringLiteral("config/global_Config.xml");
        writeFile(path, "<config>old</config>\n");
        for (const char* users : {".", "config", "config/global_Config.xml"})
            QVERIFY(changeOwner(QString::fromLatin1(users), kUser, kUser));
        QCOMPARE(::chmod("config", 0755), 0);
        QCOMPARE(::chmod(".", 0755), 0);
        const mode_t mode = NewFileCase(kind) == NewFileCase::ListKeepsOut ? 0644 : 0600;
        if (NewFileCase(kind) == NewFileCase::ListKeepsOut)
            UWB_DENY_USER(path, mode, kAnotherUser);
        else
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const QByteArray list = accessListOf(path);
        const mode_t mask = ::umask(022); // a new file open to all to read
        UWB_AS_ORDINARY_USER(user, NewFileCase(kind) != NewFileCase::RootSaves);
        QByteArray seen;
        bool opened = false;
        g_meanwhileAt = step;
        g_meanwhile = [&seen, &opened] {
            seen = temporaryIn(QStringLiteral("config"));
            opened = !seen.isEmpty() && openableBy(kAnotherUser, seen);
        };
        const bool saved = saveFileAtomically(path, "<config>new</config>\n");
        g_meanwhile = nullptr;
        ::umask(mask);
        QVERIFY(saved);
        QVERIFY2(!seen.isEmpty(), "the step was not reached");
        QVERIFY2(!opened, seen);
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config>new</config>\n"));
        QCOMPARE(statOf(path).st_mode & 07777, mode);
        QCOMPARE(statOf(path).st_uid, kUser);
        QCOMPARE(accessListOf(path), list);
    }

    // A run as root judges the user's link at each save as that user. A process of that user's
    // ids did it, which the user could stop (the save waited for as long as the user chose) or end
    // (with the program's own handlers: the program ended "on a signal"). The user's own program
    // here stops and signals every process of the user's that this one starts, all through the
    // saves (kill(-1) would do so too, and to that user's processes elsewhere on the machine).
    void checkedUserCannotHoldTheSave() {
        if (::geteuid() != 0)
            QSKIP("only root may act as another user");
        settingsThroughUsersLink();
        if (QTest::currentTestFailed())
            return;
        const QString path = QStringLiteral("config/twr/BasePara_Config.xml");
        const pid_t self = ::getpid();
        Meddling user(kUser, [self] { return signalChildrenOf(self, kUser, {SIGSTOP, SIGTERM}); });
        QVERIFY(user.started());
        constexpr int kSaves = 100;
        std::atomic<int> saved{0};
        std::atomic<bool> done{false};
        std::thread saving([&path, &saved, &done] {
            for (int i = 0; i < kSaves; ++i)
                saved += saveFileAtomically(path, QByteArray::number(i)) ? 1 : 0;
            done = true;
        });
        const bool finished =
            testsupport::waitFor([&done] { return done.load(); }, 5 * testsupport::kEventWaitMs);
        const long signalled = user.stop();
        signalChildrenOf(self, kUser, {SIGKILL}); // a save that waits for one stopped goes on
        saving.join();
        QVERIFY2(signalled >= 0, "cannot act as the user");
        QCOMPARE(signalled, 0L);
        QVERIFY(finished);
        QCOMPARE(saved.load(), kSaves);
        QCOMPARE(testsupport::fileContent(QStringLiteral("mine/BasePara_Config.xml")),
                 QByteArray::number(kSaves - 1));
    }

    void othersFileMovedIn_data() {
        QTest::addColumn<QByteArray>("step"); // empty: moved in and out by the user all through
        for (const char* step : {"looked at", "asked whether it may be written", "access list read",
                                 "owner given", "written", "renamed"})
            QTest::newRow(step) << QByteArray(step);
        // 5 of 200 saves replaced root's file (the steps above find it every time).
        QTest::newRow("in and out, through 500 saves") << QByteArray();
    }
    // A run as root saves through the user's link into the user's folder, where the user moves a
    // file of root's (that the user may not write) to the name saved: root's file is never
    // replaced, whenever it comes.
    void othersFileMovedIn() {
        QFETCH(QByteArray, step);
        if (::geteuid() != 0)
            QSKIP("only root may act as another user");
        settingsThroughUsersLink();
        if (QTest::currentTestFailed())
            return;
        writeFile(QStringLiteral("mine/roots.xml"), "root's own\n");
        // Held, so that it is told by its descriptor whatever its name, and its number is never
        // another file's.
        const int roots = ::open("mine/roots.xml", O_RDONLY | O_CLOEXEC);
        QVERIFY(roots >= 0);
        struct Closed {
            int fd;
            ~Closed() { ::close(fd); }
        } closed{roots};
        const QString path = QStringLiteral("config/twr/BasePara_Config.xml");
        int saved = 0;
        if (step.isEmpty()) {
            Meddling user(kUser, [] {
                ::rename("mine/roots.xml", "mine/BasePara_Config.xml");
                ::rename("mine/BasePara_Config.xml", "mine/roots.xml");
                return 0;
            });
            QVERIFY(user.started());
            // What was saved is looked at after each save, before the user's moves put it away.
            constexpr int kSaves = 500;
            QStringList roots;
            for (int i = 0; i < kSaves; ++i) {
                saved += saveFileAtomically(path, "<config>new</config>\n") ? 1 : 0;
                for (const char* name : {"mine/BasePara_Config.xml", "mine/roots.xml"}) {
                    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                    struct stat at {};
                    char head[8] = {};
                    if (fd >= 0 && ::fstat(fd, &at) == 0 && at.st_uid == 0 && ::pread(fd, head, 7, 0) == 7 &&
                        qstrcmp(head, "<config") == 0)
                        roots << QStringLiteral("save %1: %2").arg(i).arg(QLatin1String(name));
                    if (fd >= 0)
                        ::close(fd);
                }
            }
            QCOMPARE(user.stop(), 0L);
            QCOMPARE(roots, QStringList());
        } else {
            g_meanwhileAt = step;
            g_meanwhile = [] { ::rename("mine/roots.xml", "mine/BasePara_Config.xml"); };
            saved = saveFileAtomically(path, "<config>new</config>\n") ? 1 : 0;
            const bool moved = !g_meanwhile;
            g_meanwhile = nullptr;
            QVERIFY(moved);
            QCOMPARE(saved, 0);
        }
        // Root's file is as it was where it has a name still: in the loop the user's own moves
        // may put the new file over it, as the user may in the user's own folder.
        struct stat st {};
        QCOMPARE(::fstat(roots, &st), 0);
        QVERIFY2(st.st_nlink > 0 || step.isEmpty(), "root's file was replaced");
        char content[64] = {};
        QCOMPARE(::pread(roots, content, sizeof content - 1, 0), ssize_t(11));
        QCOMPARE(QByteArray(content), QByteArray("root's own\n"));
        QCOMPARE(st.st_uid, uid_t(0));
        // What was saved is the user's: a save that replaced root's file left it root's.
        for (const QString& name : filesIn(QStringLiteral("mine"))) {
            const QString file = QStringLiteral("mine/") + name;
            if (statOf(file).st_ino != st.st_ino) {
                QCOMPARE(testsupport::fileContent(file), QByteArray("<config>new</config>\n"));
                QCOMPARE(statOf(file).st_uid, kUser);
            }
        }
    }

    // The access list kept is the one of the file replaced: one switched in while the list was
    // read, and switched back before the rename, gave its own (none here) to the new file, which
    // then let in the user the old file kept out.
    void accessListOfTheFileFound() {
        const QString path = QStringLiteral("config/BasePara_Config.xml");
        writeFile(path, "A");
        writeFile(QStringLiteral("config/other.xml"), "B");
        UWB_DENY_USER(path, 0644, kAnotherUser);
        const QByteArray list = accessListOf(path);
        QCOMPARE(::chmod("config/other.xml", 0644), 0);
        g_meanwhileAt = "asked whether it may be written";
        g_meanwhile = [] {
            ::rename("config/BasePara_Config.xml", "config/aside.xml");
            ::rename("config/other.xml", "config/BasePara_Config.xml");
            g_meanwhileAt = "permissions given";
            g_meanwhile = [] {
                ::rename("config/BasePara_Config.xml", "config/other.xml");
                ::rename("config/aside.xml", "config/BasePara_Config.xml");
            };
        };
        saveFileAtomically(path, "new");
        g_meanwhile = nullptr;
        // Either the save saw the switch and left the file switched in as it is, or it replaced
        // the file it found and kept its list.
        if (testsupport::fileContent(path) == "B") {
            QCOMPARE(accessListOf(path), QByteArray());
            QCOMPARE(accessListOf(QStringLiteral("config/aside.xml")), list);
        } else {
            QCOMPARE(testsupport::fileContent(path), QByteArray("new"));
            QCOMPARE(accessListOf(path), list);
        }
    }

    void fileSystemOfFixedOwners_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("perms");
        // A USB stick mounted for the user (FAT: uid=, umask=).
        QTest::newRow("root, on a file system shown as the user's") << true << "0755";
        QTest::newRow("root, on a file system shown as the user's, open to all") << true << "0777";
        QTest::newRow("the user, on a file system shown as the user's") << false << "0755";
    }
    // A file system that shows one owner and fixed permissions for everything never showed the
    // private folder a folder is made in as the saver's alone: the settings' folders, Logs/ and
    // the strip chart's folder were never made there, and each try left 100 private folders.
    void fileSystemOfFixedOwners() {
        QFETCH(bool, root);
        QFETCH(QString, perms);
        if (::geteuid() != 0)
            QSKIP("only root may mount a file system");
        QVERIFY(QDir().mkpath(QStringLiteral("disk")) && QDir().mkpath(QStringLiteral("stick")));
        QVERIFY(changeOwner(QStringLiteral("disk"), kUser, kUser));
        const QString stick = QDir::current().absoluteFilePath(QStringLiteral("stick"));
        QProcess bindfs;
        const QString user = QString::number(kUser);
        bindfs.start(QStringLiteral("bindfs"),
                     {"--force-user=" + user, "--force-group=" + user, "--perms=" + perms, "-o",
                      "allow_other", QStringLiteral("disk"), stick});
        if (!bindfs.waitForFinished(testsupport::kEventWaitMs) ||
            bindfs.exitStatus() != QProcess::NormalExit || bindfs.exitCode() != 0)
            QSKIP(qPrintable(
                QStringLiteral("a file system of fixed owners cannot be mounted here (bindfs: %1)")
                    .arg(bindfs.errorString() + QString::fromLocal8Bit(bindfs.readAllStandardError()))));
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(stick)};
        QCOMPARE(statOf(stick).st_uid, kUser);
        const QString path = QStringLiteral("stick/config/twr/BasePara_Config.xml");
        {
            UWB_AS_ORDINARY_USER(ordinary, !root);
            SaveProblem problem = SaveProblem::WriteFailed;
            QVERIFY(saveFileAtomically(path, "<config/>\n", &problem));
            QCOMPARE(problem, SaveProblem::None);
            const saveplace::NewFilesFolder logs(QByteArrayLiteral("stick/Logs"));
            QCOMPARE(logs.problem(), saveplace::MakeProblem::None);
            QVERIFY(logs.isThere());
        }
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config/>\n"));
        QVERIFY(QFileInfo(QStringLiteral("stick/Logs")).isDir());
        QStringList left;
        QDirIterator it(QStringLiteral("disk"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(QLatin1String(".uwb-")))
                left << it.filePath();
        QCOMPARE(left, QStringList());
    }

    void madeForTheFolderOwner_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");   // the user's folder that is there, or where the link leads
        QTest::addColumn<uint>("group");       // of what is made (and of the user's folder)
        QTest::addColumn<bool>("throughLink"); // config/twr is the user's link to `folder`
        // After one run as root the user's saves of these were refused.
        QTest::newRow("a missing file") << "config/deo/BasePara_Config.xml"
                                        << "config/deo" << uint(kUser) << false;
        QTest::newRow("missing folders") << "config/zara/BasePara_Config.xml"
                                         << "." << uint(kUser) << false;
        QTest::newRow("in a folder of another group") << "shared/deo/BasePara_Config.xml"
                                                      << "shared" << uint(kAnotherUser) << false;
        // Root's file was left there, through the user's link: the user's next save was refused.
        // What the user would have made is the user's.
        const QString linked = QStringLiteral("config/twr/BasePara_Config.xml");
        QTest::newRow("through the user's link to root's sticky folder open to all")
            << linked << "sticky" << uint(kUser) << true;
        QTest::newRow("through the user's link to another's folder the user's group may write")
            << linked << "groups" << uint(kUser) << true;
        // As the user's own file gets there.
        QTest::newRow("through the user's link to a folder that passes its group on")
            << linked << "grouped" << uint(kAnotherUser) << true;
    }
    // What root's save makes (the file, missing folders) gets the owner and group of the folder
    // it is made in, or, where root followed the user's link there, is the user's; so the user
    // saves it afterwards, and saves beside it.
    void madeForTheFolderOwner() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(uint, group);
        QFETCH(bool, throughLink);
        if (::geteuid() != 0)
            QSKIP("only root may save in another user's folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(changeOwner(QStringLiteral("."), kUser, kUser));
        if (throughLink) {
            // Root's, open to all; another user's that the user's group may write; another
            // user's open to all, whose files get its group.
            const bool sticky = folder == QLatin1String("sticky");
            const bool groups = folder == QLatin1String("groups");
            QVERIFY(sticky || changeOwner(folder, kAnotherUser, groups ? kUser : kAnotherUser));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), sticky   ? 01777
                                                                    : groups ? 0775
                                                                             : 02777),
                     0);
            QVERIFY(QDir().mkpath(QStringLiteral("config")));
            QVERIFY(QFile::link(QDir::current().absoluteFilePath(folder), QStringLiteral("config/twr")));
            for (const char* users : {"config", "config/twr"})
                QVERIFY(changeOwner(QString::fromLatin1(users), kUser, kUser));
        } else {
            QVERIFY(changeOwner(folder, kUser, group));
        }

        QVERIFY(saveFileAtomically(path, "<config>root's</config>\n"));
        const QString file = throughLink ? folder + QStringLiteral("/BasePara_Config.xml") : path;
        for (QString made = file; made != folder; made = QFileInfo(made).path()) {
            const struct stat st = statOf(made);
            QCOMPARE(st.st_uid, kUser);
            QCOMPARE(st.st_gid, gid_t(group));
        }
        UWB_AS_ORDINARY_USER(user, true);
        QCOMPARE(saveAccess(path), SaveAccess::Allowed);
        QVERIFY(saveFileAtomically(path, "<config>the user's</config>\n"));
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config>the user's</config>\n"));
        QVERIFY(saveFileAtomically(QFileInfo(path).path() + QStringLiteral("/AnchPara_Config.xml"),
                                   "<config/>\n"));
    }

    void savedIntoTheFile_data() {
        QTest::addColumn<int>("sharing"); // Sharing
        // Another user opened the program in the owner's folder and closed it, changing nothing:
        // the file became that user's, its owner could no longer read or write it, and the
        // members of that user's group, whom it kept out, read it.
        QTest::newRow("another's file that its access list shares") << int(Sharing::AccessList);
        // The rename was refused (in a sticky folder only a file's owner may replace it), nothing
        // was saved, and the window said nothing.
        QTest::newRow("another's file in a sticky folder of a group") << int(Sharing::StickyGroup);
        // The program given the capability to write any file made root's files the user's.
        QTest::newRow("root's file, the saver able to write any file") << int(Sharing::AnyFileWriter);
        // The new file was in the saver's group: the file's group, and its members, lost it.
        QTest::newRow("the saver's own file of a group the saver is not in") << int(Sharing::OwnOfOtherGroup);
        // The new file got the owner, but the rename was refused.
        QTest::newRow("another's file in a sticky folder, the saver able to give files away")
            << int(Sharing::StickyGiver);
        // Acting as any file's owner gives no file away: a new file would be the saver's.
        QTest::newRow("another's file, the saver able to act as any file's owner")
            << int(Sharing::OwnerActor);
        // A new file would take the folder's group, not the file's.
        QTest::newRow("the saver's own file of a group the saver is not in, its folder passing on another")
            << int(Sharing::PassedOnOther);
        // A folder of the file's group that does not pass it on gives a new file the saver's group.
        QTest::newRow("the saver's own file of a group the saver is not in, in a folder of that group")
            << int(Sharing::OfFolderGroup);
    }
    // A save whose new file could not be given the file's owner and group is written into the
    // file itself: its owner, group, permissions, access list, inode and other names stay, nothing
    // else is made or left beside it, and the window's check says it may be saved.
    void savedIntoTheFile() {
        QFETCH(int, sharing);
        const Sharing how = Sharing(sharing);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files of other users");
        const bool own = how == Sharing::OwnOfOtherGroup || how == Sharing::PassedOnOther ||
                         how == Sharing::OfFolderGroup;
        const uid_t owner = how == Sharing::AnyFileWriter ? 0 : own ? kUser : kAnotherUser;
        const gid_t group = how == Sharing::StickyGroup || own ? kTeam : owner;
        const gid_t folderGroup = how == Sharing::StickyGroup || how == Sharing::OfFolderGroup ? kTeam
                                  : how == Sharing::PassedOnOther                              ? kAnotherUser
                                                                                               : owner;
        const QString folder = QStringLiteral("shared");
        const QString path = folder + QStringLiteral("/BasePara_Config.xml");
        const QString otherName = folder + QStringLiteral("/kept.xml");
        const QByteArray old = settingsOfSize(6000, '0');
        const QByteArray fresh = settingsOfSize(9000, '1');
        writeFile(path, old);
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()), 0);
        QCOMPARE(::chmod(".", 0755), 0);
        QVERIFY(changeOwner(path, owner, group));
        QVERIFY(changeOwner(folder, owner, folderGroup));
        bool lists = true;
        switch (how) {
        case Sharing::AccessList:
            // The folder's list lets the saver in, the file's lets the saver write it (the
            // owner's group may read it, and no one else).
            lists = giveList(folder, 0755, accessList(0755, kUser, 7, 7)) &&
                    giveList(path, 0640, accessList(0640, kUser, 6, 6));
            break;
        case Sharing::StickyGroup:
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 03770), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
            break;
        case Sharing::AnyFileWriter:
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            break;
        case Sharing::OwnOfOtherGroup:
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);
            break;
        case Sharing::StickyGiver:
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            break;
        case Sharing::OwnerActor:
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            break;
        case Sharing::PassedOnOther:
        case Sharing::OfFolderGroup:
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(),
                             how == Sharing::PassedOnOther ? 02775 : 0775),
                     0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);
            break;
        }
        if (!lists) {
            QVERIFY2(errno == ENOTSUP, std::strerror(errno));
            QSKIP("the file system keeps no access lists");
        }
        const struct stat before = statOf(path);
        const QByteArray list = accessListOf(path);
        {
            testsupport::OrdinaryUser saver(true, how == Sharing::StickyGroup ? QList<unsigned>{kTeam}
                                                                              : QList<unsigned>{});
            if (!saver.isValid())
                QSKIP(qPrintable(saver.why()));
            if (how == Sharing::AnyFileWriter && !overridePermissions())
                QSKIP("cannot keep the capability to override permissions");
            if (how == Sharing::StickyGiver && !raiseCapability(CAP_CHOWN))
                QSKIP("cannot keep the capability to give files away");
            if (how == Sharing::OwnerActor && !raiseCapability(CAP_FOWNER))
                QSKIP("cannot keep the capability to act as any file's owner");
            QCOMPARE(saveAccess(path), SaveAccess::Allowed);
            SaveProblem problem = SaveProblem::WriteFailed;
            QVERIFY(saveFileAtomically(path, fresh, &problem));
            QCOMPARE(problem, SaveProblem::None);
        }
        QCOMPARE(readBack(path), parsed(fresh));
        QCOMPARE(readBack(otherName), parsed(fresh));
        const struct stat after = statOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, group);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(accessListOf(path), list);
        QCOMPARE(filesIn(folder), (QStringList{"BasePara_Config.xml", "kept.xml"}));
        if (how == Sharing::AccessList) {
            const QByteArray native = QFile::encodeName(path);
            QVERIFY(openableBy(kAnotherUser, native, O_RDONLY));
            QVERIFY(openableBy(kAnotherUser, native, O_WRONLY));
            QVERIFY(!openableBy(kThirdUser, native, O_RDONLY, gid_t(kUser)));
        }
    }

    void notWrittenIntoTheFile_data() {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<bool>("locked"); // another save holds the file
        QTest::addColumn<int>("problem"); // SaveProblem
        // Nothing could tell what a kill left of it from what it held: it was made the saver's.
        QTest::newRow("a picture")
            << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'p') << false << int(SaveProblem::NotWritable);
        // Its record would take the file past what the settings reader reads.
        QTest::newRow("settings too long to be written into it with their record")
            << settingsOfSize(500 * 1024, '1') << false << int(SaveProblem::WriteFailed);
        // Two saves writing into one file at once would write over each other's records.
        QTest::newRow("while another save writes into it") << settingsOfSize(9000, '1') << true
                                                           << int(SaveProblem::WriteFailed);
    }
    // A save that is to be written into another's file and cannot be fails as any refused save,
    // and the file is left as it was, its owner's.
    void notWrittenIntoTheFile() {
        QFETCH(QByteArray, saved);
        QFETCH(bool, locked);
        QFETCH(int, problem);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files of other users");
        const QString path = QStringLiteral("config/BasePara_Config.xml");
        const QByteArray old = settingsOfSize(6000, '0');
        writeFile(path, old);
        QVERIFY(changeOwner(path, kAnotherUser, kAnotherUser));
        QCOMPARE(::chmod("config", 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const struct stat before = statOf(path);
        const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        if (locked)
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        bool result = true;
        SaveProblem said = SaveProblem::None;
        {
            testsupport::OrdinaryUser saver(true);
            if (saver.isValid())
                result = saveFileAtomically(path, saved, &said);
        }
        ::close(held);
        QVERIFY(!result);
        QCOMPARE(int(said), problem);
        QCOMPARE(testsupport::fileContent(path), old);
        QCOMPARE(statOf(path).st_uid, kAnotherUser);
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(filesIn(QStringLiteral("config")), QStringList{"BasePara_Config.xml"});
    }

    void replacedByANewFile_data() {
        QTest::addColumn<bool>("root");        // else the saver is the ordinary user, owner of the file
        QTest::addColumn<bool>("inGroup");     // the saver is in the file's group besides its own
        QTest::addColumn<int>("folderMode");   // of the folder, another user's for root, else the saver's
        QTest::addColumn<bool>("folderGroup"); // the folder is of the file's group
        // Only its own group was counted: the save was written into the file, a picture refused.
        QTest::newRow("the saver's own file of a group the saver is in besides its own")
            << false << true << 0755 << false;
        QTest::newRow("the saver's own file of a group that its folder passes on")
            << false << false << 02775 << true;
        // Root may replace any file of a sticky folder.
        QTest::newRow("root, another's file in another's sticky folder") << true << false << 01777 << false;
    }
    // Where a new file can be given the file's owner and group and put in its place, a save makes
    // one, so that a picture (which is never written into a file) is saved as well; the file keeps
    // its owner, group and permissions.
    void replacedByANewFile() {
        QFETCH(bool, root);
        QFETCH(bool, inGroup);
        QFETCH(int, folderMode);
        QFETCH(bool, folderGroup);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files of other users");
        const uid_t owner = root ? kAnotherUser : kUser;
        const gid_t group = root ? kAnotherUser : kTeam;
        const QString folder = QStringLiteral("shared");
        const QString path = folder + QStringLiteral("/curve.png");
        writeFile(path, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'o'));
        QCOMPARE(::chmod(".", 0755), 0);
        QVERIFY(changeOwner(path, owner, group));
        QVERIFY(changeOwner(folder, owner, folderGroup ? group : owner));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'p');
        SaveProblem problem = SaveProblem::WriteFailed;
        bool saved = false;
        {
            testsupport::OrdinaryUser saver(!root, inGroup ? QList<unsigned>{kTeam} : QList<unsigned>{});
            if (!saver.isValid())
                QSKIP(qPrintable(saver.why()));
            saved = saveFileAtomically(path, picture, &problem);
        }
        QCOMPARE(problem, SaveProblem::None);
        QVERIFY(saved);
        QCOMPARE(testsupport::fileContent(path), picture);
        const struct stat after = statOf(path);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, group);
        QCOMPARE(after.st_mode & 07777, mode_t(0664));
        QCOMPARE(filesIn(folder), QStringList{"curve.png"});
    }

    // Another's file that does not read, which a save would write into: it cannot be kept aside
    // (a second name would be written into too, a copy would be the saver's), so the settings'
    // save leaves it as it is, and the window's check says so. It was kept under a second name and
    // replaced by a file of the saver's.
    void othersUnreadableFileStays() {
        if (::geteuid() != 0)
            QSKIP("only root may set up the files of other users");
        const QString path = QStringLiteral("config/BasePara_Config.xml");
        writeFile(path, "<config><anchor");
        QVERIFY(changeOwner(path, kAnotherUser, kAnotherUser));
        QCOMPARE(::chmod("config", 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        UWB_AS_ORDINARY_USER(saver, true);
        QCOMPARE(saveAccess(path), SaveAccess::OtherUsersFile);
        QVERIFY(!keepUnreadableCopy(path));
        QCOMPARE(filesIn(QStringLiteral("config")), QStringList{"BasePara_Config.xml"});
        QCOMPARE(testsupport::fileContent(path), QByteArray("<config><anchor"));
    }

    void killedWhileWrittenIntoTheFile_data() {
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        // Of one length the old and the new settings differ in their values alone: a mixture of
        // them reads.
        QTest::newRow("of one length") << 9000 << 9000;
        QTest::newRow("the new settings longer") << 5000 << 11000;
        QTest::newRow("the new settings shorter") << 11000 << 5000;
        // What the save adds after them would begin a few bytes before a page's end.
        QTest::newRow("the old settings ending just before a page's end") << int(2 * kPage - 6) << 5000;
    }
    // Another user's save written into the file (here one open to all), killed at each of its
    // steps in turn (each page of a write, as the system may cut a write between two pages), in a
    // run of these tests of its own as that user: the file reads as the old settings or as the new
    // ones, never a mixture, never empty, and stays its owner's.
    void killedWhileWrittenIntoTheFile() {
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        const QByteArray old = settingsOfSize(oldSize, '0');
        const QByteArray fresh = settingsOfSize(newSize, '1');
        const QByteArray killAt = qgetenv("UWB_TEST_KILL_AT");
        if (!killAt.isEmpty()) {
            g_killAt = killAt.toInt();
            QVERIFY(saveFileAtomically(qEnvironmentVariable("UWB_TEST_KILLED_FILE"), fresh));
            return;
        }
        if (::geteuid() != 0)
            QSKIP("only root may act as another user");
        if (!userMay(kUser, "-x", QCoreApplication::applicationFilePath()))
            QSKIP("the user may not run this test program where it was built");
        QVERIFY(QDir().mkpath(QStringLiteral("killed")));
        // The runs' own working folders, which a run killed leaves, go with this test's.
        QVERIFY(QDir().mkpath(QStringLiteral("runs")));
        QCOMPARE(::chmod(".", 0755), 0);
        QCOMPARE(::chmod("killed", 0777), 0);
        QCOMPARE(::chmod("runs", 0777), 0);
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("killed/BasePara_Config.xml"));
        writeFile(path, old);
        QVERIFY(changeOwner(path, kAnotherUser, kAnotherUser));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const struct stat before = statOf(path);
        constexpr int kMostSteps = 100;
        int olds = 0;
        int news = 0;
        for (int at = 1;; ++at) {
            QVERIFY2(at <= kMostSteps, "the save did not end within the steps counted");
            rewrite(path, old);
            if (QTest::currentTestFailed())
                return;
            QProcess run;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("UWB_TEST_KILL_AT"), QString::number(at));
            environment.insert(QStringLiteral("UWB_TEST_KILLED_FILE"), path);
            // That user may not reach the display's authority: the run shows nothing anyway.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.insert(QStringLiteral("TMPDIR"), QDir::current().absoluteFilePath(QStringLiteral("runs")));
            run.setProcessEnvironment(environment);
            run.setProcessChannelMode(QProcess::MergedChannels);
            const QString user = QString::number(kUser);
            run.start(QStringLiteral("setpriv"),
                      {"--reuid=" + user, "--regid=" + user, "--clear-groups",
                       QCoreApplication::applicationFilePath(),
                       QStringLiteral("killedWhileWrittenIntoTheFile:") + QLatin1String(QTest::currentDataTag())});
            QVERIFY(run.waitForFinished(testsupport::kEventWaitMs));
            const bool killed = run.exitStatus() == QProcess::CrashExit;
            const QByteArray read = readBack(path);
            QVERIFY2(read == parsed(old) || read == parsed(fresh),
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(at).arg(QString::fromUtf8(read.left(300)))));
            ++(read == parsed(old) ? olds : news);
            const struct stat st = statOf(path);
            QCOMPARE(st.st_uid, kAnotherUser);
            QCOMPARE(st.st_gid, gid_t(kAnotherUser));
            QCOMPARE(st.st_mode & 07777, mode_t(0666));
            QCOMPARE(st.st_ino, before.st_ino);
            if (!killed) {
                QVERIFY2(run.exitCode() == 0, run.readAll().constData());
                QCOMPARE(read, parsed(fresh));
                break;
            }
        }
        qDebug() << "olds" << olds << "news" << news;
        // Killed before the new settings stood for the file, and after.
        QVERIFY(olds > 0);
        QVERIFY(news > 1);
    }

    void powerCutWhileWrittenIntoTheFile_data() {
        killedWhileWrittenIntoTheFile_data();
    }
    // The same save cut short by a power cut after any of its steps: the disk may hold some of
    // the pages written since the last sync and not others (where the file grew, a page not
    // written reads as zeros), and a length the file had at any of them. Every such file reads
    // as the old settings or as the new ones.
    void powerCutWhileWrittenIntoTheFile() {
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files of other users");
        const QByteArray old = settingsOfSize(oldSize, '0');
        const QByteArray fresh = settingsOfSize(newSize, '1');
        QVERIFY(QDir().mkpath(QStringLiteral("cut")));
        QCOMPARE(::chmod(".", 0755), 0);
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("cut/BasePara_Config.xml"));
        writeFile(path, old);
        QVERIFY(changeOwner(path, kAnotherUser, kAnotherUser));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        g_recorded = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        g_done.clear();
        bool saved = false;
        {
            testsupport::OrdinaryUser saver(true);
            if (saver.isValid())
                saved = saveFileAtomically(path, fresh);
        }
        g_recorded.clear();
        QVERIFY(saved);
        QCOMPARE(readBack(path), parsed(fresh));
        QCOMPARE(statOf(path).st_uid, kAnotherUser);
        QVERIFY2(!g_done.isEmpty(), "nothing was written into the file");

        QByteArray durable = old;
        int states = 0;
        for (int i = 0; i < g_done.size();) {
            // The steps up to the next sync, and what they made of the file in memory.
            QByteArray memory = durable;
            QList<qint64> pages;
            QList<qint64> lengths{durable.size()};
            for (; i < g_done.size() && g_done.at(i).kind != Done::Synced; ++i) {
                const Done& done = g_done.at(i);
                if (done.kind == Done::Cut) {
                    memory.resize(int(done.at));
                } else {
                    if (memory.size() < done.at + done.bytes.size())
                        memory.append(QByteArray(int(done.at + done.bytes.size() - memory.size()), '\0'));
                    memory.replace(int(done.at), done.bytes.size(), done.bytes);
                    if (!pages.contains(done.at / kPage))
                        pages << done.at / kPage;
                }
                lengths << memory.size();
            }
            ++i;
            QVERIFY2(pages.size() <= 8, "too many pages to try every part of them");
            for (int part = 0; part < (1 << pages.size()); ++part) {
                for (const qint64 length : lengths) {
                    QByteArray disk(int(length), '\0');
                    const int kept = int(qMin<qint64>(durable.size(), length));
                    disk.replace(0, kept, durable.left(kept));
                    for (int p = 0; p < pages.size(); ++p) {
                        const qint64 from = pages.at(p) * kPage;
                        const qint64 to = qMin<qint64>(qMin<qint64>(from + kPage, memory.size()), length);
                        if ((part >> p & 1) && from < to)
                            disk.replace(int(from), int(to - from), memory.mid(int(from), int(to - from)));
                    }
                    rewrite(QStringLiteral("cut/state.xml"), disk);
                    const QByteArray read = readBack(QStringLiteral("cut/state.xml"));
                    QVERIFY2(read == parsed(old) || read == parsed(fresh),
                             qPrintable(QStringLiteral("after step %1, pages %2 of %3, length %4: %5")
                                            .arg(i)
                                            .arg(part)
                                            .arg(pages.size())
                                            .arg(length)
                                            .arg(QString::fromUtf8(read.left(300)))));
                    ++states;
                }
            }
            durable = memory;
        }
        QVERIFY(states > 0);
    }

    void fullFileSystemKeepsTheOldSettings_data() {
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        QTest::newRow("the new settings longer") << 6000 << 11000;
        QTest::newRow("the new settings shorter") << 11000 << 6000;
    }
    // On a full file system another user's save written into the file is refused before
    // anything is written: the old settings stay, whole, and the file its owner's.
    void fullFileSystemKeepsTheOldSettings() {
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        if (::geteuid() != 0)
            QSKIP("only root may mount a file system");
        QVERIFY(QDir().mkpath(QStringLiteral("small")));
        const QByteArray at = QFile::encodeName(QDir::current().absoluteFilePath(QStringLiteral("small")));
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=256k,mode=0777") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{at};
        QCOMPARE(::chmod(".", 0755), 0);
        const QString path = QStringLiteral("small/BasePara_Config.xml");
        const QByteArray old = settingsOfSize(oldSize, '0');
        writeFile(path, old);
        QVERIFY(changeOwner(path, kAnotherUser, kAnotherUser));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const struct stat before = statOf(path);
        // Filled, to its last page.
        {
            QFile filler(QStringLiteral("small/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray page(int(kPage), 'f');
            while (filler.write(page) == page.size() && filler.flush()) {
            }
        }
        bool result = true;
        SaveProblem said = SaveProblem::None;
        g_recorded = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        g_done.clear();
        {
            testsupport::OrdinaryUser saver(true);
            if (saver.isValid())
                result = saveFileAtomically(path, settingsOfSize(newSize, '1'), &said);
        }
        g_recorded.clear();
        QVERIFY(!result);
        QCOMPARE(said, SaveProblem::WriteFailed);
        QCOMPARE(testsupport::fileContent(path), old);
        QCOMPARE(statOf(path).st_uid, kAnotherUser);
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        // Untouched: nothing was written into it and cut away again.
        QCOMPARE(g_done.size(), 0);
        QCOMPARE(filesIn(QStringLiteral("small")), (QStringList{"BasePara_Config.xml", "filler"}));
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestAtomicSave)
#include "tst_atomicsave.moc"
