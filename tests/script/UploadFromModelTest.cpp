// A whole test through clsTermScript with the simulator-card model: a sample
// script downloaded, a simulated terminal's transaction, the log test and the
// upload, with the card log file compared with what the terminal sent.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cardlib/CMiscFx.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"
#include "script/clsTermScript.h"

namespace {

namespace fs = std::filesystem;
using namespace TavroDevices;
using Norvane::MiscFxClasses::CMiscFx;
using TavroServer::clsTermScript;
using TavroServer::NorvaneCrypto;

class RecordingBox : public TavroServer::StatusBox {
public:
    void SetText(const std::string& text, bool) override {
        std::lock_guard lock(mutex_);
        texts.push_back(text);
    }
    std::vector<std::string> texts;

private:
    std::mutex mutex_;
};

std::string Deciphered(const std::string& cipher, const std::string& key) {
    std::string text = NorvaneCrypto::DecryptText(cipher, key);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

struct ModelCase {
    const char* script;
    const char* version;
    Protocol protocol;
};
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.script << " " << c.version << (c.protocol == Protocol::T0 ? " T0" : " T1");
}

class WholeTest : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("wt" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const char* home = std::getenv("KESTRIX50_HOME");
        if (home) savedHome_ = home;
        ::setenv("KESTRIX50_HOME", dir_.c_str(), 1);
        settings_ = std::make_shared<Tavro::MemorySettings>();

        CardState state;
        state.variant.SetVersionText(GetParam().version);
        state.variant.protocol = GetParam().protocol;
        card_ = std::make_unique<SimulatorCard>(state);
        reader_ = std::make_unique<Norvane::SmartCard::CWinScard>(
            Norvane::SmartCard::MakeVirtualBackend(card_->ReaderSide()));
        reader_->EstablishContext(0);
        ASSERT_EQ(reader_->Connect("Kestrix Virtual Reader 0", 2), 0);

        const std::string defsDir = TAVRO_DEFAULT_DEFS_DIR;
        defs_ = std::make_unique<TavroServer::clsInterpretationDefs>(defsDir);
        ASSERT_EQ(TavroServer::ReadDefinitionFiles(*defs_, TavroServer::DefaultDefinitionPaths(defsDir + "/")), 0);
        // The card takes test file names (the script's path) of at most 63
        // characters: a short copy, wherever the sources are.
        scriptPath_ = (dir_ / GetParam().script).string();
        fs::copy_file(std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/" + GetParam().script, scriptPath_);
    }
    void TearDown() override {
        if (savedHome_) ::setenv("KESTRIX50_HOME", savedHome_->c_str(), 1);
        else ::unsetenv("KESTRIX50_HOME");
        fs::remove_all(dir_);
    }

    std::unique_ptr<clsTermScript> Make() {
        auto script = std::make_unique<clsTermScript>(*reader_, false, TavroServer::TermScriptContext{settings_});
        script->Interpretations = defs_.get();
        script->csAppName = "Tavro tests";
        script->Action = action_ = std::make_shared<RecordingBox>();
        script->Result = result_ = std::make_shared<RecordingBox>();
        return script;
    }

    std::string CardLogFileText() const {
        std::ifstream in(dir_ / TavroServer::kCardLogFileName, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::optional<std::string> savedHome_;
    std::shared_ptr<Tavro::MemorySettings> settings_;
    std::unique_ptr<SimulatorCard> card_;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader_;
    std::unique_ptr<TavroServer::clsInterpretationDefs> defs_;
    std::string scriptPath_;
    std::shared_ptr<RecordingBox> action_, result_;
};

TEST_P(WholeTest, DownloadTransactionAndUploadGiveTheLogAndTheCardLogFile) {
    {
        auto dl = Make();
        ASSERT_TRUE(dl->InitialiseScript(scriptPath_, ""));
        ASSERT_TRUE(dl->DownloadToICC()) << dl->ErrorText();
        auto probe = Make();
        EXPECT_FALSE(probe->TestForCardLog()) << "no transaction yet";
    }

    card_->MoveTo(CardPlace::Terminal);
    TerminalProfile profile;
    profile.Set("date", "261224");
    profile.Set("un", "CAFEF00D");
    const TransactionResult r = SimulatedTerminal(card_->TerminalSide(), profile)
                                    .Run(ExpectedCommands(TavroServer::ReadScriptFile(scriptPath_)));
    ASSERT_TRUE(r.completed) << r.error;
    card_->MoveTo(CardPlace::Reader);
    reader_->ReConnect();

    std::string sent;
    for (const auto& e : r.exchanges) {
        const std::string command = CMiscFx::BinToHexStr(std::vector<uint8_t>(e.command.begin(), e.command.end()));
        if (command.rfind("00C0", 0) != 0) sent += command + "\n";
    }

    std::string plainLog;
    {
        auto up = Make();
        ASSERT_TRUE(up->TestForCardLog());
        ASSERT_TRUE(up->UploadLogFromICC(false)) << up->ErrorText();
        EXPECT_EQ(up->Status(), 0);
        EXPECT_EQ(up->UploadTestFilename, scriptPath_);
        EXPECT_EQ(action_->texts.back(), "Uploading " + fs::path(scriptPath_).stem().string() + ".log");
        EXPECT_EQ(result_->texts,
                  (std::vector<std::string>{"Read Test File Name OK", "Read Card Log Data OK", "Read Test File Data OK",
                                            "Read Test Outcome OK", "Preparing Log", "Log Generated"}));
        EXPECT_EQ(Deciphered(CardLogFileText(), TavroServer::kDefaultCardLogFileKey), sent);
        plainLog = up->GetLog("");
        EXPECT_FALSE(plainLog.empty());
        EXPECT_NE(plainLog.find(fs::path(scriptPath_).filename().string()), std::string::npos)
            << "the log names its test file";
    }
    {
        // The record stays on the card: a second upload gives the same log,
        // enciphered under a log key this time.
        const std::string key = "4B45535452495835";
        auto up = Make();
        ASSERT_TRUE(up->UploadLogFromICC(false)) << up->ErrorText();
        const std::string cipher = up->GetLog(key);
        EXPECT_EQ(cipher.size() % 16, 0u);
        EXPECT_EQ(Deciphered(cipher, key), plainLog);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, WholeTest,
                         ::testing::Values(ModelCase{"sample1-pse-dda-online.txt", "07.05", Protocol::T1},
                                           ModelCase{"sample1-pse-dda-online.txt", "07.09", Protocol::T0},
                                           ModelCase{"sample3-options-offline-decline.txt", "07.02", Protocol::T1}));

}  // namespace
