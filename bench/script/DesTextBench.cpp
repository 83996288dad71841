// DES text form of a large log: the host receives whole logs enciphered under
// the log key, and the card log file is written the same way.
#include <benchmark/benchmark.h>

#include <string>

#include "script/NorvaneCrypto.h"

namespace {

constexpr const char* kKey = "0123456789ABCDEF";

std::string LogLikeText(std::size_t size) {
    const std::string line = "C-APDU: 80AE8000 1D 0000000010000000000000000826000000000009781712240012345678 00\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size) text += line;
    text.resize(size);
    return text;
}

void BM_EncryptText(benchmark::State& state) {
    const std::string text = LogLikeText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TavroServer::NorvaneCrypto::EncryptText(text, kKey));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["text_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EncryptText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_DecryptText(benchmark::State& state) {
    const std::string cipher =
        TavroServer::NorvaneCrypto::EncryptText(LogLikeText(static_cast<std::size_t>(state.range(0))), kKey);
    for (auto _ : state) benchmark::DoNotOptimize(TavroServer::NorvaneCrypto::DecryptText(cipher, kKey));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["text_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DecryptText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
