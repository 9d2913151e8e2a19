// An NTRIP 1.0 caster on the loopback interface, for the client side's tests.
//
// It serves one mount point to one user: a client sends "GET /<mount> HTTP/1.0", header lines and
// an empty line; with the right Basic credential for the served mount point the caster answers
// "ICY 200 OK" and sends the correction bytes it was given, then closes. A wrong or missing
// credential gets "401 Unauthorized", an unknown mount point the source table, a malformed request
// "400 Bad Request". It reads the request on its own, independently of the client's code, and
// keeps what it parsed for the test to look at.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class QTcpServer;
class QTcpSocket;

namespace devsim {

// A request head as the caster reads it.
struct NtripRequest {
    bool wellFormed = false; // request line of three parts, "Name: value" headers, CR LF line ends
    QByteArray method;
    QByteArray target;   // "/MOUNT"
    QByteArray protocol; // "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray credential;                        // decoded Basic credential ("user:password"), or empty
    QByteArray header(const QByteArray& name) const;
};

// Parses a request head (everything before the empty line that ends it, without that line).
NtripRequest parseNtripRequest(const QByteArray& head);

class NtripCasterSim : public QObject {
    Q_OBJECT

public:
    explicit NtripCasterSim(QObject* parent = nullptr);
    ~NtripCasterSim() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;

    void setMountPoint(const QByteArray& mount) { m_mount = mount; }
    void setCredential(const QByteArray& user, const QByteArray& password);
    // The first line of the answer to an accepted login ("ICY 200 OK" for an NTRIP 1.0 caster;
    // an NTRIP 2.0 caster says "HTTP/1.1 200 OK").
    void setSuccessLine(const QByteArray& line) { m_successLine = line; }
    // Sent after the success answer, before the caster closes.
    void setCorrectionData(const QByteArray& bytes) { m_corrections = bytes; }

    const QList<NtripRequest>& requests() const { return m_requests; }

signals:
    void requestAnswered();

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& head);

    QTcpServer* m_server = nullptr;
    QByteArray m_mount = "RTCM3";
    QByteArray m_credential = "user:password";
    QByteArray m_successLine = "ICY 200 OK";
    QByteArray m_corrections;
    QList<NtripRequest> m_requests;
};

} // namespace devsim
