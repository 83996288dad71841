// The DES text form and NorvaneCrypto's own hex conversions.
#include "script/NorvaneCrypto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/Checked.h"
#include "script/ScriptText.h"

namespace TavroServer {
namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct HexCase {
    const char* text;
    int value;
};

TEST(NorvaneCryptoHexStrToBin, ReadsTwoCharactersWithoutValidation) {
    const HexCase cases[] = {
        {"7F", 0x7F},
        {"7f", 0x7F},
        {"0A5", 0x0A},
        {"00", 0x00},
        {"ff", 0xFF},
        // Outside 0-9 and A-F the same arithmetic goes on: G counts 16, and
        // the result keeps its low 8 bits (16 * 16 + 0 = 256 -> 0).
        {"G0", 0x00},
        {"GG", 0x10},
        {"z1", 0x31},
        {"!!", 0x8A},
    };
    for (const auto& c : cases) EXPECT_EQ(NorvaneCrypto::HexStrToBin(c.text), c.value) << c.text;
}

TEST(NorvaneCryptoHexStrToBin, TextOfFewerThanTwoCharactersIsAnError) {
    EXPECT_THROW(NorvaneCrypto::HexStrToBin("7"), Tavro::CutError);
    EXPECT_THROW(NorvaneCrypto::HexStrToBin(""), Tavro::CutError);
}

TEST(NorvaneCryptoHexStrToBinArray, TakesExactlyTheBytesAskedFor) {
    EXPECT_EQ(NorvaneCrypto::HexStrToBinArray("0000000000000000", 8), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(NorvaneCrypto::HexStrToBinArray("12345", 2), (std::vector<std::uint8_t>{0x12, 0x34}));
    EXPECT_EQ(NorvaneCrypto::HexStrToBinArray("a0B1", 2), (std::vector<std::uint8_t>{0xA0, 0xB1}));
    EXPECT_TRUE(NorvaneCrypto::HexStrToBinArray("", 0).empty());
    EXPECT_TRUE(NorvaneCrypto::HexStrToBinArray("ABCD", 0).empty());
    EXPECT_THROW(NorvaneCrypto::HexStrToBinArray("123", 2), Tavro::CutError);
    EXPECT_THROW(NorvaneCrypto::HexStrToBinArray("1234", -1), std::invalid_argument);
}

struct KnownAnswer {
    std::string key, text, cipher;
};

std::vector<KnownAnswer> LoadKnownAnswers() {
    std::ifstream in(TAVRO_SOURCE_DIR "/tests/script/des_known_answers.txt");
    std::vector<KnownAnswer> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, text, cipher;
        fields >> key >> text >> cipher;
        rows.push_back({key, text == "-" ? std::string() : FromHex(text), cipher});
    }
    return rows;
}

// Answers made with OpenSSL's DES-CBC under a zero IV (make_des_known_answers.sh).
TEST(NorvaneCryptoDes, MatchesAnOutsideImplementation) {
    const auto rows = LoadKnownAnswers();
    ASSERT_GE(rows.size(), 12u);
    for (const auto& r : rows) {
        EXPECT_EQ(NorvaneCrypto::EncryptText(r.text, r.key), r.cipher) << r.key << " " << r.cipher;
        // The fill less one zero byte comes back after the text.
        const std::size_t zeros = 8 - r.text.size() % 8 - 1;
        EXPECT_EQ(NorvaneCrypto::DecryptText(r.cipher, r.key), r.text + std::string(zeros, '\0')) << r.cipher;
        // Hex digits of either case, in the key and in the cipher text.
        EXPECT_EQ(NorvaneCrypto::DecryptText(Lower(r.cipher), Lower(r.key)), r.text + std::string(zeros, '\0'));
    }
}

TEST(NorvaneCryptoDes, ClassicFirstBlocksOfNowIsTheTime) {
    // The two blocks every DES implementation is checked against.
    EXPECT_EQ(NorvaneCrypto::EncryptText("Now is the time ", "0123456789ABCDEF").substr(0, 32),
              "3FA40E8A984D48150B2E73F88DC5856A");
}

TEST(NorvaneCryptoDes, FillIsOneToEightZeroBytes) {
    const std::string key = "0E329232EA6D0D73";
    for (std::size_t n = 0; n <= 17; ++n) {
        const std::string text(n, 'x');
        const std::string cipher = NorvaneCrypto::EncryptText(text, key);
        EXPECT_EQ(cipher.size(), 16 * (n / 8 + 1)) << n;
        const std::size_t fill = 8 - n % 8;
        EXPECT_EQ(NorvaneCrypto::DecryptText(cipher, key), text + std::string(fill - 1, '\0')) << n;
    }
}

TEST(NorvaneCryptoDes, LineEndsBecomeLineFeedsOnBothSides) {
    const std::string key = "0123456789ABCDEF";
    EXPECT_EQ(NorvaneCrypto::EncryptText("a\r\nb\rc\n", key), NorvaneCrypto::EncryptText("a\nb\nc\n", key));
    const std::string cipher = NorvaneCrypto::EncryptText("line one\nline two", key);
    // A cipher file's closing line end: LF, or CR LF that becomes one LF, is
    // an odd last character and is dropped.
    EXPECT_EQ(NorvaneCrypto::DecryptText(cipher + "\r\n", key), NorvaneCrypto::DecryptText(cipher, key));
    EXPECT_EQ(NorvaneCrypto::DecryptText(cipher + "\n", key), NorvaneCrypto::DecryptText(cipher, key));
    EXPECT_EQ(NorvaneCrypto::DecryptText(cipher + "7", key), NorvaneCrypto::DecryptText(cipher, key));
}

TEST(NorvaneCryptoDes, EveryByteValueSurvivesTheRoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        if (c != '\r') all.push_back(static_cast<char>(c));
    const std::string key = "1FE01FE00EF10EF1";
    const std::string back = NorvaneCrypto::DecryptText(NorvaneCrypto::EncryptText(all, key), key);
    EXPECT_EQ(back.substr(0, all.size()), all);
}

struct FailureCase {
    const char* name;
    std::string cipher;
    std::string key;
};

TEST(NorvaneCryptoDes, FailuresComeBackAsTextWithoutStartMarker) {
    const std::string key = "0123456789ABCDEF";
    const FailureCase cases[] = {
        {"20 digits: 10 bytes", std::string(20, 'A'), key},
        {"no cipher data", "", key},
        {"one digit", "A", key},
        {"line end only", "\r\n", key},
        {"key of 15", std::string(16, '0'), "0123456789ABCDE"},
        {"key of 17", std::string(16, '0'), "0123456789ABCDEF0"},
        {"empty key", std::string(16, '0'), ""},
    };
    for (const auto& c : cases) {
        std::string result;
        ASSERT_NO_THROW(result = NorvaneCrypto::DecryptText(c.cipher, c.key)) << c.name;
        EXPECT_EQ(result.rfind("Error on decrypt\n", 0), 0u) << c.name << ": " << result;
        EXPECT_GT(result.size(), std::string("Error on decrypt\n").size()) << c.name << " gives a reason";
        EXPECT_FALSE(StartMarkerPresent(result)) << c.name;
    }
}

TEST(NorvaneCryptoDes, OrThrowFormTellsFailureFromText) {
    const std::string key = "0123456789ABCDEF";
    EXPECT_EQ(NorvaneCrypto::DecryptTextOrThrow(NorvaneCrypto::EncryptText("abc", key), key),
              std::string("abc\0\0\0\0", 7));
    EXPECT_THROW(NorvaneCrypto::DecryptTextOrThrow(std::string(20, 'A'), key), std::invalid_argument);
    EXPECT_THROW(NorvaneCrypto::DecryptTextOrThrow("", key), std::invalid_argument);
    // A text that merely looks like a failure is still a text.
    const std::string lookalike = "Error on decrypt\nnot really";
    EXPECT_EQ(
        NorvaneCrypto::DecryptTextOrThrow(NorvaneCrypto::EncryptText(lookalike, key), key).substr(0, lookalike.size()),
        lookalike);
}

TEST(NorvaneCryptoDes, NonHexCipherStillDeciphersWithoutFailure) {
    // No validation of the digits: a corrupted file decrypts to rubbish, which
    // the caller's marker check refuses.
    const std::string result = NorvaneCrypto::DecryptText(std::string(16, 'Z'), "0123456789ABCDEF");
    EXPECT_EQ(result.size(), 7u);
    EXPECT_NE(result.rfind("Error on decrypt", 0), 0u);
}

TEST(NorvaneCryptoDes, WrongKeyLosesTheStartMarker) {
    const std::string script = std::string(kScriptStartMarker) + "\nbody\n" + std::string(kScriptEndMarker) + "\n";
    const std::string cipher = NorvaneCrypto::EncryptText(script, "0123456789ABCDEF");
    EXPECT_TRUE(StartMarkerPresent(NorvaneCrypto::DecryptText(cipher, "0123456789ABCDEF")));
    EXPECT_FALSE(StartMarkerPresent(NorvaneCrypto::DecryptText(cipher, "FEDCBA9876543210")));
}

TEST(NorvaneCryptoDes, EncryptRefusesAKeyThatIsNotSixteenCharacters) {
    EXPECT_THROW(NorvaneCrypto::EncryptText("text", "0123"), std::invalid_argument);
    EXPECT_THROW(NorvaneCrypto::EncryptText("text", ""), std::invalid_argument);
}

}  // namespace
}  // namespace TavroServer
