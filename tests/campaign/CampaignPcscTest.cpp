// tavro campaign through PC/SC: a private pcscd with the vpcd reader, and
// tavro vcard serving the simulator card behind it, whose operator performs
// each case's transaction as a person at a terminal would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/FileText.h"
#include "support/PrivatePcscd.h"

namespace fs = std::filesystem;

namespace {

using TavroTest::FileText;

const fs::path kPlans = fs::path(TAVRO_SOURCE_DIR) / "samples" / "plans";

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// A data root and settings of their own, readable by the owner only.
fs::path Home(const std::string& leaf) {
    fs::path dir = fs::path(testing::TempDir()) / leaf;
    fs::create_directories(dir / "config" / "Norvane Limited.");
    const fs::path conf = dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf";
    std::ofstream(conf) << "[General]\n";
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
    return dir;
}

std::string Environment(const fs::path& home) {
    return "KESTRIX50_HOME=" + Quoted((home / "data").string()) +
           " XDG_CONFIG_HOME=" + Quoted((home / "config").string()) + " TAVRO_SCRIPT_KEY= TAVRO_LOG_KEY= ";
}

TEST(CampaignThroughPcsc, RunsOnTheReaderGivenByNumberAndRefusesJobsWithoutCards) {
    std::unique_ptr<TavroTest::PrivatePcscd> pcscd;
    ASSERT_NO_THROW(pcscd = std::make_unique<TavroTest::PrivatePcscd>());
    // The card's operator runs in the plan's folder, where the names the card
    // keeps (the plan's own) lead to the scripts.
    const fs::path card = Home("card"), tool = Home("tool");
    const std::string vcard = "cd " + Quoted(kPlans.string()) + " && " + Environment(card) + "exec " +
                              Quoted(TAVRO_PROGRAM) + " vcard --port " + std::to_string(pcscd->VpcdPort()) +
                              " --pick-up 50 --away 300 >" + Quoted((card / "vcard.log").string()) + " 2>&1";
    const pid_t server = ::fork();
    if (server == 0) {
        ::execl("/bin/sh", "sh", "-c", vcard.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(pcscd->WaitForCard(TavroTest::PrivatePcscd::ReaderName(0), true)) << pcscd->Log();

    const std::string run = Environment(tool) + "timeout -k 5 100 " + Quoted(TAVRO_PROGRAM) +
                            " campaign run --backend pcsc --reader 0 --case 2CM.001.00 --case 2CM.004.00 " +
                            Quoted((kPlans / "contact-acceptance.toml").string()) + " </dev/null >" +
                            Quoted((tool / "out").string()) + " 2>" + Quoted((tool / "err").string());
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << FileText(tool / "err") << FileText(card / "vcard.log");
    const std::string err = FileText(tool / "err");
    EXPECT_NE(err.find("case 1 of 2: 2CM.001.00 Online approval ... (Virtual PCD 00 00)"), std::string::npos) << err;
    EXPECT_NE(err.find("case 2 of 2: 2CM.004.00 Both response formats ... pass"), std::string::npos) << err;

    // Two jobs need two readers holding a card; vpcd's second reader is empty.
    const std::string two = Environment(tool) + "timeout -k 5 60 " + Quoted(TAVRO_PROGRAM) +
                            " campaign run --backend pcsc --jobs 2 " +
                            Quoted((kPlans / "contact-acceptance.toml").string()) + " </dev/null >/dev/null 2>" +
                            Quoted((tool / "err2").string());
    const int refused = std::system(two.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1);
    EXPECT_NE(FileText(tool / "err2").find("2 jobs need as many readers holding a card; 1 hold one"), std::string::npos)
        << FileText(tool / "err2");

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

}  // namespace
