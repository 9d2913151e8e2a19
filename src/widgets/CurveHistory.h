// The history of one strip-chart curve, kept so that a redraw costs the same and the memory
// stays flat however long the chart runs. The newest minutes are kept as the values came in;
// besides them the curve keeps, for a ladder of time-bucket widths, the smallest and the
// largest value of each bucket (at the times they came), so a peak stays visible at every
// zoom. The fine buckets cover the newest minutes like the raw values. The wider ones keep
// their newest kMaxBuckets buckets each, which reach the further back the wider they are; the
// widest covers the whole run, its buckets merging in pairs into buckets twice as wide when
// it is full. The chart hands the plot whichever series covers the range in view with about
// as many points in it as the plot has pixels: the raw values where they are that sparse, a
// bucket series otherwise.
#pragma once

#include <qcustomplot.h>

#include <vector>

class CurveHistory {
public:
    // How long the raw values, and the buckets narrower than kLongTermBucket, are kept.
    static constexpr double kRecentSeconds = 600.0;
    // Buckets at least this wide are kept beyond the newest minutes.
    static constexpr double kLongTermBucket = 3.0;
    // The most buckets one series of those keeps: more than a plot has pixel columns, so a
    // series that draws a span at about a bucket per column, the whole run included, still
    // holds all of that span.
    static constexpr int kMaxBuckets = 4096;

    CurveHistory();

    // Keys are seconds and never decrease.
    void add(double key, double value);
    void clear();
    bool isEmpty() const { return m_count == 0; }
    // First and newest key since the last clear, raw values long dropped included.
    double firstKey() const { return m_firstKey; }
    double lastKey() const { return m_lastKey; }

    // The series that shows `range` with at most `maxPoints` points in it, as finely as the
    // history allows: the raw values if they cover the range that sparsely, else the finest
    // bucket series that does (the widest one if none does).
    QSharedPointer<QCPGraphDataContainer> seriesFor(const QCPRange& range, int maxPoints) const;
    const QSharedPointer<QCPGraphDataContainer>& raw() const { return m_raw; }

    // The bucket series, finest first: two points per bucket, the smallest and the largest
    // value in the order they came (twice the same point for a bucket of one value). The
    // oldest bucket of a series of the newest minutes may have lost its first point.
    int levelCount() const { return int(m_levels.size()); }
    double levelWidth(int level) const { return m_levels[size_t(level)].width; }
    const QCPGraphDataContainer& levelData(int level) const;

private:
    class Buckets;
    struct Level {
        double width = 0;
        bool longTerm = false; // kept beyond the newest minutes
        bool trimmed = false;  // has lost old buckets since the last clear
        QSharedPointer<Buckets> data;
        // The open bucket: its two points are the last two of `data`.
        double bucket = -1;
        double minKey = 0, minValue = 0, maxKey = 0, maxValue = 0;
    };
    void addToLevel(Level& level, double key, double value);
    void makeRoom(Level& level);
    void dropOld(double newestKey);

    QSharedPointer<QCPGraphDataContainer> m_raw;
    std::vector<Level> m_levels; // finest first
    bool m_dropped = false;      // raw values have been dropped since the last clear
    double m_nextDrop = 0;
    long long m_count = 0;
    double m_firstKey = 0;
    double m_lastKey = 0;
};
