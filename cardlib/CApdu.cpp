#include "cardlib/CApdu.h"

#include "cardlib/CMiscFx.h"

namespace Norvane::SmartCard {
namespace {

using Norvane::MiscFxClasses::CMiscFx;

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

[[noreturn]] void Fail(const std::string& hex, const std::string& what) {
    throw ApduFormatError("command APDU \"" + hex + "\": " + what);
}

std::vector<uint8_t> BytesOf(const std::string& hex) {
    if (hex.size() % 2 != 0) Fail(hex, "odd number of hex digits (" + std::to_string(hex.size()) + ")");
    std::vector<uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = CMiscFx::HexDigitValue(hex[i]);
        const int lo = CMiscFx::HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            const std::size_t pos = hi < 0 ? i : i + 1;
            Fail(hex, "'" + std::string(1, hex[pos]) + "' at position " + std::to_string(pos) + " is not a hex digit");
        }
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

}  // namespace

CApduCommand::CApduCommand(const std::string& hex) {
    const std::vector<uint8_t> bytes = BytesOf(hex);
    if (bytes.size() < 4) {
        Fail(hex, Bytes(bytes.size()) + "; a command has at least CLA INS P1 P2 (4 bytes)");
    }
    m_Class = bytes[0];
    m_Instruction = bytes[1];
    m_P1 = bytes[2];
    m_P2 = bytes[3];
    if (bytes.size() == 4) {
        m_CommandCase = CardCommandCaseType::Case1;
        return;
    }
    if (bytes.size() == 5) {
        m_CommandCase = CardCommandCaseType::Case2;
        m_Le = bytes[4];
        return;
    }
    // Longer than five bytes: P3 is Lc. Short lengths only; Lc 00 would be the
    // start of an extended length field, which these cards never get.
    const std::size_t lc = bytes[4];
    if (lc == 0) Fail(hex, "Lc 00 at byte 4 with " + Bytes(bytes.size() - 5) + " after it");
    if (bytes.size() == 5 + lc) {
        m_CommandCase = CardCommandCaseType::Case3;
    } else if (bytes.size() == 6 + lc) {
        m_CommandCase = CardCommandCaseType::Case4;
        m_Le = bytes.back();
    } else {
        Fail(hex, "Lc " + CMiscFx::BinToHexStr(static_cast<uint8_t>(lc)) + " at byte 4 announces " + Bytes(lc) +
                      " of data, found " + Bytes(bytes.size() - 5) + " after it (" + std::to_string(lc) + ", or " +
                      std::to_string(lc + 1) + " with Le, would fit)");
    }
    m_Lc = static_cast<uint8_t>(lc);
    m_Data.assign(bytes.begin() + 5, bytes.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
}

std::vector<uint8_t> CApduCommand::GetCommandBytes() const {
    std::vector<uint8_t> bytes{m_Class, m_Instruction, m_P1, m_P2};
    bytes.reserve(6 + m_Data.size());
    switch (m_CommandCase) {
        case CardCommandCaseType::Case1: break;
        case CardCommandCaseType::Case2: bytes.push_back(m_Le); break;
        case CardCommandCaseType::Case3:
        case CardCommandCaseType::Case4:
            // m_Lc is sent as it stands, even after a caller changed it (a 6Cxx
            // answer to a command with data): the card is told what was asked.
            bytes.push_back(m_Lc);
            bytes.insert(bytes.end(), m_Data.begin(), m_Data.end());
            if (m_CommandCase == CardCommandCaseType::Case4) bytes.push_back(m_Le);
            break;
    }
    return bytes;
}

std::string CApduCommand::GetCommandData() const { return CMiscFx::BinToHexStr(GetCommandBytes()); }

std::string CApduResponse::GetResponseData(bool bAppendSW1SW2) const {
    std::string hex = CMiscFx::BinToHexStr(m_Data);
    if (bAppendSW1SW2 && m_StatusWords >= 0) {
        hex += CMiscFx::BinToHexStr(static_cast<uint8_t>(m_StatusWords >> 8));
        hex += CMiscFx::BinToHexStr(static_cast<uint8_t>(m_StatusWords & 0xFF));
    }
    return hex;
}

}  // namespace Norvane::SmartCard
