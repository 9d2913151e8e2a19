// Pictures named by a path (floor plans): read only from a regular file, and only within the
// bounds (pixels, what the decoding holds, the file's length for its pixels, a JPEG's scans),
// looked at before anything is decoded, whatever the format and the file's name; and a reading
// that can be stopped.
#include <QtTest>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "PictureFiles.h"
#include "PictureHandoff.h"
#include "PictureReader.h"
#include "RegularFile.h"
#include "testsupport.h"

using namespace picturefiles;
using regularfile::PictureStatus;

Q_DECLARE_METATYPE(regularfile::PictureStatus)
Q_DECLARE_METATYPE(QImage::Format)

namespace {

bool writeFile(const QString& name, const QByteArray& content) {
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Reads the picture at `name` into `picture`: with `status`, at `size` where that is Ok, else
// none.
void readAs(const QString& name, PictureStatus status, QSize size, QImage* picture = nullptr) {
    PictureStatus got = PictureStatus::Ok;
    const QImage read = regularfile::readPicture(name, &got);
    QCOMPARE(got, status);
    QCOMPARE(read.size(), status == PictureStatus::Ok ? size : QSize(0, 0));
    if (picture)
        *picture = read;
}

// What this process has read, by the system's count (any read or pread, in every thread).
qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A memfd of `size` bytes, closed with it.
struct Memfd {
    explicit Memfd(int made) : fd(made) {}
    ~Memfd() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// `picture` drawn over a background as a map draws it.
QImage drawn(const QImage& picture) {
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(qRgb(40, 90, 160));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    return canvas;
}

// The debug lines said while it lives, on any thread.
class SaidLines {
public:
    SaidLines() {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                {
                    std::lock_guard<std::mutex> lock(s_mutex);
                    s_lines << text;
                }
                s_previous(type, context, text);
            });
    }
    ~SaidLines() { qInstallMessageHandler(s_previous); }
    SaidLines(const SaidLines&) = delete;
    SaidLines& operator=(const SaidLines&) = delete;
    // Those that start with `start`.
    QStringList startingWith(const QString& start) const {
        std::lock_guard<std::mutex> lock(s_mutex);
        QStringList found;
        for (const QString& line : s_lines)
            if (line.startsWith(start))
                found << line;
        return found;
    }
    QString all() const {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static std::mutex s_mutex;
    static QStringList s_lines;
    static QtMessageHandler s_previous;
};
std::mutex SaidLines::s_mutex;
QStringList SaidLines::s_lines;
QtMessageHandler SaidLines::s_previous = nullptr;

// While it lives, readings run the test reader (see testreader.cpp) within these budgets.
class TestReader {
public:
    explicit TestReader(int memoryMiB = 1024, int cpuSeconds = 60, int wallSeconds = 120) {
        regularfile::ReadBudgets budgets;
        budgets.memoryBytes = qint64(memoryMiB) << 20;
        budgets.cpuSeconds = cpuSeconds;
        budgets.wallSeconds = wallSeconds;
        regularfile::setReadBudgets(budgets);
        picturereader::useReaderForTests(QStringLiteral(UWB_TEST_READER));
    }
    ~TestReader() {
        picturereader::useReaderForTests(QString());
        regularfile::setReadBudgets(m_usual);
    }
    TestReader(const TestReader&) = delete;
    TestReader& operator=(const TestReader&) = delete;

private:
    const regularfile::ReadBudgets m_usual = regularfile::readBudgets();
};

// A reading by the reader of the file `name` holding `script` (the header walks, which no script
// passes, left out), on a thread of its own, which does `first` before anything else.
class Reading {
public:
    Reading(const QString& name, const QByteArray& script, std::function<void()> first = {}) {
        QFile f(name);
        m_written = f.open(QIODevice::WriteOnly) && f.write(script) == script.size();
        f.close();
        m_thread = std::thread([this, name, first] {
            if (first)
                first();
            QFile file(name);
            PictureStatus status = PictureStatus::Ok;
            const bool opened = file.open(QIODevice::ReadOnly);
            const QImage picture =
                opened ? picturereader::readInChild(file, name, status, &m_cancel) : QImage();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_status = opened ? status : PictureStatus::TooLarge;
            m_null = picture.isNull();
            m_ended = true;
            m_changed.notify_all();
        });
    }
    ~Reading() {
        cancel();
        if (ended(testsupport::kEventWaitMs))
            m_thread.join();
        else
            m_thread.detach(); // a reading that never ends: the test has failed already
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    bool written() const { return m_written; }
    void cancel() {
        m_cancel = true;
        regularfile::stopReading(&m_cancel);
    }
    const std::atomic<bool>* flag() const { return &m_cancel; }
    // Whether it ended within `ms`.
    bool ended(int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ended; });
    }
    // Once ended.
    PictureStatus status() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }
    bool pictureNull() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_null;
    }

private:
    std::atomic<bool> m_cancel{false};
    bool m_written = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    PictureStatus m_status = PictureStatus::Ok;
    bool m_null = false;
    std::thread m_thread;
};

// What a reading may take beyond its budget on the clock before it counts as never ending.
int endLimit(int wallSeconds) {
    return wallSeconds * 1000 + testsupport::kEventWaitMs;
}

// The process id written into `name`, once it is there; 0 if it never is.
int idIn(const QString& name) {
    QFile f(name);
    if (!testsupport::waitFor([&] { return f.exists(); }) || !f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toInt();
}

// The system call that fails in this run of the tests (and in the readers it starts), where it
// is a run of its own made for that: close_range (see readerDescriptors), setresuid (see
// privilegesKept) or memfd_create for a memfd that may run (see readerOutOfReach).
QByteArray failingCall() {
    return qgetenv("UWB_TEST_FAILING_CALL");
}
// The flag of memfd_create that asks for a memfd that may run (kernels from 6.3 on).
constexpr scmp_datum_t kMemfdExec = 0x0010;
bool closeRangeTakenAway() {
    return failingCall() == "close_range";
}

// In the run without close_range, a descriptor without close-on-exec held from the start at the
// first number the reader's start must close itself (past the program's own descriptor):
// whatever else the run holds lies elsewhere.
const bool g_heldFromTheStart = [] {
    if (!closeRangeTakenAway() || ::fcntl(picturereader::ProgramFd + 1, F_GETFD) >= 0)
        return true;
    QList<int> below;
    int fd = -1;
    while ((fd = ::open("/dev/null", O_RDONLY)) >= 0 && fd < picturereader::ProgramFd + 1)
        below << fd;
    for (int opened : below)
        ::close(opened);
    return fd == picturereader::ProgramFd + 1;
}();

// A run of these tests of its own, in `run`, of the test functions and rows `functions`, with
// `environment` added to this one's, started through `through` where given (a command and its
// arguments before the test program). Its temporary folders lie in this test's, which go with it
// however the run ends.
void startRunOfItsOwn(QProcess& run, const QStringList& functions, const QProcessEnvironment& environment,
                      QStringList through = {}) {
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(environment);
    all.insert(QStringLiteral("TMPDIR"), QDir::currentPath());
    run.setProcessEnvironment(all);
    run.setProcessChannelMode(QProcess::MergedChannels);
    through << QCoreApplication::applicationFilePath() << functions;
    run.start(through.takeFirst(), through);
}

// Whether the run of its own ended after passing `function`, given as Qt Test names it; in
// `output` what it said, or where it failed, its failures (what Qt Test shows of a message is
// short).
bool passedIn(QProcess& run, const char* function, QByteArray* output) {
    const bool finished = run.waitForFinished(endLimit(120) * 2);
    *output = run.readAll();
    const bool passed = finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                        output->contains(QByteArray("PASS   : TestReadPicture::") + function);
    QByteArrayList failures;
    for (const QByteArray& line : output->split('\n'))
        if (line.startsWith("FAIL!") || line.startsWith("SKIP") || line.startsWith("   "))
            failures << line;
    if (!passed && !failures.isEmpty())
        *output = failures.join('\n');
    return passed;
}

// Whether a run of these tests of its own in which `call` fails (see failingCall) passed the test
// function `name` (of the row `row`, where given) with the call refused; in `output` what it said,
// or where it failed, its failures.
bool passedWithCallRefused(const QByteArray& call, const QString& name, const QString& row,
                           QByteArray* output) {
    QProcess run;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("UWB_TEST_FAILING_CALL"), QString::fromLatin1(call));
    startRunOfItsOwn(run, {row.isEmpty() ? name : name + QLatin1Char(':') + row}, environment);
    const QString function = QStringLiteral("%1(%2)").arg(name, row);
    return passedIn(run, function.toLatin1().constData(), output) && output->contains(call + " refused");
}

// The user and group the reader of a program run as root runs as.
std::pair<uid_t, gid_t> unprivilegedIds() {
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    return {nobody ? nobody->pw_uid : 65534, nogroup ? nogroup->gr_gid : nobody ? nobody->pw_gid : 65534};
}

// The fields of /proc/<pid>/status, by name.
QMap<QByteArray, QByteArray> statusOf(int pid) {
    QMap<QByteArray, QByteArray> fields;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            fields.insert(line.left(colon), line.mid(colon + 1).simplified());
        }
    return fields;
}

// What a process of the unprivileged user (its ids alone, no capability) gets of the process
// `pid`, each way in tried once: tracing it, taking its picture's descriptor, reading its memory,
// opening that descriptor through /proc; for each "done" or the error's name.
QStringList othersWaysIn(int pid) {
    const auto [uid, gid] = unprivilegedIds();
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    const QByteArray memory = proc + "/mem";
    const QByteArray descriptor = proc + "/fd/" + QByteArray::number(picturereader::PictureFd);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    int errors[4] = {-1, -1, -1, -1};
    const pid_t other = ::fork();
    if (other == 0) {
        // Only system calls: this process has threads.
        const auto outcome = [](long result) { return result >= 0 ? 0 : errno; };
        if (::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, gid, gid, gid) == 0 &&
            ::syscall(SYS_setresuid, uid, uid, uid) == 0) {
            errors[0] = outcome(::syscall(SYS_ptrace, PTRACE_SEIZE, pid, 0, 0));
            const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
            errors[1] =
                pidfd < 0 ? -1 : outcome(::syscall(SYS_pidfd_getfd, pidfd, picturereader::PictureFd, 0));
            errors[2] = outcome(::open(memory.constData(), O_RDONLY));
            errors[3] = outcome(::open(descriptor.constData(), O_RDONLY));
        }
        const bool told = ::write(channel[1], errors, sizeof errors) == ssize_t(sizeof errors);
        ::_exit(told ? 0 : 1);
    }
    ::close(channel[1]);
    const bool got = other > 0 && ::read(channel[0], errors, sizeof errors) == ssize_t(sizeof errors);
    ::close(channel[0]);
    if (other > 0)
        ::waitpid(other, nullptr, 0);
    QStringList ways;
    const char* names[] = {"ptrace", "pidfd_getfd", "mem", "fd"};
    for (int way = 0; got && way < 4; ++way)
        ways << QStringLiteral("%1: %2").arg(
            QLatin1String(names[way]), QLatin1String(errors[way] == 0  ? "done"
                                                     : errors[way] < 0 ? "not tried"
                                                                       : ::strerrorname_np(errors[way])));
    return ways;
}

// A process of this test's user (root, who may trace any process) that traces `pid` and never
// waits for it: once `pid` ends, it is the tracer's to reap first, and no one else's until the
// tracer lets it go, as it does when it ends. Or, `asADebugger`, one that waits for it as a
// debugger does: lets it run on at each stop, its signals passed on, and ends as it ends, which
// lets it go.
class Tracer {
public:
    explicit Tracer(int pid, bool asADebugger = false) {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int error = ::syscall(SYS_ptrace, PTRACE_SEIZE, pid, 0, 0) == 0 ? 0 : errno;
            if (::write(channel[1], &error, sizeof error) != ssize_t(sizeof error) || error != 0)
                ::_exit(1);
            for (int status = 0; asADebugger;) {
                if (::syscall(SYS_wait4, pid, &status, __WALL, nullptr) < 0) {
                    if (errno == EINTR)
                        continue;
                    ::_exit(0);
                }
                if (WIFEXITED(status) || WIFSIGNALED(status))
                    ::_exit(0);
                // A signal on its way to it (no event of the tracer's) goes on to it.
                const int signal = WIFSTOPPED(status) && status >> 16 == 0 ? WSTOPSIG(status) : 0;
                ::syscall(SYS_ptrace, PTRACE_CONT, pid, 0, long(signal));
            }
            for (;;)
                ::pause();
        }
        ::close(channel[1]);
        if (m_pid > 0 && ::read(channel[0], &m_error, sizeof m_error) != ssize_t(sizeof m_error))
            m_error = -1;
        m_attached = m_pid > 0 && m_error == 0;
        ::close(channel[0]);
    }
    ~Tracer() { letGo(); }
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;
    bool attached() const { return m_attached; }
    // Why it did not attach: the error's name.
    QString refusal() const {
        const char* name = m_error > 0 ? ::strerrorname_np(m_error) : nullptr;
        return name ? QLatin1String(name) : QStringLiteral("no tracer made");
    }
    // Ends the tracer, which lets go of what it traced.
    void letGo() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_attached = false;
    int m_error = -1;
};

// Stops each process that the thread that calls watchThisThread() makes from then on at its
// exec (the reader: made, the program's privileges given up, its own program not yet run) until
// the test lets it go on. Only the exec is stopped: every other call goes on untouched.
class ExecStop {
public:
    ExecStop() = default;
    ~ExecStop() {
        if (m_listener >= 0)
            ::close(m_listener);
    }
    ExecStop(const ExecStop&) = delete;
    ExecStop& operator=(const ExecStop&) = delete;

    // In the thread to watch: false where the system cannot stop processes at a call (before
    // Linux 5.5).
    bool watchThisThread() {
        static sock_filter atExec[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execveat, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        static const sock_fprog program{sizeof atExec / sizeof atExec[0], atExec};
        const long listener =
            ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
                ? -1
                : ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
        m_listener = listener < 0 ? kNone : int(listener);
        return listener >= 0;
    }
    // Once the watched thread has called watchThisThread(): whether it watches.
    bool known() const { return m_listener != kUnknown; }
    bool watching() const { return m_listener >= 0; }
    // The next process stopped at its exec (0 where none is within the wait for an event), held
    // there until goOn().
    pid_t next() {
        seccomp_notif_sizes sizes{};
        pollfd stopped{m_listener, POLLIN, 0};
        if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0 ||
            sizes.seccomp_notif > sizeof m_request || ::poll(&stopped, 1, testsupport::kEventWaitMs) != 1)
            return 0;
        std::memset(m_request, 0, sizeof m_request);
        if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, m_request) != 0)
            return 0;
        return pid_t(reinterpret_cast<const seccomp_notif*>(m_request)->pid);
    }
    // Lets the process next() gave make its exec.
    void goOn() {
        alignas(16) char response[512] = {};
        auto* reply = reinterpret_cast<seccomp_notif_resp*>(response);
        reply->id = reinterpret_cast<const seccomp_notif*>(m_request)->id;
        reply->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, reply);
    }

private:
    static constexpr int kUnknown = -1;
    static constexpr int kNone = -2;
    std::atomic<int> m_listener{kUnknown};
    alignas(16) char m_request[512] = {};
};

// Stops every process the thread that calls watchThisThread() makes from then on (the reader:
// from its first system call, before it has done anything of its own, on through its exec) at
// each of its system calls, and there tries every way in that a process of the user `uid` and
// group `gid` holding no capability has: tracing it, taking a descriptor of it (its first: the
// system asks the same of each), opening that descriptor and its memory through /proc. After the
// exec, only at the first `stopsAfterExec` calls. The watching thread's own calls go on
// untouched, through the watch. Only system calls while it watches: the watched thread may hold
// any lock when it is stopped.
class ReachProbe {
public:
    ReachProbe(uid_t uid, gid_t gid, int stopsAfterExec)
        : m_uid(uid), m_gid(gid), m_limitAfter(stopsAfterExec) {
        if (::pipe2(m_stopChannel, O_CLOEXEC) == 0)
            m_supervisor = std::thread([this] { supervise(); });
    }
    ~ReachProbe() {
        end();
        for (int fd : {m_stopChannel[0], m_stopChannel[1], m_listener.load()})
            if (fd >= 0)
                ::close(fd);
    }
    // Ends the watch, once the watched thread has ended: its calls would fail without it.
    void end() {
        m_stop = true;
        if (!m_supervisor.joinable())
            return;
        const char stop = 1;
        if (::write(m_stopChannel[1], &stop, 1) == 1)
            m_supervisor.join();
        else
            m_supervisor.detach();
    }
    ReachProbe(const ReachProbe&) = delete;
    ReachProbe& operator=(const ReachProbe&) = delete;

    // In the thread to watch; false where the system cannot stop processes at their calls (before
    // Linux 5.5).
    bool watchThisThread() {
        m_watching = pid_t(::syscall(SYS_gettid));
        static sock_filter everyCall[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
        static const sock_fprog program{1, everyCall};
        if (!m_supervisor.joinable() || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return false;
        const long listener =
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
        if (listener < 0)
            return false;
        m_listener = int(listener);
        return true;
    }
    // Once the watch has ended (see end()).
    int stopsBeforeExec() const { return m_before; }
    int stopsAfterExec() const { return m_after; }
    // Each way in found: how, and at which call.
    QStringList waysIn() const {
        QStringList found;
        const char* names[] = {"ptrace", "pidfd_getfd", "fd", "mem"};
        for (int i = 0; i < m_found && i < kKept; ++i)
            found << QStringLiteral("%1 at its call %2 (number %3) %4 its exec: %5")
                         .arg(QLatin1String(names[m_ways[i].way]))
                         .arg(m_ways[i].stop)
                         .arg(m_ways[i].call)
                         .arg(QLatin1String(m_ways[i].afterExec ? "after" : "before"))
                         .arg(QLatin1String(m_ways[i].error == 0 ? "done"
                                                                 : ::strerrorname_np(m_ways[i].error)));
        return found;
    }

private:
    static constexpr int kKept = 16;
    struct WayIn {
        int way, stop, call, error;
        bool afterExec;
    };

    void supervise() {
        // Waits for the watched thread's listener (it can make no call meanwhile that this one
        // would have to let go on).
        while (m_listener < 0) {
            if (m_stop)
                return;
            const timespec look{0, 1000000};
            ::nanosleep(&look, nullptr);
        }
        seccomp_notif_sizes sizes{};
        alignas(16) char request[512];
        alignas(16) char response[512];
        if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0 ||
            sizes.seccomp_notif > sizeof request || sizes.seccomp_notif_resp > sizeof response)
            return;
        for (;;) {
            pollfd watch[2] = {{m_listener, POLLIN, 0}, {m_stopChannel[0], POLLIN, 0}};
            if (::poll(watch, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watch[1].revents != 0 || (watch[0].revents & (POLLHUP | POLLERR)) != 0)
                return;
            std::memset(request, 0, sizes.seccomp_notif);
            if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0)
                continue; // the caller has gone meanwhile
            const auto* call = reinterpret_cast<const seccomp_notif*>(request);
            if (pid_t(call->pid) != m_watching)
                probe(pid_t(call->pid), call->data.nr);
            std::memset(response, 0, sizes.seccomp_notif_resp);
            auto* goOn = reinterpret_cast<seccomp_notif_resp*>(response);
            goOn->id = call->id;
            goOn->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, goOn);
        }
    }

    // The process `pid`, stopped at the call `number`: every way in, once.
    void probe(pid_t pid, int number) {
        const bool afterExec = m_execSeen;
        if (afterExec && m_after >= m_limitAfter)
            return;
        const int stop = afterExec ? ++m_after : ++m_before;
        if (number == SYS_execve || number == SYS_execveat)
            m_execSeen = true; // from the next call on
        char descriptors[64], memory[64];
        std::snprintf(descriptors, sizeof descriptors, "/proc/%d/fd/0", int(pid));
        std::snprintf(memory, sizeof memory, "/proc/%d/mem", int(pid));
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return;
        int errors[4] = {-1, -1, -1, -1};
        // A copy of this thread alone, as fork() makes it without the C library's handlers, which
        // take locks the watched thread may hold.
        const long other = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (other == 0) {
            const auto outcome = [](long result) { return result >= 0 ? 0 : errno; };
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
            const bool becameIt =
                (::getuid() == m_uid || (::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                                         ::syscall(SYS_setresgid, m_gid, m_gid, m_gid) == 0 &&
                                         ::syscall(SYS_setresuid, m_uid, m_uid, m_uid) == 0)) &&
                ::syscall(SYS_capset, &header, none) == 0;
            if (becameIt) {
                errors[0] = outcome(::syscall(SYS_ptrace, PTRACE_SEIZE, pid, 0, 0));
                const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
                errors[1] = pidfd < 0 ? -1 : outcome(::syscall(SYS_pidfd_getfd, pidfd, 0, 0));
                errors[2] = outcome(
                    ::syscall(SYS_openat, AT_FDCWD, descriptors, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
                errors[3] = outcome(::syscall(SYS_openat, AT_FDCWD, memory, O_RDONLY, 0));
            }
            const bool told = ::syscall(SYS_write, channel[1], errors, sizeof errors) == long(sizeof errors);
            ::syscall(SYS_exit_group, told ? 0 : 1);
        }
        ::close(channel[1]);
        const bool got = other > 0 && ::read(channel[0], errors, sizeof errors) == ssize_t(sizeof errors);
        ::close(channel[0]);
        if (other > 0)
            ::syscall(SYS_wait4, other, nullptr, 0, nullptr);
        for (int way = 0; got && way < 4; ++way) {
            // Refused, or not to be tried there (gone, or a descriptor of a thread): anything else
            // got in (a descriptor taken or looked for).
            const int e = errors[way];
            if (e == -1 || e == EPERM || e == EACCES || e == ESRCH || e == ENOENT || e == EINVAL)
                continue;
            if (m_found < kKept)
                m_ways[m_found] = {way, stop, number, e, afterExec};
            ++m_found;
        }
    }

    const uid_t m_uid;
    const gid_t m_gid;
    const int m_limitAfter;
    int m_stopChannel[2] = {-1, -1};
    std::atomic<int> m_listener{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<pid_t> m_watching{0};
    std::thread m_supervisor;
    // The supervisor's alone while it watches.
    bool m_execSeen = false;
    int m_before = 0;
    int m_after = 0;
    int m_found = 0;
    WayIn m_ways[kKept] = {};
};

// Copies the test reader to `program`, of the mode the build gives the picture reader beside this
// program (readable by its owner alone).
bool copyAsTheReader(const QString& program) {
    struct stat built {};
    return QFile::copy(QStringLiteral(UWB_TEST_READER), program) &&
           ::stat(QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/uwb-picreader"))
                      .constData(),
                  &built) == 0 &&
           ::chmod(QFile::encodeName(program).constData(), built.st_mode & 07777) == 0;
}

// The processor time this process has taken (all its threads), in seconds.
double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A run of these tests of its own (see startRunOfItsOwn) as an ordinary user holding
// `capabilities`, given them through the ambient set as a service manager gives them. The user's
// id needs no entry of the system's.
void startRunAsOrdinaryUser(QProcess& run, const QStringList& functions, QProcessEnvironment environment,
                            const QString& capabilities) {
    const QString user = QStringLiteral("4242");
    environment.insert(QStringLiteral("UWB_TEST_CAPABLE_USER"), QStringLiteral("1"));
    // No display of root's for another user.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    startRunOfItsOwn(run, functions, environment,
                     {QStringLiteral("setpriv"), "--reuid=" + user, "--regid=" + user,
                      QStringLiteral("--clear-groups"), "--inh-caps=" + capabilities,
                      "--ambient-caps=" + capabilities});
}

} // namespace

class TestReadPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QByteArray call = failingCall();
        if (call.isEmpty())
            return;
        // The call fails here and in the readers started, as where the system refuses it:
        // close_range as on kernels that do not have it, setresuid as in a container that keeps
        // root from changing its user.
        // memfd_create only for a memfd that may run, as a system that lets none run
        // (vm.memfd_noexec = 2) refuses it.
        const bool runnableMemfd = call == "memfd_create";
        const int error = call == "close_range" ? ENOSYS : runnableMemfd ? EACCES : EPERM;
        const int number = seccomp_syscall_resolve_name(call.constData());
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        QVERIFY(filter &&
                (runnableMemfd ? seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), number, 1,
                                                  SCMP_A1(SCMP_CMP_MASKED_EQ, kMemfdExec, kMemfdExec))
                               : seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), number, 0)) == 0 &&
                seccomp_load(filter) == 0);
        seccomp_release(filter);
        QVERIFY(g_heldFromTheStart);
        qDebug("%s refused", call.constData());
    }
    void init() {
        m_dir.reset(new testsupport::TempWorkDir);
        m_dir->openToReaders();
    }
    void cleanup() { m_dir.reset(); }

    void bounds_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<PictureStatus>("status");
        using regularfile::MaxPictureAreaSide;
        using regularfile::MaxPictureSide;
        QTest::newRow("a floor plan") << QSize(1200, 800) << PictureStatus::Ok;
        QTest::newRow("a side at its bound, all pixels at theirs")
            << QSize(MaxPictureSide, MaxPictureAreaSide * MaxPictureAreaSide / MaxPictureSide)
            << PictureStatus::Ok;
        QTest::newRow("one pixel too wide") << QSize(MaxPictureSide + 1, 1) << PictureStatus::TooLarge;
        QTest::newRow("one pixel too tall") << QSize(1, MaxPictureSide + 1) << PictureStatus::TooLarge;
        QTest::newRow("one row of pixels too many")
            << QSize(MaxPictureAreaSide + 1, MaxPictureAreaSide) << PictureStatus::TooLarge;
        // A PNG file of a few MB that took a minute and gigabytes to decode.
        QTest::newRow("30000 x 30000") << QSize(30000, 30000) << PictureStatus::TooLarge;
    }
    void bounds() {
        QFETCH(QSize, size);
        QFETCH(PictureStatus, status);
        QVERIFY(testsupport::writeBlankPicture(QStringLiteral("plan.png"), size.width(), size.height()));
        readAs(QStringLiteral("plan.png"), status, size);
    }

    // Every format the program reads, told by its content: named as itself and named as another
    // (the name says nothing), read to the pixels Qt decodes from the same bytes. What is
    // decoded never passes the bounds, also where the reader gives a smaller size than the
    // decoder takes: an icon holding a PNG, a GIF's canvas.
    void formats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("sameAs"); // a file of the same pixels
        using regularfile::MaxPictureSide;
        const QImage plan = pattern(120, 80);
        const QImage wide = pattern(MaxPictureSide + 1, 1);
        const QByteArray smallIcon = encoded(pattern(32, 32), "ICO");
        QByteArray smallCursor = smallIcon;
        smallCursor[2] = 2;
        // 30000 x 30000 in a file of a few hundred bytes: the directory says 256 x 256, the PNG
        // inside was decoded whole (23 s and 1.6 GB at 20000 x 20000).
        const QByteArray hugePng = pngHeader(30000, 30000) + QByteArray(300, '\0');
        struct Case {
            const char* what;
            const char* suffix;
            QByteArray content;
            PictureStatus status;
            QSize size;
            QByteArray sameAs{}; // a file of the same pixels, where not `content`
        };
        const QSize ok(120, 80);
        const QList<Case> cases{
            {"PNG", "png", encoded(plan, "PNG"), PictureStatus::Ok, ok},
            {"PNG of 16-bit channels", "png", encoded(pattern(120, 80, QImage::Format_RGBA64), "PNG"),
             PictureStatus::Ok, ok},
            {"JPEG", "jpg", encoded(plan, "JPEG"), PictureStatus::Ok, ok},
            {"progressive JPEG", "jpg", encoded(plan, "JPEG", true), PictureStatus::Ok, ok},
            {"BMP", "bmp", encoded(plan, "BMP"), PictureStatus::Ok, ok},
            // Refused as a header that does not read: the reader gives its height below 0.
            {"BMP of rows top-down", "bmp", topDown(encoded(plan, "BMP")), PictureStatus::Ok, ok,
             encoded(plan, "BMP")},
            {"GIF", "gif", gifFile(ok, QRect(QPoint(), ok)), PictureStatus::Ok, ok},
            {"icon", "ico", smallIcon, PictureStatus::Ok, QSize(32, 32)},
            {"icon holding a PNG", "ico", iconFile(1, encoded(pattern(48, 48), "PNG"), 48), PictureStatus::Ok,
             QSize(48, 48)},
            // The decoder sets aside what the entry claims before it reads what there is: that ran
            // out of the reader's address space where the build limits it.
            {"icon whose entry claims 2 GiB", "ico",
             iconFile(1, encoded(pattern(16, 16), "PNG"), 16, 0x7fffffff), PictureStatus::Ok, QSize(16, 16),
             iconFile(1, encoded(pattern(16, 16), "PNG"), 16)},
            {"cursor", "cur", smallCursor, PictureStatus::Ok, QSize(32, 32)},
            {"PBM", "pbm", encoded(plan, "PBM"), PictureStatus::Ok, ok},
            {"PGM", "pgm", encoded(plan, "PGM"), PictureStatus::Ok, ok},
            {"PPM", "ppm", encoded(plan, "PPM"), PictureStatus::Ok, ok},
            {"XBM", "xbm", encoded(plan, "XBM"), PictureStatus::Ok, ok},
            {"XPM", "xpm", encoded(plan, "XPM"), PictureStatus::Ok, ok},

            {"PNG too wide", "png", encoded(wide, "PNG"), PictureStatus::TooLarge, QSize()},
            {"JPEG too wide", "jpg", encoded(wide, "JPEG"), PictureStatus::TooLarge, QSize()},
            {"BMP too wide", "bmp", encoded(wide, "BMP"), PictureStatus::TooLarge, QSize()},
            {"BMP of rows top-down too tall", "bmp", topDown(encoded(pattern(1, MaxPictureSide + 1), "BMP")),
             PictureStatus::TooLarge, QSize()},
            // The reader gives 1 x 1 (it disbelieves a screen ten times the frame), the decoder
            // draws into the whole screen.
            {"GIF too wide", "gif", gifFile(wide.size(), QRect(0, 0, 1, 1)), PictureStatus::TooLarge,
             QSize()},
            {"GIF frame reaching past the bounds", "gif",
             gifFile(QSize(0, 0), QRect(MaxPictureSide - 9, 0, 10, 1)), PictureStatus::TooLarge, QSize()},
            {"icon holding a PNG of 30000 x 30000", "ico", iconFile(1, hugePng, 0), PictureStatus::TooLarge,
             QSize()},
            {"cursor holding a PNG of 30000 x 30000", "cur", iconFile(2, hugePng, 0), PictureStatus::TooLarge,
             QSize()},
            {"PGM too wide", "pgm", encoded(wide, "PGM"), PictureStatus::TooLarge, QSize()},
            {"XBM too wide", "xbm", encoded(wide, "XBM"), PictureStatus::TooLarge, QSize()},
            {"XPM too wide", "xpm", encoded(wide, "XPM"), PictureStatus::TooLarge, QSize()},

            // Not read whatever plugins are installed: what they decode is not told by a header
            // looked at here.
            {"SVG", "svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"/>",
             PictureStatus::Unreadable, QSize()},
            {"TIFF", "tif", QByteArray::fromHex("49492a0008000000"), PictureStatus::Unreadable, QSize()},
        };
        for (const Case& c : cases) {
            QVERIFY2(!c.content.isEmpty(), c.what);
            const QString own = QStringLiteral("plan.") + QLatin1String(c.suffix);
            const QString other = QLatin1String(qstrcmp(c.suffix, "png") ? "plan.png" : "plan.gif");
            const QByteArray same = c.sameAs.isEmpty() ? c.content : c.sameAs;
            for (const QString& name : {own, other})
                QTest::addRow("%s, as %s", c.what, qPrintable(name))
                    << name << c.content << c.status << c.size << same;
        }
    }
    void formats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        QFETCH(QSize, size);
        QFETCH(QByteArray, sameAs);
        QVERIFY(writeFile(name, content));
        QImage picture;
        readAs(name, status, size, &picture);
        // Handed back as the screen draws it, the pixels of Qt's own conversion of the same decode.
        if (status == PictureStatus::Ok && !QTest::currentTestFailed()) {
            QVERIFY2(picture.format() == QImage::Format_RGB32 ||
                         picture.format() == QImage::Format_ARGB32_Premultiplied,
                     QByteArray::number(picture.format()));
            QCOMPARE(picture, QImage::fromData(sameAs).convertToFormat(picture.format()));
        }
    }

    // What a decoder gives, in any of Qt's formats, comes back from the reader at 8 bits a
    // channel in the one form the screen draws as it is: RGB32, or premultiplied ARGB32 where a
    // pixel is not opaque, without a colour table. Its pixels are those of Qt's conversion of the
    // whole picture (the reader converts it a band of rows at a time: this one spans three), and
    // it draws as the decoded picture draws.
    void handedBack_data() {
        QTest::addColumn<QImage>("decoded");
        QTest::addColumn<QImage::Format>("format");
        const QImage all = colourful(1001, 2100);
        const QImage opaque = all.convertToFormat(QImage::Format_RGB32);
        const auto rgb = QImage::Format_RGB32;
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("RGB32") << opaque << rgb;
        QTest::newRow("RGB888") << all.convertToFormat(QImage::Format_RGB888) << rgb;
        QTest::newRow("ARGB32 with transparent pixels") << all << premultiplied;
        QTest::newRow("ARGB32, every pixel opaque") << opaque.convertToFormat(QImage::Format_ARGB32) << rgb;
        QTest::newRow("premultiplied ARGB32") << all.convertToFormat(premultiplied) << premultiplied;
        // Its last bands opaque: the whole picture decides, not the band converted last.
        QImage clearAtTheTop = opaque.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 10; ++y)
            std::memset(clearAtTheTop.scanLine(y), 0, size_t(clearAtTheTop.bytesPerLine()));
        QTest::newRow("ARGB32 transparent in its first band alone") << clearAtTheTop << premultiplied;
        QTest::newRow("grey") << all.convertToFormat(QImage::Format_Grayscale8) << rgb;
        QTest::newRow("grey of 16 bits") << all.convertToFormat(QImage::Format_Grayscale16) << rgb;
        QTest::newRow("16-bit channels, opaque") << all.convertToFormat(QImage::Format_RGBX64) << rgb;
        QTest::newRow("16-bit channels with alpha")
            << all.convertToFormat(QImage::Format_RGBA64) << premultiplied;
        QTest::newRow("1 bit a pixel") << opaque.convertToFormat(QImage::Format_Mono) << rgb;
        QTest::newRow("1 bit a pixel, the lowest first")
            << opaque.convertToFormat(QImage::Format_MonoLSB) << rgb;
        // A GIF's: a palette with a colour that is clear, and one half so.
        QImage palette(all.size(), QImage::Format_Indexed8);
        palette.setColorTable({qRgb(255, 0, 0), qRgba(0, 0, 0, 0), qRgba(0, 0, 255, 128), qRgb(0, 255, 0)});
        for (int y = 0; y < palette.height(); ++y)
            for (int x = 0; x < palette.width(); ++x)
                palette.setPixel(x, y, (x / 7 + y / 5) % 4);
        QTest::newRow("palette with clear colours") << palette << premultiplied;
        QImage solid = palette;
        for (int y = 0; y < solid.height(); ++y)
            for (int x = 0; x < solid.width(); ++x)
                solid.setPixel(x, y, (x + y) % 2 ? 0 : 3);
        QTest::newRow("palette with clear colours no pixel has") << solid << rgb;
    }
    void handedBack() {
        QFETCH(QImage, decoded);
        QFETCH(QImage::Format, format);
        const Memfd memfd(picturereader::handoffMemfd());
        QVERIFY(memfd.fd >= 0);
        QVERIFY(picturereader::writePicture(memfd.fd, decoded));
        const QImage picture = picturereader::mappedPicture(memfd.fd);
        QCOMPARE(picture.format(), format);
        QCOMPARE(picture.colorCount(), 0);
        QCOMPARE(picture, decoded.convertToFormat(format));
        QVERIFY(drawn(picture) == drawn(decoded));
    }

    // The picture mapped from the memfd only where its header describes one the screen draws as
    // it is, within the pixel bounds, whose pixels lie inside the memfd: whatever a reader wrote
    // there, nothing reads past the memfd or past a colour table.
    void mappedHeaders_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bytesPerLine");
        QTest::addColumn<qint64>("pixelBytes"); // the memfd's room for pixels; -1: the reader's memfd
        QTest::addColumn<bool>("taken");
        const int rgb = QImage::Format_RGB32;
        const int premultiplied = QImage::Format_ARGB32_Premultiplied;
        const qint64 readers = -1;
        QTest::newRow("a plan") << 1200 << 800 << rgb << 4800 << readers << true;
        QTest::newRow("a plan with alpha") << 1200 << 800 << premultiplied << 4800 << readers << true;
        QTest::newRow("at the bound") << 8192 << 8192 << rgb << 4 * 8192 << readers << true;
        QTest::newRow("a side at its bound") << 16384 << 4096 << rgb << 4 * 16384 << readers << true;
        QTest::newRow("rows padded") << 10 << 10 << rgb << 64 << readers << true;
        QTest::newRow("its pixels filling the memfd") << 100 << 100 << rgb << 400 << qint64(40000) << true;

        QTest::newRow("one pixel too wide") << 16385 << 1 << rgb << 4 * 16385 << readers << false;
        QTest::newRow("one pixel too tall") << 1 << 16385 << rgb << 4 << readers << false;
        QTest::newRow("one row of pixels too many, in a memfd that holds them")
            << 8193 << 8192 << rgb << 4 * 8193 << qint64(8193) * 8192 * 4 << false;
        QTest::newRow("no width") << 0 << 10 << rgb << 40 << readers << false;
        QTest::newRow("no height") << 10 << 0 << rgb << 40 << readers << false;
        QTest::newRow("a width below 0") << -10 << 10 << rgb << 40 << readers << false;
        QTest::newRow("its pixels a byte past the memfd's end")
            << 100 << 100 << rgb << 400 << qint64(39999) << false;
        QTest::newRow("rows of more bytes than the memfd holds")
            << 1 << 8192 << rgb << (1 << 20) << readers << false;
        QTest::newRow("no bytes a line") << 100 << 100 << rgb << 0 << readers << false;
        QTest::newRow("bytes a line below 0") << 100 << 100 << rgb << -400 << readers << false;
        QTest::newRow("fewer bytes a line than its pixels") << 100 << 100 << rgb << 396 << readers << false;
        QTest::newRow("bytes a line not whole words") << 100 << 100 << rgb << 402 << readers << false;

        // Pixels that index a colour table the header cannot give, or need converting to draw.
        QTest::newRow("a palette") << 100 << 100 << int(QImage::Format_Indexed8) << 400 << readers << false;
        QTest::newRow("1 bit a pixel") << 100 << 100 << int(QImage::Format_Mono) << 400 << readers << false;
        QTest::newRow("ARGB32 not premultiplied")
            << 100 << 100 << int(QImage::Format_ARGB32) << 400 << readers << false;
        QTest::newRow("16-bit channels")
            << 100 << 100 << int(QImage::Format_RGBA64) << 400 << readers << false;
        QTest::newRow("no format") << 100 << 100 << int(QImage::Format_Invalid) << 400 << readers << false;
        QTest::newRow("past the formats")
            << 100 << 100 << int(QImage::NImageFormats) << 400 << readers << false;
    }
    void mappedHeaders() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, format);
        QFETCH(int, bytesPerLine);
        QFETCH(qint64, pixelBytes);
        QFETCH(bool, taken);
        using namespace picturereader;
        const Memfd memfd(pixelBytes < 0 ? handoffMemfd() : ::memfd_create("picture", MFD_CLOEXEC));
        QVERIFY(memfd.fd >= 0);
        QVERIFY(pixelBytes < 0 || ::ftruncate(memfd.fd, PixelsAt + pixelBytes) == 0);
        const PictureHeader header{PictureMagic, width, height, format, bytesPerLine, 3780, 3780};
        QVERIFY(::pwrite(memfd.fd, &header, sizeof header, 0) == ssize_t(sizeof header));
        // Its last pixel, to be found where the header puts it.
        const QRgb last = qRgb(1, 2, 3);
        const qint64 lastAt = PixelsAt + qint64(header.bytesPerLine) * (height - 1) + 4 * (width - 1);
        if (taken)
            QVERIFY(::pwrite(memfd.fd, &last, sizeof last, lastAt) == ssize_t(sizeof last));
        const QImage picture = mappedPicture(memfd.fd);
        QCOMPARE(picture.isNull(), !taken);
        if (taken) {
            QCOMPARE(picture.size(), QSize(width, height));
            QCOMPARE(int(picture.format()), format);
            QCOMPARE(picture.pixel(width - 1, height - 1), last);
            QCOMPARE(picture.dotsPerMeterX(), 3780);
        }
    }

    // The memfd the reader hands the picture back in takes every picture within the pixel bounds
    // and none past them, and the reader can neither grow it (a picture of more bytes than the
    // bounds allow) nor cut it under the program's mapping.
    void handoffBound_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("8192 x 8192") << QSize(8192, 8192) << true;
        QTest::newRow("16384 x 4096") << QSize(16384, 4096) << true;
        QTest::newRow("8193 x 8192") << QSize(8193, 8192) << false;
        QTest::newRow("16385 x 1") << QSize(16385, 1) << false;
    }
    void handoffBound() {
        QFETCH(QSize, size);
        QFETCH(bool, fits);
        const Memfd memfd(picturereader::handoffMemfd());
        QVERIFY(memfd.fd >= 0);
        struct stat st {};
        QVERIFY(::fstat(memfd.fd, &st) == 0);
        QVERIFY(::ftruncate(memfd.fd, st.st_size + 4096) != 0);
        QVERIFY(::ftruncate(memfd.fd, picturereader::PixelsAt) != 0);
        QImage picture(size, QImage::Format_Mono);
        picture.fill(1);
        QCOMPARE(picturereader::writePicture(memfd.fd, picture), fits);
        QCOMPARE(picturereader::mappedPicture(memfd.fd).size(), fits ? size : QSize(0, 0));
    }

    // A picture within the pixel bounds is read whatever its decoding holds beside the picture
    // (16-bit channels, a JPEG decoder's coefficients, a GIF's first frame kept to be restored):
    // the reader's memory budget bounds that, not its headers (see budgets()). A "picture" of
    // headers only is decoded as far as its pixels go: Unreadable.
    void decodingMemory_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<QSize>("size");
        const QSize bound(8192, 8192);
        auto jpeg = [bound](QVector<quint8> sampling, bool progressive, bool interleaved = true,
                            bool data = true) {
            return jpegFile({bound, sampling, progressive, interleaved, 0, 0, data});
        };
        const QVector<quint8> ycbcr{0x22, 0x11, 0x11}; // 4:2:0, as cameras and Qt write them
        // Baseline, at the bound: the picture alone, 256 MiB.
        QTest::newRow("JPEG, 8192 x 8192") << jpeg(ycbcr, false) << PictureStatus::Ok << bound;
        // Progressive: every block's coefficients beside, 2 bytes a sample (1.5 samples a pixel).
        QTest::newRow("progressive JPEG, 8192 x 8192")
            << jpeg(ycbcr, true, true, false) << PictureStatus::Ok << bound;
        QTest::newRow("progressive grey JPEG, 8192 x 8192")
            << jpeg({0x11}, true) << PictureStatus::Ok << bound;
        // A first scan that does not hold every component: the decoder keeps the coefficients too.
        QTest::newRow("JPEG of a scan a component, 8192 x 8192")
            << jpeg(ycbcr, false, false, false) << PictureStatus::Ok << bound;
        // Four components of full resolution: 137 MiB of picture, 275 MiB of coefficients (an
        // 8192 x 8192 one of 792 bytes took 826 MB). Refused as too large before the reader's
        // budget bounded the decoding, from 5000 x 5000 on.
        const QSize side6000(6000, 6000);
        QTest::newRow("progressive CMYK JPEG, 6000 x 6000")
            << jpegFile({side6000, {0x11, 0x11, 0x11, 0x11}, true, true, 9}) << PictureStatus::Ok << side6000;

        // Decoded at 64 bits a pixel, a grey one without a transparent colour at 16; handed back at 32.
        QImage grey16(bound, QImage::Format_Grayscale16);
        grey16.fill(0);
        QTest::newRow("grey PNG of 16 bits, 8192 x 8192")
            << encoded(grey16, "PNG") << PictureStatus::Ok << bound;
        grey16 = QImage();
        // What ImageMagick writes for many pictures: 288 MB decoded.
        QTest::newRow("RGB PNG of 16 bits, 6000 x 6000")
            << zeroPng(6000, 6000, 16, 2) << PictureStatus::Ok << side6000;
        const QSize half(8192, 4096);
        const QSize past(8192, 4097);
        QTest::newRow("RGBA PNG of 16 bits, 8192 x 4097")
            << zeroPng(8192, 4097, 16, 6) << PictureStatus::Ok << past;
        QTest::newRow("icon holding an RGBA PNG of 16 bits, 8192 x 4096")
            << iconFile(1, zeroPng(8192, 4096, 16, 6), 0) << PictureStatus::Ok << half;

        // A first frame whose area is to be restored is kept once more beside the canvas.
        const int keep = 3;
        QTest::newRow("GIF keeping its first frame, 8192 x 4097")
            << gifFile(past, QRect(QPoint(), past), keep) << PictureStatus::Ok << past;

        // More than 256 colours: a table of them beside the picture, about 48 bytes each.
        QTest::newRow("XPM of 5,000,000 colours, headers only")
            << QByteArray("/* XPM */\nstatic char *p[] = {\n\"1000 1000 5000000 4\",\n};\n")
            << PictureStatus::Unreadable << QSize();
    }
    void decodingMemory() {
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        QFETCH(QSize, size);
        QVERIFY(writeFile(QStringLiteral("plan"), content));
        readAs(QStringLiteral("plan"), status, size);
    }

    // A file is no longer than its pixels could need, as encoders write them, and 16 MiB for what
    // files carry beside them; a longer one is refused unread, and so is one with more than that
    // before its pixels, where the walk over it stops. Noise, which no coding makes smaller,
    // still reads at a size whose pixels take more than that room.
    void fileLength_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("length"); // a PNG: as long, with ancillary chunks of zeros
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<QSize>("size");
        using regularfile::MaxPictureMetadata;
        const QSize tiny(16, 16);
        const QByteArray small = encoded(pattern(16, 16, QImage::Format_ARGB32), "PNG");
        // 16 rows of 64 bytes, each after a filter byte: twice that.
        const qint64 room = 2 * 16 * (1 + 64) + MaxPictureMetadata;
        QTest::newRow("PNG of 16 x 16 as long as its pixels allow")
            << small << room << PictureStatus::Ok << tiny;
        // A sparse file of 16 GiB of such chunks kept the decoder reading for 49 s.
        QTest::newRow("PNG of 16 x 16 a byte longer")
            << small << room + 1 << PictureStatus::TooLong << QSize();
        // Before the pixels of pictures whose pixels allow a file that long: 8 MiB of one-byte
        // blocks (a seek and a read each took 73 s for 64 MiB), 17 MiB of JPEG comments.
        const QSize plan(120, 80);
        QTest::newRow("GIF of a comment of one-byte blocks")
            << gifFile(plan, QRect(QPoint(), plan), 0, 100000) << qint64(0) << PictureStatus::Ok << plan;
        const QSize large(2048, 2048);
        QTest::newRow("GIF of 2048 x 2048 and a comment of one-byte blocks past the room")
            << gifFile(large, QRect(QPoint(), large), 0, MaxPictureMetadata / 2) << qint64(0)
            << PictureStatus::TooLong << QSize();
        QByteArray comments = jpegFile({QSize(4096, 4096), {0x11}, false, true, 0, 0, false});
        const QByteArray comment = "\xff\xfe\xff\xff" + QByteArray(0xffff - 2, 'c');
        comments.insert(2, comment.repeated(int(MaxPictureMetadata / comment.size() + 1)));
        QTest::newRow("JPEG of 4096 x 4096 and comments past the room")
            << comments << qint64(0) << PictureStatus::TooLong << QSize();
        // The decoder goes over white space between the numbers of a plain netpbm picture.
        QTest::newRow("plain PGM of 2 x 1 and 17 MiB of white space")
            << "P2 2 1 255 0" + QByteArray(17 << 20, ' ') + " 255\n"
            << qint64(0) << PictureStatus::TooLong << QSize();

        QImage noise(4096, 4096, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
            QRandomGenerator::global()->fillRange(row, noise.width());
        }
        QByteArray best;
        QBuffer buffer(&best);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "JPEG", 100));
        QVERIFY(best.size() > MaxPictureMetadata);
        QTest::newRow("JPEG of noise at the best quality, 4096 x 4096")
            << best << qint64(0) << PictureStatus::Ok << noise.size();
        const QByteArray png = encoded(noise.copy(0, 0, 4096, 2048), "PNG");
        QVERIFY(png.size() > MaxPictureMetadata);
        QTest::newRow("PNG of noise, 4096 x 2048")
            << png << qint64(0) << PictureStatus::Ok << QSize(4096, 2048);
    }
    void fileLength() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, length);
        QFETCH(PictureStatus, status);
        QFETCH(QSize, size);
        const QString name = QStringLiteral("plan");
        QVERIFY(length ? writePngWithRoom(name, content, length) : writeFile(name, content));
        readAs(name, status, size);
    }

    // A JPEG of more scans than encoders write (each a pass over the blocks of its components)
    // is refused before it is decoded. The counts are written out: rows built from the bound
    // would pass whatever it were.
    void jpegScans_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QVector<quint8>>("sampling");
        QTest::addColumn<int>("scans");
        QTest::addColumn<PictureStatus>("status");
        const QVector<quint8> grey{0x11};
        QTest::newRow("64, the bound") << QSize(64, 64) << grey << 64 << PictureStatus::Ok;
        QTest::newRow("65") << QSize(64, 64) << grey << 65 << PictureStatus::TooManyScans;
        // The most an encoder writes: libjpeg's progressive script for CMYK.
        QTest::newRow("18, CMYK") << QSize(64, 64) << QVector<quint8>{0x11, 0x11, 0x11, 0x11} << 18
                                  << PictureStatus::Ok;
        // 134 KB that took 108 s.
        QTest::newRow("2000 of 8192 x 8192")
            << QSize(8192, 8192) << grey << 2000 << PictureStatus::TooManyScans;
    }
    void jpegScans() {
        QFETCH(QSize, size);
        QFETCH(QVector<quint8>, sampling);
        QFETCH(int, scans);
        QFETCH(PictureStatus, status);
        // The first scan holds the DC coefficients, each after it AC ones.
        QVERIFY(writeFile(QStringLiteral("plan.jpg"), jpegFile({size, sampling, true, true, scans - 1})));
        readAs(QStringLiteral("plan.jpg"), status, size);
    }

    // The walks over a file's blocks stop at their bounds and read each piece of the file once,
    // whatever the bytes between the blocks: what they read (the process's count of bytes read,
    // nothing decoded by then) stays within the bound or the file's length. And what a header
    // states, any 32-bit value, is reckoned with without overflow.
    void walks_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<qint64>("mostRead"); // -1: not looked at
        using regularfile::MaxPictureMetadata;
        const qint64 slack = 1 << 20; // pieces read ahead, the first bytes read for the format
        // Read to its end, 0xff by 0xff, however long it was.
        QTest::newRow("JPEG of 0xff bytes past the room")
            << "\xff\xd8" + QByteArray(3 * MaxPictureMetadata, '\xff') << PictureStatus::TooLong
            << MaxPictureMetadata + slack;
        // Each segment, and each 0xff in the pixels, had a piece of 64 KiB read anew after it.
        QByteArray comments = jpegFile({QSize(30000, 30000), {0x11}, false, true, 0, 0, false});
        comments.insert(2, QByteArray("\xff\xfe\x00\x02", 4).repeated(16384));
        comments += QByteArray(1 << 20, '\0'); // whatever follows, more than a piece
        QTest::newRow("JPEG of 16384 empty comments, 30000 x 30000")
            << comments << PictureStatus::TooLarge << comments.size() + slack;
        const QByteArray stuffed = inFirstScan(jpegFile({QSize(64, 64), {0x11}, true, true, 64}),
                                               QByteArray("\xff\x00", 2).repeated(32768));
        QTest::newRow("JPEG of 65 scans, the first holding 32768 0xff bytes")
            << stuffed << PictureStatus::TooManyScans << stuffed.size() + slack;

        // Characters a pixel past what an int holds with the room for a colour's line.
        QTest::newRow("XPM of 2147483647 characters a pixel")
            << QByteArray(
                   "/* XPM */\nstatic char *p[] = {\n\"1 1 1 2147483647\",\n\"a c #000000\",\n\"a\"\n};\n")
            << PictureStatus::Unreadable << qint64(-1);
    }
    void walks() {
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        QFETCH(qint64, mostRead);
        QVERIFY(writeFile(QStringLiteral("plan"), content));
        const qint64 before = bytesRead();
        QVERIFY(before >= 0);
        readAs(QStringLiteral("plan"), status, QSize());
        const qint64 read = bytesRead() - before;
        if (mostRead >= 0)
            QVERIFY2(read <= mostRead, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    }

    // The reader runs the same walks before it decodes, and says by its exit code which bound a
    // picture passed: the program gets each refusal with its own reason, none as another.
    void readerRefusals_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PictureStatus>("status");
        QTest::newRow("PNG of 30000 x 30000")
            << pngHeader(30000, 30000) + QByteArray(300, '\0') << PictureStatus::TooLarge;
        QTest::newRow("PNG of 16 x 16 and 17 MiB after it")
            << encoded(pattern(16, 16), "PNG") + QByteArray(17 << 20, '\0') << PictureStatus::TooLong;
        QTest::newRow("plain PGM of 2 x 1 and 17 MiB of white space")
            << "P2 2 1 255 0" + QByteArray(17 << 20, ' ') + " 255\n"
            << PictureStatus::TooLong;
        QTest::newRow("JPEG of 65 scans")
            << jpegFile({QSize(64, 64), {0x11}, true, true, 64}) << PictureStatus::TooManyScans;
    }
    void readerRefusals() {
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        Reading reading(QStringLiteral("plan"), content);
        QVERIFY(reading.written());
        QVERIFY(reading.ended(endLimit(120)));
        QCOMPARE(reading.status(), status);
        QVERIFY(reading.pictureNull());
    }

    // Files that pass every walk and bound, whose decoding takes more than a budget for what it
    // does after the header: the reader is stopped, with the status that says which budget, and
    // says so in a debug line. The budgets are lowered here so that small files pass them; a
    // plan within them still reads.
    void budgets_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("memoryMiB");
        QTest::addColumn<int>("cpuSeconds");
        QTest::addColumn<int>("wallSeconds");
        QTest::addColumn<PictureStatus>("status");
        // 100 chunks took 3.9 GB; 30 would take more than 1 GB.
        QTest::newRow("PNG of compressed text chunks, memory")
            << pngWithTexts(30, 7900000) << 192 << 60 << 120 << PictureStatus::TooMuchMemory;
        // 256 Ki took 83 s, growing with the square of the count.
        const QByteArray comments = jpegWithComments(96 * 1024);
        QTest::newRow("JPEG of empty comment segments, processor")
            << comments << 1024 << 1 << 120 << PictureStatus::TooSlow;
        QTest::newRow("JPEG of empty comment segments, clock")
            << comments << 1024 << 60 << 1 << PictureStatus::TooSlow;
        // 16 MB took 170 s.
        QTest::newRow("GIF of a long chain, processor")
            << gifWithLongChain(400000) << 1024 << 1 << 120 << PictureStatus::TooSlow;
        // 15 GB of zeros took 41 s.
        QTest::newRow("PNG of zeros after the rows, processor")
            << pngWithTrailingZeros(qint64(2) << 30) << 1024 << 1 << 120 << PictureStatus::TooSlow;
        // Read within the budget (see decodingMemory()); its decoding alone takes 288 MB.
        QTest::newRow("PNG of 16-bit channels, memory")
            << zeroPng(6000, 6000, 16, 2) << 192 << 60 << 120 << PictureStatus::TooMuchMemory;
        // Its 288 MB at once, past the address space where the build limits it (twice the budget):
        // the allocation fails before anything is resident, and the decoder gives up as on a
        // picture it cannot read.
        QTest::newRow("PNG of 16-bit channels, address space")
            << zeroPng(6000, 6000, 16, 2) << 128 << 60 << 120 << PictureStatus::TooMuchMemory;
        // Within the lowered memory and processor budgets; the clock's stays as it is, so that a
        // busy machine that starts the reader slowly does not refuse it.
        QTest::newRow("a floor plan within every budget")
            << encoded(pattern(1200, 800), "PNG") << 192 << 1 << 120 << PictureStatus::Ok;
    }
    void budgets() {
        QFETCH(QByteArray, content);
        QFETCH(int, memoryMiB);
        QFETCH(int, cpuSeconds);
        QFETCH(int, wallSeconds);
        QFETCH(PictureStatus, status);
        QVERIFY(writeFile(QStringLiteral("plan"), content));
        const regularfile::ReadBudgets real = regularfile::readBudgets();
        regularfile::ReadBudgets lowered;
        lowered.memoryBytes = qint64(memoryMiB) << 20;
        lowered.cpuSeconds = cpuSeconds;
        lowered.wallSeconds = wallSeconds;
        regularfile::setReadBudgets(lowered);
        static QStringList said;
        said.clear();
        static QtMessageHandler previous;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                said << text;
                previous(type, context, text);
            });
        PictureStatus got = PictureStatus::Ok;
        const QImage picture = regularfile::readPicture(QStringLiteral("plan"), &got);
        qInstallMessageHandler(previous);
        regularfile::setReadBudgets(real);
        QCOMPARE(got, status);
        QCOMPARE(picture.isNull(), status != PictureStatus::Ok);
        const char* line = status == PictureStatus::TooSlow ? "picture took too long to read, stopped"
                           : status == PictureStatus::TooMuchMemory
                               ? "picture needs too much memory to read, stopped"
                               : nullptr;
        if (line)
            QVERIFY2(!said.filter(QLatin1String(line)).isEmpty(), qPrintable(said.join('\n')));
    }

    void readerNotStarted_data() {
        QTest::addColumn<QByteArray>("reader"); // what stands where the reader is looked for; empty: nothing
        QTest::newRow("no reader") << QByteArray();
        QTest::newRow("a reader that is no program") << QByteArray("not a program\n");
    }
    // A picture reader that cannot be found or started: the picture is refused with a debug line
    // that says so, never decoded in this process instead.
    void readerNotStarted() {
        QFETCH(QByteArray, reader);
        QVERIFY(writeFile(QStringLiteral("plan.png"), encoded(pattern(120, 80), "PNG")));
        const QString program = QDir::current().absoluteFilePath(QStringLiteral("uwb-picreader"));
        if (!reader.isEmpty()) {
            QVERIFY(writeFile(program, reader));
            QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        }
        picturereader::useReaderForTests(program);
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(reader.isEmpty() ? "the picture reader cannot be found"
                                                                 : "the picture reader cannot be started"));
        PictureStatus got = PictureStatus::Ok;
        const QImage picture = regularfile::readPicture(QStringLiteral("plan.png"), &got);
        picturereader::useReaderForTests(QString());
        QCOMPARE(got, PictureStatus::Unreadable);
        QVERIFY(picture.isNull());
    }

    // A reading in this process (the picture reader's own, and the fuzzers') stopped from another
    // thread gives no picture, also where it was stopped while the decoder ran: the decoder gets
    // no more of the file. (The program's readings are stopped by killing their reader, see
    // tst_pictureloader.) Here it is stopped at the decoder's warning about the first of four
    // chunks it does not know after the pixels, each of 1 MiB (more than anything reads ahead)
    // and a wrong checksum, which the decoder reads through.
    void readingStops_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<int>("warnings"); // the decoder's, one for each chunk it read through
        QTest::newRow("never") << "never" << PictureStatus::Ok << 4;
        QTest::newRow("before it begins") << "before" << PictureStatus::Unreadable << 0;
        QTest::newRow("in the decoding") << "decoding" << PictureStatus::Unreadable << 1;
    }
    void readingStops() {
        QFETCH(QString, when);
        QFETCH(PictureStatus, status);
        QFETCH(int, warnings);
        QByteArray png = encoded(pattern(16, 16), "PNG");
        const QByteArray chunk = bigEndian32(1 << 20) + "skIp" + QByteArray(1 << 20, '\0') + bigEndian32(0);
        png.insert(png.size() - 12, chunk.repeated(4));
        QVERIFY(writeFile(QStringLiteral("plan.png"), png));
        // What the messages tell, and the reading's stop, set from the decoder's warning.
        static struct {
            std::atomic<bool> cancel;
            bool atWarning;
            int skipped;
            bool said;
            QtMessageHandler previous;
        } reading;
        reading.cancel = when == QLatin1String("before");
        reading.atWarning = when == QLatin1String("decoding");
        reading.skipped = 0;
        reading.said = false;
        reading.previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (text.contains(QLatin1String("skIp: CRC error"))) {
                    ++reading.skipped;
                    reading.cancel = reading.cancel || reading.atWarning;
                }
                reading.said = reading.said || text.startsWith(QLatin1String("picture reading stopped"));
                reading.previous(type, context, text);
            });
        PictureStatus got = PictureStatus::Ok;
        const QImage picture =
            regularfile::readPictureInProcess(QStringLiteral("plan.png"), &got, &reading.cancel);
        qInstallMessageHandler(reading.previous);
        QCOMPARE(got, status);
        QCOMPARE(picture.isNull(), status != PictureStatus::Ok);
        QCOMPARE(reading.skipped, warnings);
        QCOMPARE(reading.said, status != PictureStatus::Ok);
    }

    // The reader as the program starts it, whatever the program holds and whatever its
    // environment: only its picture and memfd descriptors (and /dev/null as its standard ones,
    // its errors kept in the sanitizer's build for the sanitizers' reports), an environment of
    // nothing but where Qt's plugins are (and the sanitizers' options), a process group of its
    // own, no new privileges. Again in a run of these tests whose close_range fails, as on
    // kernels before 5.9.
    void readerDescriptors_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("said"); // the lines said that start as these do, in order
        const QString kept = picturereader::kSanitizers
                                 ? QFile::symLinkTarget(QStringLiteral("/proc/self/fd/2"))
                                 : QStringLiteral("/dev/null");
        const auto descriptor = [](int fd, const QString& what) {
            return QStringLiteral("descriptor %1 %2").arg(fd).arg(what);
        };
        QTest::newRow("descriptors") << QByteArray("say-descriptors")
                                     << QStringList{descriptor(0, "/dev/null"), descriptor(1, "/dev/null"),
                                                    descriptor(2, kept), descriptor(3, "@plan"),
                                                    descriptor(4, "/memfd:picture (deleted)")};
        QStringList variables{QStringLiteral("variable QT_PLUGIN_PATH=") +
                              QCoreApplication::libraryPaths().join(QLatin1Char(':'))};
        if (picturereader::kSanitizers)
            for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
                if (qEnvironmentVariableIsSet(name))
                    variables << QStringLiteral("variable %1=%2")
                                     .arg(QLatin1String(name), qEnvironmentVariable(name));
        QTest::newRow("environment") << QByteArray("say-environment") << variables;
        // Its working folder one any user may use, not the program's, which its user may be
        // unable to enter.
        QTest::newRow("process") << QByteArray("say-process")
                                 << QStringList{QStringLiteral("process group @pid of @pid"),
                                                QStringLiteral("process NoNewPrivs: 1"),
                                                QStringLiteral("process working folder /")};
        // Within the budgets of TestReader (see readerBudgets), and no core file of what it held
        // however it ends.
        rlimit space{};
        QVERIFY(::getrlimit(RLIMIT_AS, &space) == 0);
        const QString spaceLimit = !picturereader::kSanitizers       ? QStringLiteral("2147483648 2147483648")
                                   : space.rlim_cur == RLIM_INFINITY ? QStringLiteral("unlimited unlimited")
                                                                     : QString();
        QTest::newRow("limits") << QByteArray("say-limits")
                                << QStringList{QStringLiteral("limit processor 60 61"),
                                               QStringLiteral("limit address space ") + spaceLimit,
                                               QStringLiteral("limit core 0 0")};
    }
    void readerDescriptors() {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, said);
        TestReader reader;
        // What the program holds without close-on-exec, and what its environment has.
        const int held = ::open("/dev/zero", O_RDONLY);
        QVERIFY(held >= 0);
        const QByteArray preload = qgetenv("LD_PRELOAD");
        qputenv("LD_PRELOAD", "/nonexistent/uwb-preloaded.so");
        qputenv("UWB_SECRET", "1");
        SaidLines lines;
        const QString plan = QDir::current().absoluteFilePath(QStringLiteral("plan"));
        {
            Reading reading(plan, script + "\ntell reader.pid\n");
            QVERIFY(reading.written());
            QVERIFY(reading.ended(endLimit(120)));
            QCOMPARE(reading.status(), PictureStatus::Unreadable);
        }
        ::close(held);
        qunsetenv("UWB_SECRET");
        if (preload.isEmpty())
            qunsetenv("LD_PRELOAD");
        else
            qputenv("LD_PRELOAD", preload);
        const QString pid = QString::number(idIn(QStringLiteral("reader.pid")));
        QStringList expected;
        for (const QString& line : said)
            expected
                << QString(line).replace(QStringLiteral("@plan"), plan).replace(QStringLiteral("@pid"), pid);
        const QString first = said.first().section(QLatin1Char(' '), 0, 0);
        if (first == QLatin1String("limit") && said.value(1).endsWith(QLatin1Char(' ')))
            QSKIP(
                "the address space this test program runs in is limited: the sanitizers' reader inherits it");
        QCOMPARE(lines.startingWith(first + QLatin1Char(' ')), expected);
    }

    // The same with close_range failing in this process and the readers it starts: a run of
    // these tests of its own, with a system-call filter.
    void readerDescriptorsWithoutCloseRange() {
        if (closeRangeTakenAway())
            QSKIP("this is the run without close_range");
        QByteArray output;
        QVERIFY2(passedWithCallRefused("close_range", QStringLiteral("readerDescriptors"),
                                       QStringLiteral("descriptors"), &output),
                 output.constData());
    }

    // A program run as root, or one that holds capabilities, starts its reader without them: an
    // unprivileged user (nobody, nogroup) where the program runs as root, else the program's own
    // user (one that may take any user, CAP_SETUID, but not signal another's processes, CAP_KILL,
    // could otherwise neither stop its reader nor end it), no other groups, no capability in any
    // set, the bounding and ambient ones included; and it confines itself as the reader does, its
    // files in /proc root's (so no other process of its user may trace it or open its
    // descriptors), and it ends as its reading is cancelled. The program of an ordinary user
    // holding capabilities is a run of these tests of its own, as another user.
    void readerPrivileges_data() {
        QTest::addColumn<QString>("capabilities"); // an ordinary user's program's; empty: run as root
        QTest::newRow("the program run as root") << QString();
        QTest::newRow("the program of an ordinary user holding capabilities")
            << QStringLiteral("+setpcap,+dac_read_search");
        QTest::newRow("the program of an ordinary user that may take any user")
            << QStringLiteral("+setuid,+setgid");
    }
    void readerPrivileges() {
        QFETCH(QString, capabilities);
        const bool ordinaryUser = !capabilities.isEmpty();
        const bool runAsTheUser = qEnvironmentVariableIsSet("UWB_TEST_CAPABLE_USER");
        if (::geteuid() != 0 && !runAsTheUser)
            QSKIP("the reader gives up what the program holds: run the tests as root to see it");
        if (ordinaryUser && !runAsTheUser) {
            const QString row = QLatin1String(QTest::currentDataTag());
            QProcess run;
            startRunAsOrdinaryUser(run, {QStringLiteral("readerPrivileges:") + row}, {}, capabilities);
            QByteArray output;
            QVERIFY2(passedIn(run, qPrintable(QStringLiteral("readerPrivileges(%1)").arg(row)), &output),
                     output.constData());
            return;
        }
        if (ordinaryUser != runAsTheUser)
            QSKIP("this is the run of an ordinary user");
        // Root in root's group besides, as sudo leaves it (whose members may read what root's
        // group may): the reader in no group but its own.
        std::vector<gid_t> groups(size_t(qMax(0, ::getgroups(0, nullptr))));
        QVERIFY(::getgroups(int(groups.size()), groups.data()) == int(groups.size()));
        const gid_t rootsGroup = 0;
        QVERIFY(ordinaryUser || ::setgroups(1, &rootsGroup) == 0);
        const auto restore = qScopeGuard([&] {
            if (!ordinaryUser)
                ::setgroups(groups.size(), groups.data());
        });
        TestReader reader;
        Reading reading(QStringLiteral("plan"), "tell reader.pid\nconfine\nsleep");
        const int pid = idIn(QStringLiteral("reader.pid"));
        QVERIFY(pid > 0);
        QMap<QByteArray, QByteArray> status;
        QVERIFY(testsupport::waitFor([&] {
            status = statusOf(pid);
            return status.value("Seccomp") == "2";
        }));
        struct stat descriptors {};
        QCOMPARE(::stat(QFile::encodeName(QStringLiteral("/proc/%1/fd").arg(pid)).constData(), &descriptors),
                 0);
        reading.cancel();
        QVERIFY(reading.ended(testsupport::kEventWaitMs));
        QVERIFY(testsupport::killedOrGone(pid));
        // Where the program is not root, its own user.
        const auto [uid, gid] = ordinaryUser ? std::make_pair(::getuid(), ::getgid()) : unprivilegedIds();
        const QByteArray user = QByteArray::number(uid), group = QByteArray::number(gid);
        QCOMPARE(status.value("Uid"), user + ' ' + user + ' ' + user + ' ' + user);
        QCOMPARE(status.value("Gid"), group + ' ' + group + ' ' + group + ' ' + group);
        QCOMPARE(status.value("Groups"), QByteArray());
        for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
            QVERIFY2(status.value(set) == "0000000000000000", set);
        // Emptied where the program may (with CAP_SETPCAP, as root has it).
        const bool mayEmpty = !ordinaryUser || capabilities.contains(QLatin1String("setpcap"));
        QCOMPARE(status.value("CapBnd"),
                 mayEmpty ? QByteArray("0000000000000000") : statusOf(::getpid()).value("CapBnd"));
        QCOMPARE(status.value("NoNewPrivs"), QByteArray("1"));
        QCOMPARE(descriptors.st_uid, uid_t(0));
    }

    // Where the reader cannot give up root's privileges (setresuid refused, as in a container
    // that keeps root from changing its user: a run of these tests of its own, with a system-call
    // filter), the picture is not read, and a debug line says why.
    void privilegesKept() {
        if (::geteuid() != 0)
            QSKIP("the reader gives up root's privileges: run the tests as root to see it");
        if (failingCall() != "setresuid") {
            QByteArray output;
            QVERIFY2(passedWithCallRefused("setresuid", QStringLiteral("privilegesKept"), QString(), &output),
                     output.constData());
            return;
        }
        QVERIFY(writeFile(QStringLiteral("plan.png"), encoded(pattern(120, 80), "PNG")));
        SaidLines lines;
        PictureStatus got = PictureStatus::Ok;
        const QImage picture = regularfile::readPicture(QStringLiteral("plan.png"), &got);
        QCOMPARE(got, PictureStatus::Unreadable);
        QVERIFY(picture.isNull());
        QVERIFY2(
            !lines.startingWith(QStringLiteral("the picture reader cannot give up its privileges")).isEmpty(),
            qPrintable(lines.all()));
    }

    // The reader starts wherever the program lies and stands, whatever mode its build gave its
    // file: the program's folder and its working folder in a folder only the program's user may
    // enter (the README's commands build under /root), where the reader's user may not, and a
    // file of mode 0700 or 0750 (a build under umask 077 or 027), which the reader's user may not
    // run. The reader here is a copy of the real one.
    void readerStartsFromAnyBuild_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0755, built under umask 022") << 0755;
        QTest::newRow("0750, built under umask 027") << 0750;
        QTest::newRow("0700, built under umask 077") << 0700;
    }
    void readerStartsFromAnyBuild() {
        QFETCH(int, mode);
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/uwb-picreader");
        if (!QFileInfo(built).isReadable())
            QSKIP("the reader beside this program is another user's, which only its owner may read");
        const QString bin = QDir::current().absoluteFilePath(QStringLiteral("private/bin"));
        const QString copy = bin + QStringLiteral("/uwb-picreader");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::setPermissions(QStringLiteral("private"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
        QVERIFY(QFile::copy(built, copy));
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), mode_t(mode)), 0);
        QVERIFY(QDir::setCurrent(QStringLiteral("private")));
        QVERIFY(writeFile(QStringLiteral("plan.png"), encoded(pattern(120, 80), "PNG")));
        picturereader::useReaderForTests(copy);
        const auto beside = qScopeGuard([] { picturereader::useReaderForTests(QString()); });
        readAs(QStringLiteral("plan.png"), PictureStatus::Ok, QSize(120, 80));
    }

    // No other process of the reader's user can reach into it at any moment, from its exec on:
    // it is started from a copy that no user may read, which makes the kernel start it
    // non-dumpable (the test reader never makes itself so, as the real one does once it runs).
    // As soon as its id can be known, a process of the unprivileged user may not trace it, take
    // its descriptors (the picture, which that user may be unable to open by its path), or read
    // its memory. Again in a run of these tests where no memfd may run (vm.memfd_noexec = 2):
    // the reader then runs from its file, which the build leaves readable by its owner alone.
    void readerOutOfReach_data() {
        QTest::addColumn<bool>("noRunnableMemfd");
        QTest::newRow("started from its copy") << false;
        QTest::newRow("started from its file, where no memfd may run") << true;
    }
    void readerOutOfReach() {
        QFETCH(bool, noRunnableMemfd);
        if (::geteuid() != 0)
            QSKIP("the reader of a program run as root is another user's: run the tests as root to see it");
        const bool inTheRun = failingCall() == "memfd_create";
        if (noRunnableMemfd && !inTheRun) {
            QByteArray output;
            QVERIFY2(passedWithCallRefused("memfd_create", QStringLiteral("readerOutOfReach"),
                                           QLatin1String(QTest::currentDataTag()), &output),
                     output.constData());
            return;
        }
        if (noRunnableMemfd != inTheRun)
            QSKIP("this is the run where no memfd may run");
        // The test reader, as the build leaves the picture reader beside this program.
        const QString program = QDir::current().absoluteFilePath(QStringLiteral("reader"));
        QVERIFY(copyAsTheReader(program));
        TestReader reader;
        picturereader::useReaderForTests(program);
        SaidLines lines;
        Reading reading(QStringLiteral("plan"), "say-dumpable\ntell reader.pid\nwait go\nexit 10");
        const int pid = idIn(QStringLiteral("reader.pid"));
        QVERIFY(pid > 0);
        const QStringList ways = othersWaysIn(pid);
        QVERIFY(writeFile(QStringLiteral("go"), ""));
        QVERIFY(reading.ended(endLimit(120)));
        QCOMPARE(lines.startingWith(QStringLiteral("dumpable")), QStringList{QStringLiteral("dumpable 0")});
        QCOMPARE(ways, (QStringList{QStringLiteral("ptrace: EPERM"), QStringLiteral("pidfd_getfd: EPERM"),
                                    QStringLiteral("mem: EACCES"), QStringLiteral("fd: EACCES")}));
        QCOMPARE(!lines.startingWith(QStringLiteral("the picture reader runs from its file")).isEmpty(),
                 noRunnableMemfd);
    }

    // No process of the reader's user without the program's privileges reaches into it at any
    // moment, whatever the program holds: the reader's process is stopped at each of its system
    // calls from its first one (before it has done anything of its own) on through its exec and
    // some calls after it, and there a process of that user holding no capability (for the
    // program run as root, of the unprivileged user) tries to trace it, take a descriptor of it,
    // open that descriptor and its memory through /proc. The picture is one the reader's user may not
    // read. The program of an ordinary user holding capabilities as a service manager gives them
    // (reading any file and taking any user among them) is a run of these tests of its own, as
    // another user; again where no memfd may run, the reader then started from its file, which
    // that user may not read (root's, as an install leaves it).
    void readerOutOfReachFromItsStart_data() {
        QTest::addColumn<QString>("capabilities"); // an ordinary user's program's; empty: run as root
        QTest::addColumn<bool>("noRunnableMemfd");
        const QString service = QStringLiteral("+dac_override,+setuid,+setgid");
        QTest::newRow("the program run as root") << QString() << false;
        QTest::newRow("the program of an ordinary user holding capabilities") << service << false;
        QTest::newRow("the same, where no memfd may run") << service << true;
    }
    void readerOutOfReachFromItsStart() {
        QFETCH(QString, capabilities);
        QFETCH(bool, noRunnableMemfd);
        const bool ordinaryUser = !capabilities.isEmpty();
        const bool runAsTheUser = qEnvironmentVariableIsSet("UWB_TEST_CAPABLE_USER");
        const bool inTheRun = failingCall() == "memfd_create";
        if (::geteuid() != 0 && !runAsTheUser)
            QSKIP("the reader of a program run as root is another user's: run the tests as root to see it");
        if (ordinaryUser && !runAsTheUser) {
            const QString row = QLatin1String(QTest::currentDataTag());
            QProcessEnvironment environment;
            if (noRunnableMemfd) {
                // The test reader as an install leaves the picture reader: root's, of its mode.
                const QString installed = QDir::current().absoluteFilePath(QStringLiteral("reader"));
                QVERIFY(copyAsTheReader(installed));
                environment.insert(QStringLiteral("UWB_TEST_FAILING_CALL"), QStringLiteral("memfd_create"));
                environment.insert(QStringLiteral("UWB_TEST_INSTALLED_READER"), installed);
            }
            QProcess run;
            startRunAsOrdinaryUser(run, {QStringLiteral("readerOutOfReachFromItsStart:") + row}, environment,
                                   capabilities);
            QByteArray output;
            QVERIFY2(passedIn(run, qPrintable(QStringLiteral("readerOutOfReachFromItsStart(%1)").arg(row)),
                              &output) &&
                         (!noRunnableMemfd || output.contains("memfd_create refused")),
                     output.constData());
            return;
        }
        if (ordinaryUser != runAsTheUser || noRunnableMemfd != inTheRun)
            QSKIP("this is another run of these tests");
        TestReader reader;
        if (noRunnableMemfd)
            picturereader::useReaderForTests(qEnvironmentVariable("UWB_TEST_INSTALLED_READER"));
        const auto [uid, gid] = ordinaryUser ? std::make_pair(::getuid(), ::getgid()) : unprivilegedIds();
        ReachProbe probe(uid, gid, 40);
        SaidLines lines;
        bool watched = false;
        {
            // A picture only the program's privileges may open.
            QVERIFY(writeFile(QStringLiteral("plan"), QByteArray()));
            QCOMPARE(::chmod("plan", 0), 0);
            Reading reading(QStringLiteral("plan"), "exit 10", [&] { watched = probe.watchThisThread(); });
            QVERIFY(reading.written());
            QVERIFY(reading.ended(endLimit(120)));
        }
        probe.end();
        if (!watched)
            QSKIP("the system cannot stop a process at each of its system calls");
        QVERIFY2(probe.stopsBeforeExec() > 1 && probe.stopsAfterExec() > 1,
                 qPrintable(QStringLiteral("stopped at %1 calls before its exec, %2 after")
                                .arg(probe.stopsBeforeExec())
                                .arg(probe.stopsAfterExec())));
        const QStringList ways = probe.waysIn();
        QVERIFY2(ways.isEmpty(), qPrintable(ways.join(QLatin1String("; "))));
        QCOMPARE(!lines.startingWith(QStringLiteral("the picture reader runs from its file")).isEmpty(),
                 noRunnableMemfd);
    }

    // A process that traces the reader from before its first act holds it no longer once that act
    // is done (where the reader runs from a file its user may read, as where no memfd may run, any
    // process of that user may attach until then): the reader, finding itself traced, ends, and
    // the picture is refused with a debug line that says so. The real reader, stopped at its exec,
    // where the tracer attaches, one that lets it run on and go as it ends, as a debugger does.
    // Untraced, the same stop leaves the reading as it is.
    void tracedReader_data() {
        QTest::addColumn<bool>("traced");
        QTest::addColumn<bool>("noRunnableMemfd");
        QTest::newRow("stopped at its exec, not traced") << false << false;
        QTest::newRow("traced from its exec") << true << false;
        QTest::newRow("traced from its exec, started from its file where no memfd may run") << true << true;
    }
    void tracedReader() {
        QFETCH(bool, traced);
        QFETCH(bool, noRunnableMemfd);
        const bool inTheRun = failingCall() == "memfd_create";
        const QString row = QLatin1String(QTest::currentDataTag());
        if (noRunnableMemfd && !inTheRun) {
            QProcess run;
            QProcessEnvironment environment;
            environment.insert(QStringLiteral("UWB_TEST_FAILING_CALL"), QStringLiteral("memfd_create"));
            startRunOfItsOwn(run, {QStringLiteral("tracedReader:") + row}, environment);
            QByteArray output;
            const bool passed =
                passedIn(run, qPrintable(QStringLiteral("tracedReader(%1)").arg(row)), &output);
            if (!passed && output.contains("SKIP   : TestReadPicture::tracedReader"))
                QSKIP(output.constData());
            QVERIFY2(passed && output.contains("memfd_create refused"), output.constData());
            return;
        }
        if (noRunnableMemfd != inTheRun)
            QSKIP("this is the run where no memfd may run");
        QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/uwb-picreader")));
        ExecStop stop;
        SaidLines lines;
        {
            Reading reading(QStringLiteral("plan.png"), encoded(pattern(120, 80), "PNG"),
                            [&] { stop.watchThisThread(); });
            QVERIFY(reading.written());
            QVERIFY(testsupport::waitFor([&] { return stop.known(); }));
            if (!stop.watching())
                QSKIP("the system cannot stop a process at its exec");
            const pid_t pid = stop.next();
            QVERIFY(pid > 0);
            std::unique_ptr<Tracer> tracer(traced ? new Tracer(pid, true) : nullptr);
            stop.goOn();
            if (tracer && !tracer->attached())
                QSKIP(
                    qPrintable(QStringLiteral("this test may not trace the reader at its exec (ptrace: %1): "
                                              "the program keeps its user out of it until then, so run the "
                                              "tests as root (where ptrace is allowed) to see it")
                                   .arg(tracer->refusal())));
            QVERIFY(reading.ended(endLimit(120)));
            QCOMPARE(reading.status(), traced ? PictureStatus::Unreadable : PictureStatus::Ok);
            QCOMPARE(reading.pictureNull(), traced);
        }
        QCOMPARE(lines.startingWith(QStringLiteral("the picture reader is traced")).size(), traced ? 1 : 0);
        if (noRunnableMemfd)
            QVERIFY2(!lines.startingWith(QStringLiteral("the picture reader runs from its file")).isEmpty(),
                     qPrintable(lines.all()));
    }

    // A reader that has ended but cannot be reaped (a tracer holds it; with the reader out of its
    // own user's reach, only root's can): its reading waits for it within the budgets as for any
    // reader, sleeping (the processor time the program takes meanwhile is a small part of the
    // time on the clock), and gives its turn up once the budget on the clock has run out, or at
    // once where it is cancelled, so that the reading waiting for its turn goes on; a debug line
    // says what becomes of it. Once the tracer lets it go, the next reading reaps it.
    void unreapedReader_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("ended, held past the budget") << false;
        QTest::newRow("its reading cancelled") << true;
    }
    void unreapedReader() {
        QFETCH(bool, cancelled);
        if (::geteuid() != 0)
            QSKIP("only root may trace the reader: run the tests as root to see it");
        const int wallSeconds = cancelled ? 120 : 6;
        TestReader reader(1024, 60, wallSeconds);
        SaidLines lines;
        Reading first(QStringLiteral("first"), "tell first.pid\nsleep");
        const int pid = idIn(QStringLiteral("first.pid"));
        QVERIFY(pid > 0);
        Tracer tracer(pid);
        QVERIFY(tracer.attached());
        Reading second(QStringLiteral("second"), "exit 10");
        QVERIFY(testsupport::waitFor([] { return picturereader::readingsWaiting() == 1; }));
        const double before = processorSeconds();
        QElapsedTimer clock;
        clock.start();
        if (cancelled)
            first.cancel();
        else
            QCOMPARE(::kill(pid, SIGKILL), 0);
        QVERIFY(first.ended(cancelled ? testsupport::kEventWaitMs : endLimit(wallSeconds)));
        const double used = processorSeconds() - before;
        const double onTheClock = clock.elapsed() / 1000.0;
        QVERIFY2(used < 0.1 + onTheClock / 4,
                 qPrintable(QStringLiteral("%1 s of the processor in %2 s").arg(used).arg(onTheClock)));
        QVERIFY(first.pictureNull());
        QVERIFY2(!lines.startingWith(QStringLiteral("the picture reader has ended but a tracer holds it"))
                      .isEmpty(),
                 qPrintable(lines.all()));
        QVERIFY(second.ended(endLimit(120)));
        QCOMPARE(second.status(), PictureStatus::Unreadable);
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        QVERIFY(QFileInfo::exists(proc));
        tracer.letGo();
        Reading third(QStringLiteral("third"), "exit 10");
        QVERIFY(third.ended(endLimit(120)));
        QVERIFY(!QFileInfo::exists(proc));
    }

    // Past a budget, by any reader, whatever it does with its signals: the reader is killed and
    // the status says which budget. Its address space is bounded at twice the memory budget
    // where the build allows it.
    void readerBudgets_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("memoryMiB");
        QTest::addColumn<int>("wallSeconds");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<QString>("said");   // a line the reader says; empty: none looked for
        QTest::addColumn<int>("programMiB"); // what the program holds resident meanwhile
        QTest::newRow("resident memory") << QByteArray("ignore-signals\ntouch 320\nsleep") << 256 << 120
                                         << PictureStatus::TooMuchMemory << QString() << 0;
        QTest::newRow("the clock, signals ignored")
            << QByteArray("ignore-signals\nsleep") << 1024 << 2 << PictureStatus::TooSlow << QString() << 0;
        QTest::newRow("address space")
            << QByteArray("reserve 2100") << 1024 << 120 << PictureStatus::Unreadable
            << (picturereader::kSanitizers ? "2100 MiB given" : "2100 MiB refused") << 0;
        // Until the reader starts, its process is a copy of the program's, whose resident size is
        // the program's: not the reader's.
        QTest::newRow("the program holding more than the budget")
            << QByteArray("exit 10") << 256 << 120 << PictureStatus::Unreadable << QString() << 384;
    }
    void readerBudgets() {
        QFETCH(QByteArray, script);
        QFETCH(int, memoryMiB);
        QFETCH(int, wallSeconds);
        QFETCH(PictureStatus, status);
        QFETCH(QString, said);
        QFETCH(int, programMiB);
        const size_t held = size_t(programMiB) << 20;
        void* memory = held
                           ? ::mmap(nullptr, held, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                           : nullptr;
        QVERIFY(memory != MAP_FAILED);
        const auto release = qScopeGuard([&] {
            if (held)
                ::munmap(memory, held);
        });
        if (held)
            std::memset(memory, 1, held);
        TestReader reader(memoryMiB, 60, wallSeconds);
        SaidLines lines;
        Reading reading(QStringLiteral("plan"), script);
        QVERIFY(reading.ended(endLimit(wallSeconds)));
        QCOMPARE(reading.status(), status);
        if (!said.isEmpty())
            QVERIFY2(!lines.startingWith(said).isEmpty(), qPrintable(lines.all()));
    }

    // What the reader may do once it has confined itself, as the real reader does before it
    // decodes: what a decoding uses (reading its descriptors' flags, giving memory back, reading
    // its own limits), and nothing that acts beyond it. On the picture's descriptor, shared with
    // the program: no signal on its events to another process (SIGKILL to whoever opens the
    // picture to write it, with F_SETOWN, F_SETSIG and a lease), no lock, no notification, no
    // change of its flags; no advice on memory but the allocators' (MADV_HWPOISON, on a page no
    // process maps: the call reaches nothing whatever the filter does); no limit of another
    // process read, nor of its own set. Refused with EPERM, as where the system refuses them;
    // starting a process or a program kills it. A path it may look at as its user may.
    void confinedCalls_data() {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("outcome"); // empty: the reader is killed
        const QString refused = QStringLiteral("EPERM");
        const QString done = QStringLiteral("done");
        for (const char* command : {"F_GETFL", "F_GETFD"})
            QTest::addRow("fcntl %s", command) << QByteArray("fcntl ") + command << done;
        for (const char* command :
             {"F_SETOWN", "F_SETOWN_EX", "F_SETSIG", "F_SETLEASE", "F_NOTIFY", "F_SETPIPE_SZ", "F_SETLK",
              "F_SETLKW", "F_GETLK", "F_OFD_SETLK", "F_OFD_GETLK", "F_SETFL", "F_DUPFD"})
            QTest::addRow("fcntl %s", command) << QByteArray("fcntl ") + command << refused;
        QTest::newRow("madvise MADV_DONTNEED") << QByteArray("madvise MADV_DONTNEED") << done;
        QTest::newRow("madvise MADV_WILLNEED") << QByteArray("madvise MADV_WILLNEED") << refused;
        QTest::newRow("madvise MADV_HWPOISON") << QByteArray("madvise MADV_HWPOISON") << refused;
        QTest::newRow("prlimit64 reading its own") << QByteArray("prlimit64 self") << done;
        QTest::newRow("prlimit64 reading its own, by its id") << QByteArray("prlimit64 own-id") << done;
        QTest::newRow("prlimit64 setting its own") << QByteArray("prlimit64 self-set") << refused;
        QTest::newRow("prlimit64 reading the program's") << QByteArray("prlimit64 parent") << refused;
        // One the system would let it read: a process of its own user.
        QTest::newRow("prlimit64 reading its child's") << QByteArray("prlimit64 child") << refused;
        QTest::newRow("open") << QByteArray("open") << refused;
        // What no filter can check, a path's string, is bounded by the reader's user: where the
        // program runs as root, a file in a folder only root may enter is not even found.
        if (::geteuid() == 0)
            QTest::newRow("newfstatat in a folder only root may enter")
                << QByteArray("newfstatat private/plan") << QStringLiteral("EACCES");
        for (const char* call : {"fork", "execve", "execveat"})
            QTest::newRow(call) << QByteArray(call) << QString();
    }
    void confinedCalls() {
        QFETCH(QByteArray, call);
        QFETCH(QString, outcome);
        TestReader reader;
        SaidLines lines;
        if (call.contains(" private/")) {
            QVERIFY(QDir().mkpath(QStringLiteral("private")));
            QVERIFY(writeFile(QStringLiteral("private/plan"), "plan"));
            QVERIFY(QFile::setPermissions(QStringLiteral("private"), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner));
        }
        // A process of its own user, started before it confines itself.
        const QByteArray child = call.endsWith(" child") ? "fork child.pid\n" : "";
        Reading reading(QStringLiteral("plan"), child + "confine\ntry " + call + "\nexit 10");
        QVERIFY(reading.ended(endLimit(120)));
        if (outcome.isEmpty())
            QVERIFY2(!lines.startingWith(QStringLiteral("the picture reader ended on signal %1").arg(SIGSYS))
                          .isEmpty(),
                     qPrintable(lines.all()));
        else
            QCOMPARE(lines.startingWith(QStringLiteral("try ")),
                     QStringList{QStringLiteral("try %1: %2").arg(QLatin1String(call), outcome)});
    }

    // What a reader starts ends with it: when it ends, when it is killed past a budget, when its
    // reading is cancelled. Confined as the reader confines itself, it cannot start anything: the
    // attempt kills it.
    void readerForks_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("wallSeconds");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("said"); // a line the reading says
        QTest::newRow("the reader ends")
            << QByteArray("fork child.pid\nexit 10") << 120 << false << QString();
        QTest::newRow("the reader killed by the clock") << QByteArray("fork child.pid\nsleep") << 2 << false
                                                        << QStringLiteral("picture took too long to read");
        QTest::newRow("the reading cancelled") << QByteArray("fork child.pid\nsleep") << 120 << true
                                               << QStringLiteral("picture reading stopped");
        QTest::newRow("confined") << QByteArray("confine\nfork child.pid\nexit 10") << 120 << false
                                  << QStringLiteral("the picture reader ended on signal %1").arg(SIGSYS);
    }
    void readerForks() {
        QFETCH(QByteArray, script);
        QFETCH(int, wallSeconds);
        QFETCH(bool, cancelled);
        QFETCH(QString, said);
        TestReader reader(1024, 60, wallSeconds);
        SaidLines lines;
        Reading reading(QStringLiteral("plan"), script);
        const bool confined = script.startsWith("confine");
        int child = 0;
        if (!confined) {
            child = idIn(QStringLiteral("child.pid"));
            QVERIFY(child > 0);
        }
        if (cancelled)
            reading.cancel();
        QVERIFY(reading.ended(endLimit(wallSeconds)));
        if (confined)
            QVERIFY(!QFile::exists(QStringLiteral("child.pid")));
        const bool childEnded = confined || testsupport::killedOrGone(child);
        if (!childEnded)
            ::kill(child, SIGKILL); // the test has failed: it leaves nothing behind
        QVERIFY2(childEnded, qPrintable(QString::number(child)));
        if (!said.isEmpty())
            QVERIFY2(!lines.startingWith(said).isEmpty(), qPrintable(lines.all()));
    }

    // The program killed outright while its reader runs, so that nothing of its own ends the
    // reading: the reader goes with it, also that of an ordinary user's program that may take any
    // user but not signal another's processes. The program is a run of these tests of its own
    // that starts a reading and waits for it.
    void readerEndsWithTheProgram_data() {
        QTest::addColumn<QString>("capabilities"); // an ordinary user's program's; empty: this test's user
        QTest::newRow("the program as it runs") << QString();
        QTest::newRow("an ordinary user's program that may take any user")
            << QStringLiteral("+setuid,+setgid");
    }
    void readerEndsWithTheProgram() {
        QFETCH(QString, capabilities);
        const QByteArray toTell = qgetenv("UWB_TEST_KILLED_WHILE_READING");
        if (!toTell.isEmpty()) {
            TestReader testReader;
            Reading reading(QStringLiteral("plan"), "tell " + toTell + "\nsleep");
            QVERIFY(reading.written());
            QVERIFY(reading.ended(endLimit(120))); // killed long before
            return;
        }
        if (!capabilities.isEmpty() && ::geteuid() != 0)
            QSKIP("only root may start a program as another user: run the tests as root to see it");
        const QString told = QDir::current().absoluteFilePath(QStringLiteral("reader.pid"));
        const QStringList functions{QStringLiteral("readerEndsWithTheProgram:") +
                                    QLatin1String(QTest::currentDataTag())};
        QProcess run;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("UWB_TEST_KILLED_WHILE_READING"), told);
        if (capabilities.isEmpty())
            startRunOfItsOwn(run, functions, environment);
        else
            startRunAsOrdinaryUser(run, functions, environment, capabilities);
        QVERIFY(run.waitForStarted(testsupport::kEventWaitMs));
        const int reader = idIn(told);
        if (reader <= 0)
            run.kill();
        QVERIFY2(reader > 0, run.readAll().constData());
        QCOMPARE(::kill(pid_t(run.processId()), SIGKILL), 0);
        QVERIFY(run.waitForFinished(testsupport::kEventWaitMs));
        const bool ended = testsupport::killedOrGone(reader);
        if (!ended)
            ::kill(reader, SIGKILL); // the test has failed: it leaves nothing behind
        QVERIFY2(ended, qPrintable(QString::number(reader)));
    }

    // One reader at a time in the whole program: a reading waits for its turn while another's
    // reader runs, and starts its own once that one is gone; cancelled while it waits, it ends at
    // once without a reader.
    void oneReaderAtATime_data() {
        QTest::addColumn<bool>("cancelWaiting");
        QTest::newRow("the running one ends") << false;
        QTest::newRow("the waiting one cancelled") << true;
    }
    void oneReaderAtATime() {
        QFETCH(bool, cancelWaiting);
        TestReader reader;
        SaidLines lines;
        Reading first(QStringLiteral("first"), "tell first.pid\nsleep");
        const int running = idIn(QStringLiteral("first.pid"));
        QVERIFY(running > 0);
        Reading second(QStringLiteral("second"), "alone first.pid\nexit 10");
        QVERIFY(testsupport::waitFor([] { return picturereader::readingsWaiting() == 1; }));
        if (cancelWaiting) {
            second.cancel();
            QVERIFY(second.ended(testsupport::kEventWaitMs));
            QCOMPARE(picturereader::readingsWaiting(), 0);
            QVERIFY(!testsupport::killedOrGone(running));
            QVERIFY(!first.ended(0));
            QVERIFY(lines.startingWith(QStringLiteral("alone")).isEmpty());
        } else {
            first.cancel();
            QVERIFY(second.ended(endLimit(120)));
            QCOMPARE(lines.startingWith(QStringLiteral("alone")), QStringList{QStringLiteral("alone")});
        }
    }

    // A reader reaped by someone else (SIGCHLD ignored, as a program may inherit it): the reading
    // ends as failed, whether its reader ended by itself or was killed past a budget, without
    // waiting for ever and without a signal to its id.
    void readerReapedElsewhere_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("wallSeconds");
        QTest::newRow("it ends") << QByteArray("exit 0") << 120;
        QTest::newRow("it is killed by the clock") << QByteArray("sleep") << 2;
    }
    void readerReapedElsewhere() {
        QFETCH(QByteArray, script);
        QFETCH(int, wallSeconds);
        TestReader reader(1024, 60, wallSeconds);
        SaidLines lines;
        struct sigaction ignore = {}, before = {};
        ignore.sa_handler = SIG_IGN;
        QCOMPARE(::sigaction(SIGCHLD, &ignore, &before), 0);
        bool ended = false;
        {
            Reading reading(QStringLiteral("plan"), script);
            ended = reading.ended(endLimit(wallSeconds));
            QCOMPARE(reading.status(), PictureStatus::Unreadable);
            QVERIFY(reading.pictureNull());
        }
        ::sigaction(SIGCHLD, &before, nullptr);
        QVERIFY(ended);
        QVERIFY2(!lines.startingWith(QStringLiteral("the picture reader was reaped elsewhere")).isEmpty(),
                 qPrintable(lines.all()));
    }

    // A reading that has ended is forgotten before its reader's descriptor is closed: stopping
    // it later signals nothing, also where the descriptor's number now holds another process.
    void endedReadingNotStopped() {
        TestReader reader;
        Reading reading(QStringLiteral("plan"), "tell reader.pid\nsleep");
        QVERIFY(idIn(QStringLiteral("reader.pid")) > 0);
        // The reading's process descriptor, while it runs.
        int number = -1;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System))
            if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(QLatin1String("[pidfd]")))
                number = fd.toInt();
        QVERIFY(number >= 0);
        reading.cancel();
        QVERIFY(reading.ended(endLimit(120)));
        // Another process, held by a descriptor of that number.
        const pid_t other = ::fork();
        if (other == 0)
            for (;;)
                ::pause();
        QVERIFY(other > 0);
        const int held = int(::syscall(SYS_pidfd_open, other, 0));
        const bool placed = held >= 0 && (held == number || ::dup2(held, number) == number);
        regularfile::stopReading(reading.flag());
        const bool survived = !testsupport::killedOrGone(other);
        ::kill(other, SIGKILL); // not reaped yet: still this test's child
        ::waitpid(other, nullptr, 0);
        if (held >= 0 && held != number)
            ::close(held);
        ::close(number);
        QVERIFY(placed);
        QVERIFY(survived);
    }

    void notPictures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a picture");
        QTest::newRow("empty") << QByteArray();
        // A header that promises a picture and data that does not follow.
        QTest::newRow("cut short") << QByteArray::fromHex(
            "89504e470d0a1a0a0000000d4948445200000010000000100806000000");
    }
    void notPictures() {
        QFETCH(QByteArray, content);
        QVERIFY(writeFile(QStringLiteral("plan.png"), content));
        PictureStatus got = PictureStatus::Ok;
        QVERIFY(regularfile::readPicture(QStringLiteral("plan.png"), &got).isNull());
        QCOMPARE(got, PictureStatus::Unreadable);
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestReadPicture)
#include "tst_readpicture.moc"
