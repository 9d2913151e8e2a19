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
    std::vector<double> low(size_t(count), std::numeric_limits<double>::infinity());
    std::vector<double> high(size_t(count), -std::numeric_limits<double>::infinity());
    auto extend = [&](int column, double y) {
        if (column < left || column >= right)
            return;
        const size_t c = size_t(column - left);
        low[c] = std::min(low[c], y);
        high[c] = std::max(high[c], y);
    };
    extend(int(std::floor(lines.first().x())), lines.first().y());
    for (int i = 1; i < n; ++i) {
        const QPointF& a = lines[i - 1];
        const QPointF& b = lines[i];
        const double fromEdge = std::max(std::floor(a.x()) + 1, double(left));
        const double toEdge = std::min(std::floor(b.x()), double(right));
        for (double edge = fromEdge; edge <= toEdge; ++edge) {
            const double y = a.y() + (b.y() - a.y()) * (edge - a.x()) / (b.x() - a.x());
            extend(int(edge) - 1, y);
            extend(int(edge), y);
        }
        extend(int(std::floor(b.x())), b.y());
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
        const int top = int(std::floor(low[size_t(c)]));
        const int bottom = int(std::floor(high[size_t(c)]));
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

bool StripBands::fill(const QCPPainter* painter, const QRect& area, const QVector<QRect>& columns,
                      const QColor& color) {
    // Only plain on-screen drawing at one device pixel per plot pixel: exports and scaled
    // painters draw the lines themselves.
    if (color.alpha() != 255 || area.isEmpty() || painter->modes().testFlag(QCPPainter::pmNoCaching) ||
        painter->modes().testFlag(QCPPainter::pmVectorized) || painter->transform().type() > QTransform::TxTranslate ||
        !painter->device() || painter->device()->devicePixelRatioF() != 1.0)
        return false;
    if (area != m_area) {
        m_area = area;
        m_sideways = QImage(area.height(), area.width(), QImage::Format_ARGB32_Premultiplied);
        m_sideways.fill(Qt::transparent);
        m_firstRow = m_sideways.height();
        m_endRow = 0;
    }
    const quint32 pixel = color.rgba();
    for (const QRect& column : columns) {
        const int row = area.right() - column.left();
        if (row < 0 || row >= m_sideways.height())
            continue;
        const int from = std::max(column.top() - area.top(), 0);
        const int to = std::min(column.bottom() - area.top(), m_sideways.width() - 1);
        if (from > to)
            continue;
        auto* line = reinterpret_cast<quint32*>(m_sideways.scanLine(row));
        std::fill(line + from, line + to + 1, pixel);
        m_firstRow = std::min(m_firstRow, row);
        m_endRow = std::max(m_endRow, row + 1);
    }
    return true;
}

void StripBands::draw(QCPPainter* painter) {
    if (m_firstRow >= m_endRow)
        return;
    painter->drawImage(m_area.topLeft(), m_sideways.transformed(QTransform().rotate(90)));
    // Left empty for the next replot.
    for (int row = m_firstRow; row < m_endRow; ++row)
        std::fill_n(reinterpret_cast<quint32*>(m_sideways.scanLine(row)), m_sideways.width(), 0u);
    m_firstRow = m_sideways.height();
    m_endRow = 0;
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
    const QRect clip = clipRect();
    int start = 0;
    while (start < lines.size()) {
        while (start < lines.size() && isGap(lines[start]))
            ++start;
        int end = start;
        while (end < lines.size() && !isGap(lines[end]))
            ++end;
        if (end > start) {
            const QVector<QPointF> run = start == 0 && end == lines.size() ? lines : lines.mid(start, end - start);
            const QVector<QRect> columns = !m_bands ? QVector<QRect>() : columnsOf(run, clip.left(), clip.right() + 1);
            if (columns.isEmpty() || !m_bands || !m_bands->fill(painter, clip, columns, painter->pen().color()))
                drawPolyline(painter, run);
        }
        start = end;
    }
}
