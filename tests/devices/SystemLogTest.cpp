// The whole road, end to end: the tool's download into the model, the
// simulated terminal, the tool's upload and its interpreted log. For every
// command the terminal sent, the log's command block shows those bytes and
// the answer the terminal received, apart from the values the card computed
// where the log shows the scripted ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "devices/VirtualCardFactory.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "script/clsTermScript.h"
#include "support/SampleScripts.h"

using namespace TavroDevices;

namespace {

const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";

// A byte line of the log: two hex digits and a blank a byte, 16 a line, each
// further line after LF and four blanks.
std::string ByteLine(const std::string& log, std::size_t at) {
    std::string hex;
    while (at + 2 < log.size() + 1) {
        if (log.compare(at, 5, "\n    ") == 0) {
            at += 5;
            continue;
        }
        if (at + 2 <= log.size() && std::isxdigit(static_cast<unsigned char>(log[at])) &&
            std::isxdigit(static_cast<unsigned char>(log[at + 1])) && (at + 2 == log.size() || log[at + 2] == ' ')) {
            hex += log.substr(at, 2);
            at += 3;
            continue;
        }
        break;
    }
    return hex;
}

struct Block {
    std::string command, answer;
};

std::vector<Block> CommandBlocks(const std::string& log) {
    std::vector<Block> blocks;
    for (std::size_t t = log.find("\nT - "); t != std::string::npos;) {
        std::size_t next = log.find("\nT - ", t + 5);
        std::size_t c = log.find("\nC - ", t + 5);
        Block b{ByteLine(log, t + 5), ""};
        if (c != std::string::npos && (next == std::string::npos || c < next)) b.answer = ByteLine(log, c + 5);
        blocks.push_back(b);
        t = next;
    }
    return blocks;
}

struct Make {
    std::string file;
    Protocol protocol;
    const char* version;
    Edition edition = Edition::Standard;
};
void PrintTo(const Make& m, std::ostream* os) {
    *os << m.file << (m.protocol == Protocol::T0 ? " T0 " : " T1 ") << m.version
        << (m.edition == Edition::Vetra ? " Vetra" : "");
}

class SystemLog : public ::testing::TestWithParam<Make> {};

TEST_P(SystemLog, ShowsWhatTheTerminalReceived) {
    const Make& make = GetParam();
    const auto dataRoot = std::filesystem::temp_directory_path() / ("tavro-devices-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataRoot);
    CardState fresh;
    fresh.variant.protocol = make.protocol;
    fresh.variant.SetVersionText(make.version);
    fresh.variant.edition = make.edition;
    const bool vetra = make.edition == Edition::Vetra;
    SimulatorCard card(fresh);
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(card.ReaderSide()));
    ASSERT_EQ(reader.EstablishContext(0), 0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    TavroServer::clsInterpretationDefs defs(TAVRO_DEFAULT_DEFS_DIR);
    ASSERT_EQ(TavroServer::ReadDefinitionFiles(
                  defs, TavroServer::DefaultDefinitionPaths(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/")),
              0);
    Tavro::FastSleeper sleeper;
    // The card log file goes to a data root of the test's own.
    auto settings = std::make_shared<Tavro::MemorySettings>();
    settings->Set("DataRoot", dataRoot.string());
    ::setenv("KESTRIX50_HOME", dataRoot.c_str(), 1);
    TavroServer::TermScriptContext context{settings, &sleeper};
    {
        TavroServer::clsTermScript download(reader, vetra, context);
        download.Interpretations = &defs;
        ASSERT_TRUE(download.InitialiseScript(kSamples + make.file, "")) << download.ErrorText();
        download.ScriptFilename = make.file;
        ASSERT_TRUE(download.DownloadToICC()) << download.ErrorText();
    }
    reader.DisConnect();

    card.MoveTo(CardPlace::Terminal);
    TransactionResult r =
        SimulatedTerminal(card.TerminalSide()).Run(ExpectedCommands(ReadScriptFile(kSamples + make.file)));
    ASSERT_TRUE(r.completed) << r.error;
    card.MoveTo(CardPlace::Reader);

    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    TavroServer::clsTermScript upload(reader, vetra, context);
    upload.Interpretations = &defs;
    ASSERT_TRUE(upload.UploadLogFromICC(false)) << upload.ErrorText();
    const std::string log = upload.GetLog("");
    std::filesystem::remove_all(dataRoot);

    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& x : r.exchanges) {
        if (x.command[0] == 0x00 && x.command[1] == 0xC0) sent.back().second = "C0" + ToHex(x.response);
        else sent.emplace_back(ToHex(x.command), ToHex(x.response));
    }
    std::vector<Block> blocks = CommandBlocks(log);
    ASSERT_EQ(blocks.size(), sent.size()) << log;
    const bool newLayout = NewLogging(fresh.variant);
    const bool gacLogged = newLayout && !CddaCondition(card.State());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string& c = sent[i].first;
        EXPECT_EQ(blocks[i].command, c) << "block " << i;
        if (newLayout && c.rfind("00B2", 0) == 0 && c.size() >= 10) {
            int p1 = std::stoi(c.substr(4, 2), nullptr, 16), p2 = std::stoi(c.substr(6, 2), nullptr, 16);
            if (p2 == 0x8C || ((p2 & 0xF7) == 0x44 && p1 >= 5)) continue;  // the log's own built-in records
        }
        if (c.rfind("80AE", 0) == 0 && !gacLogged) {
            EXPECT_EQ(blocks[i].answer.size(), sent[i].second.size()) << "block " << i;
            continue;
        }
        EXPECT_TRUE(blocks[i].answer == sent[i].second || blocks[i].answer == "C0" + sent[i].second)
            << "block " << i << " " << c << "\n log " << blocks[i].answer << "\n got " << sent[i].second;
    }
}

std::vector<Make> Makes() {
    std::vector<Make> out;
    for (const auto& f : TavroTest::TransactionSampleScripts()) {
        out.push_back({f, Protocol::T1, "07.05"});
        out.push_back({f, Protocol::T0, "07.09"});
        out.push_back({f, Protocol::T0, "00.03"});
        out.push_back({f, Protocol::T1, "08.01", Edition::Vetra});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Samples, SystemLog, ::testing::ValuesIn(Makes()));

}  // namespace
