// Definition files of the server: the default folder in the data root, its
// seeding, the host's list of paths, the reading order, and the constructor's
// guard around all of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/DataRoot.h"
#include "interp/clsInterpretationDefs.h"
#include "server/ServerFixture.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The six files a load needs, each with one entry a lookup can find.
void WriteDefinitionFiles(const fs::path& dir) {
    Write(dir / "Command.def", "BEGIN\nCLA=00\nINS=B2\nCOMMAND NAME=READ RECORD\nEND\n");
    Write(dir / "SW1SW2.def", "9000 Test dictionary text\n");
    Write(dir / "Tags.def", "9F26 Application Cryptogram\n");
    Write(dir / "TagsDesc.def", "9F26 Cryptogram returned by the card\n");
    Write(dir / "TagInter.def", "9F26\nNONE\n");
    Write(dir / "Prim.def", "INS=AE\n9F27=1\n");
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST(ServerConstruction, SeedsAMissingTermDefFolderAndReadsIt) {
    fs::path defaults = TavroTest::FreshTempDir("defaults");
    WriteDefinitionFiles(defaults);
    ScopedEnv env("TAVRO_DEFAULT_DEFS", defaults.string());
    TavroTest::ServerOnScriptedReaders s;

    EXPECT_TRUE(fs::exists(s.root / "TermDef" / "SW1SW2.def"));
    EXPECT_EQ(s.server->DefFilePaths().SW1SW2Def, (s.root / "TermDef" / "SW1SW2.def").string());
    EXPECT_EQ(s.server->Interpretations().GetSW1SW2("9000"), "Test dictionary text");
    EXPECT_TRUE(s.boxes->Shown().empty());
}

// Each missing default file comes back on its own; a user's file stays.
TEST(ServerConstruction, SeedsEachMissingFileAndLeavesTheUsersOwn) {
    fs::path defaults = TavroTest::FreshTempDir("defaults");
    WriteDefinitionFiles(defaults);
    ScopedEnv env("TAVRO_DEFAULT_DEFS", defaults.string());
    fs::path root = TavroTest::FreshTempDir("root");
    Write(root / "TermDef" / "SW1SW2.def", "9000 The user's own text\n");
    TavroTest::ServerOnScriptedReaders s({"Reader A"}, false, root);

    EXPECT_TRUE(fs::exists(root / "TermDef" / "Tags.def"));
    EXPECT_EQ(s.server->Interpretations().GetSW1SW2("9000"), "The user's own text");
    EXPECT_TRUE(s.boxes->Shown().empty());
}

TEST(ServerConstruction, UnreadableDefinitionFileIsShownAndTheServerStillWorks) {
    fs::path root = TavroTest::FreshTempDir("root");
    WriteDefinitionFiles(root / "TermDef");
    fs::path tags = root / "TermDef" / "Tags.def";
    if (::geteuid() == 0) {
        // Permissions do not stop root; a process's memory of another is
        // refused to it as well where ptrace is restricted, as in containers.
        fs::remove(tags);
        fs::create_symlink("/proc/1/mem", tags);
    } else {
        fs::permissions(tags, fs::perms::none);
    }
    if (std::ifstream(tags)) GTEST_SKIP() << "no file here that exists and cannot be opened";

    TavroTest::ServerOnScriptedReaders s({"Reader A"}, true, root);
    auto shown = s.boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Tags.def"), std::string::npos) << shown[0].text;
    // The Vetra edition is kept, the files read before it are in force, and the readers can be found.
    EXPECT_TRUE(s.server->IsVetraCard());
    EXPECT_EQ(s.server->Interpretations().GetSW1SW2("9000"), "Test dictionary text");
    EXPECT_EQ(s.server->DiscoverDevices(), std::vector<std::string>{"Reader A"});
}

TEST(ServerConstruction, ReaderStackThatCannotStartIsShownAndFindsNoReader) {
    ::unsetenv("KESTRIX50_HOME");
    auto settings = std::make_shared<Tavro::MemorySettings>();
    settings->Set("DataRoot", TavroTest::FreshTempDir("root").string());
    auto boxes = std::make_shared<Tavro::RecordingMessageBox>();
    TavroServer::ServerServices services;
    services.settings = settings;
    services.messageBox = boxes;
    services.readerBackend = [](const Tavro::Settings&) -> std::unique_ptr<Norvane::SmartCard::ReaderBackend> {
        throw std::invalid_argument("unknown reader backend 'pcsx'");
    };
    TavroServer::KestrixTavroServer server(false, std::move(services));

    ASSERT_FALSE(boxes->Shown().empty());
    EXPECT_EQ(boxes->Shown()[0].text, "unknown reader backend 'pcsx'\n");
    EXPECT_EQ(server.DiscoverDevices(), std::vector<std::string>{"none"});
    EXPECT_FALSE(server.CheckForCardPresence());
}

struct ListCase {
    const char* name;
    std::string list;
    std::string tagsPath;  // empty: the default
    std::string sw1sw2Path;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SetDefFilesList : public testing::TestWithParam<ListCase> {};

TEST_P(SetDefFilesList, ResetsAllSevenThenAppliesTheList) {
    const ListCase& c = GetParam();
    TavroTest::ServerOnScriptedReaders s;
    std::string dir = Tavro::DirText(s.root / "TermDef");
    ASSERT_EQ(dir.back(), '/');
    // An earlier list never survives a later call.
    s.server->SetDefFiles("SW1SW2.def=/earlier/SW1SW2.def\nPrim.def=/earlier/Prim.def");

    EXPECT_EQ(s.server->SetDefFiles(c.list), 0);
    const auto& p = s.server->DefFilePaths();
    EXPECT_EQ(p.TagsDef, c.tagsPath.empty() ? dir + "Tags.def" : c.tagsPath);
    EXPECT_EQ(p.SW1SW2Def, c.sw1sw2Path.empty() ? dir + "SW1SW2.def" : c.sw1sw2Path);
    EXPECT_EQ(p.CommandDef, dir + "Command.def");
    EXPECT_EQ(p.CommDataDef, dir + "CommData.def");
    EXPECT_EQ(p.PrimDef, dir + "Prim.def");
    EXPECT_EQ(p.TagInterDef, dir + "TagInter.def");
    EXPECT_EQ(p.TagsDescDef, dir + "TagsDesc.def");
}

INSTANTIATE_TEST_SUITE_P(Cases, SetDefFilesList,
                         testing::Values(ListCase{"Empty", "", "", ""},
                                         ListCase{"OneLine", "Tags.def=D:\\defs\\Tags.def", "D:\\defs\\Tags.def", ""},
                                         ListCase{"NameIsCaseSensitive", "tags.def=D:\\defs\\Tags.def", "", ""},
                                         ListCase{"NameIsNotTrimmed", " Tags.def=D:\\defs\\Tags.def", "", ""},
                                         ListCase{"PathEndsAtTheNextEquals", "Tags.def=/a=/b", "/a", ""},
                                         ListCase{"EveryLineBreak", "Tags.def=/t\r\nnoise\rSW1SW2.def=/s\n", "/t",
                                                  "/s"}),
                         [](const testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

struct ReadCase {
    const char* name;
    const char* missing;
    int32_t result;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadDefFilesOrder : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadDefFilesOrder, StopsAtTheFirstMissingFileThatCounts) {
    const ReadCase& c = GetParam();
    TavroTest::ServerOnScriptedReaders s;
    fs::path dir = TavroTest::FreshTempDir("defs");
    WriteDefinitionFiles(dir);
    fs::remove(dir / c.missing);
    std::string list;
    for (const char* name : {"Command.def", "SW1SW2.def", "Tags.def", "TagsDesc.def", "TagInter.def", "Prim.def"})
        list += std::string(name) + "=" + (dir / name).string() + "\n";
    s.server->SetDefFiles(list);
    EXPECT_EQ(s.server->ReadDefFiles(), c.result);
    // A missing file keeps the table it had; the files before it are in force.
    if (std::string(c.missing) == "SW1SW2.def")
        EXPECT_NE(s.server->Interpretations().GetSW1SW2("9000"), "Test dictionary text");
    else EXPECT_EQ(s.server->Interpretations().GetSW1SW2("9000"), "Test dictionary text");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDefFilesOrder,
    testing::Values(ReadCase{"CommandMissing", "Command.def", 0}, ReadCase{"PrimMissing", "Prim.def", 0},
                    ReadCase{"SW1SW2Missing", "SW1SW2.def", -1}, ReadCase{"TagsMissing", "Tags.def", -1},
                    ReadCase{"TagsDescMissing", "TagsDesc.def", -1}, ReadCase{"TagInterMissing", "TagInter.def", -1}),
    [](const testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

}  // namespace
