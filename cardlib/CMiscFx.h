#pragma once
// The maker's hex helper library Norvane.MiscFxClasses, as its callers use it.
// The server passes upper-case hex of even length; malformed input throws
// Tavro::CutError (too short) or std::invalid_argument (not hex), so that the
// callers' guards turn it into their failure texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::MiscFxClasses {

class CMiscFx {
public:
    // The value of one hex digit (either case), or -1 for any other character:
    // the one digit rule of the server library.
    static int HexDigitValue(char c);
    // The byte of a two-digit hex text.
    static uint8_t HexStrToBin(std::string_view hex);
    // The value of a hex text of up to 16 digits.
    static uint64_t AllHexStrToBin(std::string_view hex);
    // n bytes from the first 2n digits.
    static std::vector<uint8_t> HexStrToBinArray(std::string_view hex, int32_t n);
    // Exactly two upper-case digits.
    static std::string BinToHexStr(uint8_t value);
    // Upper-case hex in the shortest even number of digits, at least two.
    static std::string BinToHexStr(int32_t value);
    // Whole buffer as upper-case hex.
    static std::string BinToHexStr(const std::vector<uint8_t>& bytes);
    static std::string ConvertAscStrToHexStr(std::string_view text);
    static std::string ConvertHexStrToAscChars(std::string_view hex);
};

}  // namespace Norvane::MiscFxClasses
