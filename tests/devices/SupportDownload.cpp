#include "SupportDownload.h"

#include <stdexcept>

#include "devices/Bytes.h"

namespace DevicesTest {

using TavroDevices::Bytes;
using TavroDevices::FromHex;
using TavroDevices::ToHex;

std::string Send(Norvane::SmartCard::CardDevice& card, const std::string& hex) {
    auto reply = card.Exchange(FromHex(hex));
    return reply ? ToHex(*reply) : "";
}

namespace {
std::string Hex2(std::size_t v) { return ToHex(Bytes{static_cast<uint8_t>(v)}); }
std::string Hex4(std::size_t v) { return ToHex(Bytes{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }
}  // namespace

TestFile BuildTestFile(const std::vector<Expected>& script) {
    std::string inIndex, inResp, outIndex, outResp;
    std::size_t inNext = 128, outNext = 128;
    TestFile file;
    for (const auto& e : script) {
        std::size_t bytes = e.command.size() / 2;
        if (e.input) {
            inIndex += Hex2(bytes) + e.command + Hex4(inNext);
            file.offsets.push_back(inNext);
        } else {
            outIndex += e.command.substr(0, 10) + Hex4(outNext);
            file.offsets.push_back(outNext);
        }
        for (const auto& r : e.responses) {
            std::size_t n = r.size() / 2;
            (e.input ? inResp : outResp) += Hex2(n >= 256 ? 0 : n) + r;
            (e.input ? inNext : outNext) += n + 1;
        }
    }
    while (inIndex.size() < 256) inIndex += "07";
    while (outIndex.size() < 256) outIndex += "FF";
    file.input = inIndex + inResp;
    file.output = outIndex + outResp;
    return file;
}

namespace {
std::string Blocks(Norvane::SmartCard::CardDevice& card, const std::string& command, const std::string& area,
                   bool sendEmptyFinal) {
    std::size_t bytes = area.size() / 2, b = 0;
    for (; (b + 1) * 192 <= bytes; ++b) {
        std::string c = command.substr(0, 6) + Hex2(b) + "C0" + area.substr(b * 384, 384) + "00";
        if (Send(card, c) != "9000") return c;
    }
    std::size_t rest = bytes - b * 192;
    if (rest || sendEmptyFinal) {
        std::string c = command.substr(0, 6) + Hex2(b) + Hex2(rest) + area.substr(b * 384) + "00";
        if (Send(card, c) != "9000") return c;
    }
    return "";
}
std::string Template(const std::string& line) {
    std::string hex;
    for (unsigned char ch : line) hex += Hex2(ch);
    hex += "00";
    while (hex.size() < 238) hex += "F";
    return hex + "00";
}
std::string PadKey(std::string key) {
    while (key.size() < 128) key += "F";
    return key;
}
}  // namespace

std::string RunDownload(Norvane::SmartCard::CardDevice& card, const Download& d) {
    if (Send(card, "D050000004").size() != 12) return "D050000004";
    if (auto bad = Blocks(card, d.vetra ? "D0520000C0" : "D0320000C0", d.file.input, false); !bad.empty()) return bad;
    if (auto bad = Blocks(card, d.vetra ? "D0540000C0" : "D0340000C0", d.file.output, true); !bad.empty()) return bad;
    std::vector<std::string> commands = {"D0140000010000"};
    if (!d.publicKey.empty()) {
        commands.push_back("F0A4000002001200");
        commands.push_back("FC000200" + Hex2(PadKey(d.publicKey).size() / 2) + PadKey(d.publicKey) + "00");
    }
    if (!d.privateKey.empty()) {
        commands.push_back("F0A4000002001200");
        commands.push_back("FC000100" + Hex2(PadKey(d.privateKey).size() / 2) + PadKey(d.privateKey) + "00");
    }
    commands.push_back("D038000007" + d.iaOffsets + "00");
    commands.push_back("D036000028" + d.desKey + d.aip + d.atc + d.cvr + d.gacOffsets + "00");
    commands.push_back("D0480000010100");
    std::string nameHex;
    for (unsigned char ch : d.name) nameHex += Hex2(ch);
    commands.push_back("D070" + Hex2(d.mode) + "00" + Hex2(d.name.size()) + nameHex + "00");
    commands.push_back("D072000078" + Template(d.tvr));
    commands.push_back("D072007878" + Template(d.tsi));
    for (const auto& c : commands) {
        std::string reply = Send(card, c);
        // A select under T=0 answers 61xx and gives its FCI on GET RESPONSE.
        if (reply.size() == 4 && reply.substr(0, 2) == "61") reply = Send(card, "00C00000" + reply.substr(2));
        if (reply.size() < 4 || reply.substr(reply.size() - 4) != "9000") return c;
    }
    return "";
}

std::string ReadArea(Norvane::SmartCard::CardDevice& card, bool output, int blocks) {
    std::string out;
    for (int b = 0; b < blocks; ++b) {
        std::string reply = Send(card, std::string(output ? "D03000" : "D02000") + Hex2(b) + "80");
        if (reply.size() != 260) throw std::runtime_error("block " + std::to_string(b) + " read gave " + reply);
        out += reply.substr(0, 256);
    }
    return out;
}

}  // namespace DevicesTest
