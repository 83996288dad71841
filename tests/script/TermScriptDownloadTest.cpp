// The download half of clsTermScript against a scripted card: the loading of
// a script file, the order of the card steps with their progress texts, the
// Vetra check, failures and Stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "script/NorvaneCrypto.h"
#include "script/clsTermScript.h"
#include "support/ScriptedCard.h"

namespace {

using TavroServer::clsTermScript;
using TavroServer::NorvaneCrypto;
using TavroServer::ScriptError;
using TavroTest::ScriptedCard;

constexpr const char* kKey = "4B45535452495835";

// A box that keeps every text written to it.
class RecordingBox : public TavroServer::StatusBox {
public:
    void SetText(const std::string& text, bool bold) override {
        std::lock_guard lock(mutex_);
        texts.push_back(text);
        lastBold = bold;
    }
    std::string Last() const {
        std::lock_guard lock(mutex_);
        return texts.empty() ? std::string() : texts.back();
    }
    std::vector<std::string> texts;
    bool lastBold = false;

private:
    mutable std::mutex mutex_;
};

const std::string kScript =
    "***** Kestrix Terminal Test Script\n"
    "* TVR TEMPLATE - BIT 1/8=0;\n"
    "* NO PDOL\n"
    "* AIP - 5800\n"
    "* ICC Public Key  " +
    std::string(128, 'B') +
    "\n"
    "* > EXPECT TERMINAL COMMAND DATA > 00A4040007A0000000031010\n"
    "9000\n"
    "* > EXPECT TERMINAL COMMAND DATA > 00B2010C00\n"
    "70039F08029000\n"
    "*** End of Terminal Test Script ***\n";

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: the card takes test file names of at most 63 characters.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("ts" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        defs_.ReadCommandDef(std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/data/Command.def");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // A script object over a fresh scripted card, with recording boxes.
    std::unique_ptr<clsTermScript> Make(bool vetra = false, uint32_t protocol = ScriptedCard::kT1) {
        auto made = TavroTest::MakeScriptedReader(protocol);
        card_ = made.card;
        reader_ = std::move(made.reader);
        auto script = std::make_unique<clsTermScript>(*reader_, vetra);
        script->Interpretations = &defs_;
        script->Action = action_ = std::make_shared<RecordingBox>();
        script->Result = result_ = std::make_shared<RecordingBox>();
        script->Advice = advice_ = std::make_shared<RecordingBox>();
        return script;
    }

    // The commands by their first four digits (CLA INS), in order.
    std::vector<std::string> Heads() const {
        std::vector<std::string> heads;
        for (const auto& c : card_->Sent()) heads.push_back(c.substr(0, 4));
        return heads;
    }

    std::filesystem::path dir_;
    TavroServer::clsInterpretationDefs defs_{std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/data"};
    ScriptedCard* card_ = nullptr;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader_;
    std::shared_ptr<RecordingBox> action_, result_, advice_;
};

TEST_F(Download, AScriptReachesTheCardInTheCardsOrderWithItsProgressTexts) {
    auto script = Make();
    EXPECT_EQ(card_->Reconnects(), 1u);  // the constructor resets the card
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");

    EXPECT_TRUE(script->DownloadToICC());
    EXPECT_EQ(script->Status(), 0);
    EXPECT_EQ(script->ErrorText(), "No errors");
    EXPECT_EQ(Heads(), (std::vector<std::string>{"D050", "D032", "D034", "D014", "F0A4", "FC00", "D038", "D036", "D048",
                                                 "D070", "D072", "D072"}));
    EXPECT_EQ(result_->texts, (std::vector<std::string>{"Version Check OK", "Write Test File OK", "Initialise Log OK",
                                                        "Write RSA Data OK", "Write DES Data OK",
                                                        "Write Test Filename OK", "Write Test Outcome OK"}));
    EXPECT_EQ(action_->texts, std::vector<std::string>{"Downloading T1.txt"});
    EXPECT_EQ(card_->EndTransactions(), 1u);
    // Version 07.05 lets the key command carry the key's length; the name
    // command carries the whole path and the NO PDOL mode.
    EXPECT_EQ(card_->Sent()[5].substr(0, 10), "FC00020040");
    ASSERT_LE((dir_ / "T1.txt").string().size(), 63u);
    EXPECT_EQ(card_->Sent()[9].substr(0, 6), "D0700A");
}

TEST_F(Download, AnEncipheredScriptDownloadsTheSameAsItsPlainText) {
    auto plain = Make();
    const std::string name = Write("T1.txt", kScript);
    ASSERT_TRUE(plain->InitialiseScript(name, ""));
    card_->Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");
    ASSERT_TRUE(plain->DownloadToICC());
    std::vector<std::string> plainCommands = card_->Sent();

    auto enciphered = Make();
    // Same file name, so that the name command matches too.
    std::filesystem::remove(name);
    Write("T1.txt", NorvaneCrypto::EncryptText(kScript, kKey));
    ASSERT_TRUE(enciphered->InitialiseScript(name, kKey));
    card_->Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");
    ASSERT_TRUE(enciphered->DownloadToICC());
    // The deciphered text ends in fill bytes after its end marker: only its
    // last line differs, and no command depends on it.
    EXPECT_EQ(card_->Sent(), plainCommands);
}

TEST_F(Download, VetraEditionWithAnOrdinaryCardEndsAtOnceWithStatus6) {
    auto script = Make(true);
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D056000006", "6D00");
    EXPECT_FALSE(script->DownloadToICC());
    EXPECT_EQ(script->Status(), 6);
    EXPECT_EQ(script->ErrorText(), "VetraCard expected. Not a Vetra Card");
    EXPECT_EQ(card_->Sent().size(), 1u);
    // The download's one transaction is ended on the early return too.
    EXPECT_EQ(card_->BeginTransactions(), 1u);
    EXPECT_EQ(card_->EndTransactions(), 1u);

    auto vetra = Make(true);
    ASSERT_TRUE(vetra->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D056000006", "0000000000009000").Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");
    EXPECT_TRUE(vetra->DownloadToICC());
    EXPECT_EQ(Heads()[2], "D052");  // the Vetra edition's own area commands
}

TEST_F(Download, AVersionThatCannotBeReadFailsWithTheCardsTextAndStillEndsTheTransaction) {
    auto script = Make();
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->ExpectReaderError("D050000004");
    EXPECT_FALSE(script->DownloadToICC());
    EXPECT_EQ(script->Status(), 65530);
    EXPECT_EQ(script->ErrorText(), "D050000004 ReadVersion ");
    EXPECT_EQ(card_->EndTransactions(), 1u);
    EXPECT_TRUE(result_->texts.empty());

    // 90 00 without the four version bytes is no version either.
    auto shortReply = Make();
    ASSERT_TRUE(shortReply->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D050000004", "30379000");
    EXPECT_FALSE(shortReply->DownloadToICC());
    EXPECT_EQ(shortReply->ErrorText().rfind("D050000004 ReadVersion ", 0), 0u);
    EXPECT_EQ(card_->Sent().size(), 1u);
}

TEST_F(Download, AFailedStepStopsTheChainWithItsTextAndTheResultBoxKeepsTheLastProgress) {
    auto script = Make();
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D050000004", "303730359000");
    card_->respond = [](const std::string& c) { return c.rfind("D036", 0) == 0 ? "6581" : "9000"; };
    EXPECT_FALSE(script->DownloadToICC());
    EXPECT_EQ(script->Status(), 65530);
    EXPECT_EQ(script->ErrorText(), "D036000028 Sending DESData");
    EXPECT_EQ(result_->Last(), "Write RSA Data OK");
    EXPECT_EQ(Heads().back(), "D036");
    EXPECT_EQ(card_->EndTransactions(), 1u);
    // The status stays until SetError or a new object.
    script->SetError(ScriptError::OK);
    EXPECT_EQ(script->Status(), 0);
    EXPECT_EQ(script->ErrorText(), "No errors");
}

TEST_F(Download, StopDuringAStepLeavesTheLaterStepsUndoneAndSucceeds) {
    auto script = Make();
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    card_->Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");
    // Stop pressed while the RSA data go to the card.
    card_->onCommand = [&](const std::string& c) {
        if (c.rfind("FC00", 0) == 0) script->UserCancel = true;
    };
    EXPECT_TRUE(script->DownloadToICC());
    EXPECT_EQ(script->Status(), 0);
    EXPECT_EQ(Heads(), (std::vector<std::string>{"D050", "D032", "D034", "D014", "F0A4", "FC00", "D038"}));
    EXPECT_EQ(result_->Last(), "Initialise Log OK");
    EXPECT_EQ(card_->EndTransactions(), 1u);
}

TEST_F(Download, TheWorkersStopRequestCountsLikeStop) {
    auto script = Make();
    ASSERT_TRUE(script->InitialiseScript(Write("T1.txt", kScript), ""));
    std::stop_source stop;
    script->SetStopToken(stop.get_token());
    card_->Expect("D050000004", "303730359000");
    card_->AnswerOthersWith("9000");
    card_->onCommand = [&](const std::string& c) {
        if (c.rfind("D014", 0) == 0) stop.request_stop();
    };
    EXPECT_TRUE(script->DownloadToICC());
    EXPECT_EQ(Heads().back(), "D014");
    EXPECT_EQ(result_->Last(), "Write Test File OK");
}

TEST_F(Download, InitialiseScriptChecksMarkersOrDeciphers) {
    const std::string plain = Write("plain.txt", kScript);
    const std::string noEnd = Write("noend.txt", "***** Kestrix Terminal Test Script\n9000\n");
    const std::string enciphered = Write("enc.txt", NorvaneCrypto::EncryptText(kScript, kKey));
    const std::string encipheredNoEnd =
        Write("encnoend.txt", NorvaneCrypto::EncryptText("***** Kestrix Terminal Test Script\n9000\n", kKey));
    struct Case {
        std::string file;
        std::string key;
        bool usable;
        int status;
    } cases[] = {
        {plain, "", true, 0},
        {noEnd, "", false, 7},
        {plain, kKey, false, 7},
        {enciphered, "", false, 7},
        {enciphered, kKey, true, 0},
        {enciphered, "0000000000000000", false, 7},
        {encipheredNoEnd, kKey, true, 0},
        {(dir_ / "missing.txt").string(), "", false, 5},
        {"", "", false, 5},
        {dir_.string(), "", false, 5},
    };
    for (const Case& c : cases) {
        auto script = Make();
        script->ScriptFilename = "before";
        EXPECT_EQ(script->InitialiseScript(c.file, c.key), c.usable) << c.file << " / " << c.key;
        EXPECT_EQ(script->Status(), c.status) << c.file;
        EXPECT_EQ(script->ScriptFilename, c.status == 5 ? "before" : c.file);
    }
    auto script = Make();
    ASSERT_TRUE(script->InitialiseScript(enciphered, kKey));
    EXPECT_EQ(script->m_plaintextScript.substr(0, kScript.size()), kScript);
    EXPECT_FALSE(script->m_ciphertextScript.empty());
    EXPECT_EQ(script->ErrorText(), "No errors");
}

TEST(TermScriptText, VersionTextAndFileNames) {
    EXPECT_EQ(clsTermScript::VersionText("303730359000"), "07.05");
    EXPECT_EQ(clsTermScript::VersionText("00070002"), "07.02");
    EXPECT_THROW(clsTermScript::VersionText("3037303"), Tavro::CutError);
    EXPECT_EQ(TavroServer::FileNameOfPath("C:\\Scripts\\T1.txt"), "T1.txt");
    EXPECT_EQ(TavroServer::FileNameOfPath("/home/u/T2.scr"), "T2.scr");
    EXPECT_EQ(TavroServer::FileNameOfPath("T3"), "T3");
    // Only the last dot of the name goes; a dot in a folder name stays out of it.
    EXPECT_EQ(TavroServer::StemOfPath("C:\\Scripts\\My.Script.txt"), "My.Script");
    EXPECT_EQ(TavroServer::StemOfPath("/home/u.v/T2"), "T2");
}

}  // namespace
