#pragma once
// tavro tlv --json: a response's TLV tree as JSON (the shape is in docs/json.md).
#include <string>
#include <utility>
#include <vector>

#include "interp/clsInterpretationDefs.h"

namespace TavroApp {

// The members "data", "command", "notTlv", "elements", "stop" and "analysis"
// of one response, as JSON values; analysis is the text tavro tlv prints for it, without its line feed.
std::vector<std::pair<std::string, std::string>> TlvJsonMembers(const TavroServer::clsInterpretationDefs& defs,
                                                                const std::string& data, const std::string& command,
                                                                const std::string& analysis);

}  // namespace TavroApp
