#pragma once
// READ RECORD answers that a card of the newer record layout gives from its
// own fixed data rather than from the test file: a short record of SFI 17 and
// long records of SFI 8 and 9 that fill the 254 bytes a record can hold. The
// log shows them as the card gave them.
#include <cstdint>
#include <string>

namespace TavroServer {

// 70 05 DF rr 02 11 22 as hex, rr being the record number (two hex digits).
std::string ShortSyntheticRecord(const std::string& recordNumber);

// The 254-byte record of SFI 8 (p2 44) or SFI 9 (p2 4C) for the record number:
// 70 81 FB, the record's data element, and 00 bytes up to 254; 254 zero bytes
// where the card keeps no element for that record.
std::string LongSyntheticRecord(std::uint8_t recordNumber, std::uint8_t p2);

}  // namespace TavroServer
