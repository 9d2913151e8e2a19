// Strip-chart graphs drawn straight into pictures of their own, put on the plot once after
// the last graph, instead of through the painter a segment and a pixel at a time.
// - A dense zigzag (points closer than the pixels, the line turning at nearly every point: a
//   fast ripple, or the smallest and largest values of buckets about a pixel wide) covers each
//   pixel column from its lowest to its highest point anyway, stroked over and over. Such
//   graphs fill their columns into a picture laid on its side, so that each column is one run
//   of memory.
// - Every other line is stroked one pixel wide and antialiased into a second picture, the
//   way the painter strokes a thin pen: in each row (or column, for a flat segment) the two
//   pixels nearest the line share its coverage, the ends of a segment in part.
// Exports, scaled or turned painters, high-DPI screens, wide, dashed or translucent pens and
// painters without antialiasing get the painter's own strokes.
#pragma once

#include <qcustomplot.h>

#include <QImage>
#include <QRect>
#include <QVector>

#include <utility>
#include <vector>

// The shared pictures; they lie on a layer of their own right above the graphs, the filled
// columns over the lines.
class StripBands : public QCPLayerable {
public:
    explicit StripBands(QCustomPlot* plot);

    // Fills `columns` (one rectangle per pixel column, within `area`) in `color`; false
    // when this painter or colour cannot be served so, and nothing was filled.
    bool fill(const QCPPainter* painter, const QRect& area, const QVector<QRect>& columns,
              const QColor& color);
    // Strokes the polyline through `points` (plot pixels, no gaps), clipped to `area`, with
    // the painter's pen; false when that pen or painter cannot be served so, and nothing
    // was drawn.
    bool stroke(const QCPPainter* painter, const QRect& area, const QVector<QPointF>& points);

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override;

private:
    static bool serves(const QCPPainter* painter, const QColor& color);

    QRect m_area;      // where the filled columns go on the plot
    QImage m_sideways; // row (area width - 1 - x) holds pixel column x; column y holds pixel row y
    int m_firstRow = 0, m_endRow = 0; // rows of m_sideways touched since the last draw
    QImage m_upright;                 // m_sideways turned upright, where it was touched
    QRect m_lineArea;                 // the device pixels the line picture covers
    QImage m_lines;
    int m_firstLine = 0, m_endLine = 0; // rows of m_lines touched since the last draw
    std::vector<std::pair<int, int>> m_fixed; // the points being stroked, in picture pixels
    quint32 m_penTable[256] = {};             // the colour being stroked, premultiplied, at each coverage
};

class StripGraph : public QCPGraph {
public:
    StripGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, StripBands* bands)
        : QCPGraph(keyAxis, valueAxis), m_bands(bands) {}

    // The pixels the line through `lines` (pixel points, keys increasing to the right, no
    // NaN) covers within columns [left, right), one rectangle per column; nothing when the
    // points are too sparse or too smooth to be worth drawing so.
    static QVector<QRect> columnsOf(const QVector<QPointF>& lines, int left, int right);

protected:
    void draw(QCPPainter* painter) override;
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    StripBands* m_bands;
    QVector<QCPGraphData> m_lineData; // kept from replot to replot
    QVector<QPointF> m_lines;
};
