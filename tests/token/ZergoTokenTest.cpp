// The token itself: sessions, objects, raw RSA encryption and its return codes.
#include "token/ZergoToken.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "TokenTestSupport.h"

namespace {

using namespace TokenTest;
using Zergo::ZergoToken;

// A key pair's templates as the server library builds them.
struct KeyTemplates {
    CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY, privateClass = CKO_PRIVATE_KEY;
    CK_KEY_TYPE keyType = CKK_RSA;
    CK_BBOOL yes = 1, no = 0;
    char label[8] = "RSA Key";
    Bytes modulus, exponent;

    KeyTemplates(Bytes n, Bytes e) : modulus(std::move(n)), exponent(std::move(e)) {}

    std::vector<CK_ATTRIBUTE> Public(bool tokenObject = true) {
        return {{CKA_CLASS, &publicClass, 2},
                {CKA_KEY_TYPE, &keyType, 2},
                {CKA_TOKEN, tokenObject ? &yes : &no, 1},
                {CKA_LABEL, label, 8},
                {CKA_ENCRYPT, &yes, 1},
                {CKA_WRAP, &yes, 1},
                {CKA_VERIFY, &yes, 1},
                {CKA_MODULUS, modulus.data(), static_cast<CK_USHORT>(modulus.size())},
                {CKA_PUBLIC_EXPONENT, exponent.data(), static_cast<CK_USHORT>(exponent.size())}};
    }
    std::vector<CK_ATTRIBUTE> Private() {
        return {{CKA_CLASS, &privateClass, 2},
                {CKA_KEY_TYPE, &keyType, 2},
                {CKA_TOKEN, &yes, 1},
                {CKA_LABEL, label, 8},
                {CKA_DECRYPT, &yes, 1},
                {CKA_UNWRAP, &yes, 1},
                {CKA_SIGN, &yes, 1},
                {CKA_MODULUS, modulus.data(), static_cast<CK_USHORT>(modulus.size())},
                {CKA_PUBLIC_EXPONENT, exponent.data(), static_cast<CK_USHORT>(exponent.size())},
                {CKA_PRIVATE_EXPONENT, exponent.data(), static_cast<CK_USHORT>(exponent.size())},
                {CKA_PRIME_1, nullptr, 0},
                {CKA_PRIME_2, nullptr, 0},
                {CKA_EXPONENT_1, nullptr, 0},
                {CKA_EXPONENT_2, nullptr, 0},
                {CKA_COEFFICIENT, nullptr, 0}};
    }
};

CK_MECHANISM RawRsa() { return {CKM_RSA_X_509, nullptr, 0}; }

class TokenTest : public ::testing::Test {
protected:
    CK_SESSION_HANDLE Open(ZergoToken& token, CK_FLAGS flags = CKF_RW_SESSION) {
        CK_SESSION_HANDLE s = 0;
        EXPECT_EQ(token.OpenSession(0, flags, &s), CKR_OK);
        return s;
    }
    CK_OBJECT_HANDLE PublicKey(ZergoToken& token, CK_SESSION_HANDLE s, KeyTemplates& t, bool tokenObject = true) {
        auto tpl = t.Public(tokenObject);
        CK_OBJECT_HANDLE h = 0xFFFF;
        EXPECT_EQ(token.CreateObject(s, tpl.data(), static_cast<CK_USHORT>(tpl.size()), &h), CKR_OK);
        return h;
    }
    // Polls a parallel session until its worker has ended.
    CK_RV Finish(ZergoToken& token, CK_SESSION_HANDLE s) {
        CK_RV rv;
        while ((rv = token.GetFunctionStatus(s)) == CKR_FUNCTION_PARALLEL) std::this_thread::yield();
        return rv;
    }
    // Every parallel encryption on the worker, which these tests watch.
    ZergoToken token_{Zergo::TokenOptions{{}, 0}};
};

TEST_F(TokenTest, SessionsAreNumberedAndCheckedEverywhere) {
    CK_SESSION_HANDLE s = 0;
    EXPECT_EQ(token_.OpenSession(1, CKF_RW_SESSION, &s), CKR_SLOT_ID_INVALID);
    EXPECT_EQ(token_.OpenSession(0, CKF_RW_SESSION, nullptr), CKR_ARGUMENTS_BAD);
    const CK_SESSION_HANDLE a = Open(token_), b = Open(token_);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(token_.CloseSession(a), CKR_OK);

    // A closed or never-opened session (0 is RSA's "no session") fails every call.
    KeyTemplates t(Bytes(64, 0xC1), Small(64, 3));
    auto tpl = t.Public();
    CK_OBJECT_HANDLE h = 0xFFFF;
    CK_MECHANISM m = RawRsa();
    Bytes out(64);
    CK_USHORT len = 123;
    for (CK_SESSION_HANDLE bad : {a, CK_SESSION_HANDLE{0}, CK_SESSION_HANDLE{999}}) {
        EXPECT_EQ(token_.CreateObject(bad, tpl.data(), 9, &h), CKR_SESSION_HANDLE_INVALID);
        EXPECT_EQ(token_.EncryptInit(bad, &m, 1), CKR_SESSION_HANDLE_INVALID);
        EXPECT_EQ(token_.Encrypt(bad, out.data(), 64, out.data(), &len), CKR_SESSION_HANDLE_INVALID);
        EXPECT_EQ(token_.GetFunctionStatus(bad), CKR_SESSION_HANDLE_INVALID);
        EXPECT_EQ(token_.CloseSession(bad), CKR_SESSION_HANDLE_INVALID);
    }
    EXPECT_EQ(h, 0xFFFFu);
    EXPECT_EQ(token_.SessionCount(), 1u);
}

TEST_F(TokenTest, PublicKeyNeedsClassKeyTypeModulusAndExponent) {
    const CK_SESSION_HANDLE s = Open(token_);
    KeyTemplates t(Bytes(64, 0xC1), Small(64, 3));
    for (CK_ATTRIBUTE_TYPE required : {CKA_CLASS, CKA_KEY_TYPE, CKA_MODULUS, CKA_PUBLIC_EXPONENT}) {
        auto tpl = t.Public();
        std::erase_if(tpl, [&](const CK_ATTRIBUTE& a) { return a.type == required; });
        CK_OBJECT_HANDLE h = 0xFFFF;
        EXPECT_EQ(token_.CreateObject(s, tpl.data(), static_cast<CK_USHORT>(tpl.size()), &h), CKR_TEMPLATE_INCOMPLETE)
            << required;
        EXPECT_EQ(h, 0xFFFFu);
    }
    auto tpl = t.Public();
    CK_OBJECT_CLASS secret = 4;
    tpl[0].pValue = &secret;
    CK_OBJECT_HANDLE h = 0xFFFF;
    EXPECT_EQ(token_.CreateObject(s, tpl.data(), 9, &h), CKR_ATTRIBUTE_VALUE_INVALID);
    tpl = t.Public();
    tpl[3].type = 0x0999;
    EXPECT_EQ(token_.CreateObject(s, tpl.data(), 9, &h), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(token_.ObjectCount(), 0u);

    // The two templates of a key pair, with the private one's empty primes.
    auto priv = t.Private();
    EXPECT_EQ(token_.CreateObject(s, priv.data(), 15, &h), CKR_OK);
    EXPECT_NE(PublicKey(token_, s, t), h);
    EXPECT_EQ(token_.ObjectCount(), 2u);
}

TEST_F(TokenTest, TokenObjectsOutliveTheirSessionSessionObjectsDoNot) {
    KeyTemplates t(Bytes(64, 0xC1), Small(64, 3));
    const CK_SESSION_HANDLE s = Open(token_);
    const CK_OBJECT_HANDLE kept = PublicKey(token_, s, t, true);
    PublicKey(token_, s, t, false);
    EXPECT_EQ(token_.ObjectCount(), 2u);
    EXPECT_EQ(token_.CloseSession(s), CKR_OK);
    EXPECT_EQ(token_.ObjectCount(), 1u);
    // The kept key still serves a new session.
    const CK_SESSION_HANDLE s2 = Open(token_);
    CK_MECHANISM m = RawRsa();
    EXPECT_EQ(token_.EncryptInit(s2, &m, kept), CKR_OK);
}

TEST_F(TokenTest, NoObjectIsEverGivenTheHandleCallersStartWith) {
    KeyTemplates t(Bytes(64, 0xC1), Small(64, 3));
    const CK_SESSION_HANDLE s = Open(token_);
    auto tpl = t.Public(false);
    std::set<CK_OBJECT_HANDLE> seen;
    CK_OBJECT_HANDLE h = 0;
    while (h < 0x10002) {
        ASSERT_EQ(token_.CreateObject(s, tpl.data(), 9, &h), CKR_OK);
        ASSERT_NE(h, 0xFFFFu);
        ASSERT_NE(h, 0u);
    }
    CK_MECHANISM m = RawRsa();
    EXPECT_EQ(token_.EncryptInit(s, &m, 0xFFFF), CKR_KEY_HANDLE_INVALID);
}

struct SizeCase {
    Bytes modulus;
    CK_RV init;
};

TEST_F(TokenTest, KeySizeRangeIsTwoHundredFiftySixToFourThousandNinetySixBits) {
    const SizeCase cases[] = {
        {Bytes(24, 0xFF), CKR_KEY_SIZE_RANGE},
        {Small(25, 0x01), CKR_KEY_SIZE_RANGE},  // 25 bytes whose value has 1 bit
        {[] {
             Bytes b(25, 0);
             b[0] = 0x01;
             return b;
         }(),
         CKR_OK},  // 193 bits round up to 256
        {Bytes(25, 0xFF), CKR_OK},
        {Bytes(512, 0xFF), CKR_OK},
        {[] {
             Bytes b(513, 0xFF);
             b[0] = 0x01;
             return b;
         }(),
         CKR_KEY_SIZE_RANGE},
        {[] {
             Bytes b(513, 0xFF);
             b[0] = 0x00;
             return b;
         }(),
         CKR_KEY_SIZE_RANGE},  // 4096 bits in 513 bytes
        {Bytes(64, 0x00), CKR_KEY_SIZE_RANGE},
    };
    const CK_SESSION_HANDLE s = Open(token_);
    for (const auto& c : cases) {
        KeyTemplates t(c.modulus, Small(c.modulus.size(), 3));
        CK_MECHANISM m = RawRsa();
        EXPECT_EQ(token_.EncryptInit(s, &m, PublicKey(token_, s, t)), c.init) << c.modulus.size();
        // No encryption is prepared when the size is refused.
        Bytes out(c.modulus.size(), 0xEE), data(c.modulus.size(), 0);
        CK_USHORT len = 123;
        const CK_RV rv = token_.Encrypt(s, data.data(), static_cast<CK_USHORT>(data.size()), out.data(), &len);
        if (c.init == CKR_OK) {
            EXPECT_EQ(rv, CKR_FUNCTION_PARALLEL);
            EXPECT_EQ(Finish(token_, s), CKR_OK);
            EXPECT_EQ(out, Bytes(c.modulus.size(), 0));
        } else {
            EXPECT_EQ(rv, CKR_OPERATION_NOT_INITIALIZED);
            EXPECT_EQ(out, Bytes(c.modulus.size(), 0xEE));
        }
    }
}

TEST_F(TokenTest, EncryptInitRefusals) {
    const CK_SESSION_HANDLE s = Open(token_);
    KeyTemplates t(Bytes(64, 0xC1), Small(64, 3));
    const CK_OBJECT_HANDLE key = PublicKey(token_, s, t);
    auto priv = t.Private();
    CK_OBJECT_HANDLE privateKey = 0;
    ASSERT_EQ(token_.CreateObject(s, priv.data(), 15, &privateKey), CKR_OK);
    CK_MECHANISM pkcs1 = {0x0001, nullptr, 0}, raw = RawRsa();
    EXPECT_EQ(token_.EncryptInit(s, &pkcs1, key), CKR_MECHANISM_INVALID);
    EXPECT_EQ(token_.EncryptInit(s, nullptr, key), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(token_.EncryptInit(s, &raw, 4242), CKR_KEY_HANDLE_INVALID);
    EXPECT_EQ(token_.EncryptInit(s, &raw, privateKey), CKR_KEY_TYPE_INCONSISTENT);
    Bytes data(64), out(64);
    CK_USHORT len = 0;
    EXPECT_EQ(token_.Encrypt(s, data.data(), 64, out.data(), &len), CKR_OPERATION_NOT_INITIALIZED);
}

TEST_F(TokenTest, ParallelEncryptionRunsOnTheWorkerAndReportsThroughStatus) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ZergoToken token(Zergo::TokenOptions{[released] { released.wait(); }, 0});
    const CK_SESSION_HANDLE s = Open(token);
    Bytes modulus(128, 0xFF);
    modulus[0] = 0x9B;
    KeyTemplates t(modulus, Small(128, 3));
    CK_MECHANISM m = RawRsa();
    ASSERT_EQ(token.EncryptInit(s, &m, PublicKey(token, s, t)), CKR_OK);
    EXPECT_EQ(token.GetFunctionStatus(s), CKR_OK);

    Bytes data = Small(128, 0x02), out(130, 0xEE);
    CK_USHORT len = 123;
    EXPECT_EQ(token.Encrypt(s, data.data(), 128, out.data(), &len), CKR_FUNCTION_PARALLEL);
    data.assign(128, 0x77);  // the token copied the input
    EXPECT_EQ(token.GetFunctionStatus(s), CKR_FUNCTION_PARALLEL);
    EXPECT_EQ(token.GetFunctionStatus(s), CKR_FUNCTION_PARALLEL);
    EXPECT_EQ(token.EncryptInit(s, &m, 1), CKR_OPERATION_ACTIVE);
    EXPECT_EQ(out, Bytes(130, 0xEE));
    EXPECT_EQ(len, 123);
    release.set_value();

    EXPECT_EQ(Finish(token, s), CKR_OK);
    Bytes expected = Small(128, 0x08);
    expected.push_back(0xEE);
    expected.push_back(0xEE);
    EXPECT_EQ(out, expected);  // exactly the modulus length written
    EXPECT_EQ(len, 128);       // whatever length was passed in
    EXPECT_EQ(token.GetFunctionStatus(s), CKR_OK);
    EXPECT_EQ(token.CloseSession(s), CKR_OK);
}

TEST_F(TokenTest, DataNotBelowTheModulusEndsTheWorkerWithDataInvalid) {
    const CK_SESSION_HANDLE s = Open(token_);
    Bytes modulus(64, 0xAB);
    KeyTemplates t(modulus, Small(64, 3));
    const CK_OBJECT_HANDLE key = PublicKey(token_, s, t);
    CK_MECHANISM m = RawRsa();
    for (Bytes data : {modulus, Bytes(64, 0xFF)}) {
        ASSERT_EQ(token_.EncryptInit(s, &m, key), CKR_OK);
        Bytes out(64, 0xEE);
        CK_USHORT len = 123;
        EXPECT_EQ(token_.Encrypt(s, data.data(), 64, out.data(), &len), CKR_FUNCTION_PARALLEL);
        EXPECT_EQ(Finish(token_, s), CKR_DATA_INVALID);
        // The same result until another function of the session ends.
        EXPECT_EQ(token_.GetFunctionStatus(s), CKR_DATA_INVALID);
        EXPECT_EQ(token_.GetFunctionStatus(s), CKR_DATA_INVALID);
        EXPECT_EQ(out, Bytes(64, 0xEE));
        EXPECT_EQ(len, 123);
    }
    ASSERT_EQ(token_.EncryptInit(s, &m, key), CKR_OK);
    EXPECT_EQ(token_.GetFunctionStatus(s), CKR_OK);
}

TEST_F(TokenTest, DataLengthAgainstTheModulusLength) {
    const CK_SESSION_HANDLE s = Open(token_);
    const auto v = VectorOfSize(64);
    KeyTemplates t(v.modulus, v.exponent);
    const CK_OBJECT_HANDLE key = PublicKey(token_, s, t);
    CK_MECHANISM m = RawRsa();

    ASSERT_EQ(token_.EncryptInit(s, &m, key), CKR_OK);
    Bytes longer = v.data;
    longer.insert(longer.begin(), 0);
    Bytes out(65, 0xEE);
    CK_USHORT len = 123;
    EXPECT_EQ(token_.Encrypt(s, longer.data(), 65, out.data(), &len), CKR_DATA_LEN_RANGE);
    EXPECT_EQ(out, Bytes(65, 0xEE));

    // Shorter data stands right-aligned: the row's data without its leading zeros.
    const auto shortRow = VectorOfSize(64, 1);  // data with 32 leading zero bytes
    KeyTemplates t2(shortRow.modulus, shortRow.exponent);
    ASSERT_EQ(token_.EncryptInit(s, &m, PublicKey(token_, s, t2)), CKR_OK);
    Bytes trimmed(shortRow.data.begin() + 32, shortRow.data.end());
    ASSERT_EQ(Bytes(shortRow.data.begin(), shortRow.data.begin() + 32), Bytes(32, 0));
    out.assign(64, 0xEE);
    EXPECT_EQ(token_.Encrypt(s, trimmed.data(), static_cast<CK_USHORT>(trimmed.size()), out.data(), &len),
              CKR_FUNCTION_PARALLEL);
    EXPECT_EQ(Finish(token_, s), CKR_OK);
    EXPECT_EQ(ToHex(out), ToHex(shortRow.result));
}

TEST_F(TokenTest, SerialSessionComputesAtOnce) {
    const CK_SESSION_HANDLE s = Open(token_, CKF_RW_SESSION | CKF_SERIAL_SESSION);
    const auto v = VectorOfSize(128, 2);
    KeyTemplates t(v.modulus, v.exponent);
    CK_MECHANISM m = RawRsa();
    ASSERT_EQ(token_.EncryptInit(s, &m, PublicKey(token_, s, t)), CKR_OK);
    Bytes data = v.data, out(v.modulus.size());
    CK_USHORT len = 0;
    EXPECT_EQ(token_.Encrypt(s, data.data(), static_cast<CK_USHORT>(data.size()), out.data(), &len), CKR_OK);
    EXPECT_EQ(ToHex(out), ToHex(v.result));
    EXPECT_EQ(len, v.modulus.size());
    EXPECT_EQ(token_.GetFunctionStatus(s), CKR_FUNCTION_NOT_PARALLEL);
    ASSERT_EQ(token_.EncryptInit(s, &m, PublicKey(token_, s, t)), CKR_OK);
    EXPECT_EQ(token_.Encrypt(s, t.modulus.data(), static_cast<CK_USHORT>(t.modulus.size()), out.data(), &len),
              CKR_DATA_INVALID);
}

TEST_F(TokenTest, ClosingASessionWaitsForItsWorker) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ZergoToken token(Zergo::TokenOptions{[released] { released.wait(); }, 0});
    const CK_SESSION_HANDLE s = Open(token);
    const auto v = VectorOfSize(64);
    KeyTemplates t(v.modulus, v.exponent);
    CK_MECHANISM m = RawRsa();
    ASSERT_EQ(token.EncryptInit(s, &m, PublicKey(token, s, t)), CKR_OK);
    Bytes data = v.data, out(64, 0xEE);
    CK_USHORT len = 0;
    ASSERT_EQ(token.Encrypt(s, data.data(), 64, out.data(), &len), CKR_FUNCTION_PARALLEL);
    auto closed = std::async(std::launch::async, [&] { return token.CloseSession(s); });
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(closed.get(), CKR_OK);
    EXPECT_EQ(ToHex(out), ToHex(v.result));
}

TEST(TokenModularPower, MatchesPythonPowForEveryVector) {
    for (const auto& v : LoadRawRsaVectors())
        EXPECT_EQ(ToHex(Zergo::ModularPower(v.data, v.exponent, v.modulus, v.modulus.size())), ToHex(v.result))
            << v.modulus.size();
}

}  // namespace

namespace {

// A parallel session computes a short key at once (0 from Encrypt, no worker,
// nothing to poll) and leaves a long one to the worker.
TEST(TokenImmediate, AParallelSessionComputesAShortKeyAtOnceAndALongOneOnTheWorker) {
    ZergoToken token;
    CK_SESSION_HANDLE s = 0;
    ASSERT_EQ(token.OpenSession(0, CKF_RW_SESSION, &s), CKR_OK);
    for (std::size_t length : {std::size_t{248}, Zergo::kImmediateModulusBytes, std::size_t{257}}) {
        Bytes modulus(length, 0x5A);
        modulus[0] = 0xC7;
        KeyTemplates t(modulus, Small(length, 3));
        auto tpl = t.Public(false);
        CK_OBJECT_HANDLE key = 0xFFFF;
        ASSERT_EQ(token.CreateObject(s, tpl.data(), static_cast<CK_USHORT>(tpl.size()), &key), CKR_OK);
        CK_MECHANISM m = RawRsa();
        ASSERT_EQ(token.EncryptInit(s, &m, key), CKR_OK);
        Bytes data = Small(length, 2), out(length, 0xEE);
        CK_USHORT len = 123;
        const CK_RV rv = token.Encrypt(s, data.data(), static_cast<CK_USHORT>(length), out.data(), &len);
        if (length <= Zergo::kImmediateModulusBytes) {
            EXPECT_EQ(rv, CKR_OK) << length;
            EXPECT_EQ(out, Small(length, 8)) << "written before Encrypt returned";
        } else {
            EXPECT_EQ(rv, CKR_FUNCTION_PARALLEL) << length;
            CK_RV status;
            while ((status = token.GetFunctionStatus(s)) == CKR_FUNCTION_PARALLEL) std::this_thread::yield();
            EXPECT_EQ(status, CKR_OK);
            EXPECT_EQ(out, Small(length, 8));
        }
        EXPECT_EQ(token.GetFunctionStatus(s), CKR_OK) << length;
    }
}

}  // namespace
