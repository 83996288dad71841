#pragma once
// Everything an upload read from the card for its log, kept beside the card
// log file so that the log can be made again, byte for byte, with the same
// definition files, or corrected with better ones: the record, the Generate
// AC responses the card logged, the test file areas and templates, the name,
// version, answer to reset and protocol. The text form is versioned; every
// value is hex, so a name or a template line can hold anything.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simcard/LogTransaction.h"

namespace TavroServer {

inline constexpr const char* kUploadFileName = "CardUpload.txt";

struct UploadedTransaction {
    RecordedTransaction recorded;
    std::vector<std::uint8_t> atr;
    std::uint32_t protocol = 0;  // 1 = T=0, 2 = T=1, as the reader gave it
    std::string csAppName;       // the application name that heads the log
};

std::string UploadText(const UploadedTransaction& upload);

// Throws UploadTextError naming the line (from 1) that is not as UploadText
// writes it, or the field that is missing.
class UploadTextError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
UploadedTransaction ParseUploadText(std::string_view text);

}  // namespace TavroServer
