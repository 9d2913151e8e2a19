// Pictures kept in a screen's own device pixels, which a view lays over itself pixel for pixel
// whatever the screen's device pixel ratio: their size, moving one with the view, laying it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTransform>

class QPainter;

// The device pixels of a picture that covers `size` logical pixels at device pixel ratio `ratio`,
// rounded as Qt rounds a window's size to its backing store's.
QSize devicePixelSize(const QSize& size, qreal ratio);

// Moves the pixels of a picture of 32-bit pixels by `by` in place (a drag moves what the picture
// shows): a new picture at every step would cost all its pages anew. Returns the part of the
// picture that no pixel moved into, for the caller to draw.
// (Qt moves pixels in place only in a pixmap, whose pixels the layers' routines cannot write
// directly; this does it for an image, as fast as QPixmap::scroll, measured.)
QRegion scrollPixels(QImage& picture, const QPoint& by);

// Whether the picture `now` maps to (of `pixels`) is the one `was` mapped to moved by a whole
// number of its pixels, less than its size, and nothing else; the move in `by`. A drag moves a
// view by whole logical pixels and changes nothing else: where that is a whole number of device
// pixels too, a picture moves with it and only the strip that comes into view is drawn. (At a
// fractional ratio the two sides of the difference are rounded apart by a trace.)
bool movedByWholePixels(const QTransform& was, const QTransform& now, const QSize& pixels, QPoint* by);

// Lays `part` of `picture` (device pixels, its own ratio left aside) over what `painter` paints at
// device pixel ratio `ratio`, with its top left at device pixel `at`.
void drawDevicePixels(QPainter* painter, const QImage& picture, const QPoint& at, const QRect& part,
                      qreal ratio);
void drawDevicePixels(QPainter* painter, const QPixmap& picture, const QPoint& at, const QRect& part,
                      qreal ratio);
