#include "script/NorvaneCrypto.h"

#include <exception>
#include <stdexcept>

#include "core/Checked.h"
#include "core/CipherLibraries.h"
#include "script/ScriptText.h"

namespace TavroServer {
namespace {

int DigitValue(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
    return (u >= '0' && u <= '9') ? u - 48 : u - 55;
}

// Nettle's CBC helpers take a cipher function over an untyped context.
void DesEncryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    Tavro::Nettle().desEncrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}
void DesDecryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    Tavro::Nettle().desDecrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

// The key is the 8 bytes of its 16 characters. Nettle returns 0 for the weak
// and semi-weak keys but keys the context all the same; such keys are used
// like any other, as the text form has always allowed them.
des_ctx KeyedContext(const std::string& key) {
    if (key.size() != NorvaneCrypto::KeyLength)
        throw std::invalid_argument("DES key must be " + std::to_string(NorvaneCrypto::KeyLength) +
                                    " characters, not " + std::to_string(key.size()));
    const std::vector<std::uint8_t> keyBytes = NorvaneCrypto::HexStrToBinArray(key, DES_KEY_SIZE);
    des_ctx ctx{};
    Tavro::Nettle().desSetKey(&ctx, keyBytes.data());
    return ctx;
}

std::vector<std::uint8_t> ZeroIv() { return NorvaneCrypto::HexStrToBinArray("0000000000000000", DES_BLOCK_SIZE); }

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::uint8_t NorvaneCrypto::HexStrToBin(std::string_view HexStr) {
    const int high = DigitValue(Tavro::At(HexStr, 0));
    const int low = DigitValue(Tavro::At(HexStr, 1));
    return static_cast<std::uint8_t>((high * 16 + low) & 0xFF);
}

std::vector<std::uint8_t> NorvaneCrypto::HexStrToBinArray(std::string_view HexStr, std::int32_t NumBytes) {
    if (NumBytes < 0) throw std::invalid_argument("negative byte count " + std::to_string(NumBytes));
    const auto count = static_cast<std::size_t>(NumBytes);
    if (HexStr.size() / 2 < count)
        throw Tavro::CutError("hex text of " + std::to_string(HexStr.size()) + " characters is too short for " +
                              std::to_string(count) + " bytes");
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = HexStrToBin(HexStr.substr(2 * i, 2));
    return bytes;
}

std::string NorvaneCrypto::EncryptText(const std::string& strTextToEncrypt, const std::string& EncryptKey) {
    const des_ctx ctx = KeyedContext(EncryptKey);
    const std::string text = NormaliseLineEnds(strTextToEncrypt);

    // The text gains 8 - (length mod 8) zero bytes: 1 to 8, a whole block when
    // the text already fills its blocks. The decipherer drops the last byte, so
    // the fill can never be empty.
    std::vector<std::uint8_t> plain(text.begin(), text.end());
    plain.resize(plain.size() + DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE, 0);
    std::vector<std::uint8_t> cipher(plain.size());
    std::vector<std::uint8_t> iv = ZeroIv();
    Tavro::Nettle().cbcEncrypt(&ctx, &DesEncryptBlocks, DES_BLOCK_SIZE, iv.data(), plain.size(), cipher.data(),
                               plain.data());

    std::string out;
    out.reserve(2 * cipher.size());
    for (std::uint8_t b : cipher) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0x0F]);
    }
    return out;
}

std::string NorvaneCrypto::DecryptTextOrThrow(const std::string& strTextToDecrypt, const std::string& DecryptKey) {
    const des_ctx ctx = KeyedContext(DecryptKey);
    const std::string text = NormaliseLineEnds(strTextToDecrypt);
    // Half the length: an odd last character (a file's closing line end, say) is dropped.
    std::vector<std::uint8_t> cipher = HexStrToBinArray(text, static_cast<std::int32_t>(text.size() / 2));
    if (cipher.empty()) throw std::invalid_argument("no cipher data");
    if (cipher.size() % DES_BLOCK_SIZE != 0)
        throw std::invalid_argument("cipher data of " + std::to_string(cipher.size()) +
                                    " bytes is not a whole number of 8-byte DES blocks");
    std::vector<std::uint8_t> plain(cipher.size());
    std::vector<std::uint8_t> iv = ZeroIv();
    Tavro::Nettle().cbcDecrypt(&ctx, &DesDecryptBlocks, DES_BLOCK_SIZE, iv.data(), cipher.size(), plain.data(),
                               cipher.data());
    // The last byte is always fill.
    return std::string(plain.begin(), plain.end() - 1);
}

std::string NorvaneCrypto::DecryptText(const std::string& strTextToDecrypt, const std::string& DecryptKey) {
    try {
        return DecryptTextOrThrow(strTextToDecrypt, DecryptKey);
    } catch (const std::exception& e) {
        return std::string(kDecryptFailurePrefix) + "\n" + e.what();
    }
}

}  // namespace TavroServer
