#include "TrackPicture.h"

#include <QGraphicsLineItem>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <memory>

#include "LayerPixels.h"
#include "MapLayer.h"

namespace trackpicture {

namespace {

// Pixels around a segment's rectangle that its stroke may still touch (rounding of the ends).
constexpr int kScreenMargin = 2;

// From this many segments on, a picture drawn anew is drawn on two threads.
constexpr size_t kManySegments = 4096;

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
        const qreal opacity = MapLayer::drawnOpacity(item);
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

// How the layer strokes segments itself into a picture: on whole pixels of an upright, evenly
// scaled view, without antialiasing (TrackStroke, or drawThin for a pen at most a pixel wide).
// The picture's pixels are written straight, so parts of one picture can be drawn at once on
// other threads, each in rows of its own.
struct Stroker {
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
    bool own(const TrackSlot& slot) const { return strokes && slot.own; }
    // (upright, so mapped without the general transform's call)
    QPointF map(const QPointF& p) const {
        return QPointF(toPicture.m11() * p.x() + toPicture.dx(), toPicture.m22() * p.y() + toPicture.dy());
    }
    void draw(const TrackSlot& slot, const QRect& clip) const {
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

} // namespace

QRect boundedPixels(const QRectF& r) {
    const QRectF bounds(-kPixelBound, -kPixelBound, 2 * kPixelBound, 2 * kPixelBound);
    const QRectF kept = r & bounds;
    return kept.isEmpty() ? QRect() : kept.toAlignedRect();
}

QRectF sceneRect(const TrackSlot& slot) {
    if (!slot.shown)
        return QRectF();
    const double half = slot.cosmetic ? 0.0 : slot.halfWidth;
    return QRectF(slot.from, slot.to).normalized().adjusted(-half, -half, half, half);
}

QRect pictureRect(const TrackSlot& slot, const QTransform& toPicture) {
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

bool striped(const QTransform& toPicture, int hints, const std::vector<TrackSlot>& segments) {
    return segments.size() >= kManySegments && Stroker::strokesFor(toPicture, hints) &&
           std::all_of(segments.begin(), segments.end(),
                       [](const TrackSlot& slot) { return !slot.shown || slot.own; });
}

void drawAnew(QImage& picture, const QTransform& toPicture, int hints, std::vector<TrackSlot>& segments,
              const std::atomic<bool>* cancel) {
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
                const TrackSlot& slot = segments[i];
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
    for (TrackSlot& slot : segments)
        slot.drawn = pictureRect(slot, stroker.toPicture);
    drawSlots(picture, toPicture, hints, QRegion(area), segments, QPoint());
}

void drawSlots(QImage& picture, const QTransform& toPicture, int hints, const QRegion& region,
               const std::vector<TrackSlot>& segments, const QPoint& moved) {
    if (region.isEmpty())
        return;
    const Stroker stroker(picture, toPicture, hints);
    const QVector<QRect> rects(region.begin(), region.end());
    const QRect box = region.boundingRect();
    const DirtyCells cells(rects, box);
    std::unique_ptr<QPainter> painter; // for the segments the layer does not stroke itself
    std::unique_ptr<LineBatch> batch;
    for (const TrackSlot& slot : segments) {
        if (!slot.shown || slot.drawn.isEmpty())
            continue;
        const QRect r = slot.drawn.translated(moved);
        if (stroker.own(slot)) {
            // (after the painter's segments before it, where it may touch the places)
            if (batch) {
                if (!cells.touch(r))
                    continue;
                batch->flush();
            }
            cells.forEachPart(r, [&](const QRect& clip) { stroker.draw(slot, clip); });
            continue;
        }
        if (!cells.touch(r) || !region.intersects(r) || !slot.item)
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

} // namespace trackpicture
