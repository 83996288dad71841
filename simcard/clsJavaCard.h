#pragma once
// The simulator card's own command set (class bytes D0, F0 and FC, plus the ISO
// GET RESPONSE). clsJavaCard is the only component that speaks it. One instance
// serves one card action (download, log test or upload) and is then dropped.
//
// Conventions of every operation whose name begins with Java: it returns true
// for failure and false for success, and a failure leaves in ErrorMessage the
// first ten characters of the command (which tell which step failed) followed
// by the operation's own text, blanks kept. IsVetraCard, IsLogPresent and IsHex
// are plain questions.
//
// The class is one object in several source files by concern:
//   JavaCardCommands.cpp  the exchange primitive, version, edition check, selects
//   JavaCardTestFile.cpp  test file areas, test file name, outcome templates
//   JavaCardKeys.cpp      DES card data, RSA keys, offset records
//   JavaCardUpload.cpp    test file name, the card's record, areas and templates read back
//   JavaCardLog.cpp       the readable log of the record (PrepareLog)
//   JavaFindResponse.cpp  which test file entry answered a command
//   JavaCardRsa.cpp       a VERIFY's PIN block deciphered through the token
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardlib/CApdu.h"
#include "cardlib/CWinScard.h"
#include "simcard/CommandResponsePair.h"
#include "simcard/LogBlocks.h"
#include "simcard/LogTransaction.h"
#include "simcard/TextHolder.h"

namespace Tavro {
class Settings;
class Sleeper;
}  // namespace Tavro

namespace TavroServer {

class clsInterpretationDefs;

class clsJavaCard {
public:
    // SmartCard is the server's reader object, lent for this card action.
    clsJavaCard(Norvane::SmartCard::CWinScard& SmartCard, bool IsVetraCard);

    // ---- Exchange primitive and small card operations -----------------------
    // Sends m_CardCommand and answers the status-word follow-ups (62xx and 61xx
    // under T=0, 6Cxx by command case). True only when the reader library could
    // not carry out an exchange; the card's answer is judged by nSWBytes.
    [[nodiscard]] bool SendICC(bool bAppendSW1SW2);
    [[nodiscard]] bool SendICC() { return SendICC(true); }

    [[nodiscard]] bool JavaReadVersion();
    bool IsVetraCard();
    [[nodiscard]] bool JavaInitialiseLog();
    [[nodiscard]] bool SelectMF();
    [[nodiscard]] bool JavaSelectFile1();
    [[nodiscard]] bool JavaSelectFile2();

    static bool IsHex(const std::string& strInput);
    // strTarget overwritten with strSource from character position on; longer
    // than strTarget when strSource reaches past its end. Throws Tavro::CutError
    // when position lies past the end of strTarget.
    static std::string ReplaceFromPosition(const std::string& strSource, const std::string& strTarget,
                                           int32_t position);

    // ---- Test file download ---------------------------------------------------
    [[nodiscard]] bool JavaWriteTestFile();
    [[nodiscard]] bool JavaWriteTestFileName();
    [[nodiscard]] bool JavaWriteTestOutcome();
    // An area read back from the card (hex) as its entries. May send "D022000000"
    // for Internal Authenticate entries. Throws Tavro::CutError when the area is
    // shorter than its index says; the caller's guard reports it.
    std::vector<CommandResponsePair> DecodeTestFileData(const std::string& TestFileData, bool IsOutput);
    // The card's replies to the read of its Internal Authenticate dynamic data,
    // in the order the decoding asked (empty: none usable). Kept by an upload;
    // given back, instead of asking a card, for a recorded upload.
    std::vector<std::string> IntAuthReplies;

    // ---- Card key data --------------------------------------------------------
    [[nodiscard]] bool JavaWriteCardDESData();
    [[nodiscard]] bool JavaWriteCardRSAData();
    [[nodiscard]] bool JavaReadCardDESData();

    // ---- Upload from the card (JavaCardUpload.cpp) ----------------------------
    // Test file name (csTestFile) and the test mode flags.
    [[nodiscard]] bool JavaReadTestFileName();
    // The card's record of terminal commands into CardLogFile, one hex line
    // each, with csVersion and the newer layout's Generate AC responses.
    [[nodiscard]] bool JavaReadCardLogData();
    // Both test file areas read back and decoded into their entry lists.
    [[nodiscard]] bool JavaReadTestFileData();
    // The TVR and TSI template texts into m_Outcome and the EMV field store.
    [[nodiscard]] bool JavaReadTestOutcome();
    // A record was read and gave at least one line (its failure text stays in
    // ErrorMessage).
    bool IsLogPresent();

    // Read-only views of what the upload read, for its callers and checks.
    struct UploadFlags {
        bool bAppletT0, bCDDACard, bCDDASwitch, bLogISC, bLogNo2ShortCDDACalc;
        bool b8C1stRead, b444C1stRead, bFudge8C, bFudge444C, bPSEConfigured;
    };
    UploadFlags ReadFlags() const {
        return {bAppletT0,  bCDDACard,    bCDDASwitch, bLogISC,    bLogNo2ShortCDDACalc,
                b8C1stRead, b444C1stRead, bFudge8C,    bFudge444C, bPSEConfigured};
    }
    const std::vector<CommandResponsePair>& InputEntries() const { return InputTestFileData; }
    const std::vector<CommandResponsePair>& OutputEntries() const { return OutputTestFileData; }
    const std::string& InputAreaRead() const { return csInputTestFileData; }
    const std::string& OutputAreaRead() const { return csOutputTestFileData; }
    // Every logged Generate AC response, each followed by 7F7F; and the first
    // three as the log shows them (C0, the response, its status word).
    const std::string& LoggedGACResponses() const { return csGACResponse; }
    const std::string& LoggedGACResponse(int n) const {
        return n == 1 ? cs1stGACResponse : n == 2 ? cs2ndGACResponse : cs3rdGACResponse;
    }

    // ---- Log generation -------------------------------------------------------
    // The readable log of the uploaded record into m_Log. True for failure:
    // ErrorMessage then begins "Fail in PrepareLog; " and the line worked on,
    // and the partial log and the record text are saved in the data root.
    bool PrepareLog();
    // The response part of the command in csCommandData, written into LogFile:
    // the answer the card gave from its test file.
    void JavaFindResponse();
    // Hex text as a byte line: each digit pair and a blank, 16 bytes a line,
    // further lines led by LF and four blanks, LF at the end.
    void AddBytesToLog(const std::string& tempData);
    // data ^ exponent mod modulus as hex through the token, or "RSAError" with
    // the reason appended to csRSAError.
    std::string RSAData(const std::string& csRSAData, const std::string& csModulus, const std::string& csExponent);
    // What an upload leaves for the log generation, given without a card (an
    // offline reading of a saved record; tests of the log).
    void UseRecordedTransaction(const RecordedTransaction& recorded);
    // What the upload steps read from the card for the log, as plain data:
    // UseRecordedTransaction on it sets up the same log.
    RecordedTransaction RecordedFromUpload() const;
    // The log under construction (empty again once PrepareLog has handed the
    // whole log to m_Log).
    const TextHolder& LogText() const { return LogFile; }
    // The log PrepareLog made, as its heading and blocks (simcard/LogBlocks.h),
    // when bKeepLogData was set; empty otherwise.
    const LogBlocks& LogData() const { return m_LogBlocks; }
    // PrepareLog also notes the log as data for LogData(). Off unless a
    // reader asks for it: each block keeps its own text, so the data holds
    // the log over again.
    bool bKeepLogData = false;

    // ---- Services lent by the card action -------------------------------------
    // The user's settings: the VERIFY key pairs VerifyKeyPairA and
    // VerifyKeyPairB, and the data root (core/DataRoot.h) where the files of
    // the card layer go. Null: the documented default keys, and the data root
    // of the environment. m_Sleeper paces the token's polling; null: the
    // product's sleeper.
    const Tavro::Settings* m_Settings = nullptr;
    Tavro::Sleeper* m_Sleeper = nullptr;

    // ---- State ----------------------------------------------------------------
    std::string csCommandData;   // hex of the command being built or sent
    std::string csResponseData;  // hex of the last response data (with or without SW1 SW2), or empty
    std::string ErrorMessage;    // text of the last failure; emptied by every exchange
    bool bVetraCard = false;     // the Vetra edition's own commands
    bool bNewJavaCard = false;   // the current generation's commands (set after a version read)
    bool bNewLogging = false;    // the card keeps its record in the newer layout
    std::string csVersion;       // "07.05" and the like
    std::string csTestFile;      // test file name: the script path on download, the card's on upload
    clsInterpretationDefs* Interpretations = nullptr;  // lent by clsTermScript
    std::string csAppName;
    TextHolder m_Script;     // the deciphered script
    TextHolder CardLogFile;  // the card's record of terminal commands, one hex line each
    TextHolder m_Outcome;    // the two outcome template texts read back
    TextHolder m_Log;        // the finished log
    std::string csRSAError;  // texts of failed RSA steps, one after another

    // Offset records as the last JavaWriteTestFile worked them out (read-only
    // views for the key data writes and for checks of a script).
    const std::string& GenACDataOffset() const { return csGenACDataOffset; }
    const std::string& IntAuthDataOffset() const { return csIntAuthDataOffset; }
    int32_t StatusWord() const { return nSWBytes; }

private:
    // Makes m_CardCommand from csCommandData and sends it. Returns what
    // SendICC returns.
    [[nodiscard]] bool Send(bool bAppendSW1SW2 = true);
    // The end of SendICC: nSWBytes, the status texts of SW1 00 and SW2 FF (from
    // the first answer's status bytes), and the data kept when the status allows.
    void TakeFinalAnswer(int sw1, int sw2, bool bT0, bool bAppendSW1SW2);
    // Another exchange of m_CardCommand inside SendICC; false when none took place.
    [[nodiscard]] bool Exchange();
    // The first ten characters of csCommandData followed by text.
    std::string FailureText(const std::string& text) const;
    // Sends one of the selects: true for failure, which a failed exchange is
    // whatever status word an earlier command left.
    [[nodiscard]] bool SelectFile(const char* command);
    // Card version starts with one of these.
    bool VersionStartsWith(const char* prefix) const;
    // One test file area in blocks of 192 bytes.
    [[nodiscard]] bool WriteArea(const std::string& base, const std::string& area, bool bAlwaysFinal,
                                 const char* blockText, const char* finalText);
    // Upload helpers (JavaCardUpload.cpp). One test file area read back in
    // 128-byte blocks as far as its index reaches, then decoded.
    [[nodiscard]] bool ReadTestFileArea(bool bOutput);
    // Sends csCommandData; on no exchange or a status word other than 9000,
    // ErrorMessage := the command's first ten characters + text, and true.
    [[nodiscard]] bool SendExpecting9000(const char* text, bool bAppendSW1SW2 = true);
    // An Internal Authenticate answer of an area read back, with the card's
    // own signature (D0 22) in place of the scripted one.
    void SpliceCardSignature(CommandResponsePair& entry);
    // The card keeps its Generate AC commands apart from the command record.
    bool CddaCondition() const;
    // The steps of JavaReadCardLogData, in their order. CardLogWalk (defined
    // in JavaCardUpload.cpp) holds the record's lengths and the walk's place.
    struct CardLogWalk;
    void ClearCardLog();
    void AddCardLogLine(const std::string& line);
    [[nodiscard]] bool ReadCardLogLengths(CardLogWalk& walk);
    [[nodiscard]] bool ReadCommandRecord(CardLogWalk& walk);
    [[nodiscard]] bool WalkCommandRecord(CardLogWalk& walk);
    [[nodiscard]] bool AddGacsWithoutExternalAuth(const CardLogWalk& walk);
    // The pieces the walk uses: the Generate AC record and the transaction
    // data buffer read as data, and the lines made of them.
    [[nodiscard]] bool ReadGacRecord(const char* text, std::string& gac);
    [[nodiscard]] bool ReadTransactionBuffer(const char* text, std::string& buffer);
    [[nodiscard]] bool AddGacRecordLine(const CardLogWalk& walk, const char* text);
    [[nodiscard]] bool AddInternalAuthData(std::string& entry);
    [[nodiscard]] bool AddFirstGacLine(const CardLogWalk& walk, const char* recordText, const char* bufferText);
    [[nodiscard]] bool AddSecondGacAfterExternalAuth(const CardLogWalk& walk);
    // A Generate AC response of the newer layout kept; returns the record
    // bytes it takes.
    std::size_t KeepGacResponse(CardLogWalk& walk, const std::string& entry, std::size_t taken);
    void RewriteFixedLeRead(std::string& entry);

    // Log generation helpers (JavaCardLog.cpp, JavaFindResponse.cpp).
    void LogCommandLine(const std::string& line, int32_t& nGenACCount, std::string& csGenACSummary,
                        std::string& csPDOLSummary);
    void LogResponsePart(int32_t& nGACResponseCount);
    // The block of a recorded command whose lengths do not fit: its bytes and
    // what is wrong with it, so that the log goes on with the next command.
    void LogUnparsableCommand(const std::string& line, const std::string& problem);
    void LogVerifyDecipherment();
    // "\n* Response Data Interpretation : -\n* SW1-SW2 " sw " " description,
    // then the TLV interpretation of data when bWithData, then "\n".
    void CompleteInterpretation(const std::string& sw, const std::string& data, bool bWithData);
    // Interpretation form from a response C0 + data + SW1 SW2 (or data + SW1 SW2).
    void CompleteFromResponse(const std::string& response);
    // Status word form from a first response (interpreted when it carries data).
    void CompleteFirstResponse(const std::string& response);
    void WriteNotInTestFile(bool bSelect);
    // "C - " and the bytes of an answer of the card, noted in the block too.
    void LogResponseBytes(const std::string& hex);
    // A block for the record line at nCardLogLine; the log's length, where its text begins.
    std::size_t BeginLogBlock(const std::string& line);
    // The block of the record line being logged (the last begun); null before the first.
    LogBlock* CurrentBlock();
    void FindInputResponse();
    void FindOutputResponse();
    bool FullAnswerAtOnce() const;
    // The card's dynamic data for an Internal Authenticate entry, asked of the
    // card and kept, or the next kept one of a recorded upload.
    std::string InternalAuthDynamicReply();
    bool bReplayIntAuthReplies = false;
    std::size_t nIntAuthReplay = 0;
    void SaveFailureFiles();

    Norvane::SmartCard::CWinScard* m_SmartCard;
    Norvane::SmartCard::CApduCommand m_CardCommand;
    Norvane::SmartCard::CApduResponse m_CardResponse;
    int32_t nSWBytes = 0;

    TextHolder LogFile;  // the log under construction
    LogBlocks m_LogBlocks;

    // Offset records, all zero until JavaWriteTestFile works them out.
    std::string csGenACDataOffset = std::string(32, '0');
    std::string csIntAuthDataOffset = std::string(14, '0');
    std::string csInputTestFileData;
    std::string csOutputTestFileData;
    std::vector<CommandResponsePair> InputTestFileData;
    std::vector<CommandResponsePair> OutputTestFileData;
    std::string csGACResponse;
    std::string cs1stGACResponse;
    std::string cs2ndGACResponse;
    std::string cs3rdGACResponse;
    std::string csATR;
    int32_t nCardLogLine = 0;
    std::string csCrypto1;
    std::string csCrypto2;

    // Test mode flags read from the card.
    bool bAppletT0 = false;
    bool bCDDACard = false;
    bool bCDDASwitch = false;
    bool bLogISC = false;
    bool bLogNo2ShortCDDACalc = false;
    // Record read rewrites of the newer layout.
    bool b8C1stRead = false;
    bool b444C1stRead = false;
    bool bFudge8C = false;
    bool bFudge444C = false;
    // Transaction state while the log is generated.
    bool bNoPSE = false;
    bool bPSEConfigured = false;
    bool bPostGPO = false;
};

}  // namespace TavroServer
