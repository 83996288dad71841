#pragma once
// The log as data, beside its text: the parts of the header and one block per
// line of the card's record, each noted where the log writes it, so that a
// reader of the log as data (tavro interpret --json) sees the same exchange
// and the same interpretation as the text, with nothing decoded twice.
#include <cstddef>
#include <string>
#include <vector>

namespace TavroServer {

// One terminal command of the record and what the log says of it.
struct LogBlock {
    std::size_t recordLine = 0;  // from 1, as the record text counts its lines
    std::string command;         // hex, as recorded
    std::string name;            // the command's name, as the block is headed
    // The card's answers as the block shows them, in hex: one as a rule, none
    // when the test file held no answer.
    std::vector<std::string> responses;
    bool interpreted = false;  // the block has a response data interpretation
    std::string statusWord;    // of the interpreted answer (hex)
    std::string statusText;    // its meaning from SW1SW2.def
    std::string data;          // the data interpreted (hex, no status word)
    std::string analysis;      // the TLV interpretation text of data, or empty
    std::string deciphered;    // a VERIFY's deciphered PIN block (hex), or empty
    // What the log says is wrong in the block, each without "** ERROR ** " or
    // "* " (a command that cannot be parsed, one not in the test file, a
    // VERIFY that could not be deciphered), in the log's order.
    std::vector<std::string> errors;
    std::string text;  // the block as the log prints it
};

// What heads the log.
struct LogHeading {
    std::string appName, scriptName, version;
    std::string outcomeAnalysis;  // the TVR and TSI analysis text
    std::string generateAcSummary, pdolSummary;
    std::string atr;  // hex
};

struct LogBlocks {
    LogHeading heading;
    std::vector<LogBlock> blocks;
};

}  // namespace TavroServer
