// Faults at every exchange of a download and of an upload through
// clsTermScript, for each sample script: the card lost in the middle of the
// k-th exchange, or the k-th command refused with 6F00.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FaultSweep.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "interp/clsInterpretationDefs.h"
#include "script/DesKey.h"
#include "script/clsTermScript.h"

namespace {

namespace fs = std::filesystem;
using namespace FaultsTest;
using TavroDevices::CardState;
using TavroDevices::FaultPlan;
using TavroDevices::SimulatorCard;
using TavroServer::clsTermScript;

struct Outcome {
    bool ok = false;
    int32_t status = 0;
    std::string text;
    std::vector<std::string> commands, answers;
    std::optional<std::string> cardLogFile;
    std::string log;
};

class LibrarySweep : public testing::TestWithParam<Sample> {
protected:
    static void SetUpTestSuite() {
        const std::string defsDir = TAVRO_DEFAULT_DEFS_DIR;
        defs_ = new TavroServer::clsInterpretationDefs(defsDir);
        defs_->ReadCommandDef(defsDir + "/Command.def");
        defs_->ReadSW1SW2Def(defsDir + "/SW1SW2.def");
        defs_->ReadTagsDef(defsDir + "/Tags.def");
        defs_->ReadTagsDescDef(defsDir + "/TagsDesc.def");
        defs_->ReadTagInterDef(defsDir + "/TagInter.def");
        defs_->ReadPrimDef(defsDir + "/Prim.def");
    }
    static void TearDownTestSuite() {
        delete defs_;
        defs_ = nullptr;
    }

    void SetUp() override {
        const Sample& s = GetParam();
        dir_ = fs::path(testing::TempDir()) / "f";
        fs::create_directories(dir_ / "root");
        // Short: the card keeps test file names of at most 63 characters.
        script_ = (dir_ / s.file).string();
        fs::copy_file(kSamples + s.file, script_, fs::copy_options::overwrite_existing);
        plain_ = kSamples + s.plainTwin;
        if (s.enciphered) key_ = TavroServer::LoadDesKey(fs::path(kSamples + "sample-script-key.txt"), "");
        settings_->Set("DataRoot", (dir_ / "root").string());
        fresh_.variant.protocol = s.protocol;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path CardLogFilePath() const { return dir_ / "root" / TavroServer::kCardLogFileName; }

    // One download (or upload) on a card holding state, with faults armed
    // once the tool's reader has the card.
    Outcome Run(bool upload, const CardState& state, const FaultPlan& faults, const std::string& what) {
        SimulatorCard card(state);
        NotingDevice noting(card.ReaderSide());
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(noting));
        reader.EstablishContext(0);
        EXPECT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, false, TavroServer::TermScriptContext{settings_, &sleeper_});
        script.Interpretations = defs_;
        script.csAppName = "Tavro fault sweep";
        Outcome o;
        fs::remove(CardLogFilePath());
        EXPECT_TRUE(noting.Commands().empty()) << "the tool spoke to the card before the action";
        {
            Watchdog watchdog(what, std::chrono::seconds(30));
            if (upload) {
                card.SetFaults(faults);
                o.ok = script.UploadLogFromICC(false);
                if (o.ok) o.log = script.GetLog("");
            } else {
                EXPECT_TRUE(script.InitialiseScript(script_, key_)) << script.ErrorText();
                script.ScriptFilename = script_;
                card.SetFaults(faults);
                o.ok = script.DownloadToICC();
            }
        }
        o.status = script.Status();
        o.text = script.ErrorText();
        o.commands = noting.Commands();
        o.answers = noting.Answers();
        o.cardLogFile = FileText(CardLogFilePath());
        return o;
    }

    static TavroServer::clsInterpretationDefs* defs_;
    fs::path dir_;
    std::string script_, plain_, key_;
    std::shared_ptr<Tavro::MemorySettings> settings_ = std::make_shared<Tavro::MemorySettings>();
    Tavro::FastSleeper sleeper_;
    CardState fresh_;
};
TavroServer::clsInterpretationDefs* LibrarySweep::defs_ = nullptr;

bool Is(const std::string& command, const char* head) { return command.rfind(head, 0) == 0; }
// The first ten digits of a command, which a failure text begins with; the
// test file name's text is fixed, whatever its mode and length.
std::string Head(const std::string& command) { return Is(command, "D070") ? "D070000000" : command.substr(0, 10); }

// What a run with a fault must end with, from the commands of the clean run:
// success, or FREE_FORMAT with the text that begins as given (empty: the
// operation has no text of its own and leaves none).
struct Expected {
    bool ok = false;
    std::string textBegins;
};

// Commands whose failure the sequence passes over: the file select before a
// key (its result is not tested), the version reads of an upload (at its head
// the upload goes on without the layout flag; the record read does not test
// its status) and the Internal Authenticate data of the test file's decoding
// (the entry keeps its scripted answer).
bool PassedOverWhenUnanswered(const std::vector<std::string>& clean, std::size_t index, bool upload) {
    return Is(clean[index], "F0A4") || (upload && (Is(clean[index], "D050") || Is(clean[index], "D022")));
}
// The operations with no failure text of their own.
bool HasNoTextOfItsOwn(const std::string& command) {
    return Is(command, "D014") || Is(command, "D040") || Is(command, "D042");
}

// The card lost at exchange k (from 1): the first operation that needs an
// answer from then on fails.
Expected WhenLost(const std::vector<std::string>& clean, const std::vector<std::string>& answers, std::size_t k,
                  bool upload) {
    for (std::size_t i = OwnerOf(answers, k - 1); i < clean.size(); ++i) {
        if (i > 0 && OwnerOf(answers, i) != i) continue;  // a follow-up of the command before
        if (PassedOverWhenUnanswered(clean, i, upload)) continue;
        return {false, HasNoTextOfItsOwn(clean[i]) ? "" : Head(clean[i])};
    }
    return {true, ""};
}

// Command k (from 1) refused with 6F00.
Expected WhenRefused(const std::vector<std::string>& clean, const std::vector<std::string>& answers, std::size_t k,
                     bool upload) {
    const std::size_t i = OwnerOf(answers, k - 1);
    const std::string& c = clean[i];
    // Not tested; sent again up to three times; the Internal Authenticate
    // entry then keeps its scripted answer.
    if (Is(c, "F0A4") || Is(c, "D036") || Is(c, "D048") || Is(c, "D022")) return {true, ""};
    if (HasNoTextOfItsOwn(c)) return {false, ""};
    if (upload && Is(c, "D050")) {
        // At the head: the newer layout's record read as the older one, which
        // the log generation cannot follow. Inside the record read: the
        // version cut from a reply without data.
        return {false, i == 0 ? "Fail in PrepareLog; " : "JavaReadCardLogData "};
    }
    return {false, Head(c)};
}

std::string Describe(bool upload, bool lose, std::size_t k, const std::string& command) {
    return std::string(upload ? "upload" : "download") + (lose ? ", card lost at exchange " : ", refused command ") +
           std::to_string(k) + " (" + command + ")";
}

void ExpectEnding(const Outcome& o, const Expected& e, const std::string& what) {
    if (e.ok) {
        EXPECT_TRUE(o.ok) << what << ": " << o.text;
        EXPECT_EQ(o.status, 0) << what;
        return;
    }
    EXPECT_FALSE(o.ok) << what;
    EXPECT_EQ(o.status, 65530) << what;
    if (e.textBegins.empty()) {
        EXPECT_EQ(o.text, "") << what;
    } else {
        EXPECT_EQ(o.text.substr(0, e.textBegins.size()), e.textBegins) << what << ": " << o.text;
        EXPECT_GT(o.text.size(), e.textBegins.size() + 1) << what << ": the operation names itself";
    }
}

TEST_P(LibrarySweep, DownloadEndsWithItsStatusAtEveryFault) {
    const Outcome clean = Run(false, fresh_, {}, "clean download");
    ASSERT_TRUE(clean.ok) << clean.text;
    ASSERT_GE(clean.commands.size(), 10u);
    for (std::size_t k = 1; k <= clean.commands.size(); ++k) {
        for (bool lose : {true, false}) {
            FaultPlan plan;
            if (lose) plan.loseAt = k;
            else plan.refuseAt = k;
            const std::string what = Describe(false, lose, k, clean.commands[k - 1]);
            const Outcome o = Run(false, fresh_, plan, what);
            ExpectEnding(o, lose ? WhenLost(clean.commands, clean.answers, k, false)
                                 : WhenRefused(clean.commands, clean.answers, k, false),
                         what);
            // Nothing is sent to a card once it is gone.
            if (lose) {
                EXPECT_EQ(o.commands.size(), k) << what;
            }
        }
    }
}

TEST_P(LibrarySweep, UploadEndsWithItsStatusAndSavesTheRecordReadAtEveryFault) {
    CardState afterTransaction;
    {
        SimulatorCard card(fresh_);
        NotingDevice noting(card.ReaderSide());
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(noting));
        reader.EstablishContext(0);
        ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, false, TavroServer::TermScriptContext{settings_, &sleeper_});
        script.Interpretations = defs_;
        ASSERT_TRUE(script.InitialiseScript(script_, key_));
        script.ScriptFilename = script_;
        ASSERT_TRUE(script.DownloadToICC()) << script.ErrorText();
        ASSERT_NO_FATAL_FAILURE(Transact(card, plain_));
        afterTransaction = card.State();
    }
    const Outcome clean = Run(true, afterTransaction, {}, "clean upload");
    ASSERT_TRUE(clean.ok) << clean.text;
    ASSERT_NE(clean.log.find("\nT - "), std::string::npos);
    ASSERT_TRUE(clean.cardLogFile);
    const std::string cleanRecord = Deciphered(*clean.cardLogFile, TavroServer::kDefaultCardLogFileKey);
    ASSERT_FALSE(cleanRecord.empty());
    // The record is read, and its file written, once the test file name is in.
    const auto nameRead = std::find_if(clean.commands.begin(), clean.commands.end(),
                                       [](const std::string& c) { return Is(c, "D040"); });
    ASSERT_NE(nameRead, clean.commands.end());
    const std::size_t nameAt = static_cast<std::size_t>(nameRead - clean.commands.begin()) + 1;

    for (std::size_t k = 1; k <= clean.commands.size(); ++k) {
        for (bool lose : {true, false}) {
            FaultPlan plan;
            if (lose) plan.loseAt = k;
            else plan.refuseAt = k;
            const std::string what = Describe(true, lose, k, clean.commands[k - 1]);
            const Outcome o = Run(true, afterTransaction, plan, what);
            const Expected e = lose ? WhenLost(clean.commands, clean.answers, k, true)
                                    : WhenRefused(clean.commands, clean.answers, k, true);
            ExpectEnding(o, e, what);
            if (e.ok) {
                EXPECT_NE(o.log.find("\nT - "), std::string::npos) << what;
            }
            const bool recordReached = lose ? k > nameAt : k != nameAt;
            ASSERT_EQ(o.cardLogFile.has_value(), recordReached) << what;
            if (!recordReached) continue;
            // What was read of the record, enciphered under the card log file key.
            std::string record;
            ASSERT_NO_THROW(record = Deciphered(*o.cardLogFile, TavroServer::kDefaultCardLogFileKey)) << what;
            // A refused first version read leaves the layout flag unset: the
            // record is then walked in the older layout.
            if (lose || k > 1) {
                EXPECT_EQ(cleanRecord.substr(0, record.size()), record) << what;
            }
            if (e.ok) {
                EXPECT_EQ(record, cleanRecord) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LibrarySweep, testing::ValuesIn(Samples()),
                         [](const testing::TestParamInfo<Sample>& p) {
                             std::string name = fs::path(p.param.file).stem().stem().string();
                             if (p.param.enciphered) name += "_enc";
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
