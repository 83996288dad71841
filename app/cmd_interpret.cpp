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
#include "app/InputFile.h"
#include "app/InterpretJson.h"
#include "app/ScriptInput.h"
#include "cardlib/CMiscFx.h"
#include "core/BoundedRead.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"
#include "script/clsTermScript.h"
#include "simcard/LogOffline.h"
#include "simcard/LogUpload.h"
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
        "       tavro interpret --upload [FILE] [--defs LISTFILE | --defs-dir DIR] [--verbose]\n"
        "Writes the log of a recorded transaction to standard output, without a card: the\n"
        "script is encoded as a download would write it onto the simulator card, its test file\n"
        "is decoded as an upload reads it back, and the log is generated from the record as\n"
        "after an upload, with the definition files of today.\n\n"
        "RECORD is a card record text, one terminal command in hex a line (blanks and empty\n"
        "lines are ignored), or with --card-log-file the enciphered card log file an upload\n"
        "saves (CardLogFile.txt), deciphered under the setting CardLogFileKey.\n\n"
        "The card's own record of its Generate AC responses (newer layout) is not part of\n"
        "either file; their blocks show the answers of the test file.\n\n"
        "With --upload the log of a past upload is made again from what that upload read from\n"
        "the card (the record, the Generate AC responses the card logged, the test file areas\n"
        "and templates, name, version, answer to reset and protocol): FILE, or the last\n"
        "upload's CardUpload.txt in the data root, deciphered under the setting CardLogFileKey.\n"
        "With the definition files of that upload it is the uploaded log byte for byte.\n\n"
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
        "  --upload [FILE]     make the log of a past upload again (see above)\n"
        "  --json              the log as JSON: its heading and one object per block, each with\n"
        "                      the terminal command, the card's answer and their interpretation\n"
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

// The options of a reading from a script and a record.
struct ScriptReading {
    std::string scriptPath, recordPath, version, name, appName;
    bool bCardLogFile = false;
    std::optional<bool> newLogging;  // given by --new-logging or --old-logging
    std::vector<std::uint8_t> atr;
    std::uint32_t protocol = 1;
};

// Newlines of a reason, which goes on one line of standard error.
std::string OneLine(std::string reason) {
    for (char& c : reason)
        if (c == '\r' || c == '\n') c = ' ';
    return reason;
}

void CheckScriptOptions(const Args& parsed) {
    if (!parsed.Positional().empty())
        throw UsageError(
            "unexpected argument (a key is never given as an argument: use TAVRO_SCRIPT_KEY or --script-key-file)");
    if (!parsed.Has("script")) throw UsageError("missing --script SCRIPT");
    if (!parsed.Has("record")) throw UsageError("missing --record RECORD");
    if (parsed.Has("t0") && parsed.Has("t1")) throw UsageError("--t0 and --t1 exclude each other");
    if (parsed.Has("new-logging") && parsed.Has("old-logging"))
        throw UsageError("--new-logging and --old-logging exclude each other");
    if (parsed.Has("script-key-file") && !parsed.Has("enciphered"))
        throw UsageError("--script-key-file goes with --enciphered");
}

ScriptReading ScriptReadingOptions(const Args& parsed) {
    CheckScriptOptions(parsed);
    ScriptReading r;
    r.scriptPath = *parsed.Value("script");
    r.recordPath = *parsed.Value("record");
    AtMostOneStandardInput(parsed);
    r.version = parsed.ValueOr("version", "07.05");
    r.name = NameAsUploaded(parsed.ValueOr("name", TavroServer::FileNameOfPath(r.scriptPath)));
    r.appName = parsed.ValueOr("app-name", kDefaultAppName);
    r.bCardLogFile = parsed.Has("card-log-file");
    if (parsed.Has("new-logging")) r.newLogging = true;
    if (parsed.Has("old-logging")) r.newLogging = false;
    if (const auto atrText = parsed.Value("atr")) {
        const std::string hex = HexArgument(*atrText, "--atr");
        if (hex.size() % 2 != 0) throw UsageError("--atr: an odd number of hex digits");
        if (hex.size() > 72) throw UsageError("--atr: an answer to reset has at most 36 bytes");
        r.atr = Norvane::MiscFxClasses::CMiscFx::HexStrToBinArray(hex, static_cast<int32_t>(hex.size() / 2));
    }
    r.protocol = parsed.Has("t1") ? 2 : parsed.Has("t0") ? 1 : ProtocolOfAtr(r.atr);
    return r;
}

// A file enciphered under the card log file key, deciphered without the DES
// text form's fill; nothing, with the reason on standard error.
std::optional<std::string> Deciphered(const std::string& path, const std::string& text, const char* what,
                                      const Tavro::Settings& settings) {
    const std::string logKey = settings.GetOr(kCardLogFileKeySetting, kDefaultCardLogFileKey);
    try {
        std::string plain = TavroServer::NorvaneCrypto::DecryptTextOrThrow(text, logKey);
        while (!plain.empty() && plain.back() == '\0') plain.pop_back();
        return plain;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro interpret: %s: not a %s under the setting %s: %s\n", path.c_str(), what,
                     kCardLogFileKeySetting, e.what());
        return std::nullopt;
    }
}

// The record as the card layer keeps it; nothing, with the reason on standard error.
std::optional<std::string> RecordText(const ScriptReading& r, const Tavro::Settings& settings) {
    std::string text = ReadWholeFile(r.recordPath, "--record");
    if (r.bCardLogFile) {
        auto plain = Deciphered(r.recordPath, text, "card log file", settings);
        if (!plain) return std::nullopt;
        text = std::move(*plain);
    }
    try {
        return TavroServer::NormaliseRecordText(text);
    } catch (const TavroServer::RecordTextError& e) {
        // A deciphered text that is no record is not echoed: it is not text.
        if (r.bCardLogFile)
            std::fprintf(stderr,
                         "tavro interpret: %s: not a card log file under the setting %s: line %zu of the "
                         "deciphered text is not a command in hex\n",
                         r.recordPath.c_str(), kCardLogFileKeySetting, e.nLine);
        else std::fprintf(stderr, "tavro interpret: %s: %s\n", r.recordPath.c_str(), e.what());
        return std::nullopt;
    }
}

// What a download of the script and the upload of the record would have left.
std::optional<TavroServer::RecordedTransaction> RecordedFromScript(const ScriptReading& r, const std::string& plaintext,
                                                                   const std::string& recordText,
                                                                   const TavroServer::clsInterpretationDefs& lookups) {
    TavroServer::RecordedTransaction recorded;
    try {
        recorded = TavroServer::RecordFromScript(
            TavroServer::TextHolder(plaintext), r.name,
            [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
            recordText);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "tavro interpret: %s: %s\n", r.scriptPath.c_str(), OneLine(e.what()).c_str());
        return std::nullopt;
    }
    recorded.csVersion = r.version;
    recorded.bNewLogging = r.newLogging.value_or(TavroServer::KeepsNewerLogLayout(r.version));
    return recorded;
}

// The log of an upload made again, written to standard output (as text, or as
// JSON with asJson); 0, or 1 with the reason on standard error (source names
// what the transaction came from).
int WriteLogOf(const TavroServer::UploadedTransaction& upload, TavroServer::clsInterpretationDefs& defs,
               const Tavro::Settings& settings, const std::string& source, bool asJson) {
    const auto reader = TavroServer::MakeOfflineReader(upload.atr, upload.protocol);
    TavroServer::clsJavaCard card(*reader, false);
    card.Interpretations = &defs;
    card.csAppName = upload.csAppName;
    card.m_Settings = &settings;
    card.bKeepLogData = asJson;
    try {
        card.UseRecordedTransaction(upload.recorded);
    } catch (const std::exception& e) {
        // An index entry that points past its area: an upload could not decode it either.
        std::fprintf(stderr, "tavro interpret: %s: its test file cannot be decoded as an upload reads it back: %s\n",
                     source.c_str(), e.what());
        return 1;
    }
    if (card.PrepareLog()) {
        std::fprintf(stderr, "tavro interpret: %s\n", OneLine(card.ErrorMessage).c_str());
        return 1;
    }
    // The text log is written from where it lies; only the JSON is made here.
    const std::string json = asJson ? InterpretJson(card.LogData()) + "\n" : std::string();
    const std::string& log = asJson ? json : card.m_Log.Text();
    if (std::fwrite(log.data(), 1, log.size(), stdout) != log.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro interpret: writing the log to standard output failed\n");
        return 1;
    }
    return 0;
}

int InterpretScriptAndRecord(const Args& parsed) {
    const ScriptReading r = ScriptReadingOptions(parsed);
    const std::string key = parsed.Has("enciphered") ? ScriptKeyOption(parsed) : std::string();
    std::string plaintext;
    if (!ReadPlainScript("interpret", r.scriptPath, key, plaintext)) return 1;
    const std::unique_ptr<Tavro::Settings> settings = Tavro::MakeUserSettings();
    const auto recordText = RecordText(r, *settings);
    if (!recordText) return 1;
    const auto defs = LoadDefinitions(parsed, "interpret");
    auto recorded = RecordedFromScript(r, plaintext, *recordText, *defs);
    if (!recorded) return 1;
    TavroServer::UploadedTransaction upload{std::move(*recorded), r.atr, r.protocol, r.appName};
    return WriteLogOf(upload, *defs, *settings, r.scriptPath, parsed.Has("json"));
}

// --upload [FILE]: the upload file named, or the last upload's in the data root.
int InterpretUpload(const Args& parsed) {
    for (const char* other : {"script", "record", "enciphered", "script-key-file", "card-log-file", "name", "version",
                              "new-logging", "old-logging", "atr", "t0", "t1", "app-name"})
        if (parsed.Has(other))
            throw UsageError(std::string("--upload takes what the upload read: --") + other + " does not go with it");
    if (parsed.Positional().size() > 1) throw UsageError("--upload takes one FILE at most");
    const std::unique_ptr<Tavro::Settings> settings = Tavro::MakeUserSettings();
    const std::string path = parsed.Positional().empty()
                                 ? (Tavro::DataRoot(*settings) / TavroServer::kUploadFileName).string()
                                 : parsed.Positional().front();
    const auto text = Deciphered(path, ReadWholeFile(path, "--upload"), "card upload file", *settings);
    if (!text) return 1;
    TavroServer::UploadedTransaction upload;
    try {
        upload = TavroServer::ParseUploadText(*text);
    } catch (const TavroServer::UploadTextError& e) {
        std::fprintf(stderr, "tavro interpret: %s: not a card upload file: %s\n", path.c_str(), e.what());
        return 1;
    }
    const auto defs = LoadDefinitions(parsed, "interpret");
    return WriteLogOf(upload, *defs, *settings, path, parsed.Has("json"));
}

}  // namespace

int RunInterpret(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert({"script", "record", "script-key-file", "name", "version", "atr", "app-name"});
    std::set<std::string> flags = DefFlags();
    flags.insert({"help", "enciphered", "card-log-file", "t0", "t1", "new-logging", "old-logging", "upload", "json"});
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        PrintInterpretUsage();
        return 0;
    }
    return parsed.Has("upload") ? InterpretUpload(parsed) : InterpretScriptAndRecord(parsed);
}

}  // namespace TavroApp
