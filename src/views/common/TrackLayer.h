// The tracks of a map, drawn by one layer item per scene from a kept picture.
//
// A track ring holds up to a thousand line items per tag, and a live map repaints many times a
// second while only a few segments change between two repaints: the newest segment of each tag
// that reported, and the oldest one it replaces. Stroking every segment of every ring at every
// repaint kept the map from following its tags. So the ring's lines (TrackLineItem) carry no
// contents of their own for the scene to paint; one layer item per scene draws them all: on the
// map's screen from a picture of the viewport in which only the places of changed segments are
// cleared and drawn again (with every segment that crosses them, in the rings' order;
// TrackPicture). When the user drags the map, the picture moves with it and only the strip that
// comes into view is drawn; a zoom draws it anew (a wheel's zoom step of long tracks ahead of the
// repaint, TrackAhead). The picture is in the screen's own pixels, whatever its device pixel
// ratio: a drag by a whole number of them moves it, any other draws it anew. Any other painter
// (a grab, a print) gets a picture made afresh or, where the layer cannot stroke for it, every
// segment as its item would draw itself.
//
// The line items stay ordinary scene items: their line, pen, opacity and place in the scene are
// what the views and tests read. Whoever changes a segment's line or pen tells the layer
// (trackLineChanged): the item cannot see those changes itself, and a debug build stops at a
// repaint that finds one nobody told. A change of the item's opacity, visibility, position or
// transform, or its leaving the scene, tells the layer by itself. Their z values are not read:
// the layer draws the segments in the rings' order, all at the layer's own z.
#pragma once

#include <QGraphicsLineItem>
#include <QImage>
#include <QPointer>
#include <QTransform>

#include <memory>
#include <vector>

#include "MapLayer.h"
#include "TrackAhead.h"
#include "TrackPicture.h"

class GraphicsView;
class TrackLayer;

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
    friend class MapLayer; // makes it
    explicit TrackLayer(QGraphicsScene* scene);
    void markDirty(int slot);
    // The slots are about to change: a debug build stops where a zoom step's picture is still
    // being drawn from them (TrackAhead).
    void changingSlots() const;
    // Reads the segment, pen and state of `line` (null when it went) into `slot`.
    void take(const TrackLineItem* line, TrackSlot& slot) const;
    // pictureRect in canvas pixels: the kept picture's pixels when it was last drawn anew.
    QRect canvasRect(const TrackSlot& slot) const;
    // Brings the kept picture to `toPicture` (the scene to the screen's device pixels): moved by
    // whole pixels where that is all that changed, drawn anew otherwise; then the places of
    // changed segments.
    void follow(const QTransform& toPicture, const QSize& pixels, int hints);
    void rebuild(const QSize& pixels);
    // Reads the changed slots and drops those of lines that are gone: where a picture drawn anew
    // starts from.
    void prepareAnew();
    // Listens to the wheel of the map that `viewport` belongs to, once.
    void listenTo(QWidget* viewport);
    // Starts the picture of the zoom step `view`'s wheel just made, where the repaint would draw
    // it anew.
    void drawAhead(GraphicsView* view);
    // A debug build's check that every segment's line and pen are as the layer last read them
    // unless the layer was told of a change.
    void checkToldOfChanges() const;
    // Moves the picture's contents by `by` pixels; returns the part that came into view.
    QRegion scroll(const QPoint& by);
    // Clears `region` of the picture (its pixels) and draws there every segment that touches it.
    void redraw(const QRegion& region);
    // For a painter other than the map's screen: a picture of its area made afresh, drawn as
    // the screen's kept picture is; false when the painter is not one of whole raster pixels (its
    // items paint themselves then).
    bool paintFresh(QPainter* painter) const;

    // The lines, and what the picture is drawn from, slot by slot. Only the slots are read by a
    // picture drawn on other threads: a change of a line or its going (changed, forget) touches
    // the lines and the lists of changes alone, and the slots change where nothing is drawn from
    // them.
    LayerItems<TrackLineItem> m_lines;
    std::vector<TrackSlot> m_slots;
    std::vector<int> m_dirty;    // the slots of lines that changed or went
    std::vector<char> m_isDirty; // by slot: listed in m_dirty
    QImage m_picture;
    QTransform m_transform; // scene to the picture's pixels (the screen's device pixels)
    int m_hints = -1;       // no hints yet: the first repaint draws the picture anew
    QPoint m_moved;         // pixels the picture's contents moved since it was last drawn anew
    bool m_stale = false;   // the slots' places are not the kept picture's: draw it anew
    TrackAhead m_ahead;
    std::unique_ptr<QObject> m_listener;    // its connections end with the layer
    std::vector<QPointer<QObject>> m_heard; // the maps listened to
};

// Tells the layer of a ring's line that its segment or opacity changed; any other line item (or
// a line outside a scene) needs nothing.
void trackLineChanged(QGraphicsLineItem* line);
