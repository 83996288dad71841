// The simulated terminal's host: which transactions went online, read from
// what the terminal and the card exchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "devices/SimulatedHostLog.h"

using namespace TavroDevices;

namespace {

TerminalExchange X(const std::string& command, const std::string& response) {
    return {FromHex(command), FromHex(response)};
}

TransactionResult Transaction(const std::string& gacAnswer) {
    TransactionResult r;
    r.exchanges = {
        X("00B2011400", "70105A0847617300000000115F24032812319000"),
        X("00B2021400", "700D8C0B9F02069F1A0295059F37049000"),
        // The first GENERATE AC under T=0: its answer comes with the GET RESPONSE.
        X("80AE8000110000000015000826000000800012345678", "6114"),
        X("00C0000014", gacAnswer),
    };
    r.completed = true;
    return r;
}

TEST(SimulatedHostLog, AnArqcIsAnAuthorisationWithWhatTheTerminalSent) {
    // Format 1: CID 80 (ARQC), ATC 0013, the cryptogram, then the issuer's data.
    const auto a = OnlineAuthorisation(Transaction("801280001365F86422A7EF10B006010A03A000009000"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->cryptogram, "65F86422A7EF10B0");
    EXPECT_EQ(a->cid, "80");
    EXPECT_EQ(a->atc, "0013");
    EXPECT_EQ(a->iad, "06010A03A00000");
    EXPECT_EQ(a->pan, "4761730000000011");
    EXPECT_EQ(a->amount, "000000001500");
    EXPECT_EQ(a->tvr, "0000008000");
    EXPECT_EQ(a->unpredictable, "12345678");
}

TEST(SimulatedHostLog, AnOfflineAnswerOrNoGenerateAcGoesNowhere) {
    // Format 2 with CID 40 (TC): approved offline.
    EXPECT_FALSE(OnlineAuthorisation(Transaction("77149F2701409F360200139F260811223344556677889000")));
    EXPECT_FALSE(OnlineAuthorisation(Transaction("6985")));
    TransactionResult none;
    EXPECT_FALSE(OnlineAuthorisation(none));
}

// The host log is replaced whole through a temporary file of its own: one
// that a killed run left goes, and a link planted under the old fixed
// temporary name (".tmp-" and this process's id) is never written through.
TEST(SimulatedHostLog, ALeftTemporaryGoesAndAPlantedLinkIsNotFollowed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tavro-hostlog-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = HostLogPath(dir);
    const fs::path left = log.string() + ".tmp-999999999-1";  // no process has that id
    std::ofstream(left) << "half a page";
    const fs::path target = dir / "target";
    std::ofstream(target) << "kept";
    fs::create_symlink(target, log.string() + ".tmp-" + std::to_string(::getpid()));

    const auto a = OnlineAuthorisation(Transaction("801280001365F86422A7EF10B006010A03A000009000"));
    ASSERT_TRUE(a);
    AppendToHostLog(log, *a);
    EXPECT_FALSE(fs::exists(left));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    std::ifstream page(log);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(page), {}).find("65F86422A7EF10B0"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
