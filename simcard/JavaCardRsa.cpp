// Deciphering the enciphered PIN block of a VERIFY for the log: a raw RSA
// transform through the token with the card's private key.
#include <span>
#include <string_view>
#include <vector>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/LogVerifyKeys.h"
#include "simcard/clsJavaCard.h"
#include "token/RsaOperations.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

constexpr const char* kRsaError = "RSAError";
// Below this many digits an exponent is a public one (03, 010001) and is
// widened to the modulus length.
constexpr std::size_t kShortExponentDigits = 10;

std::vector<std::uint8_t> Bytes(const std::string& hex, std::size_t n) {
    return CMiscFx::HexStrToBinArray(hex, static_cast<int32_t>(n));
}

}  // namespace

std::string clsJavaCard::RSAData(const std::string& csRSAData, const std::string& csModulus,
                                 const std::string& csExponent) {
    if (csExponent.size() >= kShortExponentDigits && csExponent.size() != csModulus.size()) {
        csRSAError += "\n* RSA FAIL - Modulus & Exponent are not the same length";
        return kRsaError;
    }
    if (csModulus.size() != csRSAData.size()) {
        csRSAError += "\n* RSA FAIL - Data To Process is not the same length as Modulus & Exponent";
        return kRsaError;
    }
    const std::size_t n = csModulus.size() / 2;
    if (n == 0) {
        csRSAError += "\n* RSA FAIL - Modulus is empty";
        return kRsaError;
    }
    // The numbers go into buffers of 512 bytes with a zero byte after each.
    if (n > kRsaMaxBufferedModulus) {
        csRSAError += "\n* RSA FAIL - Modulus is longer than " + std::to_string(kRsaMaxBufferedModulus) + " bytes";
        return kRsaError;
    }
    std::string exponent = csExponent;
    if (exponent.size() < kShortExponentDigits && exponent.size() < 2 * n)
        exponent.insert(0, 2 * n - exponent.size(), '0');
    if (!IsHex(csModulus) || !IsHex(exponent) || !IsHex(csRSAData)) {
        csRSAError += "\n* RSA FAIL - Modulus, Exponent or Data To Process is not hex";
        return kRsaError;
    }

    const std::vector<std::uint8_t> modulus = Bytes(csModulus, n);
    const std::vector<std::uint8_t> exp = Bytes(exponent, exponent.size() / 2);
    const std::vector<std::uint8_t> data = Bytes(csRSAData, n);
    const RsaTransformResult result =
        RsaTransform(modulus, exp, data, m_Sleeper ? *m_Sleeper : Tavro::DefaultSleeper());
    if (!result.failure.empty()) {
        csRSAError += "\n* RSA FAIL - " + result.failure;
        return kRsaError;
    }
    return CMiscFx::BinToHexStr(result.output);
}

namespace {

// The failures of csRSAError's text, each without the "\n* " that leads it in the log.
std::vector<std::string> FailuresOf(const std::string& text) {
    constexpr std::string_view kLead = "\n* ";
    std::vector<std::string> failures;
    for (std::size_t at = text.find(kLead); at != std::string::npos;) {
        const std::size_t next = text.find(kLead, at + kLead.size());
        const std::size_t end = next == std::string::npos ? text.size() : next;
        failures.push_back(text.substr(at + kLead.size(), end - at - kLead.size()));
        at = next;
    }
    return failures;
}

}  // namespace

void clsJavaCard::LogVerifyDecipherment() {
    const clsEMVFields& fields = Interpretations->EMVFields;
    // Pair A is the card's key of public exponent 010001, as an ICC key or as
    // an ICC PIN encipherment key met earlier in the log.
    const bool bPairA = fields.Tag9F2E == "010001" || fields.Tag9F47 == "010001";
    const VerifyKeyPair pair = LoadVerifyKeyPair(m_Settings, bPairA);

    const std::size_t errorsBefore = csRSAError.size();
    std::string deciphered;
    if (!pair.problem.empty()) {
        csRSAError += "\n* RSA FAIL - " + pair.problem;
        deciphered = kRsaError;
    } else {
        // The data field after CLA INS P1 P2 Lc.
        deciphered = RSAData(Tavro::Mid(csCommandData, 10), pair.modulus, pair.exponent);
    }
    if (deciphered == kRsaError) {
        // Why the block stands undeciphered, rather than the marker as bytes.
        const std::string why = csRSAError.substr(errorsBefore);
        LogFile.Append(why + "\n");
        if (LogBlock* block = CurrentBlock())
            for (std::string& failure : FailuresOf(why)) block->errors.push_back(std::move(failure));
    } else if (!deciphered.empty()) {
        LogFile.Append("\n* Deciphered Verify Command Data\nD - ");
        AddBytesToLog(deciphered);
        if (LogBlock* block = CurrentBlock()) block->deciphered = deciphered;
    }
}

}  // namespace TavroServer
