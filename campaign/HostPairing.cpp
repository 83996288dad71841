#include "campaign/HostPairing.h"

#include <memory>
#include <sstream>

#include "hostlog/TrafficSplitter.h"

namespace TavroCampaign {

namespace {

// The hex digits of a log's byte line ("65 F8 64 ..."), spaces dropped.
std::string HexDigits(const std::string& text) {
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// A terminal command line of the log ("T - 80 AE 80 00 ..."): its instruction byte is AE.
bool IsGenerateAc(const std::string& line) {
    const std::string hex = HexDigits(line.substr(4));
    return hex.size() >= 4 && hex[0] == '8' && hex.compare(2, 2, "AE") == 0;
}

HostMatch Found(const HostPair& pair, const std::string& how) { return {pair.Request0100, pair.Response0110, how}; }

}  // namespace

std::vector<std::string> GenerateAcCryptograms(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream in(log);
    std::string line;
    bool inGenerateAc = false, cryptogramNext = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("T - ", 0) == 0) {
            inGenerateAc = IsGenerateAc(line);
            cryptogramNext = false;
        } else if (inGenerateAc && line.rfind("* Tag 9F26 ", 0) == 0) {
            cryptogramNext = true;
        } else if (cryptogramNext && line.rfind("*\t- Value\t", 0) == 0) {
            found.push_back(HexDigits(line.substr(10)));
            cryptogramNext = false;
        }
    }
    return found;
}

HostMatch PairHostMessages(const std::filesystem::path& hostLog, const std::string& log, const HostCriteria& criteria) {
    try {
        KestrixTavroTIP::TrafficSplitter splitter(hostLog.string(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        splitter.SplitFullLogIntoPairs();
        const HostPairsList& pairs = splitter.FullHostLogPairs;
        for (const std::string& ac : GenerateAcCryptograms(log))
            if (auto pair = pairs.FindHostPair(ac, "-")) return Found(*pair, "by the cryptogram " + ac);
        if (!criteria.traceNumber.empty())
            if (auto pair = pairs.FindHostPair("-", criteria.traceNumber))
                return Found(*pair, "by the trace number " + criteria.traceNumber);
        if (!criteria.Empty()) {
            HostPairsList matching = pairs.ListMatchingPairs(criteria.pan, criteria.amount, criteria.authCode,
                                                             criteria.from, criteria.to, criteria.posEntryMode);
            if (matching.Count() > 0) return Found(*matching.GetHostPairByIndex(0), "by the plan's host criteria");
        }
        return {"", "",
                "no pair in " + hostLog.string() + " has this transaction's cryptogram" +
                    (criteria.Empty() ? "" : " or meets the plan's host criteria")};
    } catch (const std::exception& e) {
        return {"", "", std::string("the host log cannot be read: ") + e.what()};
    }
}

}  // namespace TavroCampaign
