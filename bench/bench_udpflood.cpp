// The UDP receive path under a local flood: a few sender threads send 64-byte datagrams to
// the UDP server on 127.0.0.1 as fast as they can, for a bounded time, while the Console
// shows what arrives (text display, then hex display). Measured per phase:
//  - the worst stall of the GUI event loop: the worst lateness of a 10 ms precise timer
//    (goal: under 100 ms), with the CPU time the GUI thread itself used over that interval
//    (a stall with little CPU of its own is the machine's scheduling, not the program's work);
//  - the resident memory: peak of the process, and its growth over the second half of the
//    phase, when a bounded program has reached its plateau (goal: under 32 MB);
//  - datagrams sent, handed on by the link, and dropped by the kernel.
//
// Plain program, loopback only, stops by itself. Run under a display (xvfb-run); an optional
// argument gives the seconds per phase (default 4). Exits 0 when every goal is met.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "Console.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"

namespace {

constexpr int kSenders = 4;
constexpr int kDatagramSize = 64;
constexpr int kTickMs = 10;
constexpr qint64 kStallGoalMs = 100;
constexpr qint64 kGrowthGoalKb = 32 * 1024;

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 when not found.
qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// CPU time used by the calling thread, in ms.
qint64 threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The program's debug lines are not part of the measurement.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct PhaseResult {
    qint64 worstStallMs = 0;
    qint64 worstStallCpuMs = 0;
    qint64 growthKb = 0;
    qint64 peakKb = 0;
};

PhaseResult flood(const char* name, Console* console, quint16 port, int seconds) {
    std::atomic<qint64> handed{0};
    QMetaObject::Connection c =
        QObject::connect(Loc_CoreLayor::locClient()->_networktool, &NetworkTool::ready_to_readData,
                         [&](const QString&, const QByteArray&) { ++handed; });

    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            if (fd < 0)
                return;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            char buf[kDatagramSize];
            std::fill(buf, buf + kDatagramSize, char('A' + s));
            qint64 n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                if (::sendto(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    kDatagramSize)
                    ++n;
            }
            sent += n;
            ::close(fd);
        });
    }

    // The event loop's responsiveness: how late a 10 ms timer fires.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0, worstCpu = 0, over = 0, lastCpu = threadCpuMs();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 cpu = threadCpuMs();
        if (now - last - kTickMs > worst) {
            worst = now - last - kTickMs;
            worstCpu = cpu - lastCpu;
        }
        over += now - last - kTickMs >= kStallGoalMs;
        last = now;
        lastCpu = cpu;
    });
    tick.start(kTickMs);

    qint64 rssHalf = 0;
    QTimer::singleShot(seconds * 500, [&] { rssHalf = statusKb("VmRSS"); });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 rssEnd = statusKb("VmRSS");
    tick.stop();
    stop = true;
    for (std::thread& t : senders)
        t.join();
    // Let the rest of the socket's backlog through before counting.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(c);
    if (console)
        console->findChild<QPushButton*>(QStringLiteral("pushButton_clear"))->click();

    PhaseResult r;
    r.worstStallMs = worst;
    r.worstStallCpuMs = worstCpu;
    r.growthKb = rssEnd - rssHalf;
    r.peakKb = statusKb("VmHWM");
    const double s = double(seconds);
    std::printf("%-14s sent %9.0f/s  handed on %9.0f/s  dropped by the kernel %5.1f %%\n", name,
                sent.load() / s, handed.load() / s,
                sent.load() ? 100.0 * double(sent.load() - handed.load()) / double(sent.load()) : 0.0);
    std::printf(
        "%-14s worst stall %lld ms (GUI thread CPU over that interval %lld ms), %lld stalls over %lld ms\n",
        "", (long long)r.worstStallMs, (long long)r.worstStallCpuMs, (long long)over,
        (long long)kStallGoalMs);
    std::printf("%-14s RSS %lld kB at half, %lld kB at end (growth %+lld kB), peak %lld kB\n", "",
                (long long)rssHalf, (long long)rssEnd, (long long)r.growthKb, (long long)r.peakKb);
    return r;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    QTemporaryDir dir; // the service object reads and writes ./config
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 2;
    qInstallMessageHandler(quiet);

    LocClient client;
    Loc_CoreLayor::registry().locClient = &client;
    client._networktool->openNetworkPort(0);
    const quint16 port = client._networktool->localPort();
    if (port == 0) {
        std::fprintf(stderr, "cannot open the UDP server\n");
        return 2;
    }
    std::printf("%d sender threads, %d-byte datagrams, %d s per phase; goals: worst stall < %lld ms, "
                "RSS growth over the second half < %lld kB\n",
                kSenders, kDatagramSize, seconds, (long long)kStallGoalMs, (long long)kGrowthGoalKb);
    std::printf("RSS before the flood: %lld kB\n", (long long)statusKb("VmRSS"));
    bool ok = true;
    const auto judge = [&ok](const PhaseResult& r) {
        ok &= r.worstStallMs < kStallGoalMs && r.growthKb < kGrowthGoalKb;
    };

    // The link alone, with a receiver that only counts.
    judge(flood("link alone", nullptr, port, seconds));

    // The Console shown, as the user watches the flood.
    Console console;
    Loc_CoreLayor::registry().console = &console;
    console.Console_openView(false);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (bool hex : {false, true}) {
        auto* box = console.findChild<QCheckBox*>(QStringLiteral("checkBox_showHex"));
        if (box->isChecked() != hex)
            box->click();
        judge(flood(hex ? "console, hex" : "console, text", &console, port, seconds));
    }
    client._networktool->openNetworkPort(0);
    Loc_CoreLayor::registry().console = nullptr;
    Loc_CoreLayor::registry().locClient = nullptr;
    std::printf("%s\n", ok ? "goals met" : "GOAL MISSED");
    return ok ? 0 : 1;
}
