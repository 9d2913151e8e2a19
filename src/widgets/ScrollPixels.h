// Moving a kept picture with the view that shows it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

// Moves the pixels of a picture of 32-bit pixels by `by` in place (a drag moves what the picture
// shows): a new picture at every step would cost all its pages anew. Returns the part of the
// picture that no pixel moved into, for the caller to draw.
QRegion scrollPixels(QImage& picture, const QPoint& by);
