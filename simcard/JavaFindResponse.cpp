// Which test file entry answered a terminal command, found the way the card
// itself matched it, and the response part of the log that follows from it.
#include <exception>
#include <stdexcept>
#include <string_view>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/CardCommandText.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

// Markers of used-up entries: not hex, so no command ever begins with them.
constexpr const char* kGPOUsed = "GPO used";
constexpr const char* kVerifyUsed = "Verify used";
constexpr const char* kUsedInPSE = "Used in PSE";

// The first n characters of a and b are there and the same.
bool SamePrefix(const std::string& a, const std::string& b, std::size_t n) {
    return a.size() >= n && b.size() >= n && a.compare(0, n, b, 0, n) == 0;
}

// A status word alone that tells the terminal to ask again.
bool IsFollowUpStatus(const std::string& response) {
    return response.size() == 4 && (StartsWith(response, "61") || StartsWith(response, "6C"));
}

}  // namespace

void clsJavaCard::JavaFindResponse() {
    try {
        if (!Interpretations) throw std::logic_error("no definitions to tell input from output commands");
        const std::string cla = Tavro::Mid(csCommandData, 0, 2);
        const std::string ins = Tavro::Mid(csCommandData, 2, 2);
        if (Interpretations->IsCommandTypeInput(cla, ins)) FindInputResponse();
        else FindOutputResponse();
    } catch (const std::exception& e) {
        ErrorMessage = std::string("JavaFindResponse: ") + e.what();
    }
}

void clsJavaCard::FindInputResponse() {
    const std::string& cmd = csCommandData;
    const bool bGenAC = StartsWith(cmd, "80AE");
    const bool bGPO = StartsWith(cmd, "80A8");
    CommandResponsePair* found = nullptr;

    // A terminal sends the GET PROCESSING OPTIONS of its first and of a later
    // application selection alike; the card tells them apart by the high bit
    // of the ninth byte, taking the second scripted entry when it is clear.
    bool bPassedOne = false;
    for (CommandResponsePair& entry : InputTestFileData) {
        if (entry.Command.size() > cmd.size() || cmd.compare(0, entry.Command.size(), entry.Command) != 0) continue;
        if (bGPO) {
            const bool bTakeNow = entry.Command.size() <= 10 || cmd.size() <= 16 ||
                                  CMiscFx::HexStrToBin(Tavro::Mid(cmd, 16, 2)) >= 0x80 || bPassedOne;
            if (!bTakeNow) {
                bPassedOne = true;
                continue;
            }
        } else if (Tavro::Mid(cmd, 2, 2) == "A4" && cmd.size() >= 10 && Tavro::Mid(cmd, 8, 2) == "0E") {
            bNoPSE = false;
        }
        found = &entry;
        break;
    }

    // The card answers a Generate AC or Internal Authenticate whose data it was
    // not given with the first entry of the same instruction.
    if (!found && (bGenAC || StartsWith(cmd, "0088")) && !InputTestFileData.empty()) {
        for (std::size_t i = 0; i + 1 < InputTestFileData.size(); ++i) {
            if (SamePrefix(InputTestFileData[i].Command, cmd, 4)) {
                found = &InputTestFileData[i];
                break;
            }
        }
    }
    if (!found) {
        WriteNotInTestFile(StartsWith(cmd, "00A4"));
        return;
    }

    CommandResponsePair& e = *found;
    LogResponseBytes(StartsWith(e.FirstResponse, "61") ? e.SecondResponse : e.FirstResponse);
    if (bGPO) {
        e.Command = kGPOUsed;
    } else if (StartsWith(cmd, "0020") && StartsWith(e.FirstResponse, "63C")) {
        // A wrong PIN: the terminal's next VERIFY is answered by the next entry.
        e.Command = kVerifyUsed;
    }
    if (e.SecondResponse.empty()) {
        if (IsFollowUpStatus(e.FirstResponse)) LogFile.Append("\n");
        else CompleteFirstResponse(e.FirstResponse);
    } else {
        CompleteFromResponse(e.SecondResponse);
    }
}

void clsJavaCard::CompleteFirstResponse(const std::string& response) {
    // A scripted first response is normally a status word; one that carries
    // data as well (a T=1 script answering at once) is interpreted like a
    // second response without its C0.
    if (response.size() <= 4) CompleteInterpretation(response, "", false);
    else CompleteInterpretation(Tavro::Right(response, 4), Tavro::Left(response, response.size() - 4), true);
}

bool clsJavaCard::FullAnswerAtOnce() const {
    if (Tavro::Mid(csCommandData, 8, 2) != "00") return true;
    if (bAppletT0) return false;
    if ((m_SmartCard->m_ActiveProtocol & 3) == 2) return true;
    // Answers to reset of cards whose applet sends the whole answer at once.
    const auto atrIs = [this](std::size_t pos, std::string_view digits) {
        return csATR.size() >= pos + digits.size() && csATR.compare(pos, digits.size(), digits) == 0;
    };
    return atrIs(2, "09") || atrIs(8, "8182") || atrIs(0, "3BE6") || atrIs(0, "3B66");
}

void clsJavaCard::FindOutputResponse() {
    const std::string& cmd = csCommandData;
    CommandResponsePair* found = nullptr;
    const std::size_t count = OutputTestFileData.size();
    if (count > 0) {
        // With the payment system environment in the test file and not yet
        // selected, the card's search begins at its second output entry. A
        // list of one entry has no second: the circle then starts at the first.
        const std::size_t start = (bNoPSE && bPSEConfigured) ? 1 % count : 0;
        for (std::size_t k = 0; k < count; ++k) {
            CommandResponsePair& entry = OutputTestFileData[(start + k) % count];
            if (SamePrefix(entry.Command, cmd, 8)) {
                found = &entry;
                break;
            }
        }
    }
    if (!found) {
        WriteNotInTestFile(false);
        return;
    }

    CommandResponsePair& e = *found;
    const bool bFull = FullAnswerAtOnce();
    if (!bPostGPO && (bFull || e.SecondResponse.empty())) e.Command = kUsedInPSE;
    LogResponseBytes(StartsWith(e.FirstResponse, "6C") && bFull ? e.SecondResponse : e.FirstResponse);

    if (e.SecondResponse.empty()) {
        if (IsFollowUpStatus(e.FirstResponse)) LogFile.Append("\n");
        else CompleteFirstResponse(e.FirstResponse);
        return;
    }
    // The terminal asks again with the right Le: its block shows the answer.
    const std::size_t next = static_cast<std::size_t>(nCardLogLine) + 1;
    if (next < CardLogFile.LineCount()) {
        const std::string_view nextLine = CardLogFile.Line(next);
        if (nextLine.size() >= 8 && e.Command.size() >= 8 && e.Command.compare(0, 8, nextLine.substr(0, 8)) == 0)
            return;
    }
    CompleteFromResponse(e.SecondResponse);
}

}  // namespace TavroServer
