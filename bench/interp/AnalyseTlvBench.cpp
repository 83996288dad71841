// TLV analysis of every response of the EMV trace fixtures with the starter
// dictionary of the interpretation tests; reports responses per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "tests/interp/TraceFixture.h"

namespace {

std::vector<InterpTest::TraceExchange> AllResponses() {
    std::vector<InterpTest::TraceExchange> all;
    for (const char* name : {"devnied-emv-nfc-paycard.txt", "emv-utils-tests.txt"}) {
        auto part = InterpTest::ReadTrace(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + name);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void BM_AnalyseTLV(benchmark::State& state, const std::string& defsDir) {
    const auto responses = AllResponses();
    TavroServer::clsInterpretationDefs defs(defsDir);
    TavroServer::ReadDefinitionFiles(defs, TavroServer::DefaultDefinitionPaths(defsDir + "/"));
    std::size_t digits = 0;
    for (const auto& r : responses) digits += r.data.size();
    for (auto _ : state) {
        for (const auto& r : responses) {
            defs.csLastCommandData = r.previousCommand;
            benchmark::DoNotOptimize(defs.AnalyseTLV(r.data, r.command, ""));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * responses.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * digits / 2));
    state.counters["responses"] = static_cast<double>(responses.size());
}

BENCHMARK_CAPTURE(BM_AnalyseTLV, starter_dictionary, std::string(TAVRO_SOURCE_DIR) + "/tests/interp/data");
BENCHMARK_CAPTURE(BM_AnalyseTLV, default_dictionary, std::string(TAVRO_DEFAULT_DEFS_DIR));

}  // namespace

BENCHMARK_MAIN();
