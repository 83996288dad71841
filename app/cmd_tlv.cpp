// tavro tlv: the TLV analysis of a response's data, as the log shows it; of
// one response given as HEX, or of every response of a file or standard input.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <set>
#include <string>

#include <ext/stdio_filebuf.h>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"
#include "app/JsonText.h"
#include "app/TlvBatch.h"
#include "app/TlvJson.h"

namespace TavroApp {

namespace {

// A line of a batch is a response of at most 65 538 bytes (an extended
// length answer) in hex with blanks and a note: a longer one is no response,
// and reading it whole (/dev/zero, a binary file) would only grow memory.
constexpr std::size_t kMaxBatchLine = 1024 * 1024;

enum class LineRead { Line, End, TooLong, Failed };

// One line of in without its LF, read no further than kMaxBatchLine. The
// buffer is read directly, so a failed read (a closed standard input, a
// folder) comes as the buffer's exception: it ends the reading with its
// reason in failure.
LineRead ReadBatchLine(std::istream& in, std::string& line, std::string& failure) {
    line.clear();
    std::streambuf& from = *in.rdbuf();
    try {
        for (;;) {
            const int c = from.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return line.empty() ? LineRead::End : LineRead::Line;
            }
            if (c == '\n') return LineRead::Line;
            if (line.size() == kMaxBatchLine) return LineRead::TooLong;
            line.push_back(static_cast<char>(c));
        }
    } catch (const std::ios_base::failure& e) {
        failure = e.code().message();
        return LineRead::Failed;
    }
}

bool WriteOut(const std::string& text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

// One response of a batch: its analysis under a header "== NAME:LINE: <the
// line>", or with --json the object of docs/json.md.
std::string BatchItem(TavroServer::clsInterpretationDefs& defs, const TlvBatchItem& item, const std::string& name,
                      std::size_t number, const std::string& line, bool json) {
    defs.csLastCommandData = item.previous;
    const std::string analysis = defs.AnalyseTLV(item.data, item.command, "");
    if (!json)
        return "== " + name + ":" + std::to_string(number) + ": " + std::string(TlvBatchReader::Shown(line)) +
               analysis + '\n';
    auto members = TlvJsonMembers(defs, item.data, item.command, analysis);
    members.insert(members.begin(), {{"source", JsonString(name)},
                                     {"line", std::to_string(number)},
                                     {"text", JsonString(std::string(TlvBatchReader::Shown(line)))}});
    return JsonObject(members);
}

// Each response's analysis; with --json one array of them, laid out as
// JsonArray lays it out but written as it goes. A line that is not a response
// is named on standard error and the rest still read; a read that fails ends
// the batch, named the same way. The exit status then says that something
// was left out.
int DecodeEach(TavroServer::clsInterpretationDefs& defs, std::istream& in, const std::string& name,
               TlvBatchReader reader, bool json) {
    std::string line, out = json ? "[" : "";
    std::size_t number = 0, decoded = 0;
    bool skipped = false;
    std::string failure;
    for (LineRead read; (read = ReadBatchLine(in, line, failure)) != LineRead::End;) {
        if (read == LineRead::Failed) {
            // What was read before is still shown; the status says the rest is missing.
            std::fprintf(stderr, "tavro tlv: reading %s failed after line %zu: %s\n", name.c_str(), number,
                         failure.c_str());
            skipped = true;
            break;
        }
        ++number;
        if (read == LineRead::TooLong) {
            std::fprintf(stderr, "tavro tlv: %s:%zu: a line of more than %zu bytes is no response; reading stops\n",
                         name.c_str(), number, kMaxBatchLine);
            skipped = true;
            break;
        }
        auto item = reader.Read(line);
        if (!item) continue;
        if (!item->error.empty()) {
            std::fprintf(stderr, "tavro tlv: %s:%zu: %s\n", name.c_str(), number, item->error.c_str());
            skipped = true;
            continue;
        }
        if (json) out += decoded ? ",\n  " : "\n  ";
        out += BatchItem(defs, *item, name, number, line, json);
        ++decoded;
        if (out.size() >= (1u << 16)) {
            if (!WriteOut(out)) break;
            out.clear();
        }
    }
    if (json) out += decoded ? "\n]\n" : "]\n";
    if (!WriteOut(out) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro tlv: writing to standard output failed\n");
        return 1;
    }
    return skipped ? 1 : 0;
}

int DecodeInput(TavroServer::clsInterpretationDefs& defs, const std::string& input, TlvBatchReader reader, bool json) {
    if (input == "-") {
        // Standard input read by lines in large reads, through the buffer that
        // std::cin gets apart from stdio, but without <iostream>: its static
        // constructor would set up the eight standard streams at the start of
        // every tavro command.
        __gnu_cxx::stdio_filebuf<char> buffer(stdin, std::ios_base::in);
        std::istream in(&buffer);
        return DecodeEach(defs, in, "stdin", std::move(reader), json);
    }
    std::ifstream file(input, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + input);
    return DecodeEach(defs, file, input, std::move(reader), json);
}

// HEX itself, or nothing when the word names the input of a batch ("-" or a
// file). A word that is neither is refused as hex, naming the missing file.
std::optional<std::string> SingleResponse(const std::string& word) {
    if (word == "-") return std::nullopt;
    try {
        return HexArgument(word, "response data");
    } catch (const UsageError& notHex) {
        std::error_code ec;
        if (std::filesystem::exists(word, ec)) return std::nullopt;
        throw UsageError(std::string(notHex.what()) + ", and there is no file " + word);
    }
}

}  // namespace

int RunTlv(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert({"command", "previous", "aid"});
    std::set<std::string> flags = DefFlags();
    flags.insert({"help", "json"});
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro tlv [OPTIONS] HEX\n"
            "       tavro tlv [OPTIONS] FILE|-\n"
            "Prints the TLV analysis of HEX, the data field of a card response without SW1 SW2, as\n"
            "the log shows it under the response, then a line feed. The command decides how\n"
            "template values are split (Prim.def) and whether the data is a GET CHALLENGE answer\n"
            "(command 0084000000); for the answer to a GET RESPONSE give the command before it.\n\n"
            "With FILE, or - for standard input, every line is a response: hex data with or\n"
            "without blanks (answering --command), or the \"C: <hex>\" and \"R: <hex>\" lines of an\n"
            "EMV trace, where R: is data and SW1 SW2 and answers the C: line before it. Blank\n"
            "lines, \"#\" comments and text after \"    #\" are skipped. Each analysis follows a\n"
            "header \"== FILE:LINE: <the line>\"; a line that is not hex is named on standard\n"
            "error, the others are still decoded, and the exit status is then 1. A word made of\n"
            "hex digits only is HEX; give such a file name as ./NAME.\n\n"
            "Options:\n"
            "  --command HEX       the command APDU that the response answers (default: none)\n"
            "  --previous HEX      the command before it in the log (default: none)\n"
            "  --aid AID           the selected application, whose scheme chooses the readings of\n"
            "                      Schemes.def, as the log's SELECT does (default: none)\n"
            "%s"
            "  --json              print the TLV tree as JSON (docs/json.md); with FILE or -, one\n"
            "                      array of the lines' trees\n"
            "  --help              show this text\n",
            DefOptionsHelp());
        return 0;
    }
    parsed.ExpectPositional(1, "HEX, the response data, or FILE");
    const std::string& word = parsed.Positional()[0];
    const std::optional<std::string> data = SingleResponse(word);
    const std::string command = HexArgument(parsed.ValueOr("command", ""), "--command");
    const std::string previous = HexArgument(parsed.ValueOr("previous", ""), "--previous");

    const std::string aid = HexArgument(parsed.ValueOr("aid", ""), "--aid");

    // The analysis names no command or status word and shows no tag
    // description: those tables are checked, not built.
    auto defs = LoadDefinitions(parsed, "tlv", TavroServer::DefinitionTables::TlvAnalysis);
    defs->SelectApplication(aid);
    const bool json = parsed.Has("json");
    if (!data) return DecodeInput(*defs, word, TlvBatchReader(command, previous), json);
    defs->csLastCommandData = previous;
    const std::string analysis = defs->AnalyseTLV(*data, command, "");
    const std::string text = (json ? JsonObject(TlvJsonMembers(*defs, *data, command, analysis)) : analysis) + "\n";
    if (!WriteOut(text) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro tlv: writing to standard output failed\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
