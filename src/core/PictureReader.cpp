#include "PictureReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using regularfile::PictureStatus;
using namespace picturereader;

namespace {

// How often the reader's resident size and the clock are looked at. Its end and a cancel
// (stopReading kills it) wake the wait at once; between looks a decoder touches at most some tens
// of MB more, which the address-space limit bounds where the build has it.
constexpr int kLookMs = 10;
// How often a reading waiting for its turn looks at its cancel flag, where stopReading does not
// wake it.
constexpr unsigned long kTurnLookMs = 100;

// From the kernel's headers, which clash with the C library's.
constexpr quint64 kClonePidfd = 0x1000;
#ifndef P_PIDFD
#define P_PIDFD 3
#endif
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

QMutex g_mutex;
regularfile::ReadBudgets g_budgets;
QByteArray g_testReader;

// The reader that runs, with the cancel flag of its reading; at most one runs at a time.
struct Running {
    const std::atomic<bool>* cancel = nullptr;
    int pidfd = -1;
} g_running;

// Readers whose turn was given up while they could not be reaped (a tracer held them after they
// ended): the descriptors they are reaped through once they are let go.
std::vector<int> g_unreaped;

// The readings waiting for their turn, in the order they came, and whether a reader runs.
std::deque<quint64> g_waiting;
quint64 g_nextTicket = 0;
bool g_turnTaken = false;
QWaitCondition g_turnChanged;

// The program-wide turn to run a reader. Readings for different maps each want their picture, so
// a newer one waits for the one that runs instead of ending it; the budgets then bound the
// program plus one reader. A newer reading for the same map stops the older one before it comes
// for its turn (a loader's newer reading its older one, a plan chosen on the Console page the
// map's own reading: see TwrMapFields), whose reader is killed at once, or which ends at once
// where it waits: so no reading waits behind one whose result it makes stale.
class ReaderTurn {
public:
    ReaderTurn() = default;
    ReaderTurn(const ReaderTurn&) = delete;
    ReaderTurn& operator=(const ReaderTurn&) = delete;
    ~ReaderTurn() { release(); }

    // Waits for the turn, in order; false when the reading is cancelled meanwhile (stopReading
    // wakes it, the flag alone is seen at the next look).
    bool take(const std::atomic<bool>* cancel) {
        QMutexLocker lock(&g_mutex);
        const quint64 ticket = g_nextTicket++;
        g_waiting.push_back(ticket);
        while (g_turnTaken || g_waiting.front() != ticket) {
            if (cancel && cancel->load()) {
                g_waiting.erase(std::find(g_waiting.begin(), g_waiting.end(), ticket));
                g_turnChanged.wakeAll();
                return false;
            }
            g_turnChanged.wait(&g_mutex, kTurnLookMs);
        }
        if (cancel && cancel->load()) {
            g_waiting.pop_front();
            g_turnChanged.wakeAll();
            return false;
        }
        g_waiting.pop_front();
        g_turnTaken = m_held = true;
        return true;
    }
    void release() {
        if (!m_held)
            return;
        QMutexLocker lock(&g_mutex);
        g_turnTaken = m_held = false;
        g_turnChanged.wakeAll();
    }

private:
    bool m_held = false;
};

struct Closed {
    int fd;
    ~Closed() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The reader program: the one beside this program, which users cannot change; tests name
// another through useReaderForTests().
QByteArray readerProgram() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_testReader.isEmpty())
            return g_testReader;
    }
    static const QByteArray beside =
        QFile::encodeName(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                          QStringLiteral("/uwb-picreader"));
    return beside;
}

// A copy of the reader program that any user may run and none may read: a memfd of mode 0111,
// sealed. A process whose program its user may not read is made non-dumpable by the kernel from
// its exec on, before the program's first instruction, so no other process of the reader's user
// ever traces it, reads its memory or takes its descriptors (the picture, the memfd); and it runs
// whatever mode its file was built with (under umask 077, 0700: the unprivileged user could not
// run that). The descriptor, or -1 with the reason in errno where the program may not read its
// reader or the system lets no memfd run (vm.memfd_noexec = 2).
int runnableCopy(const QByteArray& program) {
    const Closed file{::open(program.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return -1;
    int copy = ::memfd_create("uwb-picreader", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    // Kernels before 6.3 know no MFD_EXEC: there every memfd may run.
    if (copy < 0 && errno == EINVAL)
        copy = ::memfd_create("uwb-picreader", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0)
        return -1;
    Closed made{copy};
    for (;;) {
        const ssize_t sent = ::sendfile(copy, file.fd, nullptr, size_t(1) << 30);
        if (sent == 0)
            break;
        if (sent < 0 && errno != EINTR)
            return -1;
    }
    if (::fchmod(copy, 0111) != 0 ||
        ::fcntl(copy, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
        return -1;
    made.fd = -1;
    return copy;
}

// Reaps the readers given up unreaped that have been let go since, and forgets them.
void reapLeftReaders() {
    QMutexLocker lock(&g_mutex);
    const auto gone = [](int pidfd) {
        siginfo_t info{};
        int waited = 0;
        while ((waited = ::waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED | WNOHANG)) != 0 &&
               errno == EINTR) {
        }
        // Still held; or reaped now, or by someone else.
        if (waited == 0 && info.si_pid == 0)
            return false;
        ::close(pidfd);
        return true;
    };
    g_unreaped.erase(std::remove_if(g_unreaped.begin(), g_unreaped.end(), gone), g_unreaped.end());
}

// The reader's environment, nothing of this program's but where Qt's plugins are (as this program
// finds them) and, in the sanitizer's build, the sanitizers' options. No locale: the reader
// needs none. No LD_PRELOAD, no search path for programs.
QByteArrayList readerEnvironment() {
    QByteArrayList environment{"QT_PLUGIN_PATH=" +
                               QFile::encodeName(QCoreApplication::libraryPaths().join(QLatin1Char(':')))};
    if (kSanitizers)
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                environment << QByteArray(name) + '=' + qgetenv(name);
    return environment;
}

// The resident size of the process whose /proc folder is `proc`.
qint64 residentBytes(int proc) {
    const Closed statm{::openat(proc, "statm", O_RDONLY | O_CLOEXEC)};
    if (statm.fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(statm.fd, text, sizeof text - 1);
    long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void killReader(int pidfd) {
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

// The user and group the reader runs as where the program may change its own: nobody and
// nogroup (or nobody's own group), or where the system has none of them, 65534 (the id the
// kernel shows for an unmapped one) where no user or group has it. False where there is none.
bool unprivilegedIds(uid_t* uid, gid_t* gid) {
    static const auto found = []() -> std::pair<uid_t, gid_t> {
        const uid_t none = uid_t(-1);
        std::vector<char> buffer(16384);
        passwd user{};
        passwd* nobody = nullptr;
        ::getpwnam_r("nobody", &user, buffer.data(), buffer.size(), &nobody);
        passwd* taken = nullptr;
        const uid_t uid = nobody ? nobody->pw_uid
                          : ::getpwuid_r(65534, &user, buffer.data(), buffer.size(), &taken) == 0 && !taken
                              ? 65534
                              : none;
        const gid_t nobodysGroup = nobody ? nobody->pw_gid : gid_t(-1);
        group entry{};
        group* nogroup = nullptr;
        ::getgrnam_r("nogroup", &entry, buffer.data(), buffer.size(), &nogroup);
        group* groupTaken = nullptr;
        const gid_t gid =
            nogroup                     ? nogroup->gr_gid
            : nobodysGroup != gid_t(-1) ? nobodysGroup
            : ::getgrgid_r(65534, &entry, buffer.data(), buffer.size(), &groupTaken) == 0 && !groupTaken
                ? 65534
                : gid_t(-1);
        // Never root's, whatever the system's lists say.
        if (uid == 0 || gid == 0)
            return {none, gid_t(-1)};
        return {uid, gid};
    }();
    *uid = found.first;
    *gid = found.second;
    return found.first != uid_t(-1) && found.second != gid_t(-1);
}

// The capabilities a process holds, as the system call gives them (two words of each set).
using Capabilities = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;
bool capabilitiesOf(Capabilities* caps) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, caps->data()) == 0;
}
bool setCapabilities(Capabilities caps) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, caps.data()) == 0;
}
bool permits(const Capabilities& caps, int capability) {
    return caps[size_t(capability / 32)].permitted & (1u << (capability % 32));
}

// What the program holds that the reader gives up before it starts.
struct Privileges {
    // Runs as root (any of its user ids 0): the reader takes the unprivileged user and group, and
    // no other groups. A program of another user keeps that user for its reader, whatever
    // capabilities it holds (CAP_SETUID among them): a reader of another user could be beyond its
    // signals (without CAP_KILL), neither killed past its budgets nor at the program's end.
    bool changeUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// What the reader gives up of this program's; false where it is to take the unprivileged user and
// the system has none.
bool readerPrivileges(Privileges* p) {
    uid_t real = 0, effective = 0, saved = 0;
    p->changeUser = ::getresuid(&real, &effective, &saved) != 0 || real == 0 || effective == 0 || saved == 0;
    return !p->changeUser || unprivilegedIds(&p->uid, &p->gid);
}

// What the new process is given, made before it is made.
struct Start {
    int programFd;
    char* const* argv;
    char* const* envp;
    int pictureFd;
    int memfd;
    int startedFd;
    int nothingFd;   // /dev/null
    bool keepErrors; // the sanitizers report on the standard error
    rlimit cpu;
    rlimit space;
    pid_t parent;
    Privileges privileges;
};

// Why the new process did not become the reader: the step that failed, and its error.
enum class Step { Prepare = 1, Privileges, Exec };
struct NotStarted {
    Step step;
    int error;
};

// Closes every descriptor from `first` on; where the system has no close_range (kernels before
// 5.9), each one /proc lists. Only system calls.
bool closeFrom(int first) {
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return true;
    const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    struct Entry {
        quint64 inode;
        qint64 offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    alignas(8) char entries[4096];
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, listing, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const Entry*>(entries + at);
            at += entry->length;
            int fd = 0;
            const char* digit = entry->name;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                fd = fd * 10 + (*digit - '0');
            if (digit != entry->name && *digit == '\0' && fd >= first && fd != listing)
                ::close(fd);
        }
    }
    ::close(listing);
    return got == 0;
}

// In the new process: gives up every capability (effective, permitted, inheritable, ambient, and
// the bounding set where it may change it: with CAP_SETPCAP, as root has it) and, where it runs as
// root or may take any user, root's user and groups for the unprivileged ones; whether all of
// that is so now, looked at afresh. Each as a system call of its own: the C library's calls that
// change a user or groups change them in every thread the program has, which this copy of it has
// not. Without capabilities, the bounding set grants nothing: the reader gains none at its start
// (no new privileges), and starts nothing.
bool givePrivilegesUp(const Privileges& p) {
    Capabilities caps{};
    if (!capabilitiesOf(&caps))
        return false;
    // What it holds in effect for the steps below.
    for (auto& word : caps)
        word.effective = word.permitted;
    if (!setCapabilities(caps))
        return false;
    const bool bounding = permits(caps, CAP_SETPCAP);
    for (int capability = 0; bounding && capability < 64; ++capability)
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            if (errno != EINVAL)
                return false;
            break; // past the last the kernel knows
        }
    if (p.changeUser &&
        (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, p.gid, p.gid, p.gid) != 0 ||
         ::syscall(SYS_setresuid, p.uid, p.uid, p.uid) != 0))
        return false;
    // EINVAL: a kernel without ambient capabilities.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return false;
    if (!setCapabilities(Capabilities{}))
        return false;

    errno = EPERM;
    if (!capabilitiesOf(&caps))
        return false;
    for (const auto& word : caps)
        if (word.effective || word.permitted || word.inheritable)
            return false;
    for (int capability = 0; bounding && capability < 64; ++capability) {
        const int held = ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0);
        if (held < 0)
            break;
        if (held > 0)
            return false;
    }
    if (!p.changeUser)
        return true;
    uid_t uids[3];
    gid_t gids[3];
    return ::syscall(SYS_getresuid, &uids[0], &uids[1], &uids[2]) == 0 &&
           ::syscall(SYS_getresgid, &gids[0], &gids[1], &gids[2]) == 0 && uids[0] == p.uid &&
           uids[1] == p.uid && uids[2] == p.uid && gids[0] == p.gid && gids[1] == p.gid && gids[2] == p.gid &&
           ::syscall(SYS_getgroups, 0, nullptr) == 0;
}

// In the new process: says why it did not become the reader, and ends.
[[noreturn]] void notStarted(int startedFd, Step step) {
    const NotStarted why{step, errno};
    if (startedFd >= 0 && ::write(startedFd, &why, sizeof why) < 0)
        ::_exit(ExitNotStarted);
    ::_exit(ExitNotStarted);
}

// In the new process: becomes the reader, or ends with ExitNotStarted and says why. Only system
// calls: the process that made it has threads, and a lock another one held would never be let go.
[[noreturn]] void becomeReader(const Start& s) {
    // Out of reach first: made by a program that holds capabilities its user's other processes
    // lack, the new process shares the program's user and, once it gives them up below, nothing
    // else would keep them from tracing it or taking its descriptors (the picture, which only the
    // capabilities may have opened) until its exec decides again. Never undone: a change of user
    // below keeps it so, and the exec makes it so again (its program is one its user may not read).
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A group of its own, which the program kills as the reading ends: whatever the reader
    // starts goes with it.
    ::setpgid(0, 0);
    // The reader ends with the thread that watches it, whatever ends that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != s.parent)
        ::_exit(ExitNotStarted);
    sigset_t none;
    sigemptyset(&none);
    const int pictureCopy = ::fcntl(s.pictureFd, F_DUPFD, ProgramFd + 1);
    const int resultCopy = ::fcntl(s.memfd, F_DUPFD, ProgramFd + 1);
    const int startedCopy = ::fcntl(s.startedFd, F_DUPFD_CLOEXEC, ProgramFd + 1);
    const int programCopy = ::fcntl(s.programFd, F_DUPFD_CLOEXEC, ProgramFd + 1);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 ||
        pictureCopy < 0 || resultCopy < 0 || startedCopy < 0 || programCopy < 0 ||
        ::dup2(s.nothingFd, 0) < 0 || ::dup2(s.nothingFd, 1) < 0 ||
        (!s.keepErrors && ::dup2(s.nothingFd, 2) < 0) || ::dup2(pictureCopy, PictureFd) < 0 ||
        ::dup2(resultCopy, ResultFd) < 0 || ::dup3(startedCopy, StartedFd, O_CLOEXEC) < 0 ||
        ::dup3(programCopy, ProgramFd, O_CLOEXEC) < 0 || !closeFrom(ProgramFd + 1))
        notStarted(startedCopy, Step::Prepare);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CPU, &s.cpu);
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!kSanitizers)
        ::setrlimit(RLIMIT_AS, &s.space);
    // A working folder any user may use: the program's may be one only its user may enter, and
    // the reader needs none.
    if (::chdir("/") != 0)
        notStarted(StartedFd, Step::Prepare);
    if (!givePrivilegesUp(s.privileges))
        notStarted(StartedFd, Step::Privileges);
    // Changing its user took back the signal at the program's end.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != s.parent)
        ::_exit(ExitNotStarted);
    // Started from the descriptor the program made (its copy, see runnableCopy, else its file):
    // the reader's user may be unable to reach the program's folder by its path.
    ::syscall(SYS_execveat, ProgramFd, "", s.argv, s.envp, AT_EMPTY_PATH);
    notStarted(StartedFd, Step::Exec);
}

// Makes the reader's process, held by a descriptor from its making (`pidfd`), so that it is
// never signalled or waited for by an id that may be another process's; its id, or -1.
pid_t makeReader(const Start& start, int* pidfd) {
    struct {
        quint64 flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls;
    } args{};
    args.flags = kClonePidfd;
    args.pidfd = quint64(reinterpret_cast<quintptr>(pidfd));
    args.exitSignal = SIGCHLD;
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0)
        becomeReader(start);
    if (made > 0 || (errno != ENOSYS && errno != EPERM))
        return pid_t(made);
    // No clone3 (kernels before 5.3, filters that refuse it): a fork, and its descriptor at
    // once, before anything can reap it (SIGCHLD is at its default, see main(), and nothing here
    // waits for any child but by its descriptor).
    const pid_t forked = ::fork();
    if (forked == 0)
        becomeReader(start);
    if (forked < 0)
        return -1;
    *pidfd = int(::syscall(SYS_pidfd_open, forked, 0));
    if (*pidfd >= 0)
        return forked;
    const int error = errno;
    ::kill(forked, SIGKILL);
    while (::waitpid(forked, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = error;
    return -1;
}

enum class Stop { None, Cancelled, Clock, Memory, Unwatched };

} // namespace

namespace regularfile {

ReadBudgets readBudgets() {
    QMutexLocker lock(&g_mutex);
    return g_budgets;
}

void setReadBudgets(const ReadBudgets& budgets) {
    QMutexLocker lock(&g_mutex);
    g_budgets = budgets;
}

void stopReading(const std::atomic<bool>* cancel) {
    QMutexLocker lock(&g_mutex);
    if (cancel && g_running.cancel == cancel)
        killReader(g_running.pidfd);
    // A reading waiting for its turn looks at its flag.
    g_turnChanged.wakeAll();
}

} // namespace regularfile

namespace picturereader {

void useReaderForTests(const QString& program) {
    QMutexLocker lock(&g_mutex);
    g_testReader = QFile::encodeName(program);
}

int readingsWaiting() {
    QMutexLocker lock(&g_mutex);
    return int(g_waiting.size());
}

int exitCodeFor(PictureStatus status) {
    switch (status) {
    case PictureStatus::Ok:
        return 0;
    case PictureStatus::TooLarge:
        return ExitTooLarge;
    case PictureStatus::TooLong:
        return ExitTooLong;
    case PictureStatus::TooManyScans:
        return ExitTooManyScans;
    case PictureStatus::TooMuchMemory:
        return ExitTooMuchMemory;
    case PictureStatus::Unreadable:
    case PictureStatus::TooSlow:
        break;
    }
    return ExitUnreadable;
}

QImage readInChild(QFile& file, const QString& path, PictureStatus& status, const std::atomic<bool>* cancel) {
    status = PictureStatus::Unreadable;
    const regularfile::ReadBudgets budgets = regularfile::readBudgets();
    reapLeftReaders();
    const QByteArray program = readerProgram();
    const bool found = ::access(program.constData(), X_OK) == 0;
    Closed programFd{found ? runnableCopy(program) : -1};
    if (found && programFd.fd < 0) {
        // Its file, then, which the build makes readable by none but its owner (mode 0711).
        const int error = errno;
        programFd.fd = ::open(program.constData(), O_PATH | O_CLOEXEC);
        if (programFd.fd >= 0)
            qDebug() << "the picture reader runs from its file, as no copy of it can be made to run:"
                     << std::strerror(error);
    }
    if (programFd.fd < 0) {
        qDebug() << "the picture reader cannot be found, picture not read:" << program << path;
        return QImage();
    }
    Privileges privileges;
    if (!readerPrivileges(&privileges)) {
        qDebug() << "the picture reader has no unprivileged user to run as, picture not read:" << path;
        return QImage();
    }
    const int memfd = handoffMemfd();
    if (memfd < 0) {
        qDebug() << "picture not read, no memory to hand it back in:" << path << std::strerror(errno);
        return QImage();
    }
    const Closed closeMemfd{memfd};
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) {
        qDebug() << "the picture reader cannot be started, picture not read:" << path << std::strerror(errno);
        return QImage();
    }
    const Closed closeNothing{nothing};

    // Everything the new process needs is made before it is made: between its making and the
    // reader's start only system calls are made.
    const QByteArray name = path.toUtf8();
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(name.constData()),
                          nullptr};
    const QByteArrayList environment = readerEnvironment();
    std::vector<char*> envp;
    for (const QByteArray& variable : environment)
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);
    const rlim_t cpu = rlim_t(budgets.cpuSeconds);
    Start start{};
    start.programFd = programFd.fd;
    start.argv = argv;
    start.envp = envp.data();
    start.pictureFd = file.handle();
    start.memfd = memfd;
    start.startedFd = -1;
    start.nothingFd = nothing;
    start.keepErrors = kSanitizers;
    start.cpu = {cpu, cpu + 1};
    start.space = {rlim_t(2 * budgets.memoryBytes), rlim_t(2 * budgets.memoryBytes)};
    start.parent = ::getpid();
    start.privileges = privileges;

    ReaderTurn turn;
    if (!turn.take(cancel)) {
        qDebug() << "picture reading stopped:" << path;
        return QImage();
    }
    // The budget on the clock counts from here, the reader's making and start included.
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(qint64(budgets.wallSeconds) * 1000);

    // Closed by the reader's start: until then the new process is a copy of this one, whose
    // resident size is not the reader's. It says why the program did not start, if it did not.
    int started[2];
    if (::pipe2(started, O_CLOEXEC | O_NONBLOCK) != 0) {
        qDebug() << "the picture reader cannot be started, picture not read:" << path << std::strerror(errno);
        return QImage();
    }
    const Closed closeStarted{started[0]};
    start.startedFd = started[1];
    int pidfd = -1;
    const pid_t pid = makeReader(start, &pidfd);
    const int makeError = errno;
    ::close(started[1]);
    if (pid < 0) {
        qDebug() << "the picture reader cannot be started, picture not read:" << path
                 << std::strerror(makeError);
        return QImage();
    }
    Closed closePidfd{pidfd};
    {
        QMutexLocker lock(&g_mutex);
        g_running = {cancel, pidfd};
    }
    // Its files in /proc, held: they stay its own whatever becomes of its id.
    char folder[32];
    std::snprintf(folder, sizeof folder, "/proc/%d", int(pid));
    const Closed closeProc{::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (closeProc.fd < 0) {
        qDebug() << "the picture reader cannot be watched, picture not read:" << path << std::strerror(errno);
        killReader(pidfd);
    }

    bool startSaid = false;
    NotStarted notStarted{};
    const auto lookAtStart = [&] {
        if (startSaid)
            return;
        NotStarted why{};
        const ssize_t got = ::read(started[0], &why, sizeof why);
        if (got == ssize_t(sizeof why))
            notStarted = why;
        startSaid = got >= 0 || errno != EAGAIN;
    };
    Stop stop = Stop::None;
    bool reapedElsewhere = false;
    // Its descriptor says it has ended, and yet it is not to be reaped: a tracer holds it (a
    // traced process that ends is the tracer's to wait for first), and no signal ends it. It is
    // waited for within the budgets as any reader, sleeping between looks, and past the one on
    // the clock (or cancelled) its turn is given up: `heldElsewhere`.
    bool endedUnreaped = false;
    bool heldElsewhere = false;
    for (;;) {
        siginfo_t info{};
        if (::waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            // Reaped by someone else: its id may be another process's by now.
            reapedElsewhere = true;
            break;
        }
        if (info.si_pid != 0)
            break;
        lookAtStart();
        if (stop == Stop::None) {
            if (cancel && cancel->load())
                stop = Stop::Cancelled;
            else if (closeProc.fd < 0)
                stop = Stop::Unwatched;
            else if (deadline.hasExpired())
                stop = Stop::Clock;
            else if (!endedUnreaped && startSaid && notStarted.error == 0 &&
                     residentBytes(closeProc.fd) > budgets.memoryBytes)
                stop = Stop::Memory;
            if (stop != Stop::None)
                killReader(pidfd);
        }
        if (endedUnreaped && (stop == Stop::Cancelled || stop == Stop::Unwatched || deadline.hasExpired())) {
            heldElsewhere = true;
            break;
        }
        // Once it has ended, its descriptor stays ready: the looks go on without it.
        pollfd watched[2] = {{endedUnreaped ? -1 : pidfd, POLLIN, 0}, {started[0], POLLIN, 0}};
        ::poll(watched, startSaid ? 1 : 2, kLookMs);
        endedUnreaped = endedUnreaped || (watched[0].revents & (POLLIN | POLLHUP));
    }
    lookAtStart();
    // Whatever it started goes with it: its id, and so its group's, is not free while it is not
    // reaped.
    if (!reapedElsewhere)
        ::kill(-pid, SIGKILL);
    // Forgotten before its descriptor is closed, so that stopReading never signals another
    // process through a descriptor of the same number.
    {
        QMutexLocker lock(&g_mutex);
        g_running = {};
        // Reaped through its descriptor as a later reading starts, once it is let go.
        if (heldElsewhere) {
            g_unreaped.push_back(pidfd);
            closePidfd.fd = -1;
        }
    }
    siginfo_t ended{};
    rusage usage{};
    while (!reapedElsewhere && !heldElsewhere &&
           ::syscall(SYS_waitid, P_PIDFD, pidfd, &ended, WEXITED, &usage) != 0)
        reapedElsewhere = errno != EINTR;
    turn.release();

    if (reapedElsewhere) {
        qDebug() << "the picture reader was reaped elsewhere, picture not read:" << path;
        return QImage();
    }
    if (heldElsewhere)
        qDebug() << "the picture reader has ended but a tracer holds it, so it cannot be reaped: its turn "
                    "is given up and it is reaped once it is let go, picture not read:"
                 << path;
    else if (stop == Stop::None)
        repeatLines(memfd);
    if (stop == Stop::Cancelled || (cancel && cancel->load())) {
        qDebug() << "picture reading stopped:" << path;
        return QImage();
    }
    // How it ended is not known until it is reaped.
    if (stop == Stop::Unwatched || (heldElsewhere && stop == Stop::None))
        return QImage();
    const bool signalled = ended.si_code == CLD_KILLED || ended.si_code == CLD_DUMPED;
    const double cpuUsed = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const bool overCpu = signalled && (ended.si_status == SIGXCPU ||
                                       (ended.si_status == SIGKILL && cpuUsed >= budgets.cpuSeconds));
    if (stop == Stop::Clock || overCpu) {
        qDebug().nospace() << "picture took too long to read, stopped: " << path << " (" << cpuUsed
                           << " s of the processor, budget " << budgets.cpuSeconds << " s; "
                           << clock.elapsed() / 1000.0 << " s on the clock, budget " << budgets.wallSeconds
                           << " s)";
        status = PictureStatus::TooSlow;
        return QImage();
    }
    if (stop == Stop::Memory || (!signalled && ended.si_status == ExitTooMuchMemory)) {
        qDebug().nospace() << "picture needs too much memory to read, stopped: " << path << " (budget "
                           << budgets.memoryBytes / (1 << 20) << " MiB)";
        status = PictureStatus::TooMuchMemory;
        return QImage();
    }
    if (signalled) {
        qDebug() << "the picture reader ended on signal" << ended.si_status << ", picture not read:" << path;
        return QImage();
    }
    switch (ended.si_status) {
    case 0:
        break;
    case ExitTooLarge:
        status = PictureStatus::TooLarge;
        return QImage();
    case ExitTooLong:
        status = PictureStatus::TooLong;
        return QImage();
    case ExitTooManyScans:
        status = PictureStatus::TooManyScans;
        return QImage();
    case ExitNotStarted:
        if (notStarted.step == Step::Privileges)
            qDebug() << "the picture reader cannot give up its privileges, picture not read:" << path
                     << std::strerror(notStarted.error);
        else
            qDebug() << "the picture reader cannot be started, picture not read:" << program << path
                     << std::strerror(notStarted.error);
        return QImage();
    default:
        return QImage();
    }
    QImage picture = mappedPicture(memfd);
    if (picture.isNull())
        qDebug() << "the picture reader handed back no picture within the bounds:" << path;
    else
        status = PictureStatus::Ok;
    return picture;
}

} // namespace picturereader
