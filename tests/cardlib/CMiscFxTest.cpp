#include "cardlib/CMiscFx.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Checked.h"

using Norvane::MiscFxClasses::CMiscFx;

TEST(CMiscFx, HexStrToBinReadsOneByteInEitherCase) {
    EXPECT_EQ(CMiscFx::HexStrToBin("A4"), 0xA4);
    EXPECT_EQ(CMiscFx::HexStrToBin("0e"), 0x0E);
    EXPECT_EQ(CMiscFx::HexStrToBin("0F"), 0x0F);  // "0" + one digit reads a single nibble
    EXPECT_EQ(CMiscFx::HexStrToBin("FF"), 0xFF);
}

TEST(CMiscFx, AllHexStrToBinReadsUpToSixteenDigits) {
    EXPECT_EQ(CMiscFx::AllHexStrToBin("0080"), 0x80u);
    EXPECT_EQ(CMiscFx::AllHexStrToBin("9F26"), 0x9F26u);
    EXPECT_EQ(CMiscFx::AllHexStrToBin("DF8101"), 0xDF8101u);
    EXPECT_EQ(CMiscFx::AllHexStrToBin("5"), 5u);
    EXPECT_EQ(CMiscFx::AllHexStrToBin("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFull);
}

TEST(CMiscFx, HexStrToBinArrayTakesTheFirstTwoNDigits) {
    EXPECT_EQ(CMiscFx::HexStrToBinArray("0102A0FF", 4), (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xFF}));
    EXPECT_EQ(CMiscFx::HexStrToBinArray("0102A0FFZZ", 2), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_TRUE(CMiscFx::HexStrToBinArray("", 0).empty());
}

TEST(CMiscFx, BinToHexStrOfIntegersUsesTheShortestEvenWidth) {
    struct Case {
        int32_t value;
        const char* hex;
    };
    for (const Case& c :
         {Case{0, "00"}, Case{5, "05"}, Case{0xFF, "FF"}, Case{0x100, "0100"}, Case{0x9000, "9000"},
          Case{0x9F26, "9F26"}, Case{0xDF8101, "DF8101"}, Case{0x12345678, "12345678"}, Case{-1, "FFFFFFFF"}}) {
        EXPECT_EQ(CMiscFx::BinToHexStr(c.value), c.hex) << c.value;
    }
    EXPECT_EQ(CMiscFx::BinToHexStr(uint8_t{0x0E}), "0E");
    EXPECT_EQ(CMiscFx::BinToHexStr(std::vector<uint8_t>{0x00, 0xAB, 0x7F}), "00AB7F");
    EXPECT_EQ(CMiscFx::BinToHexStr(std::vector<uint8_t>{}), "");
}

TEST(CMiscFx, TextConversionsRoundTripEveryEightBitCode) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string hex = CMiscFx::ConvertAscStrToHexStr(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0x41 * 2, 4), "4142");
    EXPECT_EQ(hex.substr(0xFE * 2), "FEFF");
    EXPECT_EQ(CMiscFx::ConvertHexStrToAscChars(hex), all);
    EXPECT_EQ(CMiscFx::ConvertHexStrToAscChars("746573742e747874"), "test.txt");
}

TEST(CMiscFx, MalformedInputThrowsCutErrorWhenShortAndInvalidArgumentWhenNotHex) {
    EXPECT_THROW(CMiscFx::HexStrToBin("A"), Tavro::CutError);
    EXPECT_THROW(CMiscFx::HexStrToBin(""), Tavro::CutError);
    EXPECT_THROW(CMiscFx::HexStrToBin("G0"), std::invalid_argument);
    EXPECT_THROW(CMiscFx::HexStrToBin("0A5"), std::invalid_argument);
    EXPECT_THROW(CMiscFx::AllHexStrToBin(""), Tavro::CutError);
    EXPECT_THROW(CMiscFx::AllHexStrToBin("00000000000000000"), std::invalid_argument);
    EXPECT_THROW(CMiscFx::AllHexStrToBin("12 4"), std::invalid_argument);
    EXPECT_THROW(CMiscFx::HexStrToBinArray("0102", 3), Tavro::CutError);
    EXPECT_THROW(CMiscFx::HexStrToBinArray("01x2", 2), std::invalid_argument);
    EXPECT_THROW(CMiscFx::HexStrToBinArray("", -1), std::invalid_argument);
    EXPECT_THROW(CMiscFx::ConvertHexStrToAscChars("414"), Tavro::CutError);
    EXPECT_THROW(CMiscFx::ConvertHexStrToAscChars("4G"), std::invalid_argument);
}

TEST(CMiscFx, ErrorTextNamesTheCharacterAndItsPosition) {
    try {
        CMiscFx::HexStrToBinArray("0102X3", 3);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "HexStrToBinArray: 'X' at position 4 of \"0102X3\" is not a hex digit");
    }
}
