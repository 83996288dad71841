#pragma once
// Two timings taken side by side in every iteration of a benchmark, so that
// the machine's load weighs on both alike: what scripts/bench_summary.py reads
// as a goal's ratio (of the sums) and its noise (the spread of the
// iteration's own ratios).
#include <benchmark/benchmark.h>

#include <algorithm>

namespace TavroBench {

class PairedRatio {
public:
    // One iteration: the subject's time and its floor's, in seconds.
    void Add(double subjectSeconds, double floorSeconds) {
        subjectTotal_ += subjectSeconds;
        floorTotal_ += floorSeconds;
        min_ = std::min(min_, subjectSeconds / floorSeconds);
        max_ = std::max(max_, subjectSeconds / floorSeconds);
    }

    // The floor's mean time over the iterations, in milliseconds.
    double FloorMeanMs(const benchmark::State& state) const {
        return floorTotal_ / static_cast<double>(state.iterations()) * 1e3;
    }
    double SubjectMeanMs(const benchmark::State& state) const {
        return subjectTotal_ / static_cast<double>(state.iterations()) * 1e3;
    }

    // ratio, ratio_min and ratio_max.
    void WriteTo(benchmark::State& state) const {
        state.counters["ratio"] = subjectTotal_ / floorTotal_;
        state.counters["ratio_min"] = min_;
        state.counters["ratio_max"] = max_;
    }

private:
    double subjectTotal_ = 0, floorTotal_ = 0, min_ = 1e300, max_ = 0;
};

}  // namespace TavroBench
