// The tracks and range circles of a map, each kind drawn by one layer item per scene.
//
// Tracks, from a kept picture.
// A track ring holds up to a thousand line items per tag, and a live map repaints many times a
// second while only a few segments change between two repaints: the newest segment of each tag
// that reported, and the oldest one it replaces. Stroking every segment of every ring at every
// repaint kept the map from following its tags. So the ring's lines (TrackLineItem) carry no
// contents of their own for the scene to paint; one layer item per scene draws them all: on the
// map's screen from a picture of the viewport in which only the places of changed segments are
// cleared and drawn again (with every segment that crosses them, in the rings' order). When the
// user drags the map, the picture moves with it and only the strip that comes into view is
// drawn; a zoom draws it anew (a wheel's zoom step of long tracks, ahead of the repaint, on other
// threads). The picture is in the screen's own pixels, whatever its device pixel ratio: a drag
// by a whole number of them moves it, any other draws it anew. Any other
// painter (a grab, a print) gets a picture made afresh or, where the layer cannot stroke for it,
// every segment as its item would draw itself.
//
// The segments are stroked by the layer itself (TrackStroke and ThinStroke in the source): a
// round-capped pen covers the pixels whose centres lie within half its width of the segment,
// and a pen at most a pixel wide is a faint one-pixel line, each within a pixel of what the
// painter draws for the same pen, at a fraction of its cost (the painter builds and fills an
// outline with curved caps for every segment, which for 64,000 segments took a fifth of a
// second at every zoom step). A picture drawn anew with many segments is drawn on two threads.
// A segment the layer cannot stroke that way (another pen, a partly transparent or transformed
// item, a rotated view, antialiasing) goes to the painter, in its place in the order.
//
// The line items stay ordinary scene items: their line, pen, opacity and place in the scene are
// what the views and tests read. Whoever changes a segment's line or pen tells the layer
// (trackLineChanged): the item cannot see those changes itself, and a debug build stops at a
// repaint that finds one nobody told. A change of the item's opacity, visibility, position or
// transform, or its leaving the scene, tells the layer by itself. Their z values are not read:
// the layer draws the segments in the rings' order, all at the layer's own z.
//
// Range circles. A map with 64 tags and 16 anchors has 1024 of them and each report moves 16,
// so they are drawn anew at every repaint, but not each through the painter's general path:
// the one-pixel outline of an upright circle is rasterized row by row (the same midpoint circle
// the painter draws, on whole pixels of the screen, many circles on two threads) straight into
// the picture of the window where the map's own repaint allows it, else into the layer's
// picture, which is then laid over the map once. A circle the fast path cannot draw as the item
// would (a pen of another kind, a rotated view, a partly transparent item, antialiasing) and any
// painter other than the map's screen get the item's own painting. A circle's rectangle is told
// to the layer (rangeCircleChanged); its position, opacity, visibility and transform, and its
// leaving the scene, tell it by themselves.
#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <atomic>
#include <memory>
#include <vector>

class GraphicsView;
class QGraphicsScene;
class TrackLayer;
class CircleLayer;

// Where a layer's items live in its scene: shelves of a few hundred items each, a few of those on
// each fully transparent parent shelf. The scene walks every item it may have to paint at every
// repaint and after every change, which for 64,000 track segments took a few milliseconds each
// time; at a transparent item it stops, once it has looked at each of that item's own children
// (for one that ignores its parent's opacity). So the items sit one level further down: a
// repaint's walk looks at 16 shelves for 4096 items. (After a change it still walks all children
// of a shelf whose child changed, so none holds many.) The items keep their own opacity and
// visibility (isVisibleTo their shelf); only the opacity they inherit is the transparent
// parent's. A hidden parent would do as much for the walks, but under a hidden parent the scene
// tells an item of no change of its own visibility.
class LayerShelf : public QGraphicsItem {
public:
    // A transparent shelf for the scene's top level without `parent`, else a shelf on `parent`.
    explicit LayerShelf(QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// What both layers are: one item of the scene, as far as the shown items it draws reach, with
// shelves for the items it draws.
class MapLayer : public QGraphicsItem {
public:
    QRectF boundingRect() const override { return m_bounds; }

protected:
    explicit MapLayer(QGraphicsScene* scene);
    // Puts `item` into the layer's scene, on a shelf.
    void shelve(QGraphicsItem* item);
    // Whether `item` is in the layer's scene and not hidden or transparent by its own settings.
    bool shown(const QGraphicsItem* item) const;
    // The opacity the item is drawn at: its own on a shelf, else what it inherits too.
    static qreal drawnOpacity(const QGraphicsItem* item);
    // Takes `rect` (scene metres) into the layer's extent.
    void grow(const QRectF& rect);
    // Whether the layer paints the map's own screen (where it may draw from its picture) rather
    // than a grab, a print or a picture of the scene.
    static bool paintsScreen(const QPainter* painter, const QWidget* widget);
    // The pixels of a picture that covers `size` (logical pixels) at device pixel ratio `ratio`.
    static QSize devicePixels(const QSize& size, qreal ratio);
    // Lays `part` of `picture` (device pixels, ratio 1) over what the painter paints, with its
    // top left at device pixel `at`.
    static void drawPixels(QPainter* painter, const QImage& picture, const QPoint& at, const QRect& part,
                           qreal ratio);

    QGraphicsScene* m_scene;

private:
    // The shelves being filled; the scene owns the shelves, like the layer.
    LayerShelf* m_top = nullptr;
    int m_onTop = 0;
    LayerShelf* m_shelf = nullptr;
    int m_onShelf = 0;
    QRectF m_bounds;
};

// Whether `item` is one of the layers' own (a layer or a shelf) rather than an item of the map.
bool isLayerItem(const QGraphicsItem* item);

// Whether a change of an item is one its layer draws differently after (opacity, visibility,
// position, transform, another parent or scene).
bool layerSeesChange(QGraphicsItem::GraphicsItemChange change);

// An item its scene's layer draws: it keeps its layer and its place in the layer's list, tells
// the layer of its changes and of its end.
template <class Self, class Shape, class Layer> class LayerItem : public Shape {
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
    TrackLineItem();
    // The line's extent with its pen, without building the stroke's outline for every query.
    QRectF boundingRect() const override;
};

class TrackLayer : public MapLayer {
public:
    ~TrackLayer() override;

    // The layer of `scene`, made and added at z `z` on first use; null without a scene.
    static TrackLayer* forScene(QGraphicsScene* scene, double z);

    // Takes `line` into the layer's scene (on the shelf) and draws it from now on.
    void add(TrackLineItem* line);
    // A registered line's segment, pen or opacity changed: drawn again at the next repaint.
    void changed(TrackLineItem* line);
    // The line registered at `slot` goes away; `item` is its address, checked against the slot.
    void forget(int slot, const void* item);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // What the layer keeps of a line: read from the item when it changes.
    struct Slot {
        TrackLineItem* item = nullptr;
        QPointF from, to;      // the segment, scene metres
        double halfWidth = 0;  // half its pen's width: metres, or pixels for a cosmetic pen
        QRgb colour = 0;       // its pen's colour, where the layer strokes it itself
        bool cosmetic = false; // its pen is as wide at any zoom
        bool shown = false;    // in the scene, visible and not transparent
        bool own = false;      // stroked by the layer itself; else by the painter, as the item would
        bool dirty = false;    // listed in m_dirty
        QRect drawn;           // canvas pixels its stroke may touch; empty when it draws nothing
    };

    explicit TrackLayer(QGraphicsScene* scene);
    void markDirty(int slot);
    // Reads the line's segment, pen and state into its slot.
    void take(Slot& slot) const;
    // The slot's extent with its pen, scene metres; empty when it is not shown.
    static QRectF sceneRect(const Slot& slot);
    // Where the slot's stroke may touch a picture that `toPicture` maps the scene to, bounded.
    static QRect pictureRect(const Slot& slot, const QTransform& toPicture);
    // pictureRect in canvas pixels: the kept picture's pixels when it was last drawn anew.
    QRect canvasRect(const Slot& slot) const;
    struct Stroker;
    // Draws into `picture`, within `region` (its pixels), every shown slot that touches it, in
    // order; `toPicture` maps the scene to the picture's pixels, `moved` turns the slots' places
    // into the picture's pixels.
    static void drawSlots(QImage& picture, const QTransform& toPicture, int hints, const QRegion& region,
                          const std::vector<Slot>& segments, const QPoint& moved);
    // Whether drawAnew shares the segments out among threads, reading only their slots: many
    // segments, all stroked by the layer itself.
    static bool striped(const QTransform& toPicture, int hints, const std::vector<Slot>& segments);
    // Clears `picture` and draws every shown slot into it; notes where each went. Where the
    // drawing is striped, `cancel` (when given) stops it early once set.
    static void drawAnew(QImage& picture, const QTransform& toPicture, int hints, std::vector<Slot>& segments,
                         const std::atomic<bool>* cancel = nullptr);
    // Brings the kept picture to `toPicture` (the scene to the screen's device pixels): moved by
    // whole pixels where that is all that changed, drawn anew otherwise; then the places of
    // changed segments.
    void follow(const QTransform& toPicture, const QSize& pixels, int hints);
    void rebuild(const QSize& pixels);
    // Reads the changed slots and drops those of lines that are gone: where a picture drawn anew
    // starts from.
    void prepareAnew();
    // Drawing ahead. A zoom step of long tracks draws the whole picture anew, which on a large
    // screen takes longer than a frame. The map's wheel says when it zoomed, before the repaint
    // that shows it, which waits for the screen's next frame: the picture for the new zoom is
    // started then, on other threads, and the repaint takes it when it is the one it needs (the
    // view's transform, size and hints unchanged meanwhile), then draws in what changed since.
    // While it is drawn, the slots are only read by it (their places written), and the list of
    // slots does not change: whatever would change it waits for the picture first.
    struct Ahead;
    // Listens to the wheel of the map that `viewport` belongs to, once.
    void listenTo(QWidget* viewport);
    void drawAhead(GraphicsView* view);
    // Waits for the picture under way, if any; with `cancel`, it is stopped and dropped.
    void finishAhead(bool cancel);
    // The picture drawn ahead, when it is the one wanted: becomes the kept picture.
    bool takeAhead(const QTransform& toPicture, const QSize& pixels, int hints);
    // A debug build's check that every segment's line and pen are as the layer last read them
    // unless the layer was told of a change.
    void checkToldOfChanges() const;
    // Moves the picture's contents by `by` pixels; returns the part that came into view.
    QRegion scroll(const QPoint& by);
    // Clears `region` of the picture (its pixels) and draws there every segment that touches it.
    void redraw(const QRegion& region);
    // For a painter other than the map's screen: a picture of its area made afresh, drawn as
    // the screen's kept picture is (false when the painter is not one of whole raster pixels),
    // or else every segment as its item would paint itself.
    bool paintFresh(QPainter* painter) const;
    void paintItems(QPainter* painter) const;

    std::vector<Slot> m_slots;
    std::vector<int> m_dirty;
    int m_forgotten = 0; // slots whose lines are gone
    QImage m_picture;
    QTransform m_transform; // scene to the picture's pixels (the screen's device pixels)
    int m_hints = -1;       // no hints yet: the first repaint draws the picture anew
    QPoint m_moved;         // pixels the picture's contents moved since it was last drawn anew
    bool m_stale = false;   // the slots' places are not the kept picture's: draw it anew
    std::unique_ptr<Ahead> m_ahead;
    std::unique_ptr<QObject> m_listener; // its connections end with the layer
    std::vector<QPointer<QObject>> m_heard; // the maps listened to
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

    // Takes `circle` into the layer's scene (on the shelf) and draws it from now on.
    void add(RangeCircleItem* circle);
    // A registered circle moved, changed size or was shown or hidden.
    void changed(RangeCircleItem* circle);
    // The circle registered at `slot` goes away; `item` is its address, checked against the slot.
    void forget(int slot, const void* item);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // One row of the outline of a circle the layer draws (see midpointRows in the source): the
    // pixels at +-flatFrom .. +-flatTo and at +-steep from the centre's column, where given.
    struct Row {
        qint16 flatFrom = 1, flatTo = 0; // none while flatFrom > flatTo
        qint16 steep = -1;               // none while negative
    };

private:
    // A circle the layer draws itself, in whole pixels of the picture.
    struct Ring {
        int cx = 0, cy = 0, r = 0;
        QRect box; // its pixels within the picture
        QRgb colour = 0;
        const Row* rows = nullptr; // of its radius, from the centre's row outward
    };
    enum class Place { Drawn, Outside, ByPainter };

    explicit CircleLayer(QGraphicsScene* scene);
    // Where the circle lies on the picture (within `bounds` of it) when the layer draws it itself
    // (Drawn, or Outside when it misses them), or ByPainter when the item must paint it.
    Place place(const RangeCircleItem* circle, const QTransform& toScreen, const QRect& bounds, Ring* ring);
    // The rows of the outline of `radius`, kept for the repaints to come.
    const Row* rowsOf(int radius);

    std::vector<RangeCircleItem*> m_circles; // null where a circle was deleted
    int m_deleted = 0;
    QImage m_picture;                     // in the screen's device pixels
    QRect m_drawn;                        // the part of the picture the last repaint drew on
    std::vector<std::vector<Row>> m_rows; // by radius
    size_t m_keptRows = 0;
};

// Tells the layer of a range circle that its rectangle changed; any other item needs nothing.
void rangeCircleChanged(QGraphicsEllipseItem* circle);

// A tag's or an anchor's dot: an ordinary ellipse item, painted in whole pixels of the screen
// where the painter allows (within a pixel of its own painting, at a fraction of its cost).
class DotItem : public QGraphicsEllipseItem {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
