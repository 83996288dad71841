#pragma once
// Small text helpers of the host log splitter. The splitter is a library of its
// own and shares no code with the server library, so it keeps its own checked
// cuts: a host log row can be shorter than the layout a step reads.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace KestrixTavroTIP {

class TextCutError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Characters [pos, pos + len) of s; throws TextCutError when they are not all there.
std::string_view Cut(std::string_view s, std::size_t pos, std::size_t len);
// Characters from pos to the end; throws TextCutError when pos is past the end.
std::string_view CutFrom(std::string_view s, std::size_t pos);

// The text without leading and trailing white space (space, tab, CR, LF, VT, FF).
std::string_view TrimWhite(std::string_view s);

// The parts of text between separators, empty parts included ("a//b" on '/' has three).
std::vector<std::string_view> SplitOn(std::string_view text, char separator);
// The tab-separated cells of a row, empty cells included ("a\t\tb" has three).
std::vector<std::string_view> SplitCells(std::string_view row);
// Cell number index (0 = first) of a row, or nothing when the row has fewer cells.
std::optional<std::string_view> CellAt(std::string_view row, std::size_t index);
// The first cell: the text up to the first tab, or all of it.
std::string_view FirstCell(std::string_view row);
// At most maxBytes of the start of s, never ending inside a UTF-8 character.
std::string_view LeadingBytes(std::string_view s, std::size_t maxBytes);

// ASCII upper case; other bytes unchanged.
std::string UpperAscii(std::string_view s);
bool IsHexDigit(char c);
// Value of two hex digits at pos of s; nothing when they are not both hex digits or not both there.
std::optional<unsigned> HexByteAt(std::string_view s, std::size_t pos);

}  // namespace KestrixTavroTIP
