#include "simcard/CardCommandText.h"

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using Norvane::SmartCard::CApduCommand;
using Norvane::SmartCard::CardCommandCaseType;

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

bool IsHexText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;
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

std::string HexByte(unsigned value) {
    std::string s(2, '0');
    s[0] = kDigits[(value >> 4) & 0xF];
    s[1] = kDigits[value & 0xF];
    return s;
}

std::string HexWord(unsigned value) { return HexByte((value >> 8) & 0xFF) + HexByte(value & 0xFF); }

std::string_view TrimWhite(std::string_view text) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

CApduCommand MakeCardCommand(const std::string& hex) {
    if (hex.size() == 12 && IsHexText(hex) && hex.compare(8, 2, "00") == 0) {
        CApduCommand command;
        command.m_Class = CMiscFx::HexStrToBin(std::string_view(hex).substr(0, 2));
        command.m_Instruction = CMiscFx::HexStrToBin(std::string_view(hex).substr(2, 2));
        command.m_P1 = CMiscFx::HexStrToBin(std::string_view(hex).substr(4, 2));
        command.m_P2 = CMiscFx::HexStrToBin(std::string_view(hex).substr(6, 2));
        command.m_Lc = 0;
        command.m_Le = CMiscFx::HexStrToBin(std::string_view(hex).substr(10, 2));
        command.m_CommandCase = CardCommandCaseType::Case4;
        return command;
    }
    return CApduCommand(hex);
}

}  // namespace TavroServer
