#pragma once
// Text helpers of the card layer: commands are built as hex text and patched at
// fixed digit positions (P1 at 4, P2 at 6, P3 at 8, the low half of P1 at 5)
// before they are sent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cardlib/CApdu.h"

namespace TavroServer {

// Not empty, and only 0-9, A-F and a-f.
bool IsHexText(std::string_view text);
// IsHexText and an even number of digits: whole bytes.
bool IsHexBytes(std::string_view text);

// strTarget overwritten with strSource from character position on (longer than
// strTarget when strSource reaches past its end). Throws Tavro::CutError when
// position is negative or past the end of strTarget.
std::string ReplaceAt(std::string_view strSource, std::string_view strTarget, std::int32_t position);

// The first ten characters (the header CLA INS P1 P2 P3 of a command text), or
// the whole text when it is shorter: failure texts begin with it.
std::string FirstTenOf(std::string_view command);

// Two upper-case digits of a byte.
std::string HexByte(unsigned value);
// Four upper-case digits of the low 16 bits: the 2-byte offsets of the test file.
std::string HexWord(unsigned value);

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The command APDU of a command text. A command of header, P3 and one more
// byte whose P3 is not 01 (a block write with no data left, the name command
// for an empty name: Lc 00 then Le 00; the binary reads "F0B000002000") is
// sent as it stands, as the card expects it; every other text is parsed by
// CApduCommand, which throws ApduFormatError for a malformed one.
Norvane::SmartCard::CApduCommand MakeCardCommand(const std::string& hex);

// A command of header, data and Le sent with the Lc of its header whatever
// the data's length: the key writes of the card versions that take their key
// with Lc 40 however long it is. The text must be hex digit pairs of at least
// six bytes (checked by the caller; throws std::invalid_argument otherwise,
// without quoting the text, which holds key material).
Norvane::SmartCard::CApduCommand MakeFixedLcCommand(const std::string& hex);

}  // namespace TavroServer
