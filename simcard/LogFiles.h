#pragma once
// The files a failed log generation leaves in the data root, for the engineer
// who looks into the failure: the log as far as it got and the card's record
// text. Both hold deciphered transaction data, so only their owner may read
// them, and each replaces its earlier file whole or not at all.
#include <filesystem>
#include <string>

namespace Tavro {
class Settings;
}

namespace TavroServer {

inline constexpr const char* kPartialLogFileName = "TavroPartialLog.log";
inline constexpr const char* kCardLogTextFileName = "TavroCardLogFile.txt";

// Both files in the data root of settings (the environment's when null).
// Returns empty, or what could not be saved and why.
std::string SaveLogFailureFiles(const Tavro::Settings* settings, const std::string& partialLog,
                                const std::string& cardLogText);

}  // namespace TavroServer
