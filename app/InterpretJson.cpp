#include "app/InterpretJson.h"

#include <utility>
#include <vector>

#include "app/JsonText.h"

namespace TavroApp {

namespace {

std::string StringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string InlineArray(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + JsonString(texts[i]);
    return out + "]";
}

std::string InterpretationJson(const TavroServer::LogBlock& block) {
    if (!block.interpreted) return "null";
    return JsonObject({{"statusWord", JsonString(block.statusWord)},
                       {"statusText", JsonString(block.statusText)},
                       {"data", StringOrNull(block.data)},
                       {"analysis", JsonString(block.analysis)}});
}

std::string BlockJson(const TavroServer::LogBlock& block) {
    return JsonObject({{"recordLine", std::to_string(block.recordLine)},
                       {"command", JsonString(block.command)},
                       {"name", JsonString(block.name)},
                       {"responses", InlineArray(block.responses)},
                       {"interpretation", InterpretationJson(block)},
                       {"decipheredPinBlock", StringOrNull(block.deciphered)},
                       {"errors", InlineArray(block.errors)},
                       {"text", JsonString(block.text)}});
}

}  // namespace

std::string InterpretJson(const TavroServer::LogBlocks& log) {
    std::vector<std::string> blocks;
    blocks.reserve(log.blocks.size());
    for (const auto& block : log.blocks) blocks.push_back(BlockJson(block));
    const TavroServer::LogHeading& h = log.heading;
    return JsonObject({{"appName", JsonString(h.appName)},
                       {"scriptName", JsonString(h.scriptName)},
                       {"version", JsonString(h.version)},
                       {"atr", JsonString(h.atr)},
                       {"outcomeAnalysis", JsonString(h.outcomeAnalysis)},
                       {"generateAcSummary", JsonString(h.generateAcSummary)},
                       {"pdolSummary", JsonString(h.pdolSummary)},
                       {"blocks", JsonArray(blocks)}});
}

}  // namespace TavroApp
