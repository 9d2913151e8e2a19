// What the UDP senders of one server session leave behind in the TWR product view: the UDP
// server is opened, 4096 new sender addresses (127.1.x.y, new ones every cycle) each send one
// datagram holding the start of a frame, which the view keeps in that sender's receive state,
// then the server is closed. Measured: the resident memory after each close, and its growth per
// cycle over the last half of the cycles (goal: under 256 kB a cycle, i.e. nothing of the
// senders kept).
//
// Plain program, loopback only; run under a display (xvfb-run). An optional argument gives the
// number of cycles (default 10). Exits 0 when the goal is met.
#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "NetworkTool.h"
#include "UdpProductRun.h"
#include "s_twrView.h"

namespace {

constexpr int kSenders = NetworkTool::MaxClients;
constexpr int kBatch = 64; // datagrams in flight at once, well within the socket's buffer
constexpr qint64 kGrowthGoalKb = 256;

using benchrun::rssKb;

// Sends one datagram from 127.1.<a>.<b> to the server.
bool sendFrom(quint32 source, quint16 port, const QByteArray& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to),
                             sizeof to) == bytes.size();
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    benchrun::UdpProductRun run;
    if (!run.isValid())
        return 2;
    NetworkTool* tool = run.client->_networktool;
    qint64 handed = 0;
    QObject::connect(tool, &NetworkTool::ready_to_readData,
                     [&](const QString&, const QByteArray&) { ++handed; });

    s_twrView view;
    view.showView();
    QCoreApplication::processEvents();
    // The start of a new-protocol frame: the view keeps it, waiting for the rest.
    const QByteArray start = QByteArray::fromHex("5aa5");

    std::printf("%d new senders a cycle, %d cycles\n", kSenders, cycles);
    const qint64 first = rssKb();
    std::printf("RSS before the first cycle: %lld kB\n", (long long)first);
    QList<qint64> after;
    for (int c = 0; c < cycles; ++c) {
        tool->openNetworkPort(0);
        const quint16 port = tool->localPort();
        if (port == 0)
            return 2;
        handed = 0;
        for (int i = 0; i < kSenders; ++i) {
            // A sender address not used before: 127.1.0.0 and up, 4096 more every cycle.
            const quint32 n = quint32(c) * kSenders + quint32(i);
            if (!sendFrom((127u << 24) | (1u << 16) | n, port, start))
                return 2;
            if ((i + 1) % kBatch == 0 || i + 1 == kSenders) {
                while (handed < i + 1)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
        }
        const int clients = tool->m_udp_client.size();
        tool->openNetworkPort(0); // closes
        QCoreApplication::processEvents();
        after << rssKb();
        std::printf("cycle %2d: %d clients, RSS after the close %lld kB (%+lld kB)\n", c + 1, clients,
                    (long long)after.last(), (long long)(after.last() - (c ? after[c - 1] : first)));
    }
    const int half = cycles / 2;
    const qint64 perCycle = (after.last() - after[half - 1]) / (cycles - half);
    std::printf("growth per cycle over the last %d cycles: %lld kB (goal < %lld kB)\n", cycles - half,
                (long long)perCycle, (long long)kGrowthGoalKb);
    const bool ok = perCycle < kGrowthGoalKb;
    std::printf("%s\n", ok ? "goal met" : "GOAL MISSED");
    return ok ? 0 : 1;
}
