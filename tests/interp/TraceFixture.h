#pragma once
// Command and response pairs of the EMV trace fixtures: "C: <hex>" then
// "R: <hex>" (data followed by SW1 SW2); "    # ..." after the hex is a note.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace InterpTest {

struct TraceExchange {
    std::string session;
    std::string command;
    std::string previousCommand;  // the command before this one in the session
    std::string data;             // response data without SW1 SW2
    std::string application;      // the AID the session's last SELECT by name chose, if any
    int line = 0;
};

// The name a SELECT by name (00 A4 04) gives, unless it is a payment system
// directory (1PAY.SYS.DDF01, 2PAY.SYS.DDF01): the application whose scheme
// the log reads the later responses by.
inline std::string SelectedName(const std::string& command) {
    if (command.size() < 12 || command.compare(0, 8, "00A40400") != 0) return {};
    const std::size_t digits = 2 * std::stoul(command.substr(8, 2), nullptr, 16);
    if (digits == 0 || command.size() < 10 + digits) return {};
    const std::string name = command.substr(10, digits);
    return name.starts_with("31504159") || name.starts_with("32504159") ? std::string() : name;
}

inline std::vector<TraceExchange> ReadTrace(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<TraceExchange> out;
    std::string line, session, command, previous, application;
    int n = 0;
    auto hexOf = [](const std::string& l) {
        std::string h = l.substr(3);
        if (auto p = h.find('#'); p != std::string::npos) h = h.substr(0, p);
        while (!h.empty() && (h.back() == ' ' || h.back() == '\t' || h.back() == '\r')) h.pop_back();
        return h;
    };
    while (std::getline(in, line)) {
        ++n;
        if (line.starts_with("## ")) {
            session = line.substr(3);
            command.clear();
            previous.clear();
            application.clear();
        } else if (line.starts_with("C: ")) {
            previous = command;
            command = hexOf(line);
            if (std::string name = SelectedName(command); !name.empty()) application = name;
        } else if (line.starts_with("R: ")) {
            std::string r = hexOf(line);
            TraceExchange e{session,     command, previous, r.size() >= 4 ? r.substr(0, r.size() - 4) : std::string(),
                            application, n};
            out.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace InterpTest
