/*
 * Keeps all track segments of a scene in one picture of the screen's device pixels and brings it
 * up to date at each repaint. changed and forget list the slots of changed lines once each in
 * m_dirty. follow then takes a picture drawn ahead, draws anew or scrolls by whole pixels, and
 * redraws where dirty slots were and now are. Pictures are drawn from m_slots, so every path that
 * rewrites or resizes it first waits for m_ahead. Painters other than the screen get paintFresh or
 * each item's own stroke.
 */
#include "TrackLayer.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "DevicePixels.h"
#include "GraphicsView.h"
#include "LayerPixels.h"

using namespace trackpicture;

TrackLineItem::TrackLineItem() {
    // Moves and transforms reach itemChange only with this flag; the layer draws the segment
    // where it is now. (The views move a segment by its line, which costs nothing more.)
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

QRectF TrackLineItem::boundingRect() const {
    const QLineF l = line();
    const QPen p = pen();
    // A cosmetic pen's width is in device pixels rather than scene units, so it widens nothing
    // here; changed updates the layer's whole bounds for it instead.
    const double half = p.isCosmetic() ? 0.0 : p.widthF() / 2.0;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-half, -half, half, half);
}

void trackLineChanged(QGraphicsLineItem* line) {
    if (auto* track = dynamic_cast<TrackLineItem*>(line))
        track->changed();
}

// --- TrackLayer ---------------------------------------------------------------------------------

TrackLayer::TrackLayer(QGraphicsScene* scene) : MapLayer(scene) {}

TrackLayer::~TrackLayer() {
    m_ahead.end();
}

TrackLayer* TrackLayer::forScene(QGraphicsScene* scene, double z) {
    return inScene<TrackLayer>(scene, z);
}

void TrackLayer::add(TrackLineItem* line) {
    if (!m_lines.add(this, line))
        return;
    // emplace_back below may reallocate the vector that a drawing job holds a pointer to.
    m_ahead.finish(false); // the list of slots grows
    changingSlots();
    m_slots.emplace_back();
    m_isDirty.push_back(false);
    shelve(line);
    changed(line);
}

void TrackLayer::changed(TrackLineItem* line) {
    if (!line || line->m_layer != this)
        return;
    // The screen repaints where the segment was and where it is now.
    if (!m_isDirty[size_t(line->m_slot)])
        update(sceneRect(m_slots[size_t(line->m_slot)]));
    markDirty(line->m_slot);
    if (shown(line)) {
        const QRectF now = line->sceneBoundingRect();
        grow(now);
        // A cosmetic pen's extent in scene units depends on the zoom, so the whole layer is
        // repainted.
        update(line->pen().isCosmetic() ? boundingRect() : now);
    }
}

void TrackLayer::forget(int slot, const void* item) {
    if (!m_lines.forget(slot, item))
        return;
    if (!m_isDirty[size_t(slot)])
        update(sceneRect(m_slots[size_t(slot)]));
    markDirty(slot);
}

void TrackLayer::markDirty(int slot) {
    // The flag keeps each slot listed in m_dirty at most once, however often its line changes.
    if (m_isDirty[size_t(slot)])
        return;
    m_isDirty[size_t(slot)] = true;
    m_dirty.push_back(slot);
}

void TrackLayer::changingSlots() const {
    Q_ASSERT_X(!m_ahead.drawing(), "TrackLayer", "slots changed while a picture is drawn from them");
}

void TrackLayer::take(const TrackLineItem* item, TrackSlot& slot) const {
    slot.item = item;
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
    // own marks the segments the picture's own stroker can draw: only a translation, full opacity,
    // and a solid, round-capped, opaque, non-cosmetic pen; the rest go through a QPainter.
    slot.own = t.type() <= QTransform::TxTranslate && drawnOpacity(item) == 1.0 && !slot.cosmetic &&
               pen.style() == Qt::SolidLine && pen.capStyle() == Qt::RoundCap &&
               pen.brush().style() == Qt::SolidPattern && colour.alpha() == 255;
}

QRect TrackLayer::canvasRect(const TrackSlot& slot) const {
    // Subtracting m_moved keeps the place relative to the last full drawing, so it stays valid
    // across later scrolls; follow adds m_moved back. After a scroll by (5, 0), a segment at
    // picture x 100 is kept at 95 and redrawn at 95 + 5 = 100.
    return pictureRect(slot, m_transform).translated(-m_moved);
}

void TrackLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option)
    if (!paintsScreen(painter, widget)) {
        if (!paintFresh(painter))
            paintEach(painter, m_lines, [painter](const TrackLineItem* line) {
                painter->setPen(line->pen());
                painter->drawLine(line->line());
            });
        return;
    }
#ifndef NDEBUG
    checkToldOfChanges();
#endif
    listenTo(widget);
    const qreal ratio = widget->devicePixelRatioF();
    // Scene to device pixels, so the kept picture matches the screen pixel for pixel whatever the
    // ratio.
    follow(painter->worldTransform() * QTransform::fromScale(ratio, ratio),
           devicePixelSize(widget->size(), ratio), int(painter->renderHints()));
    drawDevicePixels(painter, m_picture, QPoint(0, 0), m_picture.rect(), ratio);
}

void TrackLayer::checkToldOfChanges() const {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const TrackSlot& kept = m_slots[i];
        // Only shown slots that are neither gone nor already known to have changed must still
        // match their items.
        if (!m_lines[i] || m_isDirty[i] || !kept.shown)
            continue;
        TrackSlot now;
        take(m_lines[i], now);
        if (now.from != kept.from || now.to != kept.to || now.halfWidth != kept.halfWidth ||
            now.colour != kept.colour || now.cosmetic != kept.cosmetic || now.own != kept.own)
            qFatal("A track segment's line or pen changed and its layer was not told (trackLineChanged)");
    }
}

bool TrackLayer::paintFresh(QPainter* painter) const {
    // Whole pixels of a raster device, as on the screen, at the device's pixel ratio.
    const QPaintDevice* device = painter->device();
    if (!device || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const qreal ratio = device->devicePixelRatioF();
    const QTransform toDevice = painter->worldTransform() * QTransform::fromScale(ratio, ratio);
    // A rotation or shear cannot map onto whole pixels, so the items paint themselves.
    if (toDevice.type() > QTransform::TxScale)
        return false;
    // A widget measures itself in logical pixels, an image or a pixmap in its own.
    const QSize size(device->width(), device->height());
    const QRect all(QPoint(0, 0),
                    device->devType() == QInternal::Widget ? devicePixelSize(size, ratio) : size);
    QRectF area(all);
    if (painter->hasClipping())
        area &= toDevice.mapRect(painter->clipBoundingRect());
    const QRect pixels = boundedPixels(area) & all;
    // Returns true even with nothing to draw, so the items do not paint themselves either.
    if (pixels.isEmpty())
        return true;
    // A separate list read from the items now, leaving m_slots untouched, since a drawing job may
    // be reading it.
    std::vector<TrackSlot> fresh(m_lines.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        take(m_lines[i], fresh[i]);
    QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    drawAnew(picture, toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()),
             int(painter->renderHints()), fresh);
    drawDevicePixels(painter, picture, pixels.topLeft(), picture.rect(), ratio);
    return true;
}

void TrackLayer::listenTo(QWidget* viewport) {
    auto* view = viewport ? qobject_cast<GraphicsView*>(viewport->parentWidget()) : nullptr;
    if (!view)
        return;
    // QPointer entries of destroyed views have become null and are dropped before the lookup.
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
    // A null picture means there has been no screen repaint yet, so there is no drawing anew to
    // get ahead of.
    if (view->scene() != m_scene || m_picture.isNull() || !isVisible())
        return;
    const qreal ratio = viewport->devicePixelRatioF();
    const QSize pixels = devicePixelSize(viewport->size(), ratio);
    const QTransform toPicture =
        sceneTransform() * view->viewportTransform() * QTransform::fromScale(ratio, ratio);
    // A resized viewport is left to the repaint, and an unchanged transform needs no new picture.
    if (pixels != m_picture.size() || toPicture == m_transform)
        return;
    m_ahead.finish(true);
    if (m_ahead.busy()) // still taking the pages of its picture: not this time
        return;
    // The slots as the picture will show them; the kept picture no longer matches them.
    prepareAnew();
    // Set whether or not a job starts: unless a matching picture is taken, follow then draws anew
    // rather than only the dirty places.
    m_stale = true;
    if (striped(toPicture, m_hints, m_slots))
        m_ahead.start(pixels, toPicture, m_hints, &m_slots, view->window());
}

void TrackLayer::follow(const QTransform& toPicture, const QSize& pixels, int hints) {
    QRegion region;
    if (m_ahead.take(m_picture, toPicture, pixels, hints)) {
        m_transform = toPicture;
        m_hints = hints;
        m_moved = QPoint();
        m_stale = false;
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
        // Only the strip that came into view is drawn, together with the dirty places below.
        region = scroll(by);
    }
    // The places to draw again: where changed segments were, and where they are now.
    changingSlots();
    const QRect area = m_picture.rect();
    for (int index : m_dirty) {
        TrackSlot& slot = m_slots[size_t(index)];
        m_isDirty[size_t(index)] = false;
        // Both the old place and the new one are redrawn. With m_moved at (3, 0), a segment moving
        // from canvas rect A to B adds A and B, each shifted by 3 and clipped to the picture.
        if (!slot.drawn.isEmpty())
            region += slot.drawn.translated(m_moved) & area;
        take(m_lines[size_t(index)], slot);
        slot.drawn = canvasRect(slot);
        if (!slot.drawn.isEmpty())
            region += slot.drawn.translated(m_moved) & area;
    }
    m_dirty.clear();
    redraw(region);
}

void TrackLayer::rebuild(const QSize& pixels) {
    // Slots are read and dropped below, so a drawing ahead must stop first.
    m_ahead.finish(true);
    prepareAnew();
    m_stale = false;
    m_moved = QPoint();
    if (m_picture.size() != pixels) // kept otherwise: a new picture at every zoom step costs its pages anew
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawAnew(m_picture, m_transform, m_hints, m_slots);
}

void TrackLayer::prepareAnew() {
    changingSlots();
    for (int index : m_dirty) {
        take(m_lines[size_t(index)], m_slots[size_t(index)]);
        m_isDirty[size_t(index)] = false;
    }
    // m_dirty is emptied before dropping, because dropping renumbers the slots and would leave
    // stale indices.
    m_dirty.clear();
    // Lines that are gone leave their slots now; the others keep their order.
    if (m_lines.gone() > 0) {
        // Each remaining line's slot moves to its new index, and the vectors are then cut to the
        // lines left.
        m_lines.drop([this](size_t from, size_t to) { m_slots[to] = m_slots[from]; });
        m_slots.resize(m_lines.size());
        m_isDirty.resize(m_lines.size());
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
    // Only the region's pixels are cleared; every segment reaching the region is then drawn there
    // again in order, so overlaps come out as in a full drawing.
    for (const QRect& r : within)
        clearPixels(bits, line, r);
    drawSlots(m_picture, m_transform, m_hints, within, m_slots, m_moved);
}
