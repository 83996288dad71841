// The EMV sections of a log: the data a terminal sent with GENERATE AC and GET
// PROCESSING OPTIONS, read through the card's data object lists, and the check
// of the final TVR and TSI against the test script's templates.
#include <stdexcept>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using namespace TextHelpers;

std::vector<clsInterpretationDefs::DolElement> clsInterpretationDefs::WalkDOL(const std::string& dol,
                                                                              const std::string& command,
                                                                              std::size_t dataStart) {
    std::vector<DolElement> elements;
    std::size_t pos = 0;
    std::size_t offset = 0;  // bytes of DOL data already accounted for
    try {
        while (pos + 4 <= dol.size()) {
            const uint8_t first = CMiscFx::HexStrToBin(Tavro::Mid(dol, pos, 2));
            const std::size_t tagDigits = (first & 0x1F) == 0x1F ? 4 : 2;
            // A list that ends inside a tag and length pair holds nothing more to read.
            if (pos + tagDigits + 2 > dol.size()) break;
            DolElement e;
            e.tag = Tavro::Mid(dol, pos, tagDigits);
            pos += tagDigits;
            e.lengthText = Tavro::Mid(dol, pos, 2);
            const std::size_t length = CMiscFx::HexStrToBin(e.lengthText);
            pos += 2;
            const std::size_t at = dataStart + 2 * offset;
            if (at <= command.size() && 2 * length <= command.size() - at) {
                e.value = Tavro::Mid(command, at, 2 * length);
                elements.push_back(std::move(e));
            }
            offset += length;
        }
    } catch (const std::invalid_argument&) {
        // A list digit that is not hex: the list cannot be read further.
    }
    return elements;
}

std::string clsInterpretationDefs::EMVInterGenAC(const std::string& csCommandData, int32_t nGenACCount) {
    // EMV Book 3, 6.5.5: the reference control parameter in the top bits of P1;
    // the CDA request bit does not change the cryptogram type.
    static constexpr const char* kCryptogram[] = {"an AAC", "a TC", "an ARQC", "unknown"};
    const uint8_t p1 = CMiscFx::HexStrToBin(Tavro::Mid(csCommandData, 4, 2));
    const bool first = nGenACCount == 1;
    std::string out = "\n\n# ";
    out += first ? "1st " : "2nd ";
    out += "Generate AC";
    out += "\n# The terminal requested ";
    out += kCryptogram[p1 >> 6];

    const std::string& cdol = first ? EMVFields.CDOL1 : EMVFields.CDOL2;
    if (cdol.empty()) return out;
    out += "\n# The CDOL";
    out += first ? "1 " : "2 ";
    out += "Data Elements are :-\n";
    for (const DolElement& e : WalkDOL(cdol, csCommandData, 10)) {
        if (e.tag == "95") EMVFields.TVR = e.value;
        else if (e.tag == "9B") EMVFields.TSI = e.value;
        out += AnalyseTLV(e.tag + e.lengthText + e.value, csCommandData, "");
    }
    return ReplaceAll(std::move(out), "*", "#");
}

std::string clsInterpretationDefs::EMVInterPDOL(const std::string& csCommandData, bool PDOL) {
    if (PDOL && EMVFields.PDOL.empty()) return "\n\n* The PDOL Data Elements are not interpretable\n";
    std::string out = "\n\n* The PDOL Data Elements are :-\n";
    const std::string& dol = PDOL ? EMVFields.PDOL : EMVFields.DDOL;

    // GET PROCESSING OPTIONS carries its data in the Command Template 83 (EMV
    // Book 3, 6.5.8) right after Lc; a length written 81 xx takes one more byte.
    // Without the template (INTERNAL AUTHENTICATE with the DDOL data, 6.5.9)
    // the data follows Lc directly.
    std::size_t start = 10;
    if (csCommandData.size() >= 12 && csCommandData.compare(10, 2, "83") == 0) {
        start = 14;
        if (csCommandData.size() > 12 && csCommandData[12] == '8') start = 16;
    }
    for (const DolElement& e : WalkDOL(dol, csCommandData, start))
        out += AnalyseTLV(e.tag + e.lengthText + e.value, csCommandData, "");
    return ReplaceAll(std::move(out), "*", "#");
}

std::string clsInterpretationDefs::EMVDoTVRTSI() const {
    return "\nTVR Analysis : " + CheckBits(EMVFields.TVRTemplate, EMVFields.TVR) +
           "\nTSI Analysis : " + CheckBits(EMVFields.TSITemplate, EMVFields.TSI);
}

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t p = s.find(sep); p != std::string::npos; p = s.find(sep, start)) {
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
    parts.push_back(s.substr(start));
    return parts;
}

}  // namespace

std::string clsInterpretationDefs::CheckBits(const std::string& csTemplate, const std::string& csValue) const {
    std::string t = ReplaceAll(csTemplate, "CHECK ", "");
    // "* NO TVR TEMPLATE" and its kin ask for no check.
    if (ReplaceAll(ReplaceAll(t, "*", ""), " ", "").starts_with("NOT")) return "UNDEFINED";
    const auto dash = t.find("- ");
    if (dash == std::string::npos) return "UNDEFINED";
    const auto pieces = Split(Trim(ReplaceAll(t.substr(dash), "- ", "")), ';');

    // The text after the last ";" is not a condition: every condition ends with ";".
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        std::string piece = Trim(pieces[i]);
        if (!piece.starts_with("BIT")) continue;
        piece = ReplaceAll(ReplaceAll(piece, "BIT ", ""), "=", " ");
        for (int k = 0; k < 3; ++k) piece = ReplaceAll(piece, "  ", " ");
        const auto words = Split(piece, ' ');
        if (words.size() < 2 || !Contains(words[0], "/")) return "UNDEFINED";
        const auto byte = ParseDecimal(BeforeFirst(words[0], '/'));
        const auto bit = ParseDecimal(FieldAfterFirst(words[0], '/'));
        // A condition this check cannot read says nothing about the value.
        if (!byte || !bit || *byte < 1 || *bit < 1 || *bit > 8 || (words[1] != "0" && words[1] != "1"))
            return "UNDEFINED";
        const std::size_t at = 2 * static_cast<std::size_t>(*byte) - 2;
        if (at >= csValue.size()) return "FAIL";
        int actual = 0;
        try {
            actual = (CMiscFx::HexStrToBin(Tavro::Mid(csValue, at, 2)) >> (*bit - 1)) & 1;
        } catch (const std::logic_error&) {
            return "FAIL";  // the terminal's value ends inside that byte or is not hex
        }
        if (actual != (words[1] == "1" ? 1 : 0)) return "FAIL";
    }
    return "PASS";
}

}  // namespace TavroServer
