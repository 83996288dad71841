#include "app/ScriptInput.h"
#include "app/InputFile.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "script/DesKey.h"
#include "script/ScriptError.h"
#include "script/ScriptText.h"
#include "script/clsTermScript.h"

namespace TavroApp {

void ExpectOneFileArgument(const Args& args, const std::string& what) {
    if (args.Positional().empty()) throw UsageError("missing " + what);
    if (args.Positional().size() > 1)
        throw UsageError("one " + what +
                         " only (a key is never given as an argument: use TAVRO_SCRIPT_KEY or --script-key-file)");
}

std::string ScriptKeyOption(const Args& args) {
    const auto keyFile = args.Value("script-key-file");
    if (keyFile && keyFile->empty()) throw UsageError("--script-key-file needs a file name");
    return TavroServer::LoadDesKey(keyFile ? std::optional<std::filesystem::path>(*keyFile) : std::nullopt,
                                   "TAVRO_SCRIPT_KEY");
}

std::string LogKeyOption(const Args& args) {
    const auto keyFile = args.Value("log-key-file");
    if (keyFile && keyFile->empty()) throw UsageError("--log-key-file needs a file name");
    return TavroServer::LoadDesKey(keyFile ? std::optional<std::filesystem::path>(*keyFile) : std::nullopt,
                                   "TAVRO_LOG_KEY");
}

bool ReadPlainScript(const char* command, const std::string& path, const std::string& key, std::string& plaintext) {
    if (!IsReadableInput(path)) {
        std::fprintf(stderr, "tavro %s: %s: %s\n", command, path.c_str(),
                     TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::FILE_MISSING).c_str());
        return false;
    }
    std::string ciphertext;
    if (!TavroServer::clsTermScript::DecipherScriptText(ReadScriptInput(path), key, plaintext, ciphertext)) {
        std::fprintf(stderr, "tavro %s: %s: %s\n", command, path.c_str(),
                     TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::ERRORINDECRYPTION).c_str());
        return false;
    }
    return true;
}

}  // namespace TavroApp
