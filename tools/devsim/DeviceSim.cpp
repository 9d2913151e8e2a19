#include "DeviceSim.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace devsim {

namespace {

QByteArray le16(uint16_t v) {
    QByteArray b;
    b.append(char(v & 0xff)).append(char(v >> 8));
    return b;
}
uint16_t rd16(const QByteArray& b, int at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
uint32_t rd32(const QByteArray& b, int at) { return uint32_t(rd16(b, at)) | (uint32_t(rd16(b, at + 2)) << 16); }

// A word as the shell reads it back: quoted unless it holds only plain path characters.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The command that starts the desktop program with the pseudo-terminal in its port lists (the
// program reads extra device paths from UWB_EXTRA_PORTS).
QString startLine(const QString& ptyPath, const QString& program) {
    return QStringLiteral("UWB_EXTRA_PORTS=%1 %2").arg(shellWord(ptyPath), shellWord(program));
}

void makeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

// Whether a lock file of QSerialPort stands for the device at `path` ("LCK..pts_3" for
// /dev/pts/3), in any of the folders it may put them in.
bool serialLockStands(const QString& path) {
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                            "/var/lock/lockdev", "/run/lock"})
        if (QFileInfo::exists(QLatin1String(dir) + QLatin1String("/LCK..") + name))
            return true;
    return false;
}

} // namespace

bool openPtyPair(int* master, int* slave, QString* slavePath) {
    // The number of a pseudo-terminal is free again as soon as its last file is closed. A program
    // running beside this one (another test) closes its port on it first and drops the lock file
    // QSerialPort keeps for it a moment later, or never when it dies: a port opened on that
    // number meanwhile would be refused. A pair whose number still has a lock file is kept aside,
    // so that the next one gets another number, and closed once a free one is found.
    std::vector<int> aside;
    char name[256] = {};
    bool found = false;
    for (int attempt = 0; attempt <= 32 && !found; ++attempt) {
        if (openpty(master, slave, name, nullptr, nullptr) != 0)
            break;
        found = !serialLockStands(QString::fromLocal8Bit(name));
        if (!found)
            aside.insert(aside.end(), {*master, *slave});
    }
    // (Every pair tried may have gone aside: none of them is handed out.)
    for (int fd : aside)
        ::close(fd);
    if (!found)
        return false;
    makeRaw(*master);
    makeRaw(*slave);
    *slavePath = QString::fromLocal8Bit(name);
    return true;
}

// ---------------------------------------------------------------------------
// PtyLink
// ---------------------------------------------------------------------------

PtyLink::PtyLink(int masterFd, bool ownsFd, QObject* parent) : DeviceLink(parent), m_master(masterFd), m_owns(ownsFd) {
    // A full terminal gives no sign when it has room again (it may even seem writable while a
    // write is refused): the queue is tried again on a short beat while anything waits in it.
    m_retry.setSingleShot(true);
    m_retry.setInterval(5);
    connect(&m_retry, &QTimer::timeout, this, &PtyLink::writeQueued);
    if (m_master < 0)
        return;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readReady(); });
}

PtyLink::~PtyLink() {
    delete m_openings;
    if (m_watch >= 0)
        ::close(m_watch);
    delete m_notifier;
    if (m_owns && m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

PtyLink* PtyLink::openPair(QObject* parent) {
    int master = -1;
    int slave = -1;
    QString path;
    if (!openPtyPair(&master, &slave, &path))
        return nullptr;
    auto* link = new PtyLink(master, true, parent);
    link->m_slave = slave;
    link->m_slavePath = path;
    return link;
}

std::unique_ptr<PtyLink> PtyLink::openAnnouncedPair() {
    std::unique_ptr<PtyLink> link(openPair());
    if (!link) {
        std::fprintf(stderr, "uwb-devsim: cannot open a pseudo-terminal\n");
        return nullptr;
    }
    link->followOpenings();
    // The path alone on the first line, for scripts; then the line a user pastes.
    const QString path = link->slavePath();
    std::printf("%s\n", path.toLocal8Bit().constData());
    std::printf("Start the program with this port in its port lists:\n  %s\n",
                startLine(path, QCoreApplication::applicationDirPath() + QStringLiteral("/uwbassistant"))
                    .toLocal8Bit()
                    .constData());
    std::fflush(stdout);
    return link;
}

void PtyLink::followOpenings() {
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return;
    if (inotify_add_watch(m_watch, QFile::encodeName(m_slavePath).constData(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_watch);
        m_watch = -1;
        return;
    }
    m_openings = new QSocketNotifier(m_watch, QSocketNotifier::Read, this);
    connect(m_openings, &QSocketNotifier::activated, this, [this] { readOpenings(); });
}

void PtyLink::readOpenings() {
    if (m_watch < 0)
        return;
    const int before = m_openers;
    // Whole events only: the buffer holds several of them, each without a name (a watched file).
    alignas(inotify_event) char buf[64 * sizeof(inotify_event)];
    for (;;) {
        const ssize_t n = ::read(m_watch, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
            if (event->mask & IN_OPEN)
                ++m_openers;
            if (event->mask & IN_CLOSE)
                m_openers = qMax(0, m_openers - 1);
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    if (before > 0 && m_openers == 0) {
        // The program has gone: what it did not read goes with it, here and in the terminal.
        m_queued.clear();
        m_retry.stop();
        if (m_slave >= 0)
            tcflush(m_slave, TCIFLUSH);
    }
}

bool PtyLink::send(const QByteArray& bytes) {
    if (m_master < 0 || sendingStopped())
        return false;
    // The openings are taken in first, so that nothing goes to a program that has gone, and an
    // answer to the first command of a program that has just opened the port is not lost while
    // the event of its opening still waits behind that command.
    readOpenings();
    if (!portOpen())
        return false;
    // Behind bytes still queued, in their order; a frame goes whole or not at all.
    if (m_queued.size() + bytes.size() > kMaxQueued)
        return false;
    m_queued += bytes;
    return writeQueued();
}

bool PtyLink::writeQueued() {
    while (m_master >= 0 && !m_queued.isEmpty()) {
        const ssize_t n = ::write(m_master, m_queued.constData(), size_t(m_queued.size()));
        if (n > 0) {
            m_queued.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            // The terminal is gone: nothing of it will ever be read.
            m_queued.clear();
            return false;
        }
        // The terminal is full until the program reads: the rest goes a little later.
        if (!m_retry.isActive())
            m_retry.start();
        break;
    }
    return true;
}

qint64 PtyLink::unreadBytes() const {
    qint64 unread = m_queued.size();
    if (m_slave >= 0) {
        // What the master wrote reaches the terminal's input queue a moment later: a poll of the
        // slave side moves it there (and says whether anything is to be read), TIOCINQ counts it.
        pollfd p{m_slave, POLLIN, 0};
        const bool readable = ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
        int waiting = 0;
        if (::ioctl(m_slave, TIOCINQ, &waiting) != 0)
            waiting = 0;
        unread += readable ? qMax(waiting, 1) : waiting;
    }
    return unread;
}

void PtyLink::readReady() {
    QByteArray in;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        // Hang-up (the program closed the slave side and nobody holds it): stop listening,
        // or the notifier would fire for ever.
        if (m_notifier && m_slave < 0)
            m_notifier->setEnabled(false);
        break;
    }
    if (!in.isEmpty())
        emit received(in);
}

// ---------------------------------------------------------------------------
// UdpLink
// ---------------------------------------------------------------------------

UdpLink::UdpLink(quint16 programPort, const QHostAddress& program, QObject* parent)
    : UdpLink(QHostAddress(QHostAddress::LocalHost), programPort, program, 0, parent) {}

UdpLink::UdpLink(const QHostAddress& local, quint16 programPort, const QHostAddress& program, quint16 localPort,
                 QObject* parent)
    : DeviceLink(parent), m_socket(new QUdpSocket(this)), m_program(program), m_programPort(programPort) {
    // A port of its own is held alone: a second device bound to it beside this one would take
    // half of the program's answers.
    if (localPort != 0)
        m_socket->bind(local, localPort, QAbstractSocket::DontShareAddress);
    else
        m_socket->bind(local, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpLink::readReady);
}

bool UdpLink::isValid() const { return m_socket->state() == QAbstractSocket::BoundState; }

QHostAddress UdpLink::localAddress() const { return m_socket->localAddress(); }

quint16 UdpLink::localPort() const { return m_socket->localPort(); }

bool UdpLink::send(const QByteArray& bytes) {
    return !sendingStopped() && m_socket->writeDatagram(bytes, m_program, m_programPort) == bytes.size();
}

void UdpLink::readReady() {
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (!d.data().isEmpty())
            emit received(d.data());
    }
}

// ---------------------------------------------------------------------------
// DeviceSim
// ---------------------------------------------------------------------------

DeviceSim::DeviceSim(DeviceLink* link, uint64_t address, QObject* parent)
    : QObject(parent), m_link(link), m_address(address) {
    connect(m_link, &DeviceLink::received, this, &DeviceSim::onBytes);
}

DeviceSim::~DeviceSim() = default;

bool DeviceSim::sendFrame(uint8_t type, const QByteArray& payload, uint8_t direct) {
    return sendRaw(deviceFrame(type, m_address, payload, direct));
}

bool sendHeld(DeviceLink* link, QObject* context, const QByteArray& bytes, int delayMs, int duplicateAfterMs,
              int* held, qint64* bytesSent) {
    // The counters belong to `context`, which also owns every timer that touches them.
    auto sendNow = [bytesSent](DeviceLink* to, const QByteArray& b) {
        const bool sent = to->send(b);
        if (sent && bytesSent)
            *bytesSent += b.size();
        return sent;
    };
    if (delayMs <= 0 && duplicateAfterMs < 0)
        return sendNow(link, bytes);
    // A held reply goes out through the link as long as the device lives.
    QPointer<DeviceLink> guarded(link);
    auto sendLater = [context, guarded, bytes, held, sendNow](int ms) {
        if (held)
            ++*held;
        QTimer::singleShot(qMax(0, ms), context, [guarded, bytes, held, sendNow] {
            if (held)
                --*held;
            if (guarded)
                sendNow(guarded, bytes);
        });
    };
    if (delayMs > 0)
        sendLater(delayMs);
    else
        sendNow(link, bytes);
    if (duplicateAfterMs >= 0)
        sendLater(qMax(0, delayMs) + duplicateAfterMs);
    return true;
}

bool DeviceSim::sendRaw(const QByteArray& bytes) {
    if (!m_handling)
        return sendHeld(m_link, this, bytes, 0, -1, &m_held, &m_bytesSent);
    return sendHeld(m_link, this, bytes, replyDelayFor ? replyDelayFor(bytes) : replyDelayMs, duplicateAfterMs,
                    &m_held, &m_bytesSent);
}

bool DeviceSim::announce() { return sendFrame(Cmd_Type_uwb_heart, QByteArray(1, '\0')); }

QByteArray Role::commandWordOf(const QByteArray& command) {
    return command.simplified().split(' ').value(0).toUpper();
}

QByteArray Role::finishReply(const QByteArray& command, const QByteArray& own) const {
    const auto it = replyOverride.constFind(commandWordOf(command));
    QByteArray text = it != replyOverride.constEnd() ? it.value() : own;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    if (text.isEmpty())
        return text;
    return replyCrLf ? text + "\r\n" : text;
}

bool DeviceSim::isForMe(const ParsedFrame& frame) const {
    return frame.dst == m_address || frame.dst == ADDR_ALL_DEVICES;
}

void DeviceSim::onBytes(const QByteArray& bytes) {
    m_reader.feed(
        bytes, [this](const ParsedFrame& f) { onFrame(f); },
        [this](const QByteArray& other) {
            for (const QByteArray& line : m_lines.feed(other))
                emit lineReceived(line);
        });
}

void DeviceSim::onFrame(const ParsedFrame& f) {
    m_received.append(f);
    emit frameReceived(f);
    m_handling = true;
    for (const auto& role : m_roles) {
        if (role->onFrame(*this, f))
            break;
    }
    m_handling = false;
}

// ---------------------------------------------------------------------------
// FirmwareUpdateRole
// ---------------------------------------------------------------------------

FirmwareUpdateRole::FirmwareUpdateRole(const FirmwareOptions& options, QObject* parent)
    : QObject(parent), m_opt(options) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FirmwareUpdateRole::onTimeout);
}

int FirmwareUpdateRole::pieceSize() const { return m_opt.kind == PacketKind::Large ? 512 : 200; }

bool FirmwareUpdateRole::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    if (frame.type != m_opt.frameType || frame.payload.isEmpty() || !sim.isForMe(frame))
        return false;
    m_sim = &sim;
    const uint8_t cmd = uint8_t(frame.payload[0]);
    if (cmd == ResetCmd && frame.direct == Cmd_Direct_S_Report) {
        ++m_resets;
        m_resetDestination = frame.dst;
        if (!m_opt.silent)
            begin(sim);
        return true;
    }
    if (frame.direct != Cmd_Direct_S_Resp)
        return false;
    if (m_opt.silent)
        return true;
    if (cmd == InfoCmd && m_state == WaitingInfo)
        onInfo(frame.payload);
    else if (m_state == Receiving && !m_outstanding.isEmpty() && cmd == uint8_t(m_outstanding[0]))
        onPacket(frame.payload);
    // Anything else (a late duplicate, an answer to nothing) is ignored, as a device would.
    return true;
}

void FirmwareUpdateRole::begin(DeviceSim& sim) {
    m_sim = &sim;
    m_held = false;
    // A start restarts the update from the beginning, whatever state it was in.
    m_image.clear();
    m_failure.clear();
    m_state = WaitingInfo;
    requestInfo();
}

void FirmwareUpdateRole::requestInfo() {
    m_outstanding = QByteArray(1, char(InfoCmd));
    m_tries = 0;
    sendOutstanding();
}

void FirmwareUpdateRole::sendOutstanding() {
    ++m_tries;
    ++m_requests;
    m_sim->sendFrame(m_opt.frameType, m_outstanding);
    m_timer.start(m_opt.retryMs);
}

void FirmwareUpdateRole::onTimeout() {
    if (m_state != WaitingInfo && m_state != Receiving)
        return;
    if (m_tries >= m_opt.maxTries) {
        finish(false, QStringLiteral("no answer to request %1 after %2 tries")
                          .arg(QString::fromLatin1(m_outstanding.toHex(' ')))
                          .arg(m_tries));
        return;
    }
    ++m_retries;
    sendOutstanding();
}

void FirmwareUpdateRole::onInfo(const QByteArray& p) {
    m_timer.stop();
    if (p.size() < 8) {
        finish(false, QStringLiteral("short information answer"));
        return;
    }
    if (uint8_t(p[1]) != 1) {
        finish(false, QStringLiteral("the program has no image"));
        return;
    }
    m_check = rd16(p, 2);
    const uint32_t len = rd32(p, 4);
    const qint64 pieces = (qint64(len) + pieceSize() - 1) / pieceSize();
    const qint64 maxPieces = m_opt.kind == PacketKind::Normal ? 255 : 65535;
    if (len == 0 || pieces > maxPieces) {
        finish(false, QStringLiteral("image of %1 bytes cannot be asked for with these packets").arg(len));
        return;
    }
    m_image = QByteArray(int(len), '\0');
    m_nextSn = 1;
    m_state = Receiving;
    advance();
}

int FirmwareUpdateRole::pieceCount() const { return (m_image.size() + pieceSize() - 1) / pieceSize(); }

void FirmwareUpdateRole::advance() {
    if (m_nextSn == m_opt.holdBeforeSn && !m_held) {
        m_outstanding.clear(); // a late answer meanwhile is nobody's
        m_held = true;
        return;
    }
    if (m_nextSn <= pieceCount())
        requestNext();
    else
        conclude();
}

void FirmwareUpdateRole::resume() {
    if (!m_held || m_state != Receiving)
        return;
    m_held = false;
    if (m_nextSn <= pieceCount())
        requestNext();
    else
        conclude();
}

void FirmwareUpdateRole::requestNext() {
    const int offset = (m_nextSn - 1) * pieceSize();
    const int length = qMin(pieceSize(), m_image.size() - offset);
    bool extended = m_opt.kind == PacketKind::Extended;
    if (m_opt.kind == PacketKind::Mixed)
        extended = (m_nextSn % 2 == 0) || m_nextSn > 255;
    QByteArray req;
    if (m_opt.kind == PacketKind::Large)
        req = QByteArray(1, char(LargeCmd)) + le16(uint16_t(m_nextSn)) + le16(uint16_t(length));
    else if (extended)
        req = QByteArray(1, char(ExtCmd)) + le16(uint16_t(m_nextSn)) + QByteArray(1, char(length));
    else
        req = QByteArray(1, char(NormalCmd)) + QByteArray(1, char(m_nextSn)) + QByteArray(1, char(length));
    m_outstanding = req;
    m_tries = 0;
    sendOutstanding();
}

void FirmwareUpdateRole::onPacket(const QByteArray& p) {
    // The answer repeats the request's header, then carries exactly the asked bytes.
    const int header = m_outstanding.size();
    if (p.size() < header || p.left(header) != m_outstanding)
        return; // not the answer to this request: keep waiting (or retry)
    const uint8_t cmd = uint8_t(m_outstanding[0]);
    const int length = cmd == LargeCmd ? rd16(m_outstanding, 3) : uint8_t(m_outstanding[header - 1]);
    if (p.size() != header + length) {
        finish(false, QStringLiteral("answer to piece %1 carries %2 bytes, %3 asked")
                          .arg(m_nextSn)
                          .arg(p.size() - header)
                          .arg(length));
        return;
    }
    m_timer.stop();
    const int offset = (m_nextSn - 1) * pieceSize();
    m_image.replace(offset, length, p.mid(header));
    ++m_nextSn;
    advance();
}

void FirmwareUpdateRole::conclude() {
    m_outstanding.clear();
    const uint8_t x = xorOf(m_image.constData(), m_image.size());
    if (x != uint8_t(m_check & 0xff)) {
        finish(false, QStringLiteral("image check %1, described %2").arg(x).arg(m_check));
        return;
    }
    finish(true, QString());
}

void FirmwareUpdateRole::finish(bool ok, const QString& why) {
    m_timer.stop();
    m_outstanding.clear();
    m_state = ok ? Succeeded : Failed;
    m_failure = why;
    if (!ok)
        qDebug() << "devsim: firmware update failed:" << why;
    if (m_sim)
        m_sim->sendFrame(m_opt.frameType, QByteArray(1, char(ok ? SuccessCmd : FaultCmd)));
    emit finished(ok);
}

} // namespace devsim
