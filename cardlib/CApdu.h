#pragma once
// One command and one response of the reader library.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Norvane::SmartCard {

// ISO/IEC 7816-3 command cases (short lengths).
enum class CardCommandCaseType : int {
    Case1 = 1,  // CLA INS P1 P2
    Case2 = 2,  // ... Le
    Case3 = 3,  // ... Lc data
    Case4 = 4,  // ... Lc data Le
};

// A command text that is not a command APDU: odd length, a non-hex digit, fewer
// than four bytes, or an Lc that does not fit the data that follows it.
class ApduFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class CApduCommand {
public:
    CApduCommand() = default;
    // Parses a command given as hex text (upper or lower case, no separators).
    // Throws ApduFormatError with a text that names what is wrong and where.
    explicit CApduCommand(const std::string& hex);

    uint8_t m_Class = 0;
    uint8_t m_Instruction = 0;
    uint8_t m_P1 = 0;
    uint8_t m_P2 = 0;
    uint8_t m_Lc = 0;  // may be changed before the command is sent again
    uint8_t m_Le = 0;  // may be changed before the command is sent again
    CardCommandCaseType m_CommandCase = CardCommandCaseType::Case1;
    std::vector<uint8_t> m_Data;  // the data field (cases 3 and 4)

    // The whole command as upper-case hex with the current m_Lc and m_Le.
    std::string GetCommandData() const;
    // The same as bytes, as sent to the card.
    std::vector<uint8_t> GetCommandBytes() const;
};

class CApduResponse {
public:
    int m_CardStatus = 0;         // 0 = the exchange took place, else a PC/SC code
    int m_StatusWords = -1;       // SW1 * 256 + SW2, -1 when none arrived
    std::vector<uint8_t> m_Data;  // response data without SW1 SW2

    // Hex of m_Data, followed by the four digits of SW1 SW2 when bAppendSW1SW2.
    std::string GetResponseData(bool bAppendSW1SW2) const;
};

}  // namespace Norvane::SmartCard
