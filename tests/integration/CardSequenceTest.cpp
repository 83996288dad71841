// Card actions one run after another, as a user types them, with tavro vcard
// among them: the stored card served to a private pcscd for a while, and the
// same card on the embedded virtual reader before and after. Whichever road
// the card takes, the operator's transaction from an earlier run never takes
// it in the middle of the next, and every run succeeds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/PrivatePcscd.h"
#include "support/ShortSample.h"
#include "support/TavroUser.h"

using TavroTest::PrivatePcscd;
using TavroTest::TavroRun;
using TavroTest::TavroUser;

namespace {

struct CardSequence {
    const char* name;
    // A tavro command each, SCRIPT for the sample's path; "vcard" starts
    // tavro vcard and "end vcard" ends it (SIGTERM). While it runs, the card
    // actions go through pcscd to the tool's reader; "auto" before a command
    // leaves the reader stack and the reader to tavro.
    std::vector<std::string> steps;
};
void PrintTo(const CardSequence& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

class CardRuns : public testing::TestWithParam<CardSequence> {
protected:
    void SetUp() override { ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>()); }
    void TearDown() override {
        if (user.vcard > 0) {
            EXPECT_TRUE(user.TerminateVcard(std::chrono::seconds(30))) << user.VcardErrors();
        }
    }

    void StartVcard() {
        // A quick operator, with the built-in terminal.
        user.StartVcard({"--port", std::to_string(pcscd->VpcdPort()), "--pick-up", "50", "--away", "50"});
        ASSERT_GT(user.vcard, 0);
        ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << pcscd->Log() << user.VcardErrors();
    }

    void RunCommand(const std::string& step) {
        std::vector<std::string> args;
        for (const std::string& word : Words(step)) args.push_back(word == "SCRIPT" ? script : word);
        const bool served = user.vcard > 0;
        const bool automatic = args[0] == "auto";
        if (automatic) args.erase(args.begin());
        const bool cardAction = args[0] == "download" || args[0] == "upload" || args[0] == "cycle";
        if (served && cardAction && !automatic) args.insert(args.begin() + 1, {"--reader", kToolReader});
        std::vector<std::string> env;
        if (automatic) env = {"TAVRO_READER_BACKEND=auto"};
        else if (served) env = {"TAVRO_READER_BACKEND=pcsc"};
        const TavroRun run = user.Run(args, env);
        ASSERT_EQ(run.status, 0) << step << (served ? " (through pcscd)" : "") << "\n"
                                 << run.err << (served ? user.VcardErrors() : "");
        // On auto the reader stack was chosen for the user: the wait names the readers it watches.
        if (automatic && cardAction) {
            EXPECT_NE(run.err.find("tavro: the card is looked for in '" + kToolReader + "'"), std::string::npos)
                << run.err;
        }
        if (args[0] == "upload" || args[0] == "cycle") {
            EXPECT_NE(run.out.find("\nT - "), std::string::npos) << step << " gave no log\n" << run.out;
        }
    }

    const std::string kToolReader = PrivatePcscd::ReaderName(0);
    std::unique_ptr<PrivatePcscd> pcscd;
    TavroUser user;
    std::string script = TavroTest::ShortSample("sample1-pse-dda-online.txt");
};

TEST_P(CardRuns, EveryRunSucceeds) {
    for (const std::string& step : GetParam().steps) {
        SCOPED_TRACE(step);
        if (step == "vcard") StartVcard();
        else if (step == "end vcard") ASSERT_TRUE(user.TerminateVcard(std::chrono::seconds(30))) << user.VcardErrors();
        else RunCommand(step);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CardRuns,
    testing::Values(
        CardSequence{"DownloadThroughVcardTwice", {"vcard", "download SCRIPT", "download SCRIPT", "upload"}},
        CardSequence{"CycleThroughVcardTwice", {"vcard", "cycle SCRIPT", "cycle SCRIPT"}},
        CardSequence{"AutoFindsTheVcardReader", {"vcard", "auto download SCRIPT", "auto upload", "auto cycle SCRIPT"}},
        CardSequence{"DownloadHereUploadThroughVcard", {"download SCRIPT", "vcard", "upload", "end vcard"}},
        CardSequence{"DownloadThroughVcardUploadHere", {"vcard", "download SCRIPT", "end vcard", "upload"}},
        CardSequence{"CardCommandsAroundVcard",
                     {"download SCRIPT", "card show", "vcard", "card show", "upload", "download SCRIPT", "end vcard",
                      "card transact", "upload", "cycle SCRIPT"}},
        CardSequence{"VcardAgainAfterACycle",
                     {"cycle SCRIPT", "vcard", "download SCRIPT", "upload", "end vcard", "vcard", "cycle SCRIPT"}}),
    [](const testing::TestParamInfo<CardSequence>& p) { return std::string(p.param.name); });

}  // namespace
