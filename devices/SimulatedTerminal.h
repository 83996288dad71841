#pragma once
// A terminal that performs a transaction against a card by sending a test
// script's expected commands in order. It follows the card's 61xx (GET
// RESPONSE) and 6Cxx (the command again with the right Le) itself, and fills
// an expected GET PROCESSING OPTIONS or GENERATE AC that carries no data from
// the PDOL or CDOL the card gave and its terminal profile.
#include <map>
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"
#include "devices/Bytes.h"

namespace TavroDevices {

// What the terminal answers for the data elements a card's DOL asks for.
// Values are hex; a tag not set here is sent as zero bytes.
struct TerminalProfile {
    std::map<std::string, std::string> values = {
        {"9F02", "000000001000"},  // amount, authorised
        {"9F03", "000000000000"},  // amount, other
        {"5F2A", "0826"},          // transaction currency code
        {"9F1A", "0826"},          // terminal country code
        {"95", "0000000000"},      // TVR
        {"9B", "0000"},            // TSI
        {"9C", "00"},              // transaction type
    };
    // Date (9A, YYMMDD) and unpredictable number (9F37): today's date and a
    // fresh random number unless set in values.

    // Sets a value by its name (amount, other, currency, country, tvr, tsi,
    // date, type, un) or by its tag in hex; throws std::invalid_argument for an
    // unknown name or a value that is not hex.
    void Set(const std::string& nameOrTag, const std::string& hex);
};

struct TerminalExchange {
    Bytes command;
    Bytes response;  // empty: no answer
};

struct TransactionResult {
    std::vector<TerminalExchange> exchanges;
    bool completed = false;
    std::string error;  // why it stopped, when not completed
};

// The expected commands of a script text: every line that begins (after
// blanks) with "* > EXPECT TERMINAL COMMAND DATA >", as bytes. Throws
// std::invalid_argument naming the line of a command that is not hex.
std::vector<Bytes> ExpectedCommands(const std::string& scriptText);

class SimulatedTerminal {
public:
    SimulatedTerminal(Norvane::SmartCard::CardDevice& card, TerminalProfile profile = TerminalProfile());
    // Powers the card, sends the commands, and stops at the first exchange
    // that gets no answer.
    TransactionResult Run(const std::vector<Bytes>& expected);

private:
    Bytes DolData(const Bytes& dol);
    Bytes Fill(const Bytes& command, int gacCount);
    void Learn(const Bytes& response);

    Norvane::SmartCard::CardDevice& card_;
    TerminalProfile profile_;
    Bytes pdol_, cdol1_, cdol2_;
};

}  // namespace TavroDevices
