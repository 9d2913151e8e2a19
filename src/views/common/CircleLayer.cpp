#include "CircleLayer.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include "DevicePixels.h"
#include "ViewItems.h"

RangeCircleItem::RangeCircleItem() {
    // Moves reach itemChange only with this flag; the layer draws the circle where it is now.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

void RangeCircleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (brush().style() != Qt::NoBrush) {
        QGraphicsEllipseItem::paint(painter, option, widget);
        return;
    }
    viewitems::paintEllipseInPixels(this, painter, option, widget);
}

void rangeCircleChanged(QGraphicsEllipseItem* circle) {
    if (auto* range = dynamic_cast<RangeCircleItem*>(circle))
        range->changed();
}

// --- CircleLayer ---------------------------------------------------------------------------------

namespace {

// Radius in pixels past which the midpoint walk would take long for a circle that mostly lies
// off the map; such a circle goes to the painter, which clips its outline first.
constexpr double kMaxRasterRadius = 4096.0;

// From this many rows of circles on (summed over the circles drawn), a picture is drawn on two
// threads.
constexpr long kManyCircleRows = 16384;

// The picture of the window the painter paints into, where the outlines can be put into it
// directly: the raster engine on a picture of 32-bit pixels, no clip of the painter's own, the
// part of `widget` it may paint (`bounds`, its device pixels) one rectangle, and the painter's device
// transform `toPicture` moved by whole pixels (so the outlines land on the pixels they would in
// the layer's picture). Null otherwise.
QImage* windowPixels(QPainter* painter, const QWidget* widget, const QTransform& toPicture, QRect* bounds) {
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter->hasClipping() ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform toWindow = painter->deviceTransform();
    const double dx = toWindow.dx() - toPicture.dx();
    const double dy = toWindow.dy() - toPicture.dy();
    if (toWindow.type() > QTransform::TxScale || toWindow.m11() != toPicture.m11() ||
        toWindow.m22() != toPicture.m22() || dx != std::round(dx) || dy != std::round(dy))
        return nullptr;
    const QRegion clip = engine->systemClip();
    if (clip.rectCount() > 1)
        return nullptr;
    // The widget's own pixels: the picture's, moved by the difference.
    const qreal ratio = widget->devicePixelRatioF();
    const QRect own(QPoint(int(dx), int(dy)), devicePixelSize(widget->size(), ratio));
    *bounds = (clip.isEmpty() ? image->rect() : clip.boundingRect()) & image->rect() & own;
    return image;
}

} // namespace

CircleLayer::CircleLayer(QGraphicsScene* scene) : MapLayer(scene) {}

CircleLayer* CircleLayer::forScene(QGraphicsScene* scene, double z) {
    return inScene<CircleLayer>(scene, z);
}

void CircleLayer::add(RangeCircleItem* circle) {
    if (!m_circles.add(this, circle))
        return;
    shelve(circle);
    changed(circle);
}

void CircleLayer::changed(RangeCircleItem* circle) {
    if (!circle || circle->m_layer != this)
        return;
    if (shown(circle))
        grow(circle->sceneBoundingRect());
    update();
}

void CircleLayer::forget(int slot, const void* item) {
    if (!m_circles.forget(slot, item))
        return;
    // Slots of deleted circles are dropped once they are many.
    if (m_circles.gone() > 64 && m_circles.gone() > int(m_circles.size()) / 2)
        m_circles.drop([](size_t, size_t) {});
    update();
}

CircleLayer::Place CircleLayer::place(const RangeCircleItem* circle, const QTransform& toScreen,
                                      const QRect& bounds, Ring* ring) {
    const QPen pen = circle->pen();
    const QColor colour = pen.color();
    if (toScreen.type() > QTransform::TxScale || std::abs(toScreen.m11()) != std::abs(toScreen.m22()) ||
        pen.style() != Qt::SolidLine || pen.widthF() != 0.0 || pen.brush().style() != Qt::SolidPattern ||
        colour.alpha() != 255 || circle->brush().style() != Qt::NoBrush || drawnOpacity(circle) != 1.0 ||
        circle->graphicsEffect())
        return Place::ByPainter;
    const QRectF r = circle->rect();
    if (r.width() != r.height())
        return Place::ByPainter;
    const QPointF centre = toScreen.map(r.center());
    const double radius = r.width() / 2.0 * std::abs(toScreen.m11());
    if (!(radius >= 1.0) || radius > kMaxRasterRadius || !std::isfinite(centre.x()) ||
        !std::isfinite(centre.y()))
        return Place::ByPainter;
    // Off the picture altogether: nothing to draw (and its centre need not fit in an int).
    if (centre.x() + radius < bounds.left() - 1.0 || centre.y() + radius < bounds.top() - 1.0 ||
        centre.x() - radius > bounds.right() + 2.0 || centre.y() - radius > bounds.bottom() + 2.0)
        return Place::Outside;
    // Whole pixels: within a pixel of where the painter's own midpoint routine puts the outline.
    ring->cx = int(std::floor(centre.x()));
    ring->cy = int(std::floor(centre.y()));
    ring->r = int(std::lround(radius));
    ring->box = QRect(ring->cx - ring->r, ring->cy - ring->r, 2 * ring->r + 1, 2 * ring->r + 1) & bounds;
    if (ring->box.isEmpty())
        return Place::Outside;
    ring->colour = colour.rgba();
    ring->rows = rowsOf(ring->r);
    return Place::Drawn;
}

const CircleRow* CircleLayer::rowsOf(int radius) {
    if (m_rows.empty())
        m_rows.resize(size_t(kMaxRasterRadius) + 1);
    std::vector<CircleRow>& rows = m_rows[size_t(radius)];
    if (rows.empty()) {
        midpointRows(radius, rows);
        m_keptRows += rows.size();
    }
    return rows.data();
}

void CircleLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QStyleOptionGraphicsItem itemOption;
    if (option)
        itemOption = *option;
    itemOption.state &= ~QStyle::State_Selected;
    if (!paintsScreen(painter, widget) || painter->testRenderHint(QPainter::Antialiasing)) {
        // Every circle through its item's own painting.
        paintEach(painter, m_circles,
                  [&](RangeCircleItem* circle) { circle->paint(painter, &itemOption, widget); });
        return;
    }
    const QTransform base = painter->worldTransform();
    const qreal ratio = widget->devicePixelRatioF();
    const QTransform toPicture = base * QTransform::fromScale(ratio, ratio);
    // The rows of every radius drawn are kept from one repaint to the next (most circles keep
    // theirs), up to a bound.
    constexpr size_t kKeptRows = size_t(1) << 20;
    if (m_keptRows > kKeptRows) {
        m_rows.clear();
        m_keptRows = 0;
    }
    std::vector<Ring> rings;
    rings.reserve(m_circles.size());
    QRect touched;
    long rows = 0;
    // Places every circle on the picture `to` maps to, within `bounds`; false when some circle
    // must be painted by its item.
    auto placeAll = [&](const QTransform& to, const QRect& bounds) {
        rings.clear();
        touched = QRect();
        rows = 0;
        for (RangeCircleItem* circle : m_circles) {
            if (!circle || !shown(circle))
                continue;
            Ring ring;
            const Place place = this->place(circle, circle->sceneTransform() * to, bounds, &ring);
            if (place == Place::ByPainter)
                return false;
            if (place == Place::Drawn) {
                rings.push_back(ring);
                touched |= ring.box;
                rows += ring.box.height();
            }
        }
        return true;
    };
    // Most often the outlines go straight into the picture of the window: opaque pixels laid
    // over the map there are what a picture of them laid over it would leave, without clearing
    // and laying a picture of the whole viewport at every repaint (on a high-density screen, four
    // times the pixels).
    QRect bounds;
    QImage* window = windowPixels(painter, widget, toPicture, &bounds);
    const bool direct = window && placeAll(painter->deviceTransform(), bounds);
    bool byPainter = false;
    if (!direct) {
        // Else into the layer's picture, the viewport's size in the screen's own pixels; only what
        // the last repaint drew on is cleared.
        const QSize pixels = devicePixelSize(widget->size(), ratio);
        if (m_picture.size() != pixels) {
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_picture.fill(Qt::transparent);
            m_drawn = QRect();
        }
        byPainter = !placeAll(toPicture, m_picture.rect());
    }
    // (The pixels, taken before any thread writes to them.)
    QImage& target = direct ? *window : m_picture;
    uchar* const bits = target.bits();
    const qsizetype line = target.bytesPerLine();
    const QRect columns = direct ? bounds : m_picture.rect();
    auto drawRing = [&](const Ring& ring, int top, int bottom) {
        for (int y = std::max(top, ring.box.top()); y <= std::min(bottom, ring.box.bottom()); ++y)
            putCircleRow(reinterpret_cast<QRgb*>(bits + y * line), columns.left(), columns.right(), ring.cx,
                         ring.rows[std::abs(y - ring.cy)], ring.colour);
    };
    const QRect cleared = direct ? QRect() : m_drawn;
    auto clear = [&](int top, int bottom) {
        clearPixels(bits, line,
                    QRect(QPoint(cleared.left(), std::max(top, cleared.top())),
                          QPoint(cleared.right(), std::min(bottom, cleared.bottom()))));
    };
    if (byPainter) {
        // Some circle the layer cannot draw as the item would: every circle in its turn, each
        // drawn into the picture by the walk or by the item's own painting.
        clear(cleared.top(), cleared.bottom());
        touched = QRect();
        std::unique_ptr<QPainter> other;
        for (RangeCircleItem* circle : m_circles) {
            if (!circle || !shown(circle))
                continue;
            const QTransform toScreen = circle->sceneTransform() * toPicture;
            Ring ring;
            const Place place = this->place(circle, toScreen, m_picture.rect(), &ring);
            if (place == Place::Drawn) {
                drawRing(ring, ring.box.top(), ring.box.bottom());
                touched |= ring.box;
            }
            if (place != Place::ByPainter)
                continue;
            if (!other) {
                other = std::make_unique<QPainter>(&m_picture);
                other->setRenderHints(painter->renderHints());
            }
            other->setWorldTransform(toScreen);
            other->setOpacity(drawnOpacity(circle));
            circle->paint(other.get(), &itemOption, nullptr);
            touched = m_picture.rect();
        }
    } else {
        // In stripes of rows, each cleared (in the layer's picture) and drawn with every circle
        // that crosses it, in order, before the next; many circles on two threads, each taking
        // every other stripe.
        const QRect all = cleared | touched;
        const int parts = rows >= kManyCircleRows ? sharedParts() : 1;
        runParts(parts, [&](int k) {
            for (int stripe = all.top() / kStripe; stripe <= all.bottom() / kStripe; ++stripe) {
                if (stripe % parts != k)
                    continue;
                const int top = std::max(stripe * kStripe, all.top());
                const int bottom = std::min(stripe * kStripe + kStripe - 1, all.bottom());
                clear(top, bottom);
                for (const Ring& ring : rings)
                    drawRing(ring, top, bottom);
            }
        });
    }
    if (direct)
        return;
    m_drawn = touched;
    if (!touched.isEmpty())
        drawDevicePixels(painter, m_picture, touched.topLeft(), touched, ratio);
}
