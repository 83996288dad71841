#pragma once
// The host log splitter. An acquirer host keeps a log of the ISO 8583 messages
// a terminal exchanged with it, saved as an HTML page in which each message is
// a block of table rows, one row a data element. The splitter reads such a
// page, pairs each request (0100, 0200, 0400) with the response (0110, 0210,
// 0410) that carries the same System Trace Audit Number, and keeps the pairs
// for lookups by cryptogram, trace number or other criteria.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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

struct PreparedLine;  // the lines as the scan takes them (PreparedLines.h)
struct PreparedBlock;

class TrafficSplitter {
public:
    // Reads the host log as 8-bit text and counts its lines. The please-wait
    // window of the scan is MakeDefaultPleaseWaitView(). Throws
    // HostLogFileError when the file cannot be read.
    //
    // A regular file stays open while the splitter lives and the scan reads
    // it again, a block at a time, up to the bytes read here; other input (a
    // pipe) is kept in memory.
    explicit TrafficSplitter(const std::string& HostLog);
    // The same with the view that shows the please-wait window.
    TrafficSplitter(const std::string& HostLog, std::shared_ptr<PleaseWaitView> view);

    // Scans the lines and adds the pairs found to FullHostLogPairs, showing the
    // please-wait window meanwhile. Requests stay where they were stored; a pair
    // completed by its response moves to the end. Throws HostLogFileError when
    // the file can no longer be read or has become shorter.
    void SplitFullLogIntoPairs();

    // The first pair with this application cryptogram (hex as in the log), or a new empty pair.
    std::shared_ptr<HostPair> GetHostPair(const std::string& AC) const;

    // The host log file's path, as given.
    const std::string& HostLog() const { return m_HostLog; }
    // The number of lines read from the file.
    std::size_t LineCount() const { return m_LineCount; }

    HostPairsList FullHostLogPairs;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // The scan in parts on threads of their own, when the window shows
    // nothing; false when the log cannot be read in parts here.
    bool ScanInParts();
    // Calls take for each line of the log, in order, with the block that holds it.
    void ForEachLogLine(const std::function<void(const PreparedLine&, const PreparedBlock&)>& take);

    std::string m_HostLog;
    std::unique_ptr<std::FILE, FileCloser> m_File;  // a regular file, read again by the scan
    std::uintmax_t m_Bytes = 0;                     // its bytes, as read first
    std::string m_Text;                             // other input, whole
    std::size_t m_LineCount = 0;
    std::shared_ptr<PleaseWaitView> m_View;
};

}  // namespace KestrixTavroTIP
