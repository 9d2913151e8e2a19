// The GUI thread's share of showing a floor plan of 8192 x 8192 pixels: a map of the TWR view's
// size takes the plan as the views take one (TwrMapFields, the picture read on a thread of its
// own), while a 10 ms timer on the GUI thread notes the gaps between its ticks. Printed for each
// plan: the longest gap while the picture is read (what the machine's load alone does to the
// timer), the longest from when the reading hands the picture back until a second after the map
// was painted with it, with the longest paint of the map meanwhile; the same when the plan is
// taken again (read anew, the picture before let go); and the longest zoom step of the map with
// the plan on it (a wheel notch, drawn at once). Beside each longest gap, the most the GUI thread
// itself ran within one gap: on a busy machine the gaps hold the time other programs ran as well. The plans:
// a palette PNG, a 1-bit PNG, a PNG of 16-bit channels (at 8192 x 8192 past what a decoding may hold, and at
// 5600 x 5600 within it), an RGB PNG, an RGBA PNG with transparent parts and an 8-bit bitmap, each a drawing
// of walls and rooms.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_planshow
//                                  makes the plans in a temporary folder and measures each in a
//                                  process of its own
//   bench_planshow --make DIR      makes them in DIR
//   bench_planshow FILE            measures one
//
// Goal: no gap of 50 ms or more once the picture is read, taken again or zoomed. Plain program:
// prints the figures and exits 0 when every goal is met by the plans read, 1 when one is missed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../tests/common/PictureFiles.h"
#include "FramePacer.h"
#include "GraphicsView.h"
#include "GuiLateness.h"
#include "TwrMapFields.h"

namespace {

constexpr int kSide = 8192;
constexpr int kTickMs = 10;
constexpr double kGoalMs = 50;
constexpr int kNotRead = 3; // the exit code of a plan that is not read (refused, past the bounds)

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return !content.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Walls and rooms, some of them grey, on white (on nothing where `clear`).
QImage drawing(bool clear) {
    QImage plan(kSide, kSide, clear ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    plan.fill(clear ? Qt::transparent : Qt::white);
    QPainter painter(&plan);
    const int room = kSide / 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x * 7 + y * 3) % 5 == 0)
                painter.fillRect(x * room + 8, y * room + 8, room - 16, room - 16, QColor(208, 208, 208));
    painter.setPen(QPen(Qt::black, 12));
    for (int i = 0; i <= 16; ++i) {
        painter.drawLine(i * room, 0, i * room, kSide);
        painter.drawLine(0, i * room, kSide, i * room);
    }
    painter.end();
    return plan;
}

struct Plan {
    const char* name;
    const char* file;
};

const Plan kPlans[] = {
    {"palette PNG", "palette.png"},        {"1-bit PNG", "mono.png"}, {"16-bit PNG", "deep.png"},
    {"16-bit PNG 5600^2", "deep5600.png"}, {"RGB PNG", "rgb.png"},    {"RGBA PNG", "rgba.png"},
    {"8-bit BMP", "indexed.bmp"},
};

// The same picture with a colour table of 256: a bitmap of it is written at 8 bits a pixel (at 4
// with 16 colours or fewer).
QImage eightBits(QImage indexed) {
    const int used = indexed.colorCount();
    indexed.setColorCount(256);
    for (int i = used; i < 256; ++i)
        indexed.setColor(i, qRgb(i, i, i));
    return indexed;
}

bool makePlans(const QDir& dir) {
    using picturefiles::encoded;
    const QImage plan = drawing(false);
    const QImage indexed = plan.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    return writeFile(dir.filePath("palette.png"), encoded(indexed, "PNG")) &&
           writeFile(dir.filePath("mono.png"),
                     encoded(plan.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "PNG")) &&
           writeFile(dir.filePath("deep.png"), encoded(plan.convertToFormat(QImage::Format_RGBX64), "PNG")) &&
           writeFile(dir.filePath("deep5600.png"),
                     encoded(plan.copy(0, 0, 5600, 5600).convertToFormat(QImage::Format_RGBX64), "PNG")) &&
           writeFile(dir.filePath("rgb.png"), encoded(plan, "PNG")) &&
           writeFile(dir.filePath("rgba.png"), encoded(drawing(true), "PNG")) &&
           writeFile(dir.filePath("indexed.bmp"), encoded(eightBits(indexed), "BMP"));
}

// The gaps between the ticks of a 10 ms timer on the GUI thread, each with the time it ended.
class Gaps {
public:
    Gaps() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 ran = threadNs();
            m_gaps.push_back({now, now - m_last, ran - m_lastRan});
            m_last = now;
            m_lastRan = ran;
        });
        m_clock.start();
        m_last = 0;
        m_lastRan = threadNs();
        m_timer.start(kTickMs);
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // The longest gap that ended after `from` and by `to` (ns on this clock), and the most the GUI
    // thread ran within one gap there: what it did itself, whatever else the machine ran meanwhile.
    double longestMs(qint64 from, qint64 to) const { return longest(from, to, &Gap::length); }
    double longestRunMs(qint64 from, qint64 to) const { return longest(from, to, &Gap::ran); }

private:
    struct Gap {
        qint64 end;
        qint64 length;
        qint64 ran;
    };
    static qint64 threadNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    double longest(qint64 from, qint64 to, qint64 Gap::*what) const {
        qint64 most = 0;
        for (const Gap& g : m_gaps)
            if (g.end > from && g.end <= to)
                most = std::max(most, g.*what);
        return most / 1e6;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last;
    qint64 m_lastRan;
    std::vector<Gap> m_gaps;
};

// The map, noting how long its paints take and when it was first painted with a plan since armed.
class TimedMap : public GraphicsView {
public:
    void arm() {
        m_armed = true;
        paintedAt = -1;
        longestPaintMs = 0;
    }
    const Gaps* gaps = nullptr;
    qint64 paintedAt = -1;
    double longestPaintMs = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        QElapsedTimer paint;
        paint.start();
        GraphicsView::paintEvent(event);
        longestPaintMs = std::max(longestPaintMs, paint.nsecsElapsed() / 1e6);
        if (m_armed && !m_floorplan_pixmap.isNull()) {
            m_armed = false;
            paintedAt = gaps->now();
        }
    }

private:
    bool m_armed = false;
};

struct Reading {
    double readSeconds = 0;
    double whileReadMs = 0;
    double afterReadMs = 0;
    double afterRanMs = 0;
    double paintMs = 0;
    bool read = false;
};

// Takes the plan at `path` into the map and runs until a second after the map was painted with it.
Reading takePlan(TwrMapFields& fields, TimedMap* map, const s_twr_para_t& para, const Gaps& gaps) {
    Reading r;
    qint64 readAt = -1;
    const qint64 start = gaps.now();
    map->arm();
    fields.takeFloorPlan(para, map, [&](regularfile::PictureStatus status) {
        readAt = gaps.now();
        r.read = status == regularfile::PictureStatus::Ok;
    });
    while (readAt < 0 || (r.read && map->paintedAt < 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    benchgui::settle(1000);
    // What the GUI thread does with the picture ends at the callback: the gap it falls in ends after.
    r.readSeconds = (readAt - start) / 1e9;
    r.whileReadMs = gaps.longestMs(start, readAt);
    r.afterReadMs = gaps.longestMs(readAt, gaps.now());
    r.afterRanMs = gaps.longestRunMs(readAt, gaps.now());
    r.paintMs = map->longestPaintMs;
    return r;
}

int measureOne(const QString& path) {
    qInstallMessageHandler(quiet);
    QGraphicsScene scene;
    scene.setSceneRect(GraphicsView::panBounds());
    TimedMap map;
    map.setScene(&scene);
    map.resize(1406, 624);
    map.show();
    while (!map.windowHandle() || !map.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    map.centerRect(QRectF(-1, -1, 20, 10));
    Gaps gaps;
    map.gaps = &gaps;
    s_twr_para_t para;
    para.map.path = path;
    para.map.X_scale = para.map.Y_scale = QImageReader(path).size().width() / 20.0; // the plan 20 m across
    TwrMapFields fields;
    benchgui::settle(200);
    const Reading first = takePlan(fields, &map, para, gaps);
    if (!first.read) {
        std::printf("not read\n");
        return kNotRead;
    }
    const Reading again = takePlan(fields, &map, para, gaps);
    // Zoom steps draw the map's background, the plan in it, anew and at once.
    if (FramePacer* pacer = FramePacer::of(&map))
        map.removeEventFilter(pacer);
    double zoomMs = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer step;
        step.start();
        benchgui::wheelAtCentre(map.viewport(), i % 2 ? -120 : 120);
        map.viewport()->repaint();
        zoomMs = std::max(zoomMs, step.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    const bool met = first.afterReadMs < kGoalMs && again.afterReadMs < kGoalMs && zoomMs < kGoalMs;
    std::printf(
        "read %5.2f s; longest GUI gap while read %6.1f ms, after %7.1f ms (GUI ran %6.1f, paint %5.1f); "
        "taken again %7.1f ms (GUI ran %6.1f, paint %5.1f; while read %6.1f); zoom step %5.1f ms%s\n",
        first.readSeconds, first.whileReadMs, first.afterReadMs, first.afterRanMs, first.paintMs,
        again.afterReadMs, again.afterRanMs, again.paintMs, again.whileReadMs, zoomMs,
        met ? "" : "  GOAL MISSED");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--make"))
        return makePlans(QDir(args.at(1))) ? 0 : 2;
    if (args.size() == 1)
        return measureOne(args.at(0));
    QTemporaryDir dir;
    if (!dir.isValid() || !makePlans(QDir(dir.path())))
        return 2;
    bool ok = true;
    for (const Plan& p : kPlans) {
        std::printf("%-12s %10lld bytes  ", p.name, QFileInfo(QDir(dir.path()).filePath(p.file)).size());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            const QByteArray file = QDir(dir.path()).filePath(p.file).toLocal8Bit();
            execl("/proc/self/exe", "bench_planshow", file.constData(), nullptr);
            _exit(2);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            (WEXITSTATUS(status) > 1 && WEXITSTATUS(status) != kNotRead))
            return 2;
        ok = ok && WEXITSTATUS(status) != 1;
    }
    return ok ? 0 : 1;
}
