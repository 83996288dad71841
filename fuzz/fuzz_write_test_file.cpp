// JavaWriteTestFile on a fuzzed script against a card that takes every command
// (9000), followed by the other writes that read the script: the test file
// name with the test mode, the outcome templates, the DES card data and the
// RSA keys. A script they cannot write is a failure (true and a text in
// ErrorMessage); nothing may throw.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "interp/clsInterpretationDefs.h"
#include "simcard/clsJavaCard.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Only the command kinds matter to the writes: a copy of the default
    // Command.def alone is cheap to make for each input.
    static const TavroServer::clsInterpretationDefs commandKinds = [] {
        TavroServer::clsInterpretationDefs defs{std::filesystem::path(TAVRO_DEFAULT_DEFS_DIR)};
        (void)defs.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
        return defs;
    }();
    TavroServer::clsInterpretationDefs defs = commandKinds;
    TavroFuzz::FuzzReader made = TavroFuzz::MakeFuzzReader({}, TavroFuzz::kT1, std::vector<uint8_t>{0x90, 0x00});
    TavroServer::clsJavaCard card(*made.reader, false);
    card.Interpretations = &defs;
    card.bNewJavaCard = true;
    card.csVersion = "07.05";
    card.csTestFile = "C:\\Scripts\\Fuzz.txt";
    card.m_Script.SetText(TavroFuzz::AsText(data, size));

    // Each write reads its own lines of the script, so all of them run even
    // when one refuses the script.
    (void)card.JavaWriteTestFile();
    (void)card.JavaWriteTestFileName();
    (void)card.JavaWriteTestOutcome();
    (void)card.JavaWriteCardDESData();
    (void)card.JavaWriteCardRSAData();
    return 0;
}
