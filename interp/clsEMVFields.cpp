// Which data element fills which field of the EMV field store, and how.
#include "interp/clsEMVFields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

enum class Rule { Replace, First, Append };

struct FieldRule {
    std::string_view tag;  // a tag's hex digits or a part name of a CONSTRUCT file
    std::string clsEMVFields::*field;
    Rule rule;
};

constexpr std::array kFieldRules = {
    FieldRule{"8C", &clsEMVFields::CDOL1, Rule::Replace},
    FieldRule{"8D", &clsEMVFields::CDOL2, Rule::Replace},
    FieldRule{"4F", &clsEMVFields::AID, Rule::Append},
    FieldRule{"9F38", &clsEMVFields::PDOL, Rule::Replace},
    FieldRule{"9F49", &clsEMVFields::DDOL, Rule::Replace},
    FieldRule{"5A", &clsEMVFields::PAN, Rule::Replace},
    FieldRule{"5F34", &clsEMVFields::PANSeq, Rule::Replace},
    FieldRule{"94", &clsEMVFields::AFL, Rule::First},
    FieldRule{"9F27", &clsEMVFields::CID, Rule::Replace},
    FieldRule{"82", &clsEMVFields::AIP, Rule::Replace},
    FieldRule{"9F36", &clsEMVFields::ATC, Rule::Replace},
    FieldRule{"9F26", &clsEMVFields::ReadCrypto1, Rule::Replace},
    FieldRule{"CVR0", &clsEMVFields::CVR, Rule::First},
    FieldRule{"ACVR", &clsEMVFields::ACVR, Rule::First},
    FieldRule{"DKI0", &clsEMVFields::DKI, Rule::First},
    FieldRule{"CVN0", &clsEMVFields::CVN, Rule::First},
    FieldRule{"9F37", &clsEMVFields::Tag9F37, Rule::Replace},
    FieldRule{"88", &clsEMVFields::SFI, Rule::Replace},
    FieldRule{"8F", &clsEMVFields::Tag8F, Rule::Replace},
    FieldRule{"90", &clsEMVFields::Tag90, Rule::Replace},
    FieldRule{"92", &clsEMVFields::Tag92, Rule::Replace},
    FieldRule{"9F32", &clsEMVFields::Tag9F32, Rule::Replace},
    FieldRule{"93", &clsEMVFields::Tag93, Rule::Replace},
    FieldRule{"9F46", &clsEMVFields::Tag9F46, Rule::Replace},
    FieldRule{"9F47", &clsEMVFields::Tag9F47, Rule::Replace},
    FieldRule{"9F48", &clsEMVFields::Tag9F48, Rule::Replace},
    FieldRule{"9F2D", &clsEMVFields::Tag9F2D, Rule::Replace},
    FieldRule{"9F2E", &clsEMVFields::Tag9F2E, Rule::Replace},
    FieldRule{"9F2F", &clsEMVFields::Tag9F2F, Rule::Replace},
    FieldRule{"9F4B", &clsEMVFields::Tag9F4B, Rule::First},
    FieldRule{"9F4A", &clsEMVFields::Tag9F4A, Rule::Replace},
    FieldRule{"9F10", &clsEMVFields::IAD, Rule::First},
    FieldRule{"BF10", &clsEMVFields::IAD, Rule::First},
};

// Every element of every response meets every rule, and most fill no field:
// the rules a tag begins with are found from one table, not by comparing
// each rule. For each position of a tag and each character there (or 256:
// the tag has ended before it), the set of rules still possible: a rule whose
// tag is shorter than the position takes anything there, the others need
// that character. A tag begins with the rules in all four of its sets.
using RuleSet = uint64_t;
constexpr std::size_t kLongestRuleTag = 4;
constexpr std::size_t kEnded = 256;
static_assert(kFieldRules.size() <= 64);
static_assert(std::all_of(kFieldRules.begin(), kFieldRules.end(),
                          [](const FieldRule& r) { return r.tag.size() <= kLongestRuleTag; }));

constexpr auto kRulesAt = [] {
    std::array<std::array<RuleSet, kEnded + 1>, kLongestRuleTag> sets{};
    for (std::size_t at = 0; at < kLongestRuleTag; ++at) {
        for (std::size_t c = 0; c <= kEnded; ++c) {
            for (std::size_t i = 0; i < kFieldRules.size(); ++i) {
                const std::string_view tag = kFieldRules[i].tag;
                if (at >= tag.size() || (c != kEnded && static_cast<unsigned char>(tag[at]) == c))
                    sets[at][c] |= RuleSet{1} << i;
            }
        }
    }
    return sets;
}();

RuleSet RulesBegunBy(std::string_view tag) {
    RuleSet rules = ~RuleSet{0};
    for (std::size_t at = 0; at < kLongestRuleTag; ++at)
        rules &= kRulesAt[at][at < tag.size() ? static_cast<unsigned char>(tag[at]) : kEnded];
    return rules;
}

void Apply(const FieldRule& r, clsEMVFields& fields, std::string_view value) {
    std::string& field = fields.*r.field;
    switch (r.rule) {
        case Rule::Replace: field = value; break;
        case Rule::First:
            if (field.empty()) field = value;
            break;
        case Rule::Append:
            if (field.empty()) field = value;
            else field.append("\n").append(value);
            break;
    }
}

// The byte of the two hex digits at at (both there); digits that are not
// hex throw the converter's own error.
int ByteAt(std::string_view hex, std::size_t at) {
    const int high = TextHelpers::HexDigit(hex[at]);
    const int low = TextHelpers::HexDigit(hex[at + 1]);
    if (high < 0 || low < 0) return CMiscFx::HexStrToBin(hex.substr(at, 2));
    return high * 16 + low;
}

// The READ RECORD commands of one AFL entry, as the log lists them after it:
// "00 B2 <record> <P2> 00", the first ending in ";".
void AppendReadRecords(std::string& out, int sfi, int firstRecord, int lastRecord) {
    // Each command written into one array from the hex digits of its record
    // and P2 (an AFL entry may name up to 255 records).
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::array<char, 14> command = {'0', '0', ' ', 'B', '2', ' ', 0, 0, ' ', 0, 0, ' ', '0', '0'};
    const auto p2 = static_cast<uint8_t>(sfi * 8 + 4);
    command[9] = kHex[p2 >> 4];
    command[10] = kHex[p2 & 0x0F];
    const auto appendCommand = [&](int record) {
        const auto byte = static_cast<uint8_t>(record);
        command[6] = kHex[byte >> 4];
        command[7] = kHex[byte & 0x0F];
        out.append(command.data(), command.size());
    };
    out += "\n*\t\t- ";
    appendCommand(firstRecord);
    out += ';';
    for (int record = firstRecord + 1; record <= lastRecord; ++record) {
        out += "   ";
        appendCommand(record);
    }
}

}  // namespace

void clsEMVFields::Collect(std::string_view csTag, std::string_view csValue) {
    // "Begins with": for hex tags this is equality; a part name such as
    // "CVR0" may carry more after it. The rules apply in their order.
    for (RuleSet rules = RulesBegunBy(csTag); rules != 0; rules &= rules - 1)
        Apply(kFieldRules[static_cast<std::size_t>(std::countr_zero(rules))], *this, csValue);
}

void clsInterpretationDefs::ObtainEMVFields(const std::string& csTag, const std::string& csValue,
                                            const std::string& /*csCommandData*/,
                                            const std::string& /*csResponseData*/) {
    EMVFields.Collect(csTag, csValue);
}

std::string clsInterpretationDefs::EMVInterpretAFL() const {
    // EMV Book 3, 10.2: four bytes an entry, SFI in the top five bits of the
    // first, then the first and last record and the count for offline data
    // authentication. An incomplete entry at the end is not read.
    const std::string& afl = EMVFields.AFL;
    std::string out;
    for (std::size_t at = 0; at + 8 <= afl.size(); at += 8) {
        const int sfi = ByteAt(afl, at) >> 3;
        const int firstRecord = ByteAt(afl, at + 2);
        const int lastRecord = ByteAt(afl, at + 4);
        out += "\n*\t\tRead SFI ";
        TextHelpers::AppendDecimal(out, sfi);
        out += " record(s) ";
        TextHelpers::AppendDecimal(out, firstRecord);
        if (lastRecord > firstRecord) {
            out += " to ";
            TextHelpers::AppendDecimal(out, lastRecord);
        }
        AppendReadRecords(out, sfi, firstRecord, lastRecord);
    }
    return out;
}

std::string clsInterpretationDefs::EMVInterpretCID() const {
    if (EMVFields.CID.empty()) return {};
    // EMV Book 3, table 15 (Cryptogram Information Data).
    const uint8_t cid = CMiscFx::HexStrToBin(Tavro::Left(EMVFields.CID, 2));
    std::string out;
    switch (cid & 0xC0) {
        case 0x00: out = "Application Authentication Cryptogram (AAC) returned; "; break;
        case 0x40: out = "Transaction Certificate (TC) returned; "; break;
        case 0x80: out = "Authorisation Request Cryptogram (ARQC) returned; "; break;
        default: out = "Application Authorisation Referral (AAR) returned; "; break;
    }
    if (cid & 0x08) out += "Advice required; ";
    switch (cid & 0x03) {
        case 1: out += "Service not allowed; "; break;
        case 2: out += "PIN try limit exceeded; "; break;
        case 3: out += "Issuer Authentication failed; "; break;
        default: break;
    }
    return out;
}

}  // namespace TavroServer
