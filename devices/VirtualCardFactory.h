#pragma once
// The simulator card that the virtual reader holds in the product: the card
// kept in the data root, with the operator policy from the settings.
//
// Settings (milliseconds; the defaults are a person's pace):
//   VirtualCardPickUp   from the end of a download to the card leaving the reader (500)
//   VirtualCardAway     from the end of the transaction to the card's return (1000)
//   VirtualCardScript   the script the simulated terminal follows; empty: the
//                       file the card's test file name names
//   VirtualCardMute     1: the card is in the reader but gives no answer to
//                       reset (a fault, to try the tool's path for such a card)
#include <filesystem>
#include <memory>

#include "cardlib/CardDevice.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "devices/VirtualCardHost.h"

namespace TavroDevices {

// Throws std::runtime_error naming the setting whose value is not a number of
// milliseconds, or the script file that cannot be read.
OperatorPolicy OperatorPolicyFromSettings(const Tavro::Settings& settings);

// The faults the settings arm on the card. Throws std::runtime_error naming
// the setting whose value is neither 0 nor 1.
FaultPlan FaultsFromSettings(const Tavro::Settings& settings);

// The card in the data root's state file as a card device; the device owns its
// host (model, state file, operator), which lives as long as the device does.
// Throws std::runtime_error when the state file cannot be read.
std::shared_ptr<Norvane::SmartCard::CardDevice> MakeStoredVirtualCard(const std::filesystem::path& dataRoot,
                                                                      OperatorPolicy policy,
                                                                      Tavro::Sleeper& sleeper = Tavro::DefaultSleeper(),
                                                                      OperatorNote note = {}, FaultPlan faults = {});

// The same, as the host that owns it.
std::shared_ptr<VirtualCardHost> MakeStoredVirtualCardHost(const std::filesystem::path& dataRoot, OperatorPolicy policy,
                                                           Tavro::Sleeper& sleeper = Tavro::DefaultSleeper(),
                                                           OperatorNote note = {});

// Reads a script file as text; throws std::runtime_error naming it.
std::string ReadScriptFile(const std::filesystem::path& file);

}  // namespace TavroDevices
