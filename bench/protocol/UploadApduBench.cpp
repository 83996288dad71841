// APDUs an upload of each sample's transaction puts on the wire, through the
// tool's own script and card classes and the virtual reader, against the fewest
// the card's command set allows for the same record and test file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ProtocolBenchmarks.h"
#include "ProtocolRun.h"
#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "devices/VirtualCardFactory.h"
#include "script/clsTermScript.h"

namespace TavroBench {

namespace {

// Records that do not change while the card is in the reader: one read of
// each is enough, however often the record walk asks for it.
constexpr std::initializer_list<uint8_t> kRecordReads = {0x16, 0x18, 0x22, 0x24};

struct UploadCount {
    std::size_t apdus = 0, recordBlocks = 0, areaBlocks = 0, recordReads = 0, distinctRecordReads = 0;
    std::size_t versionReads = 0;
};

// The fewest commands that fetch this card's name, record and test file: the
// version read, the name, the record lengths, the record in 128-byte blocks,
// each record the walk needs once, both areas as written in 128-byte blocks,
// and the outcome area.
std::size_t UploadMinimum(const TavroDevices::CardState& s, const UploadCount& c) {
    return 1 + 1 + 1 + Blocks(s.commandRecord.size(), 128) + c.distinctRecordReads + Blocks(s.inputWritten, 128) +
           Blocks(s.outputWritten, 128) + 1;
}

// A card as it comes back from the terminal after the sample's transaction.
std::string CardAfterTransaction(const std::string& file, TavroDevices::Protocol protocol,
                                 TavroServer::clsInterpretationDefs& defs, TavroDevices::CardState& out) {
    TavroDevices::SimulatorCard card(FreshCard(protocol, "07.05"));
    if (auto error = DownloadSample(card.ReaderSide(), file, defs); !error.empty()) return error;
    card.MoveTo(TavroDevices::CardPlace::Terminal);
    const auto result = TavroDevices::SimulatedTerminal(card.TerminalSide())
                            .Run(TavroDevices::ExpectedCommands(TavroDevices::ReadScriptFile(SamplePath(file))));
    if (!result.completed) return file + ": the simulated transaction did not complete: " + result.error;
    card.MoveTo(TavroDevices::CardPlace::Reader);
    out = card.State();
    return {};
}

// The card log file goes to a data root of the run's own.
class BenchDataRoot {
public:
    BenchDataRoot()
        : m_Dir(std::filesystem::temp_directory_path() / ("tavro-bench-protocol-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_Dir);
        ::setenv("KESTRIX50_HOME", m_Dir.c_str(), 1);
        m_Settings->Set("DataRoot", m_Dir.string());
    }
    ~BenchDataRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    std::shared_ptr<Tavro::MemorySettings> Settings() const { return m_Settings; }

private:
    std::filesystem::path m_Dir;
    std::shared_ptr<Tavro::MemorySettings> m_Settings = std::make_shared<Tavro::MemorySettings>();
};

void UploadApdus(benchmark::State& state, const std::string& file, TavroDevices::Protocol protocol,
                 TavroServer::clsInterpretationDefs* defs) {
    TavroDevices::CardState returned;
    if (auto error = CardAfterTransaction(file, protocol, *defs, returned); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    BenchDataRoot dataRoot;
    Tavro::FastSleeper sleeper;
    const TavroServer::TermScriptContext context{dataRoot.Settings(), &sleeper};
    UploadCount count;
    std::size_t logBytes = 0;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        TavroDevices::SimulatorCard card(returned);
        CountingCard counter(card.ReaderSide());
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(counter));
        if (reader.EstablishContext(0) != 0 || reader.Connect("Kestrix Virtual Reader 0", 2) != 0) {
            state.SkipWithError("the virtual reader did not connect");
            return;
        }
        TavroServer::clsTermScript upload(reader, false, context);
        upload.Interpretations = defs;
        if (!upload.UploadLogFromICC(false)) {
            state.SkipWithError((file + ": " + upload.ErrorText()).c_str());
            return;
        }
        logBytes = upload.GetLog("").size();
        count.apdus = counter.Commands().size();
        count.recordBlocks = counter.Count(0xD0, {0x10, 0x58});
        count.areaBlocks = counter.Count(0xD0, {0x20, 0x30});
        count.recordReads = counter.Count(0xD0, kRecordReads);
        count.distinctRecordReads = counter.Distinct(0xD0, kRecordReads);
        count.versionReads = counter.Count(0xD0, {0x50});
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count.apdus));
    state.counters["record_bytes"] = static_cast<double>(returned.commandRecord.size());
    state.counters["area_bytes"] = static_cast<double>(returned.inputWritten + returned.outputWritten);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["apdus"] = static_cast<double>(count.apdus);
    state.counters["min_apdus"] = static_cast<double>(UploadMinimum(returned, count));
    state.counters["rec_blocks"] = static_cast<double>(count.recordBlocks);
    state.counters["min_rec_blocks"] = static_cast<double>(Blocks(returned.commandRecord.size(), 128));
    state.counters["area_blocks"] = static_cast<double>(count.areaBlocks);
    state.counters["min_area_blocks"] =
        static_cast<double>(Blocks(returned.inputWritten, 128) + Blocks(returned.outputWritten, 128));
    state.counters["rec_reads"] = static_cast<double>(count.recordReads);
    state.counters["min_rec_reads"] = static_cast<double>(count.distinctRecordReads);
    state.counters["version_reads"] = static_cast<double>(count.versionReads);
    state.counters["cpu_us_per_apdu"] = count.apdus ? cpu * 1e6 / (iterations * static_cast<double>(count.apdus)) : 0;
}

}  // namespace

void RegisterUploadBenchmarks(TavroServer::clsInterpretationDefs& defs) {
    for (const auto& file : SampleScripts()) {
        for (auto protocol : {TavroDevices::Protocol::T1, TavroDevices::Protocol::T0}) {
            const std::string name = "Upload/" + std::filesystem::path(file).stem().string() +
                                     (protocol == TavroDevices::Protocol::T1 ? "/T1" : "/T0");
            benchmark::RegisterBenchmark(name.c_str(), UploadApdus, file, protocol, &defs)
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace TavroBench
