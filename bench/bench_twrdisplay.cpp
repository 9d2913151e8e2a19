// The TWR product view's display on the GUI thread, the way a busy site feeds it: 16 anchors,
// 64 tags on circular paths, every map switch on (range circles included), the waveform
// following one tag, position logging on, the map page shown. Position frames (type 1, 160-byte
// payload) go in as bytes through the view's serial path (cutting, frame log, routing) and each
// frame's solved record into the display step (curves, position log, table, map items, range
// circles).
//
// Measured, with track rings of the default length (10):
//  - throughput: frames per second through that path, as a ratio to the frame rate of a
//    460800-baud link (goal: at least 10x);
//  - latency: while frames arrive at the link's rate, read every 10 ms, the lateness of a 5 ms
//    precise timer (goals: worst under 50 ms, 99th percentile under 16 ms) and the frames the
//    map paints per second (goal: at least 30), with the map still, dragged by hand (4 pixels
//    each 16 ms, the view's scroll bars moved as a hand drag moves them) and zoomed by the wheel
//    (10 notches a second over the map's centre, five in and five out in turn); then still again
//    with the range circles off (shown).
// With track rings of 1000:
//  - latency and painted frames still, dragged and zoomed as above, judged by the same goals;
//  - memory: resident size after an hour of streaming at the link's rate (time compressed: the
//    frames of an hour as fast as the view takes them), and its growth over the second half of
//    that hour (goal: bounded, growth under 16 MB).
//
// The position decoder, range filter and solver are not part of this path yet: the records come
// precomputed (true positions, exact ranges).
//
// Plain program, stops by itself. Run under a display (xvfb-run), pinned to two cores for the
// figures that count (taskset -c 4,5). Arguments: [--long] [--ratio R] [seconds] [hours]: the
// seconds of each latency phase (default 10; --long makes it 600, the ten-minute run), the hours
// of streaming (default 1), and the device pixel ratio of the screen the map is shown on (as a
// high-density screen has it; default the display's own, QT_SCALE_FACTOR as set). The same
// goals hold at any ratio. A run at ratio 2 wants a screen large enough for the window at that
// ratio, as a high-density screen is (the window is 1426 x 873 logical pixels, 2852 x 1746
// device pixels; on a smaller screen it would hang off the edge):
//   xvfb-run -a -s "-screen 0 3200x2000x24 +extension GLX -noreset" bench_twrdisplay --ratio 2
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "GuiLateness.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "s_twrView.h"

namespace {

constexpr int kAnchors = 16;
constexpr int kTags = 64;
constexpr int kTrack = 1000;
constexpr int kDefaultTrack = 10;
constexpr int kBaud = 460800;
constexpr double kRatioGoal = 10.0;
constexpr qint64 kGrowthGoalKb = 16 * 1024;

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

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The view with the records of its frames: a frame's payload starts with the number of its
// record, which goes to the display step.
class BenchView : public s_twrView {
public:
    std::vector<hd_twrpara_t> records;
    long long shown = 0;

protected:
    void analysFrame(const CommunicationData_t& data, const QString&) override {
        uint32_t index = 0;
        std::memcpy(&index, data.buf + FRAME_PAYLOAD_OFFSET, sizeof index);
        twr_processPositionData(0, QString(), records[index % records.size()]);
        ++shown;
    }
};

struct Pt {
    double x, y;
};

Pt anchorAt(int k) {
    return {10.0 * (k % 4), 10.0 * (k / 4)};
}

// One lap of every tag: step i of tag n.
hd_twrpara_t recordOf(int n, int i) {
    const double a = 0.05 * i + 0.37 * n;
    const double r = 2 + 0.2 * n;
    const Pt p{15 + r * std::cos(a), 15 + r * std::sin(a)};
    hd_twrpara_t hd;
    hd.hw.tagid = uint16_t(n + 1);
    hd.hw.seq = uint16_t(i);
    hd.hw.timer = uint32_t(i * 100);
    hd.hw.mask = 0xFFFF;
    for (int k = 0; k < kAnchors; ++k) {
        const Pt q = anchorAt(k);
        const int mm = int(std::lround(std::hypot(p.x - q.x, p.y - q.y) * 1000));
        hd.hw.range[k] = mm;
        hd.sw.kalmanrange[k] = mm;
    }
    hd.hw.battery_val = 3.8f;
    hd.sw.Coord_valid = true;
    hd.sw.pos_loc = {p.x, p.y, 1.0};
    return hd;
}

// The frames of one lap, interleaved by tag; frame f carries record f.
QByteArray lapBytes(std::vector<hd_twrpara_t>& records, int steps, int* frameSize) {
    QByteArray bytes;
    for (int i = 0; i < steps; ++i)
        for (int n = 0; n < kTags; ++n) {
            const uint32_t index = uint32_t(records.size());
            records.push_back(recordOf(n, i));
            QByteArray payload(160, '\0');
            std::memcpy(payload.data(), &index, sizeof index);
            const QByteArray frame = devsim::deviceFrame(Cmd_Type_uwb_position, 0x1000 + n, payload);
            *frameSize = frame.size();
            bytes += frame;
        }
    return bytes;
}

struct Setup {
    QByteArray lap;
    double linkFps = 0;
    long long lapFrames = 0;
};

void feed(BenchView& view, const QByteArray& bytes, int chunk) {
    for (int at = 0; at < bytes.size(); at += chunk)
        view.serial_readData(bytes.mid(at, chunk));
}

// Anchors, switches and the waveform; then every tag's ring filled once, logging on as a user
// recording the site would.
Setup setUp(BenchView& view, int track) {
    for (int k = 0; k < kAnchors; ++k) {
        twr_Anch_t* a = view.m_twr_para.anch_para.value(k);
        a->is_Show = true;
        a->x = anchorAt(k).x;
        a->y = anchorAt(k).y;
    }
    view.m_show_anchIcon = view.m_show_anchName = view.m_show_tagName = view.m_show_anchDist = true;
    view.m_track_show = true;
    view.m_track_num = track;
    view.m_coord_x = -2;
    view.m_coord_y = -2;
    view.m_coord_width = 34;
    view.m_coord_height = 34;
    view.showView();
    view.resize(1426, 873);
    // The waveform page follows tag 1.
    view.findChild<QSpinBox*>(QStringLiteral("spinBox_4"))->setValue(1);
    view.on_pushButton_lookwave_clicked();
    benchgui::settle(300);

    Setup setup;
    int frameSize = 0;
    setup.lap = lapBytes(view.records, 126, &frameSize); // one lap: 126 steps of 0.05 rad
    setup.linkFps = (kBaud / 10.0) / frameSize;
    setup.lapFrames = (long long)view.records.size();
    std::printf("\n%d anchors, %d tags, track rings of %d, %d-byte frames; the link carries %.1f frames/s; "
                "the map's screen at device pixel ratio %g\n",
                kAnchors, kTags, track, frameSize, setup.linkFps, view.devicePixelRatioF());
    view.log_create();
    const int laps = (track + 125) / 126;
    for (int l = 0; l < laps; ++l)
        feed(view, setup.lap, 4096);
    benchgui::settle(200);
    std::fflush(stdout);
    return setup;
}

bool throughput(BenchView& view, const Setup& setup) {
    const long long before = view.shown;
    QElapsedTimer t;
    t.start();
    for (int l = 0; l < 3; ++l) {
        feed(view, setup.lap, 4096);
        QCoreApplication::processEvents();
    }
    const double fps = (view.shown - before) / (t.nsecsElapsed() / 1e9);
    const double ratio = fps / setup.linkFps;
    std::printf("throughput: %.0f frames/s = %.1fx the link's frame rate (goal >= %.0fx)\n", fps, ratio,
                kRatioGoal);
    std::fflush(stdout);
    return ratio >= kRatioGoal;
}

// How the user moves the map during a phase.
enum class Motion { Still, Dragged, Zoomed };

// Moves the map as the user does while a phase runs. A drag moves the view's scroll bars by the
// mouse's travel, as QGraphicsView's hand drag does: 4 pixels each 16 ms along the sides of a
// square, 60 steps a side, so the map comes back every 4 s. The wheel turns over the map's
// centre 10 notches a second, five in and five out in turn. A late tick catches up with what the
// mouse did meanwhile, as the merged moves or the queued wheel events of a busy program would.
class MapMotion {
public:
    MapMotion(GraphicsView* map, Motion motion) : m_map(map), m_motion(motion) {
        if (motion == Motion::Still)
            return;
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { catchUp(); });
        m_clock.start();
        m_timer.start(motion == Motion::Dragged ? kDragMs : kNotchMs);
    }
    ~MapMotion() {
        m_timer.stop();
        // The next phase starts from the fitted map again.
        if (m_motion != Motion::Still)
            m_map->setVisibleRect(m_map->visibleRect());
    }

private:
    static constexpr int kDragMs = 16;
    static constexpr int kDragPixels = 4;
    static constexpr int kSideSteps = 60;
    static constexpr int kNotchMs = 100;

    void catchUp() {
        const long long due = m_clock.elapsed() / (m_motion == Motion::Dragged ? kDragMs : kNotchMs);
        if (m_motion == Motion::Dragged) {
            QPoint travel;
            for (; m_done < due; ++m_done) {
                static const QPoint sides[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                travel += sides[(m_done / kSideSteps) % 4] * kDragPixels;
            }
            QScrollBar* h = m_map->horizontalScrollBar();
            QScrollBar* v = m_map->verticalScrollBar();
            h->setValue(h->value() - travel.x());
            v->setValue(v->value() - travel.y());
            return;
        }
        QWidget* screen = m_map->viewport();
        const QPoint centre = screen->rect().center();
        for (; m_done < due; ++m_done) {
            const int delta = (m_done / 5) % 2 == 0 ? 120 : -120;
            QWheelEvent wheel(centre, screen->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(screen, &wheel);
        }
    }

    GraphicsView* m_map;
    Motion m_motion;
    QTimer m_timer;
    QElapsedTimer m_clock;
    long long m_done = 0;
};

// Frames at the link's rate: every 10 ms the bytes that the link carried since the start and
// that are not delivered yet (a late tick delivers more, as a serial port's buffer would), while
// the user holds the map still, drags it or zooms it, and the GUI thread's lateness and the
// map's painted frames are measured.
bool latency(BenchView& view, const Setup& setup, int seconds, bool judged, Motion motion, const char* what) {
    const int burstMs = 10;
    const QByteArray& lap = setup.lap;
    int at = 0;
    long long delivered = 0;
    QElapsedTimer clock;
    QTimer link;
    link.setTimerType(Qt::PreciseTimer);
    QObject::connect(&link, &QTimer::timeout, [&] {
        const long long due = (long long)(clock.nsecsElapsed() / 1e9 * (kBaud / 10.0));
        QByteArray chunk;
        while (delivered < due) {
            const int n = int(std::min<long long>(due - delivered, lap.size() - at));
            chunk += lap.mid(at, n);
            delivered += n;
            at = (at + n) % lap.size();
        }
        view.serial_readData(chunk);
    });
    auto* map = view.findChild<GraphicsView*>(QStringLiteral("graphicsView"));
    if (!map)
        return false;
    const long long before = view.shown;
    clock.start();
    link.start(burstMs);
    benchgui::PhaseResult r;
    {
        MapMotion moving(map, motion);
        r = benchgui::measure(seconds, map->viewport());
    }
    link.stop();
    const benchgui::Goals goals;
    const QByteArray label =
        QByteArray("tracks of ") + QByteArray::number(view.m_track_num) + ", " + what + QByteArray(" (") +
        QByteArray::number((view.shown - before) / r.seconds, 'f', 0) + " frames/s shown)";
    benchgui::print(label.constData(), r, judged ? &goals : nullptr);
    return !judged || r.meets(goals);
}

// The map still, dragged and zoomed, each judged.
bool stillDraggedZoomed(BenchView& view, const Setup& setup, int seconds) {
    bool ok = latency(view, setup, seconds, true, Motion::Still, "still");
    ok &= latency(view, setup, seconds, true, Motion::Dragged, "dragged");
    ok &= latency(view, setup, seconds, true, Motion::Zoomed, "zoomed");
    return ok;
}

// An hour of streaming, time compressed, logs off (their files grow by design).
bool memory(BenchView& view, const Setup& setup, double hours) {
    view.m_create_Log = false;
    const long long frames = (long long)(setup.linkFps * 3600 * hours);
    const long long laps = std::max(2LL, frames / setup.lapFrames);
    qint64 halfKb = 0;
    QElapsedTimer t;
    t.start();
    for (long long l = 0; l < laps; ++l) {
        feed(view, setup.lap, 4096);
        QCoreApplication::processEvents();
        if (l == laps / 2)
            halfKb = statusKb("VmRSS");
    }
    const qint64 endKb = statusKb("VmRSS");
    const qint64 growth = endKb - halfKb;
    std::printf("memory: %lld frames (%.2f h at the link's rate) in %.0f s; resident %lld kB at the end, "
                "growth over the second half %lld kB (goal < %lld kB); peak %lld kB\n",
                laps * setup.lapFrames, laps * setup.lapFrames / setup.linkFps / 3600, t.elapsed() / 1000.0,
                (long long)endKb, (long long)growth, (long long)kGrowthGoalKb, (long long)statusKb("VmHWM"));
    std::fflush(stdout);
    return growth < kGrowthGoalKb;
}

} // namespace

int main(int argc, char* argv[]) {
    // The ratio is the screens' scale, which Qt reads once, before the application is made.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--ratio") == 0)
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int ratioAt = args.indexOf(QStringLiteral("--ratio"));
    if (ratioAt >= 0)
        args.erase(args.begin() + ratioAt, args.begin() + std::min<int>(ratioAt + 2, args.size()));
    int latencySeconds = 10;
    if (args.removeAll(QStringLiteral("--long")) > 0)
        latencySeconds = 600;
    if (args.size() > 0)
        latencySeconds = std::max(1, args[0].toInt());
    const double hours = args.size() > 1 ? std::max(0.01, args[1].toDouble()) : 1.0;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath(QStringLiteral("Logs")))
        return 2;
    qInstallMessageHandler(quiet);
    LocClient client;
    Loc_CoreLayor::registry().locClient = &client;

    bool ok = true;
    // Tracks of the default length: throughput and latency, judged.
    {
        BenchView view;
        const Setup setup = setUp(view, kDefaultTrack);
        ok &= throughput(view, setup);
        ok &= stillDraggedZoomed(view, setup, latencySeconds);
        // What the range circles cost: 1024 circles across the map, redrawn at every report.
        view.m_show_anchDist = false;
        latency(view, setup, std::min(latencySeconds, 10), false, Motion::Still, "still, range circles off");
    }
    // Tracks of 1000: latency, then an hour of streaming.
    {
        BenchView view;
        const Setup setup = setUp(view, kTrack);
        ok &= stillDraggedZoomed(view, setup, latencySeconds);
        ok &= memory(view, setup, hours);
    }
    std::printf("%s\n", ok ? "all goals met" : "a goal was missed");
    return ok ? 0 : 1;
}
