#include "campaign/Verdict.h"

#include <sstream>
#include <stdexcept>

#include "server/ServerResults.h"

namespace TavroCampaign {

namespace {

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The analysis lines of the log, with their results after " : ".
std::vector<std::string> AnalysisLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("TVR Analysis : ", 0) == 0 || line.rfind("TSI Analysis : ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace

CaseOutcome JudgeCycle(int32_t status, const std::string& errorText, const std::string& plainLog) {
    namespace S = TavroServer::ServerStatus;
    CaseOutcome result;
    if (status == S::UserCancelled || status == S::UserReplay) {
        result.outcome = Outcome::Stopped;
        result.reason = status == S::UserCancelled ? "stopped by the operator" : "the operator chose Replay";
        return result;
    }
    if (status != S::Success) {
        result.reason = OneLine("status " + std::to_string(status) + (errorText.empty() ? "" : ": " + errorText));
        return result;
    }
    // The cycle ends with 0 and no log when it is stopped while waiting for the card's return.
    if (plainLog.empty()) {
        result.outcome = Outcome::Stopped;
        result.reason = "stopped before the card's log was uploaded";
        return result;
    }
    result.analysis = AnalysisLines(plainLog);
    if (result.analysis.size() < 2) {
        result.reason = "the log holds no TVR and TSI analysis";
        return result;
    }
    result.outcome = Outcome::Pass;
    for (const std::string& line : result.analysis)
        if (line.find(" : FAIL") != std::string::npos) {
            result.outcome = Outcome::Fail;
            result.reason += (result.reason.empty() ? "" : "; ") + line;
        }
    return result;
}

Verdict VerdictFor(Outcome outcome, Expectation expect) {
    if (outcome == Outcome::Error || outcome == Outcome::Stopped) return outcome;
    const bool failed = outcome == Outcome::Fail;
    return failed == (expect == Expectation::Fail) ? Outcome::Pass : Outcome::Fail;
}

const char* OutcomeText(Outcome o) {
    switch (o) {
        case Outcome::Pass: return "pass";
        case Outcome::Fail: return "fail";
        case Outcome::Error: return "error";
        case Outcome::Stopped: return "stopped";
    }
    return "error";
}

Outcome OutcomeFromText(const std::string& text) {
    for (Outcome o : {Outcome::Pass, Outcome::Fail, Outcome::Error, Outcome::Stopped})
        if (text == OutcomeText(o)) return o;
    throw std::invalid_argument("unknown verdict '" + text + "'");
}

}  // namespace TavroCampaign
