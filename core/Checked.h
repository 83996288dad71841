#pragma once
// Checked cuts of strings and buffers.
//
// The card layer and the interpretation cut fields out of hex texts at fixed
// positions, and card replies or definition files can be shorter than a layout
// says. Every such cut goes through these helpers: they throw CutError with a
// description instead of reading past an end, and the operation's guard turns
// the exception into its documented failure text.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro {

class CutError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Characters [pos, pos + len) of s; throws when they are not all there.
std::string Mid(std::string_view s, std::size_t pos, std::size_t len);
// Characters from pos to the end; throws when pos is past the end.
std::string Mid(std::string_view s, std::size_t pos);
// The first n characters; throws when s is shorter.
std::string Left(std::string_view s, std::size_t n);
// The last n characters; throws when s is shorter.
std::string Right(std::string_view s, std::size_t n);
// Character at pos; throws when pos is past the end.
char At(std::string_view s, std::size_t pos);
// Element at pos of a byte buffer; throws when pos is past the end.
unsigned char At(const std::vector<unsigned char>& v, std::size_t pos);

}  // namespace Tavro
