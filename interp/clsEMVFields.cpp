// Which data element fills which field of the EMV field store, and how.
#include "interp/clsEMVFields.h"

#include <array>
#include <string_view>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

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

}  // namespace

void clsEMVFields::Collect(const std::string& csTag, const std::string& csValue) {
    // "Begins with": for hex tags this is equality; a part name such as
    // "CVR0" may carry more after it.
    for (const FieldRule& r : kFieldRules) {
        // The first character first: every element comes here, and most fill no field.
        if (csTag.empty() || csTag.front() != r.tag.front() || !csTag.starts_with(r.tag)) continue;
        std::string& field = this->*r.field;
        switch (r.rule) {
            case Rule::Replace: field = csValue; break;
            case Rule::First:
                if (field.empty()) field = csValue;
                break;
            case Rule::Append:
                if (field.empty()) field = csValue;
                else field += "\n" + csValue;
                break;
        }
    }
}

using Norvane::MiscFxClasses::CMiscFx;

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
        const uint8_t b1 = CMiscFx::HexStrToBin(Tavro::Mid(afl, at, 2));
        const int firstRecord = CMiscFx::HexStrToBin(Tavro::Mid(afl, at + 2, 2));
        const int lastRecord = CMiscFx::HexStrToBin(Tavro::Mid(afl, at + 4, 2));
        const int sfi = b1 >> 3;
        const std::string p2 = CMiscFx::BinToHexStr(static_cast<uint8_t>(sfi * 8 + 4));
        out += "\n*\t\tRead SFI " + std::to_string(sfi) + " record(s) " + std::to_string(firstRecord);
        if (lastRecord > firstRecord) out += " to " + std::to_string(lastRecord);
        std::string commands = "00 B2 " + CMiscFx::BinToHexStr(static_cast<uint8_t>(firstRecord)) + " " + p2 + " 00;";
        for (int record = firstRecord + 1; record <= lastRecord; ++record)
            commands += "   00 B2 " + CMiscFx::BinToHexStr(static_cast<uint8_t>(record)) + " " + p2 + " 00";
        out += "\n*\t\t- " + TextHelpers::Trim(commands);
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
