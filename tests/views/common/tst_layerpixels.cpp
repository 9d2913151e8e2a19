// The map layers' pixel routines, each drawn into a small picture beside what the painter draws
// for the same thing (no antialiasing), so that a fault shows as a picture: thick round-capped
// strokes, thin faint lines, one-pixel circle outlines, at any direction and clipped at every
// edge; the grid of places to draw again, which may never miss one nor give one twice; and the
// split of a drawing among threads, which must run every part once whether or not the pool has a
// thread free.
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <tuple>
#include <vector>

#include "LayerPixels.h"

namespace {

const QRgb kRed = qRgb(200, 40, 40);

QImage blank(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A background the thin lines blend into: every pixel another colour, `alpha` opaque.
QImage shaded(const QSize& size, int alpha) {
    QImage image = blank(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba(30 + 5 * x, 220 - 4 * y, 90 + 2 * (x + y) % 60, alpha)));
    return image;
}

// What the painter draws into a copy of `under`, within `clip`.
template <class Draw> QImage painted(const QImage& under, const QRect& clip, const Draw& draw) {
    QImage image = under.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(clip);
    draw(painter);
    return image;
}

// How two drawings over the same background differ. A pixel is drawn where it differs from the
// background; `alone` counts the pixels drawn in one picture and not in the other, `astray` those
// of them with no pixel drawn in the other picture among their eight neighbours.
struct Unlike {
    int ours = 0;
    int painters = 0;
    int alone = 0;
    int astray = 0;
    QVector<QPoint> lone;  // the pixels drawn in one picture only
    QString picture;       // '#' drawn by both, 'o' by ours alone, 'x' by the painter alone
};

Unlike unlike(const QImage& ours, const QImage& painter, const QImage& background) {
    Unlike u;
    auto drawn = [&](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               image.pixel(x, y) != background.pixel(x, y);
    };
    auto nearDrawn = [&](const QImage& image, int x, int y) {
        for (int v = y - 1; v <= y + 1; ++v)
            for (int w = x - 1; w <= x + 1; ++w)
                if (drawn(image, w, v))
                    return true;
        return false;
    };
    QRect box;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const bool a = drawn(ours, x, y);
            const bool b = drawn(painter, x, y);
            u.ours += a;
            u.painters += b;
            if (a || b)
                box |= QRect(x, y, 1, 1);
            if (a != b) {
                ++u.alone;
                u.lone.append(QPoint(x, y));
                u.astray += nearDrawn(a ? painter : ours, x, y) ? 0 : 1;
            }
        }
    // (the part where anything is drawn, a pixel around it)
    box = box.adjusted(-1, -1, 1, 1) & ours.rect();
    u.picture = QStringLiteral("\ncolumns %1 to %2, rows %3 to %4:").arg(box.left()).arg(box.right()).arg(box.top()).arg(box.bottom());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        u.picture += '\n';
        for (int x = box.left(); x <= box.right(); ++x) {
            const bool a = drawn(ours, x, y);
            const bool b = drawn(painter, x, y);
            u.picture += a && b ? '#' : a ? 'o' : b ? 'x' : '.';
        }
    }
    return u;
}

// Pixels of `image` outside `clip` that differ from `background`.
int outside(const QImage& image, const QImage& background, const QRect& clip) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += !clip.contains(x, y) && image.pixel(x, y) != background.pixel(x, y);
    return n;
}

// The counts, and the picture where anything is drawn (shown before the check that fails: a
// failure's own message is cut short).
QString described(const Unlike& u) {
    qInfo().noquote() << u.picture;
    return QStringLiteral("ours %1 pixels, the painter's %2, %3 in one only, %4 of them with none of the "
                          "other's beside them (picture above: # both, o ours alone, x the painter's alone)")
        .arg(u.ours)
        .arg(u.painters)
        .arg(u.alone)
        .arg(u.astray);
}

#define VERIFY_ALIKE(condition, u)                                                                           \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            QFAIL(qPrintable(QStringLiteral(#condition ": ") + described(u)));                              \
    } while (false)

// The distance from p to the segment from a to b.
double distance(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

QString place(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What `cells` gets wrong about `probe`: that it touches none of `rects` though it meets one, or
// parts of them other than its part of each rectangle it meets, once; empty when nothing.
QString wrongAbout(const DirtyCells& cells, const QVector<QRect>& rects, const QRect& probe) {
    QVector<QRect> meets;
    for (const QRect& r : rects)
        if (r.intersects(probe))
            meets.append(r & probe);
    if (!meets.isEmpty() && !cells.touch(probe))
        return place(probe) + " missed";
    QVector<QRect> parts;
    cells.forEachPart(probe, [&](const QRect& part) { parts.append(part); });
    auto byPlace = [](const QRect& a, const QRect& b) {
        return std::make_tuple(a.top(), a.left(), a.bottom(), a.right()) <
               std::make_tuple(b.top(), b.left(), b.bottom(), b.right());
    };
    std::sort(meets.begin(), meets.end(), byPlace);
    std::sort(parts.begin(), parts.end(), byPlace);
    if (parts == meets)
        return QString();
    auto list = [](const QVector<QRect>& rs) {
        QStringList places;
        for (const QRect& r : rs)
            places.append(place(r));
        return places.join(QStringLiteral("; "));
    };
    return place(probe) + QStringLiteral(": parts %1, not %2").arg(list(parts), list(meets));
}

} // namespace

class TestLayerPixels : public QObject {
    Q_OBJECT

private slots:
    void strokesAsThePainter_data();
    void strokesAsThePainter();
    void thinLinesAsThePainter_data();
    void thinLinesAsThePainter();
    void circlesAsThePainter_data();
    void circlesAsThePainter();
    void dirtyCellsMissNothing_data();
    void dirtyCellsMissNothing();
    void dirtyCellsMissNoGeneratedPlace();
    void everyPartRunsOnce_data();
    void everyPartRunsOnce();
};

// A round-capped stroke of half-width h: the pixels whose centres lie within h of the segment,
// as the painter fills the pen's outline. The two differ only on that outline: the painter
// flattens its round caps into a polygon and rounds the ends to 1/64 pixel, so a pixel whose
// centre lies within a trace of the outline may go either way (over two million generated
// strokes of half-widths 0.51 to 13 the farthest such centre lay 0.125 pixel from it). So:
// nothing drawn outside the clip, and every pixel drawn by one picture alone has its centre
// within 0.15 pixel of the outline. An end a pixel longer or shorter, a band a pixel wider, a
// clip a pixel off or rows and columns swapped draw pixels half a pixel or more inside or
// outside it.
void TestLayerPixels::strokesAsThePainter_data() {
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("h");
    QTest::addColumn<QRect>("clip"); // the whole picture where empty
    const QRect all;
    QTest::newRow("horizontal") << QPointF(4, 10) << QPointF(30, 10) << 1.25 << all;
    QTest::newRow("horizontal, sub-pixel ends") << QPointF(4.3, 10.7) << QPointF(29.6, 10.7) << 1.25 << all;
    QTest::newRow("vertical") << QPointF(12, 3) << QPointF(12, 33) << 1.25 << all;
    QTest::newRow("vertical, upwards, sub-pixel") << QPointF(12.5, 30.9) << QPointF(12.5, 3.2) << 0.6 << all;
    QTest::newRow("shallow") << QPointF(3, 8) << QPointF(35, 14) << 1.25 << all;
    QTest::newRow("shallow, leftwards") << QPointF(36.7, 17.8) << QPointF(3.3, 5.1) << 0.6 << all;
    QTest::newRow("steep") << QPointF(9, 3) << QPointF(15, 36) << 1.25 << all;
    QTest::newRow("steep, h 0.6") << QPointF(20.2, 35.4) << QPointF(17.9, 2.6) << 0.6 << all;
    QTest::newRow("diagonal") << QPointF(4, 4) << QPointF(34, 34) << 3.0 << all;
    QTest::newRow("anti-diagonal") << QPointF(34.5, 5.5) << QPointF(6.5, 33.5) << 1.25 << all;
    QTest::newRow("short") << QPointF(10.2, 10.7) << QPointF(11.9, 12.1) << 1.25 << all;
    QTest::newRow("shorter than a pixel, wide caps") << QPointF(20.5, 20.5) << QPointF(20.8, 20.3) << 3.0 << all;
    QTest::newRow("caps, h 3") << QPointF(8, 20) << QPointF(30, 22) << 3.0 << all;
    QTest::newRow("caps, h 6") << QPointF(12.3, 14.6) << QPointF(25.8, 26.1) << 6.0 << all;
    QTest::newRow("caps, h 0.51") << QPointF(5.5, 5.5) << QPointF(33.2, 16.5) << 0.51 << all;
    QTest::newRow("past the left edge") << QPointF(-20, 12.3) << QPointF(15, 18) << 3.0 << all;
    QTest::newRow("past the right edge") << QPointF(20, 8) << QPointF(60, 30) << 3.0 << all;
    QTest::newRow("past the top edge") << QPointF(10, -15) << QPointF(20, 20) << 1.25 << all;
    QTest::newRow("past the bottom edge") << QPointF(30, 10) << QPointF(22, 70) << 1.25 << all;
    QTest::newRow("cap over the left edge") << QPointF(1.2, 20) << QPointF(20, 25) << 3.0 << all;
    QTest::newRow("cap over the bottom edge") << QPointF(20, 38.5) << QPointF(25, 20) << 3.0 << all;
    QTest::newRow("across the whole picture") << QPointF(-50, -40) << QPointF(90, 80) << 3.0 << all;
    QTest::newRow("far off, reaching across") << QPointF(-1e4, 20) << QPointF(1e4, 23) << 1.25 << all;
    QTest::newRow("clip within the picture") << QPointF(4, 4) << QPointF(34, 34) << 3.0 << QRect(8, 6, 15, 17);
    QTest::newRow("clip cuts the caps") << QPointF(10, 20) << QPointF(30, 18) << 6.0 << QRect(13, 9, 14, 21);
    QTest::newRow("clip one row") << QPointF(3, 8) << QPointF(35, 30) << 1.25 << QRect(0, 17, 40, 1);
    QTest::newRow("clip one column") << QPointF(3, 8) << QPointF(35, 30) << 1.25 << QRect(19, 0, 1, 40);
    QTest::newRow("clip a stripe, segment past it") << QPointF(-30, -5) << QPointF(70, 45) << 3.0
                                                    << QRect(0, 16, 40, 8);
    QTest::newRow("clip beside the stroke") << QPointF(4, 4) << QPointF(34, 8) << 1.25 << QRect(0, 20, 40, 20);
}

void TestLayerPixels::strokesAsThePainter() {
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, h);
    QFETCH(QRect, clip);
    const QImage background = blank(QSize(40, 40));
    if (clip.isNull())
        clip = background.rect();
    QImage ours = background.copy();
    TrackStroke(a, b, h).draw(ours.bits(), ours.bytesPerLine(), kRed, clip);
    const QImage painter = painted(background, clip, [&](QPainter& p) {
        p.setPen(QPen(QColor(kRed), 2 * h, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QLineF(a, b));
    });
    QCOMPARE(outside(ours, background, clip), 0);
    const Unlike u = unlike(ours, painter, background);
    double farthest = 0;
    for (const QPoint& p : u.lone)
        farthest = std::max(farthest, std::abs(distance(QPointF(p) + QPointF(0.5, 0.5), a, b) - h));
    VERIFY_ALIKE(farthest <= 0.15, u);
}

// A pen at most a pixel wide: a line one pixel thick, one pixel per step along it (a column of
// a wide line, a row of a steep one), the pen's colour laid over what is there at an opacity of
// the pen's width. Where the line rises along its steps (down and to the right, or up and to the
// left) the painter takes a step's pixel where the line crosses the step's middle, as ours does;
// where it falls, at the step's leading edge, half a step earlier. It rounds a line's first and
// last steps as a half-open range, ours takes the steps the ends lie in; and it rounds the ends
// to 1/64 pixel, which moves the line by up to 1/32 pixel, so where the line crosses a step's
// middle on the boundary of two pixels or that near it (0.02 pixel at most over a million and a
// half generated lines), it may take the other one. So: nothing outside the clip, one pixel per
// step, every pixel within a pixel of one the painter draws and the other way round, as many
// pixels within one; where the line rises, every pixel drawn by one alone in a first or last step
// or where the line crosses the step's middle within 1/32 pixel of a boundary; and where both draw
// a pixel the same colour within one step of each channel (the painter scales its opacity by
// 256ths, ours by 255ths).
void TestLayerPixels::thinLinesAsThePainter_data() {
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("width");
    QTest::addColumn<QRect>("clip"); // the whole picture where empty
    QTest::addColumn<int>("alpha");  // of the background; none at 0
    const QRect all;
    QTest::newRow("shallow, 0.8") << QPointF(3.2, 8.7) << QPointF(35.6, 14.1) << 0.8 << all << 0;
    QTest::newRow("shallow, leftwards, 0.3, over opaque")
        << QPointF(35.6, 24.1) << QPointF(3.2, 8.7) << 0.3 << all << 255;
    QTest::newRow("steep, 1.0") << QPointF(9.5, 3.5) << QPointF(15.5, 36.5) << 1.0 << all << 0;
    QTest::newRow("steep, upwards, 0.8, over translucent")
        << QPointF(20.3, 37.2) << QPointF(11.8, 2.4) << 0.8 << all << 128;
    QTest::newRow("horizontal, 0.8, over opaque") << QPointF(4, 10) << QPointF(30, 10) << 0.8 << all << 255;
    QTest::newRow("vertical, 0.3") << QPointF(12.5, 3) << QPointF(12.5, 33) << 0.3 << all << 0;
    QTest::newRow("diagonal, 0.8") << QPointF(4, 4) << QPointF(34, 34) << 0.8 << all << 0;
    QTest::newRow("anti-diagonal, 1.0, over opaque")
        << QPointF(34.5, 5.5) << QPointF(6.5, 33.5) << 1.0 << all << 255;
    QTest::newRow("short, 0.8") << QPointF(10.2, 10.7) << QPointF(12.9, 11.6) << 0.8 << all << 0;
    QTest::newRow("no length, 0.8, over opaque") << QPointF(10.5, 20.5) << QPointF(10.5, 20.5) << 0.8 << all
                                                 << 255;
    QTest::newRow("no length, 0.3") << QPointF(17.2, 9.9) << QPointF(17.2, 9.9) << 0.3 << all << 0;
    QTest::newRow("shallow, falling, 0.8") << QPointF(2.6, 30.3) << QPointF(37.1, 19.4) << 0.8 << all << 0;
    QTest::newRow("steep, falling, 0.3, over translucent")
        << QPointF(27.7, 3.1) << QPointF(14.2, 36.8) << 0.3 << all << 128;
    QTest::newRow("past the left edge") << QPointF(-20, 12.3) << QPointF(15, 18) << 0.8 << all << 255;
    QTest::newRow("past the right edge") << QPointF(20, 8) << QPointF(60, 30) << 0.8 << all << 0;
    QTest::newRow("past the top edge") << QPointF(10, -15) << QPointF(20, 20) << 0.8 << all << 128;
    QTest::newRow("past the bottom edge") << QPointF(30, 10) << QPointF(22, 70) << 0.8 << all << 0;
    QTest::newRow("far off, reaching across") << QPointF(-1e4, 20) << QPointF(1e4, 23) << 0.8 << all << 255;
    QTest::newRow("clip within the picture") << QPointF(4, 4) << QPointF(34, 30) << 0.8 << QRect(8, 6, 15, 17)
                                             << 255;
    QTest::newRow("clip, steep") << QPointF(16, 2) << QPointF(22, 38) << 0.8 << QRect(10, 12, 20, 9) << 0;
    QTest::newRow("clip, steep, out at its sides") << QPointF(12, 2) << QPointF(28, 38) << 0.8
                                                   << QRect(17, 6, 6, 30) << 255;
    QTest::newRow("clip one row") << QPointF(3, 8) << QPointF(35, 30) << 1.0 << QRect(0, 17, 40, 1) << 0;
    QTest::newRow("clip one column") << QPointF(3, 8) << QPointF(35, 30) << 1.0 << QRect(19, 0, 1, 40) << 0;
}

void TestLayerPixels::thinLinesAsThePainter() {
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, width);
    QFETCH(QRect, clip);
    QFETCH(int, alpha);
    const QImage background = alpha > 0 ? shaded(QSize(40, 40), alpha) : blank(QSize(40, 40));
    if (clip.isNull())
        clip = background.rect();
    const QRgb colour = qRgb(220, 30, 160);
    QImage ours = background.copy();
    drawThin(ours.bits(), ours.bytesPerLine(), a, b, width, colour, clip);
    const QImage painter = painted(background, clip, [&](QPainter& p) {
        p.setPen(QPen(QColor(colour), width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QLineF(a, b));
    });
    QCOMPARE(outside(ours, background, clip), 0);
    const bool wide = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    QSet<int> steps;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != background.pixel(x, y)) {
                QVERIFY2(!steps.contains(wide ? x : y), "two pixels in one step");
                steps.insert(wide ? x : y);
            }
    const Unlike u = unlike(ours, painter, background);
    VERIFY_ALIKE(u.astray == 0 && std::abs(u.ours - u.painters) <= 1, u);
    // (a line along a row or a column counts as rising: the painter's two ways agree on it)
    const bool rises = (b.x() - a.x()) * (b.y() - a.y()) >= 0;
    if (rises) {
        auto step = [&](const QPoint& p) { return wide ? p.x() : p.y(); };
        QSet<int> ends; // the first and last steps of either line
        auto addEnds = [&](const QImage& image) {
            int first = INT_MAX, last = INT_MIN;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != background.pixel(x, y)) {
                        first = std::min(first, step(QPoint(x, y)));
                        last = std::max(last, step(QPoint(x, y)));
                    }
            ends << first << last;
        };
        addEnds(ours);
        addEnds(painter);
        for (const QPoint& p : u.lone) {
            if (ends.contains(step(p)))
                continue;
            const double middle = step(p) + 0.5;
            const double across = wide ? a.y() + (middle - a.x()) * (b.y() - a.y()) / (b.x() - a.x())
                                       : a.x() + (middle - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            VERIFY_ALIKE(std::abs(across - std::round(across)) <= 1.0 / 32, u);
        }
    }
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb o = ours.pixel(x, y);
            const QRgb p = painter.pixel(x, y);
            if (o == background.pixel(x, y) || p == background.pixel(x, y))
                continue;
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((o >> shift) & 0xff) - int((p >> shift) & 0xff)));
        }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel of a pixel both draw differs by %1").arg(worst)));
}

// The outline of a circle of radius r, put row by row, is the one the painter draws for the
// ellipse in the square of side 2r around the centre with a one-pixel cosmetic pen, pixel for
// pixel, wherever the centre lies (inside the picture, on an edge, past it), but for one point:
// the circle's walk goes an eighth of the way round and mirrors it, and at a few radii it ends on
// the diagonal, at (k, k) from the centre, which it puts; the painter's walk for an ellipse turns
// from steps along x to steps along y there and steps past that point diagonally. Of the radii
// up to 4096 that is so at 4 (k = 3), 11 (k = 8), 134 (k = 95) and 373 (k = 264): the outline
// there has the four pixels (+-k, +-k) more. Within a band of columns narrower than the picture
// it is that outline there and nothing beside it.
void TestLayerPixels::circlesAsThePainter_data() {
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("left"); // the band of columns drawn
    QTest::addColumn<int>("right");
    const int w = 48, h = 40; // (not square: rows and columns swapped show)
    const QList<QPair<const char*, QPoint>> centres = {
        {"inside", QPoint(23, 17)},        {"on the left edge", QPoint(0, 17)},
        {"past the left edge", QPoint(-7, 20)}, {"on the right edge", QPoint(w - 1, 12)},
        {"past the right edge", QPoint(w + 5, 22)}, {"on the top edge", QPoint(20, 0)},
        {"past the top edge", QPoint(26, -9)}, {"on the bottom edge", QPoint(20, h - 1)},
        {"past the bottom edge", QPoint(13, h + 11)}, {"past a corner", QPoint(-5, -6)},
    };
    for (const auto& c : centres) {
        QTest::newRow(c.first) << c.second << 0 << w - 1;
        QTest::newRow(qPrintable(QStringLiteral("%1, columns 10 to 30").arg(c.first))) << c.second << 10 << 30;
    }
}

void TestLayerPixels::circlesAsThePainter() {
    QFETCH(QPoint, centre);
    QFETCH(int, left);
    QFETCH(int, right);
    const QImage background = blank(QSize(48, 40));
    std::vector<CircleRow> rows;
    for (int r = 1; r <= 60; ++r) {
        midpointRows(r, rows);
        QImage ours = background.copy();
        for (int y = std::max(0, centre.y() - r); y <= std::min(ours.height() - 1, centre.y() + r); ++y)
            putCircleRow(reinterpret_cast<QRgb*>(ours.scanLine(y)), left, right, centre.x(),
                         rows[size_t(std::abs(y - centre.y()))], kRed);
        QImage painter = painted(background, background.rect(), [&](QPainter& p) {
            p.setPen(QPen(QColor(kRed), 0));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
        });
        const int k = r == 4 ? 3 : r == 11 ? 8 : 0;
        if (k > 0)
            for (const QPoint& corner : {QPoint(k, k), QPoint(-k, k), QPoint(k, -k), QPoint(-k, -k)})
                if (painter.rect().contains(centre + corner))
                    painter.setPixel(centre + corner, kRed);
        // (the band: the outline there)
        for (int y = 0; y < painter.height(); ++y)
            for (int x = 0; x < painter.width(); ++x)
                if (x < left || x > right)
                    painter.setPixel(x, y, background.pixel(x, y));
        const Unlike u = unlike(ours, painter, background);
        if (u.alone > 0)
            QFAIL(qPrintable(QStringLiteral("radius %1: %2").arg(r).arg(described(u))));
    }
}

// Every place that meets one of the rectangles is touched, and given its part of each rectangle it
// meets once (a segment is drawn within each): probes of several sizes at every pixel in and around
// them, across the cells' edges. A place far from all of them, or outside their bounding box, is
// not touched.
void TestLayerPixels::dirtyCellsMissNothing_data() {
    QTest::addColumn<QVector<QRect>>("rects");
    QTest::addColumn<QRect>("far"); // meets none of the rectangles' cells
    QTest::newRow("one rectangle") << QVector<QRect>{QRect(5, 7, 20, 9)} << QRect(40, 7, 3, 3);
    QTest::newRow("two far apart")
        << QVector<QRect>{QRect(0, 0, 10, 10), QRect(150, 140, 10, 10)} << QRect(70, 70, 5, 5);
    QTest::newRow("two on cell edges")
        << QVector<QRect>{QRect(31, 31, 2, 2), QRect(127, 63, 1, 1)} << QRect(70, 35, 20, 10);
    QTest::newRow("negative places, box off the cells")
        << QVector<QRect>{QRect(-45, -13, 7, 30), QRect(60, 41, 25, 3), QRect(-20, 60, 1, 1)}
        << QRect(30, -10, 20, 10);
    QTest::newRow("stripes of a drag")
        << QVector<QRect>{QRect(0, 0, 300, 6), QRect(0, 6, 8, 194), QRect(120, 90, 40, 40)}
        << QRect(40, 40, 30, 30);
    QTest::newRow("single pixels") << QVector<QRect>{QRect(3, 3, 1, 1), QRect(95, 3, 1, 1), QRect(3, 95, 1, 1)}
                                   << QRect(50, 50, 40, 40);
    QTest::newRow("across many cells, side by side")
        << QVector<QRect>{QRect(0, 0, 100, 70), QRect(100, 0, 5, 70), QRect(0, 70, 105, 1)} << QRect(200, 0, 1, 1);
}

void TestLayerPixels::dirtyCellsMissNothing() {
    QFETCH(QVector<QRect>, rects);
    QFETCH(QRect, far);
    QRect box;
    for (const QRect& r : rects)
        box |= r;
    const DirtyCells cells(rects, box);
    const QList<QSize> probes = {QSize(1, 1), QSize(2, 5), QSize(9, 1), QSize(33, 33), QSize(70, 40)};
    for (int y = box.top() - 35; y <= box.bottom() + 2; ++y)
        for (int x = box.left() - 35; x <= box.right() + 2; ++x)
            for (const QSize& size : probes) {
                const QString wrong = wrongAbout(cells, rects, QRect(QPoint(x, y), size));
                if (!wrong.isEmpty())
                    QFAIL(qPrintable(wrong));
            }
    QVERIFY(!cells.touch(far));
    QVERIFY(!cells.touch(box.translated(box.width() + 1, 0)));
    QVERIFY(!cells.touch(QRect(box.bottomRight() + QPoint(1, 1), QSize(10, 10))));
}

// The same over many generated sets of rectangles, of any size and place (overlapping ones too),
// and generated probes.
void TestLayerPixels::dirtyCellsMissNoGeneratedPlace() {
    QRandomGenerator random(51);
    auto rect = [&](int reach, int most) {
        return QRect(random.bounded(-reach, reach), random.bounded(-reach, reach), 1 + random.bounded(most),
                     1 + random.bounded(most));
    };
    for (int set = 0; set < 300; ++set) {
        QVector<QRect> rects;
        QRect box;
        const int n = 2 + random.bounded(7);
        for (int i = 0; i < n; ++i) {
            rects.append(rect(400, i % 3 == 0 ? 200 : 20));
            box |= rects.back();
        }
        const DirtyCells cells(rects, box);
        for (int i = 0; i < 2000; ++i) {
            const QString wrong = wrongAbout(cells, rects, rect(450, i % 2 ? 70 : 6));
            if (!wrong.isEmpty())
                QFAIL(qPrintable(QStringLiteral("set %1: %2").arg(set).arg(wrong)));
        }
    }
}

// Every part runs once, part 0 on the calling thread, and all have run when runParts returns;
// when the pool has no thread free, the calling thread runs them all.
void TestLayerPixels::everyPartRunsOnce_data() {
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("poolBusy");
    for (int parts : {1, 2, 3})
        for (bool busy : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1 parts%2").arg(parts).arg(busy ? ", pool busy" : "")))
                << parts << busy;
}

void TestLayerPixels::everyPartRunsOnce() {
    QFETCH(int, parts);
    QFETCH(bool, poolBusy);
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore release;
    int blockers = 0;
    if (poolBusy)
        while (pool->tryStart([&release] { release.acquire(); }))
            ++blockers;
    QVERIFY(!poolBusy || blockers > 0);
    std::atomic<int> runs[3] = {};
    std::atomic<int> here[3] = {};
    const QThread* caller = QThread::currentThread();
    // A part on a thread of the pool starts its work only once part 0 is done, the last thing the
    // calling thread does before it waits: a runParts that returned without waiting would be seen
    // with that part not yet run. (Should part 0 never run, that part gives up waiting after a
    // while, so the test fails rather than hangs.)
    QSemaphore zeroDone;
    runParts(parts, [&](int k) {
        const bool onCaller = QThread::currentThread() == caller;
        here[k] += onCaller ? 1 : 0;
        if (!onCaller)
            zeroDone.tryAcquire(1, 10000);
        double sum = 0; // (some work)
        for (int i = 1; i <= 100000; ++i)
            sum += 1.0 / i;
        if (sum > 12)
            ++runs[k];
        if (k == 0)
            zeroDone.release(2);
    });
    // (what was done when runParts returned, read before the pool's threads are let go)
    int ran[3];
    for (int k = 0; k < 3; ++k)
        ran[k] = runs[k].load();
    release.release(blockers);
    pool->waitForDone();
    for (int k = 0; k < 3; ++k)
        QCOMPARE(ran[k], k < parts ? 1 : 0);
    QCOMPARE(here[0].load(), 1);
    if (poolBusy)
        for (int k = 0; k < parts; ++k)
            QCOMPARE(here[k].load(), 1);
}

QTEST_MAIN(TestLayerPixels)
#include "tst_layerpixels.moc"
