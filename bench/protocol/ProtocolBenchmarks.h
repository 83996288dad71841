#pragma once
// The benchmarks of bench_protocol that are registered at run time, one per
// sample script.
#include "interp/clsInterpretationDefs.h"

namespace TavroBench {

// defs must outlive the benchmark run.
void RegisterDownloadBenchmarks(TavroServer::clsInterpretationDefs& defs);
void RegisterUploadBenchmarks(TavroServer::clsInterpretationDefs& defs);

}  // namespace TavroBench
