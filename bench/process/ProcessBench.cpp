// Whole tavro processes, each timed beside its floor in the same iteration,
// so that the machine's load weighs on both alike:
//   Startup        tavro tlv HEX             against a C "hello"
//   TlvBatch       tavro tlv FILE of 10 000  against tavro tlv HEX (one response)
//   Hostlog        tavro hostlog FILE        against wc -l FILE (100 MB unless
//                                            TAVRO_PROCESS_HOSTLOG_MB says otherwise)
//   InterpretPin   tavro interpret of the enciphered-PIN sample against the plain one
// Counters: subject_ms and floor_ms (means), ratio (of the sums), ratio_min and
// ratio_max (over the iterations: the noise), and the subject's max RSS.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "samples/hostlogs/generator/HostLogGenerator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Io {
    std::string in = "/dev/null";
    std::string out = "/dev/null";
};

struct Outcome {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

Outcome Spawn(const std::vector<std::string>& words, const Io& io) {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, io.in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, io.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return outcome;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.maxRssKb = usage.ru_maxrss;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// A folder of the run's own for the data root, the settings and the inputs.
class Workspace {
public:
    Workspace() : m_Dir(fs::temp_directory_path() / ("tavro-process-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(m_Dir / "config");
        ::setenv("KESTRIX50_HOME", (m_Dir / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_Dir / "config").c_str(), 1);
        ::setenv("TAVRO_DEFAULT_DEFS", TAVRO_DEFAULT_DEFS_DIR, 1);
        ::setenv("TAVRO_READER_BACKEND", "virtual", 1);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }
    fs::path Path(const std::string& name) const { return m_Dir / name; }

private:
    fs::path m_Dir;
};

Workspace& Space() {
    static Workspace space;
    return space;
}

// Subject and floor one after the other in every iteration.
void Paired(benchmark::State& state, const std::vector<std::string>& subject, const Io& subjectIo,
            const std::vector<std::string>& floor, const Io& floorIo, double inputBytes = 0) {
    TavroBench::PairedRatio ratio;
    long maxRss = 0;
    for (auto _ : state) {
        const Outcome f = Spawn(floor, floorIo);
        const Outcome s = Spawn(subject, subjectIo);
        if (f.status != 0 || s.status != 0) {
            state.SkipWithError(("failed: " + Joined(f.status != 0 ? floor : subject)).c_str());
            return;
        }
        state.SetIterationTime(s.seconds);
        ratio.Add(s.seconds, f.seconds);
        maxRss = std::max(maxRss, s.maxRssKb);
    }
    state.counters["subject_ms"] = ratio.SubjectMeanMs(state);
    state.counters["floor_ms"] = ratio.FloorMeanMs(state);
    ratio.WriteTo(state);
    state.counters["max_rss_MB"] = static_cast<double>(maxRss) / 1024.0;
    if (inputBytes > 0) {
        state.counters["input_MB"] = inputBytes / 1e6;
        state.counters["rss_per_input"] = static_cast<double>(maxRss) * 1024.0 / inputBytes;
    }
}

const std::string kTavro = TAVRO_EXECUTABLE;

void BM_StartupTlvAgainstCHello(benchmark::State& state) {
    Space();
    Paired(state, {kTavro, "tlv", "9F3602001A"}, {}, {C_HELLO_EXECUTABLE}, {});
}
BENCHMARK(BM_StartupTlvAgainstCHello)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (const char* name : {"devnied-emv-nfc-paycard.txt", "emv-utils-tests.txt"}) {
        std::ifstream in(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + name);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

// The real traces' lines over and over until 10 000 responses.
std::string BatchOf(std::size_t responses) {
    const auto lines = TraceLines();
    std::string text;
    std::size_t count = 0;
    while (count < responses) {
        for (const auto& line : lines) {
            if (line.starts_with("R:") && ++count > responses) break;
            text += line + "\n";
        }
    }
    return text;
}

void BM_TlvBatch10000AgainstOne(benchmark::State& state) {
    const fs::path batch = Space().Path("responses.txt");
    std::ofstream(batch) << BatchOf(10000);
    Paired(state, {kTavro, "tlv", batch.string()}, {}, {kTavro, "tlv", "9F3602001A"}, {});
    state.counters["responses"] = 10000;
}
BENCHMARK(BM_TlvBatch10000AgainstOne)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

long HostlogMegabytes() {
    const char* text = std::getenv("TAVRO_PROCESS_HOSTLOG_MB");
    const long mb = text && *text ? std::atol(text) : 100;
    return mb > 0 ? mb : 100;
}

void BM_HostlogAgainstWc(benchmark::State& state) {
    const fs::path log = Space().Path("host.html");
    if (!fs::exists(log))
        HostLogSamples::WriteHostLogFile(log.string(), static_cast<std::uint64_t>(HostlogMegabytes()) * 1000000, 1);
    const double bytes = static_cast<double>(fs::file_size(log));
    Paired(state, {kTavro, "hostlog", log.string()}, {}, {"wc", "-l", log.string()}, {}, bytes);
}
BENCHMARK(BM_HostlogAgainstWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The record of a sample's transaction: the commands its script expects, but
// the GET RESPONSEs, which a card does not record.
std::string RecordOf(const std::string& script) {
    std::ifstream in(script, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string prefix = "* > EXPECT TERMINAL COMMAND DATA > ";
    std::string record;
    for (std::size_t pos = 0; (pos = text.find(prefix, pos)) != std::string::npos;) {
        pos += prefix.size();
        const std::string command = text.substr(pos, text.find_first_of("\r\n", pos) - pos);
        if (!command.starts_with("00C0")) record += command + "\n";
    }
    return record;
}

std::vector<std::string> Interpret(const std::string& sample) {
    const std::string script = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/" + sample + ".txt";
    const fs::path record = Space().Path(sample + ".record.txt");
    std::ofstream(record) << RecordOf(script);
    return {kTavro, "interpret", "--script", script, "--record", record.string()};
}

void BM_InterpretPinAgainstPlain(benchmark::State& state) {
    Paired(state, Interpret("sample2-t0-enciphered-pin"), {}, Interpret("sample1-pse-dda-online"), {});
}
BENCHMARK(BM_InterpretPinAgainstPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
