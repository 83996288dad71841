#pragma once
// Writes acquirer host logs of any size in the HTML layout of the sample
// acquirer-session.html: 0100/0110, 0200/0210 and 0400/0410 exchanges with
// data element 55 (escaped bytes, tag 9F26, Issuer Script Templates), the
// host's repeats, requests left without response, orphan responses and late
// requests. The generator counts what a correct splitter must find, so a test
// can check the splitter on a large log and a benchmark can feed it one.
#include <cstdint>
#include <ostream>
#include <string>

namespace HostLogSamples {

struct GeneratedLog {
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    std::uint64_t transactions = 0;
    std::uint64_t storedPairs = 0;     // distinct request trace numbers
    std::uint64_t completedPairs = 0;  // of those, the ones a response completes
    std::uint64_t withoutAuthCode = 0; // completed pairs whose last response has no data element 38
};

// Writes a log of about targetBytes (at least one transaction; it ends early
// when the six-digit trace numbers run out). The same seed gives the same log.
GeneratedLog WriteHostLog(std::ostream& out, std::uint64_t targetBytes, std::uint32_t seed);
// The same into a file; throws std::runtime_error naming the file when it cannot be written.
GeneratedLog WriteHostLogFile(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed);

}  // namespace HostLogSamples
