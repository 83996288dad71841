#pragma once
// The simulator card for the server's workflows: the card as the virtual
// reader holds it, and a transaction performed on it as the operator would,
// away from the reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "devices/VirtualCardFactory.h"
#include "support/ShortSample.h"

namespace TavroTest {

// The sample the workflows download, as a short copy (support/ShortSample.h):
// the card keeps the script's full path as its test file name.
inline std::string SampleScript() { return ShortSample("sample1-pse-dda-online.txt"); }

inline std::shared_ptr<Norvane::SmartCard::CardDevice> ReaderSideOf(
    const std::shared_ptr<TavroDevices::SimulatorCard>& card) {
    return std::shared_ptr<Norvane::SmartCard::CardDevice>(card, &card->ReaderSide());
}

// A terminal whose date and unpredictable number are fixed, so that two
// transactions of the same script record the same commands.
inline TavroDevices::TerminalProfile FixedTerminal() {
    TavroDevices::TerminalProfile profile;
    profile.Set("date", "261224");
    profile.Set("un", "11223344");
    return profile;
}

// The card taken to the terminal, the script's transaction, and back.
inline void Transact(TavroDevices::SimulatorCard& card, const std::string& script = SampleScript()) {
    card.MoveTo(TavroDevices::CardPlace::Terminal);
    TavroDevices::TransactionResult r = TavroDevices::SimulatedTerminal(card.TerminalSide(), FixedTerminal())
                                            .Run(TavroDevices::ExpectedCommands(TavroDevices::ReadScriptFile(script)));
    card.MoveTo(TavroDevices::CardPlace::Reader);
    ASSERT_TRUE(r.completed) << r.error;
}

// The command blocks of a log ("T - " lines and what follows), the part that
// comes from the card's record rather than from the moment of the upload.
inline std::string CommandBlocksOf(const std::string& log) {
    const auto first = log.find("\nT - ");
    return first == std::string::npos ? std::string() : log.substr(first);
}

}  // namespace TavroTest
