// The seven definition paths: defaults, the host's list, and the reading order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "DefsFixture.h"
#include "TraceFixture.h"
#include "interp/DefinitionFiles.h"

namespace {

using namespace TavroServer;
using InterpTest::TempDir;

TEST(DefinitionFilesTest, DefaultsInTheFolder) {
    const DefinitionPaths p = DefaultDefinitionPaths("/data/TermDef/");
    EXPECT_EQ(p.CommandDef, "/data/TermDef/Command.def");
    EXPECT_EQ(p.CommDataDef, "/data/TermDef/CommData.def");
    EXPECT_EQ(p.PrimDef, "/data/TermDef/Prim.def");
    EXPECT_EQ(p.SW1SW2Def, "/data/TermDef/SW1SW2.def");
    EXPECT_EQ(p.TagInterDef, "/data/TermDef/TagInter.def");
    EXPECT_EQ(p.TagsDef, "/data/TermDef/Tags.def");
    EXPECT_EQ(p.TagsDescDef, "/data/TermDef/TagsDesc.def");
}

TEST(DefinitionFilesTest, ListLines) {
    const std::string dir = "C:\\Kestrix50\\TermDef\\";
    struct Case {
        const char* name;
        std::string list;
        std::string tags;
    };
    const Case cases[] = {
        {"one line", "Tags.def=D:\\defs\\Tags.def", "D:\\defs\\Tags.def"},
        {"lower-case name ignored", "tags.def=D:\\defs\\Tags.def", dir + "Tags.def"},
        {"leading blank ignored", " Tags.def=D:\\defs\\Tags.def", dir + "Tags.def"},
        {"path ends at a second =", "Tags.def=/a=b", "/a"},
        {"later line wins, CR LF", "Tags.def=/one\r\nTags.def=/two\r\n", "/two"},
        {"no = ignored", "Tags.def", dir + "Tags.def"},
        {"empty list", "", dir + "Tags.def"},
    };
    for (const auto& c : cases) {
        const DefinitionPaths p = ApplyDefFilesList(c.list, dir);
        EXPECT_EQ(p.TagsDef, c.tags) << c.name;
        EXPECT_EQ(p.CommandDef, dir + "Command.def") << c.name;
    }
    const DefinitionPaths all = ApplyDefFilesList(
        "Command.def=1\nCommData.def=2\rPrim.def=3\nSW1SW2.def=4\nTagInter.def=5\nTags.def=6\nTagsDesc.def=7\nOther."
        "def=8\n",
        dir);
    EXPECT_EQ(all.CommandDef + all.CommDataDef + all.PrimDef + all.SW1SW2Def + all.TagInterDef + all.TagsDef +
                  all.TagsDescDef,
              "1234567");
}

// A missing file gives its result, and the files after it are read all the
// same: one file gone must not leave every other entry undefined.
TEST(DefinitionFilesTest, ReadingGoesOnPastAMissingFile) {
    TempDir dir;
    dir.Write("Tags.def", "9F36 Application Transaction Counter\n");
    dir.Write("SW1SW2.def", "9000 OK done\n");
    dir.Write("TagInter.def", "9F36\nNONE\n");
    dir.Write("Prim.def", "INS=A8\n82=2\n");
    clsInterpretationDefs defs(dir.Path());
    const DefinitionPaths paths = DefaultDefinitionPaths(dir.Path().string() + "/");
    // No Command.def (read as empty), no TagsDesc.def: -1, and TagInter.def and Prim.def are read.
    EXPECT_EQ(ReadDefinitionFiles(defs, paths), -1);
    EXPECT_EQ(defs.GetTag("9F36"), "9F36 Application Transaction Counter");
    EXPECT_EQ(defs.InterpretTag("9F36", "02", "001A", ""), "** none **");
    EXPECT_NE(defs.PrimitiveTag("", "80A8000000", "1234"), "");
    dir.Write("TagsDesc.def", "9F36 Counter\n");
    EXPECT_EQ(ReadDefinitionFiles(defs, paths), 0);
    EXPECT_EQ(defs.InterpretTag("9F36", "02", "001A", ""), "** none **");
}

TEST(DefinitionFilesTest, StarterDictionaryReadsCleanly) {
    clsInterpretationDefs defs(InterpTest::StarterDir());
    EXPECT_EQ(ReadDefinitionFiles(defs, DefaultDefinitionPaths(InterpTest::StarterDir().string() + "/")), 0);
    for (const auto& i : defs.DefinitionIssues()) ADD_FAILURE() << i.File << ":" << i.Line << ": " << i.Reason;
}

// Reads the same paths twice, with every table and with those of the TLV
// analysis alone; the two are compared by the tests below.
struct BothReadings {
    explicit BothReadings(const std::filesystem::path& dir)
        : all(dir), analysis(dir), paths(DefaultDefinitionPaths(dir.string() + "/")) {}
    clsInterpretationDefs all, analysis;
    DefinitionPaths paths;
};

bool SameIssues(const std::vector<DefinitionIssue>& a, const std::vector<DefinitionIssue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].File != b[i].File || a[i].Line != b[i].Line || a[i].Reason != b[i].Reason) return false;
    return true;
}

// tavro tlv keeps only the analysis's tables: every real response must come
// out as it does with all of them (an analysis that began to name commands or
// status words would differ here).
TEST(DefinitionFilesTest, TheAnalysisTablesAloneAnalyseEveryTraceAsAllTablesDo) {
    for (const std::filesystem::path& dir : {InterpTest::StarterDir(), std::filesystem::path(TAVRO_DEFAULT_DEFS_DIR)}) {
        SCOPED_TRACE(dir.string());
        BothReadings r(dir);
        ASSERT_EQ(ReadDefinitionFiles(r.all, r.paths), 0);
        ASSERT_EQ(ReadDefinitionFiles(r.analysis, r.paths, DefinitionTables::TlvAnalysis), 0);
        int compared = 0;
        for (const char* file : {"devnied-emv-nfc-paycard.txt", "emv-utils-tests.txt"}) {
            for (const auto& e : InterpTest::ReadTrace(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + file)) {
                for (clsInterpretationDefs* defs : {&r.all, &r.analysis}) {
                    defs->SelectApplication(e.application);
                    defs->csLastCommandData = e.previousCommand;
                }
                ASSERT_EQ(r.analysis.AnalyseTLV(e.data, e.command, ""), r.all.AnalyseTLV(e.data, e.command, ""))
                    << file << ":" << e.line;
                ++compared;
            }
        }
        EXPECT_GT(compared, 200);
    }
}

// A file whose table is not kept is still read and checked: the same result,
// the same notes on its lines, the same refusal of a file that cannot be read.
TEST(DefinitionFilesTest, AFileNotKeptIsCheckedAsWhenItIsRead) {
    TempDir dir;
    dir.Write("Command.def", "BEGIN\nINS\nINS=B2\nCOMMAND NAME=READ RECORD\nEND\nBEGIN\nBEGIN\nINS=A4\n");
    dir.Write("SW1SW2.def", "9000 Command done\n6A82 File not found\n");
    dir.Write("Tags.def", "9F36 Application Transaction Counter\n");
    dir.Write("TagsDesc.def", "9F36Counter\n9F36 The counter of transactions\n");
    dir.Write("TagInter.def", "9F36\nNONE\n");
    dir.Write("Prim.def", "INS=A8\n82=2\n");
    BothReadings r(dir.Path());
    ASSERT_EQ(ReadDefinitionFiles(r.all, r.paths), 0);
    ASSERT_EQ(ReadDefinitionFiles(r.analysis, r.paths, DefinitionTables::TlvAnalysis), 0);
    EXPECT_EQ(r.all.DefinitionIssues().size(), 4u);
    EXPECT_TRUE(SameIssues(r.analysis.DefinitionIssues(), r.all.DefinitionIssues()));
    // Kept: the tags. Not kept: commands, status words, descriptions.
    EXPECT_EQ(r.analysis.GetTag("9F36"), r.all.GetTag("9F36"));
    EXPECT_EQ(r.all.GetCommandName("00", "B2"), "READ RECORD");
    EXPECT_EQ(r.analysis.GetCommandName("00", "B2"), "");
    EXPECT_EQ(r.all.GetSW1SW2("6A82"), "File not found");
    EXPECT_EQ(r.analysis.GetSW1SW2("6A82"), "");
    EXPECT_EQ(r.analysis.GetTagDesc("9F36"), "Tag Description Not Found");

    // A missing file gives the same result.
    std::filesystem::remove(r.paths.SW1SW2Def);
    EXPECT_EQ(ReadDefinitionFiles(r.all, r.paths), -1);
    EXPECT_EQ(ReadDefinitionFiles(r.analysis, r.paths, DefinitionTables::TlvAnalysis), -1);
    // A file that cannot be read is refused with the same words.
    dir.Write("SW1SW2.def", "9000 Command done\n");
    for (std::string* path : {&r.paths.CommandDef, &r.paths.SW1SW2Def, &r.paths.TagsDescDef}) {
        const std::string kept = *path;
        *path = "/dev/zero";
        std::string said[2];
        for (int i = 0; i < 2; ++i) {
            try {
                if (i == 0) ReadDefinitionFiles(r.all, r.paths);
                else ReadDefinitionFiles(r.analysis, r.paths, DefinitionTables::TlvAnalysis);
                ADD_FAILURE() << "/dev/zero was read";
            } catch (const std::runtime_error& e) {
                said[i] = e.what();
            }
        }
        EXPECT_EQ(said[1], said[0]);
        EXPECT_NE(said[0].find("/dev/zero"), std::string::npos) << said[0];
        *path = kept;
    }
}

}  // namespace
