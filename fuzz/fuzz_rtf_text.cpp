// The test plan's rich text as the host hands it over: the reader never fails,
// whatever the bytes, and what it gives back holds only bytes of the input's
// text (never more text than the input had).
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/RtfText.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = TavroFuzz::AsText(data, size);
    const auto paragraphs = TavroServer::ReadRtf(input);
    std::size_t textBytes = 0;
    for (const auto& paragraph : paragraphs)
        for (const auto& run : paragraph.runs) textBytes += run.text.size();
    // Escapes (\'hh, \uN) and control words only ever shrink the text.
    if (textBytes > input.size()) TavroFuzz::Finding("rich text gave more text than its input holds");
    const std::string plain = TavroServer::RtfPlainText(paragraphs);
    TavroFuzz::Show("ReadRtf", false, plain.substr(0, 80));
    return 0;
}
