#include "cardlib/CApdu.h"

#include <gtest/gtest.h>

using namespace Norvane::SmartCard;

namespace {

struct ParseCase {
    const char* hex;
    CardCommandCaseType commandCase;
    uint8_t lc;
    uint8_t le;
    std::vector<uint8_t> data;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.hex << '"'; }

class ApduParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ApduParse, ReadsTheCaseAndWritesTheSameCommandBack) {
    const ParseCase& c = GetParam();
    const CApduCommand command(c.hex);
    EXPECT_EQ(command.m_CommandCase, c.commandCase);
    EXPECT_EQ(command.m_Lc, c.lc);
    EXPECT_EQ(command.m_Le, c.le);
    EXPECT_EQ(command.m_Data, c.data);
    std::string upper = c.hex;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(command.GetCommandData(), upper);
    EXPECT_EQ(command.GetCommandBytes().size(), upper.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    CardCommands, ApduParse,
    ::testing::Values(ParseCase{"00C00000", CardCommandCaseType::Case1, 0, 0, {}},
                      ParseCase{"D050000004", CardCommandCaseType::Case2, 0, 0x04, {}},
                      ParseCase{"D016000000", CardCommandCaseType::Case2, 0, 0x00, {}},
                      ParseCase{"d0240000a4", CardCommandCaseType::Case2, 0, 0xA4, {}},
                      ParseCase{"D07200780301020A", CardCommandCaseType::Case3, 3, 0, {0x01, 0x02, 0x0A}},
                      ParseCase{"D0140000010000", CardCommandCaseType::Case4, 1, 0x00, {0x00}},
                      ParseCase{"F0A4000002001200", CardCommandCaseType::Case4, 2, 0x00, {0x00, 0x12}},
                      ParseCase{"D0A40000023F0000", CardCommandCaseType::Case4, 2, 0x00, {0x3F, 0x00}}));

TEST(CApduCommand, FieldsOfTheHeaderAreRead) {
    const CApduCommand command("80AE8000021122");
    EXPECT_EQ(command.m_Class, 0x80);
    EXPECT_EQ(command.m_Instruction, 0xAE);
    EXPECT_EQ(command.m_P1, 0x80);
    EXPECT_EQ(command.m_P2, 0x00);
    EXPECT_EQ(command.m_CommandCase, CardCommandCaseType::Case3);
}

TEST(CApduCommand, ChangedLengthsAreSentAsTheyNowStand) {
    CApduCommand case2("00B2010C00");
    case2.m_Le = 0x1C;  // after 6C 1C
    EXPECT_EQ(case2.GetCommandData(), "00B2010C1C");

    CApduCommand case4("D0140000010000");
    case4.m_Le = 0x07;
    EXPECT_EQ(case4.GetCommandData(), "D0140000010007");
    case4.m_Lc = 0x05;
    EXPECT_EQ(case4.GetCommandData(), "D0140000050007");
}

struct BadCase {
    const char* hex;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.hex << '"'; }

class ApduReject : public ::testing::TestWithParam<BadCase> {};

TEST_P(ApduReject, NamesWhatIsWrongAndWhere) {
    try {
        CApduCommand command(GetParam().hex);
        FAIL() << "accepted " << GetParam().hex;
    } catch (const ApduFormatError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, ApduReject,
    ::testing::Values(
        BadCase{"D05000000", "command APDU \"D05000000\": odd number of hex digits (9)"},
        BadCase{"D0500G0004", "command APDU \"D0500G0004\": 'G' at position 5 is not a hex digit"},
        BadCase{"D0 5000004", "command APDU \"D0 5000004\": ' ' at position 2 is not a hex digit"},
        BadCase{"D05000", "command APDU \"D05000\": 3 bytes; a command has at least CLA INS P1 P2 (4 bytes)"},
        BadCase{"", "command APDU \"\": 0 bytes; a command has at least CLA INS P1 P2 (4 bytes)"},
        BadCase{"D07000000341",
                "command APDU \"D07000000341\": Lc 03 at byte 4 announces 3 bytes of data, found 1 byte after "
                "it (3, or 4 with Le, would fit)"},
        BadCase{"F0B000002000",
                "command APDU \"F0B000002000\": Lc 20 at byte 4 announces 32 bytes of data, found 1 byte after "
                "it (32, or 33 with Le, would fit)"},
        BadCase{"D07000000241424300",
                "command APDU \"D07000000241424300\": Lc 02 at byte 4 announces 2 bytes of data, found 4 bytes "
                "after it (2, or 3 with Le, would fit)"},
        BadCase{"D07000000041", "command APDU \"D07000000041\": Lc 00 at byte 4 with 1 byte after it"}));

TEST(CApduResponse, ResponseDataWithAndWithoutStatusWords) {
    CApduResponse response;
    response.m_Data = {0x00, 0x07, 0x00, 0x02};
    response.m_StatusWords = 0x9000;
    EXPECT_EQ(response.GetResponseData(true), "000700029000");
    EXPECT_EQ(response.GetResponseData(false), "00070002");

    CApduResponse onlyStatus;
    onlyStatus.m_StatusWords = 0x6A82;
    EXPECT_EQ(onlyStatus.GetResponseData(true), "6A82");
    EXPECT_EQ(onlyStatus.GetResponseData(false), "");

    CApduResponse failed;  // no exchange: nothing to show
    EXPECT_EQ(failed.GetResponseData(true), "");
}

}  // namespace
