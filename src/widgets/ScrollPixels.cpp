#include "ScrollPixels.h"

#include <cstring>

QRegion scrollPixels(QImage& picture, const QPoint& by) {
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
