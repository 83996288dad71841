// ReadCommandDef on a fuzzed Command.def, then command names and kinds.
#include <cstddef>
#include <cstdint>

#include "cardlib/CApdu.h"
#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("Command.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadCommandDef(path);
    (void)defs.DefinitionIssues();
    static const char* const kCommands[] = {"00A4040007A000000003101000",
                                            "80A8000002830000",
                                            "80AE800011000000001500000000000826000000800000",
                                            "0088000004",
                                            "00B2011400",
                                            "0020008008",
                                            "80CA9F3600",
                                            "D0320000C0"};
    for (const char* hex : kCommands) {
        const Norvane::SmartCard::CApduCommand command(hex);
        for (int32_t genAC = 0; genAC < 3; ++genAC) (void)defs.GetCommandName(command, genAC);
        (void)defs.IsCommandTypeInput(command);
        (void)defs.GetCommandName(std::string(hex, 2), std::string(hex + 2, 2));
    }
    return 0;
}
