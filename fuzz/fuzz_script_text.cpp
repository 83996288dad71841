// The check of a script file's text, or its decipherment under the script key,
// as InitialiseScript does it: a text that is not a usable script gives false;
// nothing may throw.
//
// Input: the key on the first line (empty for a plain script), then the file text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/clsTermScript.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = TavroFuzz::AsText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string key = input.substr(0, lineEnd);
    const std::string text = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    std::string plaintext;
    std::string ciphertext;
    const bool usable = TavroServer::clsTermScript::DecipherScriptText(text, key, plaintext, ciphertext);
    TavroFuzz::Show("DecipherScriptText", !usable, plaintext.substr(0, 80));
    return 0;
}
