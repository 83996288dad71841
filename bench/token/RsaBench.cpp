// Raw RSA as the log generation runs it for each enciphered PIN: through the
// token (session, two key objects, init, the encryption and the close) with
// the real pause between status polls, beside the modular power alone, the
// floor. A key an EMV card carries is computed at once, so the two should
// differ by the token's bookkeeping only; a poll's 100 ms pause would show.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Sleeper.h"
#include "token/RsaOperations.h"
#include "token/ZergoToken.h"

namespace {

std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t first, std::uint8_t rest) {
    std::vector<std::uint8_t> v(n, rest);
    v[0] = first;
    return v;
}

struct Operands {
    explicit Operands(std::size_t n)
        : modulus(Filled(n, 0xC9, 0x5B)), exponent(Filled(n, 0x8E, 0xA7)), data(Filled(n, 0x7F, 0x24)), out(n) {}
    std::vector<std::uint8_t> modulus;
    std::vector<std::uint8_t> exponent;  // a full-length private exponent
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> out;
};

void BM_RsaThroughToken(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Operands o(n);
    for (auto _ : state) {
        TavroServer::RSA(o.modulus.data(), o.exponent.data(), o.exponent.data(), o.data.data(),
                         static_cast<std::uint16_t>(n), o.out.data(), Tavro::DefaultSleeper());
        benchmark::DoNotOptimize(o.out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["modulus_bytes"] = static_cast<double>(n);
}
// Up to the longest key computed at once; a longer one goes to the worker
// and its caller polls every 100 ms, which this benchmark would time instead.
BENCHMARK(BM_RsaThroughToken)->Arg(64)->Arg(128)->Arg(248)->Unit(benchmark::kMicrosecond);

void BM_ModularPowerAlone(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Operands o(n);
    for (auto _ : state) benchmark::DoNotOptimize(Zergo::ModularPower(o.data, o.exponent, o.modulus, n));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["modulus_bytes"] = static_cast<double>(n);
}
BENCHMARK(BM_ModularPowerAlone)->Arg(64)->Arg(128)->Arg(248)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
