// tavro encrypt: the DES text of a file, as enciphered scripts and logs carry it.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/InputFile.h"
#include "app/ScriptInput.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"

namespace TavroApp {

int RunEncrypt(const std::vector<std::string>& args) {
    Args parsed(args, {"script-key-file"}, {"help"});
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro encrypt [--script-key-file KEYFILE] FILE\n"
            "Enciphers FILE (read as bytes, line ends made LF) with DES-CBC under a zero IV and\n"
            "writes the cipher text as upper-case hex and a line end to standard output; this is\n"
            "the form of an enciphered test script.\n\n"
            "The key, 16 hex digits, comes from KEYFILE or else from the environment value\n"
            "TAVRO_SCRIPT_KEY; it is never taken on the command line.\n\n"
            "Options:\n"
            "  --script-key-file KEYFILE  read the key from KEYFILE (trailing white space ignored);\n"
            "                      --key-file is the older name\n"
            "  --help              show this text\n");
        return 0;
    }
    ExpectOneFileArgument(parsed, "FILE");
    const std::string key = ScriptKeyOption(parsed);
    const std::string text = ReadScriptInput(parsed.Positional()[0]);
    const std::string cipher = TavroServer::NorvaneCrypto::EncryptText(text, key) + "\n";
    if (std::fwrite(cipher.data(), 1, cipher.size(), stdout) != cipher.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro encrypt: writing to standard output failed\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
