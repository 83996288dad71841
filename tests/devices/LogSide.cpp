#include "LogSide.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "SupportDownload.h"

namespace DevicesTest {

namespace {

std::string Data(const std::string& reply) {
    if (reply.size() < 4 || reply.substr(reply.size() - 4) != "9000")
        throw std::runtime_error("card refused a read: " + reply);
    return reply.substr(0, reply.size() - 4);
}
int Byte(const std::string& hex, std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); }
std::string Bytes(const std::string& hex, std::size_t from, std::size_t count) {
    if (2 * from >= hex.size()) return "";
    return hex.substr(2 * from, 2 * count);
}
bool Begins(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
std::string Hex2(int v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}

// A hex text read from the card, with its Le made right under T=0.
std::string Read(Norvane::SmartCard::CardDevice& card, const std::string& command) {
    std::string reply = Send(card, command);
    if (reply.size() == 4 && Begins(reply, "6C")) reply = Send(card, command.substr(0, 8) + reply.substr(2));
    return Data(reply);
}

std::vector<Entry> Decode(const std::string& area, bool output, Norvane::SmartCard::CardDevice& card) {
    std::vector<Entry> out;
    std::size_t pos = 0;
    while (pos + 3 <= 128) {
        std::string three = Bytes(area, pos, 3);
        if (three == "070707" || three == "FFFFFF") break;
        Entry e;
        std::size_t offset;
        if (output) {
            e.command = Bytes(area, pos, 5);
            offset = Byte(area, pos + 5) * 256 + Byte(area, pos + 6);
            pos += 7;
        } else {
            int n = Byte(area, pos);
            e.command = Bytes(area, pos + 1, n);
            offset = Byte(area, pos + 1 + n) * 256 + Byte(area, pos + 2 + n);
            pos += n + 3;
        }
        int len = Byte(area, offset);
        e.first = Bytes(area, offset + 1, len);
        if (Begins(e.first, "61") || Begins(e.first, "6C")) {
            int sw2 = Byte(e.first, 1);
            std::size_t at = offset + 1 + len;
            int len2 = sw2 >= 0xFC ? sw2 + 3 : Byte(area, at);
            e.second = Bytes(area, at + 1, len2);
        }
        if (Begins(e.command, "0088") && !e.second.empty() && e.first != "6102") {
            std::string r = Send(card, "D022000000");
            if (r.size() == 4 && Begins(r, "6C")) r = Send(card, "D0220000" + r.substr(2));
            if (r.size() > 8 && r.substr(r.size() - 4) == "9000") {
                int p = Byte(r, 0) * 256 + Byte(r, 1);
                int a = Byte(e.second, 1) == 0x80 ? 2 : 0;
                int b = Byte(e.second, 2) > 0x7F ? 2 : 0;
                std::size_t cut = static_cast<std::size_t>(2 * p - 200 + a + b);
                e.second = e.second.substr(0, cut) + r.substr(4);
            }
        }
        out.push_back(e);
    }
    return out;
}

std::string ReadAreaForUpload(Norvane::SmartCard::CardDevice& card, bool output) {
    std::string command = output ? "D030000080" : "D020000080";
    std::string area = Read(card, command);
    std::size_t pos = 0, entries = 0;
    std::string stop = output ? "FFFFFFFFFF" : "0707070707";
    while (Bytes(area, pos, 5) != stop && pos < 123) {
        pos += output ? 7 : Byte(area, pos) + 3;
        ++entries;
    }
    if (entries) {
        std::size_t o = Byte(area, pos - 2) * 256 + Byte(area, pos - 1);
        std::size_t more = (o - 128) / 128 + 3;
        for (std::size_t b = 1; b <= more; ++b)
            area += Read(card, command.substr(0, 6) + Hex2(static_cast<int>(b)) + "80");
    }
    return area;
}

bool IsInputCommand(const std::string& c) {
    for (const char* ins : {"A4", "A8", "AE", "88", "20", "82", "2A", "24"})
        if (c.substr(2, 2) == ins) return true;
    return false;
}

}  // namespace

UploadView Upload(Norvane::SmartCard::CardDevice& card, bool t1, bool vetra) {
    UploadView v;
    v.t1 = t1;
    std::string version = Read(card, "D050000004");
    std::string text = {version[1], version[3], '.', version[5], version[7]};
    v.newLogging = !(Begins(text, "07") && text[4] == '9');
    std::string name = Read(card, "D040000040");
    int code = Byte(name, 63);
    v.appletT0 = Byte(name, 62) == 0x99;
    bool cdda = text == "00.02" || text == "00.03" || text == "00.04";
    if (!v.newLogging && (code == 5 || code == 9 || code == 10 || code == 11)) cdda = true;
    bool logIsc = code == 11, no2Short = code == 8;
    std::size_t secondAt = (Begins(text, "05") || Begins(text, "06") || text == "07.01" || text == "07.02") ? 107 : 147;

    std::string lengths = Read(card, vetra ? "D056000006" : "D012000006");
    std::size_t L = Byte(lengths, 0) * 256 + Byte(lengths, 1), G = Byte(lengths, 2) * 256 + Byte(lengths, 3),
                P = Byte(lengths, 4) * 256 + Byte(lengths, 5);
    if (L == 0) throw std::runtime_error("No Card Log available");
    std::string record;
    for (std::size_t b = 0; b <= L / 128; ++b)
        record += Read(card, std::string(vetra ? "D05800" : "D01000") + Hex2(static_cast<int>(b)) + "80");
    auto gacRecord = [&] { return Read(card, "D016000000"); };
    auto buffer = [&] { return Read(card, "D0240000A4"); };

    std::size_t pos = 0;
    std::string previous;
    bool ran54 = false, ran58 = false, read8C = false, read444C = false;
    while (pos < L) {
        if (!v.newLogging && pos == P && pos != 0) v.lines.push_back(Bytes(gacRecord(), 0, G));
        std::size_t n = Byte(record, pos++);
        if (n == 0) n = 254;
        if (2 * pos >= record.size()) break;
        std::string e = Bytes(record, pos, n);
        if (Begins(e, "0088") && e.size() == 10) e += Read(card, "D018000000");
        if (cdda && Begins(e, "0082")) {
            ran54 = true;
            std::string r = gacRecord();
            if (G >= 5) {
                std::string line = Bytes(r, 0, 5) + (Begins(r, "80AE00") ? Bytes(r, 5, G - 5) : "");
                v.lines.push_back(line + Bytes(buffer(), 16, Byte(r, 4)));
            }
        }
        if (v.newLogging && Begins(previous, "80AE")) {
            bool full = Begins(e, "7781FB");
            v.gacResponses.push_back((e.size() == 4 ? "" : "C0") + e + (full ? "9000" : ""));
            pos += n + (full ? 2 : 0);
            previous = e;
            continue;
        }
        if (v.newLogging && Begins(e, "00B2") && e.size() >= 10) {
            std::string p2 = e.substr(6, 2), p3 = e.substr(8, 2);
            if (p2 == "8C" && p3 == "00") read8C = true;
            if (p2 == "8C" && p3 == "07" && !read8C) e.replace(8, 2, "00");
            if ((p2 == "44" || p2 == "4C") && p3 == "00") read444C = true;
            if ((p2 == "44" || p2 == "4C") && p3 == "FE" && !read444C) e.replace(8, 2, "00");
        }
        v.lines.push_back(e);
        pos += n;
        previous = e;
        if (Begins(e, "0082") && !logIsc) {
            ran58 = true;
            std::string r = gacRecord();
            if (cdda && G == 10) v.lines.push_back(Bytes(r, 5, 5) + Bytes(buffer(), secondAt, Byte(r, 9)));
            else if (cdda && G > 10) v.lines.push_back(Bytes(r, 5, G - 5));
        }
    }
    if (!ran58) {
        if (!ran54) {
            std::string r = gacRecord();
            if (cdda && G >= 5) {
                std::string line = Bytes(r, 0, 5) + (Begins(r, "80AE00") ? Bytes(r, 5, G - 5) : "");
                v.lines.push_back(line + Bytes(buffer(), 16, Byte(r, 4)));
            }
        }
        std::string r = gacRecord();
        if (cdda && G >= 10 && !Begins(r, "80AE00")) {
            std::string line = Bytes(r, 5, 5);
            bool complete = Begins(line, "80AE00") || no2Short;
            if (Begins(line, "80AE00")) line += Bytes(r, 10, G - 10);
            if (!complete && G > 10) line += Bytes(r, 10, G - 10);
            else if (!complete) line += Bytes(buffer(), secondAt, Byte(r, 9));
            v.lines.push_back(line);
        }
    }
    if (pos == P) v.lines.push_back(Bytes(gacRecord(), 0, G));

    std::string inputArea = ReadAreaForUpload(card, false);
    v.pseConfigured = inputArea.find("00A404000E") != std::string::npos;
    v.input = Decode(inputArea, false, card);
    v.output = Decode(ReadAreaForUpload(card, true), true, card);
    return v;
}

std::vector<std::optional<std::string>> LogAnswers(UploadView& v) {
    std::vector<std::optional<std::string>> out;
    bool noPse = true, postGpo = false;
    std::size_t gacResponse = 0;
    for (std::size_t i = 0; i < v.lines.size(); ++i) {
        const std::string& c = v.lines[i];
        if (c[0] == '8' && c.substr(2, 2) == "A8") postGpo = true;
        if (Begins(c, "80AE") && v.newLogging && !v.gacResponses.empty()) {
            std::string r = gacResponse < v.gacResponses.size() ? v.gacResponses[gacResponse] : "";
            ++gacResponse;
            if (r.size() >= 4 && r.substr(r.size() - 4) == "CCCC") r.replace(r.size() - 4, 4, "9000");
            out.push_back(r);
            continue;
        }
        if (v.newLogging && Begins(c, "00B2") && c.size() >= 10) {
            int p1 = Byte(c, 2), p2 = Byte(c, 3);
            if (p2 == 0x8C || ((p2 & 0xF7) == 0x44 && (p1 < 1 || p1 > 4))) {
                out.push_back(std::nullopt);
                continue;
            }
        }
        std::optional<std::size_t> found;
        if (IsInputCommand(c)) {
            bool gpo = Begins(c, "80A8"), passed = false;
            for (std::size_t k = 0; k < v.input.size() && !found; ++k) {
                const Entry& e = v.input[k];
                if (!Begins(c, e.command)) continue;
                if (gpo && e.command.size() > 10 && c.size() > 16 && std::stoi(c.substr(16, 1), nullptr, 16) < 8 &&
                    !passed) {
                    passed = true;
                    continue;
                }
                found = k;
                if (c.substr(2, 2) == "A4" && c.substr(8, 2) == "0E") noPse = false;
            }
            if (!found && (Begins(c, "80AE") || Begins(c, "0088")))
                for (std::size_t k = 0; k + 1 < v.input.size() && !found; ++k)
                    if (v.input[k].command.substr(0, 4) == c.substr(0, 4)) found = k;
            if (!found) {
                out.push_back(Begins(c, "00A4") ? "6A82" : "6D00");
                continue;
            }
            Entry& e = v.input[*found];
            out.push_back(Begins(e.first, "61") ? e.second : e.first);
            if (gpo) e.command = "GPO used";
            if (Begins(c, "0020") && Begins(e.first, "63C")) e.command = "Verify used";
        } else {
            std::size_t count = v.output.size(), start = noPse && v.pseConfigured ? 1 : 0;
            for (std::size_t step = 0; start < count && step < count && !found; ++step) {
                std::size_t k = (start + step) % count;
                if (v.output[k].command.substr(0, 8) == c.substr(0, 8)) found = k;
            }
            if (!found) {
                out.push_back("6D00");
                continue;
            }
            Entry& e = v.output[*found];
            bool full = c.substr(8, 2) != "00" || (v.t1 && !v.appletT0);
            if (!postGpo && (full || e.second.empty())) e.command = "Used in PSE";
            out.push_back(Begins(e.first, "6C") && full ? e.second : e.first);
        }
    }
    return out;
}

void ExpectLogShowsWhatTheTerminalReceived(TavroDevices::SimulatorCard& card,
                                           const TavroDevices::TransactionResult& r) {
    using TavroDevices::ToHex;
    const TavroDevices::CardState state = card.State();
    card.MoveTo(TavroDevices::CardPlace::Reader);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& x : r.exchanges) {
        if (x.command[0] == 0x00 && x.command[1] == 0xC0) sent.back().second = "C0" + ToHex(x.response);
        else sent.emplace_back(ToHex(x.command), ToHex(x.response));
    }
    UploadView view = Upload(card.ReaderSide(), state.variant.protocol == TavroDevices::Protocol::T1,
                             state.variant.edition == TavroDevices::Edition::Vetra);
    auto shown = LogAnswers(view);
    ASSERT_EQ(view.lines.size(), sent.size());
    const bool gacLogged = view.newLogging && !view.gacResponses.empty();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(view.lines[i], sent[i].first) << "line " << i;
        if (!shown[i]) continue;
        if (sent[i].first.rfind("80AE", 0) == 0 && !gacLogged) {
            // The log shows the scripted response; only the card's own values differ.
            EXPECT_EQ(shown[i]->size(), sent[i].second.size()) << "line " << i;
            continue;
        }
        EXPECT_TRUE(*shown[i] == sent[i].second || *shown[i] == "C0" + sent[i].second)
            << "line " << i << " " << sent[i].first << "\n log " << *shown[i] << "\n got " << sent[i].second;
    }
}

}  // namespace DevicesTest
