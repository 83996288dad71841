// Log generation over generated card records of 10 000 and 100 000 terminal
// commands against the test file of sample 1: the commands of its transaction
// over and over, so that every kind of block (answers found, used-up entries,
// commands the test file no longer answers) comes up. Growth must be linear,
// in time and in memory: peak_per_log_byte is how far the resident size rose
// above where it stood before the generation, for each byte of the log (the
// resident size is read while the log is still held, after any copy of it
// was let go).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

void BM_PrepareLog(benchmark::State& state) {
    const auto nCommands = static_cast<std::size_t>(state.range(0));
    const std::string script = SampleScript();
    const std::vector<std::string> commands = TransactionCommands(script);
    std::string record;
    for (std::size_t i = 0; i < nCommands; ++i) record += commands[i % commands.size()] + "\n";

    clsInterpretationDefs& defs = Definitions();
    const clsInterpretationDefs& lookups = defs;
    const RecordedTransaction recorded = RecordFromScript(
        TextHolder(script), "sample1-pse-dda-online.txt",
        [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
        record);
    const auto reader = MakeOfflineReader({0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB}, 2);
    Tavro::MemorySettings settings;
    Tavro::FastSleeper sleeper;
    std::size_t logBytes = 0;
    long peakGrowthKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The field store keeps adding AIDs from log to log; each run starts afresh.
        defs.EMVFields = clsEMVFields();
        clsJavaCard card(*reader, false);
        card.Interpretations = &defs;
        card.m_Settings = &settings;
        card.m_Sleeper = &sleeper;
        card.UseRecordedTransaction(recorded);
        ResetPeak();
        const long before = StatusKb("VmRSS");
        state.ResumeTiming();
        if (card.PrepareLog()) state.SkipWithError(card.ErrorMessage.c_str());
        state.PauseTiming();
        peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM") - before);
        state.ResumeTiming();
        logBytes = card.m_Log.Text().size();
        benchmark::DoNotOptimize(logBytes);
    }
    state.SetComplexityN(static_cast<int64_t>(nCommands));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nCommands));
    state.counters["commands"] = static_cast<double>(nCommands);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["peak_per_log_byte"] = static_cast<double>(peakGrowthKb) * 1024.0 / static_cast<double>(logBytes);
}
BENCHMARK(BM_PrepareLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
