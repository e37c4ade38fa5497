#pragma once

// Our code and its floor timed in turn, the floor first every other run, so that both meet the same load.

#include <benchmark/benchmark.h>

#include <functional>

namespace zoduze::bench {

// Runs `ours` and `floor` once for each iteration of `state`, each giving the seconds it took; ours is the
// iteration's time. Sets the counters `floor_ms` (the floor's mean) and `ratio` (ours over the floor).
inline void alternateWithFloor(benchmark::State& state, const std::function<double()>& ours,
                               const std::function<double()>& floor)
{
    double oursSeconds = 0;
    double floorSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const bool floorFirst = runs % 2 == 1;
        if (floorFirst) floorSeconds += floor();
        const double seconds = ours();
        oursSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!floorFirst) floorSeconds += floor();
        ++runs;
    }
    if (runs == 0) return;
    state.counters["floor_ms"] = floorSeconds / runs * 1e3;
    state.counters["ratio"] = oursSeconds / floorSeconds;
}

}  // namespace zoduze::bench
