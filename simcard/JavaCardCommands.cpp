// The exchange primitive of the simulator card and its small operations:
// version, edition check, command record initialisation and the selects.
#include <exception>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using Norvane::SmartCard::CApduCommand;
using Norvane::SmartCard::CardCommandCaseType;

namespace {

constexpr const char* kBadCardStatusData = "Bad Card Status Data";
constexpr const char* kInternalError = "\n*** Internal Error on this command - please contact Norvane for support ***";

}  // namespace

clsJavaCard::clsJavaCard(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard)
    : bVetraCard(IsVetraCard), m_SmartCard(&SmartCard) {}

bool clsJavaCard::Exchange() {
    m_CardResponse = m_SmartCard->Transmit(m_CardCommand);
    if (m_CardResponse.m_CardStatus == 0) return true;
    nSWBytes = m_CardResponse.m_StatusWords;  // -1: no status word arrived
    return false;
}

bool clsJavaCard::SendICC(bool bAppendSW1SW2) {
    ErrorMessage.clear();
    if (!Exchange()) return true;
    csResponseData.clear();

    const bool bT0 = (m_SmartCard->m_ActiveProtocol & 3) == 1;
    int sw = m_CardResponse.m_StatusWords;
    int sw1 = (sw >> 8) & 0xFF;
    int sw2 = sw & 0xFF;
    auto takeStatus = [&] {
        sw = m_CardResponse.m_StatusWords;
        sw1 = (sw >> 8) & 0xFF;
        sw2 = sw & 0xFF;
    };
    auto getResponse = [](int le) {
        return CApduCommand(CardCommand::kGetResponse + CMiscFx::BinToHexStr(static_cast<uint8_t>(le)));
    };

    bool bFollowUpsDone = false;
    if (sw1 == CardStatus::kWarningSw1) {
        if (!bT0) {
            bFollowUpsDone = true;
        } else {
            // A T=0 card that warns still holds its data: ask again with the Le
            // it named, then stand ready to fetch what that answer announces.
            m_CardCommand.m_Le = static_cast<uint8_t>(sw2);
            if (!Exchange()) return true;
            takeStatus();
            m_CardCommand = getResponse(sw2);
        }
    }
    if (!bFollowUpsDone && sw1 == CardStatus::kResponseBytesSw1) {
        if (bT0) {
            m_CardCommand = getResponse(sw2);
            if (!Exchange()) return true;
            takeStatus();
        }
        // Under T=1 the data came with the 61xx itself: nothing is fetched.
        bFollowUpsDone = true;
    }
    if (!bFollowUpsDone && sw1 == CardStatus::kExactLengthSw1) {
        if (m_CardCommand.m_CommandCase == CardCommandCaseType::Case2) {
            m_CardCommand.m_Le = static_cast<uint8_t>(sw2);
        } else {
            m_CardCommand.m_Lc = static_cast<uint8_t>(sw2);
        }
        if (!Exchange()) return true;
        // The status-byte test below still sees 6C: only SW2 is taken anew.
        sw = m_CardResponse.m_StatusWords;
        sw2 = sw & 0xFF;
    }
    TakeFinalAnswer(sw1, sw2, bT0, bAppendSW1SW2);
    return false;
}

void clsJavaCard::TakeFinalAnswer(int sw1, int sw2, bool bT0, bool bAppendSW1SW2) {
    nSWBytes = m_CardResponse.m_StatusWords;
    if (sw1 == 0x00) {
        ErrorMessage = kBadCardStatusData;
    } else if (sw2 == 0xFF) {
        ErrorMessage = kInternalError;
    }

    const int finalSW1 = (nSWBytes >> 8) & 0xFF;
    const bool bKeep = nSWBytes == CardStatus::kOk || finalSW1 == CardStatus::kWarningSw1 ||
                       finalSW1 == CardStatus::kCheckSw1 || (finalSW1 == CardStatus::kResponseBytesSw1 && !bT0);
    // One or two bytes of data are no data on this card.
    if (bKeep && m_CardResponse.m_Data.size() > 2) csResponseData = m_CardResponse.GetResponseData(bAppendSW1SW2);
}

bool clsJavaCard::Send(bool bAppendSW1SW2) {
    m_CardCommand = MakeCardCommand(csCommandData);
    return SendICC(bAppendSW1SW2);
}

std::string clsJavaCard::FailureText(const std::string& text) const { return FirstTenOf(csCommandData) + text; }

bool clsJavaCard::JavaReadVersion() {
    csCommandData = CardCommand::kReadVersion;
    if (Send(true) || nSWBytes != CardStatus::kOk) {
        ErrorMessage = FailureText(" ReadVersion ");
        return true;
    }
    return false;
}

bool clsJavaCard::IsVetraCard() {
    if (!bVetraCard) return false;
    csCommandData = CardCommand::kReadLogLengthsVetra;
    static_cast<void>(Send(true));  // judged by the answer alone, below
    // Only the Vetra edition knows this command; any status word counts as
    // long as data came back with it.
    if (m_CardResponse.m_StatusWords != -1 && !m_CardResponse.m_Data.empty()) return true;
    ErrorMessage = "Not a Vetra Card";
    return false;
}

bool clsJavaCard::JavaInitialiseLog() {
    csCommandData = CardCommand::kInitialiseRecord;
    return Send(true) || nSWBytes != CardStatus::kOk;
}

bool clsJavaCard::SelectFile(const char* command) {
    csCommandData = command;
    // The card may have left the reader: no exchange is no select.
    return Send(true) || nSWBytes != CardStatus::kOk;
}

bool clsJavaCard::SelectMF() { return SelectFile(CardCommand::kSelectMf); }

bool clsJavaCard::JavaSelectFile1() { return SelectFile(CardCommand::kSelectKeyFile); }

bool clsJavaCard::JavaSelectFile2() { return SelectFile(CardCommand::kSelectCardDataFile); }

bool clsJavaCard::IsHex(const std::string& strInput) { return IsHexText(strInput); }

std::string clsJavaCard::ReplaceFromPosition(const std::string& strSource, const std::string& strTarget,
                                             int32_t position) {
    return ReplaceAt(strSource, strTarget, position);
}

bool clsJavaCard::VersionStartsWith(const char* prefix) const { return csVersion.rfind(prefix, 0) == 0; }

}  // namespace TavroServer
