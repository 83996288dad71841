// bench_protocol: APDU counts of downloads and uploads, our CPU time per
// exchange, and the pcscd+vpcd round trip, in one run.
#include <benchmark/benchmark.h>

#include <exception>
#include <iostream>

#include "ProtocolBenchmarks.h"
#include "ProtocolRun.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TavroServer::clsInterpretationDefs defs(TAVRO_DEFAULT_DEFS_DIR);
    try {
        TavroBench::LoadDefaultDefinitions(defs);
    } catch (const std::exception& e) {
        std::cerr << "bench_protocol: " << e.what() << "\n";
        return 1;
    }
    TavroBench::RegisterDownloadBenchmarks(defs);
    TavroBench::RegisterUploadBenchmarks(defs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
