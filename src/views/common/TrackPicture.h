// Track segments drawn into a picture of the screen's own pixels: what the track layer keeps of
// each segment, where its stroke may touch a picture, and the drawing itself. The layer strokes
// the segments itself (TrackStroke, drawThin) where that lands within a pixel of what the
// painter draws for the same pen, at a fraction of its cost (the painter builds and fills an
// outline with curved caps for every segment, which for 64,000 segments took a fifth of a second
// at every zoom step); any other segment goes to the painter, in its place in the order. A
// picture drawn anew with many segments is drawn on two threads.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QTransform>

#include <atomic>
#include <vector>

class QGraphicsLineItem;

// What the track layer keeps of a segment: read from its item when it changes, so that a picture
// can be drawn from it without the item (on another thread). Read again after any change before
// it is drawn, the item's going included.
struct TrackSlot {
    const QGraphicsLineItem* item = nullptr; // for the painter, where the layer does not stroke it
    QPointF from, to;      // the segment, scene metres
    double halfWidth = 0;  // half its pen's width: metres, or pixels for a cosmetic pen
    QRgb colour = 0;       // its pen's colour, where the layer strokes it itself
    bool cosmetic = false; // its pen is as wide at any zoom
    bool shown = false;    // in the scene, visible and not transparent
    bool own = false;      // stroked by the layer itself; else by the painter, as the item would
    QRect drawn;           // canvas pixels its stroke may touch; empty when it draws nothing
};

namespace trackpicture {

// Pixel places are bounded to this before they are rounded: far beyond any picture, and well
// inside an int after the picture has moved by any scroll the view can make.
constexpr double kPixelBound = 1 << 28;

// `r` in whole pixels, bounded as above; empty when it lies beyond the bounds.
QRect boundedPixels(const QRectF& r);

// The slot's extent with its pen, scene metres; empty when it is not shown.
QRectF sceneRect(const TrackSlot& slot);
// Where the slot's stroke may touch a picture that `toPicture` maps the scene to, bounded.
QRect pictureRect(const TrackSlot& slot, const QTransform& toPicture);

// Draws into `picture`, within `region` (its pixels), every shown slot that touches it, in
// order; `toPicture` maps the scene to the picture's pixels, `moved` turns the slots' places
// (`drawn`) into the picture's pixels. `hints` are the painter's render hints.
void drawSlots(QImage& picture, const QTransform& toPicture, int hints, const QRegion& region,
               const std::vector<TrackSlot>& segments, const QPoint& moved);

// Whether drawAnew shares the segments out among threads, reading only their slots: many
// segments, all stroked by the layer itself.
bool striped(const QTransform& toPicture, int hints, const std::vector<TrackSlot>& segments);

// Clears `picture` and draws every shown slot into it; notes where each went. Where the drawing
// is striped, `cancel` (when given) stops it early once set.
void drawAnew(QImage& picture, const QTransform& toPicture, int hints, std::vector<TrackSlot>& segments,
              const std::atomic<bool>* cancel = nullptr);

} // namespace trackpicture
