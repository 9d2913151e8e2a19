// The NTRIP caster login: the Base64 credential (lengths, padding, cut output, bytes above 0x7F),
// the caster request read back as HTTP (request line, headers in order, the credential decoding
// to user:password), the request's buffer limits and the fields that would add header lines, the
// success check with its bound, and a login against a caster on the loopback interface.
#include <QtTest>

#include <QTcpSocket>

#include <cstring>
#include <vector>

#include "Ntrip.h"
#include "NtripCasterSim.h"
#include "testsupport.h"

namespace {

const char kSentinel = '#';

// The request's text apart from its three fields.
const int kFixedPart = 112;

// Counts the debug messages written while it lives.
class DebugCounter {
public:
    DebugCounter() {
        s_count = 0;
        m_previous = qInstallMessageHandler(handler);
    }
    ~DebugCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString&) { ++s_count; }
    static int s_count;
    QtMessageHandler m_previous;
};
int DebugCounter::s_count = 0;

// A buffer larger than the size handed over, filled with a sentinel, so writes beyond the size
// and a missing terminator show.
struct Guarded {
    explicit Guarded(int capacity) : bytes(size_t(capacity), kSentinel) {}
    char* data() { return bytes.data(); }
    // The bytes from `from` on were never written.
    bool untouchedFrom(int from) const {
        for (size_t i = size_t(from); i < bytes.size(); ++i) {
            if (bytes[i] != kSentinel)
                return false;
        }
        return true;
    }
    std::vector<char> bytes;
};

QByteArray credentialOf(int length) {
    // "u...u:p...p" of the given total length, with bytes above 0x7F in the password.
    const int user = length / 3;
    QByteArray pwd;
    for (int i = 0; i < length - user - 1; ++i)
        pwd += char(0x80 + i % 0x7F);
    return QByteArray(user, 'u') + ':' + pwd;
}

QByteArray build(const QByteArray& user, const QByteArray& pwd, const QByteArray& ip, const QByteArray& mount,
                 int* result) {
    std::vector<char> buf(65536, kSentinel);
    *result = Ql_Ntrip_BuileAuthMsg(buf.data(), int(buf.size()), user.constData(), pwd.constData(), ip.constData(),
                                   mount.constData());
    return *result > 0 ? QByteArray(buf.data(), *result) : QByteArray();
}

} // namespace

class TestNtrip : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void encodeMatchesRfc4648();
    void request_data();
    void request();
    void requestSize_data();
    void requestSize();
    void requestRefusesLineBreaks_data();
    void requestRefusesLineBreaks();
    void check_data();
    void check();
    void checkStopsAtItsBound();
    void casterLogin_data();
    void casterLogin();
};

void TestNtrip::encode_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("pwd");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("stored"); // what the buffer holds before its NUL
    QTest::addColumn<int>("result");
    QTest::newRow("empty user and password: the colon") << QByteArray() << QByteArray() << 32 << QByteArray("Og==") << 4;
    QTest::newRow("n mod 3 = 2: one pad") << QByteArray("a") << QByteArray() << 32 << QByteArray("YTo=") << 4;
    QTest::newRow("n mod 3 = 0: no pad") << QByteArray("ab") << QByteArray() << 32 << QByteArray("YWI6") << 4;
    QTest::newRow("n mod 3 = 1: two pads") << QByteArray("ab") << QByteArray("c") << 32 << QByteArray("YWI6Yw==") << 8;
    QTest::newRow("6 bytes, size 9: whole") << QByteArray("us") << QByteArray("pwd") << 9 << QByteArray("dXM6cHdk") << 8;
    QTest::newRow("6 bytes, size 8: cut to 7") << QByteArray("us") << QByteArray("pwd") << 8 << QByteArray("dXM6cHd") << 8;
    QTest::newRow("6 bytes, size 1: only the NUL") << QByteArray("us") << QByteArray("pwd") << 1 << QByteArray() << 8;
    QTest::newRow("6 bytes, size 0: nothing") << QByteArray("us") << QByteArray("pwd") << 0 << QByteArray() << 8;
    QTest::newRow("negative size: nothing") << QByteArray("us") << QByteArray("pwd") << -7 << QByteArray() << 8;
    QTest::newRow("0xFF is unsigned") << QByteArray("\xff") << QByteArray() << 32 << QByteArray("/zo=") << 4;
}

void TestNtrip::encode() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, pwd);
    QFETCH(int, size);
    QFETCH(QByteArray, stored);
    QFETCH(int, result);
    Guarded buf(64);
    QCOMPARE(Ql_Ntrip_Encode(buf.data(), size, user.constData(), pwd.constData()), result);
    if (size <= 0) {
        QVERIFY(buf.untouchedFrom(0));
        return;
    }
    QCOMPARE(QByteArray(buf.data(), stored.size()), stored);
    QCOMPARE(buf.bytes[size_t(stored.size())], '\0');
    QVERIFY(buf.untouchedFrom(stored.size() + 1));
}

// Credentials of every length up to a few groups, with bytes of every value but NUL, against
// Qt's encoder; the result counts the whole encoding.
void TestNtrip::encodeMatchesRfc4648() {
    for (int length = 1; length <= 40; ++length) {
        QByteArray cred;
        for (int i = 0; i < length; ++i)
            cred += char(1 + (i * 37 + length * 11) % 255);
        const int colon = cred.indexOf(':') >= 0 ? cred.indexOf(':') : length / 2;
        cred[colon] = ':';
        const QByteArray user = cred.left(colon);
        const QByteArray pwd = cred.mid(colon + 1);
        char buf[128];
        const int n = Ql_Ntrip_Encode(buf, sizeof buf, user.constData(), pwd.constData());
        QCOMPARE(n, 4 * ((length + 2) / 3));
        QCOMPARE(QByteArray(buf), cred.toBase64());
    }
}

// The request read back as a caster reads it.
void TestNtrip::request_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("pwd");
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<QByteArray>("mount");
    QTest::newRow("plain") << QByteArray("user") << QByteArray("password") << QByteArray("127.0.0.1") << QByteArray("RTCM3");
    QTest::newRow("empty credential") << QByteArray() << QByteArray() << QByteArray("10.0.0.2") << QByteArray("M");
    QTest::newRow("utf-8 password, name as host")
        << QByteArray("测站") << QByteArray("密码:with colon") << QByteArray("caster.local") << QByteArray("VRS_32");
    // 381 bytes fill 508 characters; from 382 on the credential still goes whole.
    QTest::newRow("credential of 381 bytes") << credentialOf(381).left(126) << credentialOf(381).mid(127)
                                             << QByteArray("127.0.0.1") << QByteArray("RTCM3");
    QTest::newRow("credential of 382 bytes") << credentialOf(382).left(127) << credentialOf(382).mid(128)
                                             << QByteArray("127.0.0.1") << QByteArray("RTCM3");
    QTest::newRow("credential of 3000 bytes") << credentialOf(3000).left(1000) << credentialOf(3000).mid(1001)
                                              << QByteArray("127.0.0.1") << QByteArray("RTCM3");
}

void TestNtrip::request() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, pwd);
    QFETCH(QByteArray, ip);
    QFETCH(QByteArray, mount);
    int result = 0;
    const QByteArray text = build(user, pwd, ip, mount, &result);
    const QByteArray credential = user + ':' + pwd;
    const int b64 = 4 * ((credential.size() + 2) / 3);
    QCOMPARE(result, kFixedPart + mount.size() + ip.size() + b64);
    QVERIFY(text.endsWith("\r\n\r\n"));

    const devsim::NtripRequest r = devsim::parseNtripRequest(text.left(text.size() - 2));
    QVERIFY(r.wellFormed);
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.target, "/" + mount);
    QCOMPARE(r.protocol, QByteArray("HTTP/1.0"));
    QList<QByteArray> names, values;
    for (const auto& h : r.headers) {
        names << h.first;
        values << h.second;
    }
    QCOMPARE(names, (QList<QByteArray>{"User-Agent", "Host", "Accept", "Connection", "Authorization"}));
    QCOMPARE(values.mid(0, 4), (QList<QByteArray>{"Quectel GNSS/v1.0", ip, "*/*", "close"}));
    QCOMPARE(values[4], "Basic " + credential.toBase64());
    QCOMPARE(r.credential, credential);
}

// Where the request stops fitting: it and its NUL fit, or -1 with an empty string (never a cut
// request, which would carry a cut credential) and nothing written past the size.
void TestNtrip::requestSize_data() {
    QTest::addColumn<int>("extra"); // size minus the request's length
    QTest::addColumn<int>("result"); // -2: the request's length
    QTest::newRow("length + 1: fits with its NUL") << 1 << -2;
    QTest::newRow("length + 100") << 100 << -2;
    QTest::newRow("exactly the length: no room for the NUL") << 0 << -1;
    QTest::newRow("length - 1") << -1 << -1;
}

void TestNtrip::requestSize() {
    QFETCH(int, extra);
    QFETCH(int, result);
    int length = 0;
    const QByteArray whole = build("user", "password", "127.0.0.1", "RTCM3", &length);
    const int size = length + extra;
    Guarded buf(length + 200);
    const int got = Ql_Ntrip_BuileAuthMsg(buf.data(), size, "user", "password", "127.0.0.1", "RTCM3");
    if (result == -2) {
        QCOMPARE(got, length);
        QCOMPARE(QByteArray(buf.data()), whole);
        QVERIFY(buf.untouchedFrom(length + 1));
    } else {
        QCOMPARE(got, -1);
        QCOMPARE(buf.bytes[0], '\0');
        QVERIFY(buf.untouchedFrom(1));
    }

    // The smallest sizes: an empty string in a one-byte buffer, nothing at all in none.
    Guarded tiny(8);
    QCOMPARE(Ql_Ntrip_BuileAuthMsg(tiny.data(), 1, "user", "password", "127.0.0.1", "RTCM3"), -1);
    QCOMPARE(tiny.bytes[0], '\0');
    QVERIFY(tiny.untouchedFrom(1));
    for (int none : {0, -1}) {
        Guarded empty(8);
        QCOMPARE(Ql_Ntrip_BuileAuthMsg(empty.data(), none, "user", "password", "127.0.0.1", "RTCM3"), -1);
        QVERIFY(empty.untouchedFrom(0));
    }
    QCOMPARE(Ql_Ntrip_BuileAuthMsg(nullptr, 1000, "user", "password", "127.0.0.1", "RTCM3"), 0);
}

// A CR or LF in a field would end its line and let the field add header lines of its own.
void TestNtrip::requestRefusesLineBreaks_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("user with CR LF and a header") << 0 << QByteArray("user\r\nX-Injected: 1");
    QTest::newRow("password with LF") << 1 << QByteArray("pass\nword");
    QTest::newRow("address with CR LF and a header") << 2 << QByteArray("127.0.0.1\r\nCookie: a=b");
    QTest::newRow("address ending in CR") << 2 << QByteArray("127.0.0.1\r");
    QTest::newRow("mount point with a second request") << 3 << QByteArray("RTCM3 HTTP/1.0\r\n\r\nGET /other");
    QTest::newRow("mount point with LF") << 3 << QByteArray("RT\nCM3");
}

void TestNtrip::requestRefusesLineBreaks() {
    QFETCH(int, field);
    QFETCH(QByteArray, value);
    QByteArray fields[4] = {"user", "password", "127.0.0.1", "RTCM3"};
    fields[field] = value;
    Guarded buf(1024);
    QCOMPARE(Ql_Ntrip_BuileAuthMsg(buf.data(), 1000, fields[0].constData(), fields[1].constData(),
                                   fields[2].constData(), fields[3].constData()),
             0);
    QCOMPARE(buf.bytes[0], '\0');
    QVERIFY(buf.untouchedFrom(1));
}

void TestNtrip::check_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size"); // -2: the text's length
    QTest::addColumn<int>("result");
    QTest::newRow("answer starts with it") << QByteArray("ICY 200 OK\r\n\r\n") << -2 << 1;
    QTest::newRow("after other text") << QByteArray("Server: caster\r\n ICY 200 OK\r\n") << -2 << 1;
    QTest::newRow("NTRIP 2.0 status line") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << -2 << 0;
    QTest::newRow("other letter case") << QByteArray("icy 200 ok\r\n") << -2 << 0;
    QTest::newRow("half in other case") << QByteArray("ICY 200 Ok\r\n") << -2 << 0;
    QTest::newRow("refused login") << QByteArray("HTTP/1.0 401 Unauthorized\r\n\r\n") << -2 << 0;
    QTest::newRow("empty") << QByteArray() << -2 << 0;
    QTest::newRow("size ends inside the words") << QByteArray("ICY 200 OK") << 9 << 0;
    QTest::newRow("size ends before the words") << QByteArray("abcdICY 200 OK") << 4 << 0;
    QTest::newRow("size ends right after the words") << QByteArray("abcdICY 200 OK...") << 14 << 1;
    QTest::newRow("negative size: up to the NUL") << QByteArray("..ICY 200 OK") << -1 << 1;
    QTest::newRow("a NUL ends the text") << QByteArray("abc\0ICY 200 OK", 14) << -2 << 0;
}

void TestNtrip::check() {
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    QFETCH(int, result);
    if (size == -2)
        size = text.size();
    if (result) {
        QTest::ignoreMessage(QtDebugMsg, "login to NTRIP caster successfully\r\n");
        QCOMPARE(Ql_Ntrip_check(text.constData(), size), 1);
    } else {
        DebugCounter debug;
        QCOMPARE(Ql_Ntrip_check(text.constData(), size), 0);
        QCOMPARE(debug.count(), 0);
    }
}

// The bound holds for text that has no NUL of its own, and a null text is no answer.
void TestNtrip::checkStopsAtItsBound() {
    const QByteArray answer("HTTP/1.0 401 Unauthorized\r\n\r\n");
    // The success words lie in the same allocation right behind the received bytes.
    std::vector<char> mem(size_t(answer.size()) + 10);
    std::memcpy(mem.data(), answer.constData(), size_t(answer.size()));
    std::memcpy(mem.data() + answer.size(), "ICY 200 OK", 10);
    QCOMPARE(Ql_Ntrip_check(mem.data(), answer.size()), 0);
    QTest::ignoreMessage(QtDebugMsg, "login to NTRIP caster successfully\r\n");
    QCOMPARE(Ql_Ntrip_check(mem.data(), int(mem.size())), 1);
    QCOMPARE(Ql_Ntrip_check(nullptr, 10), 0);
    QCOMPARE(Ql_Ntrip_check(nullptr, -1), 0);
}

// The request built here sent to a caster on 127.0.0.1 and its answer checked.
void TestNtrip::casterLogin_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("pwd");
    QTest::addColumn<QByteArray>("mount");
    QTest::addColumn<QByteArray>("successLine");
    QTest::addColumn<int>("loggedIn");
    QTest::addColumn<bool>("accepted"); // the caster took the login and sends corrections
    const QByteArray longPwd = credentialOf(600).mid(201);
    QTest::newRow("right credential") << QByteArray("rover") << QByteArray("s3cret") << QByteArray("RTCM3")
                                      << QByteArray("ICY 200 OK") << 1 << true;
    QTest::newRow("long credential carried whole")
        << QByteArray(200, 'u') << longPwd << QByteArray("RTCM3") << QByteArray("ICY 200 OK") << 1 << true;
    QTest::newRow("wrong password") << QByteArray("rover") << QByteArray("guess") << QByteArray("RTCM3")
                                    << QByteArray("ICY 200 OK") << 0 << false;
    QTest::newRow("unknown mount point: source table")
        << QByteArray("rover") << QByteArray("s3cret") << QByteArray("OTHER") << QByteArray("ICY 200 OK") << 0 << false;
    QTest::newRow("NTRIP 2.0 caster") << QByteArray("rover") << QByteArray("s3cret") << QByteArray("RTCM3")
                                      << QByteArray("HTTP/1.1 200 OK") << 0 << true;
}

void TestNtrip::casterLogin() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, pwd);
    QFETCH(QByteArray, mount);
    QFETCH(QByteArray, successLine);
    QFETCH(int, loggedIn);
    QFETCH(bool, accepted);
    devsim::NtripCasterSim caster;
    caster.setMountPoint("RTCM3");
    if (loggedIn && user.size() > 100)
        caster.setCredential(user, pwd);
    else
        caster.setCredential("rover", "s3cret");
    caster.setSuccessLine(successLine);
    const QByteArray rtcm("\xd3\x00\x04\x4c\xe0\x00\x80", 7);
    caster.setCorrectionData(rtcm);
    QVERIFY(caster.listen());

    int length = 0;
    const QByteArray request = build(user, pwd, "127.0.0.1", mount, &length);
    QVERIFY(length > 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), caster.port());
    QVERIFY(client.waitForConnected(testsupport::kEventWaitMs));
    client.write(request);
    QByteArray answer;
    QVERIFY(testsupport::waitFor([&] {
        answer += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    }));
    answer += client.readAll();

    QCOMPARE(caster.requests().size(), 1);
    QVERIFY(caster.requests().first().wellFormed);
    QCOMPARE(caster.requests().first().credential, user + ':' + pwd);
    if (loggedIn)
        QTest::ignoreMessage(QtDebugMsg, "login to NTRIP caster successfully\r\n");
    QCOMPARE(Ql_Ntrip_check(answer.constData(), answer.size()), loggedIn);
    // The correction stream follows an accepted login.
    QCOMPARE(answer.endsWith(rtcm), accepted);
}

UWB_TEST_MAIN(TestNtrip)
#include "tst_ntrip.moc"
