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
    int line = 0;
};

inline std::vector<TraceExchange> ReadTrace(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<TraceExchange> out;
    std::string line, session, command, previous;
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
        } else if (line.starts_with("C: ")) {
            previous = command;
            command = hexOf(line);
        } else if (line.starts_with("R: ")) {
            std::string r = hexOf(line);
            TraceExchange e{session, command, previous, r.size() >= 4 ? r.substr(0, r.size() - 4) : std::string(), n};
            out.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace InterpTest
