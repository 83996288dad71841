#include "campaign/ResultsText.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "campaign/Reports.h"

namespace TavroCampaign {

namespace {

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size() + 1, ' ');
}

}  // namespace

std::string RunsTable(const std::vector<RunWithCases>& runs) {
    std::ostringstream out;
    out << Padded("RUN", 5) << Padded("STARTED", 24) << Padded("ENDED", 24) << Padded("CASES", 5) << Padded("PASS", 4)
        << Padded("FAIL", 4) << Padded("ERROR", 5) << Padded("STOP", 4) << "TITLE\n";
    for (const RunWithCases& r : runs) {
        const VerdictCounts n = CountVerdicts(r.run, r.cases);
        out << Padded(std::to_string(r.run.id), 5) << Padded(r.run.started, 24)
            << Padded(r.run.ended.empty() ? "-" : r.run.ended, 24) << Padded(std::to_string(r.run.planCases), 5)
            << Padded(std::to_string(n.pass), 4) << Padded(std::to_string(n.fail), 4)
            << Padded(std::to_string(n.error), 5) << Padded(std::to_string(n.stopped), 4) << r.run.title << "\n";
    }
    return out.str();
}

std::string RunSummary(const RunWithCases& r) {
    std::size_t idWidth = 4, nameWidth = 4;
    for (const CaseRecord& c : r.cases) {
        idWidth = std::max(idWidth, c.caseId.size());
        nameWidth = std::max(nameWidth, c.name.size());
    }
    std::ostringstream out;
    out << "run " << r.run.id << ": " << r.run.title << "\n";
    out << Padded("CASE", idWidth) << Padded("NAME", nameWidth) << Padded("EXPECT", 6) << Padded("VERDICT", 7)
        << Padded("TIME", 7) << "REASON\n";
    for (const CaseRecord& c : r.cases) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1fs", c.seconds);
        out << Padded(c.caseId, idWidth) << Padded(c.name, nameWidth) << Padded(c.expect, 6) << Padded(c.verdict, 7)
            << Padded(seconds, 7) << c.reason << "\n";
    }
    const VerdictCounts n = CountVerdicts(r.run, r.cases);
    out << r.run.planCases << " cases: " << n.pass << " pass, " << n.fail << " fail, " << n.error << " error, "
        << n.stopped << " stopped, " << n.notRun << " not run\n";
    return out.str();
}

}  // namespace TavroCampaign
