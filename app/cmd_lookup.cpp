// tavro lookup: one lookup in the definition tables, as log generation makes it.
#include <cstdio>
#include <set>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"
#include "app/JsonText.h"
#include "cardlib/CApdu.h"

namespace TavroApp {

namespace {

void PrintLookupUsage() {
    std::printf(
        "Usage: tavro lookup [OPTIONS] command HEX\n"
        "       tavro lookup [OPTIONS] sw HEX\n"
        "       tavro lookup [OPTIONS] tag TAG\n"
        "       tavro lookup [OPTIONS] desc TAG\n"
        "Looks a command, status word or tag up in the definition files and prints the text the\n"
        "log would show, then a line feed:\n"
        "  command HEX  the name of the command APDU HEX with its suffix (SELECT PSE or Definition\n"
        "               File, READ RECORD SFI and record, GENERATE AC issuance)\n"
        "  sw HEX       the text of the status word HEX (four hex digits); empty when unknown\n"
        "  tag TAG      the tag (hex digits or a part name) with its name, or \"TAG * UNDEFINED TAG *\"\n"
        "  desc TAG     the tag's description, or \"Tag Description Not Found\"\n"
        "Hex may be in either case, with blanks between the digits (\"6a 82\").\n\n"
        "Options:\n"
        "  --genac-count N     GENERATE AC commands before this one in the log (default 0: first)\n"
        "  --json              print {\"kind\": KIND, \"key\": KEY, \"text\": TEXT}\n"
        "%s"
        "  --help              show this text\n",
        DefOptionsHelp());
}

int ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--genac-count '" + text + "' is not a whole number");
    return std::stoi(text);
}

}  // namespace

int RunLookup(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert("genac-count");
    std::set<std::string> flags = DefFlags();
    flags.insert({"help", "json"});
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        PrintLookupUsage();
        return 0;
    }
    parsed.ExpectPositional(2, "what to look up (command HEX, sw HEX, tag TAG or desc TAG)");
    const std::string& kind = parsed.Positional()[0];
    const std::string& key = parsed.Positional()[1];
    if (kind != "command" && kind != "sw" && kind != "tag" && kind != "desc")
        throw UsageError("unknown lookup '" + kind + "' (command, sw, tag or desc)");
    if (parsed.Has("genac-count") && kind != "command") throw UsageError("--genac-count goes with command only");

    // Checked before the files are read, so that a typing error costs nothing.
    Norvane::SmartCard::CApduCommand command;
    std::string sw;
    if (kind == "command") command = Norvane::SmartCard::CApduCommand(HexArgument(key, "command"));
    if (kind == "sw") {
        sw = HexArgument(key, "status word");
        if (sw.size() != 4) throw UsageError("status word '" + key + "' is not four hex digits");
    }
    const int count = parsed.Has("genac-count") ? ParseCount(*parsed.Value("genac-count")) : 0;

    auto defs = LoadDefinitions(parsed, "lookup");
    std::string text;
    // The key as looked up: hex in upper case without blanks, a part name as given.
    const std::string shownKey = kind == "command" ? HexArgument(key, "command") : kind == "sw" ? sw : TagArgument(key);
    if (kind == "command") text = defs->GetCommandName(command, count);
    else if (kind == "sw") text = defs->GetSW1SW2(sw);
    else if (kind == "tag") text = defs->GetTag(shownKey);
    else text = defs->GetTagDesc(shownKey);
    if (parsed.Has("json"))
        text = JsonObject({{"kind", JsonString(kind)}, {"key", JsonString(shownKey)}, {"text", JsonString(text)}});
    text += "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro lookup: writing to standard output failed\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
