// How a strip-chart benchmark run of a given history length is laid out: the history is
// filled quickly, then two measured stretches close it, one with the default time window
// and one with "auto range" and "whole history" ticked. History older than the last hour is
// fed thinned, a value per curve each whole simulated second: what the chart keeps of it (a
// smallest and a largest value per bucket of 3.2 s and more) has the same size either way, and
// a week then fills in minutes. Every stretch but the thinned one holds at least one tick and
// none overlaps another, whatever the length of the history.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace plotbench {

// Ticks [begin, end) of the run.
struct Stretch {
    long long begin = 0;
    long long end = 0;
    long long size() const { return end - begin; }
};

// Seconds at the end of a run fed at the full rate.
constexpr long long kFullRateSeconds = 3600;

struct Plan {
    long long ticks = 0;  // the whole run
    Stretch thinned;      // a tick per simulated second fed, one event-loop pass per simulated minute
    Stretch fill;         // every tick fed fast, one event-loop pass per simulated second
    Stretch window;       // measured: the default time window on the newest data
    Stretch wholeHistory; // measured: auto range and whole history
};

// Each measured stretch lasts two simulated seconds, or a quarter of a short run.
inline Plan plan(long long seconds, int rateHz) {
    Plan p;
    p.ticks = std::max<long long>(2, std::max<long long>(1, seconds) * std::max(1, rateHz));
    const long long each = std::max<long long>(1, std::min<long long>(2LL * rateHz, p.ticks / 4));
    p.wholeHistory = {p.ticks - each, p.ticks};
    p.window = {p.ticks - 2 * each, p.ticks - each};
    const long long thinnedSeconds = std::max<long long>(0, seconds - kFullRateSeconds);
    p.thinned = {0, std::min(p.window.begin, thinnedSeconds * std::max(1, rateHz))};
    p.fill = {p.thinned.end, p.window.begin};
    return p;
}

// Median of the samples; NaN when there are none.
inline double median(std::vector<double> v) {
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

} // namespace plotbench
