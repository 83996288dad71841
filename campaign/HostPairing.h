#pragma once
// A case's host messages: the acquirer host's request and response for the
// transaction of its log, found in a host log through TrafficSplitter by the
// application cryptogram of the transaction's Generate AC answers, else by
// the plan's criteria: its trace number, then the first pair that meets any
// of amount, PAN, authorisation code, time window and POS entry mode.
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/CampaignPlan.h"

namespace TavroCampaign {

struct HostMatch {
    std::string request;  // the request's rows, empty when no pair was found
    std::string response;
    std::string note;  // how the pair was found, or why none was
};

// The application cryptograms (9F26) that the card answered Generate AC
// commands with, in the log's order, as upper-case hex without spaces.
std::vector<std::string> GenerateAcCryptograms(const std::string& log);

// Never throws for a host log that cannot be read: the note says why.
HostMatch PairHostMessages(const std::filesystem::path& hostLog, const std::string& log, const HostCriteria& criteria);

}  // namespace TavroCampaign
