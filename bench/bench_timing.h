#pragma once
// Timing shared by the benchmarks: the best of several runs, in seconds.

#include <algorithm>
#include <chrono>

inline double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <typename F>
double Best(int repeats, F &&f)
{
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto t = std::chrono::steady_clock::now();
        f();
        best = std::min(best, Seconds(t));
    }
    return best;
}
