// TLV analysis of response data and the interpretation of each value.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using namespace TextHelpers;
using namespace std::string_view_literals;

namespace {

// Labels appended to every analysis, as views: their lengths are known here.
constexpr std::string_view kTagLine = "\n* Tag ";
constexpr std::string_view kLenLine = "\n*\t- Len\t";
constexpr std::string_view kValueLine = "\n*\t- Value\t";
constexpr std::string_view kInterLabel = "\n*\t- Inter\t";
constexpr std::string_view kConstructedMark = " ( Constructed Data Object :- )";
constexpr const char* kTlvFailure = " Failed to interpret TLV message";
constexpr const char* kPartFailure = "\n*** TLV Parse Failure - Insufficient data to extract ";
constexpr const char* kShortPart = "  ** Insufficient data for field size **";
constexpr const char* kNoInterpretation = "** none **";
constexpr std::string_view kGetChallenge = "\n* Response from Get Challenge command";
constexpr std::string_view kRecordNotTlv =
    "\n* Record outside template 70, not TLV: a transaction log record laid out by the Log Format (9F4F), "
    "or a proprietary record";

constexpr const char* kPaddingLine = "\n* Padding\t00 x ";
constexpr const char* kPaddingMeaning = " (bytes without meaning between data objects)";

// GET CHALLENGE with Le 00: its answer is random bytes, not TLV.
constexpr const char* kGetChallengeCommand = "0084000000";

// Keeps the nesting depth of InterpretTag right however a call ends.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// The instruction of a command text (its digits 3-4), or nothing for a text
// too short to hold one.
std::optional<std::string> Instruction(const std::string& command) {
    if (command.size() < 4) return std::nullopt;
    return Tavro::Mid(command, 2, 2);
}

std::string LengthText(std::size_t bytes) { return CMiscFx::BinToHexStr(static_cast<int32_t>(bytes)); }

// The digits a layout line's part asks for when left digits of the value
// remain: all of them for "X", twice the decimal byte count otherwise (which
// may be more than are left); nothing for a size that is neither.
std::optional<std::size_t> PartDigits(std::string_view sizeText, std::size_t left) {
    if (sizeText == "X") return left;
    const auto declared = ParseDecimal(sizeText);
    if (!declared) return std::nullopt;
    return 2 * static_cast<std::size_t>(*declared);
}

// EMV application records lie in template 70 (EMV Book 3, 7.2; some cards
// answer in 77). A READ RECORD answer of any other first byte is a record of
// the transaction log, laid out by the Log Format 9F4F (Book 3, Annex D), or a
// proprietary file's: read as TLV it would be misread.
bool IsRecordOutsideTemplate(const std::string& data, const std::string& command) {
    const bool readRecord = command.size() >= 4 && command.compare(2, 2, "B2") == 0;
    return readRecord && data.size() >= 2 && !data.starts_with("70") && !data.starts_with("77");
}

// The whole value under a heading line, for data that is not TLV.
std::string WholeValue(std::string_view heading, const std::string& data) {
    std::string out;
    // The heading, the length line and the dump (three characters a byte, a
    // break a line of sixteen) in one allocation.
    out.reserve(heading.size() + 64 + data.size() * 2);
    out += heading;
    out += kLenLine;
    out += LengthText(data.size() / 2);
    out += kValueLine;
    AppendHexDump(out, data);
    return out;
}

// The byte of the two hex digits (either case) at pos, or nothing when they
// are not both there or not both hex: where data stops being TLV.
std::optional<uint8_t> ByteAt(const std::string& data, std::size_t pos) {
    if (data.size() < 2 || pos > data.size() - 2) return std::nullopt;
    const int high = HexDigit(data[pos]);
    const int low = HexDigit(data[pos + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<uint8_t>(high << 4 | low);
}

// The tag at pos, which moves past it: one byte, or two when the first has all
// five low bits set (ISO/IEC 8825-1); a third tag byte is not read, and the
// second is shown as it is. Nothing for a cut past the end or a first byte
// that is not hex. constructed tells a template (bit 6 of the first byte).
std::optional<std::string_view> ReadTag(const std::string& data, std::size_t& pos, bool& constructed) {
    const auto first = ByteAt(data, pos);
    if (!first) return std::nullopt;
    const std::size_t digits = (*first & 0x1F) == 0x1F ? 4 : 2;
    if (digits > data.size() - pos) return std::nullopt;
    constructed = (*first & 0x20) != 0;
    const std::string_view tag = std::string_view(data).substr(pos, digits);
    pos += digits;
    return tag;
}

// The length at pos, which moves past it, with its digits as the log shows
// them: one byte, or 81 to 8F followed by that many bytes of length (up to
// fifteen, every one hex), kept to its low 32 bits. Nothing for a cut past
// the end or a digit that is not hex.
std::optional<uint64_t> ReadLength(const std::string& data, std::size_t& pos, std::string_view& lengthText) {
    const auto first = ByteAt(data, pos);
    if (!first) return std::nullopt;
    pos += 2;
    if (*first < 0x81 || *first > 0x8F) {
        lengthText = std::string_view(data).substr(pos - 2, 2);
        return *first;
    }
    const std::size_t digits = 2 * static_cast<std::size_t>(*first & 0x0F);
    if (digits > data.size() - pos) return std::nullopt;
    uint64_t length = 0;
    for (std::size_t at = pos; at < pos + digits; at += 2) {
        const auto byte = ByteAt(data, at);
        if (!byte) return std::nullopt;
        length = ((length << 8) | *byte) & 0xFFFFFFFFu;
    }
    lengthText = std::string_view(data).substr(pos, digits);
    pos += digits;
    return length;
}

// Whether the digits at pos are "00" (both there).
bool IsZeroByteAt(const std::string& data, std::size_t pos) {
    return pos + 1 < data.size() && data[pos] == '0' && data[pos + 1] == '0';
}

// '00' bytes before, between or after data objects carry no meaning (EMV Book
// 3, Annex B: what an erased object leaves). The run of them at pos is shown
// as one line, not read as a tag with a length; the offset after it.
std::size_t PaddingRun(const std::string& data, std::size_t pos, std::size_t limit, std::string& out) {
    std::size_t end = pos;
    while (end + 2 <= limit && IsZeroByteAt(data, end)) end += 2;
    out += kPaddingLine;
    out += std::to_string((end - pos) / 2);
    out += kPaddingMeaning;
    return end;
}

// The end (in digits) of the innermost template open at pos, the ones pos has
// reached closed first; the data's end outside every template.
std::size_t OpenTemplateEnd(std::vector<std::size_t>& ends, std::size_t pos) {
    while (ends.size() > 1 && pos >= ends.back()) ends.pop_back();
    return ends.back();
}

// The usable "byte/bit=text" lines of a BITS file, in file order.
std::vector<BitReading> BitReadingsOf(const InterpretationLines& lines) {
    std::vector<BitReading> readings;
    for (const std::string_view line : lines)
        if (auto reading = clsInterpretationDefs::ReadBitLine(line)) readings.push_back(*reading);
    return readings;
}

// The lines of the bits set in a value (hex), in the readings' order,
// appended to out; the value's bytes are read from its digits in place.
void AppendSetBits(std::string& out, const std::vector<BitReading>& readings, std::string_view value) {
    const std::size_t bytes = value.size() / 2;
    // Checked first: a value that is not hex fails even where no line reads
    // it, with the converter's own error.
    if (!AllHexDigits(value.substr(0, 2 * bytes))) (void)CMiscFx::HexStrToBinArray(value, static_cast<int32_t>(bytes));
    for (const BitReading& reading : readings) {
        const auto index = static_cast<std::size_t>(reading.Byte) - 1;
        if (index >= bytes) continue;
        const int byte = HexDigit(value[2 * index]) * 16 + HexDigit(value[2 * index + 1]);
        if (((byte >> (reading.Bit - 1)) & 1) == 0) continue;
        out += "\n*\t\tByte ";
        AppendDecimal(out, reading.Byte);
        out += " Bit ";
        AppendDecimal(out, reading.Bit);
        out += ' ';
        out += reading.Text;
    }
}

// The characters of an ASCII value appended to out; a value that is not hex
// throws the converter's own error.
void AppendAscii(std::string& out, std::string_view value) {
    if (!AppendHexAsChars(out, value)) (void)CMiscFx::ConvertHexStrToAscChars(value);
}

}  // namespace

const char* clsInterpretationDefs::NotTlvReason(const std::string& csTLVData, const std::string& csCommandData) {
    if (csCommandData == kGetChallengeCommand) return "the answer to GET CHALLENGE: random bytes";
    if (IsRecordOutsideTemplate(csTLVData, csCommandData)) return "a record outside template 70";
    return nullptr;
}

std::string clsInterpretationDefs::AnalyseTLV(const std::string& csTLVData, const std::string& csCommandData,
                                              const std::string& /*csResponseData*/) {
    if (csCommandData == kGetChallengeCommand) return WholeValue(kGetChallenge, csTLVData);
    if (IsRecordOutsideTemplate(csTLVData, csCommandData)) return WholeValue(kRecordNotTlv, csTLVData);

    std::string out;
    // The text is about seven times the data's digits (names, labels, the
    // value's bytes again), more for short data, whose names weigh most: one
    // allocation for most responses.
    out.reserve(csTLVData.size() * 8 + 512);
    bool whole = false;
    try {
        whole = AnalyseElements(csTLVData, csCommandData, out);
    } catch (const std::logic_error&) {
        // A value's interpretation met a cut past its end or a digit that is
        // not hex: the data is not TLV.
    }
    if (!whole) out += kTlvFailure;
    return out;
}

bool clsInterpretationDefs::AnalyseElements(const std::string& data, const std::string& csCommandData,
                                            std::string& out) {
    const std::size_t end = data.size();
    std::size_t pos = 0;
    // An element ends inside its template (ISO/IEC 8825-1 8.1.1): the log shows
    // the elements at one level, so one that ran past would pass unseen.
    std::vector<std::size_t> templateEnds;
    templateEnds.reserve(8);  // real data nests two or three templates deep
    templateEnds.push_back(end);
    // Views into data: the analysis reads the elements in place.
    std::string_view lengthText;
    while (pos < end) {
        const std::size_t limit = OpenTemplateEnd(templateEnds, pos);
        if (IsZeroByteAt(data, pos)) {
            pos = PaddingRun(data, pos, limit, out);
            continue;
        }
        bool constructed = false;
        const auto tag = ReadTag(data, pos, constructed);
        if (!tag) return false;
        out += kTagLine;
        AppendTag(out, *tag);
        if (pos >= limit) return false;

        const auto length = ReadLength(data, pos, lengthText);
        if (!length) return false;
        // An element of length zero is legal BER-TLV (ISO/IEC 8825-1 8.1.3), also
        // as the last one: cards end records with an empty 92 or 9F4B.
        if (pos > limit || (pos == limit && *length != 0)) return false;
        out += kLenLine;
        out += lengthText;
        if (*length > (limit - pos) / 2) return false;

        if (constructed) {
            // The template's contents follow as elements at the same level.
            out += kConstructedMark;
            templateEnds.push_back(pos + 2 * *length);
            continue;
        }
        const std::string_view value = std::string_view(data).substr(pos, 2 * *length);
        AppendValueText(out, *tag, value, csCommandData);
        pos += value.size();
    }
    return true;
}

void clsInterpretationDefs::AppendValueText(std::string& out, std::string_view tag, std::string_view value,
                                            const std::string& csCommandData) {
    // Written in place: the value line, then the interpretation after its
    // label, each taken back when it turns out not to be shown. Whatever
    // throws leaves out as it was: a failed element shows no value line.
    const std::size_t valueLine = out.size();
    out += kValueLine;
    AppendHexDump(out, value);
    const std::size_t label = out.size();
    out += kInterLabel;
    const std::size_t interpretation = out.size();
    try {
        AppendInterpretation(out, tag, value, csCommandData);
        EMVFields.Collect(tag, value);
        if (tag == "94"sv) out += EMVInterpretAFL();
        else if (tag == "9F27"sv) out += EMVInterpretCID();
    } catch (...) {
        out.resize(valueLine);
        throw;
    }
    if (bPrimitiveDone) {
        // A value split into its parts shows the parts alone.
        out.erase(valueLine, interpretation - valueLine);
    } else if (out.size() == interpretation) {
        out.resize(label);
    }
}

std::string clsInterpretationDefs::DepthLimitText(std::string_view csTag) const {
    return "\n*** Interpretation stopped - the definitions of " + std::string(csTag) + " nest more than " +
           std::to_string(kMaxInterpretationDepth) + " levels deep";
}

std::string clsInterpretationDefs::InterpretTag(const std::string& csTag, const std::string& /*csLength*/,
                                                const std::string& csValue, const std::string& csCommandData) {
    std::string out;
    AppendInterpretation(out, csTag, csValue, csCommandData);
    return out;
}

void clsInterpretationDefs::AppendInterpretation(std::string& out, std::string_view csTag, std::string_view csValue,
                                                 const std::string& csCommandData) {
    // Cleared first: an empty value after a split one still gets its value line.
    bPrimitiveDone = false;
    if (csValue.empty()) return;
    const TagInterDef* entry = FindReading(csTag, csValue);
    if (!entry) return;

    // Parts may name tags whose interpretation splits them again; a definition
    // that leads back to itself would otherwise never end.
    DepthGuard depth(nInterpretDepth_);
    if (nInterpretDepth_ > kMaxInterpretationDepth) {
        out += DepthLimitText(csTag);
        return;
    }

    const std::string_view source = entry->InterSourceType;
    if (source == "NONE"sv) {
        out += kNoInterpretation;
    } else if (source == "ASCII"sv) {
        AppendAscii(out, csValue);
    } else if (source == "PRIMITIVES"sv) {
        AppendPrimitiveParts(out, csCommandData, csValue);
        bPrimitiveDone = true;
    } else if (source != "FILE"sv || !AppendFileReading(out, *entry, csTag, csValue, csCommandData)) {
        out += kInterLabel;
    }
}

bool clsInterpretationDefs::AppendFileReading(std::string& out, const TagInterDef& entry, std::string_view csTag,
                                              std::string_view csValue, const std::string& csCommandData) {
    const std::string_view type = entry.InterType;
    if (type == "VALUES"sv) {
        const std::string_view* text = entry.ValueTexts.Find(csValue);
        if (!text) return false;
        out += *text;
    } else if (type == "BITS"sv) {
        AppendSetBits(out, entry.BitReadings, csValue);
    } else if (type == "CONSTRUCT"sv) {
        AppendConstructParts(out, entry, csTag, csValue, csCommandData);
    } else {
        return false;
    }
    return true;
}

void clsInterpretationDefs::AppendConstructParts(std::string& out, const TagInterDef& entry, std::string_view csTag,
                                                 std::string_view csValue, const std::string& csCommandData) {
    if (csTag == "9F10"sv && EMVFields.IAD.empty()) EMVFields.IAD = csValue;
    std::size_t pos = 0;
    for (const std::string_view line : entry.InterData) {
        if (!Contains(line, "=")) continue;
        if (pos >= csValue.size()) break;
        const std::string_view name = BeforeFirst(line, '=');
        const std::string_view sizeText = FieldAfterFirst(line, '=');
        const std::size_t left = csValue.size() - pos;
        const auto digits = PartDigits(sizeText, left);
        if (!digits) continue;  // noted when the file was read
        // A part longer than what is left takes the rest and says so.
        const bool shortPart = *digits > left;
        const std::string_view part = csValue.substr(pos, shortPart ? left : *digits);
        out += kTagLine;
        AppendTag(out, name);
        if (shortPart) out += kShortPart;
        out += kLenLine;
        out += LengthText(part.size() / 2);
        pos += part.size();

        EMVFields.Collect(name, part);
        if (name != "IsDD"sv) {
            // No label: a VALUES or ASCII text continues the value line.
            out += kValueLine;
            AppendHexDump(out, part);
        }
        AppendInterpretation(out, name, part, csCommandData);
    }
    bPrimitiveDone = true;
}

const PrimDef* clsInterpretationDefs::FindPrimBlock(const std::string& csCommandData) const {
    // The first block in file order for either the command itself or, for the
    // answer to a GET RESPONSE, the command before it.
    const auto current = Instruction(csCommandData);
    const auto previous = csLastCommandData.empty() ? std::nullopt : Instruction(csLastCommandData);
    std::size_t best = PrimDefs.rows.size();
    for (const auto& ins : {current, previous}) {
        if (!ins) continue;
        best = std::min(best, PrimDefs.FirstRow(*ins));
    }
    return best < PrimDefs.rows.size() ? &PrimDefs.rows[best] : nullptr;
}

std::string clsInterpretationDefs::PrimitiveTag(const std::string& csTagInterpretation,
                                                const std::string& csCommandData, const std::string& csValue) {
    std::string out = csTagInterpretation;
    AppendPrimitiveParts(out, csCommandData, csValue);
    return out;
}

void clsInterpretationDefs::AppendPrimitiveParts(std::string& out, const std::string& csCommandData,
                                                 std::string_view csValue) {
    const PrimDef* block = FindPrimBlock(csCommandData);
    if (!block) return;
    std::size_t pos = 0;
    for (const std::string& line : block->InterData) {
        if (!Contains(line, "=")) continue;  // noted when Prim.def was read
        const std::string_view name = BeforeFirst(line, '=');
        const std::string_view sizeText = FieldAfterFirst(line, '=');
        const std::size_t left = csValue.size() - pos;
        const auto digits = PartDigits(sizeText, left);
        if (!digits) continue;
        if (*digits > left) {
            out += kPartFailure;
            out += name;
            return;
        }
        const std::string_view part = csValue.substr(pos, *digits);
        out += kTagLine;
        AppendTag(out, name);
        out += kLenLine;
        out += LengthText(part.size() / 2);
        pos += part.size();
        AppendPrimitivePart(out, name, part, csCommandData);
    }
}

void clsInterpretationDefs::AppendPrimitivePart(std::string& out, std::string_view name, std::string_view part,
                                                const std::string& csCommandData) {
    // The Issuer Application Data is kept, not shown as a value line; the
    // label of another part is taken back when nothing follows it.
    const bool iad = name == "9F10"sv;
    if (!iad && part.size() >= 2) {
        out += kValueLine;
        AppendHexDump(out, part);
    }
    const std::size_t label = out.size();
    if (!iad) out += kInterLabel;
    const std::size_t text = out.size();
    AppendInterpretation(out, name, part, csCommandData);
    if (iad) {
        if (EMVFields.IAD.empty()) EMVFields.IAD = part;
        part = {};
    }
    EMVFields.Collect(name, part);
    if (name == "94"sv) out += EMVInterpretAFL();
    else if (name == "9F27"sv) out += EMVInterpretCID();
    if (out.size() == text) out.resize(label);
}

std::optional<BitReading> clsInterpretationDefs::ReadBitLine(std::string_view line) {
    // Each separator is sought once: every line of every BITS file is read
    // here at start-up. The bit is the text after the first "/" up to the
    // next one, the text that after the first "=" up to the next one.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::size_t slash = key.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto byte = ParseDecimal(key.substr(0, slash));
    const auto bit = ParseDecimal(BeforeFirst(key.substr(slash + 1), '/'));
    if (!byte || !bit || *byte < 1 || *bit < 1 || *bit > 8) return std::nullopt;
    return BitReading{*byte, *bit, BeforeFirst(line.substr(equals + 1), '=')};
}

std::string clsInterpretationDefs::DoBITSInterp(const TagInterDef& entry, const std::string& csValue) const {
    // From the entry's lines as they stand: a caller may have made it by hand.
    std::string out;
    AppendSetBits(out, BitReadingsOf(entry.InterData), csValue);
    return out;
}

}  // namespace TavroServer
