/*
 * Plays a TWR anchor network that answers the anchPos command over a file descriptor. readFd
 * drains the descriptor into feed, where m_reader splits the bytes into frames and only valid
 * type-2 anchPos texts are kept; a command starts or stops ranging and the timer. sendDistances
 * builds a record with measure, encodes it with ancPositionPayload, wraps it in a device frame and
 * writes it through writeOut. Each sent frame advances the sequence number and the frame count,
 * and the record's timer field is derived from that count. attach calls detach first, so only one
 * descriptor is ever watched.
 */
#include "AnchPosSim.h"

#include <QElapsedTimer>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <poll.h>
#include <unistd.h>

namespace devsim {

namespace {

// Multi-byte fields are written little-endian, low byte first.
void put16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

void put64(QByteArray& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

bool toInt(const QByteArray& word, int* out) {
    bool ok = false;
    const int v = word.toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

QByteArray ancPositionPayload(const AncPositionRecord& r) {
    QByteArray out;
    // 215 = 4 + 2 + 1 header bytes, 8 × (8 + 2) for addresses and ids, and 64 × 2 for the distance
    // matrix.
    out.reserve(215);
    put32(out, r.timer);
    put16(out, r.anc_addr16);
    out.append(char(r.tag_sn));
    for (int i = 0; i < 8; ++i) {
        put64(out, r.ancMac[i]);
        put16(out, r.ancId[i]);
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            put16(out, r.dist[i][j]);
    return out;
}

AnchPosCommand parseAnchPosCommand(const QByteArray& text) {
    AnchPosCommand cmd;
    const QList<QByteArray> words = text.simplified().split(' ');
    // simplified() collapses runs of whitespace and strips the trailing CR/LF, so a well-formed
    // command is exactly eleven words: the keyword, period, antenna delay and eight ids.
    if (words.size() != 11 || words.at(0) != "anchPos")
        return cmd;
    if (!toInt(words.at(1), &cmd.period) || !toInt(words.at(2), &cmd.antennaDelay))
        return cmd;
    for (int i = 0; i < 8; ++i)
        if (!toInt(words.at(3 + i), &cmd.ids[i]))
            return cmd;
    cmd.valid = true;
    return cmd;
}

AnchPosSim::AnchPosSim(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &AnchPosSim::sendDistances);
}

AnchPosSim::~AnchPosSim() { detach(); }

void AnchPosSim::setAnchor(int id, double x, double y, double z) { m_anchors.insert(id, Place{x, y, z}); }

// Only the id's low 16 bits reach the address; for example, id 5 gives 0xA0A0000000000005.
uint64_t AnchPosSim::anchorMac(int id) { return 0xA0A0000000000000ull | uint64_t(uint16_t(id)); }

void AnchPosSim::setInterval(int ms) { m_timer->setInterval(ms); }

void AnchPosSim::attach(int fd) {
    detach();
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AnchPosSim::readFd);
}

void AnchPosSim::detach() {
    delete m_notifier;
    m_notifier = nullptr;
    m_fd = -1;
    m_timer->stop();
    m_ranging = false;
}

void AnchPosSim::readFd() {
    if (m_fd < 0)
        return;
    char buf[1024];
    // Reads until read returns 0, fails, or reports it would block; EINTR retries.
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            feed(QByteArray(buf, int(n)));
            // A slot connected to commandReceived may detach during feed, so the descriptor is
            // checked again before the next read.
            if (m_fd < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The far end went away (the PC closed its port): stop watching.
            if (m_notifier)
                m_notifier->setEnabled(false);
        }
        return;
    }
}

void AnchPosSim::feed(const QByteArray& bytes) {
    const QList<ParsedFrame> frames = m_reader.feed(bytes);
    for (const ParsedFrame& f : frames) {
        if (f.type != Cmd_Type_uwb_anccfg)
            continue;
        const AnchPosCommand cmd = parseAnchPosCommand(f.payload);
        if (!cmd.valid)
            continue;
        ++m_commands;
        m_last = cmd;
        emit commandReceived(cmd);
        // Only the zero or non-zero period matters here; frames follow the interval from
        // setInterval, not the period value.
        if (cmd.period != 0) {
            m_ranging = true;
            // One frame goes out at once; start() also restarts a running timer, so a repeated
            // command resets its phase.
            sendDistances();
            m_timer->start();
        } else {
            m_ranging = false;
            m_timer->stop();
        }
    }
}

AncPositionRecord AnchPosSim::measure(const int ids[8]) const {
    AncPositionRecord r;
    // The timer counts 100 per frame already sent regardless of the real interval; the third frame
    // carries 200.
    r.timer = uint32_t(m_framesSent) * 100u;
    // The reported address comes from the first id even when that anchor is unknown; -1 gives 0.
    r.anc_addr16 = ids[0] >= 0 ? uint16_t(ids[0]) : 0;
    r.tag_sn = m_sn;
    for (int i = 0; i < 8; ++i) {
        if (ids[i] < 0 || !m_anchors.contains(ids[i]))
            continue;
        r.ancMac[i] = anchorMac(ids[i]);
        r.ancId[i] = uint16_t(ids[i]);
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // The diagonal and any pair with an unknown or -1 anchor keep the zero from the
            // record's initialiser.
            if (i == j || ids[i] < 0 || ids[j] < 0 || !m_anchors.contains(ids[i]) || !m_anchors.contains(ids[j]))
                continue;
            const Place a = m_anchors.value(ids[i]);
            const Place b = m_anchors.value(ids[j]);
            const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            // Anchors at (0,0,0) and (3,4,0) are 5 m apart and give 500; ranges beyond 655.35 m
            // saturate at 65535.
            const double cm = std::round(d * 100.0);
            r.dist[i][j] = cm > 65535.0 ? uint16_t(65535) : uint16_t(cm);
        }
    }
    return r;
}

void AnchPosSim::sendDistances() {
    if (!m_ranging)
        return;
    const AncPositionRecord r = measure(m_last.ids);
    const QByteArray frame = deviceFrame(Cmd_Type_twr_position_ancPos, anchorMac(r.anc_addr16), ancPositionPayload(r));
    // m_sn is 8 bits wide and wraps from 255 to 0.
    ++m_sn;
    ++m_framesSent;
    writeOut(frame);
    // frameSent is emitted even when no descriptor is attached and nothing was written.
    emit frameSent(frame);
}

// Writes handle partial writes; on would-block it waits up to 5 ms for POLLOUT and tries again. It
// gives up, dropping the rest of the frame, on a hard error or once 2000 ms have passed.
void AnchPosSim::writeOut(const QByteArray& bytes) {
    if (m_fd < 0)
        return;
    int done = 0;
    QElapsedTimer t;
    t.start();
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (t.elapsed() > 2000)
            return; // nobody reads the other side
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, 5);
    }
}

} // namespace devsim
