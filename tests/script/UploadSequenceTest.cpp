// The upload half of clsTermScript against a scripted card: the layout flag
// from the version, Force and the empty record, the card log file written
// whatever the outcome, the progress and " - exiting" texts, the Vetra checks,
// and the log handed over plain or enciphered.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "cardlib/CMiscFx.h"
#include "core/Settings.h"
#include "interp/clsInterpretationDefs.h"
#include "script/NorvaneCrypto.h"
#include "script/clsTermScript.h"
#include "simcard/CardCommandText.h"
#include "support/ScriptedCard.h"

namespace {

namespace fs = std::filesystem;
using Norvane::MiscFxClasses::CMiscFx;
using TavroServer::clsTermScript;
using TavroServer::HexByte;
using TavroServer::HexWord;
using TavroServer::NorvaneCrypto;
using TavroServer::ScriptError;
using TavroTest::ScriptedCard;

constexpr int32_t kFreeFormat = 65530;

class RecordingBox : public TavroServer::StatusBox {
public:
    void SetText(const std::string& text, bool) override {
        std::lock_guard lock(mutex_);
        texts.push_back(text);
    }
    std::string Last() const {
        std::lock_guard lock(mutex_);
        return texts.empty() ? std::string() : texts.back();
    }
    std::vector<std::string> texts;

private:
    mutable std::mutex mutex_;
};

std::string Bytes(std::size_t n, const std::string& byte) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += byte;
    return s;
}

std::string VersionReply(const std::string& text) {  // "07.05" -> 30 37 30 35
    return CMiscFx::ConvertAscStrToHexStr(text.substr(0, 2) + text.substr(3, 2)) + "9000";
}

std::string NameReply(const std::string& name) {
    return CMiscFx::ConvertAscStrToHexStr(name) + Bytes(64 - name.size(), "00") + "9000";
}

std::string Entry(const std::string& hex) { return HexByte(static_cast<unsigned>(hex.size() / 2)) + hex; }

class UploadSequence : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("up" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The data root of the environment wins over the setting; this test's own.
        const char* home = std::getenv("KESTRIX50_HOME");
        if (home) savedHome_ = home;
        ::setenv("KESTRIX50_HOME", dir_.c_str(), 1);
        defs_.ReadCommandDef(std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/data/Command.def");
        settings_ = std::make_shared<Tavro::MemorySettings>();
    }
    void TearDown() override {
        if (savedHome_) ::setenv("KESTRIX50_HOME", savedHome_->c_str(), 1);
        else ::unsetenv("KESTRIX50_HOME");
        fs::remove_all(dir_);
    }

    std::unique_ptr<clsTermScript> Make(bool vetra = false) {
        auto made = TavroTest::MakeScriptedReader(ScriptedCard::kT1);
        card_ = made.card;
        reader_ = std::move(made.reader);
        auto script = std::make_unique<clsTermScript>(*reader_, vetra, TavroServer::TermScriptContext{settings_});
        script->Interpretations = &defs_;
        script->ScriptFilename = "C:\\Scripts\\Download.txt";
        script->Action = action_ = std::make_shared<RecordingBox>();
        script->Result = result_ = std::make_shared<RecordingBox>();
        return script;
    }

    // Version, name, and the record up to the Generate AC reads after the walk.
    void CardWithRecord(const std::string& version, const std::string& record,
                        const std::string& name = "VISA T1.txt") {
        card_->Expect("D050000004", VersionReply(version));
        card_->Expect("D040000040", NameReply(name));
        card_->Expect("D050000004", VersionReply(version));
        const std::size_t L = record.size() / 2;
        card_->Expect("D012000006", HexWord(static_cast<unsigned>(L)) +
                                        "00000000"
                                        "9000");
        if (L == 0) return;
        const std::string padded = record + Bytes(128 * (L / 128 + 1) - L, "00");
        for (std::size_t b = 0; b <= L / 128; ++b)
            card_->Expect("D01000" + HexByte(static_cast<unsigned>(b)) + "80", padded.substr(256 * b, 256) + "9000");
        card_->Expect("D016000000", "9000");
        card_->Expect("D016000000", "9000");
    }

    fs::path CardLogFile() const { return dir_ / TavroServer::kCardLogFileName; }

    // The card log file deciphered (without the fill of its last block).
    std::string CardLogText(const std::string& key = TavroServer::kDefaultCardLogFileKey) const {
        std::ifstream in(CardLogFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = NorvaneCrypto::DecryptText(s.str(), key);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }

    fs::path dir_;
    std::optional<std::string> savedHome_;
    TavroServer::clsInterpretationDefs defs_{std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/data"};
    std::shared_ptr<Tavro::MemorySettings> settings_;
    ScriptedCard* card_ = nullptr;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader_;
    std::shared_ptr<RecordingBox> action_, result_;
};

const std::string kGac = "80AE80001D" + Bytes(29, "01");

// The card's version decides the layout the record is read in: after a
// Generate AC, the newer layout logs the card's answer, the older a command.
TEST_F(UploadSequence, TheVersionDecidesTheRecordLayout) {
    for (const auto& [version, text] : std::vector<std::pair<std::string, std::string>>{{"07.09", kGac + "\n6985\n"},
                                                                                        {"07.05", kGac + "\n"},
                                                                                        {"07.10", kGac + "\n"},
                                                                                        {"08.01", kGac + "\n"},
                                                                                        {"05.09", kGac + "\n"}}) {
        SCOPED_TRACE(version);
        auto script = Make();
        CardWithRecord(version, Entry(kGac) + Entry("6985"));
        card_->Expect("D020000080", "6A82");
        EXPECT_FALSE(script->UploadLogFromICC(false));
        EXPECT_TRUE(card_->Outstanding().empty());
        EXPECT_EQ(CardLogText(), text);
        EXPECT_EQ(script->Status(), kFreeFormat);
        EXPECT_EQ(script->ErrorText(), "D020000080 Reading input Test File data 1");
        EXPECT_EQ(result_->Last(), "D020000080 Reading input Test File data 1 - exiting");
        EXPECT_EQ(result_->texts, (std::vector<std::string>{"Read Test File Name OK", "Read Card Log Data OK",
                                                            "D020000080 Reading input Test File data 1 - exiting"}));
        EXPECT_EQ(action_->Last(), "Uploading VISA T1.log");
        EXPECT_EQ(script->UploadTestFilename, "VISA T1.txt");
    }
}

TEST_F(UploadSequence, AnEmptyRecordFailsWithoutForceAndGoesOnWithIt) {
    {
        std::ofstream(CardLogFile()) << "an earlier card log";
        auto script = Make();
        CardWithRecord("07.05", "");
        EXPECT_FALSE(script->UploadLogFromICC(false));
        EXPECT_TRUE(card_->Unexpected().empty());
        EXPECT_EQ(script->Status(), kFreeFormat);
        EXPECT_EQ(script->ErrorText(), "No Card Log available");
        EXPECT_EQ(result_->Last(), "No Card Log available - exiting");
        // Nothing was read: the earlier card log file is not replaced by nothing.
        std::ifstream in(CardLogFile());
        std::string earlier;
        std::getline(in, earlier);
        EXPECT_EQ(earlier, "an earlier card log");
    }
    {
        auto script = Make();
        CardWithRecord("07.05", "");
        card_->Expect("D020000080", "6A82");
        EXPECT_FALSE(script->UploadLogFromICC(true));
        EXPECT_TRUE(card_->Outstanding().empty());  // went on to the test file
        EXPECT_EQ(script->ErrorText(), "D020000080 Reading input Test File data 1");
        EXPECT_EQ(result_->texts.at(1), "Read Card Log Data OK");
    }
}

// The card lost while the record is read: the card log file of the last
// complete upload stays, and the record is still on the card.
TEST_F(UploadSequence, TheCardLogFileOfTheLastCompleteUploadStaysWhenTheReadFails) {
    auto complete = Make();
    CardWithRecord("07.05", Entry("00B2010C00"));
    card_->Expect("D020000080", "6A82");
    complete->UploadLogFromICC(false);
    ASSERT_EQ(CardLogText(), "00B2010C00\n");
    auto script = Make();
    card_->Expect("D050000004", VersionReply("07.05"));
    card_->Expect("D040000040", NameReply("T.txt"));
    card_->Expect("D050000004", VersionReply("07.05"));
    card_->Expect("D012000006",
                  "00C800000000"
                  "9000");  // 200 bytes, two blocks
    card_->Expect("D010000080", Entry("00B2010C00") + Entry("00B2020C00") + "9000");
    card_->Expect("D010000180", "9000");  // the rest is missing
    EXPECT_FALSE(script->UploadLogFromICC(true));
    EXPECT_EQ(CardLogText(), "00B2010C00\n");
    EXPECT_EQ(script->ErrorText().rfind("JavaReadCardLogData ", 0), 0u) << script->ErrorText();
    EXPECT_EQ(result_->Last(), script->ErrorText() + " - exiting");
}

TEST_F(UploadSequence, TheCardLogFileIsItsOwnersAloneAndReplacedWhole) {
    // An earlier file, readable by all, is replaced.
    std::ofstream(CardLogFile()) << "an earlier card log";
    fs::permissions(CardLogFile(), fs::perms::all);
    auto script = Make();
    CardWithRecord("07.05", Entry("00B2010C00"));
    card_->Expect("D020000080", "6A82");
    script->UploadLogFromICC(false);
    EXPECT_EQ(CardLogText(), "00B2010C00\n");
    EXPECT_EQ(fs::status(CardLogFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left beside it";
}

TEST_F(UploadSequence, AKeyInTheSettingsEnciphersTheCardLogFile) {
    const std::string key = "0123456789ABCDEF";
    settings_->SetSecret(TavroServer::kCardLogFileKeySetting, key);
    auto script = Make();
    CardWithRecord("07.05", Entry("00B2010C00"));
    card_->Expect("D020000080", "6A82");
    script->UploadLogFromICC(false);
    EXPECT_EQ(CardLogText(key), "00B2010C00\n");
    EXPECT_NE(CardLogText(), "00B2010C00\n");
    // The key is never shown in a text.
    for (const auto& t : result_->texts) EXPECT_EQ(t.find(key), std::string::npos);
}

TEST_F(UploadSequence, AKeySettingOfTheWrongLengthFailsTheUploadWithoutShowingIt) {
    settings_->SetSecret(TavroServer::kCardLogFileKeySetting, "0123456789");
    auto script = Make();
    CardWithRecord("07.05", Entry("00B2010C00"));
    EXPECT_FALSE(script->UploadLogFromICC(false));
    EXPECT_TRUE(card_->Outstanding().empty());
    EXPECT_FALSE(fs::exists(CardLogFile()));
    EXPECT_NE(script->ErrorText().find("CardLogFileKey"), std::string::npos) << script->ErrorText();
    EXPECT_EQ(script->ErrorText().find("0123456789"), std::string::npos);
    EXPECT_EQ(result_->Last(), script->ErrorText() + " - exiting");
}

TEST_F(UploadSequence, ARefusedNameFailsAndKeepsTheNameTheObjectHad) {
    auto script = Make();
    card_->Expect("D050000004", VersionReply("07.05"));
    card_->Expect("D040000040", "6A82");
    EXPECT_FALSE(script->UploadLogFromICC(false));
    EXPECT_EQ(script->Status(), kFreeFormat);
    EXPECT_EQ(script->ErrorText(), "");
    EXPECT_EQ(result_->Last(), " - exiting");
    EXPECT_EQ(script->UploadTestFilename, "C:\\Scripts\\Download.txt");
    EXPECT_FALSE(fs::exists(CardLogFile()));
}

TEST_F(UploadSequence, AnUnreadableVersionLeavesTheOlderLayoutAndGoesOn) {
    auto script = Make();
    card_->Expect("D050000004", "6D00");
    card_->Expect("D040000040", NameReply("T.txt"));
    card_->Expect("D050000004", VersionReply("07.05"));
    card_->Expect("D012000006",
                  "000900000000"
                  "9000");
    card_->Expect("D010000080", Entry(kGac.substr(0, 10)) + Entry("6985") + Bytes(119, "00") + "9000");
    card_->Expect("D016000000", "9000");
    card_->Expect("D016000000", "9000");
    card_->Expect("D020000080", "6A82");
    EXPECT_FALSE(script->UploadLogFromICC(false));
    EXPECT_TRUE(card_->Outstanding().empty());
    EXPECT_EQ(CardLogText(), kGac.substr(0, 10) + "\n6985\n");
}

TEST_F(UploadSequence, TheVetraEditionWithAnotherCardEndsWithStatus6) {
    {
        auto script = Make(true);
        card_->Expect("D056000006", "6D00");
        EXPECT_FALSE(script->UploadLogFromICC(false));
        EXPECT_EQ(script->Status(), 6);
        EXPECT_EQ(script->ErrorText(), "VetraCard expected. Not a Vetra Card");
        EXPECT_EQ(card_->Sent().size(), 1u);
    }
    {
        auto script = Make(true);
        card_->Expect("D050000004", VersionReply("07.05"));
        card_->Expect("D056000006", "6D00");
        card_->Expect("D056000006", "6D00");
        EXPECT_FALSE(script->TestForCardLog());
        EXPECT_EQ(script->Status(), 6);
    }
}

TEST_F(UploadSequence, TestForCardLogAnswersWhetherTheRecordHasALine) {
    {
        auto script = Make();
        card_->Expect("D050000004", VersionReply("07.05"));
        card_->Expect("D012000006",
                      "000600000000"
                      "9000");
        card_->Expect("D010000080", Entry("00B2010C00") + Bytes(122, "00") + "9000");
        card_->AnswerOthersWith("9000");
        EXPECT_TRUE(script->TestForCardLog());
        EXPECT_EQ(script->Status(), 0);
    }
    {
        auto script = Make();
        card_->Expect("D050000004", VersionReply("07.05"));
        card_->Expect("D012000006",
                      "000000000000"
                      "9000");
        EXPECT_FALSE(script->TestForCardLog());
        EXPECT_EQ(script->Status(), 0);
        EXPECT_FALSE(fs::exists(CardLogFile())) << "only an upload writes the card log file";
    }
}

TEST_F(UploadSequence, GetLogHandsOverCiphertextUnderAKeyAndThePlainLogWithout) {
    const std::string log = "* Kestrix Tavro log\nSELECT\n\t00 A4 04 00\n";
    const std::string key = "4B45535452495835";
    {
        auto script = Make();
        script->m_plaintextLog = log;
        const std::string cipher = script->GetLog(key);
        EXPECT_EQ(cipher.size() % 16, 0u);
        EXPECT_TRUE(TavroServer::IsHexText(cipher));
        EXPECT_EQ(cipher, script->m_ciphertextLog);
        EXPECT_EQ(script->m_plaintextLog, "");
        std::string back = NorvaneCrypto::DecryptText(cipher, key);
        while (!back.empty() && back.back() == '\0') back.pop_back();
        EXPECT_EQ(back, log);
    }
    {
        auto script = Make();
        script->m_plaintextLog = log;
        script->m_ciphertextLog = "left over";
        EXPECT_EQ(script->GetLog(""), log);
        EXPECT_EQ(script->m_ciphertextLog, "");
    }
    {
        // A key of the wrong length never lets the log out in clear.
        auto script = Make();
        script->m_plaintextLog = log;
        EXPECT_EQ(script->GetLog("0123"), "");
        EXPECT_EQ(script->Status(), kFreeFormat);
        EXPECT_EQ(script->m_plaintextLog, log);
    }
}

}  // namespace
