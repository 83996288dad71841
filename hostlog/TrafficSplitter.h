#pragma once
// The host log splitter. An acquirer host keeps a log of the ISO 8583 messages
// a terminal exchanged with it, saved as an HTML page in which each message is
// a block of table rows, one row a data element. The splitter reads such a
// page, pairs each request (0100, 0200, 0400) with the response (0110, 0210,
// 0410) that carries the same System Trace Audit Number, and keeps the pairs
// for lookups by cryptogram, trace number or other criteria.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hostlog/HostPairsList.h"
#include "hostlog/frmPleaseWait.h"

namespace KestrixTavroTIP {

// A host log file that cannot be read; the text names the file and the reason.
class HostLogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrafficSplitter {
public:
    // Reads the host log as 8-bit text and keeps its lines. The please-wait
    // window of the scan is MakeDefaultPleaseWaitView(). Throws
    // HostLogFileError when the file cannot be read.
    explicit TrafficSplitter(const std::string& HostLog);
    // The same with the view that shows the please-wait window.
    TrafficSplitter(const std::string& HostLog, std::shared_ptr<PleaseWaitView> view);

    // Scans the lines and adds the pairs found to FullHostLogPairs, showing the
    // please-wait window meanwhile. Requests stay where they were stored; a pair
    // completed by its response moves to the end.
    void SplitFullLogIntoPairs();

    // The first pair with this application cryptogram (hex as in the log), or a new empty pair.
    std::shared_ptr<HostPair> GetHostPair(const std::string& AC) const;

    // The host log file's path, as given.
    const std::string& HostLog() const { return m_HostLog; }
    // The number of lines read from the file.
    std::size_t LineCount() const { return m_LogLines.size(); }

    HostPairsList FullHostLogPairs;

private:
    struct LineSpan {
        std::size_t begin;
        std::size_t length;
    };
    std::string_view Line(std::size_t i) const {
        return std::string_view(m_Text).substr(m_LogLines[i].begin, m_LogLines[i].length);
    }

    std::string m_HostLog;
    std::string m_Text;                // the whole file
    std::vector<LineSpan> m_LogLines;  // its lines, without line ends
    std::shared_ptr<PleaseWaitView> m_View;
};

}  // namespace KestrixTavroTIP
