#pragma once
// tavro interpret --json: the log as its heading and blocks (the shape is in
// docs/json.md), written from what the log generation noted while it wrote
// the text.
#include <string>

#include "simcard/LogBlocks.h"

namespace TavroApp {

// One JSON object: the heading's members and "blocks", one object per block.
std::string InterpretJson(const TavroServer::LogBlocks& log);

}  // namespace TavroApp
