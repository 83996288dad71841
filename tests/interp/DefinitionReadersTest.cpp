// Reading the definition files: blocks, skip rules, pairs of lines, file order,
// and the notes left for lines that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "DefsFixture.h"
#include "cardlib/CApdu.h"

namespace {

using InterpTest::DefsUnderTest;
using InterpTest::TempDir;
using Norvane::SmartCard::CApduCommand;

std::string CommandName(const TavroServer::clsInterpretationDefs& defs, const std::string& hex, int count = 0) {
    return defs.GetCommandName(CApduCommand(hex), count);
}

bool HasIssue(const TavroServer::clsInterpretationDefs& defs, int line, const std::string& words) {
    for (const auto& i : defs.DefinitionIssues())
        if (i.Line == line && i.Reason.find(words) != std::string::npos) return true;
    return false;
}

TEST(CommandDefTest, BlockWithoutClassNamesEveryClass) {
    DefsUnderTest t({{"Command.def", "BEGIN\nINS=B2\nCOMMAND NAME=READ RECORD\nEND\n"}});
    EXPECT_EQ(CommandName(t.defs, "00B2010C00"), "READ RECORD SFI 1 Record 1");
    EXPECT_EQ(CommandName(t.defs, "80B2010C00"), "READ RECORD SFI 1 Record 1");
}

TEST(CommandDefTest, FirstMatchInFileOrderWithClassRules) {
    DefsUnderTest t({{"Command.def",
                      "BEGIN\nCLA=80\nINS=A4\nCOMMAND NAME=PROPRIETARY SELECT\nEND\n"
                      "BEGIN\nINS=A4\nCOMMAND NAME=SELECT\nAPDU TYPE=Input\nEND\n"
                      "BEGIN\nINS=A4\nCOMMAND NAME=LATER SELECT\nEND\n"
                      "BEGIN\nCLA = 84\nINS=20\nCOMMAND NAME=VERIFY\nEND\n"}});
    EXPECT_EQ(t.defs.GetCommandName("80", "A4"), "PROPRIETARY SELECT");
    EXPECT_EQ(t.defs.GetCommandName("00", "A4"), "SELECT");
    EXPECT_TRUE(t.defs.IsCommandTypeInput("00", "A4"));
    EXPECT_FALSE(t.defs.IsCommandTypeInput("80", "A4"));
    // "CLA = 84" is not a CLA line: the entry keeps an empty class and matches any.
    EXPECT_EQ(t.defs.GetCommandName("00", "20"), "VERIFY");
    EXPECT_EQ(t.defs.GetCommandName("00", "B2"), "");
    EXPECT_FALSE(t.defs.IsCommandTypeInput("00", "B2"));
    EXPECT_EQ(t.defs.GetCommandName("00", "a4"), "");  // case-sensitive
}

TEST(CommandDefTest, BlockRules) {
    struct Case {
        const char* name;
        const char* file;
        const char* expected;  // name of 00 A4 00 00
    };
    const Case cases[] = {
        {"second BEGIN drops the first entry",
         "BEGIN\nINS=A4\nCOMMAND NAME=ONE\nBEGIN\nINS=A4\nCOMMAND NAME=TWO\nEND\n", "TWO"},
        {"END at the start adds nothing", "END\nBEGIN\nINS=A4\nCOMMAND NAME=ONE\nEND\n", "ONE"},
        {"unclosed block is not added", "BEGIN\nINS=A4\nCOMMAND NAME=ONE\n", ""},
        {"later key line overwrites", "BEGIN\nINS=A4\nCOMMAND NAME=ONE\nCOMMAND NAME=TWO\nEND\n", "TWO"},
        {"value ends at a second =", "BEGIN\nINS=A4\nCOMMAND NAME=ONE=TWO\nEND\n", "ONE"},
        {"lines outside blocks are comments", "INS=A4\nCOMMAND NAME=X\nBEGIN\nINS=A4\nCOMMAND NAME=ONE\nEND\n", "ONE"},
        {"CR and CR LF line breaks", "BEGIN\r\nINS=A4\rCOMMAND NAME=ONE\r\nEND", "ONE"},
        {"key without = is skipped", "BEGIN\nINS=A4\nCOMMAND NAME\nCOMMAND NAME=ONE\nEND\n", "ONE"},
    };
    for (const auto& c : cases) {
        DefsUnderTest t({{"Command.def", c.file}});
        EXPECT_EQ(t.defs.GetCommandName("00", "A4"), c.expected) << c.name;
    }
}

TEST(CommandDefTest, UnreadableLinesAreReported) {
    DefsUnderTest t({{"Command.def", "* commands\nBEGIN\nINS=A4\nCLA\nEND\nBEGIN\nINS=B2\n"}});
    EXPECT_TRUE(HasIssue(t.defs, 4, "without \"=\""));
    EXPECT_TRUE(HasIssue(t.defs, 6, "no END"));
    for (const auto& i : t.defs.DefinitionIssues()) EXPECT_EQ(i.File, t.dir.File("Command.def"));
}

TEST(CommandDefTest, CommandSuffixes) {
    DefsUnderTest t(
        {{"Command.def",
          "BEGIN\nINS=A4\nCOMMAND NAME=SELECT\nEND\nBEGIN\nCLA=80\nINS=AE\nCOMMAND NAME=GENERATE AC\nEND\n"}});
    struct Case {
        const char* command;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"00A404000E315041592E5359532E444446303100", 0, "SELECT PSE"},
        {"00A4040007A000000003101000", 0, "SELECT Definition File"},
        {"00A404000E325041592E5359532E444446303100", 0, "SELECT Definition File"},  // 2PAY: not the PSE
        {"00A40400", 0, "SELECT Definition File"},                                  // no data at all
        {"00B2031400", 0, " SFI 2 Record 3"},                                       // no name, suffix all the same
        {"00B2FFFC00", 0, " SFI 31 Record 255"},
        {"80AE80001D", 0, "GENERATE AC - First issuance"},
        {"80AE40001D", 1, "GENERATE AC - Second issuance"},
        {"80AE40001D", 2, "GENERATE AC - Third issuance"},
        {"80AE40001D", 3, "GENERATE AC - nth issuance"},
        {"00AE40001D", -1, " - nth issuance"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandName(t.defs, c.command, c.count), c.expected) << c.command;
    EXPECT_TRUE(t.defs.IsCommandTypeInput(CApduCommand("00B2010C00")) == false);
}

TEST(SW1SW2DefTest, SkipRulesAndDescriptions) {
    DefsUnderTest t(
        {{"SW1SW2.def",
          "* status words\n6A82\n6A83 \n9000 Done\n9000-Second\n6283:Selected file invalidated\n61XX More\n"}});
    EXPECT_EQ(t.defs.GetSW1SW2("6A82"), "");
    EXPECT_EQ(t.defs.GetSW1SW2("6A83"), "");  // five characters: skipped
    EXPECT_EQ(t.defs.GetSW1SW2("9000"), "Done");
    EXPECT_EQ(t.defs.GetSW1SW2(0x9000), "Done");
    EXPECT_EQ(t.defs.GetSW1SW2(0x6283), "Selected file invalidated");
    EXPECT_EQ(t.defs.GetSW1SW2("6110"), "");  // no wildcards
    EXPECT_EQ(t.defs.GetSW1SW2("61XX"), "More");
}

TEST(TagsDefTest, SkipRulesNamesAndFirstMatch) {
    DefsUnderTest t({{"Tags.def",
                      "* tags\n82 AB\n84 ABC\n9F26 Application Cryptogram\n9F26 Second\n"
                      "9F27 Odd * UNDEFINED TAG * name\n5F2D\tNo_space\n"},
                     {"TagsDesc.def", "9F26 The cryptogram\n9F26 Second\n82 AB\n"}});
    EXPECT_EQ(t.defs.GetTag("82"), "82 * UNDEFINED TAG *");
    EXPECT_EQ(t.defs.GetTagName("82"), "82 * UNDEFINED TAG *");
    EXPECT_EQ(t.defs.GetTag("84"), "84 ABC");
    EXPECT_EQ(t.defs.GetTag("9F26"), "9F26 Application Cryptogram");
    EXPECT_EQ(t.defs.GetTag(0x9F26), "9F26 Application Cryptogram");
    EXPECT_EQ(t.defs.GetTagName(0x84), "ABC");
    EXPECT_EQ(t.defs.GetTag("9F27"), "9F27 * UNDEFINED TAG *");
    EXPECT_EQ(t.defs.GetTag("9f26"), "9f26 * UNDEFINED TAG *");
    EXPECT_EQ(t.defs.GetTagDesc("9F26"), "The cryptogram");
    EXPECT_EQ(t.defs.GetTagDesc(0x9F26), "The cryptogram");
    EXPECT_EQ(t.defs.GetTagDesc("82"), "Tag Description Not Found");
    EXPECT_TRUE(HasIssue(t.defs, 7, "no space"));
}

TEST(TagsDefTest, KeysOfEveryLengthMatchExactlyAndFirst) {
    // Keys of up to seven characters and longer ones are indexed apart: each
    // side must still match only its own exact key, first row first.
    DefsUnderTest t({{"Tags.def",
                      "9F0 Three\n9F02 Four\nDF8101 Six\nDF81011 Seven\nDF818101 Eight\nDF818101 Eight again\n"
                      "DF81818101 Ten\n9f02 Lower\n"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"9F0", "Three"},
        {"9F02", "Four"},
        {"9f02", "Lower"},
        {"DF8101", "Six"},
        {"DF81011", "Seven"},
        {"DF818101", "Eight"},
        {"DF81818101", "Ten"},
        {"9F", "9F * UNDEFINED TAG *"},
        {"DF81", "DF81 * UNDEFINED TAG *"},
        {"DF8181", "DF8181 * UNDEFINED TAG *"},
        {"DF81810", "DF81810 * UNDEFINED TAG *"},
        {"DF8181010", "DF8181010 * UNDEFINED TAG *"},
        {"", " * UNDEFINED TAG *"},
        {std::string("9F0\0", 4), std::string("9F0\0", 4) + " * UNDEFINED TAG *"},
    };
    for (const auto& [tag, name] : cases) EXPECT_EQ(t.defs.GetTagName(tag), name) << tag;
}

TEST(TagsDefTest, RereadReplacesAndMissingFileKeeps) {
    DefsUnderTest t({{"Tags.def", "82 Application Interchange Profile\n94 Application File Locator\n"}});
    const std::string shorter = t.dir.Write("Tags2.def", "94 AFL\n");
    EXPECT_EQ(t.defs.ReadTagsDef(shorter), 0);
    EXPECT_EQ(t.defs.GetTag("82"), "82 * UNDEFINED TAG *");
    EXPECT_EQ(t.defs.GetTag("94"), "94 AFL");
    EXPECT_EQ(t.defs.ReadTagsDef(t.dir.File("Missing.def")), -1);
    EXPECT_EQ(t.defs.GetTag("94"), "94 AFL");
}

TEST(ReadersTest, MissingFileResults) {
    DefsUnderTest t;
    const std::string missing = t.dir.File("none.def");
    EXPECT_EQ(t.defs.ReadCommandDef(missing), 0);
    EXPECT_EQ(t.defs.ReadSW1SW2Def(missing), -1);
    EXPECT_EQ(t.defs.ReadTagsDef(missing), -1);
    EXPECT_EQ(t.defs.ReadTagsDescDef(missing), -1);
    EXPECT_EQ(t.defs.ReadTagInterDef(missing), -1);
    EXPECT_EQ(t.defs.ReadPrimDef(missing), 0);
    // A folder is not a definition file.
    EXPECT_EQ(t.defs.ReadTagsDef(t.dir.Path().string()), -1);
}

TEST(ReadersTest, FileThatFailsWhileReadingThrows) {
    // The process's own memory file opens, but reading from offset 0 fails.
    const std::string mem = "/proc/self/mem";
    if (!std::filesystem::exists(mem)) GTEST_SKIP() << "no /proc";
    DefsUnderTest t;
    EXPECT_THROW(t.defs.ReadSW1SW2Def(mem), std::runtime_error);
    EXPECT_THROW(t.defs.ReadPrimDef(mem), std::runtime_error);
}

TEST(ReadersTest, ExistingFileThatCannotBeReadThrows) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    DefsUnderTest t;
    const std::string p = t.dir.Write("Tags.def", "82 Application Interchange Profile\n");
    std::filesystem::permissions(p, std::filesystem::perms::none);
    EXPECT_THROW(t.defs.ReadTagsDef(p), std::runtime_error);
    EXPECT_THROW(t.defs.ReadCommandDef(p), std::runtime_error);
}

TEST(TagInterDefTest, PairsOfLines) {
    DefsUnderTest t(
        {{"TagInter.def",
          "* interpretations\n50\nASCII\n9F36\nFILE=Counter.def   \n84\n* a comment taken as the source line\n"
          "5F2D \n  NONE  \n"},
         {"Counter.def", "VALUES\n001A=Twenty six\n"}});
    EXPECT_EQ(t.defs.InterpretTag("50", "02", "4142", ""), "AB");
    EXPECT_EQ(t.defs.InterpretTag("9F36", "02", "001A", ""), "Twenty six");
    EXPECT_EQ(t.defs.InterpretTag("84", "01", "00", ""), "\n*\t- Inter\t");
    EXPECT_EQ(t.defs.InterpretTag("5F2D", "01", "00", ""), "** none **");
    EXPECT_TRUE(t.defs.DefinitionIssues().empty());
}

TEST(TagInterDefTest, InterpretationFilesComeFromTheirOwnFolder) {
    TempDir elsewhere;
    const std::string tagInter = elsewhere.Write("TagInter.def", "9F36\nFILE=Counter.def\n");
    elsewhere.Write("Counter.def", "VALUES\n001A=beside TagInter.def\n");
    DefsUnderTest t({{"Counter.def", "VALUES\n001A=in the interpretation folder\n"}});
    ASSERT_EQ(t.defs.ReadTagInterDef(tagInter), 0);
    EXPECT_EQ(t.defs.InterpretTag("9F36", "02", "001A", ""), "in the interpretation folder");
}

TEST(TagInterDefTest, TagsSharingAFileEachGetItAndARereadSeesItsChange) {
    DefsUnderTest t({{"TagInter.def", "9F42\nFILE=Currency.txt\n5F2A\nFILE=Currency.txt\n"},
                     {"Currency.txt", "VALUES\n0978=Euro\n"}});
    EXPECT_EQ(t.defs.InterpretTag("9F42", "02", "0978", ""), "Euro");
    EXPECT_EQ(t.defs.InterpretTag("5F2A", "02", "0978", ""), "Euro");
    t.dir.Write("Currency.txt", "VALUES\n0978=EUR\n");
    ASSERT_EQ(t.defs.ReadTagInterDef(t.dir.File("TagInter.def")), 0);
    EXPECT_EQ(t.defs.InterpretTag("9F42", "02", "0978", ""), "EUR");
    EXPECT_EQ(t.defs.InterpretTag("5F2A", "02", "0978", ""), "EUR");
}

TEST(TagInterDefTest, UnreadableLinesAreReported) {
    DefsUnderTest t(
        {{"TagInter.def",
          "9F36\nFILE\n94\nFILE=Missing.def\n95\nFILE=Bits.def\n9F10\nFILE=Parts.def\n5A\nFILE=Empty.def\n82\n"},
         {"Empty.def", ""},
         {"Bits.def", "BITS\n1/8=ok\n0/1=byte zero\n1/9=bit nine\nx/1=letters\n1=no slash\n"},
         {"Parts.def", "CONSTRUCT\nDKI0=1\nCVN0=two\nIsDD=X\n"}});
    EXPECT_TRUE(HasIssue(t.defs, 2, "FILE without"));
    EXPECT_TRUE(HasIssue(t.defs, 0, "not found"));
    EXPECT_TRUE(HasIssue(t.defs, 3, "byte/bit"));
    EXPECT_TRUE(HasIssue(t.defs, 4, "byte/bit"));
    EXPECT_TRUE(HasIssue(t.defs, 5, "byte/bit"));
    EXPECT_TRUE(HasIssue(t.defs, 6, "byte/bit"));
    EXPECT_TRUE(HasIssue(t.defs, 3, "neither X nor"));
    EXPECT_TRUE(HasIssue(t.defs, 0, "is empty"));
    EXPECT_TRUE(HasIssue(t.defs, 11, "no source line"));
    EXPECT_EQ(t.defs.InterpretTag("5A", "01", "00", ""), "\n*\t- Inter\t");
    // The entries are still there, without an interpretation.
    EXPECT_EQ(t.defs.InterpretTag("9F36", "01", "00", ""), "\n*\t- Inter\t");
    EXPECT_EQ(t.defs.InterpretTag("94", "01", "00", ""), "\n*\t- Inter\t");
    EXPECT_EQ(t.defs.InterpretTag("82", "01", "00", ""), "");
    // Malformed bit lines are passed over.
    EXPECT_EQ(t.defs.InterpretTag("95", "01", "FF", ""), "\n*\t\tByte 1 Bit 8 ok");
}

// A line's own text in an issue is quoted: a NUL cuts nothing off and no
// byte reaches the terminal as a command.
TEST(TagInterDefTest, ALinesTextInAnIssueIsQuoted) {
    using namespace std::string_literals;
    DefsUnderTest t({{"TagInter.def", "9F36\nFILE=Gone\x1B[2J\x00.def\n9F\x1B[2J\x00q\xFF\n"s}});
    EXPECT_TRUE(HasIssue(t.defs, 3, "tag line \"9F\\x1B[2J\\x00q\\xFF\" has no source line"));
    EXPECT_TRUE(HasIssue(t.defs, 0, "interpretation file for tag \"9F36\" not found"));
}

const std::string kARQC = "\n*\t- Inter\tAuthorisation Request Cryptogram (ARQC) returned; ";

TEST(PrimDefTest, BlocksEndAtEmptyLines) {
    const char* separated = "* parts by command\nINS=A8\n82=2\n94=X\n   \nINS=AE\n9F27=1\n";
    const char* joined = "INS=A8\n82=2\nINS=AE\n9F27=1\n";
    {
        DefsUnderTest t({{"Prim.def", separated}});
        // 94=X with nothing left: a part of no bytes, shown without a value line.
        EXPECT_EQ(
            t.defs.PrimitiveTag("", "80A8000000", "1234"),
            "\n* Tag 82 * UNDEFINED TAG *\n*\t- Len\t02\n*\t- Value\t12 34 \n* Tag 94 * UNDEFINED TAG *\n*\t- Len\t00");
        EXPECT_EQ(t.defs.PrimitiveTag("", "80AE000000", "80"),
                  "\n* Tag 9F27 * UNDEFINED TAG *\n*\t- Len\t01\n*\t- Value\t80 " + kARQC);
    }
    {
        // One block: its lines take the second INS line (and the part after it).
        DefsUnderTest t({{"Prim.def", joined}});
        EXPECT_EQ(t.defs.PrimitiveTag("", "80AE000000", "80"), "");
        EXPECT_EQ(t.defs.PrimitiveTag("", "80A8000000", "123480"),
                  "\n* Tag 82 * UNDEFINED TAG *\n*\t- Len\t02\n*\t- Value\t12 34 "
                  "\n* Tag 9F27 * UNDEFINED TAG *\n*\t- Len\t01\n*\t- Value\t80 " +
                      kARQC);
        EXPECT_TRUE(HasIssue(t.defs, 3, "neither X nor"));
    }
}

TEST(PrimDefTest, FileWithoutInstructionsMatchesNothing) {
    DefsUnderTest t({{"Prim.def", "* nothing but comments\n82=2\n"}});
    EXPECT_EQ(t.defs.PrimitiveTag("kept", "80A8000000", "1234"), "kept");
}

// The texts of a VALUES file: the first line of a value wins, a value may be
// empty, the text stops at a second "=", and lines without "=" give nothing.
TEST(ValueTextTableTest, FirstLineOfEachValue) {
    const TavroServer::ValueTextTable table(TavroServer::InterpretationLines(
        std::string("VALUES\r\n0978=EUR, Euro\n0978=second\n=empty value\n0840=USD=extra\nno separator\n"
                    "0036=\n")));
    struct Case {
        const char* value;
        const char* text;  // nullptr: no text
    };
    const Case cases[] = {
        {"0978", "EUR, Euro"}, {"", "empty value"},       {"0840", "USD"},   {"0036", ""},
        {"VALUES", nullptr},   {"no separator", nullptr}, {"0979", nullptr}, {"097", nullptr},
    };
    for (const Case& c : cases) {
        const std::string_view* text = table.Find(c.value);
        if (!c.text) {
            EXPECT_EQ(text, nullptr) << c.value;
        } else {
            ASSERT_NE(text, nullptr) << c.value;
            EXPECT_EQ(*text, c.text) << c.value;
        }
    }
    EXPECT_EQ(table.size(), 4U);
    EXPECT_EQ(TavroServer::ValueTextTable().Find("0978"), nullptr);
}

// A file of many values, most of them alike: each is found with its own
// text, and values it lacks are not, however the values collide.
TEST(ValueTextTableTest, ManyValuesEachFoundAndNoOther) {
    std::string file = "VALUES\n";
    for (int v = 0; v < 700; ++v) file += std::to_string(v) + "=text " + std::to_string(v) + "\n";
    const TavroServer::ValueTextTable table{TavroServer::InterpretationLines(file)};
    EXPECT_EQ(table.size(), 700U);
    for (int v = 0; v < 700; ++v) {
        const std::string_view* text = table.Find(std::to_string(v));
        ASSERT_NE(text, nullptr) << v;
        EXPECT_EQ(*text, "text " + std::to_string(v));
    }
    for (int v = 700; v < 1400; ++v) EXPECT_EQ(table.Find(std::to_string(v)), nullptr) << v;
}

}  // namespace
