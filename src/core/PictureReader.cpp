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

constexpr quint32 kMagic = 0x55574250; // "UWBP"
// Where the pixels start in the memfd: a page after its start, so that they map on their own.
constexpr qint64 kPixelsAt = 4096;

// What the memfd holds before the pixels.
struct Header {
    quint32 magic;
    qint32 width;
    qint32 height;
    qint32 format;
    qint32 bytesPerLine;
    qint32 colours;
    qint32 dotsPerMeterX;
    qint32 dotsPerMeterY;
    QRgb colourTable[256];
};
// Where the reader's debug lines lie, after the header, before the pixels: their length, then
// their text.
constexpr qint64 kLinesAt = 2048;
static_assert(sizeof(Header) <= kLinesAt, "the header lies before the reader's lines");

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

struct Mapping {
    void* at;
    size_t length;
};

void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    ::munmap(m->at, m->length);
    delete m;
}

// The picture the reader wrote into `memfd`, checked against the bounds before it is believed.
QImage mappedPicture(int memfd) {
    Header h{};
    struct stat st;
    if (::fstat(memfd, &st) != 0 || ::pread(memfd, &h, sizeof h, 0) != ssize_t(sizeof h) || h.magic != kMagic)
        return QImage();
    if (h.format <= QImage::Format_Invalid || h.format >= QImage::NImageFormats || h.width <= 0 ||
        h.height <= 0 || h.width > regularfile::MaxPictureSide || h.height > regularfile::MaxPictureSide ||
        qint64(h.width) * h.height > regularfile::MaxPicturePixels || h.colours < 0 || h.colours > 256)
        return QImage();
    const auto format = QImage::Format(h.format);
    const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 pixels = qint64(h.bytesPerLine) * h.height;
    if (h.bytesPerLine % 4 != 0 || h.bytesPerLine < (h.width * depth + 7) / 8 || kPixelsAt + pixels > st.st_size)
        return QImage();
    const size_t length = size_t(kPixelsAt + pixels);
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, memfd, 0);
    if (at == MAP_FAILED)
        return QImage();
    auto* mapping = new Mapping{at, length};
    QImage picture(static_cast<uchar*>(at) + kPixelsAt, h.width, h.height, h.bytesPerLine, format, unmap,
                   mapping);
    if (picture.isNull()) {
        unmap(mapping);
        return QImage();
    }
    if (h.colours > 0)
        picture.setColorTable(QVector<QRgb>(h.colourTable, h.colourTable + h.colours));
    picture.setDotsPerMeterX(h.dotsPerMeterX);
    picture.setDotsPerMeterY(h.dotsPerMeterY);
    return picture;
}

enum class Stop { None, Cancelled, Clock, Memory };

// Says here what the reader said, line by line, as if the reading had run here.
void repeatLines(int memfd) {
    quint32 length = 0;
    if (::pread(memfd, &length, sizeof length, kLinesAt) != ssize_t(sizeof length) ||
        length > kPixelsAt - kLinesAt - sizeof length)
        return;
    QByteArray text(int(length), '\0');
    if (::pread(memfd, text.data(), length, kLinesAt + sizeof length) != ssize_t(length))
        return;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            qDebug().noquote() << QString::fromUtf8(line);
}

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

bool writePicture(int fd, const QImage& picture) {
    Header h{};
    h.magic = kMagic;
    h.width = picture.width();
    h.height = picture.height();
    h.format = picture.format();
    h.bytesPerLine = picture.bytesPerLine();
    const QVector<QRgb> table = picture.colorTable();
    h.colours = qMin(table.size(), 256);
    std::copy(table.constBegin(), table.constBegin() + h.colours, h.colourTable);
    h.dotsPerMeterX = picture.dotsPerMeterX();
    h.dotsPerMeterY = picture.dotsPerMeterY();
    const char* bits = reinterpret_cast<const char*>(picture.constBits());
    const qint64 size = picture.sizeInBytes();
    for (qint64 done = 0; done < size;) {
        const ssize_t put = ::pwrite(fd, bits + done, size_t(qMin<qint64>(size - done, 1 << 24)), off_t(kPixelsAt + done));
        if (put <= 0)
            return false;
        done += put;
    }
    // The header last: a picture cut short is never taken for one.
    return ::pwrite(fd, &h, sizeof h, 0) == ssize_t(sizeof h);
}

bool writeLines(int fd, const QStringList& lines) {
    QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    text.truncate(int(kPixelsAt - kLinesAt - sizeof(quint32)));
    const quint32 length = quint32(text.size());
    return ::pwrite(fd, text.constData(), length, kLinesAt + sizeof length) == ssize_t(length) &&
           ::pwrite(fd, &length, sizeof length, kLinesAt) == ssize_t(sizeof length);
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
    const int memfd = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd < 0) {
        qDebug() << "picture not read, no memory to hand it back in:" << path << std::strerror(errno);
        return QImage();
    }
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closeMemfd{memfd};
    if (::ftruncate(memfd, off_t(kPixelsAt + regularfile::MaxPictureBytes)) != 0 ||
        ::fcntl(memfd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        qDebug() << "picture not read, no memory to hand it back in:" << path << std::strerror(errno);
        return QImage();
    }
    // Everything the new process needs is made before it is forked: between the fork and the
    // program's start only system calls are made.
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(name.constData()), nullptr};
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
            qDebug() << "the picture reader cannot be started, picture not read:" << path << std::strerror(errno);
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
    const bool overCpu = WIFSIGNALED(wstatus) && (WTERMSIG(wstatus) == SIGXCPU ||
                                                  (WTERMSIG(wstatus) == SIGKILL && cpuUsed >= budgets.cpuSeconds));
    if (stop == Stop::Clock || overCpu) {
        qDebug().nospace() << "picture took too long to read, stopped: " << path << " (" << cpuUsed
                           << " s of the processor, budget " << budgets.cpuSeconds << " s; "
                           << clock.elapsed() / 1000.0 << " s on the clock, budget " << budgets.wallSeconds << " s)";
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
        qDebug() << "the picture reader ended on signal" << WTERMSIG(wstatus) << ", picture not read:" << path;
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
