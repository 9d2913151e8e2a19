#include "CurveHistory.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The memory, in points, of a level that keeps kMaxBuckets: an eighth more, so that the
// series moves to the front of it only after every 512 buckets dropped.
constexpr int kRoom = 2 * CurveHistory::kMaxBuckets + 2 * CurveHistory::kMaxBuckets / 8;

// Bucket widths: 0.05 s doubling up to about 14 minutes; the widest widens further as the run
// outgrows it.
constexpr double kFinestBucket = 0.05;
constexpr int kLevelCount = 15;
// Old values are dropped in steps of this many seconds, not at every value.
constexpr double kDropStep = 10.0;

// Number of points of `data` whose keys lie in `range`.
int pointsIn(const QCPGraphDataContainer& data, const QCPRange& range) {
    return int(data.findEnd(range.upper, false) - data.findBegin(range.lower, false));
}

} // namespace

// A bucket series that, once full, keeps to a fixed room: it drops its oldest buckets (or
// merges them) in place. (The plain container lets the room left by dropped points grow to
// one and a half times what it holds, on top of room grown in powers of two.)
class CurveHistory::Buckets : public QCPGraphDataContainer {
public:
    // The room the points took stays unused at the front until makeSpace moves the rest there.
    void dropOldest(int points) { mPreallocSize += points; }
    void keepFirst(int points) { mData.resize(mPreallocSize + points); }
    // Makes sure `points` more fit after the last, within exactly `room` points of memory.
    void makeSpace(int points, int room) {
        if (mData.capacity() == room && mData.size() + points <= room)
            return;
        QVector<QCPGraphData> moved;
        moved.reserve(room);
        std::copy(constBegin(), constEnd(), std::back_inserter(moved));
        mData.swap(moved);
        mPreallocSize = 0;
    }
};

CurveHistory::CurveHistory() : m_raw(new QCPGraphDataContainer) {
    m_levels.resize(kLevelCount);
    for (Level& level : m_levels)
        level.data.reset(new Buckets);
    clear();
}

void CurveHistory::clear() {
    m_raw->clear();
    double width = kFinestBucket;
    for (Level& level : m_levels) {
        level.width = width;
        width *= 2;
        level.longTerm = level.width >= kLongTermBucket;
        level.trimmed = false;
        level.data->clear();
        level.bucket = -1;
    }
    m_dropped = false;
    m_count = 0;
    m_firstKey = m_lastKey = 0;
}

const QCPGraphDataContainer& CurveHistory::levelData(int level) const { return *m_levels[size_t(level)].data; }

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
    double bucket = std::floor(key / level.width);
    if (bucket != level.bucket && level.longTerm && level.data->size() >= 2 * kMaxBuckets) {
        makeRoom(level);
        bucket = std::floor(key / level.width); // the widest level may have widened
    }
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

void CurveHistory::makeRoom(Level& level) {
    Buckets& data = *level.data;
    if (&level != &m_levels.back()) {
        // The next wider level holds at least as many buckets and so reaches at least as far
        // back: the time this bucket covered stays covered there.
        data.dropOldest(2);
        data.makeSpace(2, kRoom);
        level.trimmed = true;
        return;
    }
    // The widest level keeps the whole run: its buckets merge in pairs into buckets twice as
    // wide, each holding the smallest and largest of both (the first of equal ones), just as a
    // level of that width would have kept them. The bucket widths are powers of two times the
    // finest, so a wide bucket is exactly two narrow ones.
    const double width = 2 * level.width;
    auto out = data.begin();
    for (auto in = data.begin(); in != data.end();) {
        const double bucket = std::floor(in->key / width);
        QCPGraphData low = *in, high = *in;
        for (++in; in != data.end() && std::floor(in->key / width) == bucket; ++in) {
            if (in->value < low.value)
                low = *in;
            else if (in->value > high.value)
                high = *in;
        }
        const bool lowFirst = low.key <= high.key;
        *out++ = lowFirst ? low : high;
        *out++ = lowFirst ? high : low;
        level.bucket = bucket;
        level.minKey = low.key;
        level.minValue = low.value;
        level.maxKey = high.key;
        level.maxValue = high.value;
    }
    data.keepFirst(int(out - data.begin()));
    data.makeSpace(2, kRoom);
    level.width = width;
}

void CurveHistory::dropOld(double newestKey) {
    const double cutoff = newestKey - kRecentSeconds;
    m_raw->removeBefore(cutoff);
    for (Level& level : m_levels)
        if (!level.longTerm) {
            level.data->removeBefore(cutoff);
            level.trimmed = true;
        }
    m_dropped = true;
    m_nextDrop = newestKey + kDropStep;
}

QSharedPointer<QCPGraphDataContainer> CurveHistory::seriesFor(const QCPRange& range, int maxPoints) const {
    // A series that has dropped its old part shows a range reaching before it only in part.
    auto covers = [&](const QCPGraphDataContainer& data, bool trimmed) {
        return !trimmed || (!data.isEmpty() && data.constBegin()->key <= range.lower);
    };
    if (covers(*m_raw, m_dropped) && pointsIn(*m_raw, range) <= maxPoints)
        return m_raw;
    for (const Level& level : m_levels)
        if (covers(*level.data, level.trimmed) && pointsIn(*level.data, range) <= maxPoints)
            return level.data;
    return m_levels.back().data;
}
