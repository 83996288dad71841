#pragma once
// A recorded transaction read again without a card: the script is encoded as
// a download encodes it, and its areas are then decoded as an upload decodes
// what it reads back, so that the log matches the terminal's commands against
// the very entries the card held.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardlib/CWinScard.h"
#include "simcard/LogTransaction.h"
#include "simcard/TestFileEncoder.h"
#include "simcard/TextHolder.h"

namespace TavroServer {

// A reader object without a reader or card, holding the answer to reset and
// protocol a card gave (protocol 1 = T=0, 2 = T=1). Every exchange fails at
// the reader, so an Internal Authenticate entry keeps its scripted answer.
// Throws std::invalid_argument for an answer to reset over 36 bytes.
std::unique_ptr<Norvane::SmartCard::CWinScard> MakeOfflineReader(const std::vector<std::uint8_t>& atr,
                                                                 std::uint32_t protocol);

// The test file areas and template texts a download of script would leave on
// the card, with the name csTestFile and the record text cardLogText. Throws
// std::runtime_error with the download's failure text for a script that a
// download would refuse.
RecordedTransaction RecordFromScript(const TextHolder& script, const std::string& csTestFile,
                                     const CommandKindLookup& isInput, const std::string& cardLogText);

// A card record text as the card layer keeps it: the lines of text without
// blanks, CR or tabs, upper case, each ending with LF; empty lines dropped.
// Throws RecordTextError naming the first line (1-based) that is not whole
// bytes of hex.
class RecordTextError : public std::invalid_argument {
public:
    RecordTextError(const std::string& what, std::size_t line) : std::invalid_argument(what), nLine(line) {}
    std::size_t nLine;
};
std::string NormaliseRecordText(const std::string& text);

}  // namespace TavroServer
