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
#include <deque>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

QMutex g_mutex;
regularfile::ReadBudgets g_budgets;
QByteArray g_testReader;

// The reader that runs, with the cancel flag of its reading; at most one runs at a time.
struct Running {
    const std::atomic<bool>* cancel = nullptr;
    int pidfd = -1;
} g_running;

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

// The reader's environment, nothing of this program's but where Qt's plugins are (as this program
// finds them) and, in the sanitizer's build, the sanitizers' options. No locale: the reader
// needs none. No LD_PRELOAD, no search path for programs.
QByteArrayList readerEnvironment() {
    QByteArrayList environment{"QT_PLUGIN_PATH=" +
                               QFile::encodeName(QCoreApplication::libraryPaths().join(QLatin1Char(':')))};
    if (kAddressSanitizer)
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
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

// What the new process is given, made before it is made.
struct Start {
    const char* program;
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

// In the new process: becomes the reader, or ends with ExitNotStarted and says why. Only system
// calls: the process that made it has threads, and a lock another one held would never be let go.
[[noreturn]] void becomeReader(const Start& s) {
    // A group of its own, which the program kills as the reading ends: whatever the reader
    // starts goes with it.
    ::setpgid(0, 0);
    // The reader ends with the thread that watches it, whatever ends that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != s.parent)
        ::_exit(ExitNotStarted);
    sigset_t none;
    sigemptyset(&none);
    const int pictureCopy = ::fcntl(s.pictureFd, F_DUPFD, StartedFd + 1);
    const int resultCopy = ::fcntl(s.memfd, F_DUPFD, StartedFd + 1);
    const int startedCopy = ::fcntl(s.startedFd, F_DUPFD_CLOEXEC, StartedFd + 1);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 ||
        pictureCopy < 0 || resultCopy < 0 || startedCopy < 0 || ::dup2(s.nothingFd, 0) < 0 ||
        ::dup2(s.nothingFd, 1) < 0 || (!s.keepErrors && ::dup2(s.nothingFd, 2) < 0) ||
        ::dup2(pictureCopy, PictureFd) < 0 || ::dup2(resultCopy, ResultFd) < 0 ||
        ::dup3(startedCopy, StartedFd, O_CLOEXEC) < 0 || !closeFrom(StartedFd + 1)) {
        const int error = errno;
        if (startedCopy >= 0 && ::write(startedCopy, &error, sizeof error) < 0)
            ::_exit(ExitNotStarted);
        ::_exit(ExitNotStarted);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CPU, &s.cpu);
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!kAddressSanitizer)
        ::setrlimit(RLIMIT_AS, &s.space);
    ::execve(s.program, s.argv, s.envp);
    const int error = errno;
    if (::write(StartedFd, &error, sizeof error) < 0)
        ::_exit(ExitNotStarted);
    ::_exit(ExitNotStarted);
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
    const QByteArray program = readerProgram();
    if (::access(program.constData(), X_OK) != 0) {
        qDebug() << "the picture reader cannot be found, picture not read:" << program << path;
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
    Start start{program.constData(),
                argv,
                envp.data(),
                file.handle(),
                memfd,
                -1,
                nothing,
                kAddressSanitizer,
                {cpu, cpu + 1},
                {rlim_t(2 * budgets.memoryBytes), rlim_t(2 * budgets.memoryBytes)},
                ::getpid()};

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
    const Closed closePidfd{pidfd};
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
    int notStarted = 0;
    const auto lookAtStart = [&] {
        if (startSaid)
            return;
        int error = 0;
        const ssize_t got = ::read(started[0], &error, sizeof error);
        if (got == ssize_t(sizeof error))
            notStarted = error;
        startSaid = got >= 0 || errno != EAGAIN;
    };
    Stop stop = Stop::None;
    bool reapedElsewhere = false;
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
            else if (startSaid && !notStarted && residentBytes(closeProc.fd) > budgets.memoryBytes)
                stop = Stop::Memory;
            if (stop != Stop::None)
                killReader(pidfd);
        }
        pollfd watched[2] = {{pidfd, POLLIN, 0}, {started[0], POLLIN, 0}};
        ::poll(watched, startSaid ? 1 : 2, kLookMs);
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
    }
    siginfo_t ended{};
    rusage usage{};
    while (!reapedElsewhere && ::syscall(SYS_waitid, P_PIDFD, pidfd, &ended, WEXITED, &usage) != 0)
        reapedElsewhere = errno != EINTR;
    turn.release();

    if (reapedElsewhere) {
        qDebug() << "the picture reader was reaped elsewhere, picture not read:" << path;
        return QImage();
    }
    if (stop == Stop::None)
        repeatLines(memfd);
    if (stop == Stop::Cancelled || (cancel && cancel->load())) {
        qDebug() << "picture reading stopped:" << path;
        return QImage();
    }
    if (stop == Stop::Unwatched)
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
        qDebug() << "the picture reader cannot be started, picture not read:" << program << path
                 << std::strerror(notStarted);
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
