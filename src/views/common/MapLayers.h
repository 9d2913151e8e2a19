// The tracks and range circles of a map, each kind drawn by one layer item per scene.
//
// Tracks, from a kept picture.
// A track ring holds up to a thousand line items per tag, and a live map repaints many times a
// second while only a few segments change between two repaints: the newest segment of each tag
// that reported, and the oldest one it replaces. Stroking every segment of every ring at every
// repaint kept the map from following its tags. So the ring's lines (TrackLineItem) carry no
// contents of their own for the scene to paint; one layer item per scene draws them all: on the
// map's screen from a picture of the viewport in which only the places of changed segments are
// cleared and drawn again (with every segment that crosses them, in the rings' order), and on
// any other painter (a grab, a print) segment by segment, as the items would.
//
// The line items stay ordinary scene items: their line, pen, opacity and place in the scene are
// what the views and tests read. Whoever changes a segment's line tells the layer
// (trackLineChanged); a change of opacity or visibility tells it by itself.
//
// Range circles. A map with 64 tags and 16 anchors has 1024 of them and each report moves 16,
// so they are drawn anew at every repaint, but not each through the painter's general path:
// the one-pixel outline of an upright circle is rasterized straight into the layer's picture
// (the same midpoint circle the painter draws, on whole pixels), which is then laid over the
// map once. A circle the fast path cannot draw as the item would (a pen of another kind, a
// rotated view, a partly transparent item, antialiasing) and any painter other than the map's
// screen get the item's own painting.
#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <vector>

class QGraphicsScene;
class TrackLayer;
class CircleLayer;

// What both layers are: one item of the scene, as far as the shown items it draws reach.
class MapLayer : public QGraphicsItem {
public:
    QRectF boundingRect() const override { return m_bounds; }

protected:
    explicit MapLayer(QGraphicsScene* scene) : m_scene(scene) {}
    // Takes `rect` (scene metres) into the layer's extent.
    void grow(const QRectF& rect);
    // Whether the layer paints the map's own screen (where it may draw from its picture) rather
    // than a grab, a print or a picture of the scene.
    static bool paintsScreen(const QPainter* painter, const QWidget* widget);

    QGraphicsScene* m_scene;

private:
    QRectF m_bounds;
};

// Whether a change of an item is one its layer draws differently after (opacity, visibility,
// position, transform).
bool layerSeesChange(QGraphicsItem::GraphicsItemChange change);

// An item its scene's layer draws: it keeps its layer and its place in the layer's list, tells
// the layer of its changes and of its end.
template <class Self, class Shape, class Layer>
class LayerItem : public Shape {
public:
    ~LayerItem() override {
        // The item is no longer a Self here: the layer is told only where it was.
        if (m_layer)
            m_layer->forget(m_slot, this);
    }
    // Its layer draws the item as it is now at the next repaint.
    void changed() {
        if (m_layer)
            m_layer->changed(static_cast<Self*>(this));
    }

protected:
    QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override {
        if (layerSeesChange(change))
            changed();
        return Shape::itemChange(change, value);
    }

private:
    friend Layer;
    Layer* m_layer = nullptr;
    int m_slot = -1;
};

// A segment of a track ring.
class TrackLineItem : public LayerItem<TrackLineItem, QGraphicsLineItem, TrackLayer> {
public:
    // The line's extent with its pen, without building the stroke's outline for every query.
    QRectF boundingRect() const override;
};

class TrackLayer : public MapLayer {
public:
    ~TrackLayer() override;

    // The layer of `scene`, made and added at z `z` on first use; null without a scene.
    static TrackLayer* forScene(QGraphicsScene* scene, double z);

    // Draws `line` from now on (it must be in the layer's scene).
    void add(TrackLineItem* line);
    // A registered line's segment, pen or opacity changed: drawn again at the next repaint.
    void changed(TrackLineItem* line);
    // The line registered at `slot` goes away; `item` is its address, checked against the slot.
    void forget(int slot, const void* item);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Slot {
        TrackLineItem* item = nullptr;
        QRect drawn;        // where the picture holds it, in viewport pixels; empty when it does not
        bool dirty = false; // listed in m_dirty
    };

    explicit TrackLayer(QGraphicsScene* scene);
    void markDirty(int slot);
    // The viewport pixels within `area` that the line's stroke may touch; `far` tells whether the
    // line reaches far beyond the viewport.
    QRect screenRect(const TrackLineItem* line, const QRect& area, bool* far = nullptr) const;
    static bool shownNow(const TrackLineItem* line);
    void drawLine(QPainter* painter, const TrackLineItem* line) const;
    void rebuild(const QSize& pixels, qreal ratio);
    void refresh();

    std::vector<Slot> m_slots;
    std::vector<int> m_dirty;
    QImage m_picture;
    QTransform m_transform;
    int m_hints = -1; // no hints yet: the first repaint draws the picture anew
};

// Tells the layer of a ring's line that its segment or opacity changed; any other line item (or
// a line outside a scene) needs nothing.
void trackLineChanged(QGraphicsLineItem* line);

// A range circle: a cosmetic one-pixel outline around its position (the item's rectangle is
// centred on the origin). Drawn by its scene's CircleLayer; painted on its own (in whole
// pixels) when the layer hands it a painter.
class RangeCircleItem : public LayerItem<RangeCircleItem, QGraphicsEllipseItem, CircleLayer> {
public:
    RangeCircleItem();
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class CircleLayer : public MapLayer {
public:
    ~CircleLayer() override;

    // The layer of `scene`, made and added at z `z` on first use; null without a scene.
    static CircleLayer* forScene(QGraphicsScene* scene, double z);

    // Draws `circle` from now on (it must be in the layer's scene).
    void add(RangeCircleItem* circle);
    // A registered circle moved, changed size or was shown or hidden.
    void changed(RangeCircleItem* circle);
    // The circle registered at `slot` goes away; `item` is its address, checked against the slot.
    void forget(int slot, const void* item);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    explicit CircleLayer(QGraphicsScene* scene);
    bool shownNow(const RangeCircleItem* circle) const;
    // Rasterizes the circle into the picture when it can; false when the item must paint it.
    bool rasterize(const RangeCircleItem* circle, const QTransform& toScreen, QRect* touched);

    std::vector<RangeCircleItem*> m_circles; // null where a circle was deleted
    int m_deleted = 0;
    QImage m_picture;
    QRect m_drawn; // the part of the picture the last repaint drew on
};

// Tells the layer of a range circle that its rectangle changed; any other item needs nothing.
void rangeCircleChanged(QGraphicsEllipseItem* circle);
