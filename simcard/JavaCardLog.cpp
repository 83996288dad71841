// The readable log of an uploaded record: the header and the EMV summary, then
// one block per terminal command with its bytes, the card's answer and their
// interpretation.
#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"
#include "simcard/LogFiles.h"
#include "simcard/LogSyntheticRecords.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

constexpr std::size_t kBytesPerLogLine = 16;
constexpr std::size_t kHeaderDigits = 8;  // CLA INS P1 P2
constexpr const char* kEndOfLog = "\n*** End of Terminal Test Log File ***\n";
// A log runs to some tens of bytes for each character of the card's record
// text (40 to 58 for the samples, 48 for the benchmark's records): a command's
// bytes, its answer and their interpretation. Room for more than that is
// reserved up front, as pages never written are never resident, while a log
// that outgrows its buffer is held twice while it is copied over.
constexpr std::size_t kLogBytesReservedPerRecordByte = 128;

// The name a SELECT by name (P1 04) chooses, unless it is a payment system
// directory ("1PAY.SYS.DDF01", "2PAY.SYS.DDF01"): the application whose
// scheme's readings the rest of the log takes.
std::optional<std::string> ApplicationSelected(const Norvane::SmartCard::CApduCommand& command,
                                               const std::string& line) {
    if (command.m_Instruction != 0xA4 || command.m_P1 != 0x04 || command.m_Lc == 0) return std::nullopt;
    std::string name = Tavro::Mid(line, 10, 2 * static_cast<std::size_t>(command.m_Lc));
    if (name.starts_with("31504159") || name.starts_with("32504159")) return std::nullopt;
    return name;
}

// Room for the log of a record of recordBytes. Where the system cannot lend
// that much the log grows as it goes, as it did before.
void ReserveForLog(TextHolder& log, std::size_t recordBytes) {
    try {
        log.Reserve(recordBytes * kLogBytesReservedPerRecordByte);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::string_view tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void clsJavaCard::AddBytesToLog(const std::string& tempData) {
    const std::size_t nBytes = tempData.size() / 2;  // an odd last digit is dropped
    std::string line;
    line.reserve(nBytes * 3 + (nBytes / kBytesPerLogLine) * 5 + 1);
    for (std::size_t i = 0; i < nBytes; ++i) {
        if (i > 0 && i % kBytesPerLogLine == 0) line += "\n    ";
        line.append(tempData, 2 * i, 2);
        line += ' ';
    }
    line += '\n';
    LogFile.Append(line);
}

void clsJavaCard::CompleteInterpretation(const std::string& sw, const std::string& data, bool bWithData) {
    std::string text = "\n* Response Data Interpretation : -\n* SW1-SW2 ";
    text += sw;
    text += ' ';
    const std::string meaning = Interpretations->GetSW1SW2(sw);
    text += meaning;
    const std::string analysis = bWithData ? Interpretations->AnalyseTLV(data, csCommandData, csResponseData) : "";
    text += analysis;
    text += '\n';
    LogFile.Append(text);
    if (LogBlock* block = CurrentBlock()) {
        block->interpreted = true;
        block->statusWord = sw;
        block->statusText = meaning;
        if (bWithData) block->data = data;
        block->analysis = analysis;
    }
}

void clsJavaCard::LogResponseBytes(const std::string& hex) {
    LogFile.Append("C - ");
    AddBytesToLog(hex);
    if (LogBlock* block = CurrentBlock()) block->responses.push_back(hex);
}

std::size_t clsJavaCard::BeginLogBlock(const std::string& line) {
    if (!bKeepLogData) return LogFile.Text().size();
    LogBlock& block = m_LogBlocks.blocks.emplace_back();
    block.recordLine = static_cast<std::size_t>(nCardLogLine) + 1;
    block.command = line;
    return LogFile.Text().size();
}

LogBlock* clsJavaCard::CurrentBlock() { return m_LogBlocks.blocks.empty() ? nullptr : &m_LogBlocks.blocks.back(); }

void clsJavaCard::CompleteFromResponse(const std::string& response) {
    // A second response keeps the GET RESPONSE procedure byte C0 in front of
    // its data; the status word closes it.
    if (response.size() < 6)
        throw Tavro::CutError("response " + response + " is shorter than its first byte and a status word");
    CompleteInterpretation(Tavro::Right(response, 4), Tavro::Mid(response, 2, response.size() - 6), true);
}

void clsJavaCard::WriteNotInTestFile(bool bSelect) {
    constexpr const char* kNotSupported = "TERMINAL COMMAND DATA RECEIVED NOT SUPPORTED BY THIS TEST SCRIPT";
    LogFile.Append(bSelect ? "C - 6A 82" : "C - 6D 00");
    LogFile.Append(std::string(" ** ERROR ** ") + kNotSupported + "\n");
    if (LogBlock* block = CurrentBlock()) {
        block->responses.emplace_back(bSelect ? "6A82" : "6D00");
        block->errors.emplace_back(kNotSupported);
    }
}

bool clsJavaCard::PrepareLog() {
    LogFile.Clear();
    m_LogBlocks = LogBlocks();
    ReserveForLog(LogFile, CardLogFile.Text().size());
    csATR.clear();
    const std::size_t atrLength =
        std::min<std::size_t>(m_SmartCard->m_ActiveAtrLength, sizeof(m_SmartCard->m_ActiveAtr));
    for (std::size_t i = 0; i < atrLength; ++i) csATR += CMiscFx::BinToHexStr(m_SmartCard->m_ActiveAtr[i]);
    const std::string csHeader = "* " + csAppName + " Log File \n" + "\nTerminal Test Script Name is " + csTestFile +
                                 "\n" + "\nKestrix Card Version Number is " + csVersion + "\n";
    int32_t nGenACCount = 0;
    int32_t nGACResponseCount = 0;
    bNoPSE = true;
    bPostGPO = false;
    std::string csGenACSummary;
    std::string csPDOLSummary;
    std::string csLine;

    try {
        if (!Interpretations) throw std::logic_error("no definitions to interpret the log with");
        Interpretations->csLastCommandData.clear();
        Interpretations->SelectApplication("");
        Interpretations->EMVFields.Tag9F2E.clear();
        Interpretations->EMVFields.Tag9F47.clear();

        // The record text ends with LF, so its last line is empty.
        const std::size_t nLines = CardLogFile.LineCount();
        for (nCardLogLine = 0; static_cast<std::size_t>(nCardLogLine) + 1 < nLines; ++nCardLogLine) {
            csLine = std::string(CardLogFile.Line(static_cast<std::size_t>(nCardLogLine)));
            if (csLine.empty() || csLine[0] == '*') continue;
            const std::size_t blockStart = BeginLogBlock(csLine);
            LogCommandLine(csLine, nGenACCount, csGenACSummary, csPDOLSummary);
            // Without its header the card's answer cannot be told.
            if (csLine.size() >= kHeaderDigits) LogResponsePart(nGACResponseCount);
            LogFile.Append("\n");
            if (LogBlock* block = CurrentBlock()) block->text = LogFile.Text().substr(blockStart);
            Interpretations->csLastCommandData = csCommandData;
        }

        // The head goes in front of the body where the body lies, and the
        // whole is handed over: a log of many commands is never held twice.
        const std::string outcomeAnalysis = Interpretations->EMVDoTVRTSI();
        LogFile.Prepend({csHeader, outcomeAnalysis, csGenACSummary, csPDOLSummary,
                         "\n\nKestrix Card Answer To Reset is ", csATR, "\n\n"});
        LogFile.Append(kEndOfLog);
        m_Log.SetText(LogFile.TakeText());
        if (bKeepLogData)
            m_LogBlocks.heading = {
                csAppName, csTestFile, csVersion, outcomeAnalysis, std::move(csGenACSummary), std::move(csPDOLSummary),
                csATR};
        return false;
    } catch (const std::exception& e) {
        ErrorMessage = "Fail in PrepareLog; " + csLine + "\n" + e.what();
        SaveFailureFiles();
        return true;
    }
}

void clsJavaCard::LogUnparsableCommand(const std::string& line, const std::string& problem) {
    const std::string name =
        line.size() >= 4 ? Interpretations->GetCommandName(Tavro::Mid(line, 0, 2), Tavro::Mid(line, 2, 2)) : "";
    LogFile.Append("* " + name + "\nT - ");
    AddBytesToLog(line);
    const std::string error = "TERMINAL COMMAND CANNOT BE PARSED: " + problem;
    LogFile.Append("** ERROR ** " + error + "\n\n");
    if (LogBlock* block = CurrentBlock()) {
        block->name = name;
        block->errors.push_back(error);
    }
}

void clsJavaCard::LogCommandLine(const std::string& line, int32_t& nGenACCount, std::string& csGenACSummary,
                                 std::string& csPDOLSummary) {
    csCommandData = line;
    try {
        m_CardCommand = Norvane::SmartCard::CApduCommand(line);
    } catch (const Norvane::SmartCard::ApduFormatError& e) {
        // A line that is not hex is a damaged record, not a terminal's fault.
        if (!IsHexBytes(line)) throw;
        // The terminal sent a command whose lengths do not fit (a wrong Lc, a
        // command cut short): exactly what a test is there to show.
        const std::string what = e.what();
        const auto reason = what.find("\": ");
        LogUnparsableCommand(line, reason == std::string::npos ? what : what.substr(reason + 3));
        return;
    }
    if (auto aid = ApplicationSelected(m_CardCommand, line)) Interpretations->SelectApplication(std::move(*aid));
    const std::string name = Interpretations->GetCommandName(m_CardCommand, nGenACCount);
    LogFile.Append("* " + name + "\nT - ");
    AddBytesToLog(line);
    if (LogBlock* block = CurrentBlock()) block->name = name;

    const bool bClass8x = (m_CardCommand.m_Class & 0xF0) == 0x80;
    if (bClass8x && m_CardCommand.m_Instruction == 0xAE) {
        ++nGenACCount;
        csGenACSummary += Interpretations->EMVInterGenAC(line, nGenACCount);
    }
    if (bClass8x && m_CardCommand.m_Instruction == 0xA8) {
        bPostGPO = true;
        csPDOLSummary += Interpretations->EMVInterPDOL(line, true);
    }
    if (StartsWith(line, "0020008840")) LogVerifyDecipherment();
    LogFile.Append("\n");
}

void clsJavaCard::LogResponsePart(int32_t& nGACResponseCount) {
    const std::string& line = csCommandData;
    if (StartsWith(line, "80AE")) {
        if (!csGACResponse.empty() && bNewLogging) {
            ++nGACResponseCount;
            const std::string* logged = nGACResponseCount == 1   ? &cs1stGACResponse
                                        : nGACResponseCount == 2 ? &cs2ndGACResponse
                                        : nGACResponseCount == 3 ? &cs3rdGACResponse
                                                                 : nullptr;
            // The card keeps three responses; a later Generate AC is shown with
            // the answer its test file holds rather than with nothing.
            if (logged && !logged->empty()) {
                std::string text = *logged;
                // The card marks a response it completed itself with CC CC.
                if (EndsWith(text, "CCCC")) text.replace(text.size() - 4, 4, CardStatus::kOkText);
                LogResponseBytes(text);
                if (text.size() == 4) CompleteInterpretation(text, "", false);
                else CompleteFromResponse(text);
                return;
            }
        }
        JavaFindResponse();
        return;
    }

    if (bNewLogging && StartsWith(line, "00B2")) {
        // A record the card made up itself answers as a second response would.
        const auto logSynthetic = [this](const std::string& data) {
            LogResponseBytes("C0" + data + CardStatus::kOkText);
            CompleteInterpretation(CardStatus::kOkText, data, true);
        };
        const std::string p1 = Tavro::Mid(line, 4, 2);
        const uint8_t p2 = CMiscFx::HexStrToBin(Tavro::Mid(line, 6, 2));
        if (p2 == 0x8C) {
            if (EndsWith(line, "00") || bFudge8C) {
                logSynthetic(ShortSyntheticRecord(p1));
            } else {
                LogFile.Append("C - 6C 07\n");
                if (LogBlock* block = CurrentBlock()) block->responses.emplace_back("6C07");
            }
            return;
        }
        if ((p2 & 0xF7) == 0x44) {
            const uint8_t record = CMiscFx::HexStrToBin(p1);
            if (record >= 1 && record <= 4) {
                JavaFindResponse();
            } else if (bFudge444C) {
                logSynthetic(LongSyntheticRecord(record, p2));
            } else {
                LogFile.Append("C - 6C FE\n");
                if (LogBlock* block = CurrentBlock()) block->responses.emplace_back("6CFE");
            }
            return;
        }
    }
    JavaFindResponse();
}

void clsJavaCard::UseRecordedTransaction(const RecordedTransaction& recorded) {
    csTestFile = recorded.csTestFile;
    csVersion = recorded.csVersion;
    bNewLogging = recorded.bNewLogging;
    CardLogFile.SetText(recorded.CardLogFile);
    // An index whose first entry is all filler holds no entry.
    const auto decode = [this](const std::string& area, bool bOutput) {
        const char* empty = bOutput ? "FFFFFFFFFF" : "0707070707";
        if (area.size() < 10 || area.compare(0, 10, empty) == 0) return std::vector<CommandResponsePair>();
        return DecodeTestFileData(area, bOutput);
    };
    csInputTestFileData = recorded.csInputTestFileData;
    csOutputTestFileData = recorded.csOutputTestFileData;
    IntAuthReplies = recorded.IntAuthReplies;
    bReplayIntAuthReplies = !IntAuthReplies.empty();
    nIntAuthReplay = 0;
    InputTestFileData = decode(csInputTestFileData, false);
    OutputTestFileData = decode(csOutputTestFileData, true);
    bPSEConfigured = csInputTestFileData.find("00A404000E") != std::string::npos;

    csGACResponse.clear();
    cs1stGACResponse.clear();
    cs2ndGACResponse.clear();
    cs3rdGACResponse.clear();
    std::string* const slots[] = {&cs1stGACResponse, &cs2ndGACResponse, &cs3rdGACResponse};
    for (std::size_t i = 0; i < recorded.GACResponses.size(); ++i) {
        const std::string& text = recorded.GACResponses[i];
        // The record holds the response without the procedure byte; the
        // digits 7F7F separate the responses.
        csGACResponse += (text.size() > 4 && text.compare(0, 2, "C0") == 0 ? text.substr(2) : text) + "7F7F";
        if (i < 3) *slots[i] = text;
    }
    bAppletT0 = recorded.bAppletT0;
    bFudge8C = recorded.bFudge8C;
    bFudge444C = recorded.bFudge444C;
    m_Outcome.SetText(recorded.TVRTemplate + "\n" + recorded.TSITemplate + "\n");
    if (Interpretations) {
        Interpretations->EMVFields.TVRTemplate = recorded.TVRTemplate;
        Interpretations->EMVFields.TSITemplate = recorded.TSITemplate;
    }
}

RecordedTransaction clsJavaCard::RecordedFromUpload() const {
    RecordedTransaction recorded;
    recorded.csTestFile = csTestFile;
    recorded.csVersion = csVersion;
    recorded.bNewLogging = bNewLogging;
    recorded.CardLogFile = CardLogFile.Text();
    recorded.csInputTestFileData = csInputTestFileData;
    recorded.csOutputTestFileData = csOutputTestFileData;
    // JavaReadTestOutcome hands the two templates to the interpretation, as
    // read (a line break in one would make m_Outcome's lines ambiguous).
    if (Interpretations) {
        recorded.TVRTemplate = Interpretations->EMVFields.TVRTemplate;
        recorded.TSITemplate = Interpretations->EMVFields.TSITemplate;
    }
    // The log uses the first three responses and whether there were any.
    for (const std::string* slot : {&cs1stGACResponse, &cs2ndGACResponse, &cs3rdGACResponse}) {
        if (slot->empty()) break;
        recorded.GACResponses.push_back(*slot);
    }
    if (recorded.GACResponses.empty() && !csGACResponse.empty()) recorded.GACResponses.push_back("");
    recorded.IntAuthReplies = IntAuthReplies;
    recorded.bAppletT0 = bAppletT0;
    recorded.bFudge8C = bFudge8C;
    recorded.bFudge444C = bFudge444C;
    return recorded;
}

void clsJavaCard::SaveFailureFiles() {
    const std::string problem = SaveLogFailureFiles(m_Settings, LogFile.Text(), CardLogFile.Text());
    if (!problem.empty()) ErrorMessage += "\n" + problem;
}

}  // namespace TavroServer
