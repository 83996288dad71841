// tavro encode: what a download of a script would write onto the card, without
// a card: a script author's check before a run.
#include <cstdio>
#include <set>
#include <string>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"
#include "app/JsonText.h"
#include "app/ScriptInput.h"
#include "simcard/DownloadPlan.h"

namespace TavroApp {

namespace {

using TavroServer::DownloadPlan;

void PrintEncodeUsage() {
    std::printf(
        "Usage: tavro encode [OPTIONS] SCRIPT\n"
        "Shows what a download of the test script SCRIPT would write onto the simulator card,\n"
        "without a card: the two test file areas as hex with their sizes against the card's\n"
        "limits, their index entries, the Generate AC and Internal Authenticate offset records,\n"
        "the test mode byte and test file name, the TVR and TSI template texts, and the DES data\n"
        "and ICC keys (key bytes hidden). A script that a download would refuse gives the text\n"
        "the download would fail with, on standard error, and exit status 1.\n\n"
        "The test file name is SCRIPT as given, as a download sends it.\n\n"
        "Options:\n"
        "  --enciphered        SCRIPT is enciphered: decipher it under the script key, which\n"
        "                      comes from --script-key-file or else the environment value TAVRO_SCRIPT_KEY\n"
        "  --script-key-file KEYFILE  read the script key from KEYFILE (--key-file: the older name)\n"
        "  --card-version V    card version for the key commands' Lc (default 07.05)\n"
        "  --json              the same as one JSON object (shape in docs/json.md)\n"
        "%s"
        "  --help              show this text\n",
        DefOptionsHelp());
}

// A failure text on one line: its line ends become "; ".
std::string OneLine(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
        out += "; ";
    }
    return out;
}

// Hex bytes in rows of 32, each row led by its byte offset.
void PrintHexRows(const std::string& hex) {
    constexpr std::size_t kRowDigits = 64;
    for (std::size_t pos = 0; pos < hex.size(); pos += kRowDigits)
        std::printf("    %04zX  %s\n", pos / 2, hex.substr(pos, kRowDigits).c_str());
}

void PrintArea(const char* name, const std::string& area, std::size_t maxArea, const std::string& index,
               std::size_t maxIndex, std::size_t blocks) {
    std::printf("%s area: %zu of %zu bytes, index %zu of %zu bytes, %zu block command%s\n", name, area.size() / 2,
                maxArea, index.size() / 2, maxIndex, blocks, blocks == 1 ? "" : "s");
    PrintHexRows(area);
}

void PrintPlan(const DownloadPlan& plan, const std::string& name) {
    const auto& tf = plan.TestFile;
    std::printf("Test file name: %s (%zu of %zu characters)\n", name.c_str(), name.size(),
                TavroServer::kMaxTestFileNameChars);
    std::printf("Test mode byte: %02X\n", plan.TestMode);
    std::printf("Index entries:\n");
    if (tf.Entries.empty()) std::printf("    none\n");
    for (const auto& e : tf.Entries)
        std::printf("    line %-5zu %-6s %s  first response at %04X\n", e.nScriptLine, e.bInput ? "input" : "output",
                    e.csCommand.c_str(), e.nResponseOffset);
    PrintArea("Input", tf.csInputResponseArea, TavroServer::kMaxInputAreaBytes, tf.csInputIndex,
              TavroServer::kMaxInputIndexBytes,
              TavroServer::AreaBlockCommands("D0320000C0", tf.csInputResponseArea, false).size());
    std::printf("    PSE byte (127): %s\n", tf.bPSE ? "1F" : "07");
    PrintArea("Output", tf.csOutputResponseArea, TavroServer::kMaxOutputAreaBytes, tf.csOutputIndex,
              TavroServer::kMaxOutputIndexBytes,
              TavroServer::AreaBlockCommands("D0340000C0", tf.csOutputResponseArea, true).size());
    std::printf("Generate AC offset record: %s\n", tf.csGenACDataOffset.c_str());
    std::printf("Internal Authenticate offset record: %s\n", tf.csIntAuthDataOffset.c_str());
    std::printf("TVR template: %s\n", plan.Templates.nTVRLine ? plan.Templates.TVR.c_str() : "(none)");
    std::printf("TSI template: %s\n", plan.Templates.nTSILine ? plan.Templates.TSI.c_str() : "(none)");
    std::printf("DES data: unique DEA key (16 bytes, hidden), AIP %s, ATC %s, CVR %s, CVR2 %s\n",
                plan.DES.csAIP.c_str(), plan.DES.csATC.c_str(), plan.DES.csCVR.c_str(),
                plan.DES.bCVR2Given ? plan.DES.csCVR2.c_str() : "(not given)");
    std::printf("ICC keys:%s\n", plan.Keys.empty() ? " none" : "");
    for (const auto& k : plan.Keys)
        std::printf("    line %-5zu %s key, %zu bytes as sent (hidden)\n", k.nScriptLine,
                    k.bPublic ? "public" : "private", k.csKey.size() / 2);
}

std::string AreaJson(const std::string& area, std::size_t maxArea, const std::string& index, std::size_t maxIndex,
                     std::size_t blocks) {
    return JsonObject({{"hex", JsonString(area)},
                       {"bytes", std::to_string(area.size() / 2)},
                       {"maxBytes", std::to_string(maxArea)},
                       {"indexHex", JsonString(index)},
                       {"indexBytes", std::to_string(index.size() / 2)},
                       {"maxIndexBytes", std::to_string(maxIndex)},
                       {"blockCommands", std::to_string(blocks)}});
}

// The same as PrintPlan, as JSON (docs/json.md); key bytes stay hidden here too.
void PrintPlanJson(const DownloadPlan& plan, const std::string& name) {
    const auto& tf = plan.TestFile;
    std::vector<std::string> entries, keys;
    for (const auto& e : tf.Entries)
        entries.push_back(JsonObject({{"scriptLine", std::to_string(e.nScriptLine)},
                                      {"area", JsonString(e.bInput ? "input" : "output")},
                                      {"command", JsonString(e.csCommand)},
                                      {"responseOffset", std::to_string(e.nResponseOffset)}}));
    for (const auto& k : plan.Keys)
        keys.push_back(JsonObject({{"scriptLine", std::to_string(k.nScriptLine)},
                                   {"kind", JsonString(k.bPublic ? "public" : "private")},
                                   {"bytes", std::to_string(k.csKey.size() / 2)}}));
    char mode[3];
    std::snprintf(mode, sizeof mode, "%02X", static_cast<unsigned>(plan.TestMode) & 0xFFu);
    auto optional = [](bool given, const std::string& text) { return given ? JsonString(text) : std::string("null"); };
    const std::string json = JsonObject(
        {{"testFileName", JsonString(name)},
         {"testMode", JsonString(mode)},
         {"entries", JsonArray(entries)},
         {"inputArea", AreaJson(tf.csInputResponseArea, TavroServer::kMaxInputAreaBytes, tf.csInputIndex,
                                TavroServer::kMaxInputIndexBytes,
                                TavroServer::AreaBlockCommands("D0320000C0", tf.csInputResponseArea, false).size())},
         {"pseByte", JsonString(tf.bPSE ? "1F" : "07")},
         {"outputArea", AreaJson(tf.csOutputResponseArea, TavroServer::kMaxOutputAreaBytes, tf.csOutputIndex,
                                 TavroServer::kMaxOutputIndexBytes,
                                 TavroServer::AreaBlockCommands("D0340000C0", tf.csOutputResponseArea, true).size())},
         {"generateAcOffsets", JsonString(tf.csGenACDataOffset)},
         {"internalAuthenticateOffsets", JsonString(tf.csIntAuthDataOffset)},
         {"tvrTemplate", optional(plan.Templates.nTVRLine != 0, plan.Templates.TVR)},
         {"tsiTemplate", optional(plan.Templates.nTSILine != 0, plan.Templates.TSI)},
         {"desData", JsonObject({{"aip", JsonString(plan.DES.csAIP)},
                                 {"atc", JsonString(plan.DES.csATC)},
                                 {"cvr", JsonString(plan.DES.csCVR)},
                                 {"cvr2", optional(plan.DES.bCVR2Given, plan.DES.csCVR2)}})},
         {"iccKeys", JsonArray(keys)}});
    std::printf("%s\n", json.c_str());
}

}  // namespace

int RunEncode(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert({"script-key-file", "card-version"});
    std::set<std::string> flags = DefFlags();
    flags.insert({"help", "enciphered", "json"});
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        PrintEncodeUsage();
        return 0;
    }
    ExpectOneFileArgument(parsed, "SCRIPT");
    if (parsed.Has("script-key-file") && !parsed.Has("enciphered"))
        throw UsageError("--script-key-file goes with --enciphered");
    const std::string& path = parsed.Positional()[0];

    const std::string key = parsed.Has("enciphered") ? ScriptKeyOption(parsed) : std::string();
    std::string plaintext;
    if (!ReadPlainScript("encode", path, key, plaintext)) return 1;
    const auto defs = LoadDefinitions(parsed, "encode");
    const TavroServer::clsInterpretationDefs& lookups = *defs;
    const DownloadPlan plan = TavroServer::PlanDownload(
        TavroServer::TextHolder(plaintext), path,
        [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
        parsed.ValueOr("card-version", "07.05"));
    if (plan.Failed()) {
        std::fprintf(stderr, "tavro encode: %s\n", OneLine(plan.FailureText).c_str());
        return 1;
    }
    if (parsed.Has("json")) PrintPlanJson(plan, path);
    else PrintPlan(plan, path);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace TavroApp
