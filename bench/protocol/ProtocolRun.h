#pragma once
// What the protocol benchmarks share: the sample scripts, the definitions, a
// card fresh from its maker, the download through the tool's own classes, and
// process CPU time.
#include <cstddef>
#include <string>
#include <vector>

#include "CountingCard.h"
#include "cardlib/CardDevice.h"
#include "devices/CardState.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroBench {

// The plain sample scripts that a terminal can follow, in name order.
std::vector<std::string> SampleScripts();
std::string SamplePath(const std::string& file);

// The default definition files; throws std::runtime_error when one fails.
void LoadDefaultDefinitions(TavroServer::clsInterpretationDefs& defs);

TavroDevices::CardState FreshCard(TavroDevices::Protocol protocol, const std::string& version);

// Downloads the sample through clsTermScript and clsJavaCard over a virtual
// reader that holds card. Empty on success, else the reason.
std::string DownloadSample(Norvane::SmartCard::CardDevice& card, const std::string& file,
                           TavroServer::clsInterpretationDefs& defs);

// Seconds of CPU time this process (all its threads) has used.
double ProcessCpuSeconds();

// Whole blocks of size n needed for bytes bytes.
inline std::size_t Blocks(std::size_t bytes, std::size_t n) { return (bytes + n - 1) / n; }

}  // namespace TavroBench
