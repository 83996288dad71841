#pragma once
// Raw RSA for the log generation (deciphering enciphered PIN blocks), done
// through the Cryptoki functions of the Zergo token and nothing else.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "token/Cryptoki.h"

namespace Tavro {
class Sleeper;
}

namespace TavroServer {

// Puts an RSA key pair into the token as a public-key and a private-key token
// object (label "RSA Key"); the public one allows encryption. Either pointer
// may be null with a length of 0. Returns the private key's creation result;
// the public key's result is not looked at, its handle stays as it was when
// that creation fails. CKR_GENERAL_ERROR, with neither handle touched, when
// the token library cannot be loaded.
CK_RV CreateRSAKeyPair(CK_SESSION_HANDLE hSession, const std::uint8_t* pbModulus, CK_USHORT usModulusLen,
                       const std::uint8_t* pbPublicExponent, CK_USHORT usPublicExponentLen,
                       const std::uint8_t* pbPrivateExponent, CK_USHORT usPrivateExponentLen,
                       const std::uint8_t* pbPrime1, CK_USHORT usPrime1Len, const std::uint8_t* pbPrime2,
                       CK_USHORT usPrime2Len, const std::uint8_t* pbExponent1, CK_USHORT usExponent1Len,
                       const std::uint8_t* pbExponent2, CK_USHORT usExponent2Len, const std::uint8_t* pbCoefficient,
                       CK_USHORT usCoefficientLen, CK_OBJECT_HANDLE* phPubKey, CK_OBJECT_HANDLE* phPrivKey);

// ReturnData := DataToSign ^ PubExponent mod PublicKey, nModLen bytes each,
// big-endian; Exponent only goes into the private key object. ReturnData must
// hold nModLen bytes. Always returns 1: when the token computes nothing (a
// modulus outside 25 to 512 bytes, data not below the modulus) ReturnData is
// left as it was, and so it is when the token library cannot be loaded.
// Waits for the token's worker by polling its status every
// 100 ms through the sleeper.
std::int32_t RSA(const std::uint8_t* PublicKey, const std::uint8_t* PubExponent, const std::uint8_t* Exponent,
                 const std::uint8_t* DataToSign, std::uint16_t nModLen, std::uint8_t* ReturnData,
                 Tavro::Sleeper& sleeper);
// The same with the product's sleeper.
std::int32_t RSA(const std::uint8_t* PublicKey, const std::uint8_t* PubExponent, const std::uint8_t* Exponent,
                 const std::uint8_t* DataToSign, std::uint16_t nModLen, std::uint8_t* ReturnData);

// Log generation keeps its numbers in buffers of this many bytes, each number
// followed by a zero byte, so a modulus may have at most 511 bytes there.
inline constexpr std::size_t kRsaNumberBufferSize = 512;
inline constexpr std::size_t kRsaMaxBufferedModulus = kRsaNumberBufferSize - 1;

struct RsaTransformResult {
    // Empty when the numbers fit; otherwise why nothing was computed.
    std::string failure;
    // The modulus length of bytes: the transform, or zero bytes when the
    // token computed nothing.
    std::vector<std::uint8_t> output;
};

// RSA over the 512-byte number buffers of the log generation: each number is
// copied into its own buffer with a zero byte after it, the output buffer
// starts zeroed, and RSA is called with the exponent in both places.
// Refused with a failure text, before any buffer is touched: an empty
// modulus, one of more than 511 bytes, an exponent or data whose length is
// not the modulus length, and a token library that cannot be loaded.
RsaTransformResult RsaTransform(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent,
                                std::span<const std::uint8_t> data, Tavro::Sleeper& sleeper);
RsaTransformResult RsaTransform(std::span<const std::uint8_t> modulus, std::span<const std::uint8_t> exponent,
                                std::span<const std::uint8_t> data);

}  // namespace TavroServer
