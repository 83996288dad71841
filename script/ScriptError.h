#pragma once
// The script error codes every card action reports, with their texts.
#include <cstdint>
#include <string>

namespace TavroServer {

enum class ScriptError : std::int32_t {
    OK = 0,
    PLAINTEXTSCRIPT_NOSTARTMARKER = 1,
    PLAINTEXTSCRIPT_NOENDMARKER = 2,
    PLAINTEXTSCRIPT_NOMARKERS = 3,
    DECRYPTEDSCRIPT_MISSINGMARKERS = 4,
    FILE_MISSING = 5,
    VETRACARD_REQUIRED = 6,
    ERRORINDECRYPTION = 7,
    // The failing layer supplies the text; clsTermScript keeps it beside Status.
    FREE_FORMAT = 65530,
    REPLAY_TEST = 65534,
    USER_CANCEL = 65535,
};

// The error state of one clsTermScript.
class clsScriptError {
public:
    clsScriptError();

    // Stores the code and its text. Used with the codes 0 to 7; FREE_FORMAT is
    // stored in Status directly by its user, with its own text.
    void SetError(ScriptError ErrorCode);

    // The text of a code; every value outside 0 to 7 gives the empty text
    // (any int32 may be passed as static_cast<ScriptError>(value)).
    static std::string GetErrorText(ScriptError ErrorCode);

    std::int32_t Status = 0;
    std::string ErrorText;
};

}  // namespace TavroServer
