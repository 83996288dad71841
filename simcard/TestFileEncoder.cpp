#include "simcard/TestFileEncoder.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "core/Quoted.h"
#include "interp/TextHelpers.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

// A documented failure whose text is given whole (limits, name length).
class TestFileLimit : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A line the encoder cannot use; the description names the line.
class ScriptLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Shown(std::string_view text) { return Tavro::Quoted(text); }

[[noreturn]] void FailLine(std::size_t line, const std::string& what) {
    throw ScriptLineError("line " + std::to_string(line) + ": " + what);
}

unsigned ByteAt(std::string_view hex, std::size_t digitPos) {
    return CMiscFx::HexStrToBin(Tavro::Mid(hex, digitPos, 2));
}

void SetWord(std::string& record, std::size_t byteIndex, unsigned value) {
    record = ReplaceAt(HexWord(value), record, static_cast<std::int32_t>(2 * byteIndex));
}

void SetByte(std::string& record, std::size_t byteIndex, unsigned value) {
    record = ReplaceAt(HexByte(value), record, static_cast<std::int32_t>(2 * byteIndex));
}

// The last position p below limitBelow (which may be negative) at which one of
// the patterns starts in s, or nothing.
std::optional<std::size_t> LastFind(std::string_view s, long limitBelow, std::string_view a, std::string_view b = {}) {
    if (limitBelow <= 0) return std::nullopt;
    const auto last = static_cast<std::size_t>(limitBelow - 1);
    std::optional<std::size_t> found;
    for (std::string_view pattern : {a, b}) {
        if (pattern.empty()) continue;
        if (const auto pos = s.rfind(pattern, last); pos != std::string_view::npos && (!found || pos > *found))
            found = pos;
    }
    return found;
}

enum class SecondFormat { Template80, Template70, Other };

// A second response fetched by GET RESPONSE starts with its procedure byte C0;
// the tag after it says whether the card answered in format 1 (80: primitive)
// or format 2 (70/77: constructed). An Internal Authenticate answered with
// 79 goes the format 1 way.
SecondFormat FormatOf(std::string_view s, bool bIntAuth) {
    if (s.size() < 4 || s.substr(0, 2) != "C0") return SecondFormat::Other;
    const unsigned tag = ByteAt(s, 2);
    if (bIntAuth && tag == 0x79) return SecondFormat::Template80;
    if (tag >= 0x80 && tag <= 0x8F) return SecondFormat::Template80;
    if (tag >= 0x70 && tag <= 0x7F) return SecondFormat::Template70;
    return SecondFormat::Other;
}

enum class NotedCommand { FirstGenAC, LaterGenAC, IntAuth };

struct Encoder {
    Encoder(const CommandKindLookup& lookup, TestFileEncoding& encoding) : isInput(lookup), out(encoding) {}

    const CommandKindLookup& isInput;
    TestFileEncoding& out;

    std::uint32_t nextInputOffset = kTestFileIndexBytes;
    std::uint32_t nextOutputOffset = kTestFileIndexBytes;
    bool bCurrentInput = false;
    bool bLastGetResponseP3Zero = false;
    int nGenACs = 0;
    std::optional<std::uint32_t> firstGenACTemplate, laterGenACTemplate, intAuthTemplate;
    // Adjacent expected commands of one area share the next response line of
    // that area (a SELECT with and without Le, say): their entries hold the same
    // offset. Only an entry that no response of its area follows is refused, as
    // it would point past the area's end.
    void RequireResponseOfEveryEntry() const {
        for (const TestFileIndexEntry& entry : out.Entries) {
            const std::uint32_t areaEnd = entry.bInput ? nextInputOffset : nextOutputOffset;
            if (entry.nResponseOffset >= areaEnd)
                FailLine(entry.nScriptLine, "expected command " + Shown(entry.csCommand) + " has no response line");
        }
    }

    void ExpectLine(std::string_view line, std::size_t lineNo) {
        const std::string_view afterPrefix = line.substr(std::string_view(kExpectLinePrefix).size());
        const std::string command(TextHelpers::TrimmedView(afterPrefix));
        if (!IsHexBytes(command)) FailLine(lineNo, "expected command " + Shown(command) + " is not hex digit pairs");
        if (command.size() < 10)
            FailLine(lineNo, "expected command " + Shown(command) + " is shorter than its header CLA INS P1 P2 P3");
        const std::string cla = command.substr(0, 2), ins = command.substr(2, 2), p3 = command.substr(8, 2);

        bool bInput;
        if (ins == "C0") {
            // GET RESPONSE: with P3 00 it asks for what the card holds; with a
            // length it is the T=0 fetch of an input command's answer, unless it
            // follows a P3 00 one (then it is the corrected repeat of that).
            bInput = p3 != "00" && !bLastGetResponseP3Zero;
            bLastGetResponseP3Zero = p3 == "00";
        } else {
            bInput = isInput(cla, ins);
        }
        bCurrentInput = bInput;

        if (bInput && ins != "C0") {
            const std::size_t count = command.size() / 2;
            if (count > 0xFF) FailLine(lineNo, "expected command of " + std::to_string(count) + " bytes is over 255");
            out.csInputIndex += HexByte(static_cast<unsigned>(count));
            out.csInputIndex += command;
            out.csInputIndex += HexWord(nextInputOffset);
            out.Entries.push_back({true, command, nextInputOffset, lineNo});
            // The template tag of the expected answer lies 5 bytes on: the
            // 61xx record (3 bytes), its length byte and the C0 procedure byte.
            if (ins == "AE") {
                (nGenACs++ == 0 ? firstGenACTemplate : laterGenACTemplate) = nextInputOffset + 5;
            } else if (ins == "88") {
                intAuthTemplate = nextInputOffset + 5;
            }
        } else if (!bInput && p3 == "00") {
            const std::string header = command.substr(0, 10);
            out.csOutputIndex += header;
            out.csOutputIndex += HexWord(nextOutputOffset);
            out.Entries.push_back({false, header, nextOutputOffset, lineNo});
        }
    }

    void ResponseLine(std::string_view line, std::size_t lineNo) {
        if (!IsHexBytes(line)) FailLine(lineNo, "response " + Shown(line) + " is not hex digit pairs");
        const std::size_t count = line.size() / 2;
        // The length byte of a record of 256 bytes or more is 00; the card
        // knows such answers from their own framing.
        const std::string lengthByte = count >= 256 ? std::string("00") : HexByte(static_cast<unsigned>(count));
        if (bCurrentInput) {
            const std::uint32_t start = nextInputOffset;
            out.csInputResponses += lengthByte;
            out.csInputResponses += line;
            if (firstGenACTemplate && start == *firstGenACTemplate - 2)
                Fill(NotedCommand::FirstGenAC, line, *firstGenACTemplate);
            if (laterGenACTemplate && start == *laterGenACTemplate - 2)
                Fill(NotedCommand::LaterGenAC, line, *laterGenACTemplate);
            if (intAuthTemplate && start == *intAuthTemplate - 2) Fill(NotedCommand::IntAuth, line, *intAuthTemplate);
            nextInputOffset += static_cast<std::uint32_t>(count + 1);
        } else {
            out.csOutputResponses += lengthByte;
            out.csOutputResponses += line;
            nextOutputOffset += static_cast<std::uint32_t>(count + 1);
        }
    }

    // The two bytes of the first response (the 61xx the second one follows).
    unsigned FirstResponseWord(std::uint32_t t) const {
        const std::size_t pos = 2 * (static_cast<std::size_t>(t) - 4 - kTestFileIndexBytes);
        return static_cast<unsigned>(CMiscFx::AllHexStrToBin(Tavro::Mid(out.csInputResponses, pos, 4)));
    }

    void Fill(NotedCommand which, std::string_view s, std::uint32_t t) {
        const long len = static_cast<long>(s.size());
        auto valueAt = [t](std::size_t p) { return t + static_cast<unsigned>((p + 4) / 2); };
        std::string& gen = out.csGenACDataOffset;
        std::string& ia = out.csIntAuthDataOffset;
        const SecondFormat format = FormatOf(s, which == NotedCommand::IntAuth);
        switch (which) {
            case NotedCommand::FirstGenAC:
            case NotedCommand::LaterGenAC: {
                // Where in the Generate AC record each answer's offsets go: the
                // first answer also notes its cryptogram, a later one does not.
                const bool bFirst = which == NotedCommand::FirstGenAC;
                const std::size_t templateWord = bFirst ? 0 : 6, cidWord = bFirst ? 4 : 8;
                const std::size_t formatByte = bFirst ? 10 : 11, fallbackWord = bFirst ? 12 : 14;
                if (format == SecondFormat::Template80) {
                    SetWord(gen, templateWord, t);
                    if (bFirst) SetWord(gen, 2, t + 5);
                    SetWord(gen, cidWord, t + 2);
                    SetByte(gen, formatByte, 1);
                } else if (format == SecondFormat::Template70) {
                    SetWord(gen, templateWord, t);
                    if (bFirst) {
                        if (auto p = LastFind(s, len - 22, "9F2608")) SetWord(gen, 2, valueAt(*p));
                    }
                    if (auto p = LastFind(s, len - 8, "9F2701")) SetWord(gen, cidWord, valueAt(*p));
                    SetByte(gen, formatByte, 1);
                } else {
                    SetWord(gen, fallbackWord, FirstResponseWord(t));
                }
                break;
            }
            case NotedCommand::IntAuth:
                if (format == SecondFormat::Template80) {
                    SetWord(ia, 0, t);
                    SetWord(ia, 2, t + 2);
                    SetByte(ia, 4, 1);
                } else if (format == SecondFormat::Template70) {
                    SetWord(ia, 0, t);
                    const auto p = LastFind(s, len - 134, "9F4B", "8F4B");
                    SetWord(ia, 2, p ? valueAt(*p) : 0);
                    SetByte(ia, 4, 1);
                } else {
                    SetWord(ia, 5, FirstResponseWord(t));
                }
                break;
        }
    }
};

// The index holds the SELECT of the payment system environment (Lc 0E) at a
// byte boundary.
bool HoldsPSESelect(const std::string& index) {
    for (std::size_t pos = index.find("00A404000E"); pos != std::string::npos; pos = index.find("00A404000E", pos + 1))
        if (pos % 2 == 0) return true;
    return false;
}

std::string Padded(std::string index, const char* filler) {
    index.reserve(2 * kTestFileIndexBytes);
    while (index.size() < 2 * kTestFileIndexBytes) index += filler;
    return index;
}

void Encode(const TextHolder& script, const std::string& csTestFile, const CommandKindLookup& isInput,
            TestFileEncoding& out) {
    if (csTestFile.size() > kMaxTestFileNameChars)
        throw TestFileLimit(csTestFile + "\r\n\r\nTest File Name is too long\r\n\r\nPlease limit to 63 characters");

    Encoder encoder(isInput, out);
    const auto& lines = script.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string_view line = TextHelpers::TrimmedView(lines[i]);
        if (StartsWith(line, kExpectLinePrefix)) {
            encoder.ExpectLine(line, i + 1);
        } else if (!line.empty() && line.front() != '*') {
            encoder.ResponseLine(line, i + 1);
        }
    }
    encoder.RequireResponseOfEveryEntry();

    if (out.csInputIndex.size() > 2 * kMaxInputIndexBytes)
        throw TestFileLimit("Test File is too large\nToo many expected input commands");
    if (out.csOutputIndex.size() > 2 * kMaxOutputIndexBytes)
        throw TestFileLimit("Test File is too large\nToo many expected output commands");

    out.bPSE = HoldsPSESelect(out.csInputIndex);
    std::string inputIndex = Padded(out.csInputIndex, "07");
    if (out.bPSE) inputIndex = ReplaceAt("1F", inputIndex, 2 * (kTestFileIndexBytes - 1));
    out.csInputResponseArea = inputIndex + out.csInputResponses;
    out.csOutputResponseArea = Padded(out.csOutputIndex, "FF") + out.csOutputResponses;

    if (out.csInputResponseArea.size() > 2 * kMaxInputAreaBytes)
        throw TestFileLimit("Test File is too large\nResponse message data overflow (input commands)");
    if (out.csOutputResponseArea.size() > 2 * kMaxOutputAreaBytes)
        throw TestFileLimit("Test File is too large\nResponse message data overflow (output commands)");
}

struct OptionChange {
    const char* text;
    bool bLowDigit;  // the low hex digit of P1 only, else the whole byte
    std::uint8_t value;
};

// In the order the card's test modes were added: a later change overwrites an
// earlier one. "* NO DDA HASH" is handled apart (it is a prefix of HASH1-3).
constexpr OptionChange kOptionsAfterDDAHash[] = {
    {"* NO DDA HASH1", false, 0xD1},
    {"* NO DDA HASH2", false, 0xD2},
    {"* NO DDA HASH3", false, 0xD3},
    {"* NO PDOL", true, 0xA},
    {"* NO CDDA HASH", true, 0x3},
    {"* NO MATCH CDDA TERMINAL COUNTRY CODE", true, 0x4},
    {"* NO 2nd GEN AC CDDA HASH", true, 0x6},
    {"* NoCDDA", true, 0x7},
    {"* No2CDDA", true, 0x8},
    {"* Yes2CDDA", true, 0x9},
    {"* No2ShortCDDA", true, 0xB},
    {"* NoHash2CDDA", true, 0xC},
    {"* ISFlag1", true, 0xD},
    {"* ISFlag2", true, 0xE},
    {"* ISFlag3", true, 0xF},
    {"* CVN10", false, 0xBB},
    {"* 52TCC", false, 0xC1},
    {"* 5210TCC", false, 0xB1},
    {"* 5ATCC", false, 0xC2},
    {"* 5A10TCC", false, 0xB2},
    {"* 55TCC", false, 0xC3},
    {"* 5510TCC", false, 0xB3},
    {"* 43TCC", false, 0xC4},
    {"* 4310TCC", false, 0xB4},
};

constexpr const char* kTVRPrefixes[] = {"* TVR TEMPLATE", "* NO TVR TEMPLATE", "***** TVR TEMPLATE",
                                        "***** NO TVR TEMPLATE"};
constexpr const char* kTSIPrefixes[] = {"* TSI TEMPLATE", "* NO TSI TEMPLATE", "***** TSI TEMPLATE",
                                        "***** NO TSI TEMPLATE"};

template <std::size_t N>
bool StartsWithAny(std::string_view line, const char* const (&prefixes)[N]) {
    for (const char* p : prefixes)
        if (StartsWith(line, p)) return true;
    return false;
}

}  // namespace

TestFileEncoding EncodeTestFile(const TextHolder& script, const std::string& csTestFile,
                                const CommandKindLookup& isInput) {
    TestFileEncoding out;
    try {
        Encode(script, csTestFile, isInput, out);
    } catch (const TestFileLimit& e) {
        out.FailureText = e.what();
    } catch (const std::exception& e) {
        out.FailureText = std::string("JavaWriteTestFile: ") + e.what();
    }
    return out;
}

std::vector<AreaBlockCommand> AreaBlockCommands(const std::string& base, const std::string& area, bool bAlwaysFinal) {
    constexpr std::size_t kBlockDigits = 2 * kTestFileBlockBytes;
    std::vector<AreaBlockCommand> commands;
    commands.reserve(area.size() / kBlockDigits + 1);
    unsigned block = 0;
    std::size_t pos = 0;
    for (; pos + kBlockDigits <= area.size(); pos += kBlockDigits, ++block) {
        std::string command = ReplaceAt(HexByte(block), base, 6);
        command.reserve(command.size() + kBlockDigits + 2);
        command.append(area, pos, kBlockDigits);
        command += "00";
        commands.push_back({std::move(command), block, false});
    }
    const std::size_t rest = area.size() - pos;
    if (rest > 0 || bAlwaysFinal) {
        std::string command =
            ReplaceAt(HexByte(static_cast<unsigned>(rest / 2)), ReplaceAt(HexByte(block), base, 6), 8);
        command.append(area, pos, rest);
        command += "00";
        commands.push_back({std::move(command), block, true});
    }
    return commands;
}

std::uint8_t TestModeByte(const TextHolder& script) {
    const auto& lines = script.Lines();
    auto present = [&](std::string_view text) {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (StartsWith(lines[i], text)) return true;
        return false;
    };
    std::uint8_t mode = 0x00;
    auto setLow = [&mode](std::uint8_t digit) { mode = static_cast<std::uint8_t>((mode & 0xF0) | digit); };
    if (present("* NO CID CHECK")) setLow(0x1);
    if (present("* NO DDA HASH") && !present("* NO DDA HASH1") && !present("* NO DDA HASH2") &&
        !present("* NO DDA HASH3"))
        setLow(0x2);
    for (const auto& option : kOptionsAfterDDAHash) {
        if (!present(option.text)) continue;
        if (option.bLowDigit) {
            setLow(option.value);
        } else {
            mode = option.value;
        }
    }
    return mode;
}

std::string TestFileNameCommand(const std::string& csTestFile, std::uint8_t mode) {
    if (csTestFile.size() > 0xFF)
        throw std::length_error("test file name of " + std::to_string(csTestFile.size()) + " characters is over 255");
    std::string command = CardCommand::kWriteTestFileName + CMiscFx::ConvertAscStrToHexStr(csTestFile) + "00";
    command = ReplaceAt(HexByte(mode), command, 4);
    return ReplaceAt(HexByte(static_cast<unsigned>(csTestFile.size())), command, 8);
}

OutcomeTemplates FindOutcomeTemplates(const TextHolder& script) {
    OutcomeTemplates found;
    const auto& lines = script.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (StartsWithAny(lines[i], kTVRPrefixes)) {
            found.TVR = std::string(lines[i]);
            found.nTVRLine = i + 1;
        }
        if (StartsWithAny(lines[i], kTSIPrefixes)) {
            found.TSI = std::string(lines[i]);
            found.nTSILine = i + 1;
        }
    }
    return found;
}

std::string OutcomeTemplatesProblem(const OutcomeTemplates& templates) {
    struct Half {
        std::string text;
        const std::string& line;
        std::size_t lineNo;
    };
    const Half halves[] = {
        {std::string(CardCommand::kWriteTvrTemplate) + " Sending csTVRData", templates.TVR, templates.nTVRLine},
        {std::string(CardCommand::kWriteTsiTemplate) + " Sending csTSIData", templates.TSI, templates.nTSILine}};
    for (const Half& half : halves) {
        if (half.line.size() > kMaxTemplateLineChars)
            return half.text + "\nTemplate line " + std::to_string(half.lineNo) + " has " +
                   std::to_string(half.line.size()) + " characters; at most " + std::to_string(kMaxTemplateLineChars) +
                   " fit: " + half.line;
    }
    return {};
}

std::string OutcomeCommand(const std::string& base, const std::string& line) {
    std::string command = base + CMiscFx::ConvertAscStrToHexStr(line) + "00";
    if (command.size() < 248) command.append(248 - command.size(), 'F');
    return command + "00";
}

}  // namespace TavroServer
