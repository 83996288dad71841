// APDUs a download of each sample puts on the wire, through the tool's own
// script and card classes and the virtual reader, against the fewest the card's
// command set allows for the same test file, keys and templates.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ProtocolBenchmarks.h"
#include "ProtocolRun.h"
#include "devices/SimulatorCard.h"

namespace TavroBench {

namespace {

// The fewest commands that put this card's test file, keys, card data, name
// and templates on it: the version read, each area in 192-byte blocks, the
// record initialisation, one write per key, the Internal Authenticate offsets,
// the card data and its close, the name, and the two template halves.
std::size_t DownloadMinimum(const TavroDevices::CardState& s) {
    const std::size_t keys = (s.publicKey.empty() ? 0 : 1) + (s.privateKey.empty() ? 0 : 1);
    return 1 + Blocks(s.inputWritten, 192) + Blocks(s.outputWritten, 192) + 1 + keys + 1 + 2 + 1 + 2;
}

void DownloadApdus(benchmark::State& state, const std::string& file, TavroDevices::Protocol protocol,
                   TavroServer::clsInterpretationDefs* defs) {
    const TavroDevices::CardState fresh = FreshCard(protocol, "07.05");
    std::size_t apdus = 0, blocks = 0, selects = 0, getResponses = 0;
    TavroDevices::CardState after;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        TavroDevices::SimulatorCard card(fresh);
        CountingCard counter(card.ReaderSide());
        const std::string error = DownloadSample(counter, file, *defs);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        apdus = counter.Commands().size();
        blocks = counter.Count(0xD0, {0x32, 0x34, 0x52, 0x54, 0x62, 0x64});
        selects = counter.Count(0xF0, {0xA4});
        getResponses = counter.Count(0x00, {0xC0});
        after = card.State();
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * apdus));
    state.counters["script_bytes"] = static_cast<double>(std::filesystem::file_size(SamplePath(file)));
    state.counters["area_bytes"] = static_cast<double>(after.inputWritten + after.outputWritten);
    state.counters["apdus"] = static_cast<double>(apdus);
    state.counters["min_apdus"] = static_cast<double>(DownloadMinimum(after));
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["min_blocks"] =
        static_cast<double>(Blocks(after.inputWritten, 192) + Blocks(after.outputWritten, 192));
    state.counters["selects"] = static_cast<double>(selects);
    state.counters["get_resp"] = static_cast<double>(getResponses);
    state.counters["cpu_us_per_apdu"] = apdus ? cpu * 1e6 / (iterations * static_cast<double>(apdus)) : 0;
}

}  // namespace

void RegisterDownloadBenchmarks(TavroServer::clsInterpretationDefs& defs) {
    for (const auto& file : SampleScripts()) {
        for (auto protocol : {TavroDevices::Protocol::T1, TavroDevices::Protocol::T0}) {
            const std::string name = "Download/" + std::filesystem::path(file).stem().string() +
                                     (protocol == TavroDevices::Protocol::T1 ? "/T1" : "/T0");
            benchmark::RegisterBenchmark(name.c_str(), DownloadApdus, file, protocol, &defs)
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace TavroBench
