/*
 * Process-wide helpers for the tests. They find free UDP ports and can keep some of them taken,
 * make and check FIFOs, folders and symlinked nodes, switch from root to the user nobody and back,
 * and run a temporary working directory. They also drive a pseudo-terminal pair without blocking,
 * read /proc for a dying process, and supply the clock that LineLimiter reads. prepareProcess()
 * installs that clock and the C numeric locale, so it runs before anything times lines or formats
 * numbers. UdpPortThief and SteppedLineClock act through file-scope state that freeUdpPort() and
 * the line clock read.
 */
#include "testsupport.h"

#include "DeviceSim.h"
#include "LineLimiter.h"

#include <QUdpSocket>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {

// Binds port 0 on localhost so the system picks an unused port, closes the probe at the end of the
// block and reports the port. The port is free only at that moment, and picked() lets a live
// UdpPortThief bind it at once, so callers must cope with losing it.
quint16 freeUdpPort() {
    quint16 port = 0;
    {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return 0;
        port = probe.localPort();
    }
    UdpPortThief::picked(port);
    return port;
}

namespace {

UdpPortThief* g_thief = nullptr;

// Whether something holds the port, so that a server cannot bind it.
bool udpPortInUse(quint16 port) {
    QUdpSocket probe;
    // Only a bind refused with AddressInUseError counts as held; a bind that succeeds, or fails
    // for another reason, counts as not in use.
    return !probe.bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress) &&
           probe.error() == QAbstractSocket::AddressInUseError;
}

} // namespace

// Tries up to 20 freshly picked ports, moving on only when `open` failed with the port taken. It
// gives 0 when no port can be picked, when the attempts run out, or when `open` failed with the
// port still free.
quint16 openOnFreeUdpPort(const std::function<bool(quint16)>& open) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = freeUdpPort();
        if (port == 0)
            return 0;
        if (open(port))
            return port;
        if (!udpPortInUse(port))
            return 0; // refused for another reason: another port would not do better
    }
    return 0;
}

// Registers itself as the thief picked() consults; `count` is how many of the next picked ports it
// takes.
UdpPortThief::UdpPortThief(int count) : m_left(count) { g_thief = this; }

UdpPortThief::~UdpPortThief() {
    g_thief = nullptr;
    // Deleting the sockets releases every port taken, and also frees the sockets whose bind
    // failed.
    qDeleteAll(m_sockets);
}

void UdpPortThief::picked(quint16 port) {
    if (!g_thief || g_thief->m_left <= 0)
        return;
    --g_thief->m_left;
    // As a program that wants the port for itself binds it: on every address, shared with none.
    auto* socket = new QUdpSocket;
    // The socket is kept even when its bind fails, so m_taken lists only ports really held while
    // m_sockets holds every attempt.
    if (socket->bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress))
        g_thief->m_taken << port;
    g_thief->m_sockets << socket;
}

namespace {

QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// `follow` picks stat, which looks through a symlink, over lstat, which reports the link itself; a
// missing path is of no kind.
bool isKind(const QByteArray& path, mode_t kind, bool follow) {
    struct stat st;
    return (follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) == 0 &&
           (st.st_mode & S_IFMT) == kind;
}

} // namespace

bool makeSpecialFile(SpecialFile kind, const QString& path, QString* why) {
    // The parent folder is made first, so a path under folders that do not exist yet can still be
    // made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray at = QFile::encodeName(path);
    // Link kinds make their node beside the path, named after it plus .node, then point a symlink
    // at it; the absolute name keeps the link valid whatever the working directory.
    const QByteArray node = QFile::encodeName(QFileInfo(path).absoluteFilePath() + QStringLiteral(".node"));
    switch (kind) {
    case SpecialFile::Fifo:
        if (::mkfifo(at.constData(), 0644) == 0)
            return true;
        *why = QStringLiteral("mkfifo: ") + errorText();
        return false;
    case SpecialFile::Folder:
        if (QDir().mkpath(path))
            return true;
        *why = QStringLiteral("cannot make the folder");
        return false;
    case SpecialFile::LinkToDevice:
        // The node of /dev/zero, but a node of the test's own.
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
            *why = QStringLiteral("a device node cannot be made here (%1); mknod needs root").arg(errorText());
            return false;
        }
        break;
    case SpecialFile::LinkToFifo:
        if (::mkfifo(node.constData(), 0644) != 0) {
            *why = QStringLiteral("mkfifo: ") + errorText();
            return false;
        }
        break;
    }
    // Only the two link kinds reach here; the plain kinds returned in their own case.
    if (::symlink(node.constData(), at.constData()) == 0)
        return true;
    *why = QStringLiteral("symlink: ") + errorText();
    return false;
}

// Checks with lstat that the path itself is still the kind made, and for link kinds also follows
// the link, so replacing either the link or its node gives false.
bool specialFileIntact(SpecialFile kind, const QString& path) {
    const QByteArray at = QFile::encodeName(path);
    switch (kind) {
    case SpecialFile::Fifo:
        return isKind(at, S_IFIFO, false);
    case SpecialFile::Folder:
        return isKind(at, S_IFDIR, false);
    case SpecialFile::LinkToDevice:
        return isKind(at, S_IFLNK, false) && isKind(at, S_IFCHR, true);
    case SpecialFile::LinkToFifo:
        return isKind(at, S_IFLNK, false) && isKind(at, S_IFIFO, true);
    }
    return false;
}

bool writeBlankPicture(const QString& path, int width, int height) {
    // isNull covers sizes the image cannot be made at, such as a zero or negative side; the fill
    // sets every pixel to colour index 0.
    QImage picture(width, height, QImage::Format_Mono);
    if (picture.isNull())
        return false;
    picture.fill(0);
    return picture.save(path, "PNG");
}

QByteArray fileContent(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Row names follow the order of `kinds`; each row's only column is the kind itself.
void addSpecialFileRows(std::initializer_list<SpecialFile> kinds) {
    QTest::addColumn<SpecialFile>("kind");
    for (SpecialFile kind : kinds) {
        switch (kind) {
        case SpecialFile::Fifo:
            QTest::newRow("FIFO") << kind;
            break;
        case SpecialFile::LinkToDevice:
            QTest::newRow("link to a device") << kind;
            break;
        case SpecialFile::LinkToFifo:
            QTest::newRow("link to a FIFO") << kind;
            break;
        case SpecialFile::Folder:
            QTest::newRow("folder") << kind;
            break;
        }
    }
}

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

// Does nothing unless asked and running as root, so the same test also runs under an ordinary
// user. The supplementary groups are saved first for the destructor to restore.
OrdinaryUser::OrdinaryUser(bool act, const QList<unsigned>& joining) {
    if (!act || ::geteuid() != 0)
        return;
    // getgroups with 0 returns only the count; the second call must fill exactly that many, or the
    // list changed in between.
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(count, 0));
    if (count < 0 || ::getgroups(count, groups.data()) != count) {
        m_why = QStringLiteral("getgroups: ") + errorText();
        return;
    }
    for (gid_t g : groups)
        m_groups << unsigned(g);
    // From here on the destructor puts root back, also after a switch made only in part. In
    // this order: handing over and dropping the groups needs root, and the group is changed
    // while the user may still change it.
    m_switched = true;
    QVector<gid_t> joined;
    for (unsigned g : joining)
        joined << gid_t(g);
    // The working directory goes to nobody so the process can still write there after the switch.
    // The saved IDs stay 0, which is what lets the destructor become root again.
    if (::chown(".", kNobody, kNobody) != 0 || ::setgroups(size_t(joined.size()), joined.constData()) != 0 ||
        ::setresgid(kNobody, kNobody, 0) != 0 || ::setresuid(kNobody, kNobody, 0) != 0)
        m_why = QStringLiteral("cannot act as the user nobody (%1); the test needs an ordinary user")
                    .arg(errorText());
}

// The user comes back first: only with root's ID again may the group IDs and the groups be
// restored.
OrdinaryUser::~OrdinaryUser() {
    if (!m_switched)
        return;
    ::setresuid(0, 0, 0);
    ::setresgid(0, 0, 0);
    QVector<gid_t> groups;
    for (unsigned g : m_groups)
        groups << gid_t(g);
    ::setgroups(size_t(groups.size()), groups.data());
    // A change of user made the process undumpable: /proc/self would stay root's alone.
    ::prctl(PR_SET_DUMPABLE, 1);
}

TempWorkDir::TempWorkDir() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

TempWorkDir::~TempWorkDir() { QDir::setCurrent(m_previous); }

void TempWorkDir::openToReaders() const {
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
}

void TempWorkDir::installTranslations() const {
    QDir(m_dir.path()).mkpath(QStringLiteral("transport"));
    for (const char* name : {"ch.qm", "en.qm"}) {
        const QString src = QStringLiteral(UWB_QM_DIR "/") + QLatin1String(name);
        QFile::copy(src, m_dir.path() + QStringLiteral("/transport/") + QLatin1String(name));
    }
}

PtyPair::PtyPair() {
    if (!devsim::openPtyPair(&m_master, &m_slave, &m_slavePath)) {
        m_master = m_slave = -1;
        return;
    }
    // Non-blocking, so write() and read() can give the event loop a turn between tries instead of
    // hanging.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

// Retries on EAGAIN, EINTR and a zero-length write, processing events between tries, for at most
// kEventWaitMs in all; false on any other error, on the time limit, or once the master is closed.
bool PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            if (t.elapsed() > kEventWaitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    return done == bytes.size();
}

QByteArray PtyPair::read(int minBytes, int timeoutMs) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Returns once minBytes have come or timeoutMs has passed; it may return more than minBytes,
    // since each read takes all that is there, and fewer on timeout or a closed master.
    while (m_master >= 0 && out.size() < minBytes && t.elapsed() <= timeoutMs) {
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 2);
    }
    return out;
}

void PtyPair::closeMaster() {
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

// True when /proc cannot be read for the process, it is a zombie or dead, SIGKILL is pending for
// the thread or the whole process, or it is already exiting; false for a process that merely runs.
bool killedOrGone(int pid) {
    QFile statusFile(QStringLiteral("/proc/%1/status").arg(pid));
    QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!statusFile.open(QIODevice::ReadOnly) || !statFile.open(QIODevice::ReadOnly))
        return true;
    const QByteArray status = statusFile.readAll();
    const QByteArray stat = statFile.readAll();
    if (status.isEmpty() || stat.isEmpty())
        return true;
    // Signal n is bit n − 1 of the hexadecimal SigPnd and ShdPnd masks.
    const quint64 kill = quint64(1) << (SIGKILL - 1);
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("State:") && (line.contains('Z') || line.contains('X')))
            return true;
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) &&
            line.mid(7).trimmed().toULongLong(nullptr, 16) & kill)
            return true;
    }
    // The flags after the name, which may hold spaces: PF_EXITING.
    const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Counting the state as field 0, field 6 after the name is the flags word.
    return after.size() > 6 && (after.at(6).toULongLong() & 0x4);
}

namespace {

std::atomic<qint64> g_lineClock{0};
std::atomic<bool> g_lineClockStands{false};

// While a SteppedLineClock lives, the clock stands at the value the test sets; otherwise each read
// moves it on by one LineLimiter second, so each line looks a second later than the one before.
qint64 lineClock() {
    return g_lineClockStands ? g_lineClock.load() : g_lineClock.fetch_add(LineLimiter::SecondMs) + LineLimiter::SecondMs;
}

} // namespace

SteppedLineClock::SteppedLineClock() {
    // Jumps an hour past the last reading, so the standing time starts ahead of every time read so
    // far.
    g_lineClock += 3600 * 1000;
    g_lineClockStands = true;
}

SteppedLineClock::~SteppedLineClock() { g_lineClockStands = false; }

qint64 SteppedLineClock::now() { return g_lineClock.load(); }

void SteppedLineClock::step(qint64 ms) { g_lineClock += ms; }

void prepareProcess() {
    qputenv("LC_NUMERIC", "C");
    std::setlocale(LC_NUMERIC, "C");
    LineLimiter::setClock(lineClock);
}

void addLanguageRows() {
    QTest::addColumn<QString>("translation");
    // An empty file name makes the Chinese row install nothing: InstalledTranslation returns at
    // once for it.
    QTest::newRow("Chinese") << QString();
    QTest::newRow("English") << QStringLiteral(UWB_QM_DIR "/en.qm");
}

InstalledTranslation::InstalledTranslation(const QString& file) {
    if (file.isEmpty())
        return;
    // Valid only when the file loaded and the translator was installed.
    m_valid = m_translator.load(file) && QCoreApplication::installTranslator(&m_translator);
}

} // namespace testsupport
