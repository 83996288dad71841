#pragma once
// One card action of the status window carried through the simulator card
// layer: the script is loaded (plain, or deciphered under the script key) and
// downloaded onto the card with its keys and templates; the upload half reads
// the card's record back and hands over the log. Progress goes to the window's
// Action, Result and Advice boxes; failures to the error status.
//
// Every operation but the constructor runs on the window's worker thread.
// UserCancel (and the worker's stop token, when one is given) is written on the
// window's thread and read between card steps.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "cardlib/CWinScard.h"
#include "script/ScriptError.h"
#include "script/StatusBox.h"

namespace Tavro {
class Settings;
class Sleeper;
}  // namespace Tavro

namespace TavroServer {

class clsInterpretationDefs;
class clsJavaCard;

// The card log file and the key it is enciphered under when the setting
// CardLogFileKey holds none.
inline constexpr const char* kCardLogFileName = "CardLogFile.txt";
inline constexpr const char* kCardLogFileKeySetting = "CardLogFileKey";
inline constexpr const char* kDefaultCardLogFileKey = "5B19E0C3A4D87F62";

// What an upload needs of its surroundings. The product leaves both empty.
struct TermScriptContext {
    // CardLogFileKey, the VERIFY key pairs of the log generation, and the data
    // root (Tavro::DataRoot) where CardLogFile.txt goes; null: the user's
    // settings store.
    std::shared_ptr<const Tavro::Settings> settings;
    // Paces the token's polling during the log generation; null: the product's.
    Tavro::Sleeper* sleeper = nullptr;
};

class clsTermScript {
public:
    // Resets the card (ReConnect; its result does not matter here).
    clsTermScript(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard);
    clsTermScript(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard, TermScriptContext context);
    ~clsTermScript();
    clsTermScript(const clsTermScript&) = delete;
    clsTermScript& operator=(const clsTermScript&) = delete;

    // Reads the file and checks its markers, or deciphers it under DecryptKey
    // (16 hex digits) when that is not empty. False with status 5 for a missing
    // file, 7 for a failed check.
    bool InitialiseScript(const std::string& filename, const std::string& DecryptKey);

    // The loaded script onto the card, in the card's order. True when written,
    // and also when UserCancel cut the steps short.
    bool DownloadToICC();

    // Whether the card holds a record of a transaction; status 6 when the
    // Vetra edition card is required and another card is there.
    bool TestForCardLog();
    // The card's record, test file and templates read back and turned into
    // the log (m_plaintextLog); the record is also written enciphered to
    // CardLogFile.txt in the data root. True when the log was generated.
    bool UploadLogFromICC(bool ForceUploadIfCardPresent);
    // The log for the host: hex ciphertext under EncryptKey, or the plain log
    // when EncryptKey is empty (handed over: m_plaintextLog is left empty).
    // Called once after a successful upload.
    std::string GetLog(const std::string& EncryptKey);

    int32_t Status() const { return ErrorStatus.Status; }
    // FreeErrorText for FREE_FORMAT, else the text of the status.
    std::string ErrorText() const;

    void SetAction(const std::string& text);
    void SetResult(const std::string& text) { SetResult(text, false); }
    void SetResult(const std::string& text, bool Bold);
    void SetAdvice(const std::string& text);
    void SetError(ScriptError ErrorCode) { ErrorStatus.SetError(ErrorCode); }

    // The worker's cancellation request; counts like UserCancel between steps.
    void SetStopToken(std::stop_token token) { m_StopToken = std::move(token); }
    bool CancelRequested() const { return UserCancel.load() || m_StopToken.stop_requested(); }

    // The second hex digit of each of the first four response bytes, with "."
    // after the second: the ASCII digits 0 7 0 5 give "07.05". Throws
    // Tavro::CutError for a reply of fewer than four bytes.
    static std::string VersionText(const std::string& csResponseData);

    // The check (or decipherment) of a script file's text, as InitialiseScript
    // does it: true with plaintext set when the text is usable; ciphertext
    // receives the file text when a key is given.
    static bool DecipherScriptText(const std::string& fileText, const std::string& DecryptKey, std::string& plaintext,
                                   std::string& ciphertext);

    std::string m_plaintextScript;
    std::string m_ciphertextScript;
    std::string m_plaintextLog;
    std::string m_ciphertextLog;
    std::string ScriptFilename;
    std::string UploadTestFilename;
    clsInterpretationDefs* Interpretations = nullptr;  // the server's, lent
    std::shared_ptr<StatusBox> Action;
    std::shared_ptr<StatusBox> Result;
    std::shared_ptr<StatusBox> Advice;
    std::string csAppName;
    std::string FreeErrorText;
    bool bVetraCard = false;
    Norvane::SmartCard::CWinScard* m_SmartCard;
    std::atomic<bool> UserCancel{false};
    TermScriptContext Context;

private:
    bool DecryptScript(const std::string& DecryptKey);

    // A new card object for one card operation, given the script, the test
    // file name, the definitions and the application name.
    std::unique_ptr<clsJavaCard> NewCard() const;
    // False when the Vetra edition card is required and absent (status 6 then
    // recorded when the card says so).
    bool VetraCheck(clsJavaCard& card);
    // JavaReadVersion; on success the card's csVersion and bNewJavaCard are set.
    // True = failure, with the reason in the card's ErrorMessage.
    bool ReadVersion(clsJavaCard& card);
    // A FREE_FORMAT failure with the card layer's text.
    void SetFreeFormatError(const std::string& text);
    // false, with the error set, when the card could not be held for a card
    // action (another program's transaction could not be waited for).
    bool CardHeld(const Norvane::SmartCard::CardTransaction& transaction);

    // Upload helpers (clsTermScriptUpload.cpp).
    bool EncryptLog(const std::string& EncryptKey);
    const Tavro::Settings& UploadSettings();
    void LendUploadServices(clsJavaCard& card);
    // The card's ErrorMessage as a FREE_FORMAT failure; with bExiting the
    // Result box shows it followed by " - exiting".
    bool FailUpload(const clsJavaCard& card, bool bExiting);
    // CardLogFile.txt := the record text enciphered; empty, or why it could
    // not be written.
    std::string WriteCardLogFile(const std::string& recordText);
    // CardUpload.txt := everything the upload read for the log, enciphered;
    // empty, or why it could not be written.
    std::string WriteUploadFile(const clsJavaCard& card);
    // fileName in the data root := text enciphered under the card log file
    // key, owner-only, whole or not at all; empty, or why not (what names it).
    std::string WriteEncipheredFile(const char* fileName, const std::string& what, const std::string& text);

    clsScriptError ErrorStatus;
    std::stop_token m_StopToken;
};

// The file name of a path with its extension, whichever separator the path uses.
std::string FileNameOfPath(const std::string& path);
// The same without its extension (the text from the last dot on).
std::string StemOfPath(const std::string& path);

}  // namespace TavroServer
