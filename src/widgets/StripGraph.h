// Strip-chart graphs that draw a dense zigzag as the pixel columns it covers. Where the
// points lie closer than the pixels and the line turns at nearly every point (a fast ripple,
// or the smallest and largest values of buckets about a pixel wide), the line covers each
// pixel column from its lowest to its highest point anyway, stroked over and over, a pixel at
// a time. Such graphs instead fill their columns into one shared picture, laid on its side so
// that each column is one run of memory, and the picture is put on the plot once after the
// last of them. Anything sparser or smoother, and every export, is drawn as the line it is.
#pragma once

#include <qcustomplot.h>

#include <QImage>
#include <QRect>
#include <QVector>

// The shared picture; it lies on a layer of its own right above the graphs.
class StripBands : public QCPLayerable {
public:
    explicit StripBands(QCustomPlot* plot);

    // Fills `columns` (one rectangle per pixel column, within `area`) in `color`; false
    // when this painter or colour cannot be served so, and nothing was filled.
    bool fill(const QCPPainter* painter, const QRect& area, const QVector<QRect>& columns, const QColor& color);

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override;

private:
    QImage m_sideways; // row (area width - 1 - x) holds pixel column x; column y holds pixel row y
    QRect m_area;      // where the picture goes on the plot
    int m_firstRow = 0, m_endRow = 0; // rows touched since the last draw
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
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    StripBands* m_bands;
};
