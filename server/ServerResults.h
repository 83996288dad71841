#pragma once
// What the server object hands back to the host: its status codes, the card
// interface type and the three small result classes of the card queries.
#include <cstdint>
#include <string>

namespace TavroServer {

// Status codes of the server's operations (int32). The script error codes 5, 6,
// 7 and 65530 come from the script layer and pass through unchanged.
namespace ServerStatus {
inline constexpr int32_t Success = 0;
inline constexpr int32_t UserCancelled = -1;  // Stop in the status window
inline constexpr int32_t UserReplay = -2;     // Replay in the status window
inline constexpr int32_t FileMissing = 5;
inline constexpr int32_t VetraCardRequired = 6;
inline constexpr int32_t ErrorInDecryption = 7;
inline constexpr int32_t FreeFormat = 65530;  // a card command failed; the text is the card layer's
inline constexpr int32_t BadScriptKeyLength = 0xFF0001;
inline constexpr int32_t BadLogKeyLength = 0xFF0002;
inline constexpr int32_t UnknownDefaultDevice = 0xFF0004;
// ReadDefFiles: SW1SW2.def, Tags.def, TagsDesc.def or TagInter.def is missing.
inline constexpr int32_t DefinitionFileMissing = -1;
}  // namespace ServerStatus

enum class CardInterfaceType : int32_t { None = 0, AutoDetect = 1, Single = 2, Dual = 3 };

// Status stays 0 in all three: a query that fails leaves its text empty.
class ATR {
public:
    int32_t Status = 0;
    std::string Response;  // the answer to reset as upper-case hex
};

class LoadedScriptName {
public:
    int32_t Status = 0;
    std::string Name;
};

class CardVersion {
public:
    int32_t Status = 0;
    std::string Version;
};

}  // namespace TavroServer
