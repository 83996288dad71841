// tavro interpret: the log of a recorded transaction without a card, so that an
// engineer can read yesterday's transaction again with today's definition files.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"
#include "app/ScriptInput.h"
#include "app/InputFile.h"
#include "cardlib/CMiscFx.h"
#include "core/BoundedRead.h"
#include "core/Settings.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"
#include "script/clsTermScript.h"
#include "simcard/LogOffline.h"
#include "simcard/clsJavaCard.h"

namespace TavroApp {

namespace {

// The server's application name, which heads its logs.
constexpr const char* kDefaultAppName = "KestrixTavro : AcceptanceTest";
using TavroServer::kCardLogFileKeySetting;
using TavroServer::kDefaultCardLogFileKey;

void PrintInterpretUsage() {
    std::printf(
        "Usage: tavro interpret --script SCRIPT --record RECORD [OPTIONS]\n"
        "Writes the log of a recorded transaction to standard output, without a card: the\n"
        "script is encoded as a download would write it onto the simulator card, its test file\n"
        "is decoded as an upload reads it back, and the log is generated from the record as\n"
        "after an upload, with the definition files of today.\n\n"
        "RECORD is a card record text, one terminal command in hex a line (blanks and empty\n"
        "lines are ignored), or with --card-log-file the enciphered card log file an upload\n"
        "saves (CardLogFile.txt), deciphered under the setting CardLogFileKey.\n\n"
        "The card's own record of its Generate AC responses (newer layout) is not part of\n"
        "either file; their blocks show the answers of the test file.\n\n"
        "Options:\n"
        "  --script SCRIPT     the terminal test script of the transaction\n"
        "  --enciphered        SCRIPT is enciphered: decipher it under the script key, which\n"
        "                      comes from --script-key-file or else the environment value TAVRO_SCRIPT_KEY\n"
        "  --script-key-file KEYFILE  read the script key from KEYFILE (--key-file: the older name)\n"
        "  --record RECORD     the card record text, or the card log file with --card-log-file\n"
        "  --card-log-file     RECORD is the enciphered card log file\n"
        "  --name NAME         the test file name the card kept (default: the file name of SCRIPT)\n"
        "  --version V         the card version the log names (default 07.05); it also chooses\n"
        "                      the record layout as an upload does (07.x9: the older one)\n"
        "  --new-logging       the card kept its record in the newer layout, whatever the version\n"
        "  --old-logging       ... in the older layout\n"
        "  --atr HEX           the card's answer to reset (default: none)\n"
        "  --t0, --t1          the protocol the card worked under (default: T=1 when the answer\n"
        "                      to reset offers it first, else T=0)\n"
        "  --app-name NAME     the application name that heads the log (default \"%s\")\n"
        "%s"
        "  --help              show this text\n\n"
        "The VERIFY key pairs come from the settings VerifyKeyPairA and VerifyKeyPairB. When the\n"
        "log cannot be generated, the reason goes to standard error, the partial log and the\n"
        "record text are saved in the data root, and the exit status is 1.\n",
        kDefaultAppName, DefOptionsHelp());
}

std::string ReadWholeFile(const std::string& path, const char* what) {
    if (!IsReadableInput(path)) throw UsageError(std::string(what) + " " + path + ": no such file");
    return ReadInput(path, Tavro::kRecordFile);
}

// The first protocol an answer to reset offers: TD1's low digit (ISO/IEC 7816-3).
std::uint32_t ProtocolOfAtr(const std::vector<std::uint8_t>& atr) {
    if (atr.size() < 2 || !(atr[1] & 0x80)) return 1;
    std::size_t td1 = 2;
    for (std::uint8_t mask : {0x10, 0x20, 0x40})
        if (atr[1] & mask) ++td1;
    if (td1 >= atr.size()) return 1;
    return (atr[td1] & 0x0F) == 1 ? 2 : 1;
}

// The name as an upload gives it back: up to and including its first ".txt".
std::string NameAsUploaded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find(".txt");
    return at == std::string::npos ? name : name.substr(0, at + 4);
}

}  // namespace

int RunInterpret(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert({"script", "record", "script-key-file", "name", "version", "atr", "app-name"});
    std::set<std::string> flags = DefFlags();
    flags.insert({"help", "enciphered", "card-log-file", "t0", "t1", "new-logging", "old-logging"});
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        PrintInterpretUsage();
        return 0;
    }
    if (!parsed.Positional().empty())
        throw UsageError("unexpected argument (a key is never given as an argument: use TAVRO_SCRIPT_KEY or --script-key-file)");
    if (!parsed.Has("script")) throw UsageError("missing --script SCRIPT");
    if (!parsed.Has("record")) throw UsageError("missing --record RECORD");
    if (parsed.Has("t0") && parsed.Has("t1")) throw UsageError("--t0 and --t1 exclude each other");
    if (parsed.Has("new-logging") && parsed.Has("old-logging"))
        throw UsageError("--new-logging and --old-logging exclude each other");
    if (parsed.Has("script-key-file") && !parsed.Has("enciphered")) throw UsageError("--script-key-file goes with --enciphered");

    const std::string scriptPath = *parsed.Value("script");
    const std::string recordPath = *parsed.Value("record");
    AtMostOneStandardInput({{"--script", scriptPath}, {"--record", recordPath}});
    const std::string version = parsed.ValueOr("version", "07.05");
    std::vector<std::uint8_t> atr;
    if (const auto atrText = parsed.Value("atr")) {
        const std::string hex = HexArgument(*atrText, "--atr");
        if (hex.size() % 2 != 0) throw UsageError("--atr: an odd number of hex digits");
        if (hex.size() > 72) throw UsageError("--atr: an answer to reset has at most 36 bytes");
        atr = Norvane::MiscFxClasses::CMiscFx::HexStrToBinArray(hex, static_cast<int32_t>(hex.size() / 2));
    }
    const std::uint32_t protocol = parsed.Has("t1") ? 2 : parsed.Has("t0") ? 1 : ProtocolOfAtr(atr);

    const std::string key = parsed.Has("enciphered") ? ScriptKeyOption(parsed) : std::string();
    std::string plaintext;
    if (!ReadPlainScript("interpret", scriptPath, key, plaintext)) return 1;

    const std::unique_ptr<Tavro::Settings> settings = Tavro::MakeUserSettings();
    std::string recordText = ReadWholeFile(recordPath, "--record");
    if (parsed.Has("card-log-file")) {
        const std::string logKey = settings->GetOr(kCardLogFileKeySetting, kDefaultCardLogFileKey);
        try {
            recordText = TavroServer::NorvaneCrypto::DecryptTextOrThrow(recordText, logKey);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tavro interpret: %s: not a card log file under the setting %s: %s\n",
                         recordPath.c_str(), kCardLogFileKeySetting, e.what());
            return 1;
        }
        // The fill of the DES text form.
        while (!recordText.empty() && recordText.back() == '\0') recordText.pop_back();
    }
    try {
        recordText = TavroServer::NormaliseRecordText(recordText);
    } catch (const TavroServer::RecordTextError& e) {
        // A deciphered text that is no record is not echoed: it is not text.
        if (parsed.Has("card-log-file"))
            std::fprintf(stderr,
                         "tavro interpret: %s: not a card log file under the setting %s: line %zu of the "
                         "deciphered text is not a command in hex\n",
                         recordPath.c_str(), kCardLogFileKeySetting, e.nLine);
        else
            std::fprintf(stderr, "tavro interpret: %s: %s\n", recordPath.c_str(), e.what());
        return 1;
    }

    const auto defs = LoadDefinitions(parsed, "interpret");
    const TavroServer::clsInterpretationDefs& lookups = *defs;
    const std::string name = NameAsUploaded(parsed.ValueOr("name", TavroServer::FileNameOfPath(scriptPath)));
    TavroServer::RecordedTransaction recorded;
    try {
        recorded = TavroServer::RecordFromScript(
            TavroServer::TextHolder(plaintext), name,
            [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
            recordText);
    } catch (const std::runtime_error& e) {
        std::string reason = e.what();
        for (char& c : reason)
            if (c == '\r' || c == '\n') c = ' ';
        std::fprintf(stderr, "tavro interpret: %s: %s\n", scriptPath.c_str(), reason.c_str());
        return 1;
    }
    recorded.csVersion = version;
    // As an upload decides it: every version but 07.x9 keeps the newer layout.
    recorded.bNewLogging = parsed.Has("new-logging")   ? true
                           : parsed.Has("old-logging") ? false
                                                       : !(version.rfind("07", 0) == 0 && version.size() > 4 &&
                                                           version[4] == '9');

    const auto reader = TavroServer::MakeOfflineReader(atr, protocol);
    TavroServer::clsJavaCard card(*reader, false);
    card.Interpretations = defs.get();
    card.csAppName = parsed.ValueOr("app-name", kDefaultAppName);
    card.m_Settings = settings.get();
    try {
        card.UseRecordedTransaction(recorded);
    } catch (const std::exception& e) {
        // An expected command without a response line: its index entry points
        // past the area's end, and an upload could not decode it either.
        std::fprintf(stderr, "tavro interpret: %s: its test file cannot be decoded as an upload reads it back: %s\n",
                     scriptPath.c_str(), e.what());
        return 1;
    }
    if (card.PrepareLog()) {
        std::string reason = card.ErrorMessage;
        for (char& c : reason)
            if (c == '\r' || c == '\n') c = ' ';
        std::fprintf(stderr, "tavro interpret: %s\n", reason.c_str());
        return 1;
    }
    const std::string& log = card.m_Log.Text();
    std::fwrite(log.data(), 1, log.size(), stdout);
    return 0;
}

}  // namespace TavroApp
