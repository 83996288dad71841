// Raw RSA through the token as the log generation runs it for each enciphered
// PIN: session, two key objects, init, a parallel encryption on the token's
// worker thread and the status polls, without the polls' 100 ms pauses.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Sleeper.h"
#include "token/RsaOperations.h"

namespace {

std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t first, std::uint8_t rest) {
    std::vector<std::uint8_t> v(n, rest);
    v[0] = first;
    return v;
}

void BM_RsaWithoutPollingSleep(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto modulus = Filled(n, 0xC9, 0x5B);
    const auto exponent = Filled(n, 0x8E, 0xA7);  // a full-length private exponent
    const auto data = Filled(n, 0x7F, 0x24);
    std::vector<std::uint8_t> out(n);
    Tavro::FastSleeper sleeper;
    for (auto _ : state) {
        TavroServer::RSA(modulus.data(), exponent.data(), exponent.data(), data.data(),
                         static_cast<std::uint16_t>(n), out.data(), sleeper);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["modulus_bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_RsaWithoutPollingSleep)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
