#pragma once
// Byte strings of the simulator-card model. The model keeps bytes, not hex
// texts: it reads what arrives on the wire and never the server library's classes:
// devices/ shares no code with simcard/ or script/ (see README.md).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace TavroDevices {

using Bytes = std::vector<uint8_t>;

// Hex text (upper or lower case, blanks allowed between pairs) to bytes; throws
// std::invalid_argument naming the first bad character.
Bytes FromHex(std::string_view hex);
// Upper-case hex, two digits a byte, no separators.
std::string ToHex(const Bytes& bytes);
std::string ToHex(const uint8_t* data, std::size_t size);

// bytes[pos, pos + len); throws Tavro::CutError when they are not all there.
Bytes Slice(const Bytes& bytes, std::size_t pos, std::size_t len);
// bytes[pos, end); throws Tavro::CutError when pos is past the end.
Bytes SliceFrom(const Bytes& bytes, std::size_t pos);
// The byte at pos; throws Tavro::CutError when pos is past the end.
uint8_t ByteAt(const Bytes& bytes, std::size_t pos);

bool StartsWith(const Bytes& bytes, const Bytes& prefix);
uint16_t Be16(const Bytes& bytes, std::size_t pos);
void PutBe16(Bytes& bytes, std::size_t pos, uint16_t value);
Bytes Be16Bytes(uint16_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace TavroDevices
