// tavro decrypt: the text under a DES text (an enciphered script, log or card log file).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/InputFile.h"
#include "app/ScriptInput.h"
#include "core/Quoted.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"

namespace TavroApp {

namespace {

// Scripts and logs are text: printable characters, tabs and line ends, and
// code page characters above 127, then the fill's zero bytes. Deciphered
// under a wrong key they are noise, whose control characters give it away.
bool IsScriptOrLogText(const std::string& bytes) {
    const std::size_t end = bytes.find_last_not_of('\0');
    if (end == std::string::npos) return bytes.empty();
    for (std::size_t i = 0; i <= end; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    }
    return true;
}

const char kDecryptHelp[] =
    "Usage: tavro decrypt [--script-key-file KEYFILE | --log-key-file KEYFILE] [--strip-fill] [--binary] FILE\n"
    "Deciphers FILE, whose text is DES-CBC cipher text as hex digits (either case; an\n"
    "odd last character such as a closing line end is ignored), and writes the bytes\n"
    "under it to standard output as the server reads them: the last byte of fill is\n"
    "dropped, so 0 to 7 zero bytes of fill follow the text. FILE - is standard input.\n\n"
    "Bytes that are not a script or log text (a wrong key, most often) are named so on\n"
    "standard error with exit status 1; they are written to a file or pipe, but to a\n"
    "terminal only with --binary.\n\n"
    "The key, 16 hex digits, comes from KEYFILE or else from the environment value\n"
    "TAVRO_SCRIPT_KEY (TAVRO_LOG_KEY with --log-key-file); it is never taken on the\n"
    "command line.\n\n"
    "Options:\n"
    "  --script-key-file KEYFILE  read the key from KEYFILE (trailing white space ignored);\n"
    "                      --key-file is the older name\n"
    "  --log-key-file KEYFILE  the log key of an enciphered log (tavro upload, cycle)\n"
    "  --strip-fill        drop every zero byte at the end (the fill, and any the text\n"
    "                      itself ended with)\n"
    "  --binary            the bytes are expected not to be text: no check, and written\n"
    "                      to a terminal too\n"
    "  --help              show this text\n";

// A line on standard error; the file's path is outside text.
void Say(const std::string& message) {
    std::fprintf(stderr, "tavro decrypt: %s\n", Tavro::PrintableMessage(message).c_str());
}

}  // namespace

int RunDecrypt(const std::vector<std::string>& args) {
    Args parsed(args, {"script-key-file", "log-key-file"}, {"help", "strip-fill", "binary"});
    if (parsed.Has("help")) {
        std::fputs(kDecryptHelp, stdout);
        return 0;
    }
    ExpectOneFileArgument(parsed, "FILE");
    if (parsed.Has("log-key-file") && parsed.Has("script-key-file"))
        throw UsageError("one key only: --script-key-file or --log-key-file");
    const std::string key = parsed.Has("log-key-file") ? LogKeyOption(parsed) : ScriptKeyOption(parsed);
    const std::string& path = parsed.Positional()[0];
    const std::string cipher = ReadScriptInput(path);
    std::string text;
    try {
        text = TavroServer::NorvaneCrypto::DecryptTextOrThrow(cipher, key);
    } catch (const std::exception& e) {
        Say(path + " cannot be deciphered: " + e.what());
        return 1;
    }
    if (parsed.Has("strip-fill"))
        while (!text.empty() && text.back() == '\0') text.pop_back();
    const bool binary = !parsed.Has("binary") && !IsScriptOrLogText(text);
    const bool toTerminal = ::isatty(STDOUT_FILENO) == 1;
    if (binary && toTerminal) {
        Say(path +
            ": the deciphered bytes are not a script or log text (a wrong key?); not written to the terminal "
            "(--binary writes them)");
        return 1;
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        Say("writing to standard output failed");
        return 1;
    }
    if (binary) {
        Say(path + ": the deciphered bytes are not a script or log text (a wrong key?)");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
