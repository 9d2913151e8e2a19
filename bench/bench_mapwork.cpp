// The work of the live map, in steps that are the same on every run: a map of the TWR view's
// size with 16 anchors and 64 tags on circular paths (dots, tracks, a range circle from every
// anchor to every tag, the grid on), stepped a fixed number of times per phase, each step moving
// every tag and repainting the map at once. The same steps do the same work on any machine, so
// under callgrind the instructions of two builds compare exactly, where the timed benchmark
// (bench_twrdisplay) varies from run to run by more than a small change costs:
//   xvfb-run -a -s "-screen 0 3200x2000x24" valgrind --tool=callgrind --toggle-collect='*runPhase*'
//       bench_mapwork PHASE TRACK [STEPS]
// PHASE is still, dragged or zoomed (as the timed benchmark's phases: still, dragged by 4 pixels a
// step, zoomed a notch in and out in turn), TRACK the segments of each tag's track (10 or 1000).
// The device pixel ratio is the screen's (QT_SCALE_FACTOR).
#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FramePacer.h"
#include "GraphicsView.h"
#include "GuiLateness.h"
#include "ViewItems.h"

namespace {

constexpr int kAnchors = 16;
constexpr int kTags = 64;

struct Map {
    QGraphicsScene scene;
    GraphicsView view;
    std::vector<QGraphicsEllipseItem*> dots;
    std::vector<histTrack_t> tracks;
    std::vector<QList<QGraphicsEllipseItem*>> circles; // per anchor, one per tag
    std::vector<QPointF> anchors;
    int track = 10;
    int step = 0;

    explicit Map(int track) : tracks(kTags), circles(kAnchors), track(track) {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        scene.setSceneRect(GraphicsView::panBounds());
        view.setScene(&scene);
        view.resize(1406, 624);
        view.m_grid_show = true;
        for (int a = 0; a < kAnchors; ++a) {
            anchors.emplace_back(20.0 * (a % 4), 12.0 * (a / 4));
            for (int t = 0; t < kTags; ++t)
                circles[size_t(a)].append(nullptr);
        }
        for (int t = 0; t < kTags; ++t) {
            dots.push_back(viewitems::makeDot(&scene, QColor::fromHsv(t * 5, 220, 200), true));
            viewitems::makeTrackRing(&scene, tracks[size_t(t)], track, QColor::fromHsv(t * 5, 220, 200));
        }
    }
    // Every tag one step further on its circle, its track and its ranges with it.
    void advance() {
        ++step;
        for (int t = 0; t < kTags; ++t) {
            const double angle = 0.02 * step + 0.1 * t;
            const QPointF p(30 + (8 + t % 16) * std::cos(angle), 18 + (5 + t % 8) * std::sin(angle));
            dots[size_t(t)]->setPos(p);
            viewitems::advanceTrack(tracks[size_t(t)], p.x(), p.y(), 0, track, true);
            for (int a = 0; a < kAnchors; ++a)
                viewitems::updateRangeCircleAt(&scene, circles[size_t(a)], t,
                                               QLineF(anchors[size_t(a)], p).length(), anchors[size_t(a)],
                                               true);
        }
    }
};

// The steps counted: every one moves the tags, moves the map as the phase does and repaints it.
__attribute__((noinline)) void runPhase(Map& map, const char* phase, int steps) {
    for (int i = 0; i < steps; ++i) {
        map.advance();
        if (phase[0] == 'd') {
            QScrollBar* bar = map.view.horizontalScrollBar();
            bar->setValue(bar->value() + ((i / 20) % 2 == 0 ? 4 : -4));
        } else if (phase[0] == 'z') {
            benchgui::wheelAtCentre(map.view.viewport(), i % 10 < 5 ? 120 : -120);
        }
        map.view.viewport()->repaint();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_mapwork still|dragged|zoomed TRACK [STEPS]\n");
        return 2;
    }
    const int track = std::atoi(argv[2]);
    const int steps = argc > 3 ? std::atoi(argv[3]) : 40;
    Map map(track);
    map.view.show();
    // Painted only once the window is on the screen.
    while (!map.view.windowHandle() || !map.view.windowHandle()->isExposed())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    // Every step repaints at once: the window's pacer would hold back a repaint that comes within
    // a frame of the last or while a zoom step's picture is drawn ahead, by the clock, and the
    // repaints counted would vary from run to run.
    if (FramePacer* pacer = FramePacer::of(&map.view))
        map.view.removeEventFilter(pacer);
    map.view.setVisibleRect(QRectF(0, 0, 60, 36));
    // Tracks filled and the pictures drawn once before the steps that count.
    for (int i = 0; i < track + 5; ++i)
        map.advance();
    map.view.viewport()->repaint();
    app.processEvents();
    runPhase(map, argv[1], steps);
    std::printf("%s, tracks of %d, %d steps at device pixel ratio %.2f\n", argv[1], track, steps,
                map.view.viewport()->devicePixelRatioF());
    return 0;
}
