#include "devices/CardState.h"

#include <algorithm>
#include <stdexcept>

namespace TavroDevices {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string CardVariant::VersionText() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < version.size(); ++i) {
        text.push_back(digits[version[i] & 15]);
        if (i == 1) text.push_back('.');
    }
    return text;
}

void CardVariant::SetVersionText(const std::string& text) {
    if (text.size() != 5 || text[2] != '.')
        throw std::invalid_argument("card version '" + text + "' is not of the form MM.mm (for example 07.05)");
    std::array<uint8_t, 4> bytes{};
    std::size_t at = 0;
    for (char c : text) {
        if (c == '.') continue;
        int v = HexDigit(c);
        if (v < 0) throw std::invalid_argument("card version '" + text + "': '" + c + "' is not a digit 0-9 or A-F");
        // The card answers its version as ASCII digits.
        bytes[at++] = static_cast<uint8_t>(0x30 | v);
    }
    version = bytes;
}

CardState::CardState() { Reset(); }

void CardState::Reset() {
    hasName = false;
    name.clear();
    modeByte = 0;
    // An empty test file: both indexes hold only their filler.
    inputArea.assign(kInputAreaSize, 0);
    std::fill(inputArea.begin(), inputArea.begin() + kAreaIndexSize, 0x07);
    outputArea.assign(kOutputAreaSize, 0);
    std::fill(outputArea.begin(), outputArea.begin() + kAreaIndexSize, 0xFF);
    inputWritten = outputWritten = 0;
    outcome.assign(kOutcomeSize, 0);
    desKey.clear();
    aip = {0, 0};
    atc = {0, 0};
    cvr = {0, 0, 0, 0};
    gacOffsets.assign(16, 0);
    cvr2.reset();
    desDataClosed = false;
    iaOffsets.assign(7, 0);
    publicKey.clear();
    privateKey.clear();
    ClearRecord();
    transactionCounter = 0;
    transactionDue = false;
}

void CardState::ClearRecord() {
    commandRecord.clear();
    gacRecord.clear();
    gacPosition = 0;
    iaDataRecord.clear();
    transactionBuffer.assign(kTransactionBufferSize, 0);
    iaDynamic.clear();
}

uint8_t ModeCode(uint8_t modeByte) {
    uint8_t high = modeByte >> 4;
    if (high != 0x0 && high != 0xD) return 0;  // CVN10 and the TCC variants
    switch (modeByte & 15) {
        case 0x3:  // NO CDDA HASH
        case 0x4:  // NO MATCH CDDA TERMINAL COUNTRY CODE
        case 0x5: return 5;
        case 0x6:             // NO 2nd GEN AC CDDA HASH
        case 0x9:             // Yes2CDDA
        case 0xC: return 9;   // NoHash2CDDA
        case 0x8: return 10;  // No2CDDA
        case 0xB: return 8;   // No2ShortCDDA
        case 0xD:
        case 0xE:
        case 0xF: return 11;  // ISFlag1-3
        default: return 0;
    }
}

bool CddaCondition(const CardState& state) {
    std::string v = state.variant.VersionText();
    if (v == "00.02" || v == "00.03" || v == "00.04") return true;
    // The tool's upload holds a card's mode-code CDDA back while it reads a
    // record of the newer layout, so only an older-layout card keeps its
    // Generate AC commands apart for that reason.
    uint8_t code = ModeCode(state.modeByte);
    return !NewLogging(state.variant) && state.hasName && (code == 5 || code == 9 || code == 10 || code == 11);
}

bool NewLogging(const CardVariant& variant) {
    std::string v = variant.VersionText();
    return !(v.compare(0, 2, "07") == 0 && v[4] == '9');
}

std::size_t SecondGacBufferOffset(const CardVariant& variant) {
    std::string v = variant.VersionText();
    std::string major = v.substr(0, 2);
    if (major == "05" || major == "06" || v == "07.01" || v == "07.02") return 107;
    return 147;
}

Bytes Atr(Protocol protocol) {
    // The two ATRs that vpcd's pcscd reads as T=0 only and T=1 only.
    if (protocol == Protocol::T0) return {0x3B, 0x60, 0x00, 0x00};
    return {0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB};
}

}  // namespace TavroDevices
