#pragma once
// The lines of `tavro tlv -` and `tavro tlv FILE`: one response a line, as hex
// with or without blanks, or the "C: <hex>" / "R: <hex>" lines of an EMV
// trace (an R: line is data followed by SW1 SW2 and answers the C: line before
// it). Blank lines, "# ..." comments and text after "    # " on a line are
// skipped; "## <name>" starts a new session of a trace.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace TavroApp {

struct TlvBatchItem {
    std::string data;      // upper-case hex, without SW1 SW2
    std::string command;   // the command APDU it answers
    std::string previous;  // the command before that one
    std::string error;     // not empty: the line is not a response, and why (the column named)
};

class TlvBatchReader {
public:
    // The command and previous command of plain hex lines (--command, --previous).
    TlvBatchReader(std::string command, std::string previous);

    // The response on one line, or nothing for a line that holds none.
    std::optional<TlvBatchItem> Read(std::string_view line);

    // The line as the header names it: without its annotation or line end.
    static std::string_view Shown(std::string_view line);

private:
    std::string m_Command, m_Previous;            // of plain lines
    std::string m_TraceCommand, m_TracePrevious;  // the trace's last two C: lines
};

}  // namespace TavroApp
