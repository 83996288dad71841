// tavro decrypt: the text under a DES text (an enciphered script, log or card log file).
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/ScriptInput.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"

namespace TavroApp {

int RunDecrypt(const std::vector<std::string>& args) {
    Args parsed(args, {"script-key-file", "log-key-file"}, {"help", "strip-fill"});
    if (parsed.Has("help")) {
        std::printf("Usage: tavro decrypt [--script-key-file KEYFILE | --log-key-file KEYFILE] [--strip-fill] FILE\n"
                    "Deciphers FILE, whose text is DES-CBC cipher text as hex digits (either case; an\n"
                    "odd last character such as a closing line end is ignored), and writes the bytes\n"
                    "under it to standard output as the server reads them: the last byte of fill is\n"
                    "dropped, so 0 to 7 zero bytes of fill follow the text.\n\n"
                    "The key, 16 hex digits, comes from KEYFILE or else from the environment value\n"
                    "TAVRO_SCRIPT_KEY (TAVRO_LOG_KEY with --log-key-file); it is never taken on the\n"
                    "command line.\n\n"
                    "Options:\n"
                    "  --script-key-file KEYFILE  read the key from KEYFILE (trailing white space ignored);\n"
                    "                      --key-file is the older name\n"
                    "  --log-key-file KEYFILE  the log key of an enciphered log (tavro upload, cycle)\n"
                    "  --strip-fill        drop every zero byte at the end (the fill, and any the text\n"
                    "                      itself ended with)\n"
                    "  --help              show this text\n");
        return 0;
    }
    ExpectOneFileArgument(parsed, "FILE");
    if (parsed.Has("log-key-file") && parsed.Has("script-key-file"))
        throw UsageError("one key only: --script-key-file or --log-key-file");
    const std::string key = parsed.Has("log-key-file") ? LogKeyOption(parsed) : ScriptKeyOption(parsed);
    const std::string& path = parsed.Positional()[0];
    const std::string cipher = TavroServer::ReadScriptFile(path);
    std::string text;
    try {
        text = TavroServer::NorvaneCrypto::DecryptTextOrThrow(cipher, key);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro decrypt: %s cannot be deciphered: %s\n", path.c_str(), e.what());
        return 1;
    }
    if (parsed.Has("strip-fill"))
        while (!text.empty() && text.back() == '\0') text.pop_back();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro decrypt: writing to standard output failed\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
