#pragma once
// The DES text form of scripts, of the log handed to the host and of the card
// log file: DES-CBC under a key of 16 hex digits with a zero initialisation
// vector, the ciphertext carried as upper-case hex.
//
// NorvaneCrypto has its own two hex conversions, apart from CMiscFx's, because
// the text form depends on their exact arithmetic: they do not validate, so a
// key or cipher text with stray characters still gives bytes (G counts 16).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TavroServer {

class NorvaneCrypto {
public:
    // The byte of the first two characters of HexStr, upper-cased: a decimal
    // digit counts its code minus 48, anything else its code minus 55, and the
    // result is first * 16 + second kept to 8 bits. Later characters are
    // ignored. Throws Tavro::CutError when HexStr has fewer than two characters.
    static std::uint8_t HexStrToBin(std::string_view HexStr);

    // NumBytes bytes, byte i from the characters 2i and 2i+1; characters past
    // 2 * NumBytes are ignored. Throws Tavro::CutError when HexStr is shorter
    // than 2 * NumBytes, std::invalid_argument when NumBytes is negative.
    static std::vector<std::uint8_t> HexStrToBinArray(std::string_view HexStr, std::int32_t NumBytes);

    // Line ends become LF; each byte of the text is written as two hex digits,
    // 1 to 8 zero bytes of fill make whole blocks, and the DES-CBC encipherment
    // comes back as 16 * (n / 8 + 1) upper-case hex digits for n characters.
    // Throws std::invalid_argument when EncryptKey is not 16 characters.
    static std::string EncryptText(const std::string& strTextToEncrypt, const std::string& EncryptKey);

    // The inverse: line ends become LF, an odd last digit is dropped, the bytes
    // are deciphered and every one but the last comes back as a character.
    // Never throws: any failure (a byte count that is not a multiple of 8, no
    // cipher data, a key that is not 16 characters) gives "Error on decrypt",
    // "\n" and the reason, a text that holds no script start marker.
    static std::string DecryptText(const std::string& strTextToDecrypt, const std::string& DecryptKey);

    // DecryptText for callers that must tell a failure from a text: the same
    // result, but a failure throws std::invalid_argument (or Tavro::CutError)
    // with the reason that DecryptText puts after its failure line.
    static std::string DecryptTextOrThrow(const std::string& strTextToDecrypt, const std::string& DecryptKey);

    // The length of key both functions take, in characters.
    static constexpr std::size_t KeyLength = 16;
};

// The first line of DecryptText's failure text.
inline constexpr std::string_view kDecryptFailurePrefix = "Error on decrypt";

}  // namespace TavroServer
