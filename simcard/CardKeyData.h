#pragma once
// The card's key data as a script gives it in its comment lines: the unique DEA
// key with the AIP, ATC and card verification results that go into the card's
// application cryptograms, and the ICC RSA key pair for its dynamic signatures.
// The values come from the script alone; the tool holds no key of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simcard/TextHolder.h"

namespace TavroServer {

struct CardDESValues {
    std::string csKey = std::string(32, '0');  // unique DEA key, 16 bytes
    std::string csAIP = "0000";
    std::string csATC = "0000";
    std::string csCVR = "00000000";
    std::string csCVR2 = "00000000";
    bool bCVR2Given = false;
};

// The last line of each kind wins; lines are tested untrimmed at their start.
CardDESValues ReadCardDESValues(const TextHolder& script);

// Checks in the order key, AIP, ATC, CVR, CVR2 and returns the text of the first
// bad value, or empty. A 10-digit CVR or CVR2 loses its first byte here.
std::string CheckCardDESValues(CardDESValues& values);

// The DES data command: "D036000028" (current generation) or "D066000028",
// key, AIP, ATC, CVR, the Generate AC offset record, the CVR2 when one was given
// (Lc 2C), then Le 00.
std::string DESDataCommand(const CardDESValues& values, const std::string& csGenACDataOffset, bool bNewJavaCard);

struct CardKeyLine {
    bool bPublic = false;
    std::string csKey;            // the line from its 19th character on, padded with F to 128 digits
    std::size_t nScriptLine = 0;  // 1-based
    // Why the line cannot be sent (no key, not hex digit pairs), naming the line
    // but never the key; empty when it can.
    std::string csProblem;
};

// Public and private key lines in script order, as often as they occur.
std::vector<CardKeyLine> ReadCardKeyLines(const TextHolder& script);

// Current generation: "FC00020040" (public) or "FC00010040" (private) + key +
// "00"; Lc stays 40 for the versions 06 and 07.01 to 07.03, whatever the key's
// length, else it is the key's byte count. Older generation: "F0D6000A40" or
// "F0D6004D40" + key + "00". Throws std::length_error naming the line (never
// the key) for a key over 255 bytes where Lc must give its length.
std::string KeyCommand(const CardKeyLine& key, const std::string& csVersion, bool bNewJavaCard);

// The failure text of the first key line that cannot be sent (its command's
// first ten characters, " Sending csPublicKey" or " Sending csPrivateKey", and
// why), or empty when all can.
std::string KeyLinesProblem(const std::vector<CardKeyLine>& keys, const std::string& csVersion, bool bNewJavaCard);

// "D038000007" or "D068000007" + the record (14 zero digits when empty) + "00".
std::string IntAuthOffsetCommand(const std::string& csIntAuthDataOffset, bool bNewJavaCard);

}  // namespace TavroServer
