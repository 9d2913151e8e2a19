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
// Both pictures hold the device's pixels: on a screen of two, or one and a half, device pixels
// to a plot pixel the columns and the strokes are a device pixel wide, as the painter's own
// thin strokes are there. Exports, scaled or turned painters, pens wider than a device pixel,
// dashed or translucent pens and painters without antialiasing (but for the filled columns)
// get the painter's own strokes.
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

    // Whether this painter's drawing in `color` can be served here at all: on screen, the
    // plot's pixels at most scaled alike both ways to the device's.
    static bool serves(const QCPPainter* painter, const QColor& color);
    // The device pixels `painter` draws in: those its clip reaches into, within its device.
    static QRect deviceArea(const QCPPainter* painter);

    // Fills `columns` (one rectangle per device pixel column, within deviceArea()) in
    // `color`, for a graph clipped to `clip` (plot pixels); false when this painter or
    // colour cannot be served so, and nothing was filled.
    bool fill(const QCPPainter* painter, const QRect& clip, const QVector<QRect>& columns,
              const QColor& color);
    // Strokes the polyline through `points` (device pixels, no gaps) with the painter's pen,
    // for a graph clipped to `clip` (plot pixels); false when that pen or painter cannot be
    // served so, and nothing was drawn.
    bool stroke(const QCPPainter* painter, const QRect& clip, const QVector<QPointF>& points);

protected:
    // The pictures are cut where the graphs' own strokes would be.
    QRect clipRect() const override { return m_clip; }
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override;

private:
    // Takes `clip` and the painter's device area for the graph being drawn; false when the
    // pictures already hold another graph's drawing for another area.
    bool takeArea(const QCPPainter* painter, const QRect& clip);

    QRect m_clip;      // the served graphs' clip, plot pixels
    QRect m_area;      // the device pixels both pictures cover
    QImage m_sideways; // row (area width - 1 - x) holds pixel column x; column y holds pixel row y
    int m_firstRow = 0, m_endRow = 0; // rows of m_sideways touched since the last draw
    QImage m_upright;                 // m_sideways turned upright, where it was touched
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
    mutable QVector<QPointF> m_devicePoints; // a run of the line in device pixels
};
