#include "HostLogGenerator.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace HostLogSamples {

namespace {

// Distributions of the standard library differ between implementations; the
// engine's raw output does not, so the same seed gives the same log everywhere.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_Engine(seed) {}
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(m_Engine() % n); }
    std::string HexBytes(std::size_t n) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t b = Below(256);
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
        return out;
    }

private:
    std::mt19937 m_Engine;
};

std::string Digits(std::uint64_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0, '0') + text;
}

std::string TwoDigits(unsigned value) { return Digits(value, 2); }

std::string LengthByte(std::size_t hexDigits) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(hexDigits / 2));
    return text;
}

// Bytes as the host shows data element 55: letters and digits as themselves,
// every other byte as #hh, in groups of eight bytes.
std::string Escaped(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (i && i % 16 == 0) out.push_back(' ');
        unsigned byte = static_cast<unsigned>(std::stoul(hex.substr(i, 2), nullptr, 16));
        bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (plain) {
            out.push_back(static_cast<char>(byte));
        } else {
            out.push_back('#');
            out.append(hex, i, 2);
        }
    }
    return out;
}

std::string Spaced(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i) out.push_back(' ');
        out.append(hex, i, 2);
    }
    return out;
}

class Writer {
public:
    explicit Writer(std::ostream& out) : m_Out(out) {}
    void Line(const std::string& text) {
        m_Out << text << '\n';
        m_Bytes += text.size() + 1;
        ++m_Lines;
    }
    void Mark(const std::string& type, const std::string& name) {
        Line("<tr><td colspan=\"4\" class=\"BLK00\">" + type + " " + name + "</td></tr>");
    }
    void Outside(const std::string& text) { Line("<tr><td colspan=\"4\" class=\"BLK01\">" + text + "</td></tr>"); }
    void Row(const char* level, const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        Line(std::string("<tr class=\"") + level + "\"><td>" + a + "</td><td>" + b + "</td><td>" + c + "</td><td>" + d +
             "</td></tr>");
    }
    std::uint64_t Bytes() const { return m_Bytes; }
    std::uint64_t Lines() const { return m_Lines; }

private:
    std::ostream& m_Out;
    std::uint64_t m_Bytes = 0;
    std::uint64_t m_Lines = 0;
};

struct Tlv {
    std::string tag;
    std::string value;
    std::string name;
};

void WriteIccData(Writer& w, const std::vector<Tlv>& elements, const std::string& scriptTemplate) {
    std::string all;
    for (const Tlv& e : elements) all += e.tag + LengthByte(e.value.size()) + e.value;
    all += scriptTemplate;
    w.Row("BLK02", "055", "LLLVAR b..255", Escaped(all), "ICC System Related Data");
    for (const Tlv& e : elements) w.Row("BLK03", e.tag, "b " + std::to_string(e.value.size() / 2), e.value, e.name);
    if (!scriptTemplate.empty()) w.Row("BLK03", "71", "b var", Spaced(scriptTemplate), "Issuer Script Template 1");
}

const char* const kPans[] = {"4761739001010010", "5413330089010434", "6011000990139424", "4000000000000002",
                             "5200828282828210", "374245455400126"};
const char* const kEntryModes[] = {"051", "071", "901", "801", "052", "011"};

struct Exchange {
    std::string request;   // 0100, 0200 or 0400
    std::string tan;
    std::string pan;
    std::string amount;
    std::string when;  // MMddHHmmss
    std::string entryMode;
    std::string cryptogram;
};

std::string ResponseType(const std::string& requestType) { return requestType.substr(0, 2) + "10"; }

const char* RequestName(const std::string& type) {
    return type == "0100" ? "Authorisation Request" : type == "0200" ? "Financial Request" : "Reversal Request";
}

void WriteRequest(Writer& w, const Exchange& x, const char* note) {
    w.Mark(x.request, std::string(RequestName(x.request)) + note);
    w.Row("BLK02", "002", "LLVAR n..19", x.pan, "Primary Account Number");
    w.Row("BLK02", "003", "n 6", "000000", "Processing Code");
    w.Row("BLK02", "004", "n 12", x.amount, "Amount, Transaction");
    w.Row("BLK02", "007", "n 10", x.when, "Transmission Date and Time");
    w.Row("BLK02", "011", "n 6", x.tan, "System Trace Audit Number");
    w.Row("BLK02", "022", "n 3", x.entryMode, "POS Entry Mode");
    w.Row("BLK02", "041", "ans 8", "KTV00017", "Card Acceptor Terminal Identification");
    w.Row("BLK02", "043", "ans 40", "KESTRIX &quot;TAVRO&quot; TEST LAB      LONDON   GB", "Card Acceptor Name/Location");
    if (!x.cryptogram.empty()) {
        WriteIccData(w,
                     {{"9F26", x.cryptogram, "Application Cryptogram"},
                      {"9F27", "80", "Cryptogram Information Data"},
                      {"9F36", x.tan.substr(2), "Application Transaction Counter"},
                      {"95", "0000008000", "Terminal Verification Results"},
                      {"82", "1C00", "Application Interchange Profile"}},
                     "");
    }
}

void WriteResponse(Writer& w, Dice& dice, const Exchange& x, const std::string& tan, bool authCode, const char* note) {
    w.Mark(ResponseType(x.request), std::string(RequestName(x.request)) + " Response" + note);
    w.Row("BLK02", "007", "n 10", x.when, "Transmission Date and Time");
    w.Row("BLK02", "011", "n 6", tan, "System Trace Audit Number");
    if (authCode) w.Row("BLK02", "038", "an 6", "A" + dice.HexBytes(2) + tan.substr(5), "Authorisation Identification Response");
    w.Row("BLK02", "039", "an 2", "00", "Response Code");
    if (x.cryptogram.empty()) return;
    std::string script;
    std::string command;
    if (dice.Below(4) == 0) {
        command = "8424000008" + dice.HexBytes(8);
        std::string body = "9F1804" + dice.HexBytes(4) + "86" + LengthByte(command.size()) + command;
        script = "71" + LengthByte(body.size()) + body;
    }
    WriteIccData(w, {{"91", dice.HexBytes(8) + "3030", "Issuer Authentication Data"}}, script);
    if (!command.empty()) w.Row("BLK04", "ICC Command", "1", Spaced(command), "PIN Unblock");
}

void WriteHead(Writer& w) {
    for (const char* line : {"<HTML>", "<HEAD>", "<TITLE>Acquirer host simulator - message log</TITLE>",
                             "<STYLE TYPE=\"text/css\">", ".BLK00 { font-weight: bold; background-color: #C8D4F0 }",
                             ".BLK01 { color: #707070; font-style: italic }", "</STYLE>", "</HEAD>", "<BODY>",
                             "<H2>Message log, generated</H2>", "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"}) {
        w.Line(line);
    }
}

struct PairState {
    bool completed = false;
    bool authCode = false;
    Exchange exchange;
};

}  // namespace

GeneratedLog WriteHostLog(std::ostream& out, std::uint64_t targetBytes, std::uint32_t seed) {
    Dice dice(seed);
    Writer w(out);
    GeneratedLog log;
    WriteHead(w);

    std::unordered_map<std::string, PairState> stored;
    std::vector<std::string> storedOrder;
    std::uint64_t nextTan = 1;
    std::uint64_t nextOrphanTan = 999999;  // orphans count down, requests up: they never meet
    std::uint64_t second = 0;

    auto complete = [&](const std::string& tan, bool authCode) {
        PairState& pair = stored[tan];
        if (!pair.completed) ++log.completedPairs;
        pair.completed = true;
        pair.authCode = authCode;
    };

    while (log.transactions == 0 || w.Bytes() < targetBytes) {
        if (nextTan + 2 >= nextOrphanTan) break;
        ++log.transactions;
        second += 1 + dice.Below(40);
        const std::string when = TwoDigits(1 + static_cast<unsigned>(second / 2592000 % 12)) +
                                 TwoDigits(1 + static_cast<unsigned>(second / 86400 % 28)) +
                                 TwoDigits(static_cast<unsigned>(second / 3600 % 24)) +
                                 TwoDigits(static_cast<unsigned>(second / 60 % 60)) + TwoDigits(static_cast<unsigned>(second % 60));
        const std::uint32_t kind = dice.Below(100);

        if (kind >= 95 && !storedOrder.empty()) {
            // A late request for a pair the host already holds: its response replaces the stored one's.
            const std::string tan = storedOrder[dice.Below(static_cast<std::uint32_t>(storedOrder.size()))];
            Exchange x = stored[tan].exchange;
            w.Outside(when + " Terminal retries " + tan);
            WriteRequest(w, x, " (late)");
            bool authCode = dice.Below(2) == 0;
            WriteResponse(w, dice, x, tan, authCode, "");
            complete(tan, authCode);
            continue;
        }

        Exchange x;
        x.request = kind % 3 == 0 ? "0100" : kind % 3 == 1 ? "0200" : "0400";
        x.tan = Digits(nextTan++, 6);
        x.pan = kPans[dice.Below(6)];
        x.amount = Digits(100 * (1 + dice.Below(5000)), 12);
        x.when = when;
        x.entryMode = kEntryModes[dice.Below(6)];
        if (x.entryMode[0] == '0' && x.entryMode[1] != '1') x.cryptogram = dice.HexBytes(8);
        stored[x.tan].exchange = x;
        storedOrder.push_back(x.tan);
        ++log.storedPairs;

        if (kind < 70) {
            WriteRequest(w, x, "");
            bool authCode = dice.Below(10) != 0;
            WriteResponse(w, dice, x, x.tan, authCode, "");
            complete(x.tan, authCode);
        } else if (kind < 80) {
            // The host logs both copies when the terminal sends again, and answers twice.
            WriteRequest(w, x, "");
            w.Outside(when + " No answer within 5 s, terminal sends again");
            WriteRequest(w, x, " (repeat)");
            WriteResponse(w, dice, x, x.tan, true, "");
            WriteResponse(w, dice, x, x.tan, false, " (repeat)");
            complete(x.tan, true);
        } else if (kind < 88) {
            WriteRequest(w, x, "");
            w.Outside(when + " Issuer timeout, no response sent");
        } else {
            // An answer to an exchange the log does not hold, then a normal exchange.
            WriteRequest(w, x, "");
            bool authCode = dice.Below(2) == 0;
            WriteResponse(w, dice, x, x.tan, authCode, "");
            complete(x.tan, authCode);
            WriteResponse(w, dice, x, Digits(nextOrphanTan--, 6), true, " (orphan)");
        }
    }
    w.Line("</table>");
    w.Line("</BODY>");
    w.Line("</HTML>");
    for (const auto& [tan, pair] : stored) {
        if (pair.completed && !pair.authCode) ++log.withoutAuthCode;
    }
    log.bytes = w.Bytes();
    log.lines = w.Lines();
    return log;
}

GeneratedLog WriteHostLogFile(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write host log '" + path + "'");
    GeneratedLog log = WriteHostLog(out, targetBytes, seed);
    out.close();
    if (!out) throw std::runtime_error("cannot write host log '" + path + "'");
    return log;
}

}  // namespace HostLogSamples
