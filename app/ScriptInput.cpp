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

namespace {

// The key of --OPTION FILE ("-": standard input, which the FILE words then
// cannot also be), else of the environment value envName.
std::string KeyOption(const Args& args, const char* option, const char* envName) {
    const auto keyFile = args.Value(option);
    if (keyFile && keyFile->empty()) throw UsageError(std::string("--") + option + " needs a file name");
    if (!keyFile) return TavroServer::LoadDesKey(std::nullopt, envName);
    AtMostOneStandardInput(args);
    return TavroServer::LoadDesKey(std::filesystem::path(KeyFilePath(*keyFile)), envName);
}

}  // namespace

std::string ScriptKeyOption(const Args& args) { return KeyOption(args, "script-key-file", "TAVRO_SCRIPT_KEY"); }

std::string LogKeyOption(const Args& args) { return KeyOption(args, "log-key-file", "TAVRO_LOG_KEY"); }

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
