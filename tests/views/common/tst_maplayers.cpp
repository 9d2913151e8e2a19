// The map's tracks and range circles are drawn by one layer item per scene from a kept picture
// (tracks) or straight into a picture (circles). What the map's screen shows must be what the
// items themselves would paint: no segment or circle left behind where one was, none missing
// where one is, after rings wrap, tracks are cleared, circles move, shrink, hide or go away, and
// after a zoom, and at any device pixel ratio of the screen (the suite runs this program at 1, 2
// and 1.5). The reference is what a plain painter draws for the items themselves, each with its
// own pen, line and rectangle, never through the layers; the screen is also the picture a render
// of the view makes afresh, pixel for pixel.
#include <QBackingStore>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>
#include <QtTest>

#include "GraphicsView.h"
#include "MapChecks.h"
#include "CircleLayer.h"
#include "DevicePixels.h"
#include "FramePacer.h"
#include "TrackLayer.h"
#include "ViewSupport.h"
#include "ViewItems.h"
#include "testsupport.h"

using namespace viewitems;

Q_DECLARE_METATYPE(QMargins)

namespace {

// The map's screen in device pixels, its pixel ratio left aside so that pictures compare by
// their pixels alone.
QImage devicePicture(QImage image) {
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

struct Map {
    QGraphicsScene scene;
    GraphicsView view;

    Map() {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        view.setScene(&scene);
        // The viewport fills the window, so the window's pixels on the screen are the map's. The
        // suite gives it an odd width and height where it runs at a ratio of 1.25, so that its
        // size is no whole number of device pixels.
        view.setFrameShape(QFrame::NoFrame);
        const QStringList size = qEnvironmentVariable("UWB_TEST_MAP_SIZE", "320x320").split('x');
        view.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    bool show() {
        view.show();
        if (!testsupport::waitExposed(&view))
            return false;
        view.setVisibleRect(QRectF(-1, -1, 12, 12));
        // The screen's device pixel ratio is the one the suite runs the program at.
        return !qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ||
               ratio() == qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    }
    // Device pixels per logical pixel of the map's screen.
    qreal ratio() const { return view.viewport()->devicePixelRatioF(); }
    // A blank picture of the viewport in device pixels, at its pixel ratio.
    QImage blank() const {
        QImage image(devicePixelSize(view.viewport()->size(), ratio()), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio());
        image.fill(view.viewport()->palette().color(view.viewport()->backgroundRole()));
        return image;
    }
    // A hand drag by `by` pixels: the view's scroll bars move as QGraphicsView's hand drag moves
    // them.
    void drag(const QPoint& by) {
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() - by.x());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - by.y());
    }
    // The moves of a drag and of a wheel held in and out, step by step: a long drag that takes
    // part of the map out of view, small ones that bring it back strip by strip, a jump farther
    // than the map is wide and back; notches in and out.
    void move(const QString& how, int step) {
        static const QPoint drags[] = {{150, 90}, {-4, -3}, {-5, 0}, {0, -4}, {400, -300}, {-400, 300}};
        if (how == "drag")
            drag(drags[step % 6]);
        else if (how == "wheel")
            mapchecks::turnWheel(&view, step % 6 < 3 ? 120 : -120);
    }
    // What the screen shows of the map now (repaints that are due may not have run yet).
    QImage screen() { return devicePicture(view.screen()->grabWindow(view.winId()).toImage()); }
    // The map drawn now into a picture of 24-bit pixels, as its screen draws it: the circle layer
    // cannot write such pixels and draws the circles into a picture of its own, laid over the map.
    QImage in24Bits() {
        QImage image(devicePixelSize(view.viewport()->size(), ratio()), QImage::Format_RGB888);
        image.setDevicePixelRatio(ratio());
        QPainter p(&image);
        view.viewport()->render(&p);
        p.end();
        return devicePicture(image);
    }
    // Where the checks look at the map: its screen, or else the map drawn in 24-bit pixels.
    bool looksIn24Bits = false;
    QImage shown() { return looksIn24Bits ? in24Bits() : screen(); }
    // The map drawn now into a picture, as its screen draws it (from the layers' kept pictures).
    QImage grabbed() { return devicePicture(view.viewport()->grab().toImage()); }
    // The view rendered afresh into a picture of the screen's pixels: the layers draw it anew,
    // every other item paints itself.
    QImage rendered() {
        QImage image = blank();
        QPainter p(&image);
        view.render(&p, QRectF(QPointF(0, 0), view.viewport()->size()), view.viewport()->rect());
        p.end();
        return devicePicture(image);
    }
    // What a plain painter draws for the items themselves, at the same place, zoom and pixel
    // ratio, in the scene's order; the items the layers draw where their layer lies, in the order
    // they were made, each as it would paint itself off its shelf.
    QImage items() {
        QImage image = blank();
        QPainter p(&image);
        p.setRenderHints(view.renderHints());
        const QStyleOptionGraphicsItem option;
        const QList<QGraphicsItem*> all = scene.items(Qt::AscendingOrder);
        auto paint = [&](QGraphicsItem* item, qreal opacity) {
            p.setWorldTransform(item->sceneTransform() * view.viewportTransform());
            p.setOpacity(opacity);
            item->paint(&p, &option, nullptr);
        };
        for (QGraphicsItem* item : all) {
            if (isLayerItem(item)) {
                for (QGraphicsItem* drawn : all) {
                    const bool ofThisLayer = dynamic_cast<TrackLayer*>(item)
                                                 ? dynamic_cast<TrackLineItem*>(drawn) != nullptr
                                                 : dynamic_cast<RangeCircleItem*>(drawn) != nullptr;
                    if (ofThisLayer && isLayerItem(drawn->parentItem()) &&
                        drawn->isVisibleTo(drawn->parentItem()) && drawn->opacity() > 0)
                        paint(drawn, drawn->opacity());
                }
            } else if (!isLayerItem(item->parentItem()) && item->isVisible() &&
                       !(item->flags() & QGraphicsItem::ItemHasNoContents) && item->effectiveOpacity() > 0) {
                paint(item, item->effectiveOpacity());
            }
        }
        p.end();
        return devicePicture(image);
    }
};

// Pixels of `colour` in `a` with none of it within `reach` pixels in `b`. The map's screen draws
// a circle on whole pixels by a walk of its own; the item's painting rounds its rectangle first,
// so the two outlines may lie a pixel apart here and there, never more. At the picture's edge
// the other pixel may lie just outside: the edge is not judged.
int strayPixels(const QImage& a, const QImage& b, QRgb colour, int reach = 2) {
    int stray = 0;
    for (int y = reach; y < a.height() - reach; ++y)
        for (int x = reach; x < a.width() - reach; ++x) {
            if ((a.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < b.width() && v < b.height() &&
                           (b.pixel(u, v) & 0xFFFFFF) == (colour & 0xFFFFFF);
                }
            stray += near ? 0 : 1;
        }
    return stray;
}

// How near the layers draw to the items' own painting. A track's stroke and a circle's outline
// lie within a pixel or two of the items' (a round cap a pixel longer or shorter here and there,
// an outline on the pixels beside): every pixel drawn in one picture and not in the other has one
// of its colour within two pixels in the other picture (for tracks, all but one in 500 of the
// pixels drawn: where the painter flattens a round cap into a polygon, a lone pixel of it may lie
// farther off). For tracks all but a fiftieth of the pixels drawn are the same, and the screen
// is, pixel for pixel, what a render of the view draws afresh.
enum class Near { Tracks, Circles };

// How the map's screen differs from the items' own painting: empty when it shows what they paint.
QString unlikeItems(Map& map, Near how) {
    const int reach = 2;
    const QImage shown = map.shown();
    const QImage painted = map.items();
    if (shown.size() != painted.size())
        return QStringLiteral("the screen is %1 x %2 pixels, the items' picture %3 x %4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(painted.width())
            .arg(painted.height());
    if (how == Near::Tracks) {
        const QImage fresh = map.rendered();
        int afresh = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                afresh += shown.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        if (afresh > 0)
            return QStringLiteral("%1 pixels of the screen differ from a picture drawn afresh").arg(afresh);
    }
    const QRgb background = map.blank().pixel(0, 0);
    // (A partly transparent item blends into the screen directly and through a layer's picture,
    // each rounding on its own way.)
    auto sameColour = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    };
    auto near = [&](const QImage& image, int x, int y, QRgb colour) {
        for (int v = std::max(0, y - reach); v <= std::min(image.height() - 1, y + reach); ++v)
            for (int u = std::max(0, x - reach); u <= std::min(image.width() - 1, x + reach); ++u)
                if (sameColour(image.pixel(u, v), colour))
                    return true;
        return false;
    };
    int stray = 0, differ = 0, drawn = 0;
    for (int y = reach; y < shown.height() - reach; ++y)
        for (int x = reach; x < shown.width() - reach; ++x) {
            drawn += painted.pixel(x, y) != background ? 1 : 0;
            if (shown.pixel(x, y) == painted.pixel(x, y))
                continue;
            ++differ;
            // Where two colours meet, each picture's strokes end a pixel apart on their own: one
            // colour for another only counts among the pixels that differ.
            if (painted.pixel(x, y) == background)
                stray += near(painted, x, y, shown.pixel(x, y)) ? 0 : 1;
            else if (shown.pixel(x, y) == background)
                stray += near(shown, x, y, painted.pixel(x, y)) ? 0 : 1;
        }
    if (stray > (how == Near::Tracks ? drawn / 500 : 0) || (how == Near::Tracks && differ > drawn / 50))
        return QStringLiteral(
                   "%1 pixels of %2 drawn differ from the items' painting, %3 with no pixel of their "
                   "colour within %4 in the other picture")
            .arg(differ)
            .arg(drawn)
            .arg(stray)
            .arg(reach);
    return QString();
}

// The map's screen comes to show what its items paint, once the repaints that are due have run.
#define VERIFY_SHOWS_ITEMS(map, how)                                                                         \
    do {                                                                                                     \
        QString unlike;                                                                                      \
        const bool shows =                                                                                   \
            QTest::qWaitFor([&] { return (unlike = unlikeItems(map, how)).isEmpty(); }, 5000);               \
        QVERIFY2(shows, qPrintable(unlike));                                                                 \
    } while (false)

int pixelsOf(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

QPointF pathPoint(int i) {
    return QPointF(5 + 3 * std::cos(0.4 * i), 5 + 3 * std::sin(0.4 * i));
}

} // namespace

class TestMapLayers : public QObject {
    Q_OBJECT
private slots:
    // The tracks as their rings fill, wrap, shrink and clear, and as the map moves under them: two
    // test functions, each redrawn and read back at every step.
    void tracksOnScreenAreTheItems_data() { trackRows(TrackRuns::Rings); }
    void tracksOnScreenAreTheItems() { tracksOnScreen(); }
    void tracksOnScreenAreTheItemsAsTheMapMoves_data() { trackRows(TrackRuns::MapMoves); }
    void tracksOnScreenAreTheItemsAsTheMapMoves() { tracksOnScreen(); }
    void tracksLookAsThePenDraws_data();
    void tracksLookAsThePenDraws();
    void circlesOnScreenAreTheItems_data();
    void circlesOnScreenAreTheItems();
    void layersSeeEveryChange_data();
    void layersSeeEveryChange();
    void dotAndNameOverOtherTags_data();
    void dotAndNameOverOtherTags();
    void layersAtAnyTransform_data();
    void layersAtAnyTransform();
    void itemsAndSceneGoInAnyOrder();
    void zoomStepsDrawnAhead_data();
    void zoomStepsDrawnAhead();
    void dotsLookAsTheirEllipses_data();
    void dotsLookAsTheirEllipses();
    void frameUntouched_data();
    void frameUntouched();
    void circlesStayInTheMap();

private:
    enum class TrackRuns { Rings, MapMoves };
    static void trackRows(TrackRuns runs);
    void tracksOnScreen();
};

void TestMapLayers::trackRows(TrackRuns runs) {
    QTest::addColumn<int>("ring");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("then");
    testsupport::TablePart<TrackRuns> rows(runs);
    rows.part(TrackRuns::Rings);
    rows.newRow("ring filling") << 10 << 6 << "";
    rows.newRow("ring wrapped twice") << 10 << 25 << "";
    rows.newRow("long ring wrapped") << 40 << 95 << "";
    rows.newRow("count lowered, rest hidden") << 10 << 12 << "hide";
    rows.newRow("cleared") << 10 << 14 << "clear";
    rows.part(TrackRuns::MapMoves);
    rows.newRow("zoomed, then on") << 10 << 8 << "zoom";
    rows.newRow("dragged while tags move") << 10 << 8 << "drag";
    rows.newRow("zoomed by the wheel while tags move") << 40 << 8 << "wheel";
}

void TestMapLayers::tracksOnScreen() {
    QFETCH(int, ring);
    QFETCH(int, steps);
    QFETCH(QString, then);
    Map map;
    QVERIFY(map.show());
    histTrack_t a, b;
    makeTrackRing(&map.scene, a, ring, QColor(200, 40, 40));
    makeTrackRing(&map.scene, b, ring, QColor(40, 40, 200));
    QGraphicsEllipseItem* dot = makeDot(&map.scene, Qt::black, true);
    for (int i = 0; i < steps; ++i) {
        const QPointF p = pathPoint(i);
        advanceTrack(a, p.x(), p.y(), 0, ring, true);
        advanceTrack(b, p.y(), p.x(), 0, ring, true); // the mirror path crosses the first
        dot->setPos(p);
        // Every other step is looked at, so changes pile up between two repaints too.
        if (i % 2 == 0)
            VERIFY_SHOWS_ITEMS(map, Near::Tracks);
    }
    VERIFY_SHOWS_ITEMS(map, Near::Tracks);
    if (then == "hide") {
        hideTrack(a, 5);
    } else if (then == "clear") {
        QVERIFY(clearTag(dot, nullptr, a, ring));
        QVERIFY(!isShown(dot));
    } else if (then == "zoom") {
        map.view.scaleView(1.7, 1.7);
        VERIFY_SHOWS_ITEMS(map, Near::Tracks);
        for (int i = steps; i < steps + 7; ++i)
            advanceTrack(a, pathPoint(i).x(), pathPoint(i).y(), 0, ring, true);
    } else if (then == "drag" || then == "wheel") {
        for (int i = steps; i < steps + 18; ++i) {
            map.move(then, i);
            if (i % 3 != 0) // and now and then a move without a change between two repaints
                advanceTrack(a, pathPoint(i).x(), pathPoint(i).y(), 0, ring, true);
            VERIFY_SHOWS_ITEMS(map, Near::Tracks);
        }
        // Back where it started.
        map.view.setVisibleRect(map.view.visibleRect());
    }
    VERIFY_SHOWS_ITEMS(map, Near::Tracks);
    const QImage shown = map.screen();
    if (then == "clear")
        QCOMPARE(pixelsOf(shown, qRgb(200, 40, 40)), 0);
    else
        QVERIFY(pixelsOf(shown, qRgb(200, 40, 40)) > 0);
}

// The layer strokes the segments itself: what it draws is the shape the painter fills for the
// track's round-capped pen, within a pixel, at widths from under two pixels to many, along any
// direction, and for a segment of no length (a ring's first). A pen under a pixel wide the
// painter draws as a faint one-pixel line, and so does the layer, through the painter. Many
// segments drawn anew are drawn in two halves at once: no row is lost or doubled where they meet.
void TestMapLayers::tracksLookAsThePenDraws_data() {
    QTest::addColumn<double>("visible"); // metres across the map's 320 pixels
    QTest::addColumn<int>("rings");      // of 1000 segments each, or one of 49
    QTest::newRow("0.3 pixels wide") << 80.0 << 0;
    QTest::newRow("0.8 pixels wide") << 32.0 << 0;
    QTest::newRow("1.6 pixels wide") << 16.0 << 0;
    QTest::newRow("2.5 pixels wide") << 10.0 << 0;
    QTest::newRow("6 pixels wide") << 4.0 << 0;
    QTest::newRow("26 pixels wide") << 1.0 << 0;
    QTest::newRow("5000 segments, 2.5 pixels wide") << 10.0 << 5;
    QTest::newRow("5000 segments, 0.8 pixels wide") << 32.0 << 5;
}

void TestMapLayers::tracksLookAsThePenDraws() {
    QFETCH(double, visible);
    QFETCH(int, rings);
    Map map;
    QVERIFY(map.show());
    const QRgb red = qRgb(200, 40, 40);
    const int size = rings > 0 ? 1000 : 49;
    std::vector<histTrack_t> tracks(size_t(std::max(rings, 1)));
    const QPointF centre(5, 5);
    for (size_t n = 0; n < tracks.size(); ++n) {
        makeTrackRing(&map.scene, tracks[n], size, QColor(red));
        advanceTrack(tracks[n], centre.x(), centre.y(), 0, size, true); // no length
        for (int i = 0; i < size / 2; ++i) {
            const double angle = 0.37 * i * i + 0.1 * n; // directions all round, lengths from short to long
            const double length = visible * (0.02 + 0.4 * (i % 6) / 6.0);
            const QPointF p = centre + QPointF(length * std::cos(angle), length * std::sin(angle));
            advanceTrack(tracks[n], p.x(), p.y(), 0, size, true);
            advanceTrack(tracks[n], centre.x(), centre.y(), 0, size, true);
        }
    }
    map.view.setVisibleRect(QRectF(centre - QPointF(visible / 2, visible / 2), QSizeF(visible, visible)));
    const QImage shown = map.grabbed();
    const QImage pen = map.items();
    if (TrackWidth * map.view.transform().m11() * map.ratio() < 1.0) { // in the screen's pixels
        // Every drawn pixel within a pixel of one the painter draws and the other way round, as
        // many of them, and the line as faint as the painter's.
        const QRgb white = qRgb(255, 255, 255);
        auto strays = [&](const QImage& a, const QImage& b) {
            int n = 0;
            for (int y = 1; y < a.height() - 1; ++y)
                for (int x = 1; x < a.width() - 1; ++x) {
                    if (a.pixel(x, y) == white)
                        continue;
                    bool near = false;
                    for (int v = y - 1; v <= y + 1 && !near; ++v)
                        for (int u = x - 1; u <= x + 1 && !near; ++u)
                            near = b.pixel(u, v) != white;
                    n += near ? 0 : 1;
                }
            return n;
        };
        QCOMPARE(strays(shown, pen), 0);
        QCOMPARE(strays(pen, shown), 0);
        auto shades = [&](const QImage& image) {
            QMap<QRgb, int> count;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != white)
                        ++count[image.pixel(x, y)];
            return count;
        };
        const QMap<QRgb, int> ours = shades(shown);
        const QMap<QRgb, int> painters = shades(pen);
        auto commonest = [](const QMap<QRgb, int>& count) {
            return std::max_element(count.begin(), count.end()).key();
        };
        const QRgb c1 = commonest(ours);
        const QRgb c2 = commonest(painters);
        QVERIFY2(std::abs(qRed(c1) - qRed(c2)) <= 2 && std::abs(qGreen(c1) - qGreen(c2)) <= 2 &&
                     std::abs(qBlue(c1) - qBlue(c2)) <= 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(c1, 0, 16).arg(c2, 0, 16)));
        int a = 0, b = 0;
        for (int n : ours)
            a += n;
        for (int n : painters)
            b += n;
        QVERIFY2(std::abs(a - b) <= b / 50,
                 qPrintable(QStringLiteral("%1 pixels drawn, the painter %2").arg(a).arg(b)));
    } else {
        const int drawn = pixelsOf(pen, red);
        QVERIFY(drawn > 100);
        QCOMPARE(strayPixels(shown, pen, red, 1), 0);
        QCOMPARE(strayPixels(pen, shown, red, 1), 0);
        // And all but a few edge pixels the same: no line thicker or thinner than the pen's.
        int differ = 0;
        for (int y = 0; y < pen.height(); ++y)
            for (int x = 0; x < pen.width(); ++x)
                differ += shown.pixel(x, y) != pen.pixel(x, y) ? 1 : 0;
        QVERIFY2(differ <= drawn / 50,
                 qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(drawn)));
    }
    if (rings > 0) {
        // One segment far off the map with a pen the layer leaves to the painter: the picture is
        // drawn in one pass now, and is the same.
        histTrack_t far;
        makeTrackRing(&map.scene, far, 1, Qt::blue);
        far.line[0]->setPen(QPen(Qt::blue, 0));
        advanceTrack(far, 400, 400, 0, 1, true);
        QCOMPARE(map.rendered(), shown);
        map.view.scaleView(1.001, 1.001);
        map.view.scaleView(1 / 1.001, 1 / 1.001);
        QCOMPARE(map.grabbed(), shown);
    }
}

// Range circles that move, resize, hide or go show where their items paint them, after drags and
// zooms too. Also where the map is drawn into a picture the layer cannot write into itself (of
// 24-bit pixels): the circles are drawn into the layer's own picture then, which must be cleared
// where its last repaint drew.
void TestMapLayers::circlesOnScreenAreTheItems_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("in24Bits");
    for (const bool in24Bits : {false, true}) {
        const char* where = in24Bits ? ", drawn in 24-bit pixels" : "";
        QTest::addRow("moved and resized%s", where) << "" << in24Bits;
        QTest::addRow("one hidden%s", where) << "hide" << in24Bits;
        QTest::addRow("one deleted%s", where) << "delete" << in24Bits;
        QTest::addRow("zoomed in past the map%s", where) << "zoom" << in24Bits;
        QTest::addRow("dragged while they move%s", where) << "drag" << in24Bits;
        QTest::addRow("zoomed by the wheel while they move%s", where) << "wheel" << in24Bits;
    }
}

void TestMapLayers::circlesOnScreenAreTheItems() {
    QFETCH(QString, then);
    QFETCH(bool, in24Bits);
    Map map;
    QVERIFY(map.show());
    map.looksIn24Bits = in24Bits;
    const QRgb green = QColor(Qt::darkGreen).rgb();
    QList<QGraphicsEllipseItem*> circles{nullptr, nullptr, nullptr};
    const QPointF anchors[] = {{0, 0}, {10, 0}, {5, 10}};
    for (int i = 0; i < 12; ++i) {
        const QPointF p = pathPoint(i);
        for (int k = 0; k < 3; ++k)
            updateRangeCircleAt(&map.scene, circles, k, QLineF(anchors[k], p).length(), anchors[k], true);
        if (i % 3 == 0)
            VERIFY_SHOWS_ITEMS(map, Near::Circles);
    }
    if (then == "hide")
        setShown(circles[1], false);
    else if (then == "delete")
        delete circles.takeAt(1);
    else if (then == "zoom")
        map.view.scaleView(40, 40);
    for (int i = 0; (then == "drag" || then == "wheel") && i < 18; ++i) {
        map.move(then, i);
        const QPointF p = pathPoint(12 + i);
        for (int k = 0; k < 3; ++k)
            updateRangeCircleAt(&map.scene, circles, k, QLineF(anchors[k], p).length(), anchors[k], true);
        VERIFY_SHOWS_ITEMS(map, Near::Circles);
    }
    map.view.setVisibleRect(map.view.visibleRect());
    VERIFY_SHOWS_ITEMS(map, Near::Circles);
    QVERIFY(pixelsOf(map.shown(), green) > 0);
}

// A layer draws its items as they are after every change its description promises to see: of a
// segment's or circle's visibility, position, transform and opacity by themselves, of a line, pen
// or rectangle when told, and an item leaving the scene or deleted. The screen is read back after
// the repaint that the change asked for, which repaints only the places of what changed.
void TestMapLayers::layersSeeEveryChange_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("change");
    for (const QString item : {"segment", "circle"}) {
        for (const char* change : {"hidden", "shown again", "moved", "rotated", "scaled", "transparent",
                                   "removed from the scene", "deleted"})
            QTest::addRow("%s %s", qPrintable(item), change) << item << QString(change);
    }
    QTest::newRow("segment half transparent") << "segment"
                                              << "half transparent";
    QTest::newRow("segment's line, told") << "segment"
                                          << "line";
    QTest::newRow("segment's pen, told") << "segment"
                                         << "pen";
    QTest::newRow("circle's rectangle, told") << "circle"
                                              << "rectangle";
}

void TestMapLayers::layersSeeEveryChange() {
    QFETCH(QString, item);
    QFETCH(QString, change);
    Map map;
    QVERIFY(map.show());
    histTrack_t track;
    makeTrackRing(&map.scene, track, 8, QColor(200, 40, 40));
    for (const QPointF& p : {QPointF(1, 1), QPointF(3, 2), QPointF(4, 5), QPointF(6, 9), QPointF(9, 8)})
        advanceTrack(track, p.x(), p.y(), 0, 8, true);
    QList<QGraphicsEllipseItem*> circles{nullptr, nullptr};
    updateRangeCircleAt(&map.scene, circles, 0, 3, QPointF(3, 7), true);
    updateRangeCircleAt(&map.scene, circles, 1, 2, QPointF(8, 2), true);
    // The third segment, from (3, 2) to (4, 5), or the first circle.
    QGraphicsItem* changed = item == "segment" ? static_cast<QGraphicsItem*>(track.line[2]) : circles[0];
    if (change == "shown again")
        changed->setVisible(false);
    VERIFY_SHOWS_ITEMS(map, Near::Circles);
    const QImage before = map.screen();

    std::unique_ptr<QGraphicsItem> removed;
    if (change == "hidden") {
        changed->setVisible(false);
    } else if (change == "shown again") {
        changed->setVisible(true);
    } else if (change == "moved") {
        changed->setPos(1.5, -1);
    } else if (change == "rotated") {
        changed->setTransformOriginPoint(1, 1);
        changed->setRotation(40);
    } else if (change == "scaled") {
        changed->setScale(0.5);
    } else if (change == "transparent") {
        changed->setOpacity(0);
    } else if (change == "half transparent") {
        changed->setOpacity(0.5);
    } else if (change == "removed from the scene") {
        map.scene.removeItem(changed);
        removed.reset(changed);
    } else if (change == "deleted") {
        if (item == "segment")
            track.line[2] = nullptr;
        else
            circles[0] = nullptr;
        delete changed;
    } else if (change == "line") {
        track.line[2]->setLine(QLineF(2, 5, 5, 2));
        trackLineChanged(track.line[2]);
    } else if (change == "pen") {
        track.line[2]->setPen(QPen(QColor(40, 40, 200), 3 * TrackWidth, Qt::SolidLine, Qt::RoundCap));
        trackLineChanged(track.line[2]);
    } else if (change == "rectangle") {
        circles[0]->setRect(-1, -1, 2, 2);
        rangeCircleChanged(circles[0]);
    }
    QTRY_VERIFY2(map.screen() != before, "the change did not show");
    VERIFY_SHOWS_ITEMS(map, Near::Circles);
}

// Every tag's dot and name lie over every track and range circle, whichever tag came first: the
// first tag's items are made before the layers that draw all tracks and circles exist.
void TestMapLayers::dotAndNameOverOtherTags_data() {
    QTest::addColumn<QString>("crossing");
    QTest::newRow("the second tag's track") << "track";
    QTest::newRow("the second tag's range circles") << "circles";
}

void TestMapLayers::dotAndNameOverOtherTags() {
    QFETCH(QString, crossing);
    Map map;
    QVERIFY(map.show());
    // Two tags made as the views make them: name, dot, track ring, range circles.
    struct Tag {
        QGraphicsSimpleTextItem* label = nullptr;
        QGraphicsEllipseItem* dot = nullptr;
        histTrack_t track;
        QList<QGraphicsEllipseItem*> circles;
    };
    Tag tags[2];
    const QColor colours[2] = {QColor(200, 40, 40), QColor(40, 40, 200)};
    // An item's box on the screen, in its device pixels.
    auto inPixels = [&](const QGraphicsItem* item) {
        const QRectF box = map.view.viewportTransform().mapRect(item->sceneBoundingRect());
        return QTransform::fromScale(map.ratio(), map.ratio()).mapRect(box).toAlignedRect();
    };
    for (int n = 0; n < 2; ++n) {
        Tag& t = tags[n];
        t.label = makeLabel(&map.scene, QStringLiteral("Tag %1").arg(n + 1), true);
        t.dot = makeDot(&map.scene, colours[n], true);
        makeTrackRing(&map.scene, t.track, 10, colours[n]);
        t.circles = {makeRangeCircle(&map.scene, 1, QPointF(0, 5), false),
                     makeRangeCircle(&map.scene, 1, QPointF(4.5, 0), false)};
    }
    const QPointF first(5, 5);
    placeTag(tags[0].dot, tags[0].label, first, true);
    // The second tag's track runs through the first one's dot, then through its name (which
    // hangs below and right of labelPos); its circles pass through them likewise.
    const QPointF path[] = {{3, 5}, {7, 5}, {7, 4.25}, {3, 4.25}};
    for (const QPointF& p : path) {
        advanceTrack(tags[1].track, p.x(), p.y(), 0, 10, crossing == "track");
        placeTag(tags[1].dot, tags[1].label, p, true);
    }
    if (crossing == "circles") {
        updateRangeCircle(&map.scene, tags[1].circles[0], 5, QPointF(0, 5), true);
        updateRangeCircle(&map.scene, tags[1].circles[1], 4.25, QPointF(4.5, 0), true);
    }
    auto setCrossing = [&](bool shown) {
        for (QGraphicsLineItem* line : qAsConst(tags[1].track.line))
            if (crossing == "track" && line->line().length() > 0)
                setShown(line, shown);
        for (QGraphicsEllipseItem* circle : qAsConst(tags[1].circles))
            if (crossing == "circles")
                setShown(circle, shown);
    };
    // Where the first tag's dot and name are drawn in their own colour without the crossing
    // (the edges of the name's letters, blended with what lies under them, are left out).
    const struct {
        QRect box;
        QRgb colour;
    } own[] = {{inPixels(tags[0].dot), colours[0].rgb()},
               {inPixels(tags[0].label), tags[0].label->brush().color().rgb()}};
    for (const bool onScreen : {true, false}) {
        setCrossing(false);
        const QImage alone = onScreen ? map.grabbed() : map.rendered();
        setCrossing(true);
        const QImage crossed = onScreen ? map.grabbed() : map.rendered();
        int ownPixels = 0;
        int covered = 0;
        int crossingNear = 0;
        for (const auto& item : own) {
            const QRect around = item.box.adjusted(-4, -4, 4, 4) & alone.rect();
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x) {
                    const bool mine =
                        item.box.contains(x, y) && alone.pixel(x, y) == (item.colour | 0xFF000000u);
                    const bool changed = alone.pixel(x, y) != crossed.pixel(x, y);
                    ownPixels += mine ? 1 : 0;
                    covered += mine && changed ? 1 : 0;
                    crossingNear += changed ? 1 : 0;
                }
        }
        QVERIFY(ownPixels > 50);
        QVERIFY2(crossingNear > 0, "the crossing does not pass the first tag");
        QVERIFY2(covered == 0, qPrintable(QStringLiteral("%1 pixels of the first tag covered on the %2")
                                              .arg(covered)
                                              .arg(onScreen ? "screen" : "rendered picture")));
    }
}

// The layers draw at whatever transform the view is given, past any zoom the map allows and with
// items far off the map: pixel places are bounded before they are rounded to whole pixels (the
// sanitizer build stops at an overflow), and the screen still shows what the items paint.
void TestMapLayers::layersAtAnyTransform_data() {
    QTest::addColumn<double>("scale"); // pixels per metre
    QTest::addColumn<double>("far");   // metres to the far end of a segment and to a circle's centre
    QTest::addColumn<bool>("seen");    // whether the track is wide enough to be drawn at all
    QTest::newRow("zoomed in 1e7 times") << 3e8 << 0.0 << true;
    QTest::newRow("zoomed in 1e12 times") << 3e13 << 0.0 << true;
    QTest::newRow("zoomed out 1e12 times") << 3e-11 << 0.0 << false;
    QTest::newRow("items far off the map") << 30.0 << 1e9 << true;
    QTest::newRow("items far off, at the closest zoom") << GraphicsView::kMaxPixelsPerMetre << 1e6 << true;
}

void TestMapLayers::layersAtAnyTransform() {
    QFETCH(double, scale);
    QFETCH(double, far);
    QFETCH(bool, seen);
    Map map;
    QVERIFY(map.show());
    const QRgb red = qRgb(200, 40, 40);
    const QRgb green = QColor(Qt::darkGreen).rgb();
    histTrack_t track;
    makeTrackRing(&map.scene, track, 10, QColor(red));
    QList<QGraphicsEllipseItem*> circles{nullptr, nullptr};
    const QPointF path[] = {{4, 5}, {5, 5}, {5, 6}, {5 + far, 5 - far}};
    for (const QPointF& p : path)
        advanceTrack(track, p.x(), p.y(), 0, 10, true);
    // The circles keep off the track, which is compared pixel for pixel; circles within a pixel
    // of the items' (see strayPixels).
    updateRangeCircleAt(&map.scene, circles, 0, 1, QPointF(5, 2), true);
    updateRangeCircleAt(&map.scene, circles, 1, 2, QPointF(1 - far, 3), true);
    auto same = [&] {
        const QImage shown = map.grabbed();
        const QImage painted = map.items();
        return pixelsOf(shown, red) == pixelsOf(painted, red) && strayPixels(shown, painted, red) == 0 &&
               strayPixels(shown, painted, green) == 0 && strayPixels(painted, shown, green) == 0;
    };
    QVERIFY(same());
    // The view's scroll range must fit in an int to centre the track at that zoom.
    const double half = std::min(500.0, 1e8 / scale);
    map.view.setSceneRect(QRectF(5 - half, 5 - half, 2 * half, 2 * half));
    map.view.setTransform(QTransform::fromScale(scale, -scale));
    map.view.centerOn(5, 5);
    QVERIFY(same());
    // Segments and circles changed at that transform.
    advanceTrack(track, 4.9999, 5.0001, 0, 10, true);
    updateRangeCircleAt(&map.scene, circles, 0, 1.0001, QPointF(5, 2), true);
    QVERIFY(same());
    QCOMPARE(pixelsOf(map.grabbed(), red) > 0, seen);
}

// A view's scene may go with its items in it, and items may go before their scene; neither may
// leave a layer pointing at what is gone (the sanitizer build catches it).
void TestMapLayers::itemsAndSceneGoInAnyOrder() {
    for (int round = 0; round < 2; ++round) {
        auto* scene = new QGraphicsScene;
        GraphicsView view;
        view.setScene(scene);
        view.resize(200, 200);
        view.show();
        QVERIFY(testsupport::waitExposed(&view));
        histTrack_t track;
        makeTrackRing(scene, track, 5, Qt::red);
        QGraphicsEllipseItem* circle = nullptr;
        updateRangeCircle(scene, circle, 2, QPointF(1, 1), true);
        for (int i = 0; i < 7; ++i)
            advanceTrack(track, i, i, 0, 5, true);
        view.viewport()->grab();
        if (round == 0) {
            delete track.line.takeLast();
            delete circle;
            view.viewport()->grab();
        }
        view.setScene(nullptr);
        delete scene;
        // A new scene at the same place gets layers of its own.
        QGraphicsScene again;
        histTrack_t next;
        makeTrackRing(&again, next, 3, Qt::blue);
        QCOMPARE(next.line.size(), 3);
    }
}

// A zoom step of long tracks is drawn ahead of the repaint, on other threads, from the moment the
// wheel turns. Whatever happens before the repaint comes (tracks move, a ring is made or deleted,
// a pen changes, another notch, a drag, the scene goes with the layer), the screen then shows
// what the items paint.
void TestMapLayers::zoomStepsDrawnAhead_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("nothing") << "";
    QTest::newRow("tracks move") << "move";
    QTest::newRow("a ring made") << "ring";
    QTest::newRow("segments deleted") << "delete";
    QTest::newRow("a pen changed") << "pen";
    QTest::newRow("another notch") << "notch";
    QTest::newRow("dragged") << "drag";
    QTest::newRow("scene cleared") << "clear";
}

void TestMapLayers::zoomStepsDrawnAhead() {
    QFETCH(QString, then);
    Map map;
    QVERIFY(map.show());
    const int size = 1000;
    std::vector<histTrack_t> tracks(6); // the last one is made on the way
    auto step = [&](size_t n, int i) {
        // Spirals, so that no segment lies under later ones, each ring in a band of its own.
        const double a = 0.05 * i + 0.9 * double(n);
        const double r = 0.4 + double(n) + 0.0008 * (i % 1000);
        advanceTrack(tracks[n], 5 + r * std::cos(a), 5 + r * std::sin(a), 0, size, true);
    };
    for (size_t n = 0; n < 5; ++n) {
        makeTrackRing(&map.scene, tracks[n], size, QColor::fromHsv(int(60 * n), 200, 200));
        for (int i = 0; i < size + 20; ++i)
            step(n, i);
    }
    VERIFY_SHOWS_ITEMS(map, Near::Tracks);
    // The first notch also finds the pages of the picture drawn ahead from then on.
    mapchecks::turnWheel(&map.view, 120);
    VERIFY_SHOWS_ITEMS(map, Near::Tracks);
    FramePacer* pacer = FramePacer::of(&map.view);
    QVERIFY(pacer);
    for (int round = 0; round < 3; ++round) {
        mapchecks::turnWheel(&map.view, round == 1 ? -120 : 120);
        // The picture is under way, and the map's repaint held until it is done, so that the
        // GUI thread goes on with its events meanwhile (letting go takes the event loop); but
        // after a pen the layer does not stroke itself, the repaint draws the zoom step.
        QCOMPARE(pacer->holding(), then != "pen" || round == 0);
        if (then == "move") {
            for (size_t n = 0; n < 5; ++n)
                for (int i = 0; i < 7; ++i)
                    step(n, 2000 + 10 * round + i);
        } else if (then == "ring" && round == 0) {
            makeTrackRing(&map.scene, tracks[5], size, Qt::black);
            for (int i = 0; i < 30; ++i)
                step(5, i);
        } else if (then == "delete") {
            for (int i = 0; i < 40; ++i) {
                QGraphicsLineItem*& line = tracks[size_t(round)].line[300 + 7 * i];
                delete line;
                line = nullptr;
            }
        } else if (then == "pen") {
            QGraphicsLineItem* line = tracks[1].line[round * 100];
            line->setPen(QPen(Qt::black, 0));
            trackLineChanged(line);
        } else if (then == "notch") {
            mapchecks::turnWheel(&map.view, 120);
        } else if (then == "drag") {
            map.drag(QPoint(13, -7));
        } else if (then == "clear") {
            map.scene.clear();
            VERIFY_SHOWS_ITEMS(map, Near::Tracks);
            QCOMPARE(map.screen(), devicePicture(map.blank()));
            return;
        }
        VERIFY_SHOWS_ITEMS(map, Near::Tracks);
        QTRY_VERIFY(!pacer->holding());
    }
}

// A tag's or an anchor's dot, painted in whole pixels of the screen, lies within a pixel of what
// its ellipse paints, at any size, anywhere between pixels.
void TestMapLayers::dotsLookAsTheirEllipses_data() {
    QTest::addColumn<double>("visible"); // metres across the map's 320 pixels
    QTest::addColumn<QPointF>("at");
    QTest::newRow("3 pixels across") << 50.0 << QPointF(5.03, 4.91);
    QTest::newRow("9 pixels across") << 18.0 << QPointF(5.11, 5.27);
    QTest::newRow("17 pixels across") << 9.3 << QPointF(4.96, 5.02);
    QTest::newRow("43 pixels across") << 3.7 << QPointF(5.0, 5.0);
    QTest::newRow("160 pixels across") << 1.0 << QPointF(5.013, 4.987);
}

void TestMapLayers::dotsLookAsTheirEllipses() {
    QFETCH(double, visible);
    QFETCH(QPointF, at);
    Map map;
    QVERIFY(map.show());
    const QColor colour(30, 120, 200);
    QGraphicsEllipseItem* dot = makeDot(&map.scene, colour, true);
    dot->setPos(at);
    map.view.setVisibleRect(QRectF(QPointF(5, 5) - QPointF(visible / 2, visible / 2), QSizeF(visible, visible)));
    const QImage shown = map.grabbed();
    // The reference: the ellipse item's own painting of the same rectangle, pen and brush.
    QGraphicsEllipseItem plain(dot->rect());
    plain.setPen(dot->pen());
    plain.setBrush(dot->brush());
    QImage image = map.blank();
    {
        QPainter p(&image);
        p.setRenderHints(map.view.renderHints());
        p.setWorldTransform(dot->sceneTransform() * map.view.viewportTransform());
        const QStyleOptionGraphicsItem option;
        plain.paint(&p, &option, nullptr);
    }
    const QImage painted = devicePicture(image);
    const int drawn = pixelsOf(painted, colour.rgb());
    QVERIFY(drawn > 0);
    QCOMPARE(strayPixels(shown, painted, colour.rgb(), 1), 0);
    QCOMPARE(strayPixels(painted, shown, colour.rgb(), 1), 0);
    const int ours = pixelsOf(shown, colour.rgb());
    // As many pixels, but for a ring of them around it at most (the painter's own ellipse is
    // not always the same on both sides; the one in whole pixels is).
    const double across = std::sqrt(4.0 * drawn / M_PI);
    QVERIFY2(std::abs(ours - drawn) <= M_PI * across,
             qPrintable(QStringLiteral("%1 pixels drawn, the ellipse %2").arg(ours).arg(drawn)));
}

// A window holding one view of `size` within `margins`, with the view's own frame: the map, or a
// plain view as the reference of what Qt draws around any view.
struct FramedWindow {
    QWidget window;

    FramedWindow(QGraphicsView* view, const QSize& size, const QMargins& margins) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(margins);
        layout->addWidget(view);
        view->setFixedSize(size);
    }
    // What the screen shows of the window, in device pixels, once all of the window has been put on
    // the screen again from the pixels Qt keeps of it, as when something that lay over the window
    // goes away: what was drawn outside a repaint's area shows too.
    QImage screen() const {
        window.backingStore()->flush(QRegion(window.rect()), window.windowHandle());
        return devicePicture(window.screen()->grabWindow(window.winId()).toImage());
    }
};

// The program's style sheet applied to the whole application, as the program applies it at its
// start, for as long as this lives.
struct ProgramStyle {
    const QString before = qApp->styleSheet();
    bool applied = false;

    explicit ProgramStyle(bool apply) {
        QFile file(QStringLiteral(":/style.qss"));
        if (apply && file.open(QIODevice::ReadOnly)) {
            qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
            applied = true;
        }
    }
    ~ProgramStyle() { qApp->setStyleSheet(before); }
};

// The map draws within its viewport: its frame and the window around it stay as Qt draws them
// around any view, at every device pixel ratio, for a map whose size and place are no whole
// number of device pixels at fractional ratios, and where the TWR window places it. Tracks, range
// circles and the grid reach past every edge of the map.
void TestMapLayers::frameUntouched_data() {
    QTest::addColumn<QMargins>("margins"); // between the map and its window's edges
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("programStyle");
    QTest::addColumn<QString>("then");
    const QSize odd(321, 317);
    const QMargins at(7, 5, 3, 9), elsewhere(10, 11, 3, 9);
    QTest::newRow("shown") << at << odd << false << "";
    QTest::newRow("shown, styled as the program") << at << odd << true << "";
    QTest::newRow("shown elsewhere, styled as the program") << elsewhere << odd << true << "";
    QTest::newRow("dragged, styled as the program") << elsewhere << odd << true << "drag";
    QTest::newRow("zoomed by the wheel, styled as the program") << elsewhere << odd << true << "wheel";
    // The TWR window's form puts its map below its tool rows, 10 pixels from the other edges, in a
    // window of 1426 x 873 pixels, which the program fits into the screen (at ratios above 1 a
    // screen of 1600 x 1000 pixels holds less).
    const QMargins twr(10, 239, 10, 10);
    const QSize window(1426, 873);
    QTest::newRow("as the TWR window at its default size") << twr << window.shrunkBy(twr) << true << "";
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect screen(0, 0, qRound(1600 / ratio), qRound(1000 / ratio));
    const QSize fitted = viewsupport::placeInArea(screen, window, QSize()).size();
    if (fitted != window)
        QTest::newRow("as the TWR window fitted to a screen of 1600 x 1000 pixels")
            << twr << fitted.shrunkBy(twr) << true << "";
}

void TestMapLayers::frameUntouched() {
    QFETCH(QMargins, margins);
    QFETCH(QSize, size);
    QFETCH(bool, programStyle);
    QFETCH(QString, then);
    const ProgramStyle style(programStyle);
    QCOMPARE(style.applied, programStyle);
    // The plain view's viewport shows its scene's background, of a colour nothing else has.
    const QRgb viewport = qRgb(255, 0, 255);
    QImage reference;
    {
        QGraphicsScene empty;
        empty.setBackgroundBrush(QColor(viewport));
        FramedWindow plain(new QGraphicsView(&empty), size, margins);
        plain.window.show();
        QVERIFY(testsupport::waitExposed(&plain.window));
        QTRY_VERIFY(pixelsOf(reference = plain.screen(), viewport) > 0);
    }
    QGraphicsScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    auto* map = new GraphicsView;
    map->setScene(&scene);
    FramedWindow framed(map, size, margins);
    framed.window.show();
    QVERIFY(testsupport::waitExposed(&framed.window));
    map->setVisibleRect(QRectF(-1, -1, 12, 12));
    map->m_grid_show = true;
    map->m_grid_width = map->m_grid_height = 0.5;
    const QColor red(200, 40, 40);
    histTrack_t track;
    makeTrackRing(&scene, track, 40, red);
    QList<QGraphicsEllipseItem*> circles{nullptr, nullptr, nullptr, nullptr};
    // What the map shows, in metres: 12 high, and as wide as the map's shape makes it.
    const QRectF seen = map->mapToScene(map->viewport()->rect()).boundingRect();
    const QPointF centres[] = {seen.topLeft() + QPointF(-2, -2), seen.topRight() + QPointF(2, -2),
                               seen.bottomRight() + QPointF(2, 2), seen.bottomLeft() + QPointF(-2, 2)};
    auto stream = [&](int step) {
        // A track back and forth across the whole map, circles across each of its corners.
        const double x = seen.left() - 3 + (seen.width() + 6) * std::abs(std::sin(0.3 * step));
        advanceTrack(track, x, seen.center().y() + 8 * std::sin(0.7 * step), 0, 40, true);
        for (int k = 0; k < 4; ++k)
            updateRangeCircleAt(&scene, circles, k, 6 + 0.1 * (step % 7), centres[k], true);
    };
    for (int step = 0; step < 40; ++step)
        stream(step);
    // The screen once the map has repainted after the last change (which changes what it shows).
    QImage shown;
    auto repainted = [&] {
        const QImage now = framed.screen();
        if (now == shown || pixelsOf(now, red.rgb()) == 0)
            return false;
        shown = now;
        return true;
    };
    auto frameAsReference = [&](QString* why) {
        if (shown.size() != reference.size()) {
            *why = QStringLiteral("window of %1 x %2 pixels, the reference %3 x %4")
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(reference.width())
                       .arg(reference.height());
            return false;
        }
        int differ = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb want = reference.pixel(x, y);
                if ((want & 0xFFFFFF) != (viewport & 0xFFFFFF) && shown.pixel(x, y) != want &&
                    differ++ == 0)
                    first = QPoint(x, y);
            }
        *why = QStringLiteral("%1 pixels outside the map differ from Qt's own frame, the first at (%2, %3)")
                   .arg(differ)
                   .arg(first.x())
                   .arg(first.y());
        return differ == 0;
    };
    QString why;
    QVERIFY(QTest::qWaitFor(repainted));
    QVERIFY2(frameAsReference(&why), qPrintable(why));
    for (int step = 0; !then.isEmpty() && step < 12; ++step) {
        if (then == "drag") {
            static const QPoint drags[] = {{3, -2}, {-5, 1}, {1, 4}};
            map->horizontalScrollBar()->setValue(map->horizontalScrollBar()->value() - drags[step % 3].x());
            map->verticalScrollBar()->setValue(map->verticalScrollBar()->value() - drags[step % 3].y());
        } else {
            mapchecks::turnWheel(map, step < 6 ? 120 : -120);
        }
        stream(40 + step);
        QVERIFY(QTest::qWaitFor(repainted));
        QVERIFY2(frameAsReference(&why), qPrintable(why));
    }
}

// Range circles go straight into the picture that the map is painted into, but only into the map's
// own part of it, also where the painter would let them go farther: the map rendered into a
// larger picture with a source region past its edges.
void TestMapLayers::circlesStayInTheMap() {
    Map map;
    QVERIFY(map.show());
    const QRgb green = QColor(Qt::darkGreen).rgb();
    QList<QGraphicsEllipseItem*> circles{nullptr, nullptr, nullptr, nullptr};
    const QPointF centres[] = {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    for (int k = 0; k < 4; ++k)
        updateRangeCircleAt(&map.scene, circles, k, 5, centres[k], true);
    const qreal ratio = map.ratio();
    const QRgb outside = qRgb(255, 0, 255);
    QImage picture(devicePixelSize(map.view.viewport()->size() + QSize(160, 160), ratio), QImage::Format_RGB32);
    picture.fill(outside);
    picture.setDevicePixelRatio(ratio);
    {
        // The map's top left lands at (80, 80), a whole number of device pixels at every ratio
        // the suite runs at.
        QPainter painter(&picture);
        const QRect beyond = map.view.viewport()->rect().adjusted(-30, -30, 30, 30);
        map.view.viewport()->render(&painter, QPoint(50, 50), QRegion(beyond));
    }
    const QRect own(QPointF(80 * ratio, 80 * ratio).toPoint(), devicePixelSize(map.view.viewport()->size(), ratio));
    int strays = 0, inside = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool circle = (picture.pixel(x, y) & 0xFFFFFF) == (green & 0xFFFFFF);
            if (own.contains(x, y))
                inside += circle ? 1 : 0;
            else
                strays += picture.pixel(x, y) != outside ? 1 : 0;
        }
    QVERIFY(inside > 0);
    QCOMPARE(strays, 0);
}

QTEST_MAIN(TestMapLayers)
#include "tst_maplayers.moc"
