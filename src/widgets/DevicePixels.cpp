#include "DevicePixels.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <type_traits>

QSize devicePixelSize(const QSize& size, qreal ratio) {
    // As Qt sizes a window's backing store from its logical size: each side rounded to the
    // nearest whole pixel, so that a widget filling its window gets a picture of the window's own
    // size (rounding up gave a 321 x 317 map at ratio 1.25 pictures of 402 x 397 for a window of
    // 401 x 396).
    return size * ratio;
}

QRegion scrollPixels(QImage& picture, const QPoint& by) {
    if (by.isNull())
        return QRegion();
    const QRect all = picture.rect();
    const QRect to = all & all.translated(by);
    if (to.isEmpty())
        return QRegion(all);
    uchar* bits = picture.bits();
    const qsizetype line = picture.bytesPerLine();
    const size_t bytes = size_t(to.width()) * 4;
    // Rows are copied away from the side they move to, so none is overwritten before it moves.
    for (int i = 0; i < to.height(); ++i) {
        const int y = by.y() > 0 ? to.bottom() - i : to.top() + i;
        std::memmove(bits + y * line + to.left() * 4, bits + (y - by.y()) * line + (to.left() - by.x()) * 4,
                     bytes);
    }
    return QRegion(all) - QRegion(to);
}

bool movedByWholePixels(const QTransform& was, const QTransform& now, const QSize& pixels, QPoint* by) {
    const double dx = now.dx() - was.dx();
    const double dy = now.dy() - was.dy();
    const double wholeX = std::round(dx);
    const double wholeY = std::round(dy);
    constexpr double kTrace = 1e-7;
    if (now.m11() != was.m11() || now.m12() != was.m12() || now.m13() != was.m13() ||
        now.m21() != was.m21() || now.m22() != was.m22() || now.m23() != was.m23() ||
        now.m33() != was.m33() || std::abs(wholeX) >= pixels.width() || std::abs(wholeY) >= pixels.height() ||
        std::abs(dx - wholeX) >= kTrace || std::abs(dy - wholeY) >= kTrace)
        return false;
    *by = QPoint(int(wholeX), int(wholeY));
    return true;
}

namespace {

// Lays `part` of `picture` over what the painter paints, pixel for pixel: under the inverse of the
// device pixel ratio.
template <class Picture>
void drawPixelForPixel(QPainter* painter, const Picture& picture, const QPoint& at, const QRect& part, qreal ratio) {
    painter->save();
    painter->resetTransform();
    painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter->setOpacity(1.0);
    if constexpr (std::is_same_v<Picture, QImage>)
        painter->drawImage(at, picture, part);
    else
        painter->drawPixmap(at, picture, part);
    painter->restore();
}

} // namespace

void drawDevicePixels(QPainter* painter, const QImage& picture, const QPoint& at, const QRect& part, qreal ratio) {
    drawPixelForPixel(painter, picture, at, part, ratio);
}

void drawDevicePixels(QPainter* painter, const QPixmap& picture, const QPoint& at, const QRect& part, qreal ratio) {
    drawPixelForPixel(painter, picture, at, part, ratio);
}
