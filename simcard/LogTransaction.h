#pragma once
// What an upload reads back from the simulator card for the log, as plain
// data: the card record text, the two test file areas and what the record's
// walk and the name reply noted. The log generation can then run without a
// card, for a transaction recorded earlier and read again with today's
// definition files.
#include <string>
#include <vector>

namespace TavroServer {

struct RecordedTransaction {
    std::string csTestFile;  // the name the card keeps
    std::string csVersion;   // "07.05" and the like
    bool bNewLogging = false;
    std::string CardLogFile;          // one hex command a line, each ending with LF
    std::string csInputTestFileData;  // the input area as hex, index first
    std::string csOutputTestFileData;
    std::string TVRTemplate;  // the template lines the card keeps ("NONE" when refused)
    std::string TSITemplate;
    // The Generate AC responses the card logged in the newer layout, in the
    // shape of the test file's second responses (C0, data, SW1 SW2), or a bare
    // status word.
    std::vector<std::string> GACResponses;
    bool bAppletT0 = false;   // the applet works under T=0 (name reply)
    bool bFudge8C = false;    // record rewrites of the newer layout
    bool bFudge444C = false;
};

}  // namespace TavroServer
