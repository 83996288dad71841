#pragma once
// Just enough BER-TLV for a terminal: find a data element in a card's answer,
// and read a data object list.
#include <optional>
#include <utility>
#include <vector>

#include "devices/Bytes.h"

namespace TavroDevices {

// The value of the first element with this tag, searched through constructed
// templates; nothing when the answer holds none or is not TLV.
std::optional<Bytes> FindTlv(const Bytes& data, const Bytes& tag);

// A data object list: tags with their lengths, in order. Stops at a malformed end.
std::vector<std::pair<Bytes, std::size_t>> ParseDol(const Bytes& dol);

}  // namespace TavroDevices
