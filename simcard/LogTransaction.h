#pragma once
// What an upload reads back from the simulator card for the log, as plain
// data: the card record text, the two test file areas and what the record's
// walk and the name reply noted. The log generation can then run without a
// card, for a transaction recorded earlier and read again with today's
// definition files.
#include <string>
#include <vector>

namespace TavroServer {

// Whether a card of this version keeps its record in the newer layout (its
// Generate AC responses logged, some READ RECORD answers its own): every
// version but the 07.x9 cards.
inline bool KeepsNewerLogLayout(const std::string& version) {
    return !(version.rfind("07", 0) == 0 && version.size() > 4 && version[4] == '9');
}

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
    // The card's replies to the read of its Internal Authenticate dynamic
    // data while the areas were decoded (see clsJavaCard::IntAuthReplies);
    // none: the offline reading asks its reader, which has no card.
    std::vector<std::string> IntAuthReplies;
    bool bAppletT0 = false;  // the applet works under T=0 (name reply)
    bool bFudge8C = false;   // record rewrites of the newer layout
    bool bFudge444C = false;
};

}  // namespace TavroServer
