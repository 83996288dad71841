// hostlog_generate: writes a generated acquirer host log.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "samples/hostlogs/generator/HostLogGenerator.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || std::string(argv[1]) == "--help") {
        std::fprintf(argc >= 2 && std::string(argv[1]) == "--help" ? stdout : stderr,
                     "Usage: hostlog_generate OUT.html SIZE_MB [SEED]\n"
                     "Writes an acquirer host log of about SIZE_MB megabytes (10^6 bytes) and prints what a\n"
                     "splitter must find in it.\n");
        return argc >= 2 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    char* end = nullptr;
    double megabytes = std::strtod(argv[2], &end);
    if (*end || !(megabytes > 0)) {
        std::fprintf(stderr, "hostlog_generate: SIZE_MB '%s' is not a positive number\n", argv[2]);
        return 2;
    }
    unsigned long seed = 1;
    if (argc == 4) {
        seed = std::strtoul(argv[3], &end, 10);
        if (*end) {
            std::fprintf(stderr, "hostlog_generate: SEED '%s' is not a number\n", argv[3]);
            return 2;
        }
    }
    try {
        auto log = HostLogSamples::WriteHostLogFile(argv[1], static_cast<std::uint64_t>(megabytes * 1e6),
                                                    static_cast<std::uint32_t>(seed));
        std::printf(
            "%llu bytes, %llu lines, %llu exchanges: %llu pairs, %llu completed, %llu without authorisation code\n",
            static_cast<unsigned long long>(log.bytes), static_cast<unsigned long long>(log.lines),
            static_cast<unsigned long long>(log.transactions), static_cast<unsigned long long>(log.storedPairs),
            static_cast<unsigned long long>(log.completedPairs), static_cast<unsigned long long>(log.withoutAuthCode));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostlog_generate: %s\n", e.what());
        return 1;
    }
    return 0;
}
