#include "LayerPixels.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

// --- Thick strokes -------------------------------------------------------------------------------

// --- Thin lines ----------------------------------------------------------------------------------

void drawThin(uchar* bits, qsizetype line, const QPointF& a, const QPointF& b, double width, QRgb colour,
              const QRect& clip) {
    const int alpha = std::clamp(int(width * 255), 0, 255);
    if (alpha == 0)
        return;
    const QRgb source = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    const uint keep = uint(255 - alpha);
    // The pixel at (x, y), its opacity scaled by what the pen leaves, under the pen's colour.
    auto put = [&](double x, double y) {
        if (!(x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom()))
            return;
        QRgb& pixel = reinterpret_cast<QRgb*>(bits + int(y) * line)[int(x)];
        uint rb = (pixel & 0xff00ffu) * keep;
        rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
        uint ag = ((pixel >> 8) & 0xff00ffu) * keep;
        ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
        pixel = source + (ag | rb);
    };
    // One pixel per column, at the line's height at the column's centre (per row, and the
    // other way round, where the line is steep); the columns from the first to the last
    // within the clip (a segment may reach far beyond it).
    const bool wide = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    const double u0 = wide ? a.x() : a.y();
    const double v0 = wide ? a.y() : a.x();
    const double u1 = wide ? b.x() : b.y();
    const double v1 = wide ? b.y() : b.x();
    const double slope = u1 != u0 ? (v1 - v0) / (u1 - u0) : 0.0;
    const double from = std::max<double>(std::floor(std::min(u0, u1)), wide ? clip.left() : clip.top());
    const double to = std::min<double>(std::floor(std::max(u0, u1)), wide ? clip.right() : clip.bottom());
    for (double u = from; u <= to; ++u) {
        const double centre = std::clamp(u + 0.5, std::min(u0, u1), std::max(u0, u1));
        const double v = std::floor(v0 + (centre - u0) * slope);
        if (wide)
            put(u, v);
        else
            put(v, u);
    }
}

// --- Circle outlines -----------------------------------------------------------------------------

void midpointRows(int r, std::vector<CircleRow>& rows) {
    rows.assign(size_t(r) + 1, CircleRow{});
    int x = 0;
    int y = r;
    int d = 1 - r;
    while (x <= y) {
        // The walk puts (+-x, +-y) and (+-y, +-x); x grows by one at each step, so the x of one
        // row y are a run.
        CircleRow& flat = rows[size_t(y)];
        if (flat.flatFrom > flat.flatTo)
            flat.flatFrom = qint16(x);
        flat.flatTo = qint16(x);
        rows[size_t(x)].steep = qint16(y);
        ++x;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            --y;
            d += 2 * (x - y) + 1;
        }
    }
}

// --- Clearing ------------------------------------------------------------------------------------

void clearPixels(uchar* bits, qsizetype line, const QRect& rect) {
    if (rect.isEmpty())
        return;
    const size_t bytes = size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memset(bits + y * line + rect.left() * 4, 0, bytes);
}

// --- Places to draw again ------------------------------------------------------------------------

DirtyCells::DirtyCells(const QVector<QRect>& rects, const QRect& box) : m_rects(rects), m_box(box) {
    if (rects.size() < 2 || box.isEmpty())
        return; // one rectangle: its box says it all
    m_columns = (box.width() + kCell - 1) / kCell;
    m_rows = (box.height() + kCell - 1) / kCell;
    // The cells each rectangle reaches, row by row.
    auto forCells = [&](const QRect& r, auto&& use) {
        for (int row = (r.top() - box.top()) / kCell; row <= (r.bottom() - box.top()) / kCell; ++row)
            for (int column = (r.left() - box.left()) / kCell; column <= (r.right() - box.left()) / kCell;
                 ++column)
                use(size_t(row) * size_t(m_columns) + size_t(column));
    };
    // Counted first, each cell's count then summed with those before it (where its list ends), and
    // the lists filled back to front (where they begin, once filled).
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    m_first.assign(cells + 1, 0);
    for (const QRect& r : rects)
        forCells(r, [&](size_t cell) { ++m_first[cell]; });
    for (size_t cell = 1; cell <= cells; ++cell)
        m_first[cell] += m_first[cell - 1];
    m_listed.resize(size_t(m_first[cells]));
    for (int i = rects.size() - 1; i >= 0; --i)
        forCells(rects[i], [&](size_t cell) { m_listed[size_t(--m_first[cell])] = i; });
}

bool DirtyCells::touch(const QRect& r) const {
    const QRect within = r & m_box;
    if (within.isEmpty())
        return false;
    if (m_first.empty())
        return true;
    for (int row = (within.top() - m_box.top()) / kCell; row <= (within.bottom() - m_box.top()) / kCell;
         ++row)
        for (int column = (within.left() - m_box.left()) / kCell;
             column <= (within.right() - m_box.left()) / kCell; ++column) {
            const size_t cell = size_t(row) * size_t(m_columns) + size_t(column);
            if (m_first[cell] < m_first[cell + 1])
                return true;
        }
    return false;
}

// --- Sharing out -----------------------------------------------------------------------------------

int sharedParts() {
    return std::clamp(QThread::idealThreadCount(), 1, 2);
}
