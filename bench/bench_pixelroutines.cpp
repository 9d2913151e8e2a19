// The map layers' hand-written pixel routines against the painter's way of doing the same job, on
// pictures of the map's own size in device pixels (1426 x 873 at device pixel ratio 1, 2852 x 1746
// at 2):
//   - moving a picture by a drag step: scrollPixels on an image against QPixmap::scroll on a
//     pixmap (both also give the part no pixel moved into);
//   - clearing the places tracks were drawn (200 squares of 20 pixels) and a whole picture:
//     clearPixels against QPainter::fillRect in Source mode, and QImage::fill;
//   - stroking 64,000 segments of a track drawn anew at a zoom step (2 to 40 pixels long, pens
//     2.5 and 6 pixels wide, round caps): TrackStroke against QPainter::drawLines in one call and
//     QPainter::drawLine per segment;
//   - the same segments with a pen 0.8 pixel wide: drawThin against QPainter::drawLines;
//   - 1024 circle outlines of radius 20 to 400 in the larger picture: midpointRows (worked out
//     for every circle, not kept from one to the next as the circle layer keeps them) and
//     putCircleRow against QPainter::drawEllipse with a cosmetic pen;
//   - finding which of those 64,000 segments touch the places to draw again (200 squares of 20
//     pixels): DirtyCells against QRegion::intersects; and cutting each segment's box to those
//     places, as the strokes are clipped: against the places of the cells it reaches
//     (DirtyCells::forEachPart) rather than every place (as the track picture did before).
// All on one thread, without antialiasing. Each row's two ways start from the same picture, warm
// (each has run once before it is timed), and their pictures are compared afterwards: the last
// column says how many pixels differ. A time is the median of several rounds, the two ways
// taking turns; each round repeats a quick job until it has run for at least 20 ms.
//
// Plain program, stops by itself; needs a display for the pixmap (xvfb-run -a). Pinned to two
// cores for figures that count: taskset -c 0,1 bench_pixelroutines [rounds, default 7]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "DevicePixels.h"
#include "LayerPixels.h"

namespace {

const QSize kRatio1(1426, 873);
const QSize kRatio2(2852, 1746);
const QRgb kColour = qRgb(200, 40, 40);

int g_rounds = 7;

// Milliseconds one run of `job` takes: the median of the rounds, each repeating the job until 20 ms
// have passed (`before`, untimed, runs ahead of every repetition).
struct Timed {
    Timed(std::function<void()> before, std::function<void()> job) : before(std::move(before)), job(std::move(job)) {}
    std::function<void()> before;
    std::function<void()> job;
    std::vector<double> times;
    void round() {
        int runs = 0;
        qint64 spent = 0;
        do {
            if (before)
                before();
            QElapsedTimer clock;
            clock.start();
            job();
            spent += clock.nsecsElapsed();
            ++runs;
        } while (spent < 20'000'000);
        times.push_back(spent / 1e6 / runs);
    }
    double median() {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
};

// Times the two ways in turns, each once ahead untimed, and prints the row.
void compare(const char* what, const QSize& size, const char* qtName, Timed qt, const char* ownName, Timed own,
             const std::function<QString()>& check) {
    if (qt.before)
        qt.before();
    qt.job();
    if (own.before)
        own.before();
    own.job();
    for (int i = 0; i < g_rounds; ++i) {
        qt.round();
        own.round();
    }
    const double q = qt.median();
    const double o = own.median();
    std::printf("%-30s %4dx%-4d  %-28s %9.3f  %-26s %9.3f  %6.2f  %s\n", what, size.width(), size.height(), qtName,
                q, ownName, o, q / o, qPrintable(check()));
    std::fflush(stdout);
}

QImage picture(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A map-like picture: stripes and a grid, every pixel drawn.
QImage busyPicture(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = (x % 50 == 0 || y % 50 == 0) ? qRgb(180, 180, 180) : qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return image;
}

// How two pictures over a transparent one differ: pixels drawn in one only, and pixels drawn in
// both whose colours differ by more than one step in a channel.
QString differing(const QImage& a, const QImage& b) {
    long alone = 0;
    long both = 0;
    long unlike = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((p[x] != 0) != (q[x] != 0)) {
                ++alone;
            } else if (p[x] != 0) {
                ++both;
                for (int shift : {0, 8, 16, 24})
                    if (std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff)) > 1) {
                        ++unlike;
                        break;
                    }
            }
        }
    }
    return QStringLiteral("%1 in one only, %2 of %3 in both unlike").arg(alone).arg(unlike).arg(both);
}

void scrolling(const QSize& size, const QPoint& step) {
    const QImage start = busyPicture(size);
    QImage image = start;
    QPixmap pixmap = QPixmap::fromImage(start);
    QRegion qtExposed;
    QRegion ownExposed;
    // (forth and back, so the picture keeps its content in view)
    int qtTurn = 0;
    int ownTurn = 0;
    Timed qt{nullptr, [&] {
                 const QPoint by = (qtTurn++ % 2) ? -step : step;
                 pixmap.scroll(by.x(), by.y(), pixmap.rect(), &qtExposed);
             }};
    Timed own{nullptr, [&] {
                  const QPoint by = (ownTurn++ % 2) ? -step : step;
                  ownExposed = scrollPixels(image, by);
              }};
    compare(qPrintable(QStringLiteral("scroll by %1,%2").arg(step.x()).arg(step.y())), size, "QPixmap::scroll", qt,
            "scrollPixels", own, [&] {
                // Once more from the same picture, and compared where pixels moved to.
                QImage a = start;
                QPixmap b = QPixmap::fromImage(start);
                QRegion exposedA = scrollPixels(a, step);
                QRegion exposedB;
                b.scroll(step.x(), step.y(), b.rect(), &exposedB);
                const QImage bImage = b.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                long n = 0;
                const QRect moved = a.rect() & a.rect().translated(step);
                for (int y = moved.top(); y <= moved.bottom(); ++y)
                    for (int x = moved.left(); x <= moved.right(); ++x)
                        n += a.pixel(x, y) != bImage.pixel(x, y);
                return QStringLiteral("%1 moved pixels differ, exposed %2").arg(n).arg(exposedA == exposedB ? "same" : "DIFFERS");
            });
}

void clearing(const QSize& size) {
    QRandomGenerator random(2);
    QVector<QRect> rects;
    for (int i = 0; i < 200; ++i)
        rects.append(QRect(random.bounded(size.width() - 20), random.bounded(size.height() - 20), 20, 20));
    const QImage start = busyPicture(size);
    QImage a = start;
    QImage b = start;
    Timed qt{[&] { a = start.copy(); }, [&] {
                 QPainter painter(&a);
                 painter.setCompositionMode(QPainter::CompositionMode_Source);
                 for (const QRect& r : rects)
                     painter.fillRect(r, Qt::transparent);
             }};
    Timed own{[&] { b = start.copy(); }, [&] {
                  for (const QRect& r : rects)
                      clearPixels(b.bits(), b.bytesPerLine(), r);
              }};
    compare("clear 200 squares of 20", size, "QPainter::fillRect, Source", qt, "clearPixels", own,
            [&] { return differing(a, b); });

    Timed qtWhole{[&] { a = start.copy(); }, [&] { a.fill(Qt::transparent); }};
    Timed ownWhole{[&] { b = start.copy(); }, [&] { clearPixels(b.bits(), b.bytesPerLine(), b.rect()); }};
    compare("clear the whole picture", size, "QImage::fill", qtWhole, "clearPixels", ownWhole,
            [&] { return differing(a, b); });
    Timed qtWholeRect{[&] { a = start.copy(); }, [&] {
                          QPainter painter(&a);
                          painter.setCompositionMode(QPainter::CompositionMode_Source);
                          painter.fillRect(a.rect(), Qt::transparent);
                      }};
    compare("clear the whole picture", size, "QPainter::fillRect, Source", qtWholeRect, "clearPixels", ownWhole,
            [&] { return differing(a, b); });
}

// A track wandering over the picture: 64,000 segments of 2 to 40 pixels.
QVector<QLineF> track(const QSize& size) {
    QRandomGenerator random(3);
    QVector<QLineF> lines;
    QPointF p(size.width() / 2.0, size.height() / 2.0);
    double heading = 0;
    while (lines.size() < 64000) {
        heading += random.bounded(1.2) - 0.6;
        const double length = 2 + random.bounded(38.0);
        QPointF q = p + length * QPointF(std::cos(heading), std::sin(heading));
        if (q.x() < 0 || q.y() < 0 || q.x() > size.width() || q.y() > size.height()) {
            heading += M_PI; // turns back at the edge
            continue;
        }
        lines.append(QLineF(p, q));
        p = q;
    }
    return lines;
}

void stroking(const QSize& size, double h) {
    const QVector<QLineF> lines = track(size);
    QImage a = picture(size);
    QImage b = picture(size);
    const QPen pen(QColor(kColour), 2 * h, Qt::SolidLine, Qt::RoundCap);
    auto clearA = [&] { a.fill(Qt::transparent); };
    auto clearB = [&] { b.fill(Qt::transparent); };
    Timed qt{clearA, [&] {
                 QPainter painter(&a);
                 painter.setPen(pen);
                 painter.drawLines(lines);
             }};
    Timed own{clearB, [&] {
                  const QRect all = b.rect();
                  for (const QLineF& l : lines)
                      TrackStroke(l.p1(), l.p2(), h).draw(b.bits(), b.bytesPerLine(), kColour, all);
              }};
    const QString what = QStringLiteral("64,000 segments, %1 px pen").arg(2 * h);
    compare(qPrintable(what), size, "QPainter::drawLines", qt, "TrackStroke", own, [&] { return differing(a, b); });
    Timed qtEach{clearA, [&] {
                     QPainter painter(&a);
                     painter.setPen(pen);
                     for (const QLineF& l : lines)
                         painter.drawLine(l);
                 }};
    compare(qPrintable(what), size, "QPainter::drawLine each", qtEach, "TrackStroke", own,
            [&] { return differing(a, b); });
}

void thinLines(const QSize& size) {
    const QVector<QLineF> lines = track(size);
    QImage a = picture(size);
    QImage b = picture(size);
    const double width = 0.8;
    Timed qt{[&] { a.fill(Qt::transparent); }, [&] {
                 QPainter painter(&a);
                 painter.setPen(QPen(QColor(kColour), width, Qt::SolidLine, Qt::RoundCap));
                 painter.drawLines(lines);
             }};
    Timed own{[&] { b.fill(Qt::transparent); }, [&] {
                  const QRect all = b.rect();
                  for (const QLineF& l : lines)
                      drawThin(b.bits(), b.bytesPerLine(), l.p1(), l.p2(), width, kColour, all);
              }};
    compare("64,000 segments, 0.8 px pen", size, "QPainter::drawLines", qt, "drawThin", own,
            [&] { return differing(a, b); });
    Timed qtEach{[&] { a.fill(Qt::transparent); }, [&] {
                     QPainter painter(&a);
                     painter.setPen(QPen(QColor(kColour), width, Qt::SolidLine, Qt::RoundCap));
                     for (const QLineF& l : lines)
                         painter.drawLine(l);
                 }};
    compare("64,000 segments, 0.8 px pen", size, "QPainter::drawLine each", qtEach, "drawThin", own,
            [&] { return differing(a, b); });
}

void circles(const QSize& size) {
    struct Circle {
        QPoint centre;
        int r;
    };
    QRandomGenerator random(4);
    std::vector<Circle> all;
    for (int i = 0; i < 1024; ++i)
        all.push_back({QPoint(random.bounded(size.width()), random.bounded(size.height())), 20 + random.bounded(381)});
    QImage a = picture(size);
    QImage b = picture(size);
    Timed qt{[&] { a.fill(Qt::transparent); }, [&] {
                 QPainter painter(&a);
                 painter.setPen(QPen(QColor(kColour), 0));
                 painter.setBrush(Qt::NoBrush);
                 for (const Circle& c : all)
                     painter.drawEllipse(QRect(c.centre.x() - c.r, c.centre.y() - c.r, 2 * c.r, 2 * c.r));
             }};
    std::vector<CircleRow> rows;
    Timed own{[&] { b.fill(Qt::transparent); }, [&] {
                  uchar* bits = b.bits();
                  const qsizetype line = b.bytesPerLine();
                  const int right = b.width() - 1;
                  for (const Circle& c : all) {
                      midpointRows(c.r, rows);
                      const int top = std::max(0, c.centre.y() - c.r);
                      const int bottom = std::min(b.height() - 1, c.centre.y() + c.r);
                      for (int y = top; y <= bottom; ++y)
                          putCircleRow(reinterpret_cast<QRgb*>(bits + y * line), 0, right, c.centre.x(),
                                       rows[size_t(std::abs(y - c.centre.y()))], kColour);
                  }
              }};
    compare("1024 circles, radius 20-400", size, "QPainter::drawEllipse", qt, "midpointRows+putCircleRow", own,
            [&] { return differing(a, b); });
}

void findingPlaces(const QSize& size) {
    const QVector<QLineF> lines = track(size);
    std::vector<QRect> boxes;
    for (const QLineF& l : lines)
        boxes.push_back(QRectF(l.p1(), l.p2()).normalized().adjusted(-3, -3, 3, 3).toAlignedRect());
    QRandomGenerator random(5);
    QRegion region;
    for (int i = 0; i < 200; ++i)
        region += QRect(random.bounded(size.width() - 20), random.bounded(size.height() - 20), 20, 20);
    const QVector<QRect> rects(region.begin(), region.end());
    long qtFound = 0;
    long ownFound = 0;
    Timed qt{nullptr, [&] {
                 qtFound = 0;
                 for (const QRect& r : boxes)
                     qtFound += region.intersects(r) ? 1 : 0;
             }};
    Timed own{nullptr, [&] {
                  const DirtyCells cells(rects, region.boundingRect());
                  ownFound = 0;
                  for (const QRect& r : boxes)
                      ownFound += cells.touch(r) ? 1 : 0;
              }};
    compare("64,000 segments near 200 places", size, "QRegion::intersects", qt, "DirtyCells", own, [&] {
        return QStringLiteral("%1 segments found, %2 by the cells (a few near ones too)").arg(qtFound).arg(ownFound);
    });
    // The parts found, by their pixels: the same both ways.
    long everyPixels = 0;
    long nearPixels = 0;
    Timed every{nullptr, [&] {
                    const DirtyCells cells(rects, region.boundingRect());
                    everyPixels = 0;
                    for (const QRect& r : boxes)
                        if (cells.touch(r))
                            for (const QRect& place : rects)
                                if (place.intersects(r)) {
                                    const QRect part = place & r;
                                    everyPixels += long(part.width()) * part.height();
                                }
                }};
    Timed near{nullptr, [&] {
                   const DirtyCells cells(rects, region.boundingRect());
                   nearPixels = 0;
                   for (const QRect& r : boxes)
                       cells.forEachPart(r, [&](const QRect& part) { nearPixels += long(part.width()) * part.height(); });
               }};
    compare("64,000 segments cut to the places", size, "every place", every, "DirtyCells::forEachPart", near, [&] {
        return QStringLiteral("%1 pixels in the parts, %2 by the cells").arg(everyPixels).arg(nearPixels);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc > 1)
        g_rounds = std::max(1, atoi(argv[1]));
    std::printf("%-30s %-10s %-28s %9s  %-26s %9s  %6s  %s\n", "job", "picture", "Qt's way", "ms", "hand-written", "ms",
                "Qt/own", "pixels");
    for (const QSize& size : {kRatio1, kRatio2})
        scrolling(size, QPoint(8, 6));
    for (const QSize& size : {kRatio1, kRatio2})
        clearing(size);
    for (double h : {1.25, 3.0})
        stroking(kRatio2, h);
    thinLines(kRatio2);
    circles(kRatio2);
    findingPlaces(kRatio2);
    return 0;
}
