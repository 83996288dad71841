// RSA and CreateRSAKeyPair through the Cryptoki functions of the token.
#include "token/RsaOperations.h"
#include "token/ZergoToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "TokenTestSupport.h"
#include "core/Sleeper.h"

namespace {

using namespace TokenTest;
using TavroServer::RSA;

// Records every pause; never waits.
class RecordingSleeper : public Tavro::Sleeper {
public:
    void Sleep(std::chrono::milliseconds d) override {
        std::lock_guard lock(m_);
        pauses_.push_back(d.count());
    }
    bool Sleep(std::chrono::milliseconds d, std::stop_token) override {
        Sleep(d);
        return true;
    }
    std::vector<long long> Pauses() const {
        std::lock_guard lock(m_);
        return pauses_;
    }

private:
    mutable std::mutex m_;
    std::vector<long long> pauses_;
};

// RSA with exponent in both places, as the log generation calls it; out starts as fill.
Bytes CallRsa(const Bytes& modulus, const Bytes& exponent, const Bytes& data, RecordingSleeper& sleeper,
              std::size_t outSize, std::uint8_t fill = 0xEE) {
    Bytes out(outSize, fill);
    EXPECT_EQ(RSA(modulus.data(), exponent.data(), exponent.data(), data.data(),
                  static_cast<std::uint16_t>(modulus.size()), out.data(), sleeper),
              1);
    return out;
}

// A short key is computed at once: C_Encrypt returns 0, nothing is polled
// and nothing waits. A long one goes to the token's worker and is polled
// every 100 ms.
void ExpectPausesAsTheModulusLengthSays(const RecordingSleeper& sleeper, std::size_t modulusBytes) {
    const auto pauses = sleeper.Pauses();
    if (modulusBytes <= Zergo::kImmediateModulusBytes) {
        EXPECT_TRUE(pauses.empty()) << modulusBytes << " bytes: computed at once, never polled";
        return;
    }
    ASSERT_FALSE(pauses.empty()) << modulusBytes << " bytes: a parallel encryption is polled at least once";
    for (auto p : pauses) EXPECT_EQ(p, 100);
}

Bytes ModulusOf128() {
    Bytes n(128, 0x5A);
    n[0] = 0xC7;
    return n;
}

TEST(RsaOperations, ExponentThreeOfTwoGivesEightInAllModulusBytes) {
    RecordingSleeper sleeper;
    const Bytes out = CallRsa(ModulusOf128(), Small(128, 3), Small(128, 2), sleeper, 140);
    // 128 bytes written, none past them. Filled in place: growing a 128-byte
    // vector here gives g++ 12 at -O3 a false -Warray-bounds.
    Bytes expected(140, 0xEE);
    const Bytes eight = Small(128, 8);
    std::copy(eight.begin(), eight.end(), expected.begin());
    EXPECT_EQ(out, expected);
    ExpectPausesAsTheModulusLengthSays(sleeper, 128);
}

TEST(RsaOperations, TokenWritesTheModulusLengthAndSetsItAsOutputLength) {
    // The same road RSA takes, with the output length in view.
    ASSERT_EQ(C_Initialize(nullptr), CKR_OK);
    CK_SESSION_HANDLE s = 0;
    ASSERT_EQ(C_OpenSession(0, CKF_RW_SESSION, nullptr, nullptr, &s), CKR_OK);
    Bytes n = ModulusOf128(), e = Small(128, 3), d = Small(128, 2), out(128, 0xEE);
    CK_OBJECT_HANDLE pub = 0xFFFF, priv = 0xFFFF;
    EXPECT_EQ(TavroServer::CreateRSAKeyPair(s, n.data(), 128, e.data(), 128, e.data(), 128, nullptr, 0, nullptr, 0,
                                            nullptr, 0, nullptr, 0, nullptr, 0, &pub, &priv),
              CKR_OK);
    EXPECT_NE(pub, 0xFFFFu);
    EXPECT_NE(priv, 0xFFFFu);
    CK_MECHANISM m = {CKM_RSA_X_509, nullptr, 0};
    ASSERT_EQ(C_EncryptInit(s, &m, pub), CKR_OK);
    EXPECT_EQ(C_GetFunctionStatus(s), CKR_OK);
    CK_USHORT len = 123;
    // A short key is computed at once: 0 from C_Encrypt, and the status says so too.
    ASSERT_EQ(C_Encrypt(s, d.data(), 128, out.data(), &len), CKR_OK);
    EXPECT_EQ(C_GetFunctionStatus(s), CKR_OK);
    EXPECT_EQ(len, 128);
    EXPECT_EQ(out, Small(128, 8));
    EXPECT_EQ(C_CloseSession(s), CKR_OK);
}

TEST(RsaOperations, ResultsMatchPythonPow) {
    for (const auto& v : LoadRawRsaVectors()) {
        RecordingSleeper sleeper;
        EXPECT_EQ(ToHex(CallRsa(v.modulus, v.exponent, v.data, sleeper, v.modulus.size())), ToHex(v.result))
            << v.modulus.size() << " bytes";
        ExpectPausesAsTheModulusLengthSays(sleeper, v.modulus.size());
    }
}

struct SpecialCase {
    const char* name;
    Bytes exponent, data, expected;
};

TEST(RsaOperations, SpecialExponentsAndData) {
    const Bytes n = ModulusOf128();
    const Bytes data = VectorOfSize(128).data;  // below any 0xC7.. modulus
    ASSERT_EQ(data.size(), 128u);
    ASSERT_LT(data[0], n[0]);
    const SpecialCase cases[] = {
        {"zero data", Small(128, 3), Bytes(128, 0), Bytes(128, 0)},
        {"exponent zero", Bytes(128, 0), data, Small(128, 1)},
        {"exponent one", Small(128, 1), data, data},
    };
    for (const auto& c : cases) {
        RecordingSleeper sleeper;
        EXPECT_EQ(ToHex(CallRsa(n, c.exponent, c.data, sleeper, 128)), ToHex(c.expected)) << c.name;
    }
}

TEST(RsaOperations, DataEqualToTheModulusLeavesTheOutputAndStopsPolling) {
    for (std::size_t length : {std::size_t{128}, std::size_t{300}}) {
        RecordingSleeper sleeper;
        Bytes n(length, 0x5A);
        n[0] = 0xC7;
        EXPECT_EQ(CallRsa(n, Small(length, 3), n, sleeper, length), Bytes(length, 0xEE)) << length;
        // The call came back: at once for a short key, after polling for a long one.
        ExpectPausesAsTheModulusLengthSays(sleeper, length);
    }
}

TEST(RsaOperations, ModulusSizeRangeWithoutPollingOutsideIt) {
    RecordingSleeper sleeper;
    EXPECT_EQ(CallRsa(Bytes(24, 0xFF), Small(24, 3), Small(24, 2), sleeper, 24), Bytes(24, 0xEE));
    EXPECT_TRUE(sleeper.Pauses().empty()) << "C_Encrypt fails at once: nothing to poll";
    EXPECT_EQ(CallRsa(Bytes(25, 0xFF), Small(25, 3), Small(25, 2), sleeper, 25), Small(25, 8));
    EXPECT_EQ(CallRsa(Bytes(512, 0xFF), Small(512, 3), Small(512, 2), sleeper, 512), Small(512, 8));
}

TEST(RsaOperations, EveryCallLeavesTwoKeyObjectsInTheSameModule) {
    RecordingSleeper sleeper;
    const auto v = VectorOfSize(64);
    CallRsa(v.modulus, v.exponent, v.data, sleeper, 64);
    const CK_ULONG before = ZergoToken_ObjectCount();
    EXPECT_EQ(ToHex(CallRsa(v.modulus, v.exponent, v.data, sleeper, 64)), ToHex(v.result));
    EXPECT_EQ(ZergoToken_ObjectCount(), before + 2);
    EXPECT_EQ(ToHex(CallRsa(v.modulus, v.exponent, v.data, sleeper, 64)), ToHex(v.result));
    EXPECT_EQ(ZergoToken_ObjectCount(), before + 4);
    EXPECT_EQ(C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(ZergoToken_ObjectCount(), before + 4);
}

TEST(RsaOperations, CryptokiCallsWithoutASessionFailWithSessionHandleInvalid) {
    ASSERT_EQ(C_Initialize(nullptr), CKR_OK);
    CK_OBJECT_HANDLE pub = 0xFFFF, priv = 0xFFFF;
    Bytes n = ModulusOf128(), e = Small(128, 3), out(128, 0xEE);
    EXPECT_EQ(TavroServer::CreateRSAKeyPair(0, n.data(), 128, e.data(), 128, e.data(), 128, nullptr, 0, nullptr, 0,
                                            nullptr, 0, nullptr, 0, nullptr, 0, &pub, &priv),
              CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(pub, 0xFFFFu);
    CK_MECHANISM m = {CKM_RSA_X_509, nullptr, 0};
    CK_USHORT len = 123;
    EXPECT_EQ(C_EncryptInit(0, &m, pub), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(C_Encrypt(0, e.data(), 128, out.data(), &len), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(C_GetFunctionStatus(0), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(C_CloseSession(0), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(C_Initialize(&len), CKR_ARGUMENTS_BAD);
}

TEST(RsaTransform, RefusesSizesThatOverrunTheNumberBuffers) {
    RecordingSleeper sleeper;
    const auto v511 = VectorOfSize(511);
    const auto v512 = VectorOfSize(512);
    ASSERT_EQ(v511.modulus.size(), 511u);
    ASSERT_EQ(v512.modulus.size(), 512u);

    auto r = TavroServer::RsaTransform(v511.modulus, v511.exponent, v511.data, sleeper);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(ToHex(r.output), ToHex(v511.result));

    r = TavroServer::RsaTransform(v512.modulus, v512.exponent, v512.data, sleeper);
    EXPECT_NE(r.failure.find("512 bytes is too long: at most 511"), std::string::npos) << r.failure;
    EXPECT_TRUE(r.output.empty());

    const Bytes n = ModulusOf128();
    EXPECT_NE(TavroServer::RsaTransform(n, Small(127, 3), Small(128, 2), sleeper).failure, "");
    EXPECT_NE(TavroServer::RsaTransform(n, Small(128, 3), Small(129, 2), sleeper).failure, "");
    EXPECT_NE(TavroServer::RsaTransform({}, {}, {}, sleeper).failure, "");
    // The token's refusals are no failure here: the result is zero bytes.
    r = TavroServer::RsaTransform(n, Small(128, 3), n, sleeper);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.output, Bytes(128, 0));
}

// The sample scripts' enciphered PIN blocks decipher with the default VERIFY key pairs.
TEST(RsaTransform, DeciphersTheSamplePinBlocksWithTheDefaultKeyPairs) {
    std::ifstream pairs(TAVRO_SOURCE_DIR "/samples/scripts/verify-key-pairs.txt");
    std::map<std::string, std::string> pair;
    for (std::string line; std::getline(pairs, line);)
        if (auto eq = line.find('='); eq != std::string::npos) pair[line.substr(0, eq)] = line.substr(eq + 1);
    const struct {
        const char* script;
        const char* pair;
        const char* pinBlock;
    } cases[] = {
        {"sample2-t0-enciphered-pin.txt", "VerifyKeyPairA", "241234FFFFFFFFFF"},
        {"sample3-options-offline-decline.txt", "VerifyKeyPairB", "240000FFFFFFFFFF"},
        {"sample5-pin-key-apart.txt", "VerifyKeyPairA", "249876FFFFFFFFFF"},
    };
    for (const auto& c : cases) {
        std::ifstream script(std::string(TAVRO_SOURCE_DIR "/samples/scripts/") + c.script);
        std::string verify;
        for (std::string line; std::getline(script, line);) {
            const std::string expect = "* > EXPECT TERMINAL COMMAND DATA > 0020008840";
            if (line.rfind(expect, 0) == 0) verify = line.substr(expect.size(), 128);
        }
        ASSERT_EQ(verify.size(), 128u) << c.script;
        const std::string& keys = pair[c.pair];
        ASSERT_EQ(keys.size(), 256u) << c.pair;
        RecordingSleeper sleeper;
        auto r = TavroServer::RsaTransform(FromHex(keys.substr(0, 128)), FromHex(keys.substr(128)), FromHex(verify),
                                           sleeper);
        ASSERT_EQ(r.failure, "");
        EXPECT_EQ(ToHex(r.output).substr(0, 18), std::string("7F") + c.pinBlock) << c.script;
    }
}

}  // namespace
