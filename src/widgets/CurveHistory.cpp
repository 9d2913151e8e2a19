#include "CurveHistory.h"

#include <cmath>

namespace {

// Bucket widths: 0.05 s doubling up to about 14 minutes, enough for days of history on a
// plot a few hundred pixels wide.
constexpr double kFinestBucket = 0.05;
constexpr int kLevelCount = 15;
// Old values are dropped in steps of this many seconds, not at every value.
constexpr double kDropStep = 10.0;

// Number of points of `data` whose keys lie in `range`.
int pointsIn(const QCPGraphDataContainer& data, const QCPRange& range) {
    return int(data.findEnd(range.upper, false) - data.findBegin(range.lower, false));
}

} // namespace

CurveHistory::CurveHistory() : m_raw(new QCPGraphDataContainer) {
    double width = kFinestBucket;
    for (int i = 0; i < kLevelCount; ++i, width *= 2) {
        Level level;
        level.width = width;
        level.wholeRun = width >= kWholeRunBucket;
        level.data.reset(new QCPGraphDataContainer);
        m_levels.push_back(level);
    }
}

void CurveHistory::clear() {
    m_raw->clear();
    for (Level& level : m_levels) {
        level.data->clear();
        level.bucket = -1;
    }
    m_dropped = false;
    m_count = 0;
    m_firstKey = m_lastKey = 0;
}

void CurveHistory::add(double key, double value) {
    if (m_count == 0) {
        m_firstKey = key;
        m_nextDrop = key + kRecentSeconds + kDropStep;
    }
    ++m_count;
    m_lastKey = key;
    m_raw->add(QCPGraphData(key, value));
    // A gap (NaN) shows in the raw values; the buckets summarise the numbers around it.
    if (!std::isnan(value))
        for (Level& level : m_levels)
            addToLevel(level, key, value);
    if (key >= m_nextDrop)
        dropOld(key);
}

void CurveHistory::addToLevel(Level& level, double key, double value) {
    const double bucket = std::floor(key / level.width);
    if (bucket != level.bucket || level.data->isEmpty()) {
        level.bucket = bucket;
        level.minKey = level.maxKey = key;
        level.minValue = level.maxValue = value;
        level.data->add(QCPGraphData(key, value));
        level.data->add(QCPGraphData(key, value));
        return;
    }
    if (value < level.minValue) {
        level.minValue = value;
        level.minKey = key;
    } else if (value > level.maxValue) {
        level.maxValue = value;
        level.maxKey = key;
    } else {
        return;
    }
    // The two extremes in the order they came, so the line runs through them in time.
    const bool minFirst = level.minKey <= level.maxKey;
    auto last = level.data->end() - 1;
    auto before = last - 1;
    *before = minFirst ? QCPGraphData(level.minKey, level.minValue) : QCPGraphData(level.maxKey, level.maxValue);
    *last = minFirst ? QCPGraphData(level.maxKey, level.maxValue) : QCPGraphData(level.minKey, level.minValue);
}

void CurveHistory::dropOld(double newestKey) {
    const double cutoff = newestKey - kRecentSeconds;
    m_raw->removeBefore(cutoff);
    for (Level& level : m_levels)
        if (!level.wholeRun)
            level.data->removeBefore(cutoff);
    m_dropped = true;
    m_nextDrop = newestKey + kDropStep;
}

QSharedPointer<QCPGraphDataContainer> CurveHistory::seriesFor(const QCPRange& range, int maxPoints) const {
    // A series that has dropped its old part shows a range reaching before it only in part.
    auto covers = [&](const QCPGraphDataContainer& data) {
        return !m_dropped || (!data.isEmpty() && data.constBegin()->key <= range.lower);
    };
    if (covers(*m_raw) && pointsIn(*m_raw, range) <= maxPoints)
        return m_raw;
    for (const Level& level : m_levels)
        if ((level.wholeRun || covers(*level.data)) && pointsIn(*level.data, range) <= maxPoints)
            return level.data;
    return m_levels.back().data;
}
