// One rule for numbers that come from a device or a file (tag id, anchor id, row index,
// device count) and pick a slot of a fixed-size table or an entry of a keyed table: every
// such number goes through one of these helpers, which answer "no slot" instead of reaching
// outside the table, so no device byte decides where memory is read or written.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <utility>

namespace bounded {

// True when index names one of `size` slots (0 to size - 1).
constexpr bool inRange(qint64 index, qint64 size) { return index >= 0 && index < size; }

// The slot `index` of a fixed-size table, or null when the number lies outside it.
template <class T, std::size_t N> T* slotFor(std::array<T, N>& table, qint64 index) {
    return inRange(index, qint64(N)) ? &table[std::size_t(index)] : nullptr;
}
template <class T, std::size_t N> const T* slotFor(const std::array<T, N>& table, qint64 index) {
    return inRange(index, qint64(N)) ? &table[std::size_t(index)] : nullptr;
}
template <class T, std::size_t N> T* slotFor(T (&table)[N], qint64 index) {
    return inRange(index, qint64(N)) ? &table[index] : nullptr;
}
template <class T, std::size_t N> const T* slotFor(const T (&table)[N], qint64 index) {
    return inRange(index, qint64(N)) ? &table[index] : nullptr;
}
// The same for a table whose size was fixed when it was made (a track ring, a circle list).
template <class T> T* slotFor(QVector<T>& table, qint64 index) {
    return inRange(index, table.size()) ? &table[int(index)] : nullptr;
}
template <class T> T* slotFor(QList<T>& table, qint64 index) {
    return inRange(index, table.size()) ? &table[int(index)] : nullptr;
}

// A count read from outside, limited to 0 .. max (a negative count is 0).
constexpr int clampCount(qint64 n, int max) {
    return n < 0 ? 0 : (max < 0 ? 0 : (n > max ? max : int(n)));
}

// Whether `key` has, or may get, an entry in `map` without it growing past `capacity` entries.
template <class K, class V> bool mayHold(const QMap<K, V>& map, const K& key, int capacity) {
    return map.contains(key) || map.size() < capacity;
}

// The record under `key` in a table of records made with new. An unknown key gets a record
// from make() only while the table holds fewer than `capacity` entries; past that the key is
// refused and null comes back, so a stream of made-up ids cannot grow the table without end.
// `created` (when given) tells whether this call made the record.
template <class K, class T, class Make>
T* findOrCreate(QMap<K, T*>& map, const K& key, int capacity, Make&& make, bool* created = nullptr) {
    if (created)
        *created = false;
    auto it = map.find(key);
    if (it != map.end())
        return it.value();
    if (map.size() >= capacity)
        return nullptr;
    T* record = std::forward<Make>(make)();
    if (!record)
        return nullptr;
    map.insert(key, record);
    if (created)
        *created = true;
    return record;
}

// Paces the debug line about refused keys: a device that keeps inventing ids would otherwise
// get a line for every frame it sends. The first refusal is reported at once, later ones at
// most once a second, each line with the number of refusals it stands for.
class RefusalPace {
public:
    // Counts one refusal. Returns the refusals since the last line, this one included, when a
    // line is due now; 0 when it is not.
    qint64 refuse() {
        ++m_pending;
        if (m_last.isValid() && m_last.elapsed() < 1000)
            return 0;
        m_last.start();
        const qint64 n = m_pending;
        m_pending = 0;
        return n;
    }

private:
    QElapsedTimer m_last;
    qint64 m_pending = 0;
};

} // namespace bounded
