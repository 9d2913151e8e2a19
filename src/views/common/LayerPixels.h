// The pixel routines of the map's layers: plain functions that write a picture's 32-bit pixels
// (rows `line` bytes apart from `bits`) for track segments and range circles, and what shares
// that work out: the coarse grid of places to draw again, and the split of a picture's rows
// among threads. None of them reads anything but its arguments, so parts of one picture can be
// drawn at once on several threads, each in rows of its own.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QSemaphore>
#include <QThreadPool>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The pixels of a round-capped stroke of half-width h (pixels) along the segment from a to b,
// those whose centres lie within h of it. That is the shape the painter fills for such a pen (a
// band along the segment and a half disc at each end), found row by row: on a row, the points
// within h of the segment form one interval, the hull of the row's cuts through the two end
// discs and through the band. For h above half a pixel; a thinner pen is drawn by drawThin.
// (Hand-written: eight to nine times as fast as the painter's round-capped lines, measured.)
class TrackStroke {
public:
    TrackStroke(const QPointF& a, const QPointF& b, double h);
    // Sets the stroke's pixels within `clip` to `colour`; rows outside `clip` are not touched.
    void draw(uchar* bits, qsizetype line, QRgb colour, const QRect& clip) const;

private:
    // The stroke's interval on the horizontal line at height cy; false when it misses it.
    bool row(double cy, double* left, double* right) const;
    void disc(const QPointF& c, double cy, double* l, double* r) const;

    QPointF m_a, m_b;
    double m_h;
    double m_dx = 0, m_dy = 0, m_length2 = 0;
    double m_alongPerE = 0, m_alongSpan = 0, m_acrossPerE = 0, m_acrossHalf = 0;
};

// (The stroke is written out here, inline: drawn for every segment at every zoom step, it costs a
// tenth more where the compiler has to call it from another file, counted.)
inline TrackStroke::TrackStroke(const QPointF& a, const QPointF& b, double h) : m_a(a), m_b(b), m_h(h) {
    m_dx = b.x() - a.x();
    m_dy = b.y() - a.y();
    m_length2 = m_dx * m_dx + m_dy * m_dy;
    // On the row at height e over a, with u = x - a.x: along the segment
    // 0 <= u dx + e dy <= length^2, across it |e dx - u dy| <= h length.
    const double length = std::sqrt(m_length2);
    if (m_dx != 0) {
        m_alongPerE = -m_dy / m_dx;
        m_alongSpan = m_length2 / m_dx;
    }
    if (m_dy != 0) {
        m_acrossPerE = m_dx / m_dy;
        m_acrossHalf = h * length / std::abs(m_dy);
    }
}

inline void TrackStroke::draw(uchar* bits, qsizetype line, QRgb colour, const QRect& clip) const {
    const double top = std::max<double>(clip.top(), std::ceil(std::min(m_a.y(), m_b.y()) - m_h - 0.5));
    const double bottom = std::min<double>(clip.bottom(), std::floor(std::max(m_a.y(), m_b.y()) + m_h - 0.5));
    // Rows more than h from both ends in height cut the band alone, between its two edges.
    const bool slanted = m_dy != 0;
    const double middleTop = std::min(m_a.y(), m_b.y()) + m_h;
    const double middleBottom = std::max(m_a.y(), m_b.y()) - m_h;
    const double clipLeft = std::max(clip.left(), 0); // a picture's pixels: never below 0
    const double clipRight = clip.right();
    for (int y = int(top); y <= int(bottom); ++y) {
        const double cy = y + 0.5;
        double left;
        double right;
        if (slanted && cy >= middleTop && cy <= middleBottom) {
            const double middle = m_a.x() + (cy - m_a.y()) * m_acrossPerE;
            left = middle - m_acrossHalf;
            right = middle + m_acrossHalf;
        } else if (!row(cy, &left, &right)) {
            continue;
        }
        // The pixels whose centres lie in [left, right], within the clip: bounded before they
        // become whole numbers, and not below 0, where truncating rounds down.
        const double from = std::max(clipLeft, left - 0.5);
        const double to = std::min(clipRight, right - 0.5);
        if (!(from <= to))
            continue;
        int first = int(from);
        first += first < from ? 1 : 0;
        const int last = int(to);
        if (first <= last) {
            QRgb* pixels = reinterpret_cast<QRgb*>(bits + y * line);
            std::fill(pixels + first, pixels + last + 1, colour);
        }
    }
}

// (Always inline, as disc: they run for every row of every stroke.)
Q_ALWAYS_INLINE bool TrackStroke::row(double cy, double* left, double* right) const {
    double l = std::numeric_limits<double>::infinity();
    double r = -l;
    disc(m_a, cy, &l, &r);
    disc(m_b, cy, &l, &r);
    if (m_length2 > 0) {
        const double e = cy - m_a.y();
        double from = -std::numeric_limits<double>::infinity();
        double to = -from;
        bool hit = true;
        if (m_dx != 0) {
            from = e * m_alongPerE;
            to = from + m_alongSpan;
            if (from > to)
                std::swap(from, to);
        } else {
            hit = e * m_dy >= 0 && e * m_dy <= m_length2;
        }
        if (m_dy != 0) {
            const double middle = e * m_acrossPerE;
            from = std::max(from, middle - m_acrossHalf);
            to = std::min(to, middle + m_acrossHalf);
        } else {
            hit = hit && std::abs(e) <= m_h;
        }
        if (hit && from <= to) {
            l = std::min(l, m_a.x() + from);
            r = std::max(r, m_a.x() + to);
        }
    }
    *left = l;
    *right = r;
    return l <= r;
}

Q_ALWAYS_INLINE void TrackStroke::disc(const QPointF& c, double cy, double* l, double* r) const {
    const double v = cy - c.y();
    const double w2 = m_h * m_h - v * v;
    if (w2 >= 0) {
        const double w = std::sqrt(w2);
        *l = std::min(*l, c.x() - w);
        *r = std::max(*r, c.x() + w);
    }
}

// What the painter draws for a pen of `width` pixels, at most one, along the segment from a to
// b: a line one pixel thick (a pixel per column, or per row where the line is steep), as faint as
// the pen is thin (its colour at an opacity of its width), laid over what is there; within
// `clip`. A segment of no length is one pixel. Each pixel lies within a pixel of the painter's (on
// a line whose steps fall the other way, the painter takes each step's pixel half a step sooner).
// (Hand-written: a fifth faster than the painter, measured, and drawn beside the thick strokes.)
void drawThin(uchar* bits, qsizetype line, const QPointF& a, const QPointF& b, double width, QRgb colour,
              const QRect& clip);

// One row of the one-pixel outline of a circle: the pixels at +-flatFrom .. +-flatTo and at
// +-steep from the centre's column, where given.
struct CircleRow {
    qint16 flatFrom = 1, flatTo = 0; // none while flatFrom > flatTo
    qint16 steep = -1;               // none while negative
};

// The midpoint circle of radius r (the painter's own routine for a one-pixel outline), row by
// row: `rows[w]` is the row w above or below the centre. The pixels are the painter's, but for
// the four diagonal ones (+-k, +-k) that the walk adds at radii 4, 11, 134 and 373.
// (Hand-written: with putCircleRow, 25 times as fast as the painter's outlines, measured.)
void midpointRows(int r, std::vector<CircleRow>& rows);

// Sets the pixels of one row of a picture (starting at `pixels`; columns `left` to `right` may be
// drawn) that the outline of a circle centred in column cx puts on it, as `row` gives them.
// (Inline: it runs for every row of every circle at every repaint.)
inline void putCircleRow(QRgb* pixels, int left, int right, int cx, const CircleRow& row, QRgb colour) {
    auto span = [&](int from, int to) {
        from = std::max(from, left);
        to = std::min(to, right);
        if (from <= to)
            std::fill(pixels + from, pixels + to + 1, colour);
    };
    if (row.flatFrom <= row.flatTo) {
        span(cx + row.flatFrom, cx + row.flatTo);
        span(cx - row.flatTo, cx - row.flatFrom);
    }
    if (row.steep >= 0) {
        // (one pixel each side: written as such, the compiler drops the span's loop)
        auto dot = [&](int x) {
            if (x >= left && x <= right)
                pixels[x] = colour;
        };
        dot(cx + row.steep);
        dot(cx - row.steep);
    }
}

// Clears the pixels of `rect` to transparent black.
// (Hand-written: a third faster than QPainter::fillRect in Source mode or QImage::fill, measured.)
void clearPixels(uchar* bits, qsizetype line, const QRect& rect);

// Which parts of a picture a redraw covers, on a coarse grid: every segment of every ring is
// tested against the places to draw again, and most lie nowhere near them. Each cell of the grid
// lists the rectangles that reach it, so that a segment is clipped only to those of the cells it
// reaches rather than to every one of the several hundred places of a repaint, which took four
// fifths of the repaint of a still map with 64 tracks of 1000 (bench_mapwork counted a sixth of
// its instructions after, at device pixel ratio 2, a seventeenth at 1).
// (Hand-written: 60 times as fast as QRegion::intersects for 64,000 segments, measured.)
class DirtyCells {
public:
    // `box` holds every one of `rects`.
    DirtyCells(const QVector<QRect>& rects, const QRect& box);
    // Whether `r` may touch one of the rectangles: never when it misses them, and seldom when it
    // only comes near.
    bool touch(const QRect& r) const;
    // Calls part(p) with the part p of `r` within each rectangle that `r` meets, once for each.
    template <class Part> void forEachPart(const QRect& r, const Part& part) const;

private:
    static constexpr int kCell = 32;
    QVector<QRect> m_rects;
    QRect m_box;
    int m_columns = 0;
    int m_rows = 0;
    // The rectangles that reach cell k are those listed from m_first[k] up to m_first[k + 1] (not
    // included); no cells for fewer than two rectangles, whose box says it all.
    std::vector<int> m_first;
    std::vector<int> m_listed;
};

// (Inline: it runs for every segment near the places to draw again.)
template <class Part> void DirtyCells::forEachPart(const QRect& r, const Part& part) const {
    const QRect* const rects = m_rects.constData();
    if (m_first.empty()) {
        for (int i = 0; i < m_rects.size(); ++i)
            if (rects[i].intersects(r))
                part(rects[i] & r);
        return;
    }
    // The cells of the part of `r` within the box (worked out here: the operator's call costs more
    // than the rest for most segments).
    const int fromY = std::max(r.top(), m_box.top());
    const int toY = std::min(r.bottom(), m_box.bottom());
    const int fromX = std::max(r.left(), m_box.left());
    const int toX = std::min(r.right(), m_box.right());
    if (fromY > toY || fromX > toX)
        return;
    const int top = int(unsigned(fromY - m_box.top()) / kCell);
    const int bottom = int(unsigned(toY - m_box.top()) / kCell);
    const int left = int(unsigned(fromX - m_box.left()) / kCell);
    const int right = int(unsigned(toX - m_box.left()) / kCell);
    for (int row = top; row <= bottom; ++row) {
        const int cellTop = m_box.top() + row * kCell;
        for (int column = left; column <= right; ++column) {
            const int cellLeft = m_box.left() + column * kCell;
            const size_t cell = size_t(row) * size_t(m_columns) + size_t(column);
            for (int k = m_first[cell]; k < m_first[cell + 1]; ++k) {
                const QRect& rect = rects[m_listed[size_t(k)]];
                const int x0 = std::max(rect.left(), r.left());
                const int y0 = std::max(rect.top(), r.top());
                const int x1 = std::min(rect.right(), r.right());
                const int y1 = std::min(rect.bottom(), r.bottom());
                // A rectangle met in several cells is taken in the one its part begins in: the
                // part's top left lies within this cell's right and bottom edges wherever both
                // reach the cell.
                if (x0 <= x1 && y0 <= y1 && x0 >= cellLeft && y0 >= cellTop)
                    part(QRect(QPoint(x0, y0), QPoint(x1, y1)));
            }
        }
    }
}

// Rows of a picture go to the threads that draw it in stripes of this many: a stripe of the
// widest screen's picture stays in a core's own cache while it is cleared and drawn.
constexpr int kStripe = 32;

// How many threads share a large drawing: two where the machine has two cores.
int sharedParts();

// Runs part(k) for every k below `parts`: part 0 here, the others each on a thread of the pool
// when one is free now (a part no thread takes is done here too); returns when all are done.
template <class Part> void runParts(int parts, const Part& part) {
    QSemaphore done;
    int started = 0;
    for (int k = 1; k < parts; ++k) {
        if (QThreadPool::globalInstance()->tryStart([&part, &done, k] {
                part(k);
                done.release();
            }))
            ++started;
        else
            part(k);
    }
    part(0);
    done.acquire(started);
}
