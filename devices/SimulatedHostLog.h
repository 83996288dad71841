#pragma once
// The acquirer host as far as the simulated terminal needs one: when a
// transaction goes online (the card answers the first GENERATE AC with an
// ARQC), the terminal's authorisation request (0100) and the host's approval
// (0110) are added to a host log, an HTML page in the layout acquirer hosts
// save and the host log splitter reads (samples/hostlogs/README.md).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "devices/SimulatedTerminal.h"

namespace TavroDevices {

// What goes into the two messages, read from a transaction's exchanges.
struct Authorisation {
    std::string pan;         // 5A of the card's records, as digits
    std::string amount;      // 9F02 sent with the first GENERATE AC, 12 digits
    std::string cryptogram;  // 9F26 of its answer, hex
    std::string cid, atc, iad, tvr, unpredictable, date, type, currency, aip;
};

// The authorisation of a transaction that went online, or nothing (an
// offline approval or decline, no GENERATE AC, an answer that is not TLV).
std::optional<Authorisation> OnlineAuthorisation(const TransactionResult& transaction);

// The two messages as the host log's table rows, trace number and times given.
std::string AuthorisationRows(const Authorisation& a, int traceNumber, std::chrono::system_clock::time_point when);

// Adds the pair to the host log (made when missing), under a lock file beside
// it so that the terminals of several readers add theirs one at a time; the
// page is replaced whole, so that a reader of it never sees half a message.
// The trace number counts the requests already there. Throws
// std::runtime_error naming the file when it cannot be written.
void AppendToHostLog(const std::filesystem::path& hostLog, const Authorisation& a);

// Where the simulated terminal's host keeps its log: HostLog.html in the data root.
std::filesystem::path HostLogPath(const std::filesystem::path& dataRoot);

}  // namespace TavroDevices
