#include "StripGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A line is drawn as columns when it has at least a point per pixel column, turns at least
// every other column, and runs up and down on average this many pixels per column (below
// that its strokes hardly overlap and it costs little anyway)...
constexpr double kMinTravelPerColumn = 20.0;
constexpr int kMinPoints = 8;
// ... and neighbouring columns share at least this part of the rows they cover.
constexpr double kMinBandFill = 0.5;

bool isGap(const QPointF& p) { return std::isnan(p.x()) || std::isnan(p.y()) || std::isinf(p.y()); }

// floor() without a call into the maths library, for values well within int's range.
inline int floorInt(double v) {
    const int i = int(v);
    return i - (double(i) > v);
}

} // namespace

QVector<QRect> StripGraph::columnsOf(const QVector<QPointF>& lines, int left, int right) {
    const int n = lines.size();
    if (n < kMinPoints || right <= left)
        return {};
    const double first = std::max(lines.first().x(), double(left));
    const double last = std::min(lines.last().x(), double(right));
    const double width = last - first;
    double travel = 0;
    int turns = 0;
    int inView = 0;
    double lastStep = 0;
    for (int i = 1; i < n; ++i) {
        if (lines[i].x() < lines[i - 1].x())
            return {}; // not a time line running to the right
        if (lines[i].x() >= first && lines[i].x() <= last)
            ++inView;
        const double step = lines[i].y() - lines[i - 1].y();
        travel += std::abs(step);
        if (step != 0) {
            if (lastStep != 0 && (step > 0) != (lastStep > 0))
                ++turns;
            lastStep = step;
        }
    }
    if (!(width > 0) || inView < width || 2.0 * turns < width || travel < kMinTravelPerColumn * width)
        return {};

    // The line is a function of x, so within a pixel column it covers one stretch of rows:
    // from the lowest to the highest of the points in the column and of the places where it
    // crosses the column's edges.
    const int count = right - left;
    // Kept from call to call: a replot asks for every graph's columns.
    static thread_local std::vector<double> low, high;
    low.assign(size_t(count), std::numeric_limits<double>::infinity());
    high.assign(size_t(count), -std::numeric_limits<double>::infinity());
    auto extend = [&](int column, double y) {
        if (column < left || column >= right)
            return;
        const size_t c = size_t(column - left);
        low[c] = std::min(low[c], y);
        high[c] = std::max(high[c], y);
    };
    // Positions more than a view's width outside it count as just outside it.
    auto column = [&](double x) {
        return floorInt(std::clamp(x, double(left) - count - 1, double(right) + count + 1));
    };
    extend(column(lines.first().x()), lines.first().y());
    for (int i = 1; i < n; ++i) {
        const QPointF& a = lines[i - 1];
        const QPointF& b = lines[i];
        const int fromEdge = std::max(column(a.x()) + 1, left);
        const int toEdge = std::min(column(b.x()), right);
        for (int edge = fromEdge; edge <= toEdge; ++edge) {
            const double y = a.y() + (b.y() - a.y()) * (edge - a.x()) / (b.x() - a.x());
            extend(edge - 1, y);
            extend(edge, y);
        }
        extend(column(b.x()), b.y());
    }
    QVector<QRect> columns;
    columns.reserve(count);
    double covered = 0;
    double overlap = 0;
    int previous = -1;
    for (int c = 0; c < count; ++c) {
        if (low[size_t(c)] > high[size_t(c)])
            continue;
        covered += high[size_t(c)] - low[size_t(c)];
        if (previous >= 0)
            overlap += std::max(0.0, std::min(high[size_t(c)], high[size_t(previous)]) -
                                         std::max(low[size_t(c)], low[size_t(previous)]));
        previous = c;
        const int top = floorInt(std::max(low[size_t(c)], -1e9));
        const int bottom = floorInt(std::min(high[size_t(c)], 1e9));
        columns.append(QRect(left + c, top, 1, bottom - top + 1));
    }
    // Only where neighbouring columns cover mostly the same rows is the line a solid band to
    // the eye; a steep line that still reads as a line is left to the antialiased pen.
    if (columns.isEmpty() || overlap < kMinBandFill * covered)
        return {};
    return columns;
}

StripBands::StripBands(QCustomPlot* plot) : QCPLayerable(plot) {
    plot->addLayer(QStringLiteral("stripBands"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    setLayer(QStringLiteral("stripBands"));
}

bool StripBands::serves(const QCPPainter* painter, const QColor& color) {
    // Only plain on-screen drawing, the plot's pixels at most scaled to the device's (a screen
    // of more device pixels than plot pixels): exports and turned or stretched painters draw
    // the lines themselves.
    if (color.alpha() != 255 || painter->modes().testFlag(QCPPainter::pmNoCaching) ||
        painter->modes().testFlag(QCPPainter::pmVectorized) || !painter->device())
        return false;
    const QTransform& toDevice = painter->deviceTransform();
    return toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m11() == toDevice.m22();
}

QRect StripBands::deviceArea(const QCPPainter* painter) {
    const QRect device(0, 0, painter->device()->width(), painter->device()->height());
    if (!painter->hasClipping())
        return device;
    // Every device pixel the clip reaches into, in part too: the painter cuts the pictures
    // at the clip itself when they are laid on the plot.
    return painter->deviceTransform().mapRect(painter->clipBoundingRect()).toAlignedRect() & device;
}

bool StripBands::takeArea(const QCPPainter* painter, const QRect& clip) {
    const QRect area = deviceArea(painter);
    if (area == m_area && clip == m_clip)
        return true;
    if (m_firstRow < m_endRow || m_firstLine < m_endLine)
        return false; // another graph of this replot filled a picture for another clip
    m_clip = clip;
    m_area = area;
    // Made anew at their next use.
    m_sideways = QImage();
    m_lines = QImage();
    return true;
}

bool StripBands::fill(const QCPPainter* painter, const QRect& clip, const QVector<QRect>& columns,
                      const QColor& color) {
    if (!serves(painter, color) || !takeArea(painter, clip))
        return false;
    if (m_area.isEmpty())
        return true;
    if (m_sideways.isNull()) {
        m_sideways = QImage(m_area.height(), m_area.width(), QImage::Format_ARGB32_Premultiplied);
        m_sideways.fill(Qt::transparent);
        m_firstRow = m_sideways.height();
        m_endRow = 0;
    }
    const quint32 pixel = color.rgba();
    for (const QRect& column : columns) {
        const int row = m_area.right() - column.left();
        if (row < 0 || row >= m_sideways.height())
            continue;
        const int from = std::max(column.top() - m_area.top(), 0);
        const int to = std::min(column.bottom() - m_area.top(), m_sideways.width() - 1);
        if (from > to)
            continue;
        auto* line = reinterpret_cast<quint32*>(m_sideways.scanLine(row));
        std::fill(line + from, line + to + 1, pixel);
        m_firstRow = std::min(m_firstRow, row);
        m_endRow = std::max(m_endRow, row + 1);
    }
    return true;
}

namespace {

// Each 8-bit channel of `pixel` times `alpha`/255.
inline quint32 scaled(quint32 pixel, quint32 alpha) {
    quint32 rb = (pixel & 0xff00ffu) * alpha;
    rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 ag = ((pixel >> 8) & 0xff00ffu) * alpha;
    ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return ag | rb;
}

// The line picture while a graph is stroked into it.
struct LineCanvas {
    quint32* bits;
    size_t stride; // pixels per row
    int width, height;
    const quint32* pen;   // the pen's colour at each coverage 0-255
    int firstRow, endRow; // rows touched
};

// Positions in 1/256 of a pixel.
constexpr int kSub = 256;
// Stands for a position too far from the picture to be held so.
constexpr int kFar = std::numeric_limits<int>::min();

// Strokes from `a1` to `a2` (>= a1) along the major axis, starting `across` the other way at
// `b1` and moving `slope` (16.16) across per pixel along. Along: rows when `Steep`, else
// columns. Every position lies within a few thousand pixels of the picture.
template <bool Steep> void strokeAlong(LineCanvas& canvas, int a1, int b1, int a2, qint64 slope) {
    const int majorSize = Steep ? canvas.height : canvas.width;
    const int minorSize = Steep ? canvas.width : canvas.height;
    const int first = std::max(a1 >> 8, 0);
    const int last = std::min((a2 - 1) >> 8, majorSize - 1);
    if (first > last)
        return;
    // Where the line's centre lies across the middle of the first step, less half a pixel:
    // the nearer of the two pixels it falls between, and how far on towards the other.
    qint64 position = qint64(b1) * kSub + ((qint64(first) * kSub + kSub / 2 - a1) * slope) / kSub - 65536 / 2;
    const int firstPixel = int(position >> 16);
    const int lastPixel = int((position + qint64(last - first) * slope) >> 16);
    const size_t along = Steep ? canvas.stride : 1;                // from one step to the next
    const ptrdiff_t across = Steep ? 1 : ptrdiff_t(canvas.stride); // from one pixel to the next
    const quint32* const pen = canvas.pen;
    // Blends `coverage` (0-255) of the pen into `d`; none leaves it as it is. Most pixels a
    // line touches are still empty.
    auto blend = [pen](quint32& d, int coverage) {
        const quint32 was = d;
        d = pen[coverage];
        if (was)
            d += scaled(was, 255u - quint32(coverage));
    };
    // The end steps: the part of the step the segment covers, of 256, scales their ink.
    auto end = [&](int step, qint64 at) {
        const int w = std::min(a2, (step + 1) * kSub) - std::max(a1, step * kSub);
        const int pixel = int(at >> 16);
        const int share = int((at >> 8) & 0xff); // of the far pixel
        quint32* p = canvas.bits + size_t(step) * along + ptrdiff_t(pixel) * across;
        if (unsigned(pixel) < unsigned(minorSize))
            blend(*p, ((255 - share) * w) >> 8);
        if (unsigned(pixel + 1) < unsigned(minorSize))
            blend(p[across], (share * w) >> 8);
    };
    end(first, position);
    if (last > first)
        end(last, position + qint64(last - first) * slope);
    position += slope;
    quint32* row = canvas.bits + size_t(first + 1) * along;
    if (std::min(firstPixel, lastPixel) >= 0 && std::max(firstPixel, lastPixel) + 1 < minorSize) {
        // Both pixels of every step lie in the picture.
        for (int step = first + 1; step < last; ++step, position += slope, row += along) {
            const int share = int((position >> 8) & 0xff);
            quint32* p = row + ptrdiff_t(position >> 16) * across;
            blend(p[0], 255 - share);
            blend(p[across], share);
        }
    } else {
        for (int step = first + 1; step < last; ++step, position += slope, row += along) {
            const int pixel = int(position >> 16);
            const int share = int((position >> 8) & 0xff);
            quint32* p = row + ptrdiff_t(pixel) * across;
            if (unsigned(pixel) < unsigned(minorSize))
                blend(p[0], 255 - share);
            if (unsigned(pixel + 1) < unsigned(minorSize))
                blend(p[across], share);
        }
    }
    int top, bottom;
    if (Steep) {
        top = first;
        bottom = last;
    } else {
        top = std::min(firstPixel, lastPixel);
        bottom = std::max(firstPixel, lastPixel) + 1;
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, canvas.height - 1);
    if (top <= bottom) {
        canvas.firstRow = std::min(canvas.firstRow, top);
        canvas.endRow = std::max(canvas.endRow, bottom + 1);
    }
}

// Cuts the segment from `p` to `q` to the part within `box`; false when none is.
bool clipTo(const QRectF& box, QPointF& p, QPointF& q) {
    double t0 = 0, t1 = 1;
    const double d[2] = {q.x() - p.x(), q.y() - p.y()};
    const double from[2] = {p.x(), p.y()};
    const double low[2] = {box.left(), box.top()};
    const double high[2] = {box.right(), box.bottom()};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return false;
            continue;
        }
        double enter = (low[axis] - from[axis]) / d[axis];
        double leave = (high[axis] - from[axis]) / d[axis];
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
    }
    if (!(t0 <= t1))
        return false;
    const QPointF start = p;
    p = start + t0 * (q - start);
    q = start + t1 * (q - start);
    return true;
}

// Strokes the segment from (x1, y1) to (x2, y2) (picture pixels, in 1/256). Along the major
// axis (rows for a steep segment, columns for a flat one) each pixel step the segment covers
// in whole or in part carries that much ink, split between the two pixels across it nearest
// the line's centre. A square cap adds half a pixel.
inline void strokeFixed(LineCanvas& canvas, int x1, int y1, int x2, int y2, bool capStart, bool capEnd) {
    const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
    int a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    int a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
        std::swap(capStart, capEnd);
    }
    // (A floating division: a 64-bit integer one costs several times as much.)
    const qint64 slope = a2 > a1 ? qint64(double(b2 - b1) * 65536.0 / double(a2 - a1)) : 0;
    if (capStart) {
        a1 -= kSub / 2;
        b1 -= int(slope * (kSub / 2) / 65536);
    }
    if (capEnd)
        a2 += kSub / 2;
    if (steep)
        strokeAlong<true>(canvas, a1, b1, a2, slope);
    else
        strokeAlong<false>(canvas, a1, b1, a2, slope);
}

// Positions this far outside the picture are cut off before they are drawn.
constexpr double kMargin = 4096;

bool isNear(const LineCanvas& canvas, double x, double y) { // false for NaN too
    return x >= -kMargin && x <= canvas.width + kMargin && y >= -kMargin && y <= canvas.height + kMargin;
}

// As strokeFixed, for a segment that may reach far outside the picture (a value way off the
// axis): only the part near the picture is drawn.
void strokeSegment(LineCanvas& canvas, QPointF from, QPointF to, bool capStart, bool capEnd) {
    if (!isNear(canvas, from.x(), from.y()) || !isNear(canvas, to.x(), to.y())) {
        if (!std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) ||
            !std::isfinite(to.y()))
            return;
        const QPointF wasFrom = from, wasTo = to;
        const QRectF box(QPointF(1 - kMargin, 1 - kMargin),
                         QPointF(canvas.width + kMargin - 1, canvas.height + kMargin - 1));
        if (!clipTo(box, from, to))
            return;
        capStart = capStart && from == wasFrom;
        capEnd = capEnd && to == wasTo;
    }
    strokeFixed(canvas, qRound(from.x() * kSub), qRound(from.y() * kSub), qRound(to.x() * kSub),
                qRound(to.y() * kSub), capStart, capEnd);
}

} // namespace

bool StripBands::stroke(const QCPPainter* painter, const QRect& clip, const QVector<QPointF>& points) {
    const QPen& pen = painter->pen();
    if (points.isEmpty() || !painter->antialiasing() || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern || !serves(painter, pen.color()))
        return false;
    // The graph strokes a one-pixel pen as a cosmetic one, a device pixel wide however many
    // device pixels a plot pixel has; any other pen must come to a device pixel at most.
    const double width = pen.widthF();
    if (width != 0.0 && !qFuzzyCompare(width, 1.0) && width * painter->deviceTransform().m11() > 1.0)
        return false;
    if (!takeArea(painter, clip))
        return false;
    if (m_area.isEmpty())
        return true;
    if (m_lines.isNull()) {
        m_lines = QImage(m_area.size(), QImage::Format_ARGB32_Premultiplied);
        m_lines.fill(Qt::transparent);
        m_firstLine = m_lines.height();
        m_endLine = 0;
    }
    const quint32 color = pen.color().rgba();
    for (quint32 c = 0; c < 256; ++c)
        m_penTable[c] = scaled(color, c);
    const bool caps = pen.capStyle() == Qt::SquareCap;
    LineCanvas canvas{reinterpret_cast<quint32*>(m_lines.bits()),
                      size_t(m_lines.bytesPerLine()) / sizeof(quint32),
                      m_lines.width(),
                      m_lines.height(),
                      m_penTable,
                      m_firstLine,
                      m_endLine};
    // From device pixels to the picture's, in 1/256 of a pixel where they lie near it.
    const QPointF shift(-m_area.left(), -m_area.top());
    const int n = points.size();
    m_fixed.resize(size_t(n));
    // Rounded to the nearest 1/256 as positive numbers, which need no care for the sign.
    const double lift = double(1 << 22);
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x() + shift.x(), y = points[i].y() + shift.y();
        m_fixed[size_t(i)] = isNear(canvas, x, y) ? std::make_pair(int(x * kSub + 0.5 + lift) - (1 << 22),
                                                                   int(y * kSub + 0.5 + lift) - (1 << 22))
                                                  : std::make_pair(kFar, kFar);
    }
    if (n == 1)
        strokeSegment(canvas, points[0] + shift, points[0] + shift, caps, caps);
    for (int i = 1; i < n; ++i) {
        const auto& [x1, y1] = m_fixed[size_t(i - 1)];
        const auto& [x2, y2] = m_fixed[size_t(i)];
        const bool capStart = caps && i == 1, capEnd = caps && i == n - 1;
        if (x1 != kFar && x2 != kFar)
            strokeFixed(canvas, x1, y1, x2, y2, capStart, capEnd);
        else
            strokeSegment(canvas, points[i - 1] + shift, points[i] + shift, capStart, capEnd);
    }
    m_firstLine = canvas.firstRow;
    m_endLine = canvas.endRow;
    return true;
}

void StripBands::draw(QCPPainter* painter) {
    if (m_firstLine >= m_endLine && m_firstRow >= m_endRow)
        return;
    // The pictures hold device pixels: laid on them one to one.
    painter->save();
    painter->resetTransform();
    const double ratio = painter->deviceTransform().m11();
    painter->scale(1.0 / ratio, 1.0 / ratio);
    if (m_firstLine < m_endLine) {
        painter->drawImage(QPoint(m_area.left(), m_area.top() + m_firstLine), m_lines,
                           QRect(0, m_firstLine, m_lines.width(), m_endLine - m_firstLine));
        // Left empty for the next replot.
        for (int row = m_firstLine; row < m_endLine; ++row)
            std::fill_n(reinterpret_cast<quint32*>(m_lines.scanLine(row)), m_lines.width(), 0u);
        m_firstLine = m_lines.height();
        m_endLine = 0;
    }
    if (m_firstRow < m_endRow) {
        // Turned upright into a picture kept from replot to replot (a new one at every replot
        // costs more in fresh memory than the turning), the filled columns only.
        const int width = m_area.width(), height = m_area.height();
        if (m_upright.size() != m_area.size())
            m_upright = QImage(m_area.size(), QImage::Format_ARGB32_Premultiplied);
        auto* upright = reinterpret_cast<quint32*>(m_upright.bits());
        const size_t stride = size_t(m_upright.bytesPerLine()) / sizeof(quint32);
        for (int row = m_firstRow; row < m_endRow; ++row) {
            const auto* from = reinterpret_cast<const quint32*>(m_sideways.constScanLine(row));
            quint32* to = upright + (width - 1 - row);
            for (int y = 0; y < height; ++y, to += stride)
                *to = from[y];
        }
        const int left = width - m_endRow;
        painter->drawImage(QPoint(m_area.left() + left, m_area.top()), m_upright,
                           QRect(left, 0, m_endRow - m_firstRow, height));
        for (int row = m_firstRow; row < m_endRow; ++row)
            std::fill_n(reinterpret_cast<quint32*>(m_sideways.scanLine(row)), m_sideways.width(), 0u);
        m_firstRow = m_sideways.height();
        m_endRow = 0;
    }
    painter->restore();
}

void StripGraph::draw(QCPPainter* painter) {
    // The chart's graphs are plain lines with nothing selected, on linear axes: their points
    // go to pixels by the axes' own formula, without a call per coordinate. Anything else is
    // drawn as any graph.
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    if (!key || !value || lineStyle() != lsLine || !scatterStyle().isNone() ||
        brush().style() != Qt::NoBrush || channelFillGraph() || !selection().isEmpty() ||
        key->orientation() != Qt::Horizontal || key->scaleType() != QCPAxis::stLinear ||
        value->scaleType() != QCPAxis::stLinear || key->rangeReversed() || value->rangeReversed() ||
        !key->axisRect() || !value->axisRect()) {
        QCPGraph::draw(painter);
        return;
    }
    if (key->range().size() <= 0 || mDataContainer->isEmpty())
        return;
    QCPGraphDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()).adjusted(-1, 1));
    if (begin == end)
        return;
    m_lineData.clear(); // the graph's reduction appends to it
    getOptimizedLineData(&m_lineData, begin, end);
    const QCPRange keys = key->range();
    const QCPRange values = value->range();
    // As QCPAxis::coordToPixel on a linear axis.
    const double left = key->axisRect()->left(), xScale = key->axisRect()->width() / keys.size();
    const double bottom = value->axisRect()->bottom(), yScale = value->axisRect()->height() / values.size();
    m_lines.resize(m_lineData.size());
    QPointF* out = m_lines.data();
    for (const QCPGraphData& d : qAsConst(m_lineData))
        *out++ = QPointF((d.key - keys.lower) * xScale + left, bottom - (d.value - values.lower) * yScale);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    drawLinePlot(painter, m_lines);
}

void StripGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    // Vector output (PDF), a pen wider than a pixel or a time axis upright keeps every stroke.
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || painter->pen().widthF() > 1.0 ||
        keyAxis()->orientation() != Qt::Horizontal) {
        drawPolyline(painter, lines);
        return;
    }
    const QColor color = painter->pen().color();
    if (!m_bands || !StripBands::serves(painter, color)) {
        drawPolyline(painter, lines);
        return;
    }
    // Columns and strokes are a device pixel wide, however many device pixels a plot pixel
    // has: the line is taken to where the painter would put it on the device.
    const QTransform& toDevice = painter->deviceTransform();
    const double scale = toDevice.m11(), dx = toDevice.dx(), dy = toDevice.dy();
    const QRect clip = clipRect();
    const QRect area = StripBands::deviceArea(painter);
    int start = 0;
    while (start < lines.size()) {
        while (start < lines.size() && isGap(lines[start]))
            ++start;
        int end = start;
        while (end < lines.size() && !isGap(lines[end]))
            ++end;
        if (end > start) {
            m_devicePoints.resize(end - start);
            QPointF* out = m_devicePoints.data();
            for (int i = start; i < end; ++i)
                *out++ = QPointF(lines[i].x() * scale + dx, lines[i].y() * scale + dy);
            const QVector<QRect> columns = columnsOf(m_devicePoints, area.left(), area.right() + 1);
            const bool drawn = columns.isEmpty() ? m_bands->stroke(painter, clip, m_devicePoints)
                                                 : m_bands->fill(painter, clip, columns, color);
            if (!drawn)
                drawPolyline(painter,
                             start == 0 && end == lines.size() ? lines : lines.mid(start, end - start));
        }
        start = end;
    }
}
