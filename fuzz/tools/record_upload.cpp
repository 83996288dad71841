// Seeds for the upload and log targets: a sample script downloaded into the
// simulator-card model, a transaction by the simulated terminal, then the
// upload's reads with every reply of the card written down, one a line, in the
// form fuzz_read_card takes; and the card record the upload read, in the form
// fuzz_prepare_log takes.
//
// Usage: record_upload SCRIPT VERSION T0|T1 READ_CARD_SEED PREPARE_LOG_SEED
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardlib/CMiscFx.h"
#include "cardlib/CWinScard.h"
#include "cardlib/CardDevice.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "script/clsTermScript.h"
#include "simcard/clsJavaCard.h"

namespace {

using Norvane::MiscFxClasses::CMiscFx;

// The model's reader side, with the replies written down while recording.
class RecordingCard : public Norvane::SmartCard::CardDevice {
public:
    explicit RecordingCard(Norvane::SmartCard::CardDevice& inner) : inner_(inner) {}
    bool IsPresent() override { return inner_.IsPresent(); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override { return inner_.PowerOn(); }
    void PowerOff() override { inner_.PowerOff(); }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        auto reply = inner_.Exchange(command);
        if (recording && reply) replies.push_back(CMiscFx::BinToHexStr(*reply));
        return reply;
    }
    bool recording = false;
    std::vector<std::string> replies;

private:
    Norvane::SmartCard::CardDevice& inner_;
};

int Fail(const std::string& what) {
    std::cerr << "record_upload: " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return Fail("usage: record_upload SCRIPT VERSION T0|T1 READ_CARD_SEED PREPARE_LOG_SEED");
    const std::string scriptPath = argv[1], version = argv[2], protocolText = argv[3];
    const bool bT0 = protocolText == "T0";

    TavroDevices::CardState fresh;
    fresh.variant.SetVersionText(version);
    fresh.variant.protocol = bT0 ? TavroDevices::Protocol::T0 : TavroDevices::Protocol::T1;
    TavroDevices::SimulatorCard model(fresh);
    RecordingCard recorder(model.ReaderSide());
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(recorder));
    reader.EstablishContext(0);
    if (reader.Connect("Kestrix Virtual Reader 0", 2) != 0) return Fail("no virtual reader");

    const std::string defsDir = std::string(TAVRO_DEFAULT_DEFS_DIR) + "/";
    TavroServer::clsInterpretationDefs defs{std::filesystem::path(TAVRO_DEFAULT_DEFS_DIR)};
    if (TavroServer::ReadDefinitionFiles(defs, TavroServer::DefaultDefinitionPaths(defsDir)) != 0)
        return Fail("default definition files do not read");

    std::string plaintext;
    const std::string name = std::filesystem::path(scriptPath).filename().string();
    {
        TavroServer::clsTermScript script(reader, false);
        script.Interpretations = &defs;
        if (!script.InitialiseScript(scriptPath, "")) return Fail("load: " + script.ErrorText());
        script.ScriptFilename = name;
        if (!script.DownloadToICC()) return Fail("download: " + script.ErrorText());
        plaintext = script.m_plaintextScript;
    }

    model.MoveTo(TavroDevices::CardPlace::Terminal);
    TavroDevices::TerminalProfile profile;
    profile.Set("date", "261224");
    profile.Set("un", "CAFEF00D");
    const TavroDevices::TransactionResult r =
        TavroDevices::SimulatedTerminal(model.TerminalSide(), profile).Run(TavroDevices::ExpectedCommands(plaintext));
    if (!r.completed) return Fail("transaction: " + r.error);
    model.MoveTo(TavroDevices::CardPlace::Reader);
    reader.ReConnect();

    Tavro::MemorySettings settings;
    Tavro::FastSleeper sleeper;
    TavroServer::clsJavaCard up(reader, false);
    up.Interpretations = &defs;
    up.m_Settings = &settings;
    up.m_Sleeper = &sleeper;
    up.bNewLogging = !(version.rfind("07", 0) == 0 && version.size() > 4 && version[4] == '9');
    recorder.recording = true;
    for (auto step :
         {&TavroServer::clsJavaCard::JavaReadTestFileName, &TavroServer::clsJavaCard::JavaReadCardLogData,
          &TavroServer::clsJavaCard::JavaReadTestFileData, &TavroServer::clsJavaCard::JavaReadTestOutcome}) {
        if ((up.*step)()) return Fail("upload: " + up.ErrorMessage);
    }
    recorder.recording = false;

    std::ofstream replies(argv[4], std::ios::binary);
    replies << (bT0 ? "T0" : "T1") << (up.bNewLogging ? " NEW" : "") << "\n";
    for (const std::string& reply : recorder.replies) replies << reply << "\n";

    // The log seed: its header line, the script, the record, the logged
    // Generate AC responses.
    std::ofstream log(argv[5], std::ios::binary);
    log << version << (up.bNewLogging ? " NEW" : "") << (bT0 ? " T0" : "") << "\n====\n"
        << plaintext << "\n====\n"
        << up.CardLogFile.Text() << "\n====\n";
    for (int n = 1; n <= 3; ++n)
        if (!up.LoggedGACResponse(n).empty()) log << up.LoggedGACResponse(n) << "\n";
    return replies && log ? 0 : Fail("cannot write the seeds");
}
