#pragma once
// One definition-file reader on a fuzzed file, then the lookups that read
// what it kept. A reader notes the lines it cannot use and never fails on a
// file's content, so nothing is caught here: any exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "support/FuzzSupport.h"

namespace TavroFuzz {

// The six default definition files, read once per process; interpretation
// files come from the default folder.
inline const TavroServer::clsInterpretationDefs& DefaultDefinitions() {
    static const TavroServer::clsInterpretationDefs defaults = [] {
        const std::string dir = std::string(TAVRO_DEFAULT_DEFS_DIR) + "/";
        TavroServer::clsInterpretationDefs defs{std::filesystem::path(TAVRO_DEFAULT_DEFS_DIR)};
        if (TavroServer::ReadDefinitionFiles(defs, TavroServer::DefaultDefinitionPaths(dir)) != 0)
            Finding("the default definition files in " + dir + " do not read");
        return defs;
    }();
    return defaults;
}

// Responses that walk the tag tables and their interpretations after a read:
// a SELECT answer, a GET PROCESSING OPTIONS answer of format 1 and of format 2,
// a Generate AC answer of format 1, a record with a CVM list.
struct SampleExchange {
    const char* command;
    const char* data;
};
inline constexpr SampleExchange kSampleExchanges[] = {
    {"00A4040007A000000003101000",
     "6F298407A0000000031010A51E500B56495341204352454449548701019F38069F33039F1A025F2D02656E"},
    {"80A8000002830000", "80123C00080202001001020010040400180105"},
    {"80A8000002830000", "770E82023C00940810010202180102"},
    {"80AE800011000000001500000000000826000000800000", "801280400012A1F27D5E48060106010A03A00000"},
    {"00B2011400", "70128E10000000000000000042031E031F030000"},
};

inline void AnalyseSamples(TavroServer::clsInterpretationDefs& defs) {
    for (const SampleExchange& e : kSampleExchanges) {
        (void)defs.AnalyseTLV(e.data, e.command, std::string(e.data) + "9000");
    }
}

}  // namespace TavroFuzz
