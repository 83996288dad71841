// Test file encoding of the largest script the card's areas take: 14 input
// and 14 output commands whose answers fill the 1024- and 2048-byte areas,
// each with a comment line, with the block commands that write the areas.
#include <benchmark/benchmark.h>

#include <string>

#include "interp/clsInterpretationDefs.h"
#include "simcard/CardCommandText.h"
#include "simcard/DownloadPlan.h"
#include "simcard/TestFileEncoder.h"

namespace {

using namespace TavroServer;

std::string Repeat(const std::string& byte, std::size_t n) {
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) s += byte;
    return s;
}

std::string LargestScript() {
    std::string script = "***** Kestrix Terminal Test Script\n* TVR TEMPLATE - BIT 1/8=0;\n* NO PDOL\n";
    script += "* Unique DEA Key - Authentication 0123456789ABCDEFFEDCBA9876543210\n* AIP - 5800\n";
    // 14 input entries of 8 bytes (112); records of 64 bytes fill 896 = 1024 - 128.
    for (unsigned i = 0; i < 14; ++i) {
        script += "* VERIFY " + std::to_string(i) + "\n";
        script += std::string(kExpectLinePrefix) + " 002000" + HexByte(0x80 + i) + "00\n";
        script += Repeat("5A", 61) + "9000\n";
    }
    // 14 output entries (98 bytes); records of 137 bytes fill 1918 of 1920.
    for (unsigned i = 0; i < 14; ++i) {
        script += "* READ RECORD " + std::to_string(i + 1) + "\n";
        script += std::string(kExpectLinePrefix) + " 00B2" + HexByte(i + 1) + "0C00\n";
        script += "70" + HexByte(132) + Repeat("A5", 132) + "9000\n";
    }
    return script + "*** End of Terminal Test Script ***\n";
}

clsInterpretationDefs& Definitions() {
    static clsInterpretationDefs defs = [] {
        clsInterpretationDefs d(TAVRO_DEFAULT_DEFS_DIR);
        d.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
        return d;
    }();
    return defs;
}

void BM_EncodeLargestTestFile(benchmark::State& state) {
    const TextHolder script(LargestScript());
    const clsInterpretationDefs& defs = Definitions();
    const CommandKindLookup lookup = [&defs](const std::string& cla, const std::string& ins) {
        return defs.IsCommandTypeInput(cla, ins);
    };
    {
        const TestFileEncoding check = EncodeTestFile(script, "T1", lookup);
        if (check.Failed() || check.csInputResponseArea.size() != 2 * kMaxInputAreaBytes ||
            check.csOutputResponseArea.size() < 2 * (kMaxOutputAreaBytes - 2)) {
            state.SkipWithError(("the script does not fill the areas: " + check.FailureText).c_str());
            return;
        }
    }
    std::size_t areaBytes = 0;
    for (auto _ : state) {
        const TestFileEncoding e = EncodeTestFile(script, "T1", lookup);
        auto input = AreaBlockCommands("D0320000C0", e.csInputResponseArea, false);
        auto output = AreaBlockCommands("D0340000C0", e.csOutputResponseArea, true);
        benchmark::DoNotOptimize(input);
        benchmark::DoNotOptimize(output);
        areaBytes = (e.csInputResponseArea.size() + e.csOutputResponseArea.size()) / 2;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.Text().size()));
    state.counters["script_bytes"] = static_cast<double>(script.Text().size());
    state.counters["area_bytes"] = static_cast<double>(areaBytes);
}
BENCHMARK(BM_EncodeLargestTestFile)->Unit(benchmark::kMicrosecond);

void BM_PlanLargestDownload(benchmark::State& state) {
    const std::string text = LargestScript();
    const clsInterpretationDefs& defs = Definitions();
    const CommandKindLookup lookup = [&defs](const std::string& cla, const std::string& ins) {
        return defs.IsCommandTypeInput(cla, ins);
    };
    for (auto _ : state) {
        // From the script text as a card action receives it, lines indexed afresh.
        const DownloadPlan plan = PlanDownload(TextHolder(text), "T1", lookup, "07.05");
        benchmark::DoNotOptimize(plan);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["script_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PlanLargestDownload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
