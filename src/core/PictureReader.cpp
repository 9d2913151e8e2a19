#include "PictureReader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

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

extern char** environ;

using regularfile::PictureStatus;

namespace {

// How often the reader's resident size and the clock are looked at. Its end and a cancel
// (stopReading kills it) wake the wait at once; between looks a decoder touches at most some tens
// of MB more, which the address-space limit bounds where the build has it.
constexpr int kLookMs = 10;

QMutex g_mutex;
regularfile::ReadBudgets g_budgets;
// The readers running, by the cancel flag of their reading.
QHash<const std::atomic<bool>*, pid_t>& readers() {
    static QHash<const std::atomic<bool>*, pid_t> running;
    return running;
}

// The reader program: the one named by UWB_PICTURE_READER (for tests), else the one beside this
// program.
QByteArray readerProgram() {
    const QByteArray named = qgetenv("UWB_PICTURE_READER");
    if (!named.isEmpty())
        return named;
    static const QByteArray beside =
        QFile::encodeName(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                          QStringLiteral("/uwb-picreader"));
    return beside;
}

qint64 residentBytes(pid_t pid) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/statm", int(pid));
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

enum class Stop { None, Cancelled, Clock, Memory };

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
    const auto it = readers().constFind(cancel);
    if (it != readers().constEnd())
        ::kill(it.value(), SIGKILL);
}

} // namespace regularfile

namespace picturereader {

int exitCodeFor(PictureStatus status) {
    switch (status) {
    case PictureStatus::Ok:
        return 0;
    case PictureStatus::TooLarge:
        return ExitTooLarge;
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
    const QByteArray name = QFile::encodeName(path);
    if (::access(program.constData(), X_OK) != 0) {
        qDebug() << "the picture reader cannot be found, picture not read:" << program << path;
        return QImage();
    }
    const int memfd = handoffMemfd();
    if (memfd < 0) {
        qDebug() << "picture not read, no memory to hand it back in:" << path << std::strerror(errno);
        return QImage();
    }
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closeMemfd{memfd};
    // Everything the new process needs is made before it is forked: between the fork and the
    // program's start only system calls are made.
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(name.constData()),
                          nullptr};
    const rlim_t cpu = rlim_t(budgets.cpuSeconds);
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit noCore{0, 0};
    const rlimit space{rlim_t(2 * budgets.memoryBytes), rlim_t(2 * budgets.memoryBytes)};
    const pid_t parent = ::getpid();
    const int fileFd = file.handle();

    // Closed by the program's start: until then the new process is a copy of this one, whose
    // resident size is not the reader's. It says why the program did not start, if it did not.
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) {
        qDebug() << "the picture reader cannot be started, picture not read:" << path << std::strerror(errno);
        return QImage();
    }
    pid_t pid = -1;
    {
        QMutexLocker lock(&g_mutex);
        if (cancel && cancel->load()) {
            ::close(started[0]);
            ::close(started[1]);
            qDebug() << "picture reading stopped:" << path;
            return QImage();
        }
        pid = ::fork();
        if (pid == 0) {
            // The reader ends with the thread that watches it, whatever ends that.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(ExitNotStarted);
            const int pictureCopy = ::fcntl(fileFd, F_DUPFD, StartedFd + 1);
            const int resultCopy = ::fcntl(memfd, F_DUPFD, StartedFd + 1);
            const int startedCopy = ::fcntl(started[1], F_DUPFD_CLOEXEC, StartedFd + 1);
            if (pictureCopy < 0 || resultCopy < 0 || startedCopy < 0 || ::dup2(pictureCopy, PictureFd) < 0 ||
                ::dup2(resultCopy, ResultFd) < 0 || ::dup3(startedCopy, StartedFd, O_CLOEXEC) < 0)
                ::_exit(ExitNotStarted);
            ::syscall(SYS_close_range, StartedFd + 1, ~0U, 0);
            ::setrlimit(RLIMIT_CPU, &cpuLimit);
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (!kAddressSanitizer)
                ::setrlimit(RLIMIT_AS, &space);
            ::execve(program.constData(), argv, environ);
            const int error = errno;
            if (::write(StartedFd, &error, sizeof error) < 0)
                ::_exit(ExitNotStarted);
            ::_exit(ExitNotStarted);
        }
        ::close(started[1]);
        if (pid < 0) {
            qDebug() << "the picture reader cannot be started, picture not read:" << path
                     << std::strerror(errno);
            ::close(started[0]);
            return QImage();
        }
        if (cancel)
            readers().insert(cancel, pid);
    }

    int notStarted = 0;
    while (::read(started[0], &notStarted, sizeof notStarted) < 0 && errno == EINTR) {
    }
    ::close(started[0]);

    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    QElapsedTimer clock;
    clock.start();
    Stop stop = Stop::None;
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        if (stop == Stop::None) {
            if (cancel && cancel->load())
                stop = Stop::Cancelled;
            else if (clock.elapsed() > qint64(budgets.wallSeconds) * 1000)
                stop = Stop::Clock;
            else if (!notStarted && residentBytes(pid) > budgets.memoryBytes)
                stop = Stop::Memory;
            if (stop != Stop::None)
                ::kill(pid, SIGKILL);
        }
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, kLookMs);
        } else {
            ::usleep(kLookMs * 1000);
        }
    }
    // Forgotten before it is reaped, so that stopReading never kills a process of the same id.
    {
        QMutexLocker lock(&g_mutex);
        if (cancel)
            readers().remove(cancel);
    }
    int wstatus = 0;
    rusage usage{};
    while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0)
        ::close(pidfd);

    if (stop == Stop::None)
        repeatLines(memfd);
    if (stop == Stop::Cancelled || (cancel && cancel->load())) {
        qDebug() << "picture reading stopped:" << path;
        return QImage();
    }
    const double cpuUsed = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const bool overCpu =
        WIFSIGNALED(wstatus) &&
        (WTERMSIG(wstatus) == SIGXCPU || (WTERMSIG(wstatus) == SIGKILL && cpuUsed >= budgets.cpuSeconds));
    if (stop == Stop::Clock || overCpu) {
        qDebug().nospace() << "picture took too long to read, stopped: " << path << " (" << cpuUsed
                           << " s of the processor, budget " << budgets.cpuSeconds << " s; "
                           << clock.elapsed() / 1000.0 << " s on the clock, budget " << budgets.wallSeconds
                           << " s)";
        status = PictureStatus::TooSlow;
        return QImage();
    }
    if (stop == Stop::Memory || (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == ExitTooMuchMemory)) {
        qDebug().nospace() << "picture needs too much memory to read, stopped: " << path << " (budget "
                           << budgets.memoryBytes / (1 << 20) << " MiB)";
        status = PictureStatus::TooMuchMemory;
        return QImage();
    }
    if (WIFSIGNALED(wstatus)) {
        qDebug() << "the picture reader ended on signal" << WTERMSIG(wstatus)
                 << ", picture not read:" << path;
        return QImage();
    }
    switch (WEXITSTATUS(wstatus)) {
    case 0:
        break;
    case ExitTooLarge:
        status = PictureStatus::TooLarge;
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
