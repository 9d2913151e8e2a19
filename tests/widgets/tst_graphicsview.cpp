// The map view: its geometry read back from the stored rectangle, the decoration
// geometry and the view's transform, and what it draws in an offscreen render.
#include "FramePacer.h"
#include "GraphicsView.h"
#include "MapChecks.h"
#include "testsupport.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

namespace {

// A paint device that only counts the line segments drawn on it.
class LineCountingEngine : public QPaintEngine {
public:
    // Able to do anything, so that the painter hands it every line as a line.
    LineCountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    qint64 lines = 0;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF*, int count) override { lines += count; }
    void drawLines(const QLine*, int count) override { lines += count; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }
};

class LineCountingDevice : public QPaintDevice {
public:
    LineCountingEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<LineCountingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return 0;
        }
    }
};

bool samePoint(QPointF a, QPointF b, double eps = 1e-4) {
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

bool sameRect(const QRectF& a, const QRectF& b, double eps = 1e-9) {
    return std::abs(a.left() - b.left()) < eps && std::abs(a.top() - b.top()) < eps &&
           std::abs(a.width() - b.width()) < eps && std::abs(a.height() - b.height()) < eps;
}

// A map of 400 x 300 pixels on the screen, with a scene of its own.
struct ShownMap {
    QGraphicsScene scene;
    GraphicsView view;
    bool show() {
        view.setScene(&scene);
        view.resize(400, 300);
        view.show();
        return testsupport::waitExposed(&view);
    }
};

// The scene rectangle the widget shows right now.
QRectF shownRect(const GraphicsView& view) {
    return view.mapToScene(view.viewport()->rect()).boundingRect();
}

} // namespace

class TestGraphicsView : public QObject {
    Q_OBJECT

private slots:
    void freshMap();
    void wheelZoom_data();
    void wheelZoom();
    void wheelZoomKeepsTheCentre();
    void zoomIsBounded_data();
    void zoomIsBounded();
    void centerRect_data();
    void centerRect();
    void scaleView_data();
    void scaleView();
    void bottomTopAndSector();
    void centerTopAndCenterAt();
    void arrowHead_data();
    void arrowHead();
    void renderGrid_data();
    void renderGrid();
    void gridCrossesAreBounded_data();
    void gridCrossesAreBounded();
    void backgroundGridIsBounded();
    void gridLinesAreItsCrosses_data();
    void gridLinesAreItsCrosses();
    void renderSector_data();
    void renderSector();
    void renderAxesOriginFloorplan();
    void decorationsFollowChanges_data();
    void decorationsFollowChanges();
    void seeThroughBackground();
    void heldRepaintIsNotLost_data();
    void heldRepaintIsNotLost();
};

void TestGraphicsView::freshMap() {
    GraphicsView view;
    QVERIFY(!view.m_grid_show && !view.m_floorrplan_show && !view.m_coord_show && !view.m_orgin_show);
    QVERIFY(!view.m_sector_show && !view.m_circle_show);
    QCOMPARE(view.m_grid_width, 1.0);
    QCOMPARE(view.m_grid_height, 1.0);
    QVERIFY(view.m_floorplan_pixmap.isNull());
    QVERIFY(view.m_floorplanTransform.isIdentity());
    QCOMPARE(view.visibleRect(), QRectF(-1, -1, 6, 6));
    QCOMPARE(view.sceneRect(), QRectF(-500, -500, 1000, 1000));
    QVERIFY(view.coordDecoration().sectorRect.isNull());
    QCOMPARE(view.coordDecoration().Color, QColor(Qt::black));

    QGraphicsScene scene;
    view.setScene(&scene);
    view.resize(400, 300);
    view.show();
    QVERIFY(testsupport::waitExposed(&view));

    // At least the stored rectangle is visible, and y grows upward on the screen.
    const QRectF shown = shownRect(view);
    QVERIFY2(shown.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(QRectF(-1, -1, 6, 6)),
             qPrintable(QString("shown %1 %2 %3 %4").arg(shown.left()).arg(shown.top()).arg(shown.width()).arg(shown.height())));
    QVERIFY(view.transform().m22() < 0);
    const QPointF bottom = view.mapToScene(QPoint(200, 290));
    const QPointF top = view.mapToScene(QPoint(200, 10));
    QVERIFY(top.y() > bottom.y());
    // The widget is wider than tall: the height is the fitted side.
    QVERIFY(std::abs(shown.height() - 6.0) < 0.1);
}

void TestGraphicsView::wheelZoom_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::newRow("one notch away zooms in") << 120 << 1.1;
    QTest::newRow("one notch toward zooms out") << -120 << 0.9;
    // A delta of -1200 would scale by zero and collapse the map; beyond, it would mirror it.
    QTest::newRow("-1200 is bounded") << -1200 << GraphicsView::kMinWheelFactor;
    QTest::newRow("-2400 is bounded") << -2400 << GraphicsView::kMinWheelFactor;
    QTest::newRow("huge delta is bounded") << 120000 << GraphicsView::kMaxWheelFactor;
}

void TestGraphicsView::wheelZoom() {
    QFETCH(int, delta);
    QFETCH(double, factor);

    ShownMap map;
    QVERIFY(map.show());
    GraphicsView& view = map.view;
    const QTransform before = view.transform();
    mapchecks::turnWheel(&view, delta, QPoint(200, 150));

    const QTransform after = view.transform();
    QVERIFY(std::abs(after.m11() / before.m11() - factor) < 1e-9);
    QVERIFY(std::abs(after.m22() / before.m22() - factor) < 1e-9);
    QVERIFY(after.m11() > 0);
    QVERIFY(after.m22() < 0); // still y-up
    QCOMPARE(view.visibleRect(), QRectF(-1, -1, 6, 6));

    // A resize fits the stored rectangle again, discarding the wheel zoom.
    view.resize(401, 300);
    UWB_TRY_VERIFY(std::abs(view.transform().m11() - before.m11()) < 1e-9);
    QVERIFY(std::abs(view.transform().m22() - before.m22()) < 1e-9);
}

void TestGraphicsView::wheelZoomKeepsTheCentre() {
    // The view centre anchors every scale: notches in and out, wherever the pointer is,
    // must not scroll the map.
    ShownMap map;
    QVERIFY(map.show());
    GraphicsView& view = map.view;
    const QPointF centre = QRectF(view.viewport()->rect()).center();
    const QPointF anchor = view.mapToScene(centre.toPoint());
    const QPoint pointer(60, 250); // off-centre on purpose
    const int notches[] = {120, 120, 120, 120, 120, -120, -120, -120, -120, -120, -120, -120, -120, -120,
                           -120, -120, -120, 120, 120, 120};
    for (int delta : notches) {
        QVERIFY(mapchecks::turnWheel(&view, delta, pointer));
        const QPointF shownAt = view.viewportTransform().map(anchor);
        QVERIFY2(std::abs(shownAt.x() - centre.x()) <= 1.0 && std::abs(shownAt.y() - centre.y()) <= 1.0,
                 qPrintable(QString("delta %1: centre point now at (%2, %3)")
                                .arg(delta)
                                .arg(shownAt.x())
                                .arg(shownAt.y())));
    }
}

// However long the wheel is held, or however small or large a rectangle is to be shown, the map
// zooms no further than its bounds, about the same centre, and a notch back zooms as usual.
void TestGraphicsView::zoomIsBounded_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("limit"); // pixels per metre
    QTest::newRow("wheel held in") << "in" << GraphicsView::kMaxPixelsPerMetre;
    QTest::newRow("wheel held out") << "out" << GraphicsView::kMinPixelsPerMetre;
    QTest::newRow("a nanometre to show") << "tiny" << GraphicsView::kMaxPixelsPerMetre;
    QTest::newRow("a million kilometres to show") << "huge" << GraphicsView::kMinPixelsPerMetre;
}

void TestGraphicsView::zoomIsBounded() {
    QFETCH(QString, how);
    QFETCH(double, limit);
    ShownMap map;
    QVERIFY(map.show());
    GraphicsView& view = map.view;
    if (how == "in" || how == "out") {
        for (int i = 0; i < 600; ++i)
            mapchecks::turnWheel(&view, how == "in" ? 120 : -120);
    } else {
        view.setVisibleRect(how == "tiny" ? QRectF(2, 2, 1e-9, 1e-9) : QRectF(-1e9, -1e9, 2e9, 2e9));
    }
    const QTransform t = view.transform();
    QVERIFY2(std::abs(t.m11() / limit - 1) < 1e-9 && std::abs(-t.m22() / limit - 1) < 1e-9,
             qPrintable(QStringLiteral("%1 x %2 pixels per metre").arg(t.m11()).arg(t.m22())));
    const bool atMost = limit == GraphicsView::kMaxPixelsPerMetre;
    mapchecks::turnWheel(&view, atMost ? -120 : 120);
    QVERIFY(std::abs(view.transform().m11() / t.m11() - (atMost ? 0.9 : 1.1)) < 1e-9);
}

void TestGraphicsView::centerRect_data() {
    QTest::addColumn<QRectF>("given");
    QTest::addColumn<QRectF>("visible");
    QTest::newRow("10 x 8") << QRectF(0, 0, 10, 8)
                            << QRectF(-2.235999999999999, -1.7887999999999993, 14.471999999999998,
                                      11.577599999999999);
    QTest::newRow("150 x 150 is bounded to 200") << QRectF(-75, 0, 150, 150) << QRectF(-100, -25, 200, 200);
    QTest::newRow("tiny is bounded to 1") << QRectF(2, 3, 0.5, 0.25) << QRectF(1.75, 2.625, 1, 1);
}

void TestGraphicsView::centerRect() {
    QFETCH(QRectF, given);
    QFETCH(QRectF, visible);

    GraphicsView view;
    view.centerRect(given);
    QVERIFY2(sameRect(view.visibleRect(), visible),
             qPrintable(QString("%1 %2 %3 %4")
                            .arg(view.visibleRect().left(), 0, 'g', 17)
                            .arg(view.visibleRect().top(), 0, 'g', 17)
                            .arg(view.visibleRect().width(), 0, 'g', 17)
                            .arg(view.visibleRect().height(), 0, 'g', 17)));
    QVERIFY(samePoint(view.visibleRect().center(), given.center(), 1e-9));

    // The axes run along the lower and left edges from the lower-left corner.
    const CoordDecoration& c = view.coordDecoration();
    QCOMPARE(c.hline, QLineF(given.left(), given.top(), given.right(), given.top()));
    QCOMPARE(c.vline, QLineF(given.left(), given.top(), given.left(), given.bottom()));
    QVERIFY(samePoint(c.hpoints[0], QPointF(given.right(), given.top())));
    QVERIFY(samePoint(c.vpoints[0], QPointF(given.left(), given.bottom())));
    // The horizontal head points along +x, the vertical along +y.
    QVERIFY(c.hpoints[1].x() < given.right() && c.hpoints[2].x() < given.right());
    QVERIFY(c.vpoints[1].y() < given.bottom() && c.vpoints[2].y() < given.bottom());

    // The view shows the final rectangle once it is on screen.
    QGraphicsScene scene;
    view.setScene(&scene);
    view.resize(500, 400);
    view.show();
    QVERIFY(testsupport::waitExposed(&view));
    QVERIFY(shownRect(view).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(visible));
}

void TestGraphicsView::scaleView_data() {
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<bool>("aroundCentre");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<QRectF>("expected");
    // The initial rectangle is (-1, -1, 6, 6).
    QTest::newRow("shrink to the 1 m bound") << 0.1 << 0.1 << true << QPointF() << QRectF(1.5, 1.5, 1, 1);
    QTest::newRow("widen by 2") << 2.0 << 2.0 << true << QPointF() << QRectF(-4, -4, 12, 12);
    QTest::newRow("widen to the 200 m bound") << 100.0 << 0.5 << true << QPointF() << QRectF(-98, 0.5, 200, 3);
    // The point keeps its relative place: (-1, -1) is the corner and stays the corner.
    QTest::newRow("around the corner") << 2.0 << 2.0 << false << QPointF(-1, -1) << QRectF(-1, -1, 12, 12);
    QTest::newRow("around a point") << 0.5 << 0.5 << false << QPointF(3.5, 0.5) << QRectF(1.25, -0.25, 3, 3);
}

void TestGraphicsView::scaleView() {
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(bool, aroundCentre);
    QFETCH(QPointF, center);
    QFETCH(QRectF, expected);

    GraphicsView view;
    if (aroundCentre)
        view.scaleView(sx, sy);
    else
        view.scaleView(sx, sy, center);
    QVERIFY2(sameRect(view.visibleRect(), expected),
             qPrintable(QString("%1 %2 %3 %4")
                            .arg(view.visibleRect().left())
                            .arg(view.visibleRect().top())
                            .arg(view.visibleRect().width())
                            .arg(view.visibleRect().height())));

    view.translateView(1.0, -2.0);
    QVERIFY(sameRect(view.visibleRect(), expected.translated(1.0, -2.0)));
}

void TestGraphicsView::bottomTopAndSector() {
    GraphicsView view;
    view.bottomTop(QRectF(-5, -0.5, 10, 10), -0.25);
    QCOMPARE(view.visibleRect(), QRectF(-5, -0.25, 10, 10));
    const CoordDecoration& c = view.coordDecoration();
    QCOMPARE(c.hline, QLineF(-5, 0, 5, 0));
    QCOMPARE(c.vline, QLineF(0, -0.5, 0, 9.5));
    QCOMPARE(c.sectorRect, QRectF(-5, -5, 10, 10));
    QVERIFY(samePoint(c.hpoints[0], QPointF(5, 0)));
    QVERIFY(samePoint(c.vpoints[0], QPointF(0, 9.5)));
    // Axes through the origin: the heads point away from it.
    QVERIFY(c.hpoints[1].x() < 5 && c.vpoints[1].y() < 9.5);
}

void TestGraphicsView::centerTopAndCenterAt() {
    GraphicsView view;
    view.centerTop(2.5);
    QCOMPARE(view.visibleRect(), QRectF(-1, 2.5, 6, 6));
    view.centerAt(10, -4);
    QCOMPARE(view.visibleRect(), QRectF(7, -7, 6, 6));

    // The slots are reached by signature text, as the views connect them.
    QVERIFY(view.metaObject()->indexOfSlot("centerRect(QRectF)") >= 0);
    QVERIFY(view.metaObject()->indexOfSlot("centerAt(double,double)") >= 0);
    QVERIFY(view.metaObject()->indexOfSlot("bottomTop(QRectF,double)") >= 0);
    QVERIFY(view.metaObject()->indexOfSlot("centerTop(double)") >= 0);
    QVERIFY(QMetaObject::invokeMethod(&view, "centerAt", Q_ARG(double, 0.0), Q_ARG(double, 0.0)));
    QCOMPARE(view.visibleRect(), QRectF(-3, -3, 6, 6));
}

void TestGraphicsView::arrowHead_data() {
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("corner1");
    QTest::addColumn<QPointF>("corner2");
    // L = 0.5, A = 0.5 rad: 0.5 cos 0.5 = 0.4388 behind the tip, 0.5 sin 0.5 = 0.2397 to the sides.
    QTest::newRow("+x") << QPointF(10, 0) << QPointF(0, 0) << QPointF(10 - 0.438791, 0.239713)
                        << QPointF(10 - 0.438791, -0.239713);
    QTest::newRow("+y") << QPointF(0, 8) << QPointF(0, 0) << QPointF(-0.239713, 8 - 0.438791)
                        << QPointF(0.239713, 8 - 0.438791);
    QTest::newRow("-x") << QPointF(-3, 1) << QPointF(2, 1) << QPointF(-3 + 0.438791, 1 - 0.239713)
                        << QPointF(-3 + 0.438791, 1 + 0.239713);
    QTest::newRow("zero length gets the +x head") << QPointF(1, 1) << QPointF(1, 1)
                                                  << QPointF(1 - 0.438791, 1 + 0.239713)
                                                  << QPointF(1 - 0.438791, 1 - 0.239713);
}

void TestGraphicsView::arrowHead() {
    QFETCH(QPointF, tip);
    QFETCH(QPointF, start);
    QFETCH(QPointF, corner1);
    QFETCH(QPointF, corner2);

    GraphicsView view;
    for (bool horizontal : {true, false}) {
        view.CreatePointNodes(tip, start, horizontal);
        const QPointF* p = horizontal ? view.coordDecoration().hpoints : view.coordDecoration().vpoints;
        QCOMPARE(p[0], tip);
        QVERIFY2(samePoint(p[1], corner1), qPrintable(QString("%1,%2").arg(p[1].x()).arg(p[1].y())));
        QVERIFY2(samePoint(p[2], corner2), qPrintable(QString("%1,%2").arg(p[2].x()).arg(p[2].y())));
    }
}

// Renders the view's viewport after fitting `visible` into a 400 x 400 widget.
static QImage renderMap(GraphicsView& view, const QRectF& visible) {
    view.resize(400, 400);
    view.show();
    if (!testsupport::waitExposed(&view))
        return QImage();
    view.setVisibleRect(visible);
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

static QColor pixelAt(const GraphicsView& view, const QImage& image, QPointF scenePoint) {
    const QPoint p = view.mapFromScene(scenePoint);
    return image.pixelColor(p);
}

// Thin lines may land on either pixel next to their exact place: look around it.
static bool drawnNear(const GraphicsView& view, const QImage& image, QPointF scenePoint, const QColor& color,
                      int tolerance = 0) {
    const QPoint p = view.mapFromScene(scenePoint);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(p + QPoint(dx, dy));
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

void TestGraphicsView::renderGrid_data() {
    QTest::addColumn<double>("spacing");
    QTest::addColumn<QPointF>("between");
    QTest::addColumn<bool>("lineBetween");
    // Arms of +-1 m: with 1 m spacing the crosses join into lines; with 3 m they stand apart.
    QTest::newRow("1 m: continuous lines") << 1.0 << QPointF(0.5, 0) << true;
    QTest::newRow("3 m: separate crosses") << 3.0 << QPointF(1.5, 0) << false;
}

void TestGraphicsView::renderGrid() {
    QFETCH(double, spacing);
    QFETCH(QPointF, between);
    QFETCH(bool, lineBetween);

    QGraphicsScene scene;
    GraphicsView view;
    view.setScene(&scene);
    view.m_grid_show = true;
    view.m_grid_width = spacing;
    view.m_grid_height = spacing;
    const QImage image = renderMap(view, QRectF(-4, -4, 8, 8));
    QVERIFY(!image.isNull());

    const QColor grid(Qt::lightGray);
    const QColor white(Qt::white);
    // On a grid point and on an arm near it.
    QVERIFY(drawnNear(view, image, QPointF(0, 0), grid));
    QVERIFY(drawnNear(view, image, QPointF(0.6, 0), grid));
    QVERIFY(drawnNear(view, image, QPointF(0, -0.6), grid));
    QVERIFY(drawnNear(view, image, QPointF(spacing, spacing), grid));
    // Away from every line.
    QCOMPARE(pixelAt(view, image, QPointF(0.5, 0.5)), white);
    QCOMPARE(drawnNear(view, image, between, grid), lineBetween);

    // Switched off, nothing is drawn.
    view.m_grid_show = false;
    const QImage plain = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pixelAt(view, plain, QPointF(0, 0)), white);
}

void TestGraphicsView::gridCrossesAreBounded_data() {
    QTest::addColumn<double>("gx");
    QTest::addColumn<double>("gy");
    QTest::addColumn<QRectF>("exposed");
    QTest::addColumn<qint64>("exactLines"); // -1: only bounded
    // A normal grid is drawn in full: 11 x 11 points in (-5.5, -5.5, 11, 11), whose arms overlap
    // their neighbours': a line for each row and each column of them.
    QTest::newRow("normal grid, rows and columns") << 1.0 << 1.0 << QRectF(-5.5, -5.5, 11, 11) << qint64(11 + 11);
    // Crosses whose arms do not reach their neighbours: 3 x 3 points, two segments each.
    QTest::newRow("crosses apart") << 3.0 << 3.0 << QRectF(-5.5, -5.5, 11, 11) << qint64(2 * 3 * 3);
    QTest::newRow("apart one way only") << 1.0 << 3.0 << QRectF(-5.5, -5.5, 11, 11) << qint64(3 + 11 * 3);
    QTest::newRow("tiny spacing") << 1e-9 << 1e-9 << QRectF(-5, -5, 10, 10) << qint64(-1);
    QTest::newRow("far zoom-out") << 1.0 << 1.0 << QRectF(-1e7, -1e7, 2e7, 2e7) << qint64(-1);
    QTest::newRow("tiny in one direction") << 1e-12 << 2.0 << QRectF(-5, -5, 10, 10) << qint64(-1);
    QTest::newRow("zero spacing draws nothing") << 0.0 << 1.0 << QRectF(-5, -5, 10, 10) << qint64(0);
    QTest::newRow("negative spacing draws nothing") << 1.0 << -1.0 << QRectF(-5, -5, 10, 10) << qint64(0);
}

void TestGraphicsView::gridCrossesAreBounded() {
    QFETCH(double, gx);
    QFETCH(double, gy);
    QFETCH(QRectF, exposed);
    QFETCH(qint64, exactLines);

    GraphicsView view;
    view.m_grid_width = gx;
    view.m_grid_height = gy;
    LineCountingDevice device;
    {
        QPainter painter(&device);
        view.drawGrid(&painter, exposed);
    }
    const qint64 lines = device.engine.lines;
    if (exactLines >= 0) {
        QCOMPARE(lines, exactLines);
    } else {
        // Still a grid, but thinned out to a bounded number of crosses.
        QVERIFY2(lines > 0, "the grid vanished");
        QVERIFY2(lines <= qint64(2 * GraphicsView::kMaxGridCrosses + 4 * std::sqrt(GraphicsView::kMaxGridCrosses) + 8),
                 qPrintable(QString::number(lines)));
    }
}

// The background draws the crosses whose arms reach into what it draws, 2 m around it: at the
// closest zoom, with a fine grid, those are what the grid must be thinned out for.
void TestGraphicsView::backgroundGridIsBounded() {
    ShownMap map;
    QVERIFY(map.show());
    GraphicsView& view = map.view;
    view.m_grid_show = true;
    view.m_grid_width = view.m_grid_height = 0.002;
    view.setVisibleRect(QRectF(0, 0, 0.01, 0.01)); // held at the closest zoom
    LineCountingDevice device;
    {
        QPainter painter(&device);
        view.render(&painter, QRectF(0, 0, 400, 300), view.viewport()->rect());
    }
    QVERIFY(device.engine.lines > 0);
    QVERIFY2(device.engine.lines <=
                 qint64(2 * GraphicsView::kMaxGridCrosses + 4 * std::sqrt(GraphicsView::kMaxGridCrosses) + 8),
             qPrintable(QString::number(device.engine.lines)));
}

// Where the crosses' arms overlap, the grid draws a row or a column of them as one line: the
// pixels are those of the crosses drawn one by one, at any zoom and any place between pixels.
void TestGraphicsView::gridLinesAreItsCrosses_data() {
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("scale"); // pixels per metre
    QTest::addColumn<QPointF>("shift"); // pixels
    QTest::newRow("1 m at 37.3 pixels") << 1.0 << 37.3 << QPointF(0.3, 0.71);
    QTest::newRow("1.5 m at 21 pixels") << 1.5 << 21.0 << QPointF(0.5, 0.5);
    QTest::newRow("0.25 m at 90.1 pixels") << 0.25 << 90.1 << QPointF(0.87, 0.12);
    QTest::newRow("1.99 m at 12.6 pixels") << 1.99 << 12.6 << QPointF(0.02, 0.49);
    QTest::newRow("1 m at 3.3 pixels") << 1.0 << 3.3 << QPointF(0.6, 0.2);
}

void TestGraphicsView::gridLinesAreItsCrosses() {
    QFETCH(double, spacing);
    QFETCH(double, scale);
    QFETCH(QPointF, shift);
    GraphicsView view;
    view.m_grid_width = view.m_grid_height = spacing;
    const QSize size(300, 200);
    // The map's transform: y up, the origin near the middle.
    const QTransform toPixels = QTransform::fromScale(scale, -scale) *
                                QTransform::fromTranslate(150 + shift.x(), 100 + shift.y());
    const QRectF area = toPixels.inverted().mapRect(QRectF(QPointF(0, 0), size));
    QImage grid(size, QImage::Format_RGB32);
    grid.fill(Qt::white);
    {
        QPainter painter(&grid);
        painter.setTransform(toPixels);
        view.drawGrid(&painter, area);
    }
    // The crosses one by one, each arm a line of its own, where the grid puts them.
    QImage crosses(size, QImage::Format_RGB32);
    crosses.fill(Qt::white);
    {
        QPainter painter(&crosses);
        painter.setTransform(toPixels);
        painter.setPen(QPen(QBrush(Qt::lightGray), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const QRectF r = area.adjusted(-0.025, -0.025, 0.025, 0.025);
        const double arm = GraphicsView::kGridArm;
        for (double x = std::ceil(r.left() / spacing) * spacing; x < r.right(); x += spacing)
            for (double y = std::ceil(r.top() / spacing) * spacing; y < r.bottom(); y += spacing) {
                painter.drawLine(QLineF(x, y - arm, x, y + arm));
                painter.drawLine(QLineF(x - arm, y, x + arm, y));
            }
    }
    int drawn = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            drawn += crosses.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    QVERIFY(drawn > 100);
    QCOMPARE(grid, crosses);
}

void TestGraphicsView::renderSector_data() {
    QTest::addColumn<bool>("fullCircle");
    QTest::newRow("120 degrees") << false;
    QTest::newRow("full circle") << true;
}

void TestGraphicsView::renderSector() {
    QFETCH(bool, fullCircle);

    QGraphicsScene scene;
    GraphicsView view;
    view.setScene(&scene);
    view.bottomTop(QRectF(-5, -0.5, 10, 10), -0.25);
    view.m_sector_show = true;
    view.m_circle_show = fullCircle;
    const QImage image = renderMap(view, QRectF(-6, -6, 12, 12));
    QVERIFY(!image.isNull());

    const QColor gray(Qt::gray);
    const QColor white(Qt::white);
    // Straight up from the apex (90 degrees) and at 45 and 135 degrees: inside the wedge.
    QCOMPARE(pixelAt(view, image, QPointF(0, 3)), gray);
    QCOMPARE(pixelAt(view, image, QPointF(2, 2)), gray);
    QCOMPARE(pixelAt(view, image, QPointF(-2, 2)), gray);
    // Below the apex, and at 10 degrees: outside the 120-degree wedge.
    QCOMPARE(pixelAt(view, image, QPointF(0, -3)), fullCircle ? gray : white);
    QCOMPARE(pixelAt(view, image, QPointF(3, 0.5)), fullCircle ? gray : white);
    // Beyond the radius of 5 m.
    QCOMPARE(pixelAt(view, image, QPointF(0, 5.5)), white);
}

void TestGraphicsView::renderAxesOriginFloorplan() {
    QGraphicsScene scene;
    GraphicsView view;
    view.setScene(&scene);
    view.centerRect(QRectF(0, 0, 4, 4));
    view.m_coord_show = true;
    view.m_orgin_show = true;

    // A 20 x 10 pixel red image mapped onto (-5, -5)..(-1, -3): 0.2 m per pixel, image y down.
    QPixmap plan(20, 10);
    plan.fill(Qt::red);
    view.m_floorplan_pixmap = plan;
    view.m_floorplanTransform = QTransform::fromScale(0.2, -0.2) * QTransform::fromTranslate(-5, -3);
    view.m_floorrplan_show = true;

    const QImage image = renderMap(view, QRectF(-6, -6, 12, 12));
    QVERIFY(!image.isNull());
    // The x axis along y = 0 and its head at (4, 0); the y axis along x = 0.
    QVERIFY(drawnNear(view, image, QPointF(2, 0), Qt::black, 60));
    QVERIFY(drawnNear(view, image, QPointF(0, 2), Qt::black, 60));
    QCOMPARE(pixelAt(view, image, QPointF(3.85, 0.05)), QColor(Qt::black));
    // The origin circle of 0.25 m, outside the axes.
    // (antialiased, so the one-pixel circle may be a lighter red)
    QVERIFY(drawnNear(view, image, QPointF(-0.25, 0), QColor(255, 100, 100), 100));
    QVERIFY(!drawnNear(view, image, QPointF(-0.5, 0), QColor(255, 100, 100), 100));
    // The floor plan inside its frame, and nothing outside it.
    QCOMPARE(pixelAt(view, image, QPointF(-3, -4)), QColor(Qt::red));
    QCOMPARE(pixelAt(view, image, QPointF(-3, -2.5)), QColor(Qt::white));

    // A null image draws nothing, whatever the switch says.
    view.m_floorplan_pixmap = QPixmap();
    const QImage noPlan = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pixelAt(view, noPlan, QPointF(-3, -4)), QColor(Qt::white));
}

// The decorations come from a picture kept between repaints: after each change of a setting or
// of the zoom, the map looks exactly as a new map with the same settings.
void TestGraphicsView::decorationsFollowChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("grid on") << "grid";
    QTest::newRow("grid spacing") << "spacing";
    QTest::newRow("axes moved") << "axes";
    QTest::newRow("origin on") << "origin";
    QTest::newRow("sector, full circle") << "sector";
    QTest::newRow("zoomed and moved") << "zoom";
    QTest::newRow("everything off") << "off";
    QTest::newRow("dragged by hand") << "drag";
    QTest::newRow("zoomed by the wheel") << "wheel";
    // The wheel draws the background for the new zoom at once; a change before the repaint still shows.
    QTest::newRow("wheel, then the grid changed") << "wheel, grid";
    QTest::newRow("background colour") << "colour";
}

void TestGraphicsView::decorationsFollowChanges() {
    QFETCH(QString, change);
    auto setUp = [](GraphicsView& v, const QString& what) {
        const bool moved = what == "drag" || what.startsWith("wheel");
        // (A new background colour alone: the decorations as before.)
        v.m_grid_show = what != "off" && what != "before" && what != "colour";
        v.m_grid_width = v.m_grid_height = what == "spacing" ? 2.0 : 1.0;
        v.m_coord_show = what != "off";
        v.bottomTop(what == "axes" ? QRectF(-2, -1, 3, 4) : QRectF(-3, -3, 6, 6), -2.0);
        v.m_orgin_show = what == "origin" || moved;
        v.m_sector_show = what == "sector" || moved;
        v.m_circle_show = what == "sector";
        if (what == "colour") {
            QPalette palette = v.viewport()->palette();
            palette.setColor(v.viewport()->backgroundRole(), QColor(250, 240, 200));
            v.viewport()->setPalette(palette);
        }
    };
    const QRectF visible(-4, -4, 8, 8);
    const QRectF zoomed(-1.5, -2.5, 5, 5);

    QGraphicsScene scene;
    GraphicsView kept;
    kept.setScene(&scene);
    setUp(kept, QStringLiteral("before"));
    const QImage before = renderMap(kept, visible);
    QVERIFY(!before.isNull());
    setUp(kept, change);
    kept.setVisibleRect(change == "zoom" ? zoomed : visible);
    // Moved by hand or by the wheel, repainted after every step: a drag brings the map's strips
    // into view one by one.
    const bool wheel = change.startsWith("wheel");
    for (int i = 0; (change == "drag" || wheel) && i < 24; ++i) {
        if (change == "drag") {
            static const QPoint drags[] = {{5, 0}, {0, 4}, {-3, -3}, {7, 2}};
            kept.horizontalScrollBar()->setValue(kept.horizontalScrollBar()->value() - drags[i % 4].x());
            kept.verticalScrollBar()->setValue(kept.verticalScrollBar()->value() - drags[i % 4].y());
        } else {
            mapchecks::turnWheel(&kept, i % 5 < 3 ? 120 : -120);
            if (change == "wheel, grid")
                kept.m_grid_width = kept.m_grid_height = i % 2 == 0 ? 2.0 : 1.0;
        }
        kept.viewport()->grab();
    }
    const QImage after = kept.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QGraphicsScene freshScene;
    GraphicsView fresh;
    fresh.setScene(&freshScene);
    setUp(fresh, change);
    QImage expected = renderMap(fresh, change == "zoom" ? zoomed : visible);
    if (change == "drag" || wheel) {
        fresh.setTransform(kept.transform());
        fresh.horizontalScrollBar()->setValue(kept.horizontalScrollBar()->value());
        fresh.verticalScrollBar()->setValue(kept.verticalScrollBar()->value());
        QCOMPARE(fresh.viewportTransform(), kept.viewportTransform());
        expected = fresh.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QVERIFY(!expected.isNull());
    QCOMPARE(after.size(), expected.size());
    QVERIFY(after == expected);
    QVERIFY(after != before);
}

// A map whose background is see-through (as a style sheet may make it) lets what lies behind it
// show, as shown and after a drag moved its kept background: it is never black there.
void TestGraphicsView::seeThroughBackground() {
    const QColor red(200, 30, 30);
    QWidget behind;
    QPalette back = behind.palette();
    back.setColor(QPalette::Window, red);
    behind.setPalette(back);
    behind.setAutoFillBackground(true);
    behind.resize(400, 300);
    QGraphicsScene scene;
    GraphicsView view(&behind);
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setGeometry(behind.rect());
    QPalette see = view.viewport()->palette();
    see.setBrush(view.viewport()->backgroundRole(), Qt::transparent);
    view.viewport()->setPalette(see);
    behind.show();
    QVERIFY(testsupport::waitExposed(&behind));
    for (const bool dragged : {false, true}) {
        if (dragged)
            view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 7);
        view.viewport()->repaint();
        // What the screen shows, in its own pixels.
        const QImage shown =
            behind.screen()->grabWindow(behind.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = view.viewport()->devicePixelRatioF();
        for (const QPoint at : {QPoint(10, 10), QPoint(200, 150), QPoint(390, 290)}) {
            const QPoint pixel = (QPointF(at) * ratio).toPoint();
            const QString seen = QString("%1 at %2,%3%4")
                                     .arg(shown.pixelColor(pixel).name())
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(dragged ? ", dragged" : "");
            QVERIFY2(shown.pixelColor(pixel) == red, qPrintable(seen));
        }
    }
}

// A repaint asked for right after another one is held until the screen's next frame, then runs:
// the screen shows the last change, never a stale picture. So do repaints held while something
// is drawn on another thread: once the hold is let go (its bound far off, so only letting go can
// end it), or, should it never be, once the hold has lasted its bound; later repaints run as
// before.
void TestGraphicsView::heldRepaintIsNotLost_data() {
    QTest::addColumn<QString>("hold");
    QTest::newRow("too soon") << "";
    QTest::newRow("held, let go") << "let go";
    QTest::newRow("held, never let go") << "never";
}

void TestGraphicsView::heldRepaintIsNotLost() {
    QFETCH(QString, hold);
    QGraphicsScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    GraphicsView view;
    view.setScene(&scene);
    view.resize(400, 400);
    view.show();
    QVERIFY(testsupport::waitExposed(&view));
    view.setVisibleRect(QRectF(-5, -5, 10, 10));
    FramePacer* pacer = FramePacer::of(view.window());
    QVERIFY(pacer);
    QVERIFY(pacer->frameNanoseconds() > 0);

    const QColor colour(180, 90, 0);
    auto* line = scene.addLine(-4, 0, 4, 0, QPen(QBrush(colour), 0.3));
    auto onScreen = [&](QPointF p) {
        const QPoint at = view.viewport()->mapTo(view.window(), view.mapFromScene(p));
        return view.screen()->grabWindow(view.window()->winId()).toImage().pixelColor(at);
    };
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(QPointF(0, 0)), colour, testsupport::kEventWaitMs);
    if (hold == "let go")
        pacer->hold(24 * 3600 * 1000);
    else if (hold == "never")
        pacer->hold();
    // Two moves in a row, the second well within a frame of the first's repaint.
    line->setLine(-4, 2, 4, 2);
    QCoreApplication::processEvents();
    line->setLine(-4, -3, 4, -3);
    if (hold == "let go") {
        QCoreApplication::processEvents();
        pacer->letGo();
    }
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(QPointF(0, -3)), colour, testsupport::kEventWaitMs);
    QCOMPARE(onScreen(QPointF(0, 2)), QColor(Qt::white));
    QCOMPARE(onScreen(QPointF(0, 0)), QColor(Qt::white));
    if (hold == "never")
        pacer->letGo(); // (late: the hold ended with its bound)
    line->setLine(-4, 3, 4, 3);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(QPointF(0, 3)), colour, testsupport::kEventWaitMs);
}

UWB_TEST_MAIN(TestGraphicsView)
#include "tst_graphicsview.moc"
