#include "devices/SimulatedHostLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/PrivateFile.h"
#include "devices/Tlv.h"

namespace TavroDevices {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHead =
    "<HTML>\n<HEAD>\n<TITLE>Simulated acquirer host - message log</TITLE>\n</HEAD>\n<BODY>\n"
    "<H2>Message log of the simulated terminal's host</H2>\n"
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
constexpr const char* kTail = "</table>\n</BODY>\n</HTML>\n";

bool IsGenerateAc(const Bytes& command) {
    return command.size() >= 5 && (command[0] & 0xF0) == 0x80 && command[1] == 0xAE;
}

// The data of a command with Lc, or nothing.
Bytes CommandData(const Bytes& command) {
    if (command.size() < 5) return {};
    return Slice(command, 5, std::min<std::size_t>(command[4], command.size() - 5));
}

// The answer without its status word.
Bytes AnswerData(const Bytes& response) {
    return response.size() >= 2 ? Slice(response, 0, response.size() - 2) : Bytes();
}

std::string Hex(const std::optional<Bytes>& value) { return value ? ToHex(*value) : std::string(); }

// What the terminal sent for each tag of a DOL, out of the command's data.
std::optional<Bytes> DolValue(const Bytes& dol, const Bytes& data, const Bytes& tag) {
    std::size_t at = 0;
    for (const auto& [t, length] : ParseDol(dol)) {
        if (at + length > data.size()) return std::nullopt;
        if (t == tag) return Slice(data, at, length);
        at += length;
    }
    return std::nullopt;
}

void ReadGenerateAcAnswer(const Bytes& answer, Authorisation& a) {
    if (auto format1 = FindTlv(answer, {0x80}); format1 && format1->size() >= 11) {
        a.cid = ToHex(Slice(*format1, 0, 1));
        a.atc = ToHex(Slice(*format1, 1, 2));
        a.cryptogram = ToHex(Slice(*format1, 3, 8));
        a.iad = ToHex(SliceFrom(*format1, 11));
        return;
    }
    a.cid = Hex(FindTlv(answer, {0x9F, 0x27}));
    a.atc = Hex(FindTlv(answer, {0x9F, 0x36}));
    a.cryptogram = Hex(FindTlv(answer, {0x9F, 0x26}));
    a.iad = Hex(FindTlv(answer, {0x9F, 0x10}));
}

// Data element 55 as hosts show it: letters and digits as themselves, any
// other byte as #hh, a space after every eight bytes for reading.
std::string Element55Text(const Bytes& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 8 == 0) text += ' ';
        const uint8_t b = bytes[i];
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) text += static_cast<char>(b);
        else text += "#" + ToHex(&b, 1);
    }
    return text;
}

std::string Row(const std::string& block, const std::string& number, const std::string& format,
                const std::string& value, const std::string& name) {
    return "<tr class=\"" + block + "\"><td>" + number + "</td><td>" + format + "</td><td>" + value + "</td><td>" +
           name + "</td></tr>\n";
}

struct IccElement {
    Bytes tag;
    std::string Authorisation::*field;
    const char* name;
};

const IccElement kIccElements[] = {
    {{0x9F, 0x26}, &Authorisation::cryptogram, "Application Cryptogram"},
    {{0x9F, 0x27}, &Authorisation::cid, "Cryptogram Information Data"},
    {{0x9F, 0x10}, &Authorisation::iad, "Issuer Application Data"},
    {{0x9F, 0x37}, &Authorisation::unpredictable, "Unpredictable Number"},
    {{0x9F, 0x36}, &Authorisation::atc, "Application Transaction Counter"},
    {{0x95}, &Authorisation::tvr, "Terminal Verification Results"},
    {{0x9A}, &Authorisation::date, "Transaction Date"},
    {{0x9C}, &Authorisation::type, "Transaction Type"},
    {{0x5F, 0x2A}, &Authorisation::currency, "Transaction Currency Code"},
    {{0x82}, &Authorisation::aip, "Application Interchange Profile"},
};

std::string IccRows(const Authorisation& a) {
    Bytes element55;
    std::string rows;
    for (const IccElement& e : kIccElements) {
        const std::string& hex = a.*(e.field);
        if (hex.empty()) continue;
        const Bytes value = FromHex(hex);
        element55.insert(element55.end(), e.tag.begin(), e.tag.end());
        element55.push_back(static_cast<uint8_t>(value.size()));
        element55.insert(element55.end(), value.begin(), value.end());
        rows += Row("BLK03", ToHex(e.tag), "b " + std::to_string(value.size()), hex, e.name);
    }
    return Row("BLK02", "055", "LLLVAR b..255", Element55Text(element55), "ICC System Related Data") + rows;
}

std::string MonthToSecond(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%m%d%H%M%S", &tm);
    return text;
}

std::string Digits(int n, int width) {
    std::string text = std::to_string(n);
    return text.size() >= static_cast<std::size_t>(width) ? text.substr(text.size() - width)
                                                          : std::string(width - text.size(), '0') + text;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountRequests(const std::string& page) {
    int n = 0;
    for (std::size_t at = page.find("class=\"BLK00\">0100 "); at != std::string::npos;
         at = page.find("class=\"BLK00\">0100 ", at + 1))
        ++n;
    return n;
}

// Holds an exclusive lock on a file beside the host log while it lives.
class HostLogLock {
public:
    explicit HostLogLock(const fs::path& hostLog) {
        const fs::path lock = fs::path(hostLog) += ".lock";
        m_Fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_Fd < 0 || ::flock(m_Fd, LOCK_EX) != 0)
            throw std::runtime_error("the host log " + hostLog.string() + " cannot be locked");
    }
    ~HostLogLock() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    HostLogLock(const HostLogLock&) = delete;
    HostLogLock& operator=(const HostLogLock&) = delete;

private:
    int m_Fd = -1;
};

// Through the one writer of the data root's files: a new temporary file (never
// one planted there, nor through a link), then a rename; temporaries of a
// killed run are removed first.
void ReplaceWhole(const fs::path& file, const std::string& text) {
    try {
        Tavro::WriteOwnerOnlyFile(file, text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the host log ") + e.what());
    }
}

}  // namespace

std::optional<Authorisation> OnlineAuthorisation(const TransactionResult& transaction) {
    Authorisation a;
    Bytes cdol1;
    // A GET RESPONSE (or the repeat of a 6Cxx) brings the answer of the command before it.
    Bytes command;
    for (const TerminalExchange& e : transaction.exchanges) {
        const bool followUp = e.command.size() >= 2 && e.command[0] == 0x00 && e.command[1] == 0xC0;
        if (!followUp) command = e.command;
        const Bytes answer = AnswerData(e.response);
        if (answer.empty()) continue;
        if (auto pan = FindTlv(answer, {0x5A}); pan && a.pan.empty()) a.pan = ToHex(*pan);
        if (auto dol = FindTlv(answer, {0x8C}); dol && cdol1.empty()) cdol1 = *dol;
        if (auto aip = FindTlv(answer, {0x82}); aip && a.aip.empty()) a.aip = ToHex(*aip);
        if (auto gpo = FindTlv(answer, {0x80}); gpo && a.aip.empty() && command.size() > 1 && command[1] == 0xA8)
            a.aip = ToHex(Slice(*gpo, 0, std::min<std::size_t>(2, gpo->size())));
        if (!IsGenerateAc(command)) continue;
        ReadGenerateAcAnswer(answer, a);
        // Only an ARQC takes the transaction online.
        if (a.cryptogram.empty() || a.cid.empty() || (FromHex(a.cid)[0] & 0xC0) != 0x80) return std::nullopt;
        const Bytes data = CommandData(command);
        a.amount = Hex(DolValue(cdol1, data, {0x9F, 0x02}));
        a.tvr = Hex(DolValue(cdol1, data, {0x95}));
        a.unpredictable = Hex(DolValue(cdol1, data, {0x9F, 0x37}));
        a.date = Hex(DolValue(cdol1, data, {0x9A}));
        a.type = Hex(DolValue(cdol1, data, {0x9C}));
        a.currency = Hex(DolValue(cdol1, data, {0x5F, 0x2A}));
        // A PAN is digits padded with F.
        while (!a.pan.empty() && a.pan.back() == 'F') a.pan.pop_back();
        return a;
    }
    return std::nullopt;
}

std::string AuthorisationRows(const Authorisation& a, int traceNumber, std::chrono::system_clock::time_point when) {
    const std::string trace = Digits(traceNumber, 6);
    std::string rows = "<tr><td colspan=\"4\" class=\"BLK00\">0100 Authorisation Request</td></tr>\n";
    if (!a.pan.empty()) rows += Row("BLK02", "002", "LLVAR n..19", a.pan, "Primary Account Number");
    rows += Row("BLK02", "003", "n 6", "000000", "Processing Code");
    rows += Row("BLK02", "004", "n 12", a.amount.empty() ? "000000000000" : a.amount, "Amount, Transaction");
    rows += Row("BLK02", "007", "n 10", MonthToSecond(when), "Transmission Date and Time");
    rows += Row("BLK02", "011", "n 6", trace, "System Trace Audit Number");
    rows += Row("BLK02", "022", "n 3", "051", "POS Entry Mode");
    rows += Row("BLK02", "041", "ans 8", "KTVSIM01", "Card Acceptor Terminal Identification");
    rows += IccRows(a);
    rows += "<tr><td colspan=\"4\" class=\"BLK00\">0110 Authorisation Request Response</td></tr>\n";
    rows += Row("BLK02", "007", "n 10", MonthToSecond(when + std::chrono::seconds(1)), "Transmission Date and Time");
    rows += Row("BLK02", "011", "n 6", trace, "System Trace Audit Number");
    rows += Row("BLK02", "038", "an 6", "S" + Digits(traceNumber, 5), "Authorisation Identification Response");
    rows += Row("BLK02", "039", "an 2", "00", "Response Code");
    return rows;
}

void AppendToHostLog(const fs::path& hostLog, const Authorisation& a) {
    HostLogLock lock(hostLog);
    std::string page = ReadWhole(hostLog);
    const std::size_t end = page.rfind("</table>");
    if (page.empty() || end == std::string::npos) page = kHead;
    else page.resize(end);
    page += AuthorisationRows(a, CountRequests(page) + 1, std::chrono::system_clock::now());
    page += kTail;
    ReplaceWhole(hostLog, page);
}

fs::path HostLogPath(const fs::path& dataRoot) { return dataRoot / "HostLog.html"; }

}  // namespace TavroDevices
