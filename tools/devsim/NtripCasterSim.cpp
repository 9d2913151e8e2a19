/*
 * Runs a loopback NTRIP caster for tests. accept() hooks each incoming socket, and read() gathers
 * its bytes until the blank line that ends the request head. answer() then parses the head with
 * parseNtripRequest, records it and replies once before disconnecting. Each socket's progress is
 * kept in its own dynamic properties "pending" and "answered", not in the caster.
 */
#include "NtripCasterSim.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace devsim {

namespace {

// A request head longer than this is refused rather than buffered without end.
const int kMaxHead = 8192;

} // namespace

// The match ignores case and the first matching header wins; an absent header and an empty value
// both give an empty array.
QByteArray NtripRequest::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// Splitting on LF leaves each line with its CR. read() passes the head through the last header's
// CR LF, so the final piece is empty. An empty head gives one empty piece and no clean lines, so
// the request stays not well-formed.
NtripRequest parseNtripRequest(const QByteArray& head) {
    NtripRequest r;
    const QList<QByteArray> lines = head.split('\n');
    bool ok = !lines.isEmpty();
    QList<QByteArray> clean;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line ends in CR LF; the last piece is what follows the last LF and must be empty.
        if (i == lines.size() - 1) {
            ok = ok && line.isEmpty();
            break;
        }
        ok = ok && line.endsWith('\r');
        line.chop(1);
        ok = ok && !line.contains('\r');
        clean << line;
    }
    if (clean.isEmpty())
        return r;
    // A doubled space gives more than three parts and marks the request malformed.
    const QList<QByteArray> parts = clean.first().split(' ');
    if (parts.size() == 3) {
        r.method = parts[0];
        r.target = parts[1];
        r.protocol = parts[2];
    } else {
        ok = false;
    }
    for (int i = 1; i < clean.size(); ++i) {
        const int colon = clean[i].indexOf(':');
        if (colon <= 0) {
            ok = false;
            continue;
        }
        r.headers << qMakePair(clean[i].left(colon), clean[i].mid(colon + 1).trimmed());
    }
    const QByteArray auth = r.header("Authorization");
    if (auth.startsWith("Basic ")) {
        // Invalid Base64 aborts the decoding and leaves credential empty.
        const auto decoded =
            QByteArray::fromBase64Encoding(auth.mid(6), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            r.credential = *decoded;
    }
    r.wellFormed = ok;
    return r;
}

NtripCasterSim::NtripCasterSim(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &NtripCasterSim::accept);
}

NtripCasterSim::~NtripCasterSim() = default;

bool NtripCasterSim::listen() { return m_server->listen(QHostAddress(QHostAddress::LocalHost), 0); }

quint16 NtripCasterSim::port() const { return m_server->serverPort(); }

void NtripCasterSim::setCredential(const QByteArray& user, const QByteArray& password) {
    m_credential = user + ':' + password;
}

// Takes every pending connection in one call, since several may queue before the signal is
// handled; each socket deletes itself once disconnected.
void NtripCasterSim::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void NtripCasterSim::read(QTcpSocket* socket) {
    // After the one reply, any further bytes are drained and ignored.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    const int end = pending.indexOf("\r\n\r\n");
    // Waits while the head is unfinished and within kMaxHead. A head whose end is found is
    // answered whatever its size, and the bytes after the blank line are discarded.
    if (end < 0 && pending.size() <= kMaxHead) {
        socket->setProperty("pending", pending);
        return;
    }
    socket->setProperty("answered", true);
    socket->setProperty("pending", QVariant());
    if (end < 0)
        pending.clear(); // too long: answered as malformed
    // left(end + 2) keeps the last header's CR LF and drops the blank line, as parseNtripRequest
    // expects. An over-long head is passed empty, so answer() replies 400 without recording it.
    answer(socket, end < 0 ? QByteArray() : pending.left(end + 2));
}

void NtripCasterSim::answer(QTcpSocket* socket, const QByteArray& head) {
    const NtripRequest r = parseNtripRequest(head);
    if (!head.isEmpty())
        m_requests << r;
    QByteArray reply;
    // The checks run in this order. A malformed request never reaches the mount or credential
    // check, and an unknown mount point gets the source table even without a credential.
    if (!r.wellFormed || r.method != "GET" || !r.target.startsWith('/')) {
        reply = "HTTP/1.0 400 Bad Request\r\n\r\n";
    } else if (r.target.mid(1) != m_mount) {
        reply = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\nSTR;" + m_mount +
                ";;RTCM 3.2;;2;GPS+GLO;;CHN;0.00;0.00;1;0;sim;none;B;N;0;\r\nENDSOURCETABLE\r\n";
    } else if (r.credential != m_credential) {
        reply = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/" + m_mount + "\"\r\n\r\n";
    } else {
        reply = m_successLine + "\r\n\r\n" + m_corrections;
    }
    socket->write(reply);
    // disconnectFromHost() lets the written reply drain before the socket closes.
    socket->disconnectFromHost();
    emit requestAnswered();
}

} // namespace devsim
