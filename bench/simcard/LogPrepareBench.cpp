// Log generation over generated card records of 10 000 and 100 000 terminal
// commands against the test file of sample 1: the commands of its transaction
// over and over, so that every kind of block (answers found, used-up entries,
// commands the test file no longer answers) comes up. Growth must be linear,
// in time and in memory: peak_per_log_byte is how far the resident size rose
// above where it stood before the generation, for each byte of the log (the
// resident size is read while the log is still held, after any copy of it
// was let go). Times are the generating thread's CPU time, on which the
// machine's other work weighs less than on the wall clock's.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/LogOffline.h"
#include "simcard/clsJavaCard.h"

namespace {

using namespace TavroServer;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or 0.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        long kb = 0;
        value >> kb;
        return kb;
    }
    return 0;
}

// Gives the heap's free pages back to the system and resets the peak resident
// size to the current one (Linux: clear_refs 5). Without the first, a log
// written where an earlier run's log lay would not count as resident growth.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string SampleScript() {
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/sample1-pse-dda-online.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The expected commands of the script, without the GET RESPONSEs a card does
// not record.
std::vector<std::string> TransactionCommands(const std::string& script) {
    std::vector<std::string> commands;
    std::size_t pos = 0;
    const std::string prefix = "* > EXPECT TERMINAL COMMAND DATA > ";
    while ((pos = script.find(prefix, pos)) != std::string::npos) {
        pos += prefix.size();
        std::string command = script.substr(pos, script.find_first_of("\r\n", pos) - pos);
        if (command.rfind("00C0", 0) != 0) commands.push_back(command);
    }
    return commands;
}

clsInterpretationDefs& Definitions() {
    static clsInterpretationDefs defs = [] {
        clsInterpretationDefs d{std::string(TAVRO_DEFAULT_DEFS_DIR)};
        ReadDefinitionFiles(d, DefaultDefinitionPaths(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/"));
        return d;
    }();
    return defs;
}

// A card record of nCommands terminal commands, read against sample 1's test file.
RecordedTransaction GeneratedRecord(std::size_t nCommands) {
    const std::string script = SampleScript();
    const std::vector<std::string> commands = TransactionCommands(script);
    std::string record;
    for (std::size_t i = 0; i < nCommands; ++i) record += commands[i % commands.size()] + "\n";
    const clsInterpretationDefs& lookups = Definitions();
    return RecordFromScript(
        TextHolder(script), "sample1-pse-dda-online.txt",
        [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
        record);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One log generation, from a fresh card: its CPU time, the log's size and how
// far the resident size rose above where it stood before.
struct Generation {
    double cpuSeconds = 0;
    std::size_t logBytes = 0;
    long peakGrowthKb = 0;
    bool failed = false;
    std::string problem;
};

Generation Generate(const RecordedTransaction& recorded) {
    static const auto reader = MakeOfflineReader({0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB}, 2);
    static Tavro::MemorySettings settings;
    static Tavro::FastSleeper sleeper;
    clsInterpretationDefs& defs = Definitions();
    // The field store keeps adding AIDs from log to log; each run starts afresh.
    defs.EMVFields = clsEMVFields();
    clsJavaCard card(*reader, false);
    card.Interpretations = &defs;
    card.m_Settings = &settings;
    card.m_Sleeper = &sleeper;
    card.UseRecordedTransaction(recorded);
    ResetPeak();
    const long before = StatusKb("VmRSS");
    Generation g;
    const double start = ThreadCpuSeconds();
    g.failed = card.PrepareLog();
    g.cpuSeconds = ThreadCpuSeconds() - start;
    g.peakGrowthKb = StatusKb("VmHWM") - before;
    g.logBytes = card.m_Log.Text().size();
    if (g.failed) g.problem = card.ErrorMessage;
    return g;
}

double PeakPerLogByte(long peakGrowthKb, std::size_t logBytes) {
    return static_cast<double>(peakGrowthKb) * 1024.0 / static_cast<double>(logBytes);
}

void BM_PrepareLog(benchmark::State& state) {
    const auto nCommands = static_cast<std::size_t>(state.range(0));
    const RecordedTransaction recorded = GeneratedRecord(nCommands);
    std::size_t logBytes = 0;
    long peakGrowthKb = 0;
    for (auto _ : state) {
        const Generation g = Generate(recorded);
        if (g.failed) state.SkipWithError(g.problem.c_str());
        state.SetIterationTime(g.cpuSeconds);
        peakGrowthKb = std::max(peakGrowthKb, g.peakGrowthKb);
        logBytes = g.logBytes;
    }
    state.SetComplexityN(static_cast<int64_t>(nCommands));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nCommands));
    state.counters["commands"] = static_cast<double>(nCommands);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["peak_per_log_byte"] = PeakPerLogByte(peakGrowthKb, logBytes);
}
BENCHMARK(BM_PrepareLog)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 100 000 commands beside 10 000 in every iteration, so that the machine's
// load weighs on both: ratio is of the sums of CPU times, ratio_min and
// ratio_max the spread over the iterations (the noise). Twelve iterations,
// since with five one slow pass under load moved the ratio by a tenth.
void BM_PrepareLog100kAgainst10k(benchmark::State& state) {
    const RecordedTransaction small = GeneratedRecord(10000);
    const RecordedTransaction large = GeneratedRecord(100000);
    TavroBench::PairedRatio ratio;
    long peakGrowthKb = 0;
    std::size_t logBytes = 0;
    for (auto _ : state) {
        const Generation s = Generate(small);
        const Generation l = Generate(large);
        if (s.failed || l.failed) state.SkipWithError((s.problem + l.problem).c_str());
        state.SetIterationTime(l.cpuSeconds);
        ratio.Add(l.cpuSeconds, s.cpuSeconds);
        peakGrowthKb = std::max(peakGrowthKb, l.peakGrowthKb);
        logBytes = l.logBytes;
    }
    state.counters["small_ms"] = ratio.FloorMeanMs(state);
    ratio.WriteTo(state);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["peak_per_log_byte"] = PeakPerLogByte(peakGrowthKb, logBytes);
}
BENCHMARK(BM_PrepareLog100kAgainst10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
