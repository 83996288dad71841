#pragma once
// The simulator card's command set as the tool sends it: each command's text
// (CLA INS P1 P2 P3, and the data where it is fixed) and what it does, and the
// status words the card layer tests. Where a command is patched before it is
// sent (a block number in P2, a length in P3), the text holds 00 there.
// devices/ToolCommandSet.h is the card model's side, laid out the same way so
// the two read side by side; simcard/ shares no code with devices/.
#include <cstdint>

namespace TavroServer::CardCommand {

// ---- The card's make and the record of the last transaction -----------------
inline constexpr char kReadVersion[] = "D050000004";              // the four version bytes
inline constexpr char kReadLogLengths[] = "D012000006";           // record, Generate AC record, its place: 2 bytes each
inline constexpr char kReadLogLengthsVetra[] = "D056000006";      // the same on the Vetra edition
inline constexpr char kReadRecordBlock[] = "D010000080";          // 128 bytes of the command record, block P2
inline constexpr char kReadRecordBlockVetra[] = "D058000080";     // the same on the Vetra edition
inline constexpr char kReadGacRecord[] = "D016000000";            // the Generate AC commands kept apart
inline constexpr char kReadInternalAuthData[] = "D018000000";     // the Internal Authenticate data kept apart
inline constexpr char kReadTransactionBuffer[] = "D0240000A4";    // the transaction data buffer
inline constexpr char kReadInternalAuthDynamic[] = "D022000000";  // the dynamic data of the last Internal Authenticate
inline constexpr char kInitialiseRecord[] = "D0140000010000";     // empties the record

// ---- Test file name and areas, outcome templates ----------------------------
inline constexpr char kReadTestFileName[] = "D040000040";       // name, T=0 mark at 62, mode code at 63
inline constexpr char kWriteTestFileName[] = "D070000000";      // P1 = test mode, P3 = length, then the name
inline constexpr char kWriteInputBlock[] = "D0320000C0";        // 192 bytes of the input area, block P2
inline constexpr char kWriteInputBlockVetra[] = "D0520000C0";   // the same on the Vetra edition
inline constexpr char kWriteInputBlockOlder[] = "D0620000C0";   // the same on the older generation
inline constexpr char kWriteOutputBlock[] = "D0340000C0";       // 192 bytes of the output area, block P2
inline constexpr char kWriteOutputBlockVetra[] = "D0540000C0";  // the same on the Vetra edition
inline constexpr char kWriteOutputBlockOlder[] = "D0640000C0";  // the same on the older generation
inline constexpr char kReadInputBlock[] = "D020000080";         // 128 bytes of the input area, block P2
inline constexpr char kReadOutputBlock[] = "D030000080";        // 128 bytes of the output area, block P2
inline constexpr char kWriteTvrTemplate[] = "D072000078";       // the TVR outcome template text
inline constexpr char kWriteTsiTemplate[] = "D072007878";       // the TSI outcome template text
inline constexpr char kReadOutcome[] = "D0420000F0";            // both outcome templates

// ---- Card data, offset records and keys --------------------------------------
inline constexpr char kWriteDesData[] = "D036000028";                   // DEA key, AIP, ATC, CVR, Generate AC offsets
inline constexpr char kWriteDesDataOlder[] = "D066000028";              // the same on the older generation
inline constexpr char kCloseDesData[] = "D0480000010100";               // ends the card data writes
inline constexpr char kWriteInternalAuthOffsets[] = "D038000007";       // the Internal Authenticate offset record
inline constexpr char kWriteInternalAuthOffsetsOlder[] = "D068000007";  // the same on the older generation
inline constexpr char kSelectMf[] = "D0A40000023F0000";                 // selects 3F00
inline constexpr char kWritePublicKey[] = "FC00020040";                 // the ICC public key
inline constexpr char kWritePrivateKey[] = "FC00010040";                // the ICC private key
inline constexpr char kSelectKeyFile[] = "F0A4000002001200";            // selects the key file 0012
inline constexpr char kSelectCardDataFile[] = "F0A4000002500100";       // selects the card data file 5001
inline constexpr char kUpdatePublicKeyOlder[] = "F0D6000A40";           // older generation: public key at 10 of 0012
inline constexpr char kUpdatePrivateKeyOlder[] = "F0D6004D40";          // older generation: private key at 77 of 0012
inline constexpr char kReadCardData32[] = "F0B000002000";               // the first 32 bytes of the selected file
inline constexpr char kReadCardData40[] = "F0B000002800";               // the first 40 bytes of the selected file
inline constexpr char kGetResponse[] = "00C00000";                      // ISO 7816-4 GET RESPONSE; Le follows

}  // namespace TavroServer::CardCommand

namespace TavroServer::CardStatus {

// ---- Status words -------------------------------------------------------------
inline constexpr std::int32_t kOk = 0x9000;
inline constexpr char kOkText[] = "9000";       // as it ends a response in hex
inline constexpr int kWarningSw1 = 0x62;        // data kept, a warning given
inline constexpr int kCheckSw1 = 0x63;          // data kept, a check given
inline constexpr int kResponseBytesSw1 = 0x61;  // GET RESPONSE gives SW2 bytes
inline constexpr int kExactLengthSw1 = 0x6C;    // send again with Le = SW2

}  // namespace TavroServer::CardStatus
