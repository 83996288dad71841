#include "app/TerminalOptions.h"

#include <cstdio>
#include <stdexcept>

#include "app/HexArgument.h"

namespace TavroApp {

const std::set<std::string>& TerminalValueOptions() {
    static const std::set<std::string> names = {"amount", "other", "currency", "country", "tvr",
                                                "tsi",    "date",  "type",     "un"};
    return names;
}

const char* const kTerminalValuesHelp =
    "Terminal values (hex, either case, blanks allowed), for the PDOL and CDOL data the terminal\n"
    "fills in:\n"
    "  --amount --other --currency --country --tvr --tsi --date --type --un\n";

void ApplyTerminalValues(const Args& args, TavroDevices::TerminalProfile& profile) {
    for (const auto& name : TerminalValueOptions()) {
        if (auto v = args.Value(name)) {
            try {
                profile.Set(name, HexArgument(*v, "--" + name));
            } catch (const std::invalid_argument& e) {
                throw UsageError(std::string("--") + name + ": " + e.what());
            }
        }
    }
}

void PrintExchanges(const TavroDevices::TransactionResult& result) {
    for (const auto& x : result.exchanges)
        std::printf("> %s\n< %s\n", TavroDevices::ToHex(x.command).c_str(),
                    x.response.empty() ? "(no answer)" : TavroDevices::ToHex(x.response).c_str());
}

}  // namespace TavroApp
