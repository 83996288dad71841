// The upload of what the simulator card holds after a transaction: the test
// file name with its test mode, the card's record of the terminal's commands
// (with the commands the card keeps apart spliced back in), the two test file
// areas and the outcome templates.
#include <algorithm>
#include <cctype>
#include <exception>

#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/CardCommandSet.h"
#include "simcard/CardCommandText.h"
#include "simcard/clsJavaCard.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using Tavro::Left;
using Tavro::Mid;

namespace {

// Card replies carry their status word in their last four digits; an empty
// reply is no data.
std::string DataOf(const std::string& reply) {
    if (reply.empty()) return reply;
    if (reply.size() < 4)
        throw Tavro::CutError("a reply of " + std::to_string(reply.size()) + " digits has no status word");
    return Left(reply, reply.size() - 4);
}

unsigned ByteAt(const std::string& hex, std::size_t bytePos) { return CMiscFx::HexStrToBin(Mid(hex, 2 * bytePos, 2)); }

std::size_t WordAt(const std::string& hex, std::size_t bytePos) {
    return static_cast<std::size_t>(CMiscFx::AllHexStrToBin(Mid(hex, 2 * bytePos, 4)));
}

std::string BytesAt(const std::string& hex, std::size_t bytePos, std::size_t count) {
    return Mid(hex, 2 * bytePos, 2 * count);
}

// Characters of hex bytes up to the first 00 byte.
std::string TextUpToNul(const std::string& hex) {
    std::string text = CMiscFx::ConvertHexStrToAscChars(hex);
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// The version text of a D0 50 reply: the second digit of each of the four
// bytes, with "." after the second.
std::string VersionOf(const std::string& reply) {
    using Tavro::At;
    return std::string{At(reply, 1), At(reply, 3), '.', At(reply, 5), At(reply, 7)};
}

std::string BlockCommand(const char* base, unsigned block) { return ReplaceAt(HexByte(block), base, 6); }

// P2 is one byte: block FF is the last one a read can address.
void CheckBlockCount(std::size_t blocks, const std::string& what) {
    if (blocks > 0x100)
        throw Tavro::CutError(what + " needs " + std::to_string(blocks) +
                              " blocks of 128 bytes, more than the 256 a block number can address");
}

}  // namespace

bool clsJavaCard::SendExpecting9000(const char* text, bool bAppendSW1SW2) {
    if (Send(bAppendSW1SW2) || nSWBytes != CardStatus::kOk) {
        ErrorMessage = FailureText(text);
        return true;
    }
    return false;
}

bool clsJavaCard::CddaCondition() const {
    return csVersion == "00.02" || csVersion == "00.03" || csVersion == "00.04" || bCDDACard;
}

// ---- Test file name and test mode ---------------------------------------------

bool clsJavaCard::JavaReadTestFileName() {
    bAppletT0 = false;
    bCDDACard = false;
    bLogISC = false;
    bCDDASwitch = false;
    csCommandData = CardCommand::kReadTestFileName;
    if (Send(true) || nSWBytes != CardStatus::kOk) return true;
    try {
        const std::string& reply = csResponseData;
        if (Left(reply, 4) == "0000") {
            // No name stored: one blank, so that the name is never empty.
            csTestFile = " ";
            return false;
        }
        const std::string data = DataOf(reply);
        const std::string modeBytes = Tavro::Right(data, 4);
        switch (CMiscFx::HexStrToBin(Mid(modeBytes, 2, 2))) {
            case 5:
            case 9:
            case 10: bCDDACard = true; break;
            case 8: bLogNo2ShortCDDACalc = true; break;
            case 11:
                bCDDACard = true;
                bLogISC = true;
                break;
            default: break;
        }
        if (Left(modeBytes, 2) == "99") bAppletT0 = true;
        if (bNewLogging && bCDDACard) {
            // The newer layout logs the Generate AC commands in the record
            // itself: the CDDA splices must not run while it is walked.
            bCDDACard = false;
            bCDDASwitch = true;
        }

        // The name is written as the script path; the card returns it in a
        // 64-byte field followed by the status word.
        const std::string text = CMiscFx::ConvertHexStrToAscChars(reply);
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (const auto ext = lower.find(".txt"); ext != std::string::npos) {
            csTestFile = Left(text, ext + 4);
        } else {
            // A name without the extension ends at its first 00 byte, and never
            // takes in the mode code (or the T=0 mark before it).
            const std::size_t fieldBytes = data.size() / 2 - (bAppletT0 ? 2 : 1);
            csTestFile = TextUpToNul(Left(data, 2 * fieldBytes));
            if (csTestFile.empty()) csTestFile = " ";
        }
        return false;
    } catch (const std::exception& e) {
        ErrorMessage = FailureText(" Reading test file name\n") + e.what();
        return true;
    }
}

// ---- The card's record of terminal commands -----------------------------------

// What the lengths command tells of the record, and how far its walk has come.
struct clsJavaCard::CardLogWalk {
    std::size_t commandBytes = 0;  // length of the command record
    std::size_t gacBytes = 0;      // length of the Generate AC record
    std::size_t gacPosition = 0;   // where in the command record the Generate AC record belongs
    // Where the second Generate AC's data sits in the transaction data buffer.
    std::size_t secondGacData = 0;
    std::string record;  // the command record as read, hex
    std::size_t recordBytes = 0;
    std::size_t pos = 0;         // the byte of the record the walk stands on
    std::string previous;        // the entry before the current one
    bool firstGacDone = false;   // an External Authenticate brought in the first Generate AC
    bool secondGacDone = false;  // ... and the second
    int gacResponses = 0;        // Generate AC responses of the newer layout kept so far
};

namespace {

// The first Generate AC's data sits at byte 16 of the transaction data buffer.
constexpr std::size_t kFirstGacData = 16;

}  // namespace

bool clsJavaCard::JavaReadCardLogData() {
    try {
        ClearCardLog();
        CardLogWalk walk;
        if (ReadCardLogLengths(walk) || ReadCommandRecord(walk) || WalkCommandRecord(walk) ||
            AddGacsWithoutExternalAuth(walk))
            return true;
        if (walk.pos == walk.gacPosition && AddGacRecordLine(walk, " Sending get GenAC log")) return true;
        if (bCDDASwitch) bCDDACard = true;
        return nSWBytes != CardStatus::kOk;
    } catch (const std::exception& e) {
        ErrorMessage = std::string("JavaReadCardLogData ") + e.what();
        return true;
    }
}

void clsJavaCard::ClearCardLog() {
    csGACResponse.clear();
    cs1stGACResponse.clear();
    cs2ndGACResponse.clear();
    cs3rdGACResponse.clear();
    CardLogFile.Clear();
}

void clsJavaCard::AddCardLogLine(const std::string& line) {
    // A Generate AC record of no bytes is no command.
    if (!line.empty()) CardLogFile.Append(line + "\n");
}

bool clsJavaCard::ReadCardLogLengths(CardLogWalk& walk) {
    csCommandData = CardCommand::kReadVersion;
    // Judged by the lengths command after it, which fails too when the card is gone.
    static_cast<void>(Send(true));
    csVersion = VersionOf(csResponseData);

    csCommandData = bVetraCard ? CardCommand::kReadLogLengthsVetra : CardCommand::kReadLogLengths;
    const bool bNoExchange = Send(true);
    // A standard card answers the Vetra edition's command without data:
    // the operator then has the wrong card in the reader.
    if (!bNoExchange && m_CardResponse.m_Data.empty() && bVetraCard && !IsVetraCard()) return true;
    if (bNoExchange || nSWBytes != CardStatus::kOk) {
        ErrorMessage = FailureText(" Sending get log file lengths ");
        return true;
    }
    const std::string lengths = DataOf(csResponseData);
    walk.commandBytes = WordAt(lengths, 0);
    walk.gacBytes = WordAt(lengths, 2);
    walk.gacPosition = WordAt(lengths, 4);
    if (walk.commandBytes == 0) {
        ErrorMessage = "No Card Log available";
        return true;
    }
    // The second Generate AC's data moved from 107 to 147 after version 07.02.
    const bool bEarlyBuffer =
        VersionStartsWith("05") || VersionStartsWith("06") || csVersion == "07.01" || csVersion == "07.02";
    walk.secondGacData = bEarlyBuffer ? 107 : 147;
    return false;
}

bool clsJavaCard::ReadCommandRecord(CardLogWalk& walk) {
    const char* blockBase = bVetraCard ? CardCommand::kReadRecordBlockVetra : CardCommand::kReadRecordBlock;
    const std::size_t blocks = walk.commandBytes / 128 + 1;
    CheckBlockCount(blocks, "a command record of " + std::to_string(walk.commandBytes) + " bytes");
    walk.record.reserve(2 * 128 * blocks);
    for (unsigned b = 0; b < blocks; ++b) {
        csCommandData = BlockCommand(blockBase, b);
        if (Send(true) || nSWBytes != CardStatus::kOk) {
            ErrorMessage = FailureText(" Reading log data block " + HexByte(b));
            return true;
        }
        walk.record += DataOf(csResponseData);
    }
    walk.recordBytes = walk.record.size() / 2;
    return false;
}

bool clsJavaCard::ReadGacRecord(const char* text, std::string& gac) {
    csCommandData = CardCommand::kReadGacRecord;
    if (SendExpecting9000(text)) return true;
    gac = DataOf(csResponseData);
    return false;
}

bool clsJavaCard::ReadTransactionBuffer(const char* text, std::string& buffer) {
    csCommandData = CardCommand::kReadTransactionBuffer;
    if (SendExpecting9000(text)) return true;
    buffer = DataOf(csResponseData);
    return false;
}

bool clsJavaCard::AddGacRecordLine(const CardLogWalk& walk, const char* text) {
    std::string gac;
    if (ReadGacRecord(text, gac)) return true;
    AddCardLogLine(BytesAt(gac, 0, walk.gacBytes));
    return false;
}

bool clsJavaCard::WalkCommandRecord(CardLogWalk& walk) {
    b8C1stRead = false;
    b444C1stRead = false;
    bFudge8C = false;
    bFudge444C = false;
    while (walk.pos < walk.commandBytes) {
        if (!bNewLogging && walk.pos == walk.gacPosition && walk.pos != 0 &&
            AddGacRecordLine(walk, " Sending get Gen AC log"))
            return true;

        std::size_t n = ByteAt(walk.record, walk.pos);
        if (n == 0) n = 254;
        ++walk.pos;
        if (walk.pos == walk.recordBytes) break;
        const std::size_t taken = std::min(n, walk.recordBytes - walk.pos);
        std::string entry = BytesAt(walk.record, walk.pos, taken);

        if (StartsWith(entry, "0088") && taken == 5 && AddInternalAuthData(entry)) return true;
        // A card that keeps its Generate AC commands apart: the first one
        // came before this External Authenticate.
        if (CddaCondition() && StartsWith(entry, "0082")) {
            walk.firstGacDone = true;
            if (AddFirstGacLine(walk, " Sending get CDOL1 data 1", " Sending get CDOL1 data 2")) return true;
        }
        if (bNewLogging && StartsWith(walk.previous, "80AE")) {
            walk.pos += KeepGacResponse(walk, entry, taken);
        } else {
            if (bNewLogging && StartsWith(entry, "00B2")) RewriteFixedLeRead(entry);
            AddCardLogLine(entry);
            walk.pos += taken;
        }
        walk.previous = entry;
        // ... and the second one after it.
        if (StartsWith(entry, "0082") && !bLogISC) {
            walk.secondGacDone = true;
            if (AddSecondGacAfterExternalAuth(walk)) return true;
        }
    }
    return false;
}

bool clsJavaCard::AddInternalAuthData(std::string& entry) {
    // An Internal Authenticate logged as its header alone: the card keeps its
    // data apart.
    csCommandData = CardCommand::kReadInternalAuthData;
    if (SendExpecting9000(" Sending get DDA log", false)) return true;
    entry += csResponseData;
    return false;
}

bool clsJavaCard::AddFirstGacLine(const CardLogWalk& walk, const char* recordText, const char* bufferText) {
    std::string gac;
    if (ReadGacRecord(recordText, gac)) return true;
    if (!CddaCondition() || walk.gacBytes < 5) return false;
    // Header, and the data the record carries after an 80 AE 00 header.
    std::string line = BytesAt(gac, 0, 5);
    if (StartsWith(gac, "80AE00")) line += BytesAt(gac, 5, walk.gacBytes - 5);
    std::string buffer;
    if (ReadTransactionBuffer(bufferText, buffer)) return true;
    line += BytesAt(buffer, kFirstGacData, ByteAt(gac, 4));
    AddCardLogLine(line);
    return false;
}

bool clsJavaCard::AddSecondGacAfterExternalAuth(const CardLogWalk& walk) {
    std::string gac;
    if (ReadGacRecord(" Sending get CDOL2 data 1", gac)) return true;
    if (CddaCondition() && walk.gacBytes == 10) {
        std::string line = BytesAt(gac, 5, 5);
        std::string buffer;
        if (ReadTransactionBuffer(" Sending get CDOL2 data 2", buffer)) return true;
        line += BytesAt(buffer, walk.secondGacData, ByteAt(gac, 9));
        AddCardLogLine(line);
    } else if (CddaCondition() && walk.gacBytes > 10) {
        AddCardLogLine(BytesAt(gac, 5, walk.gacBytes - 5));
    }
    return false;
}

std::size_t clsJavaCard::KeepGacResponse(CardLogWalk& walk, const std::string& entry, std::size_t taken) {
    // The card's answer to the Generate AC before it, in the shape of a test
    // file's second response.
    csGACResponse += entry + "7F7F";
    ++walk.gacResponses;
    const bool bLongTemplate = StartsWith(entry, "7781FB");
    std::string response = (entry.size() == 4 ? "" : "C0") + entry + (bLongTemplate ? CardStatus::kOkText : "");
    if (walk.gacResponses == 1) cs1stGACResponse = std::move(response);
    else if (walk.gacResponses == 2) cs2ndGACResponse = std::move(response);
    else if (walk.gacResponses == 3) cs3rdGACResponse = std::move(response);
    // A 77 81 FB template fills the 254 bytes of a length byte 00; its
    // status word follows outside the entry.
    return taken + (bLongTemplate ? 2 : 0);
}

void clsJavaCard::RewriteFixedLeRead(std::string& entry) {
    // The card answers some READ RECORDs with a fixed Le of its own; the log
    // shows them as the terminal's first read.
    const unsigned p2 = ByteAt(entry, 3);
    const unsigned p3 = ByteAt(entry, 4);
    if (p2 == 0x8C) {
        if (p3 == 0x00) {
            b8C1stRead = true;
        } else if (p3 == 0x07 && !b8C1stRead) {
            entry = ReplaceAt("00", entry, 8);
            bFudge8C = true;
        }
    } else if (p2 == 0x44 || p2 == 0x4C) {
        if (p3 == 0x00) {
            b444C1stRead = true;
        } else if (p3 == 0xFE && !b444C1stRead) {
            entry = ReplaceAt("00", entry, 8);
            bFudge444C = true;
        }
    }
}

bool clsJavaCard::AddGacsWithoutExternalAuth(const CardLogWalk& walk) {
    // No External Authenticate brought the Generate ACs in: they come from
    // the Generate AC record and the buffer now.
    if (walk.secondGacDone) return false;
    if (!walk.firstGacDone && AddFirstGacLine(walk, " Sending get data 1stGAC 1", " Sending get data 1stGAC 2"))
        return true;
    std::string gac;
    if (ReadGacRecord(" Sending get data GAC 1", gac)) return true;
    const std::size_t gacBytes = walk.gacBytes;
    if (!CddaCondition() || gacBytes < 10 || StartsWith(gac, "80AE00")) return false;
    const std::string second = BytesAt(gac, 5, 5);
    std::string line = second;
    bool bComplete = false;
    if (StartsWith(second, "80AE00")) {
        line += BytesAt(gac, 10, gacBytes - 10);
        bComplete = true;
    }
    if (bLogNo2ShortCDDACalc) bComplete = true;
    if (!bComplete && gacBytes > 10) {
        line += BytesAt(gac, 10, gacBytes - 10);
    } else {
        std::string buffer;
        if (ReadTransactionBuffer(" Sending get data GAC 2", buffer)) return true;
        if (!bComplete) line += BytesAt(buffer, walk.secondGacData, ByteAt(second, 4));
    }
    AddCardLogLine(line);
    return false;
}

bool clsJavaCard::IsLogPresent() { return !JavaReadCardLogData() && !CardLogFile.Text().empty(); }

// ---- Test file areas ------------------------------------------------------------

bool clsJavaCard::ReadTestFileArea(bool bOutput) {
    const char* base = bOutput ? CardCommand::kReadOutputBlock : CardCommand::kReadInputBlock;
    const std::string firstText = bOutput ? " Reading output Test File data 1" : " Reading input Test File data 1";
    const std::string filler = bOutput ? "FFFFFFFFFF" : "0707070707";
    std::string& area = bOutput ? csOutputTestFileData : csInputTestFileData;
    std::vector<CommandResponsePair>& entries = bOutput ? OutputTestFileData : InputTestFileData;
    area.clear();
    entries.clear();

    csCommandData = BlockCommand(base, 0);
    if (SendExpecting9000(firstText.c_str())) return true;
    area = DataOf(csResponseData);

    // The index lies in block 0 (127 bytes at most); walk it to its last
    // entry, whose first response offset tells how far the responses reach.
    std::size_t pos = 0;
    while (pos < 123 && BytesAt(area, pos, 5) != filler) pos += bOutput ? 7 : ByteAt(area, pos) + 3;
    if (pos == 0) return false;

    const long lastOffset = static_cast<long>(WordAt(area, pos - 2));
    // Two blocks beyond the one of the last offset hold its responses. A
    // signed division, so that an offset inside the index reads 2 or 3 blocks.
    const long more = (lastOffset - 128) / 128 + 3;
    CheckBlockCount(static_cast<std::size_t>(more) + 1, std::string(bOutput ? "the output" : "the input") +
                                                            " area up to offset " +
                                                            HexWord(static_cast<unsigned>(lastOffset)));
    for (unsigned b = 1; b <= static_cast<unsigned>(more); ++b) {
        csCommandData = BlockCommand(base, b);
        if (SendExpecting9000((firstText + " offset " + HexByte(b)).c_str())) return true;
        area += DataOf(csResponseData);
    }
    entries = DecodeTestFileData(area, bOutput);
    return false;
}

bool clsJavaCard::JavaReadTestFileData() {
    try {
        IntAuthReplies.clear();
        if (ReadTestFileArea(false)) return true;
        // The payment system environment's SELECT among the expected commands.
        bPSEConfigured = csInputTestFileData.find("00A404000E") != std::string::npos;
        return ReadTestFileArea(true);
    } catch (const std::exception& e) {
        ErrorMessage = std::string("JavaReadTestFileData: ") + e.what();
        return true;
    }
}

// ---- Outcome templates ------------------------------------------------------------

bool clsJavaCard::JavaReadTestOutcome() {
    csCommandData = CardCommand::kReadOutcome;
    bool bFailed = Send(true) || nSWBytes != CardStatus::kOk;
    std::string tvr = "NONE";
    std::string tsi = "NONE";
    if (!bFailed) {
        try {
            const std::string data = DataOf(csResponseData);
            const std::string tvrHalf = BytesAt(data, 0, 120);
            const std::string tsiHalf = BytesAt(data, 120, 120);
            tvr = TextUpToNul(tvrHalf);
            tsi = TextUpToNul(tsiHalf);
        } catch (const std::exception& e) {
            ErrorMessage = FailureText(" Reading test outcome\n") + e.what();
            bFailed = true;
        }
    }
    if (Interpretations) {
        Interpretations->EMVFields.TVRTemplate = tvr;
        Interpretations->EMVFields.TSITemplate = tsi;
    }
    m_Outcome.SetText(tvr + "\n" + tsi + "\n");
    return bFailed;
}

}  // namespace TavroServer
