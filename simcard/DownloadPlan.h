#pragma once
// Everything a download writes onto the card, worked out from the script
// without a card: the test file, the key data, the test file name with its
// mode and the outcome templates, and the first failure a download would meet
// before sending the step that fails. `tavro encode` prints it; tests compare
// what reached a card with it.
#include <cstdint>
#include <string>
#include <vector>

#include "simcard/CardKeyData.h"
#include "simcard/TestFileEncoder.h"
#include "simcard/TextHolder.h"

namespace TavroServer {

struct DownloadPlan {
    // The failure text of the first step that could not be sent, in download
    // order (test file, RSA keys, DES data, name, templates); empty when none.
    std::string FailureText;

    TestFileEncoding TestFile;
    std::vector<CardKeyLine> Keys;
    CardDESValues DES;  // as sent: 10-digit CVRs cut to 8
    std::string csIntAuthOffsetCommand;
    std::uint8_t TestMode = 0;
    std::string csNameCommand;
    OutcomeTemplates Templates;

    bool Failed() const { return !FailureText.empty(); }
};

// csVersion decides the key commands' Lc (current generation assumed, as a
// download reads the version first).
DownloadPlan PlanDownload(const TextHolder& script, const std::string& csTestFile, const CommandKindLookup& isInput,
                          const std::string& csVersion);

}  // namespace TavroServer
