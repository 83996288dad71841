#include "simcard/CardCommandText.h"

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"

#include <stdexcept>
#include <vector>

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using Norvane::SmartCard::CApduCommand;
using Norvane::SmartCard::CardCommandCaseType;

bool IsHexText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (CMiscFx::HexDigitValue(c) < 0) return false;
    return true;
}

bool IsHexBytes(std::string_view text) { return text.size() % 2 == 0 && IsHexText(text); }

std::string ReplaceAt(std::string_view strSource, std::string_view strTarget, std::int32_t position) {
    if (position < 0) throw Tavro::CutError("position " + std::to_string(position) + " is negative");
    const auto pos = static_cast<std::size_t>(position);
    std::string result = Tavro::Left(strTarget, pos);
    result.append(strSource);
    if (pos + strSource.size() < strTarget.size()) result.append(strTarget.substr(pos + strSource.size()));
    return result;
}

std::string FirstTenOf(std::string_view command) { return std::string(command.substr(0, 10)); }

std::string HexByte(unsigned value) { return CMiscFx::BinToHexStr(static_cast<uint8_t>(value & 0xFF)); }

std::string HexWord(unsigned value) { return HexByte((value >> 8) & 0xFF) + HexByte(value & 0xFF); }

CApduCommand MakeCardCommand(const std::string& hex) {
    // Header, P3 and one byte, where P3 is not the 01 of one data byte: sent as
    // it stands (P3, then the byte as Le).
    if (hex.size() == 12 && IsHexText(hex) && hex.compare(8, 2, "01") != 0) return MakeFixedLcCommand(hex);
    return CApduCommand(hex);
}

CApduCommand MakeFixedLcCommand(const std::string& hex) {
    if (!IsHexBytes(hex) || hex.size() < 12)
        throw std::invalid_argument("a command of header, data and Le needs at least six bytes of hex digits");
    const std::vector<uint8_t> bytes = CMiscFx::HexStrToBinArray(hex, static_cast<int32_t>(hex.size() / 2));
    CApduCommand command;
    command.m_Class = bytes[0];
    command.m_Instruction = bytes[1];
    command.m_P1 = bytes[2];
    command.m_P2 = bytes[3];
    command.m_Lc = bytes[4];
    command.m_Data.assign(bytes.begin() + 5, bytes.end() - 1);
    command.m_Le = bytes.back();
    command.m_CommandCase = CardCommandCaseType::Case4;
    return command;
}

}  // namespace TavroServer
