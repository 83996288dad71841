// SplitFullLogIntoPairs on a fuzzed host log, then the lookups a host
// application makes with what the pairs hold. The only documented failure is a
// file that cannot be read (HostLogFileError), which a written file never is,
// so nothing is caught: anything that escapes is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostlog/TrafficSplitter.h"
#include "hostlog/frmPleaseWait.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = TavroFuzz::WriteScratchFile("HostLog.html", TavroFuzz::AsText(data, size));
    KestrixTavroTIP::TrafficSplitter splitter(path, std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    splitter.SplitFullLogIntoPairs();

    const HostPairsList& pairs = splitter.FullHostLogPairs;
    const int32_t looked = std::min<int32_t>(pairs.Count(), 16);
    for (int32_t i = 0; i < looked; ++i) {
        const std::shared_ptr<HostPair> pair = pairs.GetHostPairByIndex(i);
        (void)splitter.GetHostPair(pair->AppCryptogram);
        (void)pairs.GetHostPair("-", pair->TraceAuditNumber);
        // A time window from the pair's own MMddHHmm, and its other fields.
        const std::string when = pair->DateTime.substr(0, 8);
        (void)pairs.ListMatchingPairs(pair->PAN, pair->AmountTrans, pair->AuthCode, when, when, pair->POSEntryMode,
                                      2026);
        (void)pairs.ListMatchingPairs("", pair->AmountTrans + "/1", "", "", when, pair->POSEntryMode + "x", 2024);
    }
    (void)pairs.GetHostPairByIndex(-1);
    (void)pairs.GetHostPairByIndex(pairs.Count());
    return 0;
}
