// The distance map of the ZARA product view (the DEO view draws the same map) on the GUI
// thread, the way a busy device feeds it: a report with 20 peers every 10 ms, every peer's
// distance changing at each report, the map page shown. The reports go in as bytes through the
// view's serial path (cutting, frame log, routing) and each one into the table and the map (one
// circle and one name per peer).
//
// Measured while the reports stream: the lateness of a 5 ms precise timer (goal: worst under
// 50 ms; the 99th percentile is shown) and the frames the map paints per second (goal: no more
// than the screen shows, its refresh rate).
//
// Plain program, stops by itself. Run under a display (xvfb-run), pinned to two cores for the
// figures that count (taskset -c 4,5). Arguments: [--long] [seconds]: the seconds of streaming
// (default 10; --long makes it 600, the ten-minute run).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "GuiLateness.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "ZaraSim.h"
#include "s_zaraView.h"

namespace {

constexpr int kPeers = 20;
constexpr int kReportMs = 10;
constexpr int kCycle = 500; // reports before the distances repeat

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One cycle of reports: peer i at 1 + 0.4 i metres, swinging by up to 0.5 m.
std::vector<QByteArray> reports() {
    devsim::ZaraDeviceRole device(1);
    std::vector<QByteArray> frames;
    for (int r = 0; r < kCycle; ++r) {
        QVector<devsim::ZaraPeer> peers;
        for (int i = 0; i < kPeers; ++i) {
            const double m = 1.0 + 0.4 * i + 0.5 * std::sin(2 * M_PI * r / kCycle * (1 + i % 3) + i);
            peers.append({uint32_t(100 + i), uint16_t(std::lround(m * 100)), uint8_t(i % 3), uint8_t(i % 2)});
        }
        device.setPeers(peers);
        frames.push_back(devsim::deviceFrame(Cmd_Type_zara_position, 0x0102030405060708ull,
                                             devsim::zaraPositionPayload(device.positionRecord())));
    }
    return frames;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int seconds = 10;
    if (args.removeAll(QStringLiteral("--long")) > 0)
        seconds = 600;
    if (!args.isEmpty())
        seconds = std::max(1, args[0].toInt());
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("Logs")))
        return 2;
    qInstallMessageHandler(quiet);
    LocClient client;
    Loc_CoreLayor::registry().locClient = &client;

    s_zaraView view;
    view.showView();
    view.resize(1186, 841);
    auto* map = view.findChild<GraphicsView*>(QStringLiteral("graphicsView"));
    if (!map)
        return 2;
    const std::vector<QByteArray> frames = reports();
    view.serial_readData(frames[0]);
    benchgui::settle(300);

    // Every 10 ms the reports due since the start, as a serial port's buffer would hold them.
    size_t next = 0;
    long long sent = 0;
    QElapsedTimer clock;
    QTimer link;
    link.setTimerType(Qt::PreciseTimer);
    QObject::connect(&link, &QTimer::timeout, [&] {
        const long long due = clock.elapsed() / kReportMs;
        QByteArray bytes;
        for (; sent < due; ++sent) {
            bytes += frames[next];
            next = (next + 1) % frames.size();
        }
        view.serial_readData(bytes);
    });
    const double screenHz = map->screen() ? map->screen()->refreshRate() : 60.0;
    std::printf("\n%d peers, a report every %d ms; the screen shows %.0f frames/s\n", kPeers, kReportMs, screenHz);
    clock.start();
    link.start(kReportMs);
    const benchgui::PhaseResult r = benchgui::measure(seconds, map->viewport());
    link.stop();
    benchgui::Goals goals;
    goals.p99Ms = 0;
    goals.minFps = 0;
    goals.maxFps = screenHz * 1.05;
    const QByteArray what = "latency (" + QByteArray::number(sent / r.seconds, 'f', 0) + " reports/s)";
    benchgui::print(what.constData(), r, &goals);
    const bool ok = r.meets(goals);
    std::printf("%s\n", ok ? "all goals met" : "a goal was missed");
    return ok ? 0 : 1;
}
