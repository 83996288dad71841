#include "token/RsaOperations.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "core/Sleeper.h"
#include "token/TokenLibrary.h"

namespace TavroServer {
namespace {

constexpr std::chrono::milliseconds kStatusPollInterval{100};

// Template records point at the caller's values; Cryptoki's records are not const.
void* Value(const void* p) { return const_cast<void*>(p); }

}  // namespace

CK_RV CreateRSAKeyPair(CK_SESSION_HANDLE hSession, const std::uint8_t* pbModulus, CK_USHORT usModulusLen,
                       const std::uint8_t* pbPublicExponent, CK_USHORT usPublicExponentLen,
                       const std::uint8_t* pbPrivateExponent, CK_USHORT usPrivateExponentLen,
                       const std::uint8_t* pbPrime1, CK_USHORT usPrime1Len, const std::uint8_t* pbPrime2,
                       CK_USHORT usPrime2Len, const std::uint8_t* pbExponent1, CK_USHORT usExponent1Len,
                       const std::uint8_t* pbExponent2, CK_USHORT usExponent2Len, const std::uint8_t* pbCoefficient,
                       CK_USHORT usCoefficientLen, CK_OBJECT_HANDLE* phPubKey, CK_OBJECT_HANDLE* phPrivKey) {
    CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
    CK_KEY_TYPE keyType = CKK_RSA;
    CK_BBOOL yes = 1;
    char label[] = "RSA Key";  // with its zero byte: 8 bytes

    CK_ATTRIBUTE publicTemplate[] = {
        {CKA_CLASS, &publicClass, sizeof publicClass},
        {CKA_KEY_TYPE, &keyType, sizeof keyType},
        {CKA_TOKEN, &yes, sizeof yes},
        {CKA_LABEL, label, sizeof label},
        {CKA_ENCRYPT, &yes, sizeof yes},
        {CKA_WRAP, &yes, sizeof yes},
        {CKA_VERIFY, &yes, sizeof yes},
        {CKA_MODULUS, Value(pbModulus), usModulusLen},
        {CKA_PUBLIC_EXPONENT, Value(pbPublicExponent), usPublicExponentLen},
    };
    CK_ATTRIBUTE privateTemplate[] = {
        {CKA_CLASS, &privateClass, sizeof privateClass},
        {CKA_KEY_TYPE, &keyType, sizeof keyType},
        {CKA_TOKEN, &yes, sizeof yes},
        {CKA_LABEL, label, sizeof label},
        {CKA_DECRYPT, &yes, sizeof yes},
        {CKA_UNWRAP, &yes, sizeof yes},
        {CKA_SIGN, &yes, sizeof yes},
        {CKA_MODULUS, Value(pbModulus), usModulusLen},
        {CKA_PUBLIC_EXPONENT, Value(pbPublicExponent), usPublicExponentLen},
        {CKA_PRIVATE_EXPONENT, Value(pbPrivateExponent), usPrivateExponentLen},
        {CKA_PRIME_1, Value(pbPrime1), usPrime1Len},
        {CKA_PRIME_2, Value(pbPrime2), usPrime2Len},
        {CKA_EXPONENT_1, Value(pbExponent1), usExponent1Len},
        {CKA_EXPONENT_2, Value(pbExponent2), usExponent2Len},
        {CKA_COEFFICIENT, Value(pbCoefficient), usCoefficientLen},
    };
    static_assert(std::size(publicTemplate) == 9 && std::size(privateTemplate) == 15);

    const TokenLibrary& token = ProductTokenLibrary();
    if (!token.failure.empty()) return CKR_GENERAL_ERROR;
    token.functions.createObject(hSession, publicTemplate, 9, phPubKey);
    return token.functions.createObject(hSession, privateTemplate, 15, phPrivKey);
}

std::int32_t RSA(const std::uint8_t* PublicKey, const std::uint8_t* PubExponent, const std::uint8_t* Exponent,
                 const std::uint8_t* DataToSign, std::uint16_t nModLen, std::uint8_t* ReturnData,
                 Tavro::Sleeper& sleeper) {
    CK_SESSION_HANDLE session = 0;
    CK_OBJECT_HANDLE publicKey = 0xFFFF;
    CK_OBJECT_HANDLE privateKey = 0xFFFF;
    CK_USHORT outputLength = 123;  // not a limit: the token writes the modulus length
    CK_MECHANISM mechanism = {CKM_RSA_X_509, nullptr, 0};

    // Without a token nothing is computed, as with numbers the token refuses;
    // RsaTransform tells why.
    const TokenLibrary& token = ProductTokenLibrary();
    if (!token.failure.empty()) return 1;
    const TokenFunctions& f = token.functions;
    // The results up to the encryption are not looked at: a failure there
    // shows as the encryption's own failure, and RSA reports none.
    f.initialize(nullptr);
    f.openSession(0, CKF_RW_SESSION, nullptr, nullptr, &session);
    CreateRSAKeyPair(session, PublicKey, nModLen, PubExponent, nModLen, Exponent, nModLen, nullptr, 0, nullptr, 0,
                     nullptr, 0, nullptr, 0, nullptr, 0, &publicKey, &privateKey);
    f.encryptInit(session, &mechanism, publicKey);
    f.getFunctionStatus(session);
    const CK_RV rc = f.encrypt(session, const_cast<std::uint8_t*>(DataToSign), nModLen, ReturnData, &outputLength);
    if (rc == CKR_FUNCTION_PARALLEL) {
        CK_RV status;
        do {
            status = f.getFunctionStatus(session);
            sleeper.Sleep(kStatusPollInterval);
        } while (status == CKR_FUNCTION_PARALLEL);
    }
    f.closeSession(session);
    return 1;
}

std::int32_t RSA(const std::uint8_t* PublicKey, const std::uint8_t* PubExponent, const std::uint8_t* Exponent,
                 const std::uint8_t* DataToSign, std::uint16_t nModLen, std::uint8_t* ReturnData) {
    return RSA(PublicKey, PubExponent, Exponent, DataToSign, nModLen, ReturnData, Tavro::DefaultSleeper());
}

RsaTransformResult RsaTransform(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent,
                                std::span<const std::uint8_t> data, Tavro::Sleeper& sleeper) {
    RsaTransformResult result;
    const std::size_t n = modulus.size();
    if (n == 0) {
        result.failure = "RSA modulus is empty";
        return result;
    }
    if (n > kRsaMaxBufferedModulus) {
        result.failure = "RSA modulus of " + std::to_string(n) + " bytes is too long: at most " +
                         std::to_string(kRsaMaxBufferedModulus) + " bytes fit the " +
                         std::to_string(kRsaNumberBufferSize) + "-byte number buffers";
        return result;
    }
    if (exponent.size() != n || data.size() != n) {
        result.failure = "RSA exponent of " + std::to_string(exponent.size()) + " bytes and data of " +
                         std::to_string(data.size()) + " bytes do not match the modulus of " + std::to_string(n) +
                         " bytes";
        return result;
    }
    if (const std::string& failure = ProductTokenLibrary().failure; !failure.empty()) {
        result.failure = failure;
        return result;
    }
    std::array<std::uint8_t, kRsaNumberBufferSize> modulusBuffer{}, exponentBuffer{}, dataBuffer{}, outputBuffer{};
    std::copy(modulus.begin(), modulus.end(), modulusBuffer.begin());
    std::copy(exponent.begin(), exponent.end(), exponentBuffer.begin());
    std::copy(data.begin(), data.end(), dataBuffer.begin());
    RSA(modulusBuffer.data(), exponentBuffer.data(), exponentBuffer.data(), dataBuffer.data(),
        static_cast<std::uint16_t>(n), outputBuffer.data(), sleeper);
    result.output.assign(outputBuffer.begin(), outputBuffer.begin() + static_cast<std::ptrdiff_t>(n));
    return result;
}

RsaTransformResult RsaTransform(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent,
                                std::span<const std::uint8_t> data) {
    return RsaTransform(modulus, exponent, data, Tavro::DefaultSleeper());
}

}  // namespace TavroServer
