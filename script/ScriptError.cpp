#include "script/ScriptError.h"

namespace TavroServer {

clsScriptError::clsScriptError() : ErrorText(GetErrorText(ScriptError::OK)) {}

void clsScriptError::SetError(ScriptError ErrorCode) {
    Status = static_cast<std::int32_t>(ErrorCode);
    ErrorText = GetErrorText(ErrorCode);
}

std::string clsScriptError::GetErrorText(ScriptError ErrorCode) {
    switch (ErrorCode) {
        case ScriptError::OK: return "No errors";
        case ScriptError::PLAINTEXTSCRIPT_NOSTARTMARKER:
            return "Script missing Start Marker. Check script is plaintext, and has marker";
        case ScriptError::PLAINTEXTSCRIPT_NOENDMARKER:
            return "Script missing End of Script Marker. Check script is plaintext, and has marker";
        case ScriptError::PLAINTEXTSCRIPT_NOMARKERS:
            return "Script missing Start and End Markers. Check script is plaintext, and has markers";
        case ScriptError::DECRYPTEDSCRIPT_MISSINGMARKERS:
            return "Script missing Start or End Markers. Check plaintext script and/or encryption keys";
        case ScriptError::FILE_MISSING: return "Test Script file not found. Check path";
        case ScriptError::VETRACARD_REQUIRED: return "VetraCard expected. Not a Vetra Card";
        case ScriptError::ERRORINDECRYPTION: return "Script failed decryption. Check script is correctly encrypted.";
        default: return {};
    }
}

}  // namespace TavroServer
