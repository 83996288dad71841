#include "app/CampaignJson.h"

#include <cstdio>

#include "app/JsonText.h"
#include "campaign/Reports.h"

namespace TavroApp {

namespace C = TavroCampaign;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

std::string Number(long long n) { return std::to_string(n); }

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

std::string Counts(const C::VerdictCounts& n) {
    return JsonObject({{"pass", Number(n.pass)},
                       {"fail", Number(n.fail)},
                       {"error", Number(n.error)},
                       {"stopped", Number(n.stopped)},
                       {"notRun", Number(n.notRun)}});
}

Members RunMembers(const C::RunWithCases& r) {
    const C::RunRecord& run = r.run;
    return {{"id", Number(run.id)},
            {"title", JsonString(run.title)},
            {"plan", JsonString(run.planFile)},
            {"planSha256", JsonString(run.planSha256)},
            {"toolVersion", JsonString(run.toolVersion)},
            {"cardVersion", JsonString(run.cardVersion)},
            {"readers", JsonString(run.readers)},
            {"station", JsonString(run.station)},
            {"started", JsonString(run.started)},
            {"ended", run.ended.empty() ? "null" : JsonString(run.ended)},
            {"cases", Number(run.planCases)},
            {"verdicts", Counts(C::CountVerdicts(run, r.cases))}};
}

std::string CaseJson(const C::CaseRecord& c) {
    return JsonObject({{"position", Number(c.position)},
                       {"id", JsonString(c.caseId)},
                       {"name", JsonString(c.name)},
                       {"expect", JsonString(c.expect)},
                       {"script", JsonString(c.script)},
                       {"scriptSha256", JsonString(c.scriptSha256)},
                       {"reader", JsonString(c.reader)},
                       {"atr", JsonString(c.atr)},
                       {"status", Number(c.status)},
                       {"errorText", JsonString(c.errorText)},
                       {"outcome", JsonString(c.outcome)},
                       {"verdict", JsonString(c.verdict)},
                       {"reason", JsonString(c.reason)},
                       {"analysis", JsonString(c.analysis)},
                       {"log", JsonString(c.log)},
                       {"logEnciphered", c.logEnciphered ? "true" : "false"},
                       {"hostRequest", JsonString(c.hostRequest)},
                       {"hostResponse", JsonString(c.hostResponse)},
                       {"hostNote", JsonString(c.hostNote)},
                       {"started", JsonString(c.started)},
                       {"ended", JsonString(c.ended)},
                       {"seconds", Seconds(c.seconds)}});
}

}  // namespace

std::string CampaignRunsJson(const std::vector<C::RunWithCases>& runs) {
    std::vector<std::string> values;
    for (const C::RunWithCases& r : runs) values.push_back(JsonObject(RunMembers(r)));
    return JsonArray(values);
}

std::string CampaignRunJson(const C::RunWithCases& run) {
    Members members = RunMembers(run);
    std::vector<std::string> cases;
    for (const C::CaseRecord& c : run.cases) cases.push_back(CaseJson(c));
    members.emplace_back("results", JsonArray(cases));
    return JsonObject(members);
}

}  // namespace TavroApp
