#pragma once
// What tavro encrypt, decrypt, encode and interpret share: the one file they
// read, and the script key, which comes from --key-file or TAVRO_SCRIPT_KEY and
// never from the command line.
#include <string>

#include "app/Args.h"

namespace TavroApp {

// Exactly one positional word, named what ("FILE", "SCRIPT"), or a UsageError.
// The refusal never repeats an extra word, which may be a key typed by mistake.
void ExpectOneFileArgument(const Args& args, const std::string& what);

// The key of --key-file when given, else of TAVRO_SCRIPT_KEY. Throws UsageError
// for an empty --key-file, TavroServer::DesKeyError when there is no key or it
// is not one.
std::string ScriptKeyOption(const Args& args);

// The same for the log key: --log-key-file, else TAVRO_LOG_KEY.
std::string LogKeyOption(const Args& args);

// The script text of the file at path, deciphered under key when key is not
// empty. False, with "tavro <command>: <path>: <reason>" on standard error,
// when the file is missing or cannot be deciphered.
bool ReadPlainScript(const char* command, const std::string& path, const std::string& key, std::string& plaintext);

}  // namespace TavroApp
