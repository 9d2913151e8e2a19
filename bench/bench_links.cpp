// Throughput of the two receive links, as a ratio to the 460800-baud wire rate
// (46,080 bytes/s at 10 bits per byte):
//  - serial: bytes written into a pseudo-terminal until SerialTool's ready_to_readData
//    has handed every one of them on;
//  - UDP: datagrams sent to NetworkTool on 127.0.0.1 until ready_to_readData has handed
//    every one on, with the sender holding back so that no datagram is dropped.
// Every run checks that nothing was lost or reordered. Plain main; prints one line per case.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "NetworkTool.h"
#include "SerialTool.h"

namespace {

constexpr double kWireBytesPerSecond = 460800.0 / 10.0;

QByteArray pattern(qint64 size) {
    QByteArray data(int(size), 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + (i >> 8)) & 0xFF);
    return data;
}

void report(const char* name, qint64 bytes, qint64 nsecs, bool intact) {
    const double rate = double(bytes) / (double(nsecs) / 1e9);
    std::printf("%-34s %10lld bytes %9.1f ms %12.0f bytes/s  %7.1fx wire  %s\n", name, (long long)bytes,
                nsecs / 1e6, rate, rate / kWireBytesPerSecond, intact ? "intact" : "LOST OR CHANGED");
}

bool benchSerial(qint64 total, int writeChunk) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return false;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);

    SerialTool tool;
    tool.addPortName(QString::fromLocal8Bit(name));
    tool.connectSerialPort(QString::fromLocal8Bit(name));
    if (tool.connectionState() != Connected) {
        std::fprintf(stderr, "cannot open %s\n", name);
        return false;
    }
    const QByteArray data = pattern(total);
    QByteArray received;
    received.reserve(int(total));
    QObject::connect(&tool, &SerialTool::ready_to_readData, [&](const QByteArray& chunk) { received += chunk; });

    QElapsedTimer timer;
    timer.start();
    // The device side writes from its own thread; a full pty blocks it, so nothing is dropped.
    std::thread writer([&] {
        qint64 done = 0;
        while (done < total) {
            const ssize_t n = ::write(master, data.constData() + done, size_t(qMin<qint64>(writeChunk, total - done)));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
        }
    });
    while (received.size() < total && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const qint64 ns = timer.nsecsElapsed();
    writer.join();
    tool.closeSerialPort();
    ::close(master);
    ::close(slave);
    char label[64];
    std::snprintf(label, sizeof label, "serial, %d-byte writes", writeChunk);
    const bool intact = received == data;
    report(label, received.size(), ns, intact);
    return intact;
}

bool benchUdp(int datagrams, int size) {
    NetworkTool tool;
    tool.openNetworkPort(0);
    const quint16 port = tool.localPort();
    if (tool.connectionState() != Connected || port == 0) {
        std::fprintf(stderr, "cannot open the UDP server\n");
        return false;
    }
    std::atomic<int> delivered{0};
    bool inOrder = true;
    qint64 bytes = 0;
    QObject::connect(&tool, &NetworkTool::ready_to_readData, [&](const QString&, const QByteArray& d) {
        int seq = -1;
        if (d.size() == size)
            std::memcpy(&seq, d.constData(), sizeof seq);
        if (seq != delivered.load())
            inOrder = false;
        bytes += d.size();
        delivered.fetch_add(1);
    });

    // At most this many datagrams in flight: well inside the socket's receive buffer,
    // counting the kernel's bookkeeping of about 1 KB per datagram.
    const int window = qMax(8, 96 * 1024 / (size + 1024));
    std::atomic<bool> stop{false};
    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] {
        QUdpSocket out;
        QByteArray d = pattern(size);
        const QHostAddress to(QHostAddress::LocalHost);
        for (int i = 0; i < datagrams; ++i) {
            while (i - delivered.load() >= window && !stop.load())
                std::this_thread::yield();
            if (stop.load())
                return;
            std::memcpy(d.data(), &i, sizeof i);
            out.writeDatagram(d, to, port);
        }
    });
    while (delivered.load() < datagrams && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const qint64 ns = timer.nsecsElapsed();
    stop = true;
    sender.join();
    tool.openNetworkPort(0);
    char label[64];
    std::snprintf(label, sizeof label, "udp, %d-byte datagrams", size);
    const bool intact = inOrder && delivered.load() == datagrams && bytes == qint64(datagrams) * size;
    report(label, bytes, ns, intact);
    return intact;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::printf("wire rate: 460800 baud = %.0f bytes/s; goal: 20x\n", kWireBytesPerSecond);
    bool ok = true;
    ok &= benchSerial(64LL << 20, 4096);
    ok &= benchSerial(8LL << 20, 64);
    ok &= benchUdp(200000, 1024);
    ok &= benchUdp(200000, 64);
    return ok ? 0 : 1;
}
