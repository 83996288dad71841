// Definition files and data put together at random from the pieces of their
// formats: the readers and the analysis must take anything without crashing,
// and the analysis must end in its own texts.
#include <gtest/gtest.h>

#include <random>

#include "DefsFixture.h"

namespace {

using InterpTest::DefsUnderTest;

const std::vector<std::string> kLinePieces = {"BEGIN",
                                              "END",
                                              "CLA=80",
                                              "CLA",
                                              "INS=AE",
                                              "INS=A8",
                                              "INS",
                                              "INS=",
                                              "COMMAND NAME=X",
                                              "APDU TYPE=Input",
                                              "",
                                              "   ",
                                              "*",
                                              "* comment",
                                              "82",
                                              "9F10",
                                              "80",
                                              "CVR0",
                                              "IsDD",
                                              "PRIMITIVES",
                                              "ASCII",
                                              "NONE",
                                              "FILE",
                                              "FILE=",
                                              "FILE=R1.def",
                                              "FILE=R2.def",
                                              "FILE=R3.def",
                                              "FILE=../R1.def",
                                              "VALUES",
                                              "BITS",
                                              "CONSTRUCT",
                                              "82=2",
                                              "9F10=X",
                                              "80=X",
                                              "9F27=1",
                                              "94=X",
                                              "CVR0=4",
                                              "IsDD=X",
                                              "X=X",
                                              "=",
                                              "==",
                                              "1/8=set",
                                              "0/0=zero",
                                              "9/9=nine",
                                              "1/=x",
                                              "/1=x",
                                              "99999999999/1=x",
                                              "9F36=99999999999",
                                              "9F36=-1",
                                              "001A=text",
                                              "9000 OK",
                                              "9F26 Name",
                                              "\t",
                                              std::string("A\0B", 3),
                                              "\xFF\xFE",
                                              "6A8",
                                              "82 AB"};

const std::vector<std::string> kTags = {"80", "82", "9F10", "94", "9F27", "70", "77",
                                        "4F", "95", "CVR0", "00", "FF",   "9F", "5F2D"};

std::string RandomFile(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> count(0, 30), piece(0, kLinePieces.size() - 1), brk(0, 3);
    static const char* breaks[] = {"\n", "\r\n", "\r", "\n\n"};
    std::string text;
    for (std::size_t i = count(rng); i > 0; --i) text += kLinePieces[piece(rng)] + breaks[brk(rng)];
    return text;
}

std::string RandomHex(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(0, 12), kind(0, 9), byte(0, 255), len(0, 6);
    static const char* d = "0123456789ABCDEF";
    auto hexByte = [&](int b) { return std::string{d[b >> 4], d[b & 15]}; };
    std::string hex;
    for (int i = count(rng); i > 0; --i) {
        switch (kind(rng)) {
            case 0: hex += "81"; break;
            case 1: hex += "8F"; break;
            case 2: hex += "G"; break;
            case 3: hex += "0"; break;
            default: {
                std::uniform_int_distribution<std::size_t> t(0, kTags.size() - 1);
                hex += kTags[t(rng)];
                const int n = len(rng);
                hex += hexByte(n);
                for (int k = 0; k < n; ++k) hex += hexByte(byte(rng));
            }
        }
    }
    return hex;
}

TEST(RobustnessTest, AnyDefinitionsAndAnyData) {
    std::mt19937 rng(20261224);
    const std::vector<std::string> commands = {"",           "80AE800000", "00C0000000", "80A8000002830000",
                                               "0084000000", "00",         "8"};
    for (int round = 0; round < 300; ++round) {
        DefsUnderTest t;
        for (const char* name : {"Command.def", "SW1SW2.def", "Tags.def", "TagsDesc.def", "TagInter.def", "Prim.def",
                                 "R1.def", "R2.def", "R3.def"})
            t.dir.Write(name, RandomFile(rng));
        auto& d = t.defs;
        const std::string p = t.dir.Path().string() + "/";
        ASSERT_NO_THROW({
            d.ReadCommandDef(p + "Command.def");
            d.ReadSW1SW2Def(p + "SW1SW2.def");
            d.ReadTagsDef(p + "Tags.def");
            d.ReadTagsDescDef(p + "TagsDesc.def");
            d.ReadTagInterDef(p + "TagInter.def");
            d.ReadPrimDef(p + "Prim.def");
        }) << "round "
           << round;
        for (int k = 0; k < 10; ++k) {
            const std::string data = RandomHex(rng);
            d.csLastCommandData = commands[static_cast<std::size_t>(k) % commands.size()];
            const std::string& command = commands[static_cast<std::size_t>(k + round) % commands.size()];
            std::string text;
            ASSERT_NO_THROW(text = d.AnalyseTLV(data, command, "")) << data;
            const auto fail = text.find(" Failed to interpret TLV message");
            if (fail != std::string::npos) {
                EXPECT_EQ(fail + 32, text.size()) << data;
            }
            d.EMVFields.CDOL1 = data.substr(0, data.size() / 2);
            d.EMVFields.PDOL = data.substr(data.size() / 2);
            ASSERT_NO_THROW(d.EMVInterGenAC("80AE8000" + data, 1)) << data;
            ASSERT_NO_THROW(d.EMVInterPDOL("80A80000" + data, true)) << data;
            ASSERT_NO_THROW(d.CheckBits(RandomFile(rng), data)) << data;
        }
    }
}

}  // namespace
