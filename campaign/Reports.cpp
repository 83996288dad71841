#include "campaign/Reports.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace TavroCampaign {

namespace {

// Text for an HTML or XML text node or attribute. XML 1.0 allows no control
// characters but tab, LF and CR, so the others become "?".
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += (c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') ? '?' : ch;
        }
    }
    return out;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

std::string Seconds3(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #111; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; border-bottom: 1px solid #999; padding-bottom: 0.2em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
th { background: #eee; }
pre { white-space: pre-wrap; word-break: break-all; font-size: 0.8em; background: #f8f8f8; border: 1px solid #ddd; padding: 0.5em; margin: 0; }
.verdict { font-weight: bold; text-transform: uppercase; padding: 0 0.4em; }
.pass { color: #064; } .fail { color: #a00; } .error { color: #a50; } .stopped, .not-run { color: #555; }
tr.fail td, tr.error td { background: #fee; }
mark.failure { background: #fbb; color: #600; font-weight: bold; }
.side { display: grid; grid-template-columns: 3fr 2fr; gap: 1em; }
.case { margin-top: 2em; }
@media print {
  body { margin: 0; font-size: 10pt; }
  .case { break-before: page; }
  .side { display: block; }
  pre { font-size: 8pt; border: none; background: none; }
  tr, .analysis { break-inside: avoid; }
}
)";

// A line of the log that states a failure is marked.
std::string LogHtml(const std::string& log) {
    std::ostringstream out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" : FAIL") != std::string::npos) out << "<mark class=\"failure\">" << Escape(line) << "</mark>\n";
        else out << Escape(line) << "\n";
    }
    return out.str();
}

void RunTable(std::ostringstream& out, const RunRecord& run) {
    const std::pair<const char*, std::string> rows[] = {
        {"Run", std::to_string(run.id)},
        {"Plan", run.planFile},
        {"Plan SHA-256", run.planSha256},
        {"Tool version", run.toolVersion},
        {"Card version", run.cardVersion},
        {"Readers", run.readers},
        {"Station", run.station},
        {"Started", run.started},
        {"Ended", run.ended.empty() ? "not ended (cut off, or still running)" : run.ended}};
    out << "<table class=\"run\">\n";
    for (const auto& [name, value] : rows) out << "<tr><th>" << name << "</th><td>" << Escape(value) << "</td></tr>\n";
    out << "</table>\n";
}

void SummaryTable(std::ostringstream& out, const ReportInput& input) {
    const VerdictCounts n = CountVerdicts(input.run, input.cases);
    out << "<p class=\"counts\">" << input.run.planCases << " cases: <span class=\"pass\">" << n.pass
        << " pass</span>, <span class=\"fail\">" << n.fail << " fail</span>, <span class=\"error\">" << n.error
        << " error</span>, <span class=\"stopped\">" << n.stopped << " stopped</span>, <span class=\"not-run\">"
        << n.notRun << " not run</span></p>\n";
    out << "<table class=\"summary\">\n<tr><th>Case</th><th>Name</th><th>Expect</th><th>Verdict</th>"
           "<th>Time (s)</th><th>Reason</th></tr>\n";
    for (const CaseRecord& c : input.cases)
        out << "<tr class=\"" << Escape(c.verdict) << "\"><td><a href=\"#case-" << c.position << "\">"
            << Escape(c.caseId) << "</a></td><td>" << Escape(c.name) << "</td><td>" << Escape(c.expect)
            << "</td><td class=\"verdict " << Escape(c.verdict) << "\">" << Escape(c.verdict) << "</td><td>"
            << Seconds(c.seconds) << "</td><td>" << Escape(c.reason) << "</td></tr>\n";
    out << "</table>\n";
}

void CaseDetails(std::ostringstream& out, const CaseRecord& c) {
    const std::pair<const char*, std::string> rows[] = {
        {"Script", c.script},
        {"Script SHA-256", c.scriptSha256},
        {"Reader", c.reader},
        {"ATR", c.atr},
        {"Status", std::to_string(c.status) + (c.errorText.empty() ? "" : ": " + c.errorText)},
        {"Outcome", c.outcome},
        {"Expected", c.expect},
        {"Started", c.started},
        {"Ended", c.ended},
        {"Time (s)", Seconds(c.seconds)}};
    out << "<table class=\"details\">\n";
    for (const auto& [name, value] : rows) out << "<tr><th>" << name << "</th><td>" << Escape(value) << "</td></tr>\n";
    out << "</table>\n";
}

void CaseSection(std::ostringstream& out, const CaseRecord& c, const std::string& plainLog,
                 const std::string& testPlan) {
    out << "<section class=\"case\" id=\"case-" << c.position << "\">\n<h2>" << Escape(c.caseId) << " "
        << Escape(c.name) << " <span class=\"verdict " << Escape(c.verdict) << "\">" << Escape(c.verdict)
        << "</span></h2>\n";
    if (!c.reason.empty()) out << "<p class=\"reason\">" << LogHtml(c.reason) << "</p>\n";
    CaseDetails(out, c);
    if (!testPlan.empty()) out << "<h3>Test plan</h3>\n<pre class=\"test-plan\">" << Escape(testPlan) << "</pre>\n";
    if (!c.analysis.empty()) out << "<h3>Analysis</h3>\n<pre class=\"analysis\">" << LogHtml(c.analysis) << "</pre>\n";
    out << "<div class=\"side\">\n<div><h3>Card log</h3>\n<pre class=\"log\">";
    if (!plainLog.empty()) out << LogHtml(plainLog);
    else if (c.logEnciphered) out << "(kept enciphered under the log key; give the key to show it)";
    else out << "(no log)";
    out << "</pre></div>\n<div><h3>Host messages</h3>\n";
    if (!c.hostNote.empty()) out << "<p class=\"host-note\">" << Escape(c.hostNote) << "</p>\n";
    if (!c.hostRequest.empty() || !c.hostResponse.empty())
        out << "<h4>Request</h4>\n<pre class=\"host-request\">" << Escape(c.hostRequest)
            << "</pre>\n<h4>Response</h4>\n<pre class=\"host-response\">" << Escape(c.hostResponse) << "</pre>\n";
    out << "</div>\n</div>\n</section>\n";
}

// JUnit's timestamp has no zone and no fraction.
std::string JunitTimestamp(const std::string& iso) { return iso.substr(0, 19); }

}  // namespace

VerdictCounts CountVerdicts(const RunRecord& run, const std::vector<CaseRecord>& cases) {
    VerdictCounts n;
    for (const CaseRecord& c : cases) {
        if (c.verdict == "pass") ++n.pass;
        else if (c.verdict == "fail") ++n.fail;
        else if (c.verdict == "stopped") ++n.stopped;
        else ++n.error;
    }
    n.notRun = run.planCases - static_cast<int>(cases.size());
    if (n.notRun < 0) n.notRun = 0;
    return n;
}

std::string HtmlReport(const ReportInput& input) {
    std::ostringstream out;
    const std::string title =
        input.run.title.empty() ? "Campaign run " + std::to_string(input.run.id) : input.run.title;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << Escape(title)
        << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<h1>" << Escape(title) << "</h1>\n";
    RunTable(out, input.run);
    out << "<h2>Summary</h2>\n";
    SummaryTable(out, input);
    for (std::size_t i = 0; i < input.cases.size(); ++i)
        CaseSection(out, input.cases[i], i < input.plainLogs.size() ? input.plainLogs[i] : "",
                    i < input.testPlans.size() ? input.testPlans[i] : "");
    out << "</body>\n</html>\n";
    return out.str();
}

std::string JunitReport(const ReportInput& input) {
    const VerdictCounts n = CountVerdicts(input.run, input.cases);
    double total = 0;
    for (const CaseRecord& c : input.cases) total += c.seconds;
    const std::string suite = input.run.title.empty() ? "campaign" : input.run.title;
    std::ostringstream out;
    // The counts are of the testcase elements, as CI servers check them; the
    // plan's cases that were not run are a property of their own.
    const std::size_t tests = input.cases.size();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" << Escape(suite) << "\" tests=\"" << tests
        << "\" failures=\"" << n.fail << "\" errors=\"" << n.error << "\" skipped=\"" << n.stopped << "\" time=\""
        << Seconds3(total) << "\">\n";
    out << "<testsuite name=\"" << Escape(suite) << "\" id=\"" << input.run.id << "\" tests=\"" << tests
        << "\" failures=\"" << n.fail << "\" errors=\"" << n.error << "\" skipped=\"" << n.stopped << "\" time=\""
        << Seconds3(total) << "\" timestamp=\"" << Escape(JunitTimestamp(input.run.started)) << "\" hostname=\""
        << Escape(input.run.station.empty() ? "localhost" : input.run.station) << "\">\n";
    out << "<properties>\n";
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"plan", input.run.planFile},
                                      {"plan_sha256", input.run.planSha256},
                                      {"tool_version", input.run.toolVersion},
                                      {"card_version", input.run.cardVersion},
                                      {"readers", input.run.readers},
                                      {"not_run", std::to_string(n.notRun)}})
        out << "<property name=\"" << name << "\" value=\"" << Escape(value) << "\"/>\n";
    out << "</properties>\n";
    for (std::size_t i = 0; i < input.cases.size(); ++i) {
        const CaseRecord& c = input.cases[i];
        out << "<testcase name=\"" << Escape(c.caseId + " " + c.name) << "\" classname=\"" << Escape(suite)
            << "\" time=\"" << Seconds3(c.seconds) << "\">\n";
        if (c.verdict == "fail")
            out << "<failure message=\"" << Escape(c.reason.empty() ? "expected " + c.expect : c.reason) << "\" type=\""
                << Escape(c.outcome) << "\">" << Escape(c.analysis) << "</failure>\n";
        else if (c.verdict == "error")
            out << "<error message=\"" << Escape(c.reason) << "\" type=\"status " << c.status << "\">"
                << Escape(c.errorText) << "</error>\n";
        else if (c.verdict == "stopped") out << "<skipped message=\"" << Escape(c.reason) << "\"/>\n";
        const std::string& log = i < input.plainLogs.size() ? input.plainLogs[i] : std::string();
        if (!log.empty()) out << "<system-out>" << Escape(log) << "</system-out>\n";
        out << "</testcase>\n";
    }
    out << "</testsuite>\n</testsuites>\n";
    return out.str();
}

}  // namespace TavroCampaign
