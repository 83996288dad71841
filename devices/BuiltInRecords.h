#pragma once
// Records that a card of the newer record layout keeps built in, whatever its
// test file holds: SFI 17 (a short record for every record number) and SFI 8
// and 9 from record 5 on (254-byte records, one long data element each). They
// let a terminal be tested with the longest records a card can give.
#include <cstdint>
#include <optional>

#include "devices/Bytes.h"

namespace TavroDevices {

// The record for READ RECORD P1 P2 (P2 = SFI << 3 | 4), or nothing when the
// card has none built in for it.
std::optional<Bytes> BuiltInRecordFor(uint8_t p1, uint8_t p2);

// The long data object list of SFI 8 record 1B (247 bytes); withDf4d puts
// DF4D01 in place of 9505 (248 bytes, SFI 9 record 0D).
Bytes LongDol(bool withDf4d);

}  // namespace TavroDevices
