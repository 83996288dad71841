// CApduCommand from hex text: a command either parses, and then writes itself
// back as the same text in upper case, or is refused with ApduFormatError.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cardlib/CApdu.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using Norvane::SmartCard::ApduFormatError;
    using Norvane::SmartCard::CApduCommand;
    const std::string hex = TavroFuzz::AsText(data, size);
    try {
        const CApduCommand command(hex);
        std::string upper = hex;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string written = command.GetCommandData();
        if (written != upper) TavroFuzz::Finding("\"" + hex + "\" parsed but writes back as \"" + written + "\"");
        if (command.GetCommandBytes().size() * 2 != written.size())
            TavroFuzz::Finding("bytes and hex of \"" + hex + "\" differ in length");
    } catch (const ApduFormatError&) {
        // The documented refusal of a text that is not a command.
    }
    return 0;
}
