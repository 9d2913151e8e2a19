#include "GraphicsView.h"

#include <QDataStream>
#include <QDebug>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QVector>
#include <QWheelEvent>

#include "FramePacer.h"
#include "DevicePixels.h"

#include <algorithm>
#include <cmath>

namespace {

QPen thinPen(const QColor& color) {
    // Width 0: a cosmetic pen, one pixel wide at any zoom.
    return QPen(QBrush(color), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

GraphicsView::GraphicsView(QWidget* parent) : QGraphicsView(parent) {
    qDebug() << "Graphics 构造函数";

    setMouseTracking(false);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // One rectangle around everything that changed, not the exact union of the changed items:
    // a live map changes items all over it between two frames, and clipping each drawn span
    // to such a patchwork cost more than drawing the whole rectangle.
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // The decorations come from the view's own background picture (see followBackground), which
    // covers the whole viewport: the viewport's background need not be filled first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, viewportBrush().isOpaque());

    // The scene is in metres with y pointing up.
    scale(1, -1);
    setVisibleRect(QRectF(-1, -1, 6, 6));
    // Bounds how far the user can pan.
    setSceneRect(panBounds());
}

GraphicsView::~GraphicsView() = default;

void GraphicsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit mouseMovePoint(uint32_t(event->button()), event->pos());
    QGraphicsView::mousePressEvent(event);
}

void GraphicsView::mouseReleaseEvent(QMouseEvent* event) {
    QGraphicsView::mouseReleaseEvent(event);
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
}

void GraphicsView::wheelEvent(QWheelEvent* event) {
    // One notch (120) away from the user zooms in by 1.1, toward the user out by 0.9.
    // A large accumulated delta must never give a factor of zero or below (which
    // would collapse or mirror the map), nor an absurdly large one.
    double factor = event->angleDelta().y() / 1200.0 + 1.0;
    factor = std::clamp(factor, kMinWheelFactor, kMaxWheelFactor);
    const QTransform before = transform();
    zoomWithinBounds(factor);
    if (transform() != before) {
        emit wheelZoomed();
        // The background picture for the new zoom is drawn now too, while the repaint waits for
        // the screen's next frame: the repaint finds it ready.
        if (isVisible()) {
            noteBackgroundKey();
            followBackground(viewport()->devicePixelRatioF());
        }
    }
    // The wheel only zooms, about the view centre. The base handler would also scroll
    // (the scroll bars are hidden, not gone) and carry the map out of the view.
    event->accept();
}

void GraphicsView::paintEvent(QPaintEvent* event) {
    // The views change the decoration fields without a word: a change is seen here, and the
    // background picture drawn anew.
    noteBackgroundKey();
    m_painting = true;
    QGraphicsView::paintEvent(event);
    m_painting = false;
}

void GraphicsView::scrollContentsBy(int dx, int dy) {
    // A live map repaints nearly all of its viewport at every frame (range circles and tracks
    // reach all over it): moving the window's pixels first would be work thrown away (on the X
    // server a copy of the whole window, four times the pixels on a high-density screen, and
    // the first one took longer than several frames). The viewport is repainted whole instead;
    // the pictures the map draws from move themselves.
    const ViewportUpdateMode mode = viewportUpdateMode();
    setViewportUpdateMode(FullViewportUpdate);
    QGraphicsView::scrollContentsBy(dx, dy);
    setViewportUpdateMode(mode);
}

bool GraphicsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // A background brush that lets the widget below show through wants that drawn first (the
        // picture itself follows the brush through backgroundKey).
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent, viewportBrush().isOpaque());
    }
    return QGraphicsView::viewportEvent(event);
}

void GraphicsView::resizeEvent(QResizeEvent* event) {
    qDebug() << "resize事件";
    QGraphicsView::resizeEvent(event);
    fitVisibleRect();
}

void GraphicsView::contextMenuEvent(QContextMenuEvent* event) {
    QGraphicsView::contextMenuEvent(event);
}

void GraphicsView::showEvent(QShowEvent* event) {
    qDebug() << "show事件";
    QGraphicsView::showEvent(event);
    FramePacer::pace(this);
    fitVisibleRect();
}

void GraphicsView::zoomWithinBounds(double factor) {
    // The transform is a scale (y mirrored) and a translation: its diagonal is the zoom.
    const double now = std::max(std::abs(transform().m11()), std::abs(transform().m22()));
    if (!(now > 0.0) || !std::isfinite(now) || !(factor > 0.0))
        return;
    factor = std::clamp(factor, kMinPixelsPerMetre / now, kMaxPixelsPerMetre / now);
    if (factor != 1.0)
        scale(factor, factor);
}

void GraphicsView::fitVisibleRect() {
    fitInView(_visibleRect, Qt::KeepAspectRatio);
    zoomWithinBounds(1.0);
}

void GraphicsView::drawBackground(QPainter* painter, const QRectF& rect) {
    if (!m_painting || painter->device() != viewport()) {
        // A picture of the scene (render): the decorations drawn for it.
        paintBackground(painter, rect);
        return;
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    followBackground(ratio);
    drawDevicePixels(painter, m_background, QPoint(0, 0), m_background.rect(), ratio);
}

void GraphicsView::paintBackground(QPainter* painter, const QRectF& rect) {
    // Often only a strip of the view is drawn (what a drag brings into view). The grid's crosses
    // beside it reach in with their arms, and the grid thins out as the whole view with the arms
    // around it needs: a strip shows what the whole view shows there.
    auto withArms = [](const QRectF& r) { return r.adjusted(-kGridArm, -kGridArm, kGridArm, kGridArm); };
    const QRectF reach = withArms(rect);
    drawDecorations(painter, reach, withArms(mapToScene(viewport()->rect()).boundingRect()) | reach);
    QGraphicsView::drawBackground(painter, rect);
}

QBrush GraphicsView::viewportBrush() const {
    return viewport()->palette().brush(viewport()->backgroundRole());
}

void GraphicsView::followBackground(qreal ratio) {
    const QSize pixels = devicePixelSize(viewport()->size(), ratio);
    const QBrush brush = viewportBrush();
    const bool opaque = brush.isOpaque();
    const QTransform toPicture = viewportTransform() * QTransform::fromScale(ratio, ratio);
    QRegion stale(QRect(QPoint(0, 0), pixels));
    if (m_background.size() != pixels || m_background.hasAlphaChannel() == opaque) {
        // Kept otherwise: a new picture at every zoom step would cost all its pages anew.
        m_background = QPixmap(pixels);
        if (!opaque)
            m_background.fill(Qt::transparent); // (which gives it its alpha channel)
    } else if (!m_backgroundStale && toPicture == m_backgroundTransform) {
        stale = QRegion();
    } else if (QPoint by;
               !m_backgroundStale && movedByWholePixels(m_backgroundTransform, toPicture, pixels, &by)) {
        stale = QRegion();
        m_background.scroll(by.x(), by.y(), m_background.rect(), &stale);
    }
    m_backgroundStale = false;
    m_backgroundTransform = toPicture;
    if (stale.isEmpty())
        return;
    QPainter painter(&m_background);
    painter.setClipRegion(stale);
    // The scene has no background brush of its own: the picture gets the viewport's.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(stale.boundingRect(), brush);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setTransform(toPicture);
    paintBackground(&painter, toPicture.inverted().mapRect(QRectF(stale.boundingRect())));
}

void GraphicsView::noteBackgroundKey() {
    const QByteArray key = backgroundKey();
    if (key != m_backgroundKey) {
        m_backgroundKey = key;
        m_backgroundStale = true;
    }
}

QByteArray GraphicsView::backgroundKey() const {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << viewportBrush() << backgroundBrush() << (scene() ? scene()->backgroundBrush() : QBrush())
        << m_grid_show << m_floorrplan_show << m_coord_show << m_orgin_show << m_grid_width << m_grid_height
        << m_floorplan_pixmap.cacheKey() << m_floorplanTransform << m_sector_show << m_circle_show
        << m_coord.Color << m_coord.hline << m_coord.vline << m_coord.sectorRect;
    for (int i = 0; i < 3; ++i)
        out << m_coord.hpoints[i] << m_coord.vpoints[i];
    return key;
}

void GraphicsView::drawDecorations(QPainter* painter, const QRectF& rect, const QRectF& counted) {
    if (m_sector_show)
        drawSector(painter, rect);
    if (m_grid_show)
        drawGrid(painter, rect, counted);
    if (m_floorrplan_show)
        drawFloorplan(painter, rect);
    if (m_coord_show)
        drawCoord(painter, rect);
    if (m_orgin_show)
        drawOrigin(painter);
}

void GraphicsView::drawForeground(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(painter)
    Q_UNUSED(rect)
}

void GraphicsView::translateView(double dx, double dy) {
    setVisibleRect(_visibleRect.translated(dx, dy));
}

void GraphicsView::scaleView(double sx, double sy) {
    scaleView(sx, sy, _visibleRect.center());
}

void GraphicsView::scaleView(double sx, double sy, QPointF center) {
    QRectF r = _visibleRect;
    const QPointF d = center - r.topLeft();
    r.translate(d);

    const double oldWidth = _visibleRect.width();
    const double oldHeight = _visibleRect.height();
    const double newWidth = std::max(1.0, std::min(200.0, oldWidth * sx));
    const double newHeight = std::max(1.0, std::min(200.0, oldHeight * sy));
    r.setWidth(newWidth);
    r.setHeight(newHeight);

    // An empty stored rectangle has no proportions to keep: its corner stays on the centre.
    const double kx = oldWidth > 0 ? newWidth / oldWidth : 0.0;
    const double ky = oldHeight > 0 ? newHeight / oldHeight : 0.0;
    r.translate(-d.x() * kx, -d.y() * ky);
    setVisibleRect(r);
}

void GraphicsView::setVisibleRect(const QRectF& rect) {
    _visibleRect = rect;
    fitVisibleRect();
    qDebug() << "可视矩形" << _visibleRect;
}

QRectF GraphicsView::visibleRect() const {
    return _visibleRect;
}

void GraphicsView::CreatePointNodes(QPointF tip, QPointF start, bool horizontal) {
    const float angle = float(std::atan2(tip.y() - start.y(), tip.x() - start.x()) + 3.1415926);
    const float length = 0.5f;
    const float halfAngle = 0.5f;

    QPointF* points = horizontal ? m_coord.hpoints : m_coord.vpoints;
    points[0] = tip;
    points[1] = tip + QPointF(length * std::cos(angle - halfAngle), length * std::sin(angle - halfAngle));
    points[2] = tip + QPointF(length * std::cos(angle + halfAngle), length * std::sin(angle + halfAngle));
}

void GraphicsView::centerRect(QRectF visibleRect) {
    const double x = visibleRect.left();
    const double y = visibleRect.top();
    const double w = visibleRect.width();
    const double h = visibleRect.height();

    setVisibleRect(visibleRect);
    // Zoom out a little so the axes and their arrow heads stand inside the map.
    scaleView(1.4471999999999998, 1.4471999999999998, _visibleRect.center());

    m_coord.hline = QLineF(x, y, x + w, y);
    m_coord.vline = QLineF(x, y, x, y + h);
    CreatePointNodes(QPointF(x + w, y), QPointF(x, y), true);
    CreatePointNodes(QPointF(x, y + h), QPointF(x, y), false);
}

void GraphicsView::centerAt(double x, double y) {
    QRectF r = _visibleRect;
    r.moveCenter(QPointF(x, y));
    setVisibleRect(r);
}

void GraphicsView::bottomTop(QRectF visibleRect, double top) {
    const double x = visibleRect.left();
    const double y = visibleRect.top();
    const double w = visibleRect.width();
    const double h = visibleRect.height();

    QRectF r = visibleRect;
    r.moveTop(top);
    setVisibleRect(r);

    m_coord.hline = QLineF(x, 0, x + w, 0);
    m_coord.vline = QLineF(0, y, 0, y + h);
    CreatePointNodes(QPointF(x + w, 0), QPointF(0, 0), true);
    CreatePointNodes(QPointF(0, y + h), QPointF(0, 0), false);
    qDebug() << "bottomTop" << m_coord.hline << m_coord.vline;

    // The AOA views pass squares centred on x = 0: the sector's circle is the
    // square of the same side centred on the origin.
    m_coord.sectorRect = QRectF(x, x, w, h);
}

void GraphicsView::centerTop(double top) {
    QRectF r = _visibleRect;
    r.moveTop(top);
    setVisibleRect(r);
}

void GraphicsView::drawSector(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(rect)
    painter->setPen(thinPen(Qt::gray));
    painter->setBrush(QBrush(Qt::gray, Qt::SolidPattern));
    // Angles in sixteenths of a degree; with the y-up scene, 210 degrees and a span
    // of 120 open the wedge upward on the screen, between 30 and 150 degrees.
    if (m_circle_show)
        painter->drawPie(m_coord.sectorRect, 0, 5760);
    else
        painter->drawPie(m_coord.sectorRect, 3360, 1920);
}

void GraphicsView::drawGrid(QPainter* painter, const QRectF& rect) {
    drawGrid(painter, rect, rect);
}

void GraphicsView::drawGrid(QPainter* painter, const QRectF& rect, const QRectF& counted) {
    const QRectF r = rect.adjusted(-0.025, -0.025, 0.025, 0.025);
    const QRectF c = counted.adjusted(-0.025, -0.025, 0.025, 0.025);
    double gx = m_grid_width;
    double gy = m_grid_height;
    if (!(gx > 0 && gy > 0) || !std::isfinite(gx) || !std::isfinite(gy) || !r.isValid() || !c.isValid())
        return;

    // Thin the grid out to a multiple of the spacing while `counted` would have too many
    // crosses for one pass; the crosses kept still lie on the configured spacing.
    double nx = c.width() / gx + 1.0;
    double ny = c.height() / gy + 1.0;
    while (nx * ny > kMaxGridCrosses) {
        if (nx >= ny) {
            gx *= 2.0;
            nx = c.width() / gx + 1.0;
        } else {
            gy *= 2.0;
            ny = c.height() / gy + 1.0;
        }
    }
    nx = r.width() / gx + 1.0;
    ny = r.height() / gy + 1.0;

    const double x0 = std::ceil(r.left() / gx) * gx;
    const double y0 = std::ceil(r.top() / gy) * gy;
    const int maxX = int(nx) + 1;
    const int maxY = int(ny) + 1;

    // Where the arms of neighbouring crosses overlap (a spacing under two arms), a row or a column
    // of them is one line: the same pixels, for a fraction of the painter's work (at a zoom step of
    // a large screen, thousands of arms took milliseconds).
    const bool rowsJoin = gx < 2 * kGridArm;
    const bool columnsJoin = gy < 2 * kGridArm;
    QVector<double> xs;
    QVector<double> ys;
    double x = x0;
    for (int i = 0; i < maxX && x < r.right(); ++i, x += gx)
        xs.append(x);
    double y = y0;
    for (int j = 0; j < maxY && y < r.bottom(); ++j, y += gy)
        ys.append(y);
    if (xs.isEmpty() || ys.isEmpty())
        return;
    QVector<QLineF> lines;
    lines.reserve((columnsJoin ? xs.size() : xs.size() * ys.size()) +
                  (rowsJoin ? ys.size() : xs.size() * ys.size()));
    for (double cx : xs) {
        if (columnsJoin) {
            lines.append(QLineF(cx, ys.first() - kGridArm, cx, ys.last() + kGridArm));
            continue;
        }
        for (double cy : ys)
            lines.append(QLineF(cx, cy - kGridArm, cx, cy + kGridArm));
    }
    for (double cy : ys) {
        if (rowsJoin) {
            lines.append(QLineF(xs.first() - kGridArm, cy, xs.last() + kGridArm, cy));
            continue;
        }
        for (double cx : xs)
            lines.append(QLineF(cx - kGridArm, cy, cx + kGridArm, cy));
    }

    painter->setPen(thinPen(Qt::lightGray));
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(lines);
}

void GraphicsView::drawFloorplan(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(rect)
    if (m_floorplan_pixmap.isNull())
        return;
    painter->save();
    // The floor-plan transform maps image pixels to metres and applies first.
    painter->setTransform(m_floorplanTransform, true);
    painter->setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPixmap(0, 0, m_floorplan_pixmap);
    painter->drawRect(QRectF(0, 0, m_floorplan_pixmap.width(), m_floorplan_pixmap.height()));
    painter->restore();
}

void GraphicsView::drawCoord(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(rect)
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QBrush(m_coord.Color), 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(QBrush(m_coord.Color, Qt::SolidPattern));
    painter->drawLine(m_coord.hline);
    painter->drawLine(m_coord.vline);
    painter->drawPolygon(m_coord.hpoints, 3, Qt::OddEvenFill);
    painter->drawPolygon(m_coord.vpoints, 3, Qt::OddEvenFill);
}

void GraphicsView::drawOrigin(QPainter* painter) {
    painter->setPen(thinPen(Qt::red));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QPointF(0, 0), 0.25, 0.25);
}
