#pragma once
// What tavro card transact and tavro terminal share: the terminal values a
// simulated terminal fills into the PDOL and CDOL data, and how it prints a
// transaction.
#include <set>
#include <string>

#include "app/Args.h"
#include "devices/SimulatedTerminal.h"

namespace TavroApp {

// The option names (amount, other, currency, ...), each taking hex.
const std::set<std::string>& TerminalValueOptions();
// The lines of --help that explain them.
extern const char* const kTerminalValuesHelp;
// Sets every terminal value given on the command line; a UsageError names
// the option whose value is not hex.
void ApplyTerminalValues(const Args& args, TavroDevices::TerminalProfile& profile);

// Every exchange as "> command" and "< response" lines on standard output.
void PrintExchanges(const TavroDevices::TransactionResult& result);

}  // namespace TavroApp
