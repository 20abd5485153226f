#pragma once

// Timing helpers the benchmarks share: one measured call, and the median of runs.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace quarrow::bench {

inline double seconds(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return timer.nsecsElapsed() / 1e9;
}

// Of an even count, the mean of the middle two: the upper one alone flatters two rounds.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// How far the runs of one measure lie apart: the slowest over the fastest.
inline double spread(const std::vector<double>& v)
{
    if (v.empty())
        return 0;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *lo > 0 ? *hi / *lo : 0;
}

} // namespace quarrow::bench
