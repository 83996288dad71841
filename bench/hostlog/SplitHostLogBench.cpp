// Splitting generated host logs: bytes a second, and growth with the log's
// size. Every lookup the scan makes goes through the pair list's index, so the
// time should grow in step with the size; the fitted complexity says so.
//
// Sizes in megabytes: 20 and 200 unless TAVRO_HOSTLOG_BENCH_MB names others,
// e.g. TAVRO_HOSTLOG_BENCH_MB=2,8 for a quick run; the largest is also timed
// beside the smallest in each iteration. The logs are written once
// into a temporary folder (TMPDIR) and removed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "hostlog/TrafficSplitter.h"
#include "samples/hostlogs/generator/HostLogGenerator.h"

namespace {

std::vector<long> Sizes() {
    std::vector<long> sizes;
    const char* text = std::getenv("TAVRO_HOSTLOG_BENCH_MB");
    std::stringstream list(text && *text ? text : "20,200");
    for (std::string item; std::getline(list, item, ',');) {
        long mb = std::atol(item.c_str());
        if (mb > 0) sizes.push_back(mb);
    }
    return sizes;
}

class GeneratedLogs {
public:
    GeneratedLogs() {
        m_Dir = std::filesystem::temp_directory_path() / ("tavro-hostlog-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    ~GeneratedLogs() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    struct Log {
        std::string path;
        HostLogSamples::GeneratedLog written;
    };
    const Log& Of(long megabytes) {
        auto it = m_Logs.find(megabytes);
        if (it != m_Logs.end()) return it->second;
        Log log;
        log.path = (m_Dir / ("host-" + std::to_string(megabytes) + "MB.html")).string();
        log.written = HostLogSamples::WriteHostLogFile(log.path, static_cast<std::uint64_t>(megabytes) * 1000000, 1);
        return m_Logs.emplace(megabytes, std::move(log)).first->second;
    }

private:
    std::filesystem::path m_Dir;
    std::map<long, Log> m_Logs;
};

GeneratedLogs& Logs() {
    static GeneratedLogs logs;  // written once per run, shared by the benchmarks
    return logs;
}

void Report(benchmark::State& state, const GeneratedLogs::Log& log) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.written.bytes));
    state.SetComplexityN(static_cast<std::int64_t>(log.written.bytes));
    state.counters["MB"] = static_cast<double>(log.written.bytes) / 1e6;
    state.counters["lines"] = static_cast<double>(log.written.lines);
    state.counters["pairs"] = static_cast<double>(log.written.storedPairs);
}

// The scan alone, which reads the file again a block at a time: the
// constructor's first read, which counts the lines, is outside the clock.
void BM_SplitHostLog(benchmark::State& state) {
    const auto& log = Logs().Of(state.range(0));
    auto view = std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>();
    for (auto _ : state) {
        state.PauseTiming();
        auto splitter = std::make_unique<KestrixTavroTIP::TrafficSplitter>(log.path, view);
        state.ResumeTiming();
        splitter->SplitFullLogIntoPairs();
        benchmark::DoNotOptimize(splitter->FullHostLogPairs.Count());
        state.PauseTiming();
        if (static_cast<std::uint64_t>(splitter->FullHostLogPairs.Count()) != log.written.storedPairs) {
            state.SkipWithError("the splitter found another number of pairs than the generator wrote");
        }
        splitter.reset();
        state.ResumeTiming();
    }
    Report(state, log);
}

// Reading the file into lines and scanning it, as a caller sees it.
void BM_ReadAndSplitHostLog(benchmark::State& state) {
    const auto& log = Logs().Of(state.range(0));
    auto view = std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>();
    for (auto _ : state) {
        KestrixTavroTIP::TrafficSplitter splitter(log.path, view);
        splitter.SplitFullLogIntoPairs();
        benchmark::DoNotOptimize(splitter.FullHostLogPairs.Count());
    }
    Report(state, log);
}

// Seconds of one read and split of the log, as a caller sees it.
double ReadAndSplitSeconds(const GeneratedLogs::Log& log, const std::shared_ptr<KestrixTavroTIP::PleaseWaitView>& view,
                           benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    KestrixTavroTIP::TrafficSplitter splitter(log.path, view);
    splitter.SplitFullLogIntoPairs();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (static_cast<std::uint64_t>(splitter.FullHostLogPairs.Count()) != log.written.storedPairs)
        state.SkipWithError("the splitter found another number of pairs than the generator wrote");
    return took.count();
}

// The largest log beside the smallest in every iteration, both read and
// split as a caller does, so that the machine's load and the memory already
// mapped weigh on both alike (the benchmarks above time the sizes minutes
// apart, the large one once and the small one many times). ratio is of the
// sums of the times; ratio_min and ratio_max the spread over the iterations.
void BM_ReadAndSplitLargestAgainstSmallest(benchmark::State& state) {
    const std::vector<long> sizes = Sizes();
    const auto& small = Logs().Of(*std::min_element(sizes.begin(), sizes.end()));
    const auto& large = Logs().Of(*std::max_element(sizes.begin(), sizes.end()));
    auto view = std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>();
    TavroBench::PairedRatio ratio;
    for (auto _ : state) {
        const double smallSeconds = ReadAndSplitSeconds(small, view, state);
        const double largeSeconds = ReadAndSplitSeconds(large, view, state);
        state.SetIterationTime(largeSeconds);
        ratio.Add(largeSeconds, smallSeconds);
    }
    state.counters["small_MB"] = static_cast<double>(small.written.bytes) / 1e6;
    state.counters["large_MB"] = static_cast<double>(large.written.bytes) / 1e6;
    state.counters["small_ms"] = ratio.FloorMeanMs(state);
    ratio.WriteTo(state);
}

void RegisterAll() {
    for (auto* bench : {benchmark::RegisterBenchmark("BM_SplitHostLog", BM_SplitHostLog),
                        benchmark::RegisterBenchmark("BM_ReadAndSplitHostLog", BM_ReadAndSplitHostLog)}) {
        for (long mb : Sizes()) bench->Arg(mb);
        bench->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
    }
    benchmark::RegisterBenchmark("BM_ReadAndSplitLargestAgainstSmallest", BM_ReadAndSplitLargestAgainstSmallest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
