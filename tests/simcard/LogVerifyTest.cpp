// The enciphered PIN block of a VERIFY in the log: the key pair chosen by the
// exponents met before it, the raw RSA transform, and what the block shows
// when the numbers do not fit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "LogTestSupport.h"
#include "simcard/LogVerifyKeys.h"

namespace {

using LogTest::Expect;
using LogTest::LogRun;
using LogTest::Record;
using LogTest::Script;

std::string Repeat(const std::string& byte, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += byte;
    return s;
}

// A 512-bit modulus of all FF and small exponents: 5 ^ 1 and 5 ^ 2 tell the
// pairs apart in the deciphered line.
const std::string kModulus = Repeat("FF", 64);
const std::string kData = Repeat("00", 63) + "05";
const std::string kPairA = kModulus + Repeat("00", 63) + "01";
const std::string kPairB = kModulus + Repeat("00", 63) + "02";
const std::string kVerify = "0020008840" + kData;

TEST(LogVerify, TheDefaultPairsAreTheSampleCardsPairs) {
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/verify-key-pairs.txt");
    std::string a, b;
    std::getline(in, a);
    std::getline(in, b);
    for (std::string* line : {&a, &b})
        if (!line->empty() && line->back() == '\r') line->pop_back();
    const TavroServer::VerifyKeyPair pairA = TavroServer::LoadVerifyKeyPair(nullptr, true);
    const TavroServer::VerifyKeyPair pairB = TavroServer::LoadVerifyKeyPair(nullptr, false);
    EXPECT_EQ("VerifyKeyPairA=" + pairA.modulus + pairA.exponent, a);
    EXPECT_EQ("VerifyKeyPairB=" + pairB.modulus + pairB.exponent, b);
    EXPECT_EQ(pairA.modulus.size(), 128u);
    EXPECT_EQ(pairB.exponent.size(), 128u);
}

TEST(LogVerify, TheSamplePinBlocksDecipherWithTheirDefaultPairs) {
    struct Case {
        const char* script;
        bool pairA;
        const char* pinBlock;
    };
    for (const Case& c : {Case{"sample2-t0-enciphered-pin.txt", true, "7F241234FFFFFFFFFF"},
                          Case{"sample3-options-offline-decline.txt", false, "7F240000FFFFFFFFFF"}}) {
        std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/" + c.script);
        std::string line, verify;
        while (std::getline(in, line))
            if (line.find("EXPECT TERMINAL COMMAND DATA > 0020008840") != std::string::npos)
                verify = line.substr(line.find("0020008840"), 10 + 128);
        ASSERT_EQ(verify.size(), 138u) << c.script;
        LogRun run(Script({}), "");
        const TavroServer::VerifyKeyPair pair = TavroServer::LoadVerifyKeyPair(nullptr, c.pairA);
        const std::string deciphered = run.card->RSAData(verify.substr(10), pair.modulus, pair.exponent);
        EXPECT_EQ(deciphered.rfind(c.pinBlock, 0), 0u) << c.script << ": " << deciphered;
        EXPECT_TRUE(run.card->csRSAError.empty());
    }
}

// A record answer 70 L elements, given whole at once under T=1.
std::string WithRecord(const std::string& elements) {
    static const char* digits = "0123456789ABCDEF";
    const std::size_t n = elements.size() / 2;
    const std::string length{digits[n >> 4], digits[n & 15]};
    const std::size_t whole = n + 2;
    const std::string le{digits[whole >> 4], digits[whole & 15]};
    return Script({Expect("00B2011400"), "6C" + le, Expect("00B20114" + le), "C070" + length + elements + "9000",
                   Expect(kVerify), "9000"});
}

TEST(LogVerify, ThePairFollowsTheExponentsMetEarlierInTheLog) {
    struct Case {
        const char* what;
        std::string elements;
        bool pairA;
    };
    const Case cases[] = {
        {"9F47 010001", "9F4703010001", true},
        {"9F2E 010001", "9F2E03010001", true},
        {"9F47 and 9F2E 03", "9F4701039F2E0103", false},
        {"no exponent", "5F340100", false},
    };
    for (const Case& c : cases) {
        LogRun run(WithRecord(c.elements), Record({"00B2011400", kVerify}));
        run.settings.SetSecret("VerifyKeyPairA", kPairA);
        run.settings.SetSecret("VerifyKeyPairB", kPairB);
        run.Run();
        ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
        ASSERT_EQ(run.blocks.size(), 2u) << c.what;
        const std::string expected = "\n* Deciphered Verify Command Data\nD - " +
                                     std::string(c.pairA ? "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                                         : "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
        const std::string last = c.pairA ? "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 \n"
                                         : "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 19 \n";
        EXPECT_NE(run.blocks[1].find(expected), std::string::npos) << c.what << "\n" << run.blocks[1];
        EXPECT_NE(run.blocks[1].find(last + "\nC - 90 00 "), std::string::npos) << c.what << "\n" << run.blocks[1];
    }
}

TEST(LogVerify, NumbersThatDoNotFitAreRefusedWithTheirText) {
    struct Case {
        const char* what;
        std::string data, modulus, exponent;
        const char* failure;
    };
    const std::string m64 = Repeat("FF", 64);
    const Case cases[] = {
        {"exponent of another length", Repeat("00", 64), m64, Repeat("01", 63),
         "\n* RSA FAIL - Modulus & Exponent are not the same length"},
        {"data of another length", Repeat("00", 63), m64, "03",
         "\n* RSA FAIL - Data To Process is not the same length as Modulus & Exponent"},
        {"modulus of 512 bytes", Repeat("00", 512), Repeat("FF", 512), Repeat("00", 511) + "03",
         "\n* RSA FAIL - Modulus is longer than 511 bytes"},
        {"not hex", "Z" + Repeat("0", 127), m64, "03",
         "\n* RSA FAIL - Modulus, Exponent or Data To Process is not hex"},
    };
    for (const Case& c : cases) {
        LogRun run(Script({}), "");
        EXPECT_EQ(run.card->RSAData(c.data, c.modulus, c.exponent), "RSAError") << c.what;
        EXPECT_EQ(run.card->csRSAError, c.failure) << c.what;
    }
    // Short exponents are widened; a modulus of 511 bytes still fits its buffer.
    LogRun run(Script({}), "");
    EXPECT_EQ(run.card->RSAData(Repeat("00", 63) + "02", m64, "03"), Repeat("00", 63) + "08");
    EXPECT_EQ(run.card->RSAData(Repeat("00", 510) + "02", Repeat("FF", 511), "03"), Repeat("00", 510) + "08");
    // Data not below the modulus: the token computes nothing.
    EXPECT_EQ(run.card->RSAData(m64, m64, "03"), Repeat("00", 64));
    EXPECT_TRUE(run.card->csRSAError.empty());
}

TEST(LogVerify, AFailedDeciphermentSaysWhyInTheBlockAndNeverShowsTheKey) {
    struct Case {
        const char* what;
        std::string pairB;
        const char* failure;
    };
    const Case cases[] = {
        {"a pair of 32-byte numbers", Repeat("FF", 32) + Repeat("00", 31) + "03",
         "\n* RSA FAIL - Data To Process is not the same length as Modulus & Exponent\n"},
        {"a setting that is no key pair", "C9F0067AF9CCDB95XYZ",
         "\n* RSA FAIL - Setting VerifyKeyPairB is not a modulus and a private exponent of equal length in hex\n"},
    };
    for (const Case& c : cases) {
        LogRun run(Script({Expect(kVerify), "9000"}), Record({kVerify}));
        run.settings.SetSecret("VerifyKeyPairB", c.pairB);
        run.Run();
        ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
        ASSERT_EQ(run.blocks.size(), 1u);
        const std::string& block = run.blocks[0];
        EXPECT_NE(block.find(std::string(c.failure) + "\nC - 90 00 "), std::string::npos) << c.what << "\n" << block;
        EXPECT_EQ(block.find("D - "), std::string::npos) << c.what;
        EXPECT_EQ(run.log.find(c.pairB.substr(0, 16)), std::string::npos) << c.what;
    }
}

}  // namespace
