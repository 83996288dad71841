#pragma once
// What `tavro card show` tells of a card: what it holds, and of its keys only
// whether they are there.
#include <string>
#include <vector>

#include "devices/CardState.h"

namespace TavroDevices {

struct CardSummary {
    std::vector<std::pair<std::string, std::string>> lines;  // label, value
};

CardSummary Summarise(const CardState& state);

}  // namespace TavroDevices
