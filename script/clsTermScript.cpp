#include "script/clsTermScript.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Checked.h"
#include "script/NorvaneCrypto.h"
#include "script/ScriptText.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

clsTermScript::clsTermScript(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard)
    : Action(std::make_shared<StandaloneStatusBox>()),
      Result(std::make_shared<StandaloneStatusBox>()),
      Advice(std::make_shared<StandaloneStatusBox>()),
      bVetraCard(IsVetraCard),
      m_SmartCard(&SmartCard) {
    m_SmartCard->ReConnect();
}

clsTermScript::~clsTermScript() = default;

std::string clsTermScript::ErrorText() const {
    return ErrorStatus.Status == static_cast<int32_t>(ScriptError::FREE_FORMAT) ? FreeErrorText : ErrorStatus.ErrorText;
}

void clsTermScript::SetAction(const std::string& text) { Action->SetText(text, false); }
void clsTermScript::SetResult(const std::string& text, bool Bold) { Result->SetText(text, Bold); }
void clsTermScript::SetAdvice(const std::string& text) { Advice->SetText(text, false); }

void clsTermScript::SetFreeFormatError(const std::string& text) {
    FreeErrorText = text;
    ErrorStatus.Status = static_cast<int32_t>(ScriptError::FREE_FORMAT);
}

// ---- Script file ------------------------------------------------------------

bool clsTermScript::InitialiseScript(const std::string& filename, const std::string& DecryptKey) {
    std::error_code ec;
    if (filename.empty() || !std::filesystem::is_regular_file(filename, ec)) {
        SetError(ScriptError::FILE_MISSING);
        return false;
    }
    try {
        m_plaintextScript = ReadScriptFile(filename);
    } catch (const ScriptFileError&) {
        // There but unreadable: to the operator that is a file not to be had.
        SetError(ScriptError::FILE_MISSING);
        return false;
    }
    const bool bUsable = DecryptScript(DecryptKey);
    if (!bUsable) SetError(ScriptError::ERRORINDECRYPTION);
    ScriptFilename = filename;
    return bUsable;
}

bool clsTermScript::DecipherScriptText(const std::string& fileText, const std::string& DecryptKey,
                                       std::string& plaintext, std::string& ciphertext) {
    if (!DecryptKey.empty()) {
        ciphertext = fileText;
        plaintext.clear();
        std::string deciphered = NorvaneCrypto::DecryptText(ciphertext, DecryptKey);
        // The fill after the end marker is part of the deciphered text, so only
        // the start marker is asked of it.
        if (!StartMarkerPresent(deciphered)) return false;
        plaintext = std::move(deciphered);
        return true;
    }
    plaintext = fileText;
    return StartMarkerPresent(plaintext) && EndMarkerPresent(plaintext);
}

bool clsTermScript::DecryptScript(const std::string& DecryptKey) {
    const std::string fileText = std::move(m_plaintextScript);
    if (!DecipherScriptText(fileText, DecryptKey, m_plaintextScript, m_ciphertextScript)) return false;
    SetError(ScriptError::OK);
    return true;
}

// ---- Card operations ----------------------------------------------------------

std::unique_ptr<clsJavaCard> clsTermScript::NewCard() const {
    auto card = std::make_unique<clsJavaCard>(*m_SmartCard, bVetraCard);
    card->m_Script.SetText(m_plaintextScript);
    card->csTestFile = ScriptFilename;
    card->Interpretations = Interpretations;
    card->csAppName = csAppName;
    return card;
}

bool clsTermScript::VetraCheck(clsJavaCard& card) {
    if (!bVetraCard || card.IsVetraCard()) return true;
    if (card.ErrorMessage == "Not a Vetra Card") SetError(ScriptError::VETRACARD_REQUIRED);
    return false;
}

std::string clsTermScript::VersionText(const std::string& csResponseData) {
    using Tavro::At;
    return std::string{At(csResponseData, 1), At(csResponseData, 3), '.', At(csResponseData, 5), At(csResponseData, 7)};
}

bool clsTermScript::ReadVersion(clsJavaCard& card) {
    if (card.JavaReadVersion()) return true;
    try {
        card.csVersion = VersionText(card.csResponseData);
    } catch (const Tavro::CutError&) {
        // Status 9000 with fewer than four bytes: no version to go by.
        card.ErrorMessage = "D050000004 ReadVersion \nthe card answered " +
                            std::to_string(card.csResponseData.size() / 2) + " bytes, not the 4 of its version";
        return true;
    }
    card.bNewJavaCard = true;
    return false;
}

std::string FileNameOfPath(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string StemOfPath(const std::string& path) {
    std::string name = FileNameOfPath(path);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

bool clsTermScript::CardHeld(const Norvane::SmartCard::CardTransaction& transaction) {
    if (transaction.Held()) return true;
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(m_SmartCard->GetLastWinScardError()));
    SetFreeFormatError(std::string("The card could not be held for this card action; it may be in use by another "
                                   "program (reader code ") +
                       code + ")");
    return false;
}

bool clsTermScript::DownloadToICC() {
    // The whole download is one transaction: another program's work on the
    // card waits for it, and cannot mix its test file with this one.
    const Norvane::SmartCard::CardTransaction transaction(*m_SmartCard);
    if (!CardHeld(transaction)) return false;
    const std::unique_ptr<clsJavaCard> card = NewCard();
    if (!VetraCheck(*card)) return false;

    bool bFailed = ReadVersion(*card);
    if (!bFailed) {
        struct Step {
            bool (clsJavaCard::*operation)();
            const char* resultBefore;
        };
        // The order the card needs: the areas first (they yield the offset
        // records the key data carries), the name and templates last.
        static constexpr Step kSteps[] = {
            {&clsJavaCard::JavaWriteTestFile, "Version Check OK"},
            {&clsJavaCard::JavaInitialiseLog, "Write Test File OK"},
            {&clsJavaCard::JavaWriteCardRSAData, "Initialise Log OK"},
            {&clsJavaCard::JavaWriteCardDESData, "Write RSA Data OK"},
            {&clsJavaCard::JavaWriteTestFileName, "Write DES Data OK"},
            {&clsJavaCard::JavaWriteTestOutcome, "Write Test Filename OK"},
        };
        bool bAllDone = true;
        for (const Step& step : kSteps) {
            if (CancelRequested()) {
                bAllDone = false;
                break;
            }
            SetResult(step.resultBefore);
            if (step.operation == &clsJavaCard::JavaWriteTestFile)
                SetAction("Downloading " + FileNameOfPath(ScriptFilename));
            if ((card.get()->*step.operation)()) {
                bFailed = true;
                break;
            }
        }
        if (!bFailed && bAllDone && !CancelRequested()) SetResult("Write Test Outcome OK");
    }

    if (bFailed) {
        SetFreeFormatError(card->ErrorMessage);
        return false;
    }
    return true;
}

}  // namespace TavroServer
