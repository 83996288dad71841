#pragma once
// The card's own command set as the model answers it: the class and
// instruction bytes of each command and what it does, and the status words it
// gives. simcard/CardCommandSet.h is the tool's side, laid out the same way so
// the two read side by side; devices/ shares no code with simcard/ or script/.
#include <cstdint>

namespace TavroDevices::ToolCommandSet {

struct Header {
    uint8_t cla, ins;
    constexpr bool operator==(const Header& other) const { return cla == other.cla && ins == other.ins; }
};

// ---- The card's make and the record of the last transaction -----------------
inline constexpr Header kReadVersion{0xD0, 0x50};              // the four version bytes
inline constexpr Header kReadLogLengths{0xD0, 0x12};           // record, Generate AC record, its place: 2 bytes each
inline constexpr Header kReadLogLengthsVetra{0xD0, 0x56};      // the same on the Vetra edition
inline constexpr Header kReadRecordBlock{0xD0, 0x10};          // 128 bytes of the command record, block P2
inline constexpr Header kReadRecordBlockVetra{0xD0, 0x58};     // the same on the Vetra edition
inline constexpr Header kReadGacRecord{0xD0, 0x16};            // the Generate AC commands kept apart
inline constexpr Header kReadInternalAuthData{0xD0, 0x18};     // the Internal Authenticate data kept apart
inline constexpr Header kReadTransactionBuffer{0xD0, 0x24};    // the transaction data buffer
inline constexpr Header kReadInternalAuthDynamic{0xD0, 0x22};  // the dynamic data of the last Internal Authenticate
inline constexpr Header kInitialiseRecord{0xD0, 0x14};         // empties the record (data: one byte)

// ---- Test file name and areas, outcome templates ----------------------------
inline constexpr Header kReadTestFileName{0xD0, 0x40};       // name, T=0 mark at 62, mode code at 63
inline constexpr Header kWriteTestFileName{0xD0, 0x70};      // P1 = test mode, data = the name
inline constexpr Header kWriteInputBlock{0xD0, 0x32};        // 192 bytes of the input area, block P2
inline constexpr Header kWriteInputBlockVetra{0xD0, 0x52};   // the same on the Vetra edition
inline constexpr Header kWriteInputBlockOlder{0xD0, 0x62};   // the same on the older generation
inline constexpr Header kWriteOutputBlock{0xD0, 0x34};       // 192 bytes of the output area, block P2
inline constexpr Header kWriteOutputBlockVetra{0xD0, 0x54};  // the same on the Vetra edition
inline constexpr Header kWriteOutputBlockOlder{0xD0, 0x64};  // the same on the older generation
inline constexpr Header kReadInputBlock{0xD0, 0x20};         // 128 bytes of the input area, block P2
inline constexpr Header kReadOutputBlock{0xD0, 0x30};        // 128 bytes of the output area, block P2
inline constexpr Header kWriteOutcome{0xD0, 0x72};           // outcome template text from offset P2
inline constexpr Header kReadOutcome{0xD0, 0x42};            // both outcome templates

// ---- Card data, offset records and keys --------------------------------------
inline constexpr Header kWriteDesData{0xD0, 0x36};                   // DEA key, AIP, ATC, CVR, Generate AC offsets
inline constexpr Header kWriteDesDataOlder{0xD0, 0x66};              // the same on the older generation
inline constexpr Header kCloseDesData{0xD0, 0x48};                   // ends the card data writes
inline constexpr Header kWriteInternalAuthOffsets{0xD0, 0x38};       // the Internal Authenticate offset record
inline constexpr Header kWriteInternalAuthOffsetsOlder{0xD0, 0x68};  // the same on the older generation
inline constexpr Header kSelectMf{0xD0, 0xA4};                       // selects 3F00
inline constexpr Header kWriteRsaKey{0xFC, 0x00};                    // P1 02 public, 01 private key
inline constexpr Header kSelectFile{0xF0, 0xA4};                     // selects 0012 (key file) or 5001 (card data)
inline constexpr Header kUpdateKeyFile{0xF0, 0xD6};                  // older generation: key at offset P1 P2 of 0012
inline constexpr Header kReadBinary{0xF0, 0xB0};                     // P3 bytes of the selected file from P1 P2
inline constexpr Header kGetResponse{0x00, 0xC0};                    // ISO 7816-4 GET RESPONSE after 61xx

// ---- Status words -------------------------------------------------------------
inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kResponseBytesBase = 0x6100;  // | how many GET RESPONSE gives
inline constexpr uint16_t kWrongLength = 0x6700;
inline constexpr uint16_t kExactLengthBase = 0x6C00;  // | the Le to send again with
inline constexpr uint16_t kSecurityNotSatisfied = 0x6982;
inline constexpr uint16_t kConditionsNotSatisfied = 0x6985;
inline constexpr uint16_t kNoCurrentFile = 0x6986;
inline constexpr uint16_t kWrongData = 0x6A80;
inline constexpr uint16_t kFileNotFound = 0x6A82;
inline constexpr uint16_t kNotEnoughSpace = 0x6A84;
inline constexpr uint16_t kWrongP1P2 = 0x6A86;
inline constexpr uint16_t kInsNotSupported = 0x6D00;

}  // namespace TavroDevices::ToolCommandSet
