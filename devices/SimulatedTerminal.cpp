#include "devices/SimulatedTerminal.h"

#include <chrono>
#include <ctime>
#include <random>
#include <stdexcept>

#include "devices/Tlv.h"

namespace TavroDevices {

namespace {

const char* kExpectMarker = "* > EXPECT TERMINAL COMMAND DATA >";

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Today() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d", utc.tm_year % 100, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

// A value made to the length the card asks for: numbers keep their right end.
Bytes Fit(Bytes value, std::size_t length) {
    if (value.size() > length) return Bytes(value.end() - static_cast<std::ptrdiff_t>(length), value.end());
    value.insert(value.begin(), length - value.size(), 0);
    return value;
}

bool Is(const Bytes& c, uint8_t cla, uint8_t ins) { return c.size() >= 2 && c[0] == cla && c[1] == ins; }

}  // namespace

void TerminalProfile::Set(const std::string& nameOrTag, const std::string& hex) {
    static const std::map<std::string, std::string> names = {
        {"amount", "9F02"}, {"other", "9F03"}, {"currency", "5F2A"}, {"country", "9F1A"}, {"tvr", "95"},
        {"tsi", "9B"},      {"date", "9A"},    {"type", "9C"},       {"un", "9F37"}};
    std::string tag = nameOrTag;
    if (auto it = names.find(nameOrTag); it != names.end()) {
        tag = it->second;
    } else {
        try {
            if (FromHex(nameOrTag).empty()) throw std::invalid_argument("empty");
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument(
                "unknown terminal value '" + nameOrTag +
                "' (amount, other, currency, country, tvr, tsi, date, type, un or a tag in hex)");
        }
    }
    try {
        FromHex(hex);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("terminal value " + nameOrTag + ": '" + hex + "' is not hex (" + e.what() + ")");
    }
    values[tag] = hex;
}

std::vector<Bytes> ExpectedCommands(const std::string& scriptText) {
    std::vector<Bytes> out;
    std::size_t start = 0, lineNo = 0;
    while (start <= scriptText.size()) {
        std::size_t end = scriptText.find('\n', start);
        if (end == std::string::npos) end = scriptText.size();
        ++lineNo;
        std::string line = Trim(scriptText.substr(start, end - start));
        if (line.rfind(kExpectMarker, 0) == 0) {
            std::string hex = Trim(line.substr(std::string(kExpectMarker).size()));
            try {
                Bytes c = FromHex(hex);
                if (c.size() < 4) throw std::invalid_argument("fewer than four bytes");
                out.push_back(std::move(c));
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("script line " + std::to_string(lineNo) + ": expected command '" + hex +
                                            "' is not a command (" + e.what() + ")");
            }
        }
        start = end + 1;
    }
    return out;
}

SimulatedTerminal::SimulatedTerminal(Norvane::SmartCard::CardDevice& card, TerminalProfile profile)
    : card_(card), profile_(std::move(profile)) {}

Bytes SimulatedTerminal::DolData(const Bytes& dol) {
    Bytes out;
    for (const auto& [tag, length] : ParseDol(dol)) {
        std::string key = ToHex(tag);
        Bytes value;
        if (auto it = profile_.values.find(key); it != profile_.values.end()) {
            value = FromHex(it->second);
        } else if (key == "9A") {
            value = FromHex(Today());
        } else if (key == "9F37") {
            std::random_device random;
            for (std::size_t i = 0; i < length; ++i) value.push_back(static_cast<uint8_t>(random()));
        }
        Bytes fitted = Fit(value, length);
        out.insert(out.end(), fitted.begin(), fitted.end());
    }
    return out;
}

Bytes SimulatedTerminal::Fill(const Bytes& command, int gacCount) {
    if (command.size() != 5) return command;
    Bytes data;
    if (Is(command, 0x80, 0xA8)) {
        Bytes values = DolData(pdol_);
        data = Concat({{0x83, static_cast<uint8_t>(values.size())}, values});
    } else if (Is(command, 0x80, 0xAE)) {
        data = DolData(gacCount == 0 ? cdol1_ : cdol2_);
    } else {
        return command;
    }
    Bytes filled(command.begin(), command.begin() + 4);
    filled.push_back(static_cast<uint8_t>(data.size()));
    filled.insert(filled.end(), data.begin(), data.end());
    return filled;
}

void SimulatedTerminal::Learn(const Bytes& response) {
    if (response.size() <= 2) return;
    Bytes data(response.begin(), response.end() - 2);
    if (auto v = FindTlv(data, {0x9F, 0x38})) pdol_ = *v;
    if (auto v = FindTlv(data, {0x8C})) cdol1_ = *v;
    if (auto v = FindTlv(data, {0x8D})) cdol2_ = *v;
}

TransactionResult SimulatedTerminal::Run(const std::vector<Bytes>& expected) {
    TransactionResult result;
    if (!card_.IsPresent() || !card_.PowerOn()) {
        result.error = "no card in the terminal";
        return result;
    }
    int gacCount = 0;
    bool repeated = false;
    Bytes previous;
    for (const Bytes& line : expected) {
        // The script lists the GET RESPONSE and the repeat with the right Le that
        // follow a 61xx or 6Cxx under T=0. This terminal sends them when the card
        // asks, and not when the card gave its answer at once.
        const bool sameHeader =
            line.size() >= 4 && previous.size() >= 4 && std::equal(line.begin(), line.begin() + 4, previous.begin());
        const bool leCorrection =
            sameHeader && line.size() == 5 && previous.size() == 5 && previous[4] == 0 && line[4] != 0;
        const bool skip = Is(line, 0x00, 0xC0) || (sameHeader && repeated) || leCorrection;
        repeated = false;
        if (skip) {
            previous.clear();
            continue;
        }
        previous = line;
        Bytes command = Fill(line, gacCount);
        if (Is(command, 0x80, 0xAE)) ++gacCount;
        for (int round = 0; round < 4; ++round) {
            auto reply = card_.Exchange(command);
            result.exchanges.push_back({command, reply.value_or(Bytes{})});
            if (!reply || reply->size() < 2) {
                result.error = "the card gave no answer to " + ToHex(command);
                card_.PowerOff();
                return result;
            }
            Learn(*reply);
            uint8_t sw1 = (*reply)[reply->size() - 2], sw2 = reply->back();
            if (reply->size() == 2 && sw1 == 0x61) {
                command = {0x00, 0xC0, 0x00, 0x00, sw2};
            } else if (reply->size() == 2 && sw1 == 0x6C) {
                // Case 2 takes the length in P3; a command with data gets an Le.
                if (command.size() == 5) command[4] = sw2;
                else if (command.size() == 5u + command[4]) command.push_back(sw2);
                else command.back() = sw2;
            } else {
                break;
            }
            if (sw1 == 0x6C) repeated = true;
        }
    }
    card_.PowerOff();
    result.completed = true;
    return result;
}

}  // namespace TavroDevices
