// The test file: its two response areas, the test file name with the test
// mode byte, the outcome templates, and the decoding of an area read back.
#include <exception>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"
#include "simcard/TestFileEncoder.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

bool clsJavaCard::WriteArea(const std::string& base, const std::string& area, bool bAlwaysFinal, const char* blockText,
                            const char* finalText) {
    for (const auto& block : AreaBlockCommands(base, area, bAlwaysFinal)) {
        csCommandData = block.csCommand;
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText((block.bFinal ? finalText : blockText) + HexByte(block.nBlock));
            return true;
        }
    }
    return false;
}

bool clsJavaCard::JavaWriteTestFile() {
    csGenACDataOffset.assign(32, '0');
    csIntAuthDataOffset.assign(14, '0');
    try {
        if (!Interpretations) throw std::logic_error("no command definitions to tell input from output commands");
        const clsInterpretationDefs& defs = *Interpretations;
        const TestFileEncoding encoding = EncodeTestFile(
            m_Script, csTestFile,
            [&defs](const std::string& cla, const std::string& ins) { return defs.IsCommandTypeInput(cla, ins); });
        csGenACDataOffset = encoding.csGenACDataOffset;
        csIntAuthDataOffset = encoding.csIntAuthDataOffset;
        if (encoding.Failed()) {
            ErrorMessage = encoding.FailureText;
            return true;
        }

        // The Vetra edition has its own area commands; the older generation
        // wrote its areas with D062/D064.
        const char* inputBase = bVetraCard     ? CardCommand::kWriteInputBlockVetra
                                : bNewJavaCard ? CardCommand::kWriteInputBlock
                                               : CardCommand::kWriteInputBlockOlder;
        const char* outputBase = bVetraCard     ? CardCommand::kWriteOutputBlockVetra
                                 : bNewJavaCard ? CardCommand::kWriteOutputBlock
                                                : CardCommand::kWriteOutputBlockOlder;
        if (WriteArea(inputBase, encoding.csInputResponseArea, false, " Sending csInputResponseArea block ",
                      " Sending csInputResponseArea final block "))
            return true;
        // The card takes the output area as complete only on its final command,
        // so that one goes even when it carries no data.
        return WriteArea(outputBase, encoding.csOutputResponseArea, true, " Sending csOutputResponseArea block ",
                         " Sending csOutputResponseArea final block ");
    } catch (const std::exception& e) {
        ErrorMessage = std::string("JavaWriteTestFile: ") + e.what();
        return true;
    }
}

bool clsJavaCard::JavaWriteTestFileName() {
    // The header as written before P1 and P3 are patched in.
    const std::string failure = std::string(CardCommand::kWriteTestFileName) + " Sending csTestFile";
    try {
        csCommandData = TestFileNameCommand(csTestFile, TestModeByte(m_Script));
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = failure;
            return true;
        }
        return false;
    } catch (const std::exception& e) {
        ErrorMessage = failure + "\n" + e.what();
        return true;
    }
}

bool clsJavaCard::JavaWriteTestOutcome() {
    const OutcomeTemplates templates = FindOutcomeTemplates(m_Script);
    // A line that does not fit its half of the outcome area would make a
    // malformed command (Lc 78 with more data); refuse it before either is sent.
    if (std::string problem = OutcomeTemplatesProblem(templates); !problem.empty()) {
        ErrorMessage = problem;
        return true;
    }
    struct Half {
        const char* base;
        const std::string& line;
        const char* text;
    };
    const Half halves[] = {{CardCommand::kWriteTvrTemplate, templates.TVR, " Sending csTVRData"},
                           {CardCommand::kWriteTsiTemplate, templates.TSI, " Sending csTSIData"}};
    for (const Half& half : halves) {
        csCommandData = OutcomeCommand(half.base, half.line);
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText(half.text);
            return true;
        }
    }
    return false;
}

std::string clsJavaCard::InternalAuthDynamicReply() {
    if (bReplayIntAuthReplies) return nIntAuthReplay < IntAuthReplies.size() ? IntAuthReplies[nIntAuthReplay++] : "";
    csCommandData = CardCommand::kReadInternalAuthDynamic;
    static_cast<void>(Send(true));  // judged by the reply and status word
    std::string reply = nSWBytes == CardStatus::kOk ? csResponseData : std::string();
    IntAuthReplies.push_back(reply);
    return reply;
}

void clsJavaCard::SpliceCardSignature(CommandResponsePair& entry) {
    using Tavro::Mid;
    // The card signs with its own dynamic data; it keeps what it sent, from a
    // position of its own, for the log to show.
    const std::string reply = InternalAuthDynamicReply();
    if (reply.empty()) return;
    const std::string& s = entry.SecondResponse;
    const long p = static_cast<long>(CMiscFx::AllHexStrToBin(Mid(reply, 0, 4)));
    const long a = Mid(s, 2, 2) == "80" ? 2 : 0;
    const long b = CMiscFx::HexStrToBin(Mid(s, 4, 2)) > 0x7F ? 2 : 0;
    const long cut = 2 * p - 200 + a + b;
    if (cut < 0)
        throw Tavro::CutError("Internal Authenticate signature position " + std::to_string(p) +
                              " lies before the scripted response");
    entry.SecondResponse = Tavro::Left(s, static_cast<std::size_t>(cut)) + Mid(reply, 4);
}

std::vector<CommandResponsePair> clsJavaCard::DecodeTestFileData(const std::string& TestFileData, bool IsOutput) {
    using Tavro::Mid;
    std::vector<CommandResponsePair> entries;
    auto byteAt = [&TestFileData](std::size_t bytePos) -> unsigned {
        return CMiscFx::HexStrToBin(Mid(TestFileData, 2 * bytePos, 2));
    };
    auto wordAt = [&TestFileData](std::size_t bytePos) -> std::size_t {
        return static_cast<std::size_t>(CMiscFx::AllHexStrToBin(Mid(TestFileData, 2 * bytePos, 4)));
    };
    auto bytesAt = [&TestFileData](std::size_t bytePos, std::size_t count) {
        return Mid(TestFileData, 2 * bytePos, 2 * count);
    };

    std::size_t pos = 0;
    for (;;) {
        CommandResponsePair entry;
        std::size_t commandStart = pos;
        if (IsOutput) {
            entry.CommandLen = 5;
        } else {
            entry.CommandLen = static_cast<int32_t>(byteAt(pos));
            commandStart = pos + 1;
        }
        entry.Command = bytesAt(commandStart, static_cast<std::size_t>(entry.CommandLen));
        const std::size_t offset = wordAt(commandStart + static_cast<std::size_t>(entry.CommandLen));
        pos = commandStart + static_cast<std::size_t>(entry.CommandLen) + 2;

        entry.FirstResponseLen = static_cast<int32_t>(byteAt(offset));
        entry.FirstResponse = bytesAt(offset + 1, static_cast<std::size_t>(entry.FirstResponseLen));
        const std::string sw1 = entry.FirstResponse.substr(0, 2);
        if (sw1 == "61" || sw1 == "6C") {
            const std::size_t secondAt = offset + 1 + static_cast<std::size_t>(entry.FirstResponseLen);
            const unsigned sw2 = CMiscFx::HexStrToBin(Mid(entry.FirstResponse, 2, 2));
            // A record of 256 bytes or more keeps 00 as its length byte: an
            // answer of FC data bytes or more is known from the SW2 that
            // announced it (C0, the data, SW1 SW2).
            entry.SecondResponseLen = static_cast<int32_t>(sw2 >= 0xFC ? sw2 + 3 : byteAt(secondAt));
            entry.SecondResponse = bytesAt(secondAt + 1, static_cast<std::size_t>(entry.SecondResponseLen));

            if (entry.Command.compare(0, 4, "0088") == 0 && entry.FirstResponse != "6102") SpliceCardSignature(entry);
        }
        entries.push_back(std::move(entry));

        const std::string next = bytesAt(pos, 3);
        if (next == "070707" || next == "FFFFFF") break;
    }
    return entries;
}

}  // namespace TavroServer
