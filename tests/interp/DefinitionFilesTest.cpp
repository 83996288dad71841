// The seven definition paths: defaults, the host's list, and the reading order.
#include <gtest/gtest.h>

#include "DefsFixture.h"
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

}  // namespace
