// One card exchange at the level of SendICC (the version read, D0 50: 5 bytes
// out, 4 bytes and the status word back): what it costs our process over the
// in-process virtual reader, and how long the same exchange takes through a
// real pcscd with the vpcd driver and the model behind the vpcd bridge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ProtocolRun.h"
#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "devices/SimulatorCard.h"
#include "simcard/clsJavaCard.h"
#ifdef TAVRO_BENCH_PCSCD
#include "devices/VpcdBridge.h"
#include "support/PrivatePcscd.h"
#endif

namespace TavroBench {

namespace {

void ReportExchangeSize(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["command_bytes"] = 5;
    state.counters["reply_bytes"] = 6;
}

// Process CPU time, not wall time: the model answers in the same process, so
// this is the tool's and the model's own work per exchange.
void BM_VirtualReaderExchange(benchmark::State& state) {
    TavroDevices::SimulatorCard card(FreshCard(TavroDevices::Protocol::T1, "07.05"));
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(card.ReaderSide()));
    if (reader.EstablishContext(0) != 0 || reader.Connect("Kestrix Virtual Reader 0", 2) != 0) {
        state.SkipWithError("the virtual reader did not connect");
        return;
    }
    TavroServer::clsJavaCard javaCard(reader, false);
    for (auto _ : state) {
        if (javaCard.JavaReadVersion()) {
            state.SkipWithError(("version read failed: " + javaCard.ErrorMessage).c_str());
            break;
        }
    }
    ReportExchangeSize(state);
    // What the card answered, as a check that every iteration was one exchange.
    state.counters["card_exchanges"] =
        state.iterations() ? static_cast<double>(card.ExchangeCount()) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_VirtualReaderExchange)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

#ifdef TAVRO_BENCH_PCSCD
double Percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
    return sorted[std::min(at, sorted.size() - 1)];
}

// Wall time of each exchange, client library to pcscd to vpcd to the bridge
// and back; p50 and p99 over the run. The process CPU time per exchange is
// ours (client library and bridge thread), not pcscd's.
void BM_PcscdRoundTrip(benchmark::State& state) {
    std::unique_ptr<TavroTest::PrivatePcscd> pcscd;
    try {
        pcscd = std::make_unique<TavroTest::PrivatePcscd>();
    } catch (const std::exception& e) {
        state.SkipWithError(
            (std::string("pcscd with the vpcd driver is not available, round trip skipped: ") + e.what()).c_str());
        return;
    }
    TavroDevices::SimulatorCard card(FreshCard(TavroDevices::Protocol::T1, "07.05"));
    TavroDevices::VpcdBridge bridge(card.ReaderSide(), pcscd->VpcdPort());
    bridge.Start();
    const std::string readerName = TavroTest::PrivatePcscd::ReaderName(0);
    std::vector<double> micros;
    {
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakePcscBackend());
        if (!pcscd->WaitForCard(readerName, true) || reader.EstablishContext(0) != 0 ||
            reader.Connect(readerName, 2) != 0) {
            state.SkipWithError(("no card in the private pcscd's reader: " + pcscd->Log()).c_str());
            return;
        }
        TavroServer::clsJavaCard javaCard(reader, false);
        micros.reserve(static_cast<std::size_t>(state.max_iterations));
        const double cpuStart = ProcessCpuSeconds();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const bool failed = javaCard.JavaReadVersion();
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (failed) {
                state.SkipWithError(("version read through pcscd failed: " + javaCard.ErrorMessage).c_str());
                break;
            }
        }
        const double cpu = ProcessCpuSeconds() - cpuStart;
        state.counters["our_cpu_us"] = micros.empty() ? 0 : cpu * 1e6 / static_cast<double>(micros.size());
        reader.DisConnect();
        reader.ReleaseContext();
    }
    bridge.Stop();
    ReportExchangeSize(state);
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
// A fixed count, so that the function (and pcscd) runs once.
BENCHMARK(BM_PcscdRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

}  // namespace TavroBench
