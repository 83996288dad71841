// A host application as one would write it against the installed package: it
// makes the server object, which loads the definition files of its data root
// and finds the readers, and splits a host log into request/response pairs.
// Exit 0 only when each of those worked.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "hostlog/TrafficSplitter.h"
#include "server/KestrixTavroServer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavro_host HOSTLOG\n");
        return 2;
    }
    try {
        TavroServer::KestrixTavroServer server(false);
        int32_t defs = server.ReadDefFiles();
        std::printf("definition files: %d\n", static_cast<int>(defs));
        std::vector<std::string> readers = server.DiscoverDevices();
        for (const std::string& reader : readers) std::printf("reader: %s\n", reader.c_str());

        KestrixTavroTIP::TrafficSplitter splitter(argv[1], std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        splitter.SplitFullLogIntoPairs();
        int32_t pairs = splitter.FullHostLogPairs.Count();
        std::printf("host log lines: %zu\n", splitter.LineCount());
        std::printf("host log pairs: %d\n", static_cast<int>(pairs));
        if (pairs > 0) {
            auto first = splitter.FullHostLogPairs.GetHostPairByIndex(0);
            auto found = splitter.GetHostPair(first->AppCryptogram);
            std::printf("first pair: trace %s, cryptogram %s, found again: %s\n", first->TraceAuditNumber.c_str(),
                        first->AppCryptogram.c_str(),
                        found->TraceAuditNumber == first->TraceAuditNumber ? "yes" : "no");
        }

        bool ok = defs == 0 && !readers.empty() && readers.front() != "none" && pairs > 0;
        std::printf("%s\n", ok ? "host OK" : "host FAILED");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro_host: %s\n", e.what());
        return 1;
    }
}
