// The upload half of clsTermScript: the test for a log on the card, the upload
// of the card's record with the test file it answered from, the card log file,
// the log generation, and the log handed to the host.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/DataRoot.h"
#include "core/PrivateFile.h"
#include "core/Settings.h"
#include "script/NorvaneCrypto.h"
#include "script/clsTermScript.h"
#include "simcard/LogFiles.h"
#include "simcard/LogUpload.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoCardLog = "No Card Log available";

}  // namespace

clsTermScript::clsTermScript(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard, TermScriptContext context)
    : clsTermScript(SmartCard, IsVetraCard) {
    Context = std::move(context);
}

const Tavro::Settings& clsTermScript::UploadSettings() {
    if (!Context.settings) Context.settings = Tavro::MakeUserSettings();
    return *Context.settings;
}

void clsTermScript::LendUploadServices(clsJavaCard& card) {
    card.m_Settings = &UploadSettings();
    card.m_Sleeper = Context.sleeper;
}

bool clsTermScript::FailUpload(const clsJavaCard& card, bool bExiting) {
    if (bExiting) SetResult(card.ErrorMessage + " - exiting");
    SetFreeFormatError(card.ErrorMessage);
    return false;
}

std::string clsTermScript::WriteCardLogFile(const std::string& recordText) {
    return WriteEncipheredFile(kCardLogFileName, "The card log file", recordText);
}

std::string clsTermScript::WriteUploadFile(const clsJavaCard& card) {
    UploadedTransaction upload;
    upload.recorded = card.RecordedFromUpload();
    const Norvane::SmartCard::CWinScard& reader = *m_SmartCard;
    const std::size_t atrLength = std::min<std::size_t>(reader.m_ActiveAtrLength, sizeof(reader.m_ActiveAtr));
    upload.atr.assign(reader.m_ActiveAtr, reader.m_ActiveAtr + atrLength);
    upload.protocol = reader.m_ActiveProtocol;
    upload.csAppName = card.csAppName;
    return WriteEncipheredFile(kUploadFileName, "The card upload file", UploadText(upload));
}

std::string clsTermScript::WriteEncipheredFile(const char* fileName, const std::string& what, const std::string& text) {
    const Tavro::Settings& settings = UploadSettings();
    fs::path path;
    try {
        path = Tavro::DataRoot(settings) / fileName;
    } catch (const std::exception& e) {
        return what + " was not written: " + e.what();
    }
    // The key from the settings is used and never shown.
    const std::string key = settings.GetOr(kCardLogFileKeySetting, kDefaultCardLogFileKey);
    if (key.size() != NorvaneCrypto::KeyLength)
        return what + " " + path.string() + " was not written: the setting " + kCardLogFileKeySetting + " holds " +
               std::to_string(key.size()) + " characters, not 16";
    try {
        // The record holds the transaction's commands, a PIN block among them:
        // the file is its owner's only, and replaces the earlier one whole.
        Tavro::WriteOwnerOnlyFile(path, NorvaneCrypto::EncryptText(text, key));
    } catch (const std::exception& e) {
        return what + " was not written: " + e.what();
    }
    return {};
}

bool clsTermScript::TestForCardLog() {
    const Norvane::SmartCard::CardTransaction transaction(*m_SmartCard);
    if (!CardHeld(transaction)) return false;
    const std::unique_ptr<clsJavaCard> card = NewCard();
    LendUploadServices(*card);
    // A fresh card object, so the record is walked in the older layout: only
    // whether it gives any line counts here.
    const bool bPresent = card->IsLogPresent();
    if (card->ErrorMessage == "Not a Vetra Card") {
        SetError(ScriptError::VETRACARD_REQUIRED);
        return false;
    }
    return bPresent;
}

bool clsTermScript::UploadLogFromICC(bool ForceUploadIfCardPresent) {
    // One transaction, so that another program's download cannot replace the
    // record half way through its reading.
    const Norvane::SmartCard::CardTransaction transaction(*m_SmartCard);
    if (!CardHeld(transaction)) return false;
    const std::unique_ptr<clsJavaCard> card = NewCard();
    LendUploadServices(*card);
    if (!VetraCheck(*card)) return false;

    // Without a version the upload goes on with neither flag set.
    if (!ReadVersion(*card)) {
        card->bNewLogging = KeepsNewerLogLayout(card->csVersion);
    }

    const bool bNameFailed = card->JavaReadTestFileName();
    UploadTestFilename = card->csTestFile;
    if (bNameFailed) return FailUpload(*card, true);
    SetResult("Read Test File Name OK");
    SetAction("Uploading " + StemOfPath(UploadTestFilename) + ".log");

    const bool bLogFailed = card->JavaReadCardLogData();
    // Only a record read whole replaces the card log file of the last complete
    // upload: after a failure the record is still on the card, to be read again.
    const std::string fileProblem = bLogFailed ? std::string() : WriteCardLogFile(card->CardLogFile.Text());
    if (bLogFailed) {
        if (ForceUploadIfCardPresent && card->ErrorMessage == kNoCardLog) {
            card->ErrorMessage.clear();
        } else {
            if (!fileProblem.empty()) card->ErrorMessage += "\n" + fileProblem;
            return FailUpload(*card, true);
        }
    }
    if (!fileProblem.empty()) {
        // The record stays on the card: the upload can be repeated once the
        // file can be written.
        card->ErrorMessage = fileProblem;
        return FailUpload(*card, true);
    }

    SetResult("Read Card Log Data OK");
    if (card->JavaReadTestFileData()) return FailUpload(*card, true);
    SetResult("Read Test File Data OK");
    if (card->JavaReadTestOutcome()) return FailUpload(*card, true);
    SetResult("Read Test Outcome OK");
    // Kept before the log is made, so that a log that cannot be generated
    // today can be made from it once the definition files are mended.
    if (std::string problem = WriteUploadFile(*card); !problem.empty()) {
        card->ErrorMessage = problem;
        return FailUpload(*card, true);
    }

    card->m_Log.Clear();
    SetResult("Preparing Log");
    const bool bLogGenerationFailed = card->PrepareLog();
    SetResult("Log Generated");
    // Handed over, not copied: the card object goes with this upload.
    m_plaintextLog = card->m_Log.TakeText();
    if (bLogGenerationFailed) return FailUpload(*card, false);
    return true;
}

bool clsTermScript::EncryptLog(const std::string& EncryptKey) {
    if (EncryptKey.empty()) {
        m_ciphertextLog.clear();
        return true;
    }
    try {
        m_ciphertextLog = NorvaneCrypto::EncryptText(m_plaintextLog, EncryptKey);
        m_plaintextLog.clear();
    } catch (const std::exception&) {
        // Never the log in clear when a key was asked for; it stays here.
        m_ciphertextLog.clear();
        SetFreeFormatError("The log was not enciphered: the log key holds " + std::to_string(EncryptKey.size()) +
                           " characters, not 16");
    }
    return true;
}

std::string clsTermScript::GetLog(const std::string& EncryptKey) {
    EncryptLog(EncryptKey);
    if (!EncryptKey.empty()) return m_ciphertextLog;
    // Handed over rather than copied: the log is asked for once.
    return std::move(m_plaintextLog);
}

}  // namespace TavroServer
