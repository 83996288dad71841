#include "simcard/CardKeyData.h"

#include <stdexcept>
#include <utility>

#include "interp/TextHelpers.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"

namespace TavroServer {

namespace {

constexpr std::string_view kKeyLine = "* Unique DEA Key - Authentication";
constexpr std::string_view kAIPLine = "* AIP -";
constexpr std::string_view kATCLine = "* ATC -";
constexpr std::string_view kCVRLine = "* CVR -";
constexpr std::string_view kCVR2Line = "* CVR2 -";
constexpr std::string_view kPublicKeyLine = "* ICC Public Key";
constexpr std::string_view kPrivateKeyLine = "* ICC Private Key";
// "* ICC Public Key - " and "* ICC Private Key " both put the key at the 19th character.
constexpr std::size_t kKeyValueColumn = 18;
constexpr std::size_t kPaddedKeyDigits = 128;

std::string Rest(std::string_view line, std::string_view prefix) {
    return std::string(TextHelpers::TrimmedView(line.substr(prefix.size())));
}

// A CVR is 4 bytes; the 5-byte form carries a length byte first.
bool CheckCVR(std::string& cvr) {
    if (!IsHexText(cvr) || (cvr.size() != 8 && cvr.size() != 10)) return false;
    if (cvr.size() == 10) cvr.erase(0, 2);
    return true;
}

}  // namespace

CardDESValues ReadCardDESValues(const TextHolder& script) {
    CardDESValues v;
    const auto& lines = script.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (StartsWith(line, kKeyLine)) {
            v.csKey = Rest(line, kKeyLine);  // taken even when empty: the check then refuses it
        } else if (StartsWith(line, kAIPLine)) {
            if (auto s = Rest(line, kAIPLine); !s.empty()) v.csAIP = s;
        } else if (StartsWith(line, kATCLine)) {
            if (auto s = Rest(line, kATCLine); !s.empty()) v.csATC = s;
        } else if (StartsWith(line, kCVRLine)) {
            if (auto s = Rest(line, kCVRLine); !s.empty()) v.csCVR = s;
        } else if (StartsWith(line, kCVR2Line)) {
            if (auto s = Rest(line, kCVR2Line); !s.empty()) {
                v.csCVR2 = s;
                v.bCVR2Given = true;
            }
        }
    }
    return v;
}

std::string CheckCardDESValues(CardDESValues& v) {
    if (!IsHexText(v.csKey) || v.csKey.size() != 32) return "Unique DEA Key - Authentication. Format error in hex";
    if (!IsHexText(v.csAIP) || v.csAIP.size() != 4) return "AIP. Format error in hex";
    if (!IsHexText(v.csATC) || v.csATC.size() != 4) return "ATC. Format error in hex";
    if (!CheckCVR(v.csCVR)) return "CVR. Format error in hex";
    if (!CheckCVR(v.csCVR2)) return "CVR2. Format error in hex";
    return {};
}

std::string DESDataCommand(const CardDESValues& v, const std::string& csGenACDataOffset, bool bNewJavaCard) {
    std::string command = bNewJavaCard ? CardCommand::kWriteDesData : CardCommand::kWriteDesDataOlder;
    command.reserve(10 + 32 + 4 + 4 + 8 + csGenACDataOffset.size() + 8 + 2);
    command += v.csKey;
    command += v.csAIP;
    command += v.csATC;
    command += v.csCVR;
    command += csGenACDataOffset;
    if (v.bCVR2Given) {
        command += v.csCVR2;
        command = ReplaceAt("2C", command, 8);
    }
    return command + "00";
}

std::vector<CardKeyLine> ReadCardKeyLines(const TextHolder& script) {
    std::vector<CardKeyLine> keys;
    const auto& lines = script.Lines();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const bool bPublic = StartsWith(line, kPublicKeyLine);
        if (!bPublic && !StartsWith(line, kPrivateKeyLine)) continue;
        const char* which = bPublic ? "public" : "private";
        CardKeyLine entry{bPublic, {}, i + 1, {}};
        // The key itself never goes into a message.
        if (line.size() <= kKeyValueColumn) {
            entry.csProblem = "line " + std::to_string(i + 1) + ": the ICC " + which +
                              " key line holds no key from its 19th character on";
            keys.push_back(std::move(entry));
            continue;
        }
        std::string key(line.substr(kKeyValueColumn));
        if (!IsHexBytes(key))
            entry.csProblem = "line " + std::to_string(i + 1) + ": the ICC " + which +
                              " key from the 19th character on is not hex digit pairs";
        if (key.size() < kPaddedKeyDigits) key.append(kPaddedKeyDigits - key.size(), 'F');
        entry.csKey = std::move(key);
        keys.push_back(std::move(entry));
    }
    return keys;
}

std::string KeyCommand(const CardKeyLine& key, const std::string& csVersion, bool bNewJavaCard) {
    if (!bNewJavaCard)
        return std::string(key.bPublic ? CardCommand::kUpdatePublicKeyOlder : CardCommand::kUpdatePrivateKeyOlder) +
               key.csKey + "00";
    std::string command =
        std::string(key.bPublic ? CardCommand::kWritePublicKey : CardCommand::kWritePrivateKey) + key.csKey + "00";
    // These versions take the key as it comes with Lc 40 whatever its length.
    const bool bFixedLc = csVersion.rfind("06", 0) == 0 || csVersion.rfind("07.01", 0) == 0 ||
                          csVersion.rfind("07.02", 0) == 0 || csVersion.rfind("07.03", 0) == 0;
    if (bFixedLc) return command;
    const std::size_t bytes = key.csKey.size() / 2;
    if (bytes > 0xFF)
        throw std::length_error("line " + std::to_string(key.nScriptLine) + ": the ICC " +
                                (key.bPublic ? "public" : "private") + " key of " + std::to_string(bytes) +
                                " bytes is over the 255 that Lc can give");
    return ReplaceAt(HexByte(static_cast<unsigned>(bytes)), command, 8);
}

std::string KeyLinesProblem(const std::vector<CardKeyLine>& keys, const std::string& csVersion, bool bNewJavaCard) {
    for (const CardKeyLine& key : keys) {
        std::string problem = key.csProblem;
        if (problem.empty()) {
            try {
                KeyCommand(key, csVersion, bNewJavaCard);
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
        if (!problem.empty()) {
            const char* base =
                !bNewJavaCard ? (key.bPublic ? CardCommand::kUpdatePublicKeyOlder : CardCommand::kUpdatePrivateKeyOlder)
                              : (key.bPublic ? CardCommand::kWritePublicKey : CardCommand::kWritePrivateKey);
            return std::string(base) + (key.bPublic ? " Sending csPublicKey" : " Sending csPrivateKey") + "\n" +
                   problem;
        }
    }
    return {};
}

std::string IntAuthOffsetCommand(const std::string& csIntAuthDataOffset, bool bNewJavaCard) {
    return std::string(bNewJavaCard ? CardCommand::kWriteInternalAuthOffsets
                                    : CardCommand::kWriteInternalAuthOffsetsOlder) +
           (csIntAuthDataOffset.empty() ? std::string(14, '0') : csIntAuthDataOffset) + "00";
}

}  // namespace TavroServer
