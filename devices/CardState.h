#pragma once
// Everything the simulator card keeps: its make (edition, version, protocol),
// the test file the tool writes, the card data and keys, and its record of the
// last transaction. Plain data; SimulatorCard works on it, CardStateFile keeps
// it between processes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/Bytes.h"

namespace TavroDevices {

enum class Edition { Standard, Vetra };
enum class Protocol { T0, T1 };

struct CardVariant {
    Edition edition = Edition::Standard;
    // The four version bytes of D0 50; the version text is the second hex digit
    // of each, with a dot after the second ("30 37 30 35" reads 07.05).
    std::array<uint8_t, 4> version{0x30, 0x37, 0x30, 0x35};
    Protocol protocol = Protocol::T1;

    // "07.05" from the bytes above.
    std::string VersionText() const;
    // Sets the bytes from a text "MM.mm" (digits 0-9 and A-F); throws
    // std::invalid_argument for another form.
    void SetVersionText(const std::string& text);
};

// Sizes of the card's stores.
inline constexpr std::size_t kInputAreaSize = 1024;
inline constexpr std::size_t kOutputAreaSize = 2048;
inline constexpr std::size_t kAreaIndexSize = 128;
inline constexpr std::size_t kOutcomeSize = 240;
inline constexpr std::size_t kTransactionBufferSize = 164;
inline constexpr std::size_t kCommandRecordCapacity = 4096;
inline constexpr std::size_t kMaxNameLength = 63;

struct CardState {
    CardVariant variant;

    // Test file name and test mode (D0 70 / D0 40).
    bool hasName = false;
    std::string name;
    uint8_t modeByte = 0;

    // The two test file areas and how much of each the tool wrote.
    Bytes inputArea;
    Bytes outputArea;
    std::size_t inputWritten = 0;
    std::size_t outputWritten = 0;

    Bytes outcome;  // TVR template text at 0, TSI at 120

    // Card data of D0 36 and its closing D0 48.
    Bytes desKey;  // 16 bytes, empty until written
    Bytes aip{0, 0};
    Bytes atc{0, 0};
    Bytes cvr{0, 0, 0, 0};
    Bytes gacOffsets;  // 16 bytes
    std::optional<Bytes> cvr2;
    bool desDataClosed = false;
    Bytes iaOffsets;  // 7 bytes

    Bytes publicKey;   // the ICC public key as written (modulus)
    Bytes privateKey;  // the ICC private key as written (private exponent)

    // The record of the last transaction.
    Bytes commandRecord;
    Bytes gacRecord;
    uint16_t gacPosition = 0;
    Bytes iaDataRecord;
    Bytes transactionBuffer;
    Bytes iaDynamic;  // 2-byte position, then the dynamic bytes and SW1 SW2

    // The ATC the card counts with; starts at the written ATC.
    uint16_t transactionCounter = 0;

    // A download has finished and no transaction has followed it yet.
    bool transactionDue = false;

    CardState();
    // Back to a card fresh from its maker, keeping only the variant.
    void Reset();
    void ClearRecord();
};

// The test mode code the card keeps for a mode byte (the P1 of D0 70). Only the
// codes 5, 8, 9, 10 and 11 change what the tool does with the record; the
// table is in devices/README.md.
uint8_t ModeCode(uint8_t modeByte);
// The CDDA condition: the card keeps Generate AC commands out of its command
// record (in the Generate AC record and the transaction data buffer). Versions
// 00.02 to 00.04 always; an older-layout card (07.x9) whose mode code is 5, 9,
// 10 or 11.
bool CddaCondition(const CardState& state);
// The newer record layout: every version but 07.x9 logs its Generate AC
// responses after the commands.
bool NewLogging(const CardVariant& variant);
// Offset of the second Generate AC's data in the transaction data buffer.
std::size_t SecondGacBufferOffset(const CardVariant& variant);
// The card's ATR for its protocol.
Bytes Atr(Protocol protocol);

}  // namespace TavroDevices
