// Bytes the program writes to its standard error (and standard output) while peers keep it busy,
// for each case over a fixed time (default 10 s; goal: under 256 KiB of each stream per case):
//  - wrong frames: new-protocol frames with a wrong check, the smallest a device can send (23
//    bytes, no payload), back to back as fast as a pseudo-terminal takes them, into the TWR
//    product view's serial link;
//  - forwarding: the device simulator (uwb-devsim, beside this program) streams 64 tags at 50 Hz
//    over a pseudo-terminal into the TWR product view, which forwards every position to a
//    positioning engine: a TCP listener on 127.0.0.1 that reads and drops what it gets;
//  - the same with the 3D Kalman method (its solver prints every frame's filtered ranges to
//    standard output);
//  - the same with "Data Export" on: the debug logs under ./Logs hold every position and frame
//    (their size is shown; it is not bounded).
// The streams are redirected to files for each case and counted; the view is the program's own,
// built as the program builds it, with Qt's own message handler.
//
// Plain program, loopback only, stops by itself. Run under a display (xvfb-run), pinned to two
// cores for the figures that count (taskset -c 0,1). An optional argument gives the seconds per
// case. Exits 0 when every case met the goal.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "PositionStreamer.h"
#include "SerialTool.h"
#include "s_twrView.h"

namespace {

constexpr qint64 kGoalBytes = 256 * 1024;
const char* const kProduct = "TWR系列:Kestro系列(开发板)";
// The simulator's default anchors, which the view is given as its own.
constexpr double kAnchors[4][3] = {{0, 0, 2.5}, {10, 0, 2.5}, {10, 8, 2.5}, {0, 8, 2.5}};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// One of the process's standard streams sent to a file of its own until end().
class Capture {
public:
    Capture(int fd, const QString& file) : m_fd(fd), m_path(QFile::encodeName(file)) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_saved = ::dup(fd);
        const int to = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(to, fd);
        ::close(to);
    }
    // Puts the stream back; the bytes written to it meanwhile.
    qint64 end() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        struct stat st {};
        const qint64 size = ::stat(m_path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
        ::unlink(m_path.constData());
        return size;
    }

private:
    int m_fd;
    QByteArray m_path;
    int m_saved = -1;
};

// The positioning engine: takes every connection and reads and drops what comes.
class Engine : public QTcpServer {
public:
    Engine() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { received += s->readAll().size(); });
        });
    }
    qint64 received = 0;
};

struct Figures {
    qint64 err = 0;
    qint64 out = 0;
};

bool report(const char* name, const Figures& f, const QString& more) {
    const bool met = f.err >= 0 && f.out >= 0 && f.err < kGoalBytes && f.out < kGoalBytes;
    std::printf("%-34s stderr %11lld bytes  stdout %11lld bytes  %s  %s\n", name, (long long)f.err,
                (long long)f.out, met ? "goal met" : "GOAL MISSED", more.toLocal8Bit().constData());
    std::fflush(stdout);
    return met;
}

// The view's serial link opened on `path`, as the user's start button opens it.
bool openPort(const QString& path) {
    SerialTool* serial = Loc_CoreLayor::locClient()->_serialtool;
    serial->addPortName(path);
    serial->connectSerialPort(path);
    return serial->connectionState() == Connected;
}

void closePort() {
    SerialTool* serial = Loc_CoreLayor::locClient()->_serialtool;
    if (serial->connectionState() == Connected)
        serial->connectSerialPort(QString());
}

// Frames with a wrong check as fast as the pseudo-terminal takes them.
Figures wrongFrames(int seconds, const QString& dir, qint64* framesSent) {
    int master = -1, slave = -1;
    QString path;
    if (!devsim::openPtyPair(&master, &slave, &path) || !openPort(path)) {
        std::fprintf(stderr, "no pseudo-terminal to send on\n");
        return {-1, -1};
    }
    QByteArray frame = devsim::deviceFrame(Cmd_Type_uwb_position, devsim::streamAnchorAddress(0), QByteArray());
    frame[frame.size() - 2] = char(frame[frame.size() - 2] ^ 0xFF);
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += frame;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    std::atomic<bool> stop{false};
    std::atomic<qint64> written{0};
    Capture err(STDERR_FILENO, dir + QStringLiteral("/err")), out(STDOUT_FILENO, dir + QStringLiteral("/out"));
    std::thread writer([&] {
        qint64 at = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const ssize_t n = ::write(master, block.constData() + at, size_t(block.size() - at));
            if (n > 0) {
                written += n;
                at = (at + n) % block.size();
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
    });
    runFor(seconds * 1000);
    stop = true;
    writer.join();
    Figures f;
    f.err = err.end();
    f.out = out.end();
    closePort();
    ::close(master);
    ::close(slave);
    *framesSent = written / frame.size();
    return f;
}

// 64 tags at 50 Hz from the simulator, every position forwarded to the engine.
Figures forwarding(int seconds, const QString& dir, Engine* engine, qint64* engineBytes) {
    QProcess sim;
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.setStandardErrorFile(QProcess::nullDevice());
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/uwb-devsim"),
              {QStringLiteral("--positions"), QStringLiteral("product"), QStringLiteral("--pty"), QStringLiteral("--tags"),
               QStringLiteral("64"), QStringLiteral("--rate"), QStringLiteral("50")});
    if (!sim.waitForStarted(10000) || !waitFor([&] { return sim.canReadLine(); }, 10000)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return {-1, -1};
    }
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    // The simulator prints every command it gets; nothing else is read from it.
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, &sim, [&sim] { sim.readAllStandardOutput(); });
    if (!openPort(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return {-1, -1};
    }
    const qint64 before = engine->received;
    if (!waitFor([&] { return engine->received > before; }, 10000))
        std::fprintf(stderr, "no report reached the engine\n");

    Capture err(STDERR_FILENO, dir + QStringLiteral("/err")), out(STDOUT_FILENO, dir + QStringLiteral("/out"));
    const qint64 start = engine->received;
    runFor(seconds * 1000);
    Figures f;
    f.err = err.end();
    f.out = out.end();
    *engineBytes = engine->received - start;
    closePort();
    sim.kill();
    sim.waitForFinished(5000);
    return f;
}

qint64 logBytes() {
    qint64 total = 0;
    QDirIterator it(QStringLiteral("Logs"), QDir::Files);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir; // the program's working folder: ./config, ./Logs
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("Logs")))
        return 2;
    QTemporaryDir streams;
    if (!streams.isValid())
        return 2;

    LocClient client;
    Loc_CoreLayor::registry().locClient = &client;
    client.global_para.app_name = QString::fromUtf8(kProduct);
    Engine engine;
    if (!engine.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 2;
    }

    bool ok = true;
    {
        s_twrView view;
        for (int k = 0; k < 4; ++k) {
            twr_Anch_t* a = view.m_twr_para.anch_para.value(k);
            a->is_Show = true;
            a->x = kAnchors[k][0];
            a->y = kAnchors[k][1];
            a->z = kAnchors[k][2];
        }
        third_connect_t& link = view.m_twr_para.base_para.third_connect;
        link.IP = QStringLiteral("127.0.0.1");
        link.port = engine.serverPort();
        link.is_auto_connect = true;
        view.showView();
        if (!waitFor([&] { return link.state; }, 10000)) {
            std::fprintf(stderr, "the view did not connect to the engine\n");
            return 2;
        }
        std::printf("%d s per case; goal: under %lld bytes of each stream\n", seconds, (long long)kGoalBytes);
        std::fflush(stdout);

        qint64 frames = 0;
        const Figures wrong = wrongFrames(seconds, streams.path(), &frames);
        ok &= report("wrong frames", wrong, QStringLiteral("(%1 frames sent)").arg(frames));

        arithmetic_t& arithmetic = view.m_twr_para.base_para.arithmetic;
        const uint8_t method = arithmetic.method;
        qint64 sent = 0;
        const Figures forward = forwarding(seconds, streams.path(), &engine, &sent);
        ok &= report("forwarding", forward, QStringLiteral("(%1 bytes to the engine)").arg(sent));

        arithmetic.method = Cfg_Arithmetic_NT_KALMAN;
        const Figures kalman = forwarding(seconds, streams.path(), &engine, &sent);
        ok &= report("forwarding, 3D Kalman", kalman, QStringLiteral("(%1 bytes to the engine)").arg(sent));
        arithmetic.method = method;

        view.log_create();
        const qint64 logsBefore = logBytes();
        const Figures logged = forwarding(seconds, streams.path(), &engine, &sent);
        ok &= report("forwarding, Data Export on", logged,
                     QStringLiteral("(%1 bytes to the engine, %2 bytes to ./Logs)").arg(sent).arg(logBytes() - logsBefore));
    }
    Loc_CoreLayor::registry().locClient = nullptr;
    std::printf("%s\n", ok ? "goals met" : "GOAL MISSED");
    return ok ? 0 : 1;
}
