// The 2D metre map of every product view.
//
// The scene is in metres with y pointing up on the screen (the view's first
// transformation is a scale of (1, -1)); in scene terms a rectangle's top() is
// its lowest y and lies at the bottom edge of the widget. The map draws its
// decorations (sector, grid, floor plan, axes, origin) in the background pass,
// under the view's own items, and keeps a stored visible rectangle that it fits
// into the widget at every show, resize and change of that rectangle.
//
// A live map repaints often: the decorations come from the view's background picture, in the
// screen's device pixels, which a drag scrolls and which is drawn anew when the zoom, the size,
// the viewport's background or a decoration field changes (the fields are compared at every
// repaint) or a drag moves it by a part of a device pixel (at a fractional device pixel ratio).
// A zoom step of the wheel draws it at once, while the repaint waits for the screen's next frame.
// The picture is kept from one zoom step to the next (a new one would cost all its pages anew,
// which on a high-density screen took longer than a frame). The map's window repaints no more
// often than its screen shows frames (FramePacer).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>

// Geometry of the axes, their arrow heads and the angle-of-arrival sector.
struct CoordDecoration {
    QColor Color = Qt::black;
    QPointF hpoints[3]; // arrow head of the horizontal axis: tip, then the two back corners
    QPointF vpoints[3]; // arrow head of the vertical axis, same order
    QLineF hline;
    QLineF vline;
    QRectF sectorRect; // bounding rectangle of the sector's circle
};

class GraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GraphicsView(QWidget* parent = nullptr);
    ~GraphicsView() override;

    // Display switches and settings, written by the views and read at every repaint.
    bool m_grid_show = false;
    bool m_floorrplan_show = false;
    bool m_coord_show = false;
    bool m_orgin_show = false;
    double m_grid_width = 1.0;
    double m_grid_height = 1.0;
    QPixmap m_floorplan_pixmap;
    QTransform m_floorplanTransform; // image pixel coordinates to scene metres
    bool m_sector_show = false;
    bool m_circle_show = false; // full-circle (360 degree) display instead of the 120 degree sector

    // Most grid crosses drawn in one background pass. When the spacing would give
    // more, the grid thins out to a multiple of the spacing so a far zoom-out or a
    // tiny spacing cannot stall the repaint.
    static constexpr double kMaxGridCrosses = 40000.0;
    // Half the length of a grid cross's arm, metres.
    static constexpr double kGridArm = 1.0;
    // Bounds of the scale factor of one wheel event.
    static constexpr double kMinWheelFactor = 0.1;
    static constexpr double kMaxWheelFactor = 10.0;
    // How far the map zooms, in screen pixels per metre, however long the wheel is held or however
    // small or large a rectangle is to be shown: from 2.5 cm across 1000 pixels (a millimetre across
    // 40) to 100 km across 1000. Across the pan bounds every pixel coordinate then stays under
    // 10^8, well inside an int. Closer, a tag's dot would be some 20,000 pixels across, past which
    // the painter starts to lose the fill of a large ellipse drawn under a scale.
    static constexpr double kMaxPixelsPerMetre = 4e4;
    static constexpr double kMinPixelsPerMetre = 1e-2;

    // How far the user can pan, in metres. The maps' scenes take it as their fixed rectangle too:
    // a scene without one works out the bounds of all its items after every change, which at
    // tens of thousands of track segments cost more than drawing them.
    static QRectF panBounds() { return QRectF(-500, -500, 1000, 1000); }

    void translateView(double dx, double dy);
    void scaleView(double sx, double sy);
    void scaleView(double sx, double sy, QPointF center);
    void setVisibleRect(const QRectF& rect);
    QRectF visibleRect() const;
    void CreatePointNodes(QPointF tip, QPointF start, bool horizontal);

    const CoordDecoration& coordDecoration() const { return m_coord; }

    void drawSector(QPainter* painter, const QRectF& rect);
    void drawGrid(QPainter* painter, const QRectF& rect);
    void drawFloorplan(QPainter* painter, const QRectF& rect);
    void drawCoord(QPainter* painter, const QRectF& rect);
    void drawOrigin(QPainter* painter);

signals:
    void mouseMovePoint(uint32_t MouseButton, QPoint pos);
    // The wheel zoomed the map (its transform is the new one already; the repaint is still to
    // come): what the map draws anew at a zoom step can start now.
    void wheelZoomed();

public slots:
    void centerRect(QRectF visibleRect);
    void centerAt(double x, double y);
    void bottomTop(QRectF visibleRect, double top);
    void centerTop(double top);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Scales the view by `factor` about its centre, no further than the zoom's bounds (a factor
    // of 1 brings a view fitted beyond them back to the nearest bound).
    void zoomWithinBounds(double factor);
    // Fits the stored visible rectangle into the widget, within the zoom's bounds.
    void fitVisibleRect();
    // The sector, grid, floor plan, axes and origin, as switched on; the grid thinned out as
    // `counted` needs.
    void drawDecorations(QPainter* painter, const QRectF& rect, const QRectF& counted);
    // The grid's crosses in `rect`, thinned out to what `counted` can show.
    void drawGrid(QPainter* painter, const QRectF& rect, const QRectF& counted);
    // What the decoration fields say: changes whenever the decorations would change.
    QByteArray backgroundKey() const;
    // Marks the background picture to be drawn anew when the decoration fields changed since it was.
    void noteBackgroundKey();
    // The decorations and the scene's background within `rect` (scene metres).
    void paintBackground(QPainter* painter, const QRectF& rect);
    // The brush the viewport's background is painted with.
    QBrush viewportBrush() const;
    // Brings the background picture to the view as it is now: moved with a drag, the strip that
    // came into view drawn, or drawn anew.
    void followBackground(qreal ratio);

    QRectF _visibleRect;
    QByteArray m_backgroundKey;       // of the decorations in the background picture
    bool m_painting = false;          // within a repaint of the viewport
    QPixmap m_background;             // the decorations, in the viewport's device pixels
    QTransform m_backgroundTransform; // from the scene to the picture's pixels, as drawn
    bool m_backgroundStale = true;    // to be drawn anew at the next repaint
    CoordDecoration m_coord;
};
