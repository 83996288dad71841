#pragma once
// The simulator card's state kept between processes, so that a download in
// one run and an upload in a later one see the same card.
//
// A text file of "name=value" lines under a first line naming the format;
// byte values are hex. It holds the card's keys, so it is written readable by
// its owner only (0600), through a temporary file and a rename, so that a
// crash leaves the old state or the new one and never half of either.
#include <filesystem>

#include "devices/CardState.h"

namespace TavroDevices {

// The card's file in a data root.
std::filesystem::path CardStateFilePath(const std::filesystem::path& dataRoot);

// The state in the file; a fresh standard card when the file does not exist.
// Throws std::runtime_error naming the file and line of a value it cannot read.
CardState LoadCardState(const std::filesystem::path& file);

// Throws std::runtime_error naming the file when it cannot be written; the
// file is then as it was.
void SaveCardState(const std::filesystem::path& file, const CardState& state);

// The text form, for tests and for the two functions above.
std::string CardStateText(const CardState& state);
CardState ParseCardState(const std::string& text, const std::string& where);

}  // namespace TavroDevices
