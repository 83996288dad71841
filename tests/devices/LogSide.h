#pragma once
// Test support: the card's record read back as the tool's upload reads it (the
// record walk with its splices), and the answer the interpreted log shows for
// each recorded command (the test file matching with its used entries). A
// reading of its own, so that the model's recording is checked against the
// layout and not against itself.
#include <optional>
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"

namespace DevicesTest {

struct Entry {
    std::string command, first, second;  // hex; second empty when none
};

struct UploadView {
    std::vector<std::string> lines;         // one terminal command each
    std::vector<std::string> gacResponses;  // the newer layout's logged responses, "C0" + data + SW
    std::vector<Entry> input, output;
    bool pseConfigured = false, appletT0 = false, t1 = true, newLogging = true;
};

UploadView Upload(Norvane::SmartCard::CardDevice& card, bool t1, bool vetra = false);

// The answer the log shows for every line, as hex; nothing for the newer
// layout's built-in records, which the log makes up from fixed data.
std::vector<std::optional<std::string>> LogAnswers(UploadView& view);

// The invariant of a simulated transaction, checked with GoogleTest
// expectations: the record read back holds every command the terminal sent
// (GET RESPONSE apart), in order, and the log shows for each what the terminal
// received, apart from the values the card computed where the log shows the
// scripted ones. Puts the card back in the reader.
void ExpectLogShowsWhatTheTerminalReceived(TavroDevices::SimulatorCard& card, const TavroDevices::TransactionResult& r);

}  // namespace DevicesTest
