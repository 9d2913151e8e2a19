// Start-up time of the real program: how long from starting the binary until its first
// window is on screen, with fresh settings (the product selection window) and with a
// remembered product (that product's view opens at once), for one product of each view.
//
// The program runs as it is, on an Xvfb server of its own started by this benchmark, in a
// temporary working directory. The benchmark watches the X server, not the program: it waits
// for the first top-level window larger than the splash screen to be mapped ("mapped"), then
// for that window to be drawn: the screen's background is a colour the program never shows,
// and a new window shows what was under it until the program paints it ("painted").
//
// Usage: bench_startup [runs per case, default 7] [program, default uwbassistant beside this one]
// Pin it to two cores with taskset; the X server and the program inherit the pinning.
// Plain program: prints the figures and exits 0 when every goal is met, 1 otherwise.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sched.h>
#include <xcb/xcb.h>

namespace {

// The splash screen is at most this large; every other window the program shows is larger.
constexpr int kSplashWidth = 316;
constexpr int kSplashHeight = 112;
constexpr int kTimeoutMs = 30000;
constexpr uint32_t kBackground = 0xff00ff; // magenta

// A child process that ends with the benchmark, however the benchmark ends.
class ChildProcess : public QProcess {
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

struct XServer {
    ChildProcess process;
    QString display;

    bool start() {
        for (int n = 70; n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("1600x1000x24"), QStringLiteral("+extension"),
                                                   QStringLiteral("GLX"), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
            if (!process.waitForStarted(5000))
                return false;
            // Ready once it takes connections (set-up, not measured).
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && process.state() == QProcess::Running) {
                xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
                const bool ok = !xcb_connection_has_error(c);
                xcb_disconnect(c);
                if (ok)
                    return true;
                QThread::msleep(20);
            }
            process.kill();
            process.waitForFinished();
            // The display was taken after all: try the next.
        }
        return false;
    }

    ~XServer() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
};

// A client of the X server that sees every top-level window being mapped.
class Watcher {
public:
    explicit Watcher(const QString& display) {
        m_conn = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        // A background colour no window of the program shows.
        const uint32_t background = kBackground;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_BACK_PIXEL, &background);
        xcb_clear_area(m_conn, 0, m_root, 0, 0, 0, 0);
        xcb_flush(m_conn);
    }
    ~Watcher() { xcb_disconnect(m_conn); }
    bool ok() const { return !xcb_connection_has_error(m_conn) && m_root != 0; }

    // Waits for the map of a window larger than the splash screen; 0 on time-out.
    xcb_window_t waitForMainWindow(const QElapsedTimer& clock) {
        xcb_window_t found = 0;
        waitFor(clock, [&](xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_MAP_NOTIFY)
                return false;
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, map->window), nullptr), &std::free);
            if (!geometry || (geometry->width <= kSplashWidth && geometry->height <= kSplashHeight))
                return false;
            found = map->window;
            return true;
        });
        return found;
    }

    // Waits until the window is painted: rows across it at a quarter, half and three quarters of
    // its height no longer show the screen's background colour, which the program never uses
    // (a new window keeps what was on the screen under it until the program draws it).
    // Polls the screen every few milliseconds; false on time-out.
    bool waitForPainted(xcb_window_t window, const QElapsedTimer& clock) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr), &std::free);
        if (!g)
            return false;
        while (clock.elapsed() < kTimeoutMs) {
            bool painted = true;
            for (int quarter = 1; quarter <= 3 && painted; ++quarter) {
                const int16_t y = int16_t(g->y + g->height * quarter / 4);
                std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> row(
                    xcb_get_image_reply(m_conn,
                                        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, g->x, y, g->width,
                                                      1, ~0u),
                                        nullptr),
                    &std::free);
                if (!row)
                    return false;
                const uint8_t* data = xcb_get_image_data(row.get());
                const int length = xcb_get_image_data_length(row.get());
                for (int i = 0; i + 3 < length; i += 4) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, data + i, 4);
                    if ((pixel & 0xffffff) == kBackground) {
                        painted = false;
                        break;
                    }
                }
            }
            if (painted)
                return true;
            QThread::usleep(2000);
        }
        return false;
    }

private:
    template <typename Match> bool waitFor(const QElapsedTimer& clock, Match match) {
        pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(m_conn)) {
                const bool hit = match(ev);
                std::free(ev);
                if (hit)
                    return true;
            }
            const qint64 left = kTimeoutMs - clock.elapsed();
            if (left <= 0 || xcb_connection_has_error(m_conn))
                return false;
            poll(&fd, 1, int(left));
        }
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
};

struct Case {
    const char* label;
    const char* product; // remembered product (app_name), or null for fresh settings
};

struct Sample {
    double mappedMs = -1;
    double paintedMs = -1;
    double cpuMs = -1; // CPU time of the program (all its threads) when it was seen painted
};

// CPU time the process has run so far, summed over its threads, in ms; -1 when unknown.
double processCpuMs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble(); // time on a CPU, ns
    }
    return ns / 1e6;
}

// One start of the program in a fresh working directory.
Sample startOnce(const QString& program, const QString& display, const Case& c) {
    Sample s;
    QTemporaryDir dir;
    if (!dir.isValid())
        return s;
    if (c.product) {
        // The global settings file as the program writes it.
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QFile cfg(dir.filePath(QStringLiteral("config/global_Config.xml")));
        if (!cfg.open(QIODevice::WriteOnly))
            return s;
        cfg.write("<config>\n <global_cfg app_auto=\"1\" app_name=\"");
        cfg.write(c.product);
        cfg.write("\" adp_newVersion=\"1\" language=\"\"/>\n</config>\n");
    }

    Watcher watcher(display);
    if (!watcher.ok())
        return s;
    ChildProcess app;
    app.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app.setProcessEnvironment(env);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    app.start(program, QStringList());
    const xcb_window_t window = watcher.waitForMainWindow(clock);
    if (window) {
        s.mappedMs = clock.nsecsElapsed() / 1e6;
        if (watcher.waitForPainted(window, clock)) {
            s.paintedMs = clock.nsecsElapsed() / 1e6;
            s.cpuMs = processCpuMs(app.processId());
        }
    }
    app.kill();
    app.waitForFinished(10000);
    return s;
}

struct Stats {
    double median = -1, min = -1, max = -1;
};

Stats statsOf(std::vector<double> v) {
    Stats s;
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    return s;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + QStringLiteral("/uwbassistant");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(program));
        return 1;
    }
    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }

    const Case cases[] = {
        {"selection window (fresh settings)", nullptr},
        {"remembered: TWR module", "Dask模组:TWR应用"},
        {"remembered: AOA module", "Dask模组:AOA应用"},
        {"remembered: ZARA module", "Dask模组:ZARA应用"},
        {"remembered: TWR product", "TWR系列:Kestro系列(开发板)"},
        {"remembered: AOA product", "AOA系列:开发板(验证级产品)"},
        {"remembered: ZARA product", "ZARA系列:Dask系列"},
        {"remembered: DEO product", "DEO系列:Kestro系列(开发板)"},
    };

    // One start first, not counted: it brings the program and its libraries into the page cache.
    startOnce(program, x.display, cases[0]);

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : QThread::idealThreadCount();
    std::printf("start-up of %s, %d runs per case, on %d cores\n", qPrintable(program), runs, cores);
    std::printf("  ms from the start: median (min-max)    %-24s %-24s %-24s\n", "window mapped", "window painted",
                "program's CPU by then");
    bool met = true;
    for (const Case& c : cases) {
        std::vector<double> mapped, painted, cpu;
        // Interleaving would be fairer to a machine whose load changes, but each case's runs
        // together keep its spread readable; the load is the caller's to keep steady.
        for (int i = 0; i < runs; ++i) {
            const Sample s = startOnce(program, x.display, c);
            mapped.push_back(s.mappedMs);
            painted.push_back(s.paintedMs);
            cpu.push_back(s.cpuMs);
        }
        const Stats m = statsOf(mapped);
        const Stats p = statsOf(painted);
        const Stats u = statsOf(cpu);
        std::printf("  %-36s %8.0f (%5.0f-%5.0f)  %8.0f (%5.0f-%5.0f)  %8.0f (%5.0f-%5.0f)\n", c.label, m.median,
                    m.min, m.max, p.median, p.min, p.max, u.median, u.min, u.max);
        const double goal = c.product ? 600 : 400;
        if (p.median < 0 || p.median >= goal)
            met = false;
    }
    std::printf("  goals (painted, median): selection window < 400 ms, remembered product's view < 600 ms: %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
