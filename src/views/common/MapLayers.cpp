#include "MapLayers.h"

#include <QGraphicsScene>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// One layer of each kind per scene; looked up when a ring or a circle is made.
template <class Layer>
QHash<const QGraphicsScene*, Layer*>& layers() {
    static QHash<const QGraphicsScene*, Layer*> all;
    return all;
}

template <class Layer>
Layer* layerOf(QGraphicsScene* scene, double z, Layer* (*make)(QGraphicsScene*)) {
    if (!scene)
        return nullptr;
    auto& all = layers<Layer>();
    if (Layer* layer = all.value(scene))
        return layer;
    Layer* layer = make(scene);
    layer->setZValue(z);
    layer->setAcceptedMouseButtons(Qt::NoButton);
    scene->addItem(layer);
    all.insert(scene, layer);
    return layer;
}

template <class Layer>
void dropLayer(const QGraphicsScene* scene, const Layer* layer) {
    auto& all = layers<Layer>();
    const auto it = all.find(scene);
    if (it != all.end() && it.value() == layer)
        all.erase(it);
}

} // namespace

bool layerSeesChange(QGraphicsItem::GraphicsItemChange change) {
    switch (change) {
    case QGraphicsItem::ItemOpacityHasChanged:
    case QGraphicsItem::ItemVisibleHasChanged:
    case QGraphicsItem::ItemPositionHasChanged:
    case QGraphicsItem::ItemTransformHasChanged:
    case QGraphicsItem::ItemRotationHasChanged:
    case QGraphicsItem::ItemScaleHasChanged:
    case QGraphicsItem::ItemTransformOriginPointHasChanged:
        return true;
    default:
        return false;
    }
}

namespace {

// Pixels around a segment's rectangle that its stroke may still touch (rounding of the ends).
constexpr int kScreenMargin = 2;

} // namespace

// Segments with one pen, opacity and transform go to the painter together: one stroke and one
// fill for a run of a ring instead of one per segment. Without antialiasing a pixel is drawn when
// any segment covers it either way, so the picture is the same. A segment far off the map goes
// alone, as its item would: the painter may give up on a stroke that reaches that far, and
// must not give up on its neighbours with it.
class LineBatch {
public:
    explicit LineBatch(QPainter* painter) : m_painter(painter) {
        m_together = !painter->testRenderHint(QPainter::Antialiasing);
    }
    ~LineBatch() { flush(); }
    void add(const QGraphicsLineItem* item, const QTransform& transform, bool alone) {
        const QPen pen = item->pen();
        const qreal opacity = item->effectiveOpacity();
        if (!m_lines.isEmpty() && (alone || opacity != m_opacity || transform != m_transform || pen != m_pen))
            flush();
        m_pen = pen;
        m_opacity = opacity;
        m_transform = transform;
        m_lines.append(item->line());
        if (!m_together || alone)
            flush();
    }
    void flush() {
        if (m_lines.isEmpty())
            return;
        m_painter->setWorldTransform(m_transform);
        m_painter->setOpacity(m_opacity);
        m_painter->setPen(m_pen);
        m_painter->drawLines(m_lines);
        m_lines.clear();
    }

private:
    QPainter* m_painter;
    bool m_together = true;
    QVector<QLineF> m_lines;
    QPen m_pen;
    qreal m_opacity = 1.0;
    QTransform m_transform;
};

// --- MapLayer ----------------------------------------------------------------------------------

void MapLayer::grow(const QRectF& rect) {
    // The view turns the extent into whole pixels to find what to repaint. A segment or circle
    // reaching far beyond the map (a wild position) is cut where that stays well inside an int
    // at the closest zoom; nothing that far can be in view there anyway.
    static constexpr double kFar = 2e4; // metres
    auto cut = [](double v) { return std::clamp(v, -kFar, kFar); };
    const QRectF kept(QPointF(cut(rect.left()), cut(rect.top())), QPointF(cut(rect.right()), cut(rect.bottom())));
    if (m_bounds.contains(kept))
        return;
    prepareGeometryChange();
    m_bounds = m_bounds.isNull() ? kept : m_bounds.united(kept);
}

bool MapLayer::paintsScreen(const QPainter* painter, const QWidget* widget) {
    return widget && painter->device() == widget && painter->paintEngine() &&
           painter->paintEngine()->type() == QPaintEngine::Raster;
}

// --- TrackLineItem -------------------------------------------------------------------------------

QRectF TrackLineItem::boundingRect() const {
    const QLineF l = line();
    const QPen p = pen();
    const double half = p.isCosmetic() ? 0.0 : p.widthF() / 2.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-half, -half, half, half);
}

void trackLineChanged(QGraphicsLineItem* line) {
    if (auto* track = dynamic_cast<TrackLineItem*>(line))
        track->changed();
}

// --- TrackLayer ----------------------------------------------------------------------------------

TrackLayer::TrackLayer(QGraphicsScene* scene) : MapLayer(scene) {}

TrackLayer::~TrackLayer() {
    for (const Slot& slot : m_slots)
        if (slot.item)
            slot.item->m_layer = nullptr;
    dropLayer(m_scene, this);
}

TrackLayer* TrackLayer::forScene(QGraphicsScene* scene, double z) {
    return layerOf<TrackLayer>(scene, z, [](QGraphicsScene* s) { return new TrackLayer(s); });
}

void TrackLayer::add(TrackLineItem* line) {
    if (!line || line->m_layer)
        return;
    line->m_layer = this;
    line->m_slot = int(m_slots.size());
    // The layer paints it; the scene has nothing to paint for it.
    line->setFlag(QGraphicsItem::ItemHasNoContents, true);
    m_slots.push_back(Slot{line, QRect(), false});
    changed(line);
}

void TrackLayer::changed(TrackLineItem* line) {
    if (!line || line->m_layer != this)
        return;
    markDirty(line->m_slot);
    if (shownNow(line))
        grow(line->sceneBoundingRect());
    update();
}

void TrackLayer::forget(int slot, const void* item) {
    if (slot < 0 || slot >= int(m_slots.size()) || static_cast<const void*>(m_slots[size_t(slot)].item) != item)
        return;
    m_slots[size_t(slot)].item = nullptr;
    markDirty(slot);
    update();
}

void TrackLayer::markDirty(int slot) {
    if (slot < 0 || slot >= int(m_slots.size()))
        return;
    Slot& s = m_slots[size_t(slot)];
    if (s.dirty)
        return;
    s.dirty = true;
    m_dirty.push_back(slot);
}

bool TrackLayer::shownNow(const TrackLineItem* line) {
    return line->isVisible() && line->opacity() > 0.0;
}

QRect TrackLayer::screenRect(const TrackLineItem* line, const QRect& area, bool* far) const {
    const QRectF onScreen = (line->sceneTransform() * m_transform).mapRect(line->boundingRect());
    const QPen pen = line->pen();
    const double margin = kScreenMargin + (pen.isCosmetic() ? std::ceil(pen.widthF() / 2.0) : 0.0);
    if (far) {
        constexpr double kNear = 1 << 20;
        *far = !QRectF(-kNear, -kNear, 2 * kNear, 2 * kNear).contains(onScreen);
    }
    // Cut to the area before rounding: far zoomed in, or far off the map, a segment's pixel
    // coordinates need not fit in an int.
    const QRectF within = onScreen.adjusted(-margin, -margin, margin, margin) & QRectF(area);
    if (within.isEmpty())
        return QRect();
    return within.toAlignedRect() & area;
}

void TrackLayer::drawLine(QPainter* painter, const TrackLineItem* line) const {
    painter->setOpacity(line->effectiveOpacity());
    painter->setPen(line->pen());
    painter->drawLine(line->line());
}

void TrackLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option)
    if (!paintsScreen(painter, widget)) {
        // A grab, a print or a scene rendered into a picture: every segment as its item.
        const QTransform base = painter->worldTransform();
        painter->save();
        for (const Slot& slot : m_slots) {
            if (!slot.item || slot.item->scene() != m_scene || !shownNow(slot.item))
                continue;
            painter->setWorldTransform(slot.item->sceneTransform() * base);
            drawLine(painter, slot.item);
        }
        painter->restore();
        return;
    }
    const QTransform transform = painter->worldTransform();
    const qreal ratio = widget->devicePixelRatioF();
    const QSize pixels = widget->size() * ratio;
    if (transform != m_transform || m_picture.size() != pixels || m_picture.devicePixelRatioF() != ratio ||
        m_hints != int(painter->renderHints())) {
        m_transform = transform;
        m_hints = int(painter->renderHints());
        rebuild(pixels, ratio);
    } else {
        refresh();
    }
    painter->save();
    painter->resetTransform();
    painter->setOpacity(1.0);
    painter->drawImage(QPointF(0, 0), m_picture);
    painter->restore();
}

void TrackLayer::rebuild(const QSize& pixels, qreal ratio) {
    // Lines that are gone leave their slots now; the others keep their order.
    std::vector<Slot> kept;
    kept.reserve(m_slots.size());
    for (const Slot& slot : m_slots) {
        if (!slot.item)
            continue;
        slot.item->m_slot = int(kept.size());
        kept.push_back(Slot{slot.item, QRect(), false});
    }
    m_slots.swap(kept);
    m_dirty.clear();

    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    const QRect area(QPoint(0, 0), pixels / ratio);
    QPainter p(&m_picture);
    p.setRenderHints(QPainter::RenderHints(m_hints));
    {
        LineBatch batch(&p);
        for (Slot& slot : m_slots) {
            if (slot.item->scene() != m_scene || !shownNow(slot.item))
                continue;
            bool far = false;
            slot.drawn = screenRect(slot.item, area, &far);
            if (!slot.drawn.isEmpty())
                batch.add(slot.item, slot.item->sceneTransform() * m_transform, far);
        }
    }
}

void TrackLayer::refresh() {
    if (m_dirty.empty())
        return;
    const QRect area(QPoint(0, 0), m_picture.size() / m_picture.devicePixelRatioF());
    // The places to draw again: where changed segments were, and where they are now.
    QRegion dirty;
    for (int index : m_dirty) {
        Slot& slot = m_slots[size_t(index)];
        slot.dirty = false;
        if (!slot.drawn.isEmpty())
            dirty += slot.drawn;
        slot.drawn = QRect();
        if (slot.item && slot.item->scene() == m_scene && shownNow(slot.item)) {
            slot.drawn = screenRect(slot.item, area);
            if (!slot.drawn.isEmpty())
                dirty += slot.drawn;
        }
    }
    m_dirty.clear();
    if (dirty.isEmpty())
        return;

    QPainter p(&m_picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : dirty)
        p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHints(QPainter::RenderHints(m_hints));
    p.setClipRegion(dirty);
    // Every segment that touches those places, in the rings' order, as a whole repaint would.
    const QRect box = dirty.boundingRect();
    LineBatch batch(&p);
    for (const Slot& slot : m_slots) {
        if (!slot.item || slot.drawn.isEmpty() || !slot.drawn.intersects(box) || !dirty.intersects(slot.drawn))
            continue;
        bool far = false;
        screenRect(slot.item, area, &far);
        batch.add(slot.item, slot.item->sceneTransform() * m_transform, far);
    }
}

// --- RangeCircleItem -----------------------------------------------------------------------------

RangeCircleItem::RangeCircleItem() {
    // Moves reach itemChange only with this flag; the layer draws the circle where it is now.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

void RangeCircleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const QTransform& t = painter->worldTransform();
    const QPen& p = pen();
    const bool plain = t.type() <= QTransform::TxScale && !painter->testRenderHint(QPainter::Antialiasing) &&
                       p.style() == Qt::SolidLine && p.widthF() == 0.0 && brush().style() == Qt::NoBrush &&
                       painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster &&
                       !(option && (option->state & QStyle::State_Selected));
    if (!plain) {
        QGraphicsEllipseItem::paint(painter, option, widget);
        return;
    }
    // The outline goes to the painter in pixels, unscaled. A one-pixel outline without
    // antialiasing lands on whole pixels anyway, so a circle within the raster engine's bound
    // for its midpoint routine goes as a pixel-aligned rectangle, which that routine draws
    // instead of flattening and stroking four Bezier curves. A larger one goes as it is: in
    // pixels the painter clips and draws it right however large, while under a large scale it
    // loses its way (a circle some 100,000 pixels across may come out as a filled area).
    const QRectF onScreen = t.mapRect(rect());
    constexpr double kLimit = 32767;
    const bool bounded = QRectF(-kLimit, -kLimit, 2 * kLimit, 2 * kLimit).contains(onScreen);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (bounded) {
        left = qRound(onScreen.left());
        top = qRound(onScreen.top());
        right = qRound(onScreen.right());
        bottom = qRound(onScreen.bottom());
        if (right - left < 2 || bottom - top < 2) { // a dot of a circle: as the item would
            QGraphicsEllipseItem::paint(painter, option, widget);
            return;
        }
    }
    painter->save();
    painter->resetTransform();
    painter->setPen(p);
    painter->setBrush(Qt::NoBrush);
    if (bounded)
        painter->drawEllipse(QRect(left, top, right - left, bottom - top));
    else
        painter->drawEllipse(onScreen);
    painter->restore();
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

// The midpoint circle: the pixels of the one-pixel outline of radius r around (cx, cy).
void midpointCircle(QImage& image, int cx, int cy, int r, QRgb colour) {
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    auto at = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(bits + y * line)[x]; };
    const bool inside = cx - r >= 0 && cx + r < w && cy - r >= 0 && cy + r < h;
    auto put = [&](int x, int y) {
        if (inside || (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)))
            at(x, y) = colour;
    };
    int x = 0;
    int y = r;
    int d = 1 - r;
    while (x <= y) {
        put(cx + x, cy + y);
        put(cx - x, cy + y);
        put(cx + x, cy - y);
        put(cx - x, cy - y);
        put(cx + y, cy + x);
        put(cx - y, cy + x);
        put(cx + y, cy - x);
        put(cx - y, cy - x);
        ++x;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            --y;
            d += 2 * (x - y) + 1;
        }
    }
}

} // namespace

CircleLayer::CircleLayer(QGraphicsScene* scene) : MapLayer(scene) {}

CircleLayer::~CircleLayer() {
    for (RangeCircleItem* circle : m_circles)
        if (circle)
            circle->m_layer = nullptr;
    dropLayer(m_scene, this);
}

CircleLayer* CircleLayer::forScene(QGraphicsScene* scene, double z) {
    return layerOf<CircleLayer>(scene, z, [](QGraphicsScene* s) { return new CircleLayer(s); });
}

void CircleLayer::add(RangeCircleItem* circle) {
    if (!circle || circle->m_layer)
        return;
    circle->m_layer = this;
    circle->m_slot = int(m_circles.size());
    circle->setFlag(QGraphicsItem::ItemHasNoContents, true);
    m_circles.push_back(circle);
    changed(circle);
}

void CircleLayer::changed(RangeCircleItem* circle) {
    if (!circle || circle->m_layer != this)
        return;
    if (shownNow(circle))
        grow(circle->sceneBoundingRect());
    update();
}

void CircleLayer::forget(int slot, const void* item) {
    if (slot < 0 || slot >= int(m_circles.size()) || static_cast<const void*>(m_circles[size_t(slot)]) != item)
        return;
    m_circles[size_t(slot)] = nullptr;
    // Slots of deleted circles are dropped once they are many; the others keep their order.
    if (++m_deleted > 64 && m_deleted > int(m_circles.size()) / 2) {
        std::vector<RangeCircleItem*> kept;
        for (RangeCircleItem* c : m_circles)
            if (c) {
                c->m_slot = int(kept.size());
                kept.push_back(c);
            }
        m_circles.swap(kept);
        m_deleted = 0;
    }
    update();
}

bool CircleLayer::shownNow(const RangeCircleItem* circle) const {
    return circle->scene() == m_scene && circle->isVisible() && circle->opacity() > 0.0;
}

bool CircleLayer::rasterize(const RangeCircleItem* circle, const QTransform& toScreen, QRect* touched) {
    const QPen pen = circle->pen();
    const QColor colour = pen.color();
    if (toScreen.type() > QTransform::TxScale || std::abs(toScreen.m11()) != std::abs(toScreen.m22()) ||
        pen.style() != Qt::SolidLine || pen.widthF() != 0.0 || pen.brush().style() != Qt::SolidPattern ||
        colour.alpha() != 255 || circle->brush().style() != Qt::NoBrush || circle->opacity() != 1.0 ||
        circle->graphicsEffect())
        return false;
    const QRectF r = circle->rect();
    if (r.width() != r.height())
        return false;
    const QPointF centre = toScreen.map(r.center());
    const double radius = r.width() / 2.0 * std::abs(toScreen.m11());
    if (!(radius >= 1.0) || radius > kMaxRasterRadius || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return false;
    // Off the picture altogether: nothing to draw (and its centre need not fit in an int).
    if (centre.x() + radius < -1.0 || centre.y() + radius < -1.0 || centre.x() - radius > m_picture.width() + 1.0 ||
        centre.y() - radius > m_picture.height() + 1.0)
        return true;
    // Whole pixels: within a pixel of where the painter's own midpoint routine puts the outline.
    const int cx = int(std::floor(centre.x()));
    const int cy = int(std::floor(centre.y()));
    const int rad = int(std::lround(radius));
    const QRect box(cx - rad, cy - rad, 2 * rad + 1, 2 * rad + 1);
    const QRect area = box & m_picture.rect();
    if (area.isEmpty())
        return true;
    midpointCircle(m_picture, cx, cy, rad, colour.rgba());
    *touched |= area;
    return true;
}

void CircleLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QStyleOptionGraphicsItem itemOption;
    if (option)
        itemOption = *option;
    itemOption.state &= ~QStyle::State_Selected;
    const QTransform base = painter->worldTransform();
    const bool fast = paintsScreen(painter, widget) && widget->devicePixelRatioF() == 1.0 &&
                      !painter->testRenderHint(QPainter::Antialiasing);
    if (!fast) {
        painter->save();
        for (RangeCircleItem* circle : m_circles) {
            if (!circle || !shownNow(circle))
                continue;
            painter->setWorldTransform(circle->sceneTransform() * base);
            painter->setOpacity(circle->opacity());
            circle->paint(painter, &itemOption, widget);
        }
        painter->restore();
        return;
    }
    // The picture is the viewport's size; only what the last repaint drew on is cleared.
    if (m_picture.size() != widget->size()) {
        m_picture = QImage(widget->size(), QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(Qt::transparent);
        m_drawn = QRect();
    } else if (!m_drawn.isEmpty()) {
        const qsizetype bytes = qsizetype(m_drawn.width()) * 4;
        for (int y = m_drawn.top(); y <= m_drawn.bottom(); ++y)
            std::memset(m_picture.scanLine(y) + m_drawn.left() * 4, 0, size_t(bytes));
    }
    QRect touched;
    std::unique_ptr<QPainter> other; // for the circles the raster walk does not draw
    for (RangeCircleItem* circle : m_circles) {
        if (!circle || !shownNow(circle))
            continue;
        const QTransform toScreen = circle->sceneTransform() * base;
        if (rasterize(circle, toScreen, &touched))
            continue;
        if (!other) {
            other = std::make_unique<QPainter>(&m_picture);
            other->setRenderHints(painter->renderHints());
        }
        other->setWorldTransform(toScreen);
        other->setOpacity(circle->opacity());
        circle->paint(other.get(), &itemOption, nullptr);
        touched = m_picture.rect();
    }
    other.reset();
    m_drawn = touched;
    if (touched.isEmpty())
        return;
    painter->save();
    painter->resetTransform();
    painter->setOpacity(1.0);
    painter->drawImage(touched.topLeft(), m_picture, touched);
    painter->restore();
}
