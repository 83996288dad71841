#pragma once
// What tavro download and cycle make sure of before the card is touched: a
// download writes the script's name and test file onto the card, and a cycle
// runs for minutes before its log is written, so a script that cannot be
// downloaded or a log file that cannot be written is refused first, with one
// line and no card work. The server object itself goes on to the card as
// before, for hosts that call it directly.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace TavroApp {

// The card keeps a test file name of 63 characters at most (D0 70 refuses a longer one).
inline constexpr std::size_t kCardNameLimit = 63;

// A refusal before any card work, with the exit status it gives.
class RefusedBeforeCardWork : public std::runtime_error {
public:
    RefusedBeforeCardWork(int exitStatus, const std::string& reason)
        : std::runtime_error(reason), exitStatus_(exitStatus) {}
    int ExitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

// The script path fits the card's test file name (63 characters), the file
// is there and readable (else exit 5, as the server's "file missing"), and
// it is a script under the key given, or plain without one (else exit 7, as
// the server's failed check). Throws RefusedBeforeCardWork. A failed check
// names the script as shown when that is given (a copy of standard input is
// named "-", as the user gave it).
void CheckScriptBeforeDownload(const std::string& path, const std::string& scriptKey, const std::string& shown = "");

// The log can be written to outFile: its folder takes a new file and outFile
// is not a folder (exit 1). Throws RefusedBeforeCardWork.
void CheckLogFileBeforeCardWork(const std::string& outFile);

}  // namespace TavroApp
