// Moving a kept picture with the view that shows it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTransform>

// Moves the pixels of a picture of 32-bit pixels by `by` in place (a drag moves what the picture
// shows): a new picture at every step would cost all its pages anew. Returns the part of the
// picture that no pixel moved into, for the caller to draw.
QRegion scrollPixels(QImage& picture, const QPoint& by);

// Whether the picture `now` maps to (of `pixels`) is the one `was` mapped to moved by a whole
// number of its pixels, less than its size, and nothing else; the move in `by`. A drag moves a
// view by whole logical pixels and changes nothing else: where that is a whole number of device
// pixels too, a picture moves with it and only the strip that comes into view is drawn. (At a
// fractional ratio the two sides of the difference are rounded apart by a trace.)
bool movedByWholePixels(const QTransform& was, const QTransform& now, const QSize& pixels, QPoint* by);
