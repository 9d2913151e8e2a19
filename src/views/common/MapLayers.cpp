#include "MapLayers.h"

#include "FramePacer.h"
#include "GraphicsView.h"
#include "ScrollPixels.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QSemaphore>
#include <QStyleOptionGraphicsItem>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// One layer of each kind per scene; looked up when a ring or a circle is made.
template <class Layer> QHash<const QGraphicsScene*, Layer*>& layers() {
    static QHash<const QGraphicsScene*, Layer*> all;
    return all;
}

template <class Layer> Layer* layerOf(QGraphicsScene* scene, double z, Layer* (*make)(QGraphicsScene*)) {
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

template <class Layer> void dropLayer(const QGraphicsScene* scene, const Layer* layer) {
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
    case QGraphicsItem::ItemParentHasChanged:
    case QGraphicsItem::ItemSceneHasChanged:
        return true;
    default:
        return false;
    }
}

namespace {

// The opacity an item of a layer is drawn at: its own on a shelf (whose parent's opacity of 0 only
// keeps the scene from walking its items), else what it inherits too.
qreal drawnOpacityOf(const QGraphicsItem* item) {
    return dynamic_cast<const LayerShelf*>(item->parentItem()) ? item->opacity() : item->effectiveOpacity();
}

// Pixels around a segment's rectangle that its stroke may still touch (rounding of the ends).
constexpr int kScreenMargin = 2;

// From this many segments on, a picture drawn anew is drawn on two threads.
constexpr size_t kManySegments = 4096;

// Pixel places are bounded to this before they are rounded: far beyond any picture, and well
// inside an int after the picture has moved by any scroll the view can make.
constexpr double kPixelBound = 1 << 28;

QRect boundedPixels(const QRectF& r) {
    const QRectF bounds(-kPixelBound, -kPixelBound, 2 * kPixelBound, 2 * kPixelBound);
    const QRectF kept = r & bounds;
    return kept.isEmpty() ? QRect() : kept.toAlignedRect();
}

// Rows of a picture go to the threads that draw it in stripes of this many: a stripe of the
// widest screen's picture stays in a core's own cache while it is cleared and drawn.
constexpr int kStripe = 32;

// How many threads share a large drawing: two where the machine has two cores.
int sharedParts() {
    return std::clamp(QThread::idealThreadCount(), 1, 2);
}

// Runs part(k) for every k below `parts`: part 0 here, the others each on a thread of the pool
// when one is free now (a part no thread takes is done here too); returns when all are done.
template <class Part> void runParts(int parts, const Part& part) {
    QSemaphore done;
    int started = 0;
    for (int k = 1; k < parts; ++k) {
        if (QThreadPool::globalInstance()->tryStart([&part, &done, k] {
                part(k);
                done.release();
            }))
            ++started;
        else
            part(k);
    }
    part(0);
    done.acquire(started);
}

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
        const qreal opacity = drawnOpacityOf(item);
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

// TrackStroke: the pixels of a round-capped stroke of half-width h (pixels) along the segment
// from a to b, those whose centres lie within h of it. That is the shape the painter fills for
// such a pen (a band along the segment and a half disc at each end), found row by row: on a
// row, the points within h of the segment form one interval, the hull of the row's cuts through
// the two end discs and through the band. For h above half a pixel; a thinner pen is a ThinStroke.
class TrackStroke {
public:
    TrackStroke(const QPointF& a, const QPointF& b, double h) : m_a(a), m_b(b), m_h(h) {
        m_dx = b.x() - a.x();
        m_dy = b.y() - a.y();
        m_length2 = m_dx * m_dx + m_dy * m_dy;
        // On the row at height e over a, with u = x - a.x: along the segment
        // 0 <= u dx + e dy <= length^2, across it |e dx - u dy| <= h length.
        const double length = std::sqrt(m_length2);
        if (m_dx != 0) {
            m_alongPerE = -m_dy / m_dx;
            m_alongSpan = m_length2 / m_dx;
        }
        if (m_dy != 0) {
            m_acrossPerE = m_dx / m_dy;
            m_acrossHalf = h * length / std::abs(m_dy);
        }
    }

    // Sets the stroke's pixels within `clip` to `colour`, in a picture of 32-bit pixels whose
    // rows start `line` bytes apart at `bits` (rows outside `clip` are not touched, so pictures
    // of one image can be drawn at once on other threads).
    void draw(uchar* bits, qsizetype line, QRgb colour, const QRect& clip) const {
        const double top = std::max<double>(clip.top(), std::ceil(std::min(m_a.y(), m_b.y()) - m_h - 0.5));
        const double bottom =
            std::min<double>(clip.bottom(), std::floor(std::max(m_a.y(), m_b.y()) + m_h - 0.5));
        // Rows more than h from both ends in height cut the band alone, between its two edges.
        const bool slanted = m_dy != 0;
        const double middleTop = std::min(m_a.y(), m_b.y()) + m_h;
        const double middleBottom = std::max(m_a.y(), m_b.y()) - m_h;
        const double clipLeft = std::max(clip.left(), 0); // a picture's pixels: never below 0
        const double clipRight = clip.right();
        for (int y = int(top); y <= int(bottom); ++y) {
            const double cy = y + 0.5;
            double left;
            double right;
            if (slanted && cy >= middleTop && cy <= middleBottom) {
                const double middle = m_a.x() + (cy - m_a.y()) * m_acrossPerE;
                left = middle - m_acrossHalf;
                right = middle + m_acrossHalf;
            } else if (!row(cy, &left, &right)) {
                continue;
            }
            // The pixels whose centres lie in [left, right], within the clip: bounded before
            // they become whole numbers, and not below 0, where truncating rounds down.
            const double from = std::max(clipLeft, left - 0.5);
            const double to = std::min(clipRight, right - 0.5);
            if (!(from <= to))
                continue;
            int first = int(from);
            first += first < from ? 1 : 0;
            const int last = int(to);
            if (first <= last) {
                QRgb* pixels = reinterpret_cast<QRgb*>(bits + y * line);
                std::fill(pixels + first, pixels + last + 1, colour);
            }
        }
    }

private:
    // The stroke's interval on the horizontal line at height cy; false when it misses it.
    bool row(double cy, double* left, double* right) const {
        double l = std::numeric_limits<double>::infinity();
        double r = -l;
        disc(m_a, cy, &l, &r);
        disc(m_b, cy, &l, &r);
        if (m_length2 > 0) {
            const double e = cy - m_a.y();
            double from = -std::numeric_limits<double>::infinity();
            double to = -from;
            bool hit = true;
            if (m_dx != 0) {
                from = e * m_alongPerE;
                to = from + m_alongSpan;
                if (from > to)
                    std::swap(from, to);
            } else {
                hit = e * m_dy >= 0 && e * m_dy <= m_length2;
            }
            if (m_dy != 0) {
                const double middle = e * m_acrossPerE;
                from = std::max(from, middle - m_acrossHalf);
                to = std::min(to, middle + m_acrossHalf);
            } else {
                hit = hit && std::abs(e) <= m_h;
            }
            if (hit && from <= to) {
                l = std::min(l, m_a.x() + from);
                r = std::max(r, m_a.x() + to);
            }
        }
        *left = l;
        *right = r;
        return l <= r;
    }
    void disc(const QPointF& c, double cy, double* l, double* r) const {
        const double v = cy - c.y();
        const double w2 = m_h * m_h - v * v;
        if (w2 >= 0) {
            const double w = std::sqrt(w2);
            *l = std::min(*l, c.x() - w);
            *r = std::max(*r, c.x() + w);
        }
    }

    QPointF m_a, m_b;
    double m_h;
    double m_dx = 0, m_dy = 0, m_length2 = 0;
    double m_alongPerE = 0, m_alongSpan = 0, m_acrossPerE = 0, m_acrossHalf = 0;
};

// ThinStroke: what the painter draws for a pen at most a pixel wide: a line one pixel thick (a
// pixel per column, or per row where the line is steep), as faint as the pen is thin (its
// colour at an opacity of its width in pixels), laid over what is there. A segment of no
// length is one pixel.
void drawThin(uchar* bits, qsizetype line, const QPointF& a, const QPointF& b, double width, QRgb colour,
              const QRect& clip) {
    const int alpha = std::clamp(int(width * 255), 0, 255);
    if (alpha == 0)
        return;
    const QRgb source = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    const uint keep = uint(255 - alpha);
    // The pixel at (x, y), its opacity scaled by what the pen leaves, under the pen's colour.
    auto put = [&](double x, double y) {
        if (!(x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom()))
            return;
        QRgb& pixel = reinterpret_cast<QRgb*>(bits + int(y) * line)[int(x)];
        uint rb = (pixel & 0xff00ffu) * keep;
        rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
        uint ag = ((pixel >> 8) & 0xff00ffu) * keep;
        ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
        pixel = source + (ag | rb);
    };
    // One pixel per column, at the line's height at the column's centre (per row, and the
    // other way round, where the line is steep); the columns from the first to the last
    // within the clip (a segment may reach far beyond it).
    const bool wide = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    const double u0 = wide ? a.x() : a.y();
    const double v0 = wide ? a.y() : a.x();
    const double u1 = wide ? b.x() : b.y();
    const double v1 = wide ? b.y() : b.x();
    const double slope = u1 != u0 ? (v1 - v0) / (u1 - u0) : 0.0;
    const double from = std::max<double>(std::floor(std::min(u0, u1)), wide ? clip.left() : clip.top());
    const double to = std::min<double>(std::floor(std::max(u0, u1)), wide ? clip.right() : clip.bottom());
    for (double u = from; u <= to; ++u) {
        const double centre = std::clamp(u + 0.5, std::min(u0, u1), std::max(u0, u1));
        const double v = std::floor(v0 + (centre - u0) * slope);
        if (wide)
            put(u, v);
        else
            put(v, u);
    }
}

// Which parts of a picture a redraw covers, on a coarse grid: every segment of every ring is
// tested against the places to draw again, and most lie nowhere near them.
class DirtyCells {
public:
    DirtyCells(const QVector<QRect>& rects, const QRect& box) : m_box(box) {
        if (rects.size() < 2 || box.isEmpty())
            return; // one rectangle: its box says it all
        m_columns = (box.width() + kCell - 1) / kCell;
        m_rows = (box.height() + kCell - 1) / kCell;
        m_marked.assign(size_t(m_columns) * size_t(m_rows), 0);
        for (const QRect& r : rects)
            for (int row = (r.top() - box.top()) / kCell; row <= (r.bottom() - box.top()) / kCell; ++row)
                for (int column = (r.left() - box.left()) / kCell; column <= (r.right() - box.left()) / kCell;
                     ++column)
                    m_marked[size_t(row) * size_t(m_columns) + size_t(column)] = 1;
    }
    // Whether `r` may touch one of the rectangles.
    bool touch(const QRect& r) const {
        const QRect within = r & m_box;
        if (within.isEmpty())
            return false;
        if (m_marked.empty())
            return true;
        for (int row = (within.top() - m_box.top()) / kCell; row <= (within.bottom() - m_box.top()) / kCell;
             ++row)
            for (int column = (within.left() - m_box.left()) / kCell;
                 column <= (within.right() - m_box.left()) / kCell; ++column)
                if (m_marked[size_t(row) * size_t(m_columns) + size_t(column)])
                    return true;
        return false;
    }

private:
    static constexpr int kCell = 32;
    QRect m_box;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<char> m_marked;
};

} // namespace

// --- MapLayer ----------------------------------------------------------------------------------

LayerShelf::LayerShelf(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    if (!parent)
        setOpacity(0.0);
}

MapLayer::MapLayer(QGraphicsScene* scene) : m_scene(scene) {}

void MapLayer::shelve(QGraphicsItem* item) {
    // Items join the scene as children, so they join no list of top-level items (which each
    // would have to be searched to leave).
    constexpr int kShelfItems = 256;
    constexpr int kTopShelves = 16;
    if (!item || !m_scene)
        return;
    if (!m_shelf || m_onShelf >= kShelfItems) {
        if (!m_top || m_onTop >= kTopShelves) {
            m_top = new LayerShelf;
            m_scene->addItem(m_top);
            m_onTop = 0;
        }
        m_shelf = new LayerShelf(m_top);
        ++m_onTop;
        m_onShelf = 0;
    }
    item->setParentItem(m_shelf);
    ++m_onShelf;
}

bool MapLayer::shown(const QGraphicsItem* item) const {
    if (!item || item->scene() != m_scene)
        return false;
    const QGraphicsItem* parent = item->parentItem();
    const bool onShelf = dynamic_cast<const LayerShelf*>(parent);
    return (onShelf ? item->isVisibleTo(parent) : item->isVisible()) && drawnOpacityOf(item) > 0.0;
}

qreal MapLayer::drawnOpacity(const QGraphicsItem* item) {
    return drawnOpacityOf(item);
}

bool isLayerItem(const QGraphicsItem* item) {
    return dynamic_cast<const MapLayer*>(item) || dynamic_cast<const LayerShelf*>(item);
}

void MapLayer::grow(const QRectF& rect) {
    // The view turns the extent into whole pixels to find what to repaint. A segment or circle
    // reaching far beyond the map (a wild position) is cut where that stays well inside an int
    // at the closest zoom; nothing that far can be in view there anyway.
    static constexpr double kFar = 2e4; // metres
    auto cut = [](double v) { return std::clamp(v, -kFar, kFar); };
    const QRectF kept(QPointF(cut(rect.left()), cut(rect.top())),
                      QPointF(cut(rect.right()), cut(rect.bottom())));
    if (m_bounds.contains(kept))
        return;
    prepareGeometryChange();
    m_bounds = m_bounds.isNull() ? kept : m_bounds.united(kept);
}

bool MapLayer::paintsScreen(const QPainter* painter, const QWidget* widget) {
    return widget && painter->device() == widget && painter->paintEngine() &&
           painter->paintEngine()->type() == QPaintEngine::Raster;
}

QSize MapLayer::devicePixels(const QSize& size, qreal ratio) {
    return QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
}

void MapLayer::drawPixels(QPainter* painter, const QImage& picture, const QPoint& at, const QRect& part,
                          qreal ratio) {
    // Under the inverse of the device pixel ratio the painter draws the picture pixel for pixel.
    painter->save();
    painter->resetTransform();
    painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter->setOpacity(1.0);
    painter->drawImage(at, picture, part);
    painter->restore();
}

// --- TrackLineItem -------------------------------------------------------------------------------

TrackLineItem::TrackLineItem() {
    // Moves and transforms reach itemChange only with this flag; the layer draws the segment
    // where it is now. (The views move a segment by its line, which costs nothing more.)
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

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

struct TrackLayer::Ahead {
    QImage picture;
    QTransform transform; // the scene to its pixels
    int hints = 0;
    std::atomic<bool> cancel{false};
    QSemaphore done;      // released when the work on another thread ends
    bool running = false; // started and not waited for
    bool paging = false;  // the work is only taking the new picture's pages
    bool ready = false;   // drawn in full and not taken
};

TrackLayer::TrackLayer(QGraphicsScene* scene) : MapLayer(scene) {}

TrackLayer::~TrackLayer() {
    finishAhead(true);
    if (m_ahead && m_ahead->running) // taking its picture's pages
        m_ahead->done.acquire();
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
    finishAhead(false); // the list of slots grows
    line->m_layer = this;
    line->m_slot = int(m_slots.size());
    // The layer paints it; the scene has nothing to paint for it.
    line->setFlag(QGraphicsItem::ItemHasNoContents, true);
    Slot slot;
    slot.item = line;
    m_slots.push_back(slot);
    shelve(line);
    changed(line);
}

void TrackLayer::changed(TrackLineItem* line) {
    if (!line || line->m_layer != this)
        return;
    // The screen repaints where the segment was and where it is now.
    const Slot& slot = m_slots[size_t(line->m_slot)];
    if (!slot.dirty)
        update(sceneRect(slot));
    markDirty(line->m_slot);
    if (shown(line)) {
        const QRectF now = line->sceneBoundingRect();
        grow(now);
        update(line->pen().isCosmetic() ? boundingRect() : now);
    }
}

void TrackLayer::forget(int slot, const void* item) {
    if (slot < 0 || slot >= int(m_slots.size()) ||
        static_cast<const void*>(m_slots[size_t(slot)].item) != item)
        return;
    Slot& s = m_slots[size_t(slot)];
    if (!s.dirty)
        update(sceneRect(s));
    s.item = nullptr;
    ++m_forgotten;
    markDirty(slot);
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

void TrackLayer::take(Slot& slot) const {
    const TrackLineItem* item = slot.item;
    slot.shown = shown(item);
    slot.own = false;
    if (!slot.shown)
        return;
    const QTransform t = item->sceneTransform();
    const QLineF line = item->line();
    const QPen pen = item->pen();
    const QColor colour = pen.color();
    slot.from = t.map(line.p1());
    slot.to = t.map(line.p2());
    slot.cosmetic = pen.isCosmetic();
    slot.halfWidth = pen.widthF() / 2.0;
    slot.colour = colour.rgba();
    slot.own = t.type() <= QTransform::TxTranslate && drawnOpacityOf(item) == 1.0 && !slot.cosmetic &&
               pen.style() == Qt::SolidLine && pen.capStyle() == Qt::RoundCap &&
               pen.brush().style() == Qt::SolidPattern && colour.alpha() == 255;
}

QRectF TrackLayer::sceneRect(const Slot& slot) {
    if (!slot.shown)
        return QRectF();
    const double half = slot.cosmetic ? 0.0 : slot.halfWidth;
    return QRectF(slot.from, slot.to).normalized().adjusted(-half, -half, half, half);
}

QRect TrackLayer::pictureRect(const Slot& slot, const QTransform& toPicture) {
    if (!slot.shown)
        return QRect();
    const double margin = kScreenMargin + (slot.cosmetic ? std::ceil(slot.halfWidth) : 0.0);
    if (toPicture.type() > QTransform::TxScale) {
        const QRectF r = toPicture.mapRect(sceneRect(slot));
        return boundedPixels(r.adjusted(-margin, -margin, margin, margin));
    }
    // An upright view (the map's own), worked out directly: this runs for every segment at every
    // zoom step.
    const double half = slot.cosmetic ? 0.0 : slot.halfWidth;
    const double x1 = toPicture.m11() * slot.from.x() + toPicture.dx();
    const double x2 = toPicture.m11() * slot.to.x() + toPicture.dx();
    const double y1 = toPicture.m22() * slot.from.y() + toPicture.dy();
    const double y2 = toPicture.m22() * slot.to.y() + toPicture.dy();
    const double mx = half * std::abs(toPicture.m11()) + margin;
    const double my = half * std::abs(toPicture.m22()) + margin;
    auto bound = [](double v) { return std::clamp(v, -kPixelBound, kPixelBound); };
    const double left = bound(std::floor(std::min(x1, x2) - mx));
    const double right = bound(std::ceil(std::max(x1, x2) + mx));
    const double top = bound(std::floor(std::min(y1, y2) - my));
    const double bottom = bound(std::ceil(std::max(y1, y2) + my));
    if (!(left < right && top < bottom))
        return QRect();
    return QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
}

QRect TrackLayer::canvasRect(const Slot& slot) const {
    return pictureRect(slot, m_transform).translated(-m_moved);
}

// How the layer strokes segments itself into a picture: on whole pixels of an upright, evenly
// scaled view, without antialiasing (TrackStroke, or ThinStroke for a pen at most a pixel wide).
// The picture's pixels are written straight, so parts of one picture can be drawn at once on
// other threads, each in rows of its own.
struct TrackLayer::Stroker {
    Stroker(QImage& picture, const QTransform& toPicture, int hints) : toPicture(toPicture) {
        strokes = strokesFor(toPicture, hints);
        scale = std::abs(toPicture.m11());
        bits = picture.bits();
        line = picture.bytesPerLine();
    }
    static bool strokesFor(const QTransform& toPicture, int hints) {
        return !(hints & QPainter::Antialiasing) && toPicture.type() <= QTransform::TxScale &&
               std::abs(toPicture.m11()) == std::abs(toPicture.m22());
    }
    bool own(const Slot& slot) const { return strokes && slot.own; }
    // (upright, so mapped without the general transform's call)
    QPointF map(const QPointF& p) const {
        return QPointF(toPicture.m11() * p.x() + toPicture.dx(), toPicture.m22() * p.y() + toPicture.dy());
    }
    void draw(const Slot& slot, const QRect& clip) const {
        const double h = slot.halfWidth * scale;
        if (h > 0.5) {
            // The painter strokes nothing for a segment of no length (a ring's first), whatever
            // its caps.
            if (slot.from != slot.to)
                TrackStroke(map(slot.from), map(slot.to), h).draw(bits, line, slot.colour, clip);
        } else {
            drawThin(bits, line, map(slot.from), map(slot.to), 2 * h, slot.colour, clip);
        }
    }

    QTransform toPicture;
    bool strokes = false;
    double scale = 1;
    uchar* bits = nullptr;
    qsizetype line = 0;
};

bool TrackLayer::striped(const QTransform& toPicture, int hints, const std::vector<Slot>& segments) {
    return segments.size() >= kManySegments && Stroker::strokesFor(toPicture, hints) &&
           std::all_of(segments.begin(), segments.end(), [](const Slot& slot) { return !slot.shown || slot.own; });
}

void TrackLayer::drawAnew(QImage& picture, const QTransform& toPicture, int hints,
                          std::vector<Slot>& segments, const std::atomic<bool>* cancel) {
    picture.fill(Qt::transparent);
    const Stroker stroker(picture, toPicture, hints);
    const QRect area = picture.rect();
    // Many segments, all stroked by the layer (a zoom step of long tracks): their places and
    // their strokes are shared out among two threads, the second one of the pool's when one is
    // free. Each finds the places of half the segments, and draws every other stripe of rows
    // with every segment that reaches into it. Only the segments' kept places are read, never
    // their items, so this may run beside the GUI thread.
    if (striped(toPicture, hints, segments)) {
        const int parts = sharedParts();
        // (looked at now and then: a picture no longer wanted stops early)
        auto cancelled = [cancel](size_t i) { return cancel && (i % 1024) == 0 && cancel->load(); };
        auto part = [&](int k) {
            const size_t from = segments.size() * size_t(k) / size_t(parts);
            const size_t to = segments.size() * size_t(k + 1) / size_t(parts);
            for (size_t i = from; i < to; ++i) {
                if (cancelled(i))
                    return;
                segments[i].drawn = pictureRect(segments[i], stroker.toPicture);
            }
            for (size_t i = 0; i < segments.size(); ++i) {
                const Slot& slot = segments[i];
                if (cancelled(i))
                    return;
                if (!slot.shown)
                    continue;
                const double reach = slot.halfWidth * stroker.scale + 1;
                const QPointF a = stroker.map(slot.from);
                const QPointF b = stroker.map(slot.to);
                const double top = std::max(std::min(a.y(), b.y()) - reach, 0.0);
                const double bottom = std::min(std::max(a.y(), b.y()) + reach, double(area.bottom()));
                if (!(top <= bottom) || std::max(a.x(), b.x()) + reach < 0 ||
                    std::min(a.x(), b.x()) - reach > area.right())
                    continue;
                for (int stripe = int(top) / kStripe; stripe <= int(bottom) / kStripe; ++stripe)
                    if (stripe % parts == k)
                        stroker.draw(slot, QRect(0, stripe * kStripe, area.width(), kStripe) & area);
            }
        };
        runParts(parts, part);
        return;
    }
    for (Slot& slot : segments)
        slot.drawn = pictureRect(slot, stroker.toPicture);
    drawSlots(picture, toPicture, hints, QRegion(area), segments, QPoint());
}

void TrackLayer::drawSlots(QImage& picture, const QTransform& toPicture, int hints, const QRegion& region,
                           const std::vector<Slot>& segments, const QPoint& moved) {
    if (region.isEmpty())
        return;
    const Stroker stroker(picture, toPicture, hints);
    const QVector<QRect> rects(region.begin(), region.end());
    const QRect box = region.boundingRect();
    const DirtyCells cells(rects, box);
    std::unique_ptr<QPainter> painter; // for the segments the layer does not stroke itself
    std::unique_ptr<LineBatch> batch;
    for (const Slot& slot : segments) {
        if (!slot.shown || slot.drawn.isEmpty())
            continue;
        const QRect r = slot.drawn.translated(moved);
        if (!cells.touch(r))
            continue;
        if (stroker.own(slot)) {
            if (batch)
                batch->flush();
            for (const QRect& clip : rects)
                if (clip.intersects(r))
                    stroker.draw(slot, clip & r);
            continue;
        }
        if (!region.intersects(r) || !slot.item)
            continue;
        if (!painter) {
            // The picture's pixels are the screen's: the painter draws in them, as the screen's
            // painter does under its device pixel ratio.
            painter = std::make_unique<QPainter>(&picture);
            painter->setRenderHints(QPainter::RenderHints(hints));
            painter->setClipRegion(region);
            batch = std::make_unique<LineBatch>(painter.get());
        }
        constexpr double kNear = 1 << 20;
        const bool far = !QRect(-kNear, -kNear, 2 * kNear, 2 * kNear).contains(r);
        batch->add(slot.item, slot.item->sceneTransform() * toPicture, far);
    }
}

void TrackLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option)
    if (!paintsScreen(painter, widget)) {
        if (!paintFresh(painter))
            paintItems(painter);
        return;
    }
#ifndef NDEBUG
    checkToldOfChanges();
#endif
    listenTo(widget);
    const qreal ratio = widget->devicePixelRatioF();
    follow(painter->worldTransform() * QTransform::fromScale(ratio, ratio),
           devicePixels(widget->size(), ratio), int(painter->renderHints()));
    drawPixels(painter, m_picture, QPoint(0, 0), m_picture.rect(), ratio);
}

void TrackLayer::checkToldOfChanges() const {
    for (const Slot& kept : m_slots) {
        if (!kept.item || kept.dirty || !kept.shown)
            continue;
        Slot now;
        now.item = kept.item;
        take(now);
        if (now.from != kept.from || now.to != kept.to || now.halfWidth != kept.halfWidth ||
            now.colour != kept.colour || now.cosmetic != kept.cosmetic || now.own != kept.own)
            qFatal("A track segment's line or pen changed and its layer was not told (trackLineChanged)");
    }
}

void TrackLayer::paintItems(QPainter* painter) const {
    const QTransform base = painter->worldTransform();
    painter->save();
    for (const Slot& slot : m_slots) {
        const TrackLineItem* item = slot.item;
        if (!shown(item))
            continue;
        painter->setWorldTransform(item->sceneTransform() * base);
        painter->setOpacity(drawnOpacityOf(item));
        painter->setPen(item->pen());
        painter->drawLine(item->line());
    }
    painter->restore();
}

bool TrackLayer::paintFresh(QPainter* painter) const {
    // Whole pixels of a raster device, as on the screen, at the device's pixel ratio.
    const QPaintDevice* device = painter->device();
    if (!device || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const qreal ratio = device->devicePixelRatioF();
    const QTransform toDevice = painter->worldTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale)
        return false;
    // A widget measures itself in logical pixels, an image or a pixmap in its own.
    const QSize size(device->width(), device->height());
    const QRect all(QPoint(0, 0), device->devType() == QInternal::Widget ? devicePixels(size, ratio) : size);
    QRectF area(all);
    if (painter->hasClipping())
        area &= toDevice.mapRect(painter->clipBoundingRect());
    const QRect pixels = boundedPixels(area) & all;
    if (pixels.isEmpty())
        return true;
    std::vector<Slot> fresh;
    fresh.reserve(m_slots.size());
    for (const Slot& kept : m_slots) {
        Slot slot;
        slot.item = kept.item;
        take(slot);
        fresh.push_back(slot);
    }
    QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    drawAnew(picture, toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()),
             int(painter->renderHints()), fresh);
    drawPixels(painter, picture, pixels.topLeft(), picture.rect(), ratio);
    return true;
}

void TrackLayer::listenTo(QWidget* viewport) {
    auto* view = viewport ? qobject_cast<GraphicsView*>(viewport->parentWidget()) : nullptr;
    if (!view)
        return;
    m_heard.erase(std::remove(m_heard.begin(), m_heard.end(), nullptr), m_heard.end());
    if (std::find(m_heard.begin(), m_heard.end(), view) != m_heard.end())
        return;
    if (!m_listener)
        m_listener = std::make_unique<QObject>();
    QObject::connect(view, &GraphicsView::wheelZoomed, m_listener.get(), [this, view] { drawAhead(view); });
    m_heard.emplace_back(view);
}

void TrackLayer::drawAhead(GraphicsView* view) {
    // Only where the repaint would draw anew from a kept picture of this size, striped.
    QWidget* viewport = view->viewport();
    if (view->scene() != m_scene || m_picture.isNull() || !isVisible())
        return;
    const qreal ratio = viewport->devicePixelRatioF();
    const QSize pixels = devicePixels(viewport->size(), ratio);
    const QTransform toPicture = sceneTransform() * view->viewportTransform() * QTransform::fromScale(ratio, ratio);
    if (pixels != m_picture.size() || toPicture == m_transform)
        return;
    finishAhead(true);
    if (m_ahead && m_ahead->running) // still taking the pages of its picture: not this time
        return;
    // The slots as the picture will show them; the kept picture no longer matches them.
    prepareAnew();
    m_stale = true;
    if (!striped(toPicture, m_hints, m_slots))
        return;
    if (!m_ahead)
        m_ahead = std::make_unique<Ahead>();
    Ahead* ahead = m_ahead.get();
    if (ahead->picture.size() != pixels) {
        // A new picture's pages cost much the first time they are written (on a large screen,
        // longer than the drawing): they are taken on another thread while this zoom step is
        // drawn by the repaint, as it was before, and the next ones find them.
        ahead->picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        ahead->running = ahead->paging = true;
        ahead->ready = false;
        QThreadPool::globalInstance()->start([ahead] {
            ahead->picture.fill(Qt::transparent);
            ahead->done.release();
        });
        return;
    }
    (void)ahead->picture.bits(); // its own pixels, taken here
    ahead->paging = false;
    ahead->transform = toPicture;
    ahead->hints = m_hints;
    ahead->cancel = false;
    ahead->ready = false;
    ahead->running = true;
    // The map's repaint is held meanwhile, so that the GUI thread goes on with its events rather
    // than wait inside the repaint; let go when the picture is done (or dropped).
    QPointer<FramePacer> pacer = FramePacer::of(view->window());
    if (pacer)
        pacer->hold();
    std::vector<Slot>* segments = &m_slots;
    QThreadPool::globalInstance()->start([ahead, segments, pacer] {
        drawAnew(ahead->picture, ahead->transform, ahead->hints, *segments, &ahead->cancel);
        ahead->done.release();
        if (!pacer.isNull())
            QMetaObject::invokeMethod(
                qApp,
                [pacer] {
                    if (pacer)
                        pacer->letGo();
                },
                Qt::QueuedConnection);
    });
}

void TrackLayer::finishAhead(bool cancel) {
    if (!m_ahead)
        return;
    Ahead& ahead = *m_ahead;
    // Taking pages reads no slot: waited for only where the picture itself is wanted.
    if (ahead.running && (!ahead.paging || ahead.done.tryAcquire())) {
        if (!ahead.paging) {
            if (cancel)
                ahead.cancel = true;
            ahead.done.acquire();
        }
        ahead.running = false;
        ahead.ready = !ahead.paging && !ahead.cancel;
    }
    if (cancel)
        ahead.ready = false;
}

bool TrackLayer::takeAhead(const QTransform& toPicture, const QSize& pixels, int hints) {
    if (!m_ahead || !(m_ahead->running || m_ahead->ready))
        return false;
    finishAhead(false);
    Ahead& ahead = *m_ahead;
    const bool wanted = ahead.ready && ahead.transform == toPicture && ahead.picture.size() == pixels &&
                        ahead.hints == hints;
    ahead.ready = false;
    if (!wanted)
        return false;
    m_picture.swap(ahead.picture); // the old one is kept for the next zoom step
    m_transform = toPicture;
    m_hints = hints;
    m_moved = QPoint();
    m_stale = false;
    return true;
}

void TrackLayer::follow(const QTransform& toPicture, const QSize& pixels, int hints) {
    QRegion region;
    if (takeAhead(toPicture, pixels, hints)) {
        // What changed since the picture was started is drawn in below.
    } else if (m_stale || m_picture.size() != pixels || m_hints != hints) {
        m_transform = toPicture;
        m_hints = hints;
        rebuild(pixels);
        return;
    } else if (toPicture != m_transform) {
        // A drag moves the picture with the view (see movedByWholePixels), as far as its pixels'
        // places stay well inside an int.
        QPoint by;
        const bool moved = movedByWholePixels(m_transform, toPicture, pixels, &by) &&
                           std::abs(m_moved.x() + by.x()) < kPixelBound / 4 &&
                           std::abs(m_moved.y() + by.y()) < kPixelBound / 4;
        m_transform = toPicture;
        if (!moved) {
            rebuild(pixels);
            return;
        }
        region = scroll(by);
    }
    // The places to draw again: where changed segments were, and where they are now.
    const QRect area = m_picture.rect();
    for (int index : m_dirty) {
        Slot& slot = m_slots[size_t(index)];
        slot.dirty = false;
        if (!slot.drawn.isEmpty())
            region += slot.drawn.translated(m_moved) & area;
        take(slot);
        slot.drawn = canvasRect(slot);
        if (!slot.drawn.isEmpty())
            region += slot.drawn.translated(m_moved) & area;
    }
    m_dirty.clear();
    redraw(region);
}

void TrackLayer::rebuild(const QSize& pixels) {
    finishAhead(true);
    prepareAnew();
    m_stale = false;
    m_moved = QPoint();
    if (m_picture.size() != pixels) // kept otherwise: a new picture at every zoom step costs its pages anew
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawAnew(m_picture, m_transform, m_hints, m_slots);
}

void TrackLayer::prepareAnew() {
    for (int index : m_dirty) {
        Slot& slot = m_slots[size_t(index)];
        take(slot);
        slot.dirty = false;
    }
    m_dirty.clear();
    // Lines that are gone leave their slots now; the others keep their order.
    if (m_forgotten > 0) {
        size_t kept = 0;
        for (Slot& slot : m_slots) {
            if (!slot.item)
                continue;
            slot.item->m_slot = int(kept);
            m_slots[kept++] = slot;
        }
        m_slots.resize(kept);
        m_forgotten = 0;
    }
}

QRegion TrackLayer::scroll(const QPoint& by) {
    m_moved += by;
    return scrollPixels(m_picture, by);
}

void TrackLayer::redraw(const QRegion& region) {
    const QRegion within = region & QRegion(m_picture.rect());
    if (within.isEmpty())
        return;
    const qsizetype line = m_picture.bytesPerLine();
    uchar* bits = m_picture.bits();
    for (const QRect& r : within)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memset(bits + y * line + r.left() * 4, 0, size_t(r.width()) * 4);
    drawSlots(m_picture, m_transform, m_hints, within, m_slots, m_moved);
}

// --- RangeCircleItem -----------------------------------------------------------------------------

RangeCircleItem::RangeCircleItem() {
    // Moves reach itemChange only with this flag; the layer draws the circle where it is now.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

namespace {

// Paints an upright ellipse item with a one-pixel pen in whole pixels of the painter's device,
// where the painter allows (else as the item paints itself). Without antialiasing such an
// outline and its fill land on whole pixels anyway, so an ellipse within the raster engine's
// bound for its midpoint routine goes as a pixel-aligned rectangle, which that routine draws
// instead of flattening four Bezier curves, filling and stroking them (for a tag's dot on a
// high-density screen, the larger part of the map's items' time). A larger one goes as it is:
// in pixels the painter clips and draws it right however large, while under a large scale it
// loses its way (a circle some 100,000 pixels across may come out as a filled area).
void paintInPixels(QGraphicsEllipseItem* item, QPainter* painter, const QStyleOptionGraphicsItem* option,
                   QWidget* widget) {
    const QTransform& t = painter->worldTransform();
    const QPen& p = item->pen();
    const QBrush& b = item->brush();
    const bool plain = t.type() <= QTransform::TxScale && !painter->testRenderHint(QPainter::Antialiasing) &&
                       p.style() == Qt::SolidLine && p.widthF() == 0.0 &&
                       (b.style() == Qt::NoBrush || b.style() == Qt::SolidPattern) && painter->paintEngine() &&
                       painter->paintEngine()->type() == QPaintEngine::Raster &&
                       !(option && (option->state & QStyle::State_Selected)) && item->spanAngle() == 360 * 16;
    if (!plain) {
        item->QGraphicsEllipseItem::paint(painter, option, widget);
        return;
    }
    const QRectF onScreen = t.mapRect(item->rect());
    constexpr double kLimit = 32767;
    const bool bounded = QRectF(-kLimit, -kLimit, 2 * kLimit, 2 * kLimit).contains(onScreen);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (bounded) {
        left = qRound(onScreen.left());
        top = qRound(onScreen.top());
        right = qRound(onScreen.right());
        bottom = qRound(onScreen.bottom());
        if (right - left < 2 || bottom - top < 2) { // a dot of an ellipse: as the item would
            item->QGraphicsEllipseItem::paint(painter, option, widget);
            return;
        }
    }
    painter->save();
    painter->resetTransform();
    painter->setPen(p);
    painter->setBrush(b);
    if (bounded)
        painter->drawEllipse(QRect(left, top, right - left, bottom - top));
    else
        painter->drawEllipse(onScreen);
    painter->restore();
}

} // namespace

void RangeCircleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (brush().style() != Qt::NoBrush) {
        QGraphicsEllipseItem::paint(painter, option, widget);
        return;
    }
    paintInPixels(this, painter, option, widget);
}

void DotItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    paintInPixels(this, painter, option, widget);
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

// The midpoint circle of radius r (the painter's own routine for a one-pixel outline), row by
// row: row w above or below the centre holds the outline's pixels that the walk puts where the
// outline runs along the rows (flat) and the one where it crosses them (steep).
void midpointRows(int r, std::vector<CircleLayer::Row>& rows) {
    rows.assign(size_t(r) + 1, CircleLayer::Row{});
    int x = 0;
    int y = r;
    int d = 1 - r;
    while (x <= y) {
        // The walk puts (+-x, +-y) and (+-y, +-x); x grows by one at each step, so the x of one
        // row y are a run.
        CircleLayer::Row& flat = rows[size_t(y)];
        if (flat.flatFrom > flat.flatTo)
            flat.flatFrom = qint16(x);
        flat.flatTo = qint16(x);
        rows[size_t(x)].steep = qint16(y);
        ++x;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            --y;
            d += 2 * (x - y) + 1;
        }
    }
}

// Sets the pixels of one row of a picture (the row starts at `line`; columns `left` to `right`
// may be drawn) that the outline of a circle centred in column cx puts on it, as `row` gives them.
void putRow(QRgb* line, int left, int right, int cx, const CircleLayer::Row& row, QRgb colour) {
    auto span = [&](int from, int to) {
        from = std::max(from, left);
        to = std::min(to, right);
        if (from <= to)
            std::fill(line + from, line + to + 1, colour);
    };
    if (row.flatFrom <= row.flatTo) {
        span(cx + row.flatFrom, cx + row.flatTo);
        span(cx - row.flatTo, cx - row.flatFrom);
    }
    if (row.steep >= 0) {
        span(cx + row.steep, cx + row.steep);
        span(cx - row.steep, cx - row.steep);
    }
}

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
    const QRect own(QPoint(int(dx), int(dy)),
                    QSize(int(std::ceil(widget->width() * ratio)), int(std::ceil(widget->height() * ratio))));
    *bounds = (clip.isEmpty() ? image->rect() : clip.boundingRect()) & image->rect() & own;
    return image;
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
    if (slot < 0 || slot >= int(m_circles.size()) ||
        static_cast<const void*>(m_circles[size_t(slot)]) != item)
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

const CircleLayer::Row* CircleLayer::rowsOf(int radius) {
    if (m_rows.empty())
        m_rows.resize(size_t(kMaxRasterRadius) + 1);
    std::vector<Row>& rows = m_rows[size_t(radius)];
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
    const QTransform base = painter->worldTransform();
    const bool fast = paintsScreen(painter, widget) && !painter->testRenderHint(QPainter::Antialiasing);
    if (!fast) {
        painter->save();
        for (RangeCircleItem* circle : m_circles) {
            if (!circle || !shown(circle))
                continue;
            painter->setWorldTransform(circle->sceneTransform() * base);
            painter->setOpacity(drawnOpacity(circle));
            circle->paint(painter, &itemOption, widget);
        }
        painter->restore();
        return;
    }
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
        const QSize pixels = devicePixels(widget->size(), ratio);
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
            putRow(reinterpret_cast<QRgb*>(bits + y * line), columns.left(), columns.right(), ring.cx,
                   ring.rows[std::abs(y - ring.cy)], ring.colour);
    };
    const QRect cleared = direct ? QRect() : m_drawn;
    auto clear = [&](int top, int bottom) {
        const qsizetype bytes = qsizetype(cleared.width()) * 4;
        for (int y = std::max(top, cleared.top()); y <= std::min(bottom, cleared.bottom()); ++y)
            std::memset(bits + y * line + cleared.left() * 4, 0, size_t(bytes));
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
        drawPixels(painter, m_picture, touched.topLeft(), touched, ratio);
}
