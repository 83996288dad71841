#pragma once
// Small text tools shared by the readers and the analysis.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TavroServer::TextHelpers {

// Lines split at CR LF, CR or LF, without the breaks; a break at the very end
// does not start another line (so an empty text has no lines). The views
// point into text, which must outlive them: the readers split a whole file
// this way without a copy of each line.
std::vector<std::string_view> SplitLineViews(std::string_view text);
// The same lines, each copied, for tables that keep them.
std::vector<std::string> SplitLines(std::string_view text);

// Leading and trailing white space (blank, tab, CR, LF, VT, FF) removed: the
// one trimming rule of the server library.
std::string_view TrimmedView(std::string_view s);
inline std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

// Text before the first "=" (the whole text when it holds none).
std::string_view BeforeFirst(std::string_view s, char sep);
// Text after the first sep up to the second sep or the end; empty when s holds no sep.
std::string_view FieldAfterFirst(std::string_view s, char sep);

bool Contains(std::string_view s, std::string_view what);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

// A decimal number of at most nine digits, with optional blanks around it;
// nothing for anything else (signs, other characters, an empty text).
std::optional<int> ParseDecimal(std::string_view s);

// The value of a hex digit of either case, or -1 for any other character
// (CMiscFx::HexDigitValue's rule), from a table: the analysis reads every
// digit of every response through it.
inline constexpr auto kHexDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    for (auto& v : values) v = -1;
    for (int d = 0; d < 10; ++d) values[static_cast<std::size_t>('0' + d)] = static_cast<std::int8_t>(d);
    for (int d = 0; d < 6; ++d) {
        values[static_cast<std::size_t>('A' + d)] = static_cast<std::int8_t>(10 + d);
        values[static_cast<std::size_t>('a' + d)] = static_cast<std::int8_t>(10 + d);
    }
    return values;
}();
inline int HexDigit(char c) { return kHexDigitValues[static_cast<unsigned char>(c)]; }
// Whether every character of hex is a hex digit.
bool AllHexDigits(std::string_view hex);
// The characters whose codes the hex text holds, appended to out (what
// CMiscFx::ConvertHexStrToAscChars gives); false, with out as it was, for an
// odd count of digits or a character that is not hex.
bool AppendHexAsChars(std::string& out, std::string_view hex);
// The decimal digits of n appended to out (std::to_string's text).
void AppendDecimal(std::string& out, int n);

// Each byte (digit pair) followed by a space; "\n*\t\t" before the 17th, 33rd,
// ... byte. A final odd digit is left out.
std::string HexDump(std::string_view hex);
// HexDump's text appended to out.
void AppendHexDump(std::string& out, std::string_view hex);

// The file exists as a file (not a folder), as a reader's existence test.
bool FileExists(const std::string& path);
// The whole file as 8-bit text; throws std::runtime_error naming the file and
// the cause when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace TavroServer::TextHelpers
