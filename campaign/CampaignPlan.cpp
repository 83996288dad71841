#include "campaign/CampaignPlan.h"

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <QByteArray>
#include <QCryptographicHash>

#include <toml++/toml.h>

#include "core/Quoted.h"

namespace TavroCampaign {

namespace fs = std::filesystem;

namespace {

// Where the plan's errors point: "FILE:LINE: ".
class PlanPlace {
public:
    explicit PlanPlace(const fs::path& file) : m_File(file.string()) {}
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& what) const {
        if (where.begin.line > 0) throw PlanError(m_File + ":" + std::to_string(where.begin.line) + ": " + what);
        throw PlanError(m_File + ": " + what);
    }

private:
    std::string m_File;
};

void RefuseUnknownKeys(const PlanPlace& place, const toml::table& table, const std::set<std::string>& known,
                       const std::string& where) {
    for (auto&& [key, value] : table)
        if (!known.count(std::string(key.str())))
            place.Fail(key.source(), "unknown key " + Tavro::Quoted(key.str()) + where);
}

std::string Text(const PlanPlace& place, const toml::table& table, const char* key) {
    const toml::node* node = table.get(key);
    if (!node) return {};
    if (!node->is_string()) place.Fail(node->source(), std::string("'") + key + "' must be a text in quotes");
    return node->value<std::string>().value_or("");
}

bool Flag(const PlanPlace& place, const toml::table& table, const char* key) {
    const toml::node* node = table.get(key);
    if (!node) return false;
    if (!node->is_boolean()) place.Fail(node->source(), std::string("'") + key + "' must be true or false");
    return node->value<bool>().value_or(false);
}

// Long enough for any real path, short enough for one line.
constexpr std::size_t kPathShown = 200;

// A file the plan names, relative to the plan's folder; it must be there.
std::optional<fs::path> NamedFile(const PlanPlace& place, const toml::table& table, const char* key,
                                  const fs::path& folder, const std::string& what) {
    const std::string name = Text(place, table, key);
    if (!table.get(key)) return std::nullopt;
    if (name.empty()) place.Fail(table.get(key)->source(), std::string("'") + key + "' is empty");
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        place.Fail(table.get(key)->source(), what + " " + Tavro::Quoted(name, kPathShown) + " not found");
    return path.lexically_normal();
}

HostCriteria ReadHostCriteria(const PlanPlace& place, const toml::table& caseTable) {
    HostCriteria host;
    const toml::node* node = caseTable.get("host");
    if (!node) return host;
    const toml::table* table = node->as_table();
    if (!table) place.Fail(node->source(), "'host' must be a table of criteria");
    RefuseUnknownKeys(place, *table, {"trace_number", "pan", "amount", "auth_code", "from", "to", "pos_entry_mode"},
                      " in the host criteria");
    host.traceNumber = Text(place, *table, "trace_number");
    host.pan = Text(place, *table, "pan");
    host.amount = Text(place, *table, "amount");
    host.authCode = Text(place, *table, "auth_code");
    host.from = Text(place, *table, "from");
    host.to = Text(place, *table, "to");
    host.posEntryMode = Text(place, *table, "pos_entry_mode");
    if (host.from.empty() != host.to.empty())
        place.Fail(node->source(), "the host criteria's time window needs both 'from' and 'to' (MMddHHmm)");
    return host;
}

Expectation ReadExpectation(const PlanPlace& place, const toml::table& table) {
    const std::string expect = Text(place, table, "expect");
    if (expect.empty() && !table.get("expect")) return Expectation::Pass;
    if (expect == "pass") return Expectation::Pass;
    if (expect == "fail") return Expectation::Fail;
    place.Fail(table.get("expect")->source(), "'expect' must be \"pass\" or \"fail\", not " + Tavro::Quoted(expect));
}

PlanCase ReadCase(const PlanPlace& place, const toml::table& table, const fs::path& folder) {
    RefuseUnknownKeys(
        place, table,
        {"id", "name", "script", "expect", "test_plan", "card_required", "terminal_prerequisites", "host_prerequisites",
         "transaction", "script_details", "observation_required", "script_key_file", "host_log", "host"},
        " in a [[case]]");
    PlanCase c;
    c.line = static_cast<int>(table.source().begin.line);
    c.id = Text(place, table, "id");
    c.name = Text(place, table, "name");
    if (c.id.empty()) place.Fail(table.source(), "a [[case]] without an 'id'");
    if (c.name.empty()) place.Fail(table.source(), "case " + Tavro::Quoted(c.id) + " has no 'name'");
    c.scriptName = Text(place, table, "script");
    if (c.scriptName.empty()) place.Fail(table.source(), "case " + Tavro::Quoted(c.id) + " has no 'script'");
    c.script = *NamedFile(place, table, "script", folder, "the script");
    c.expect = ReadExpectation(place, table);
    if (auto plan = NamedFile(place, table, "test_plan", folder, "the test plan")) {
        c.testPlanFile = *plan;
        try {
            c.testPlanRtf = ReadFileBytes(*plan);
        } catch (const std::runtime_error& e) {
            place.Fail(table.get("test_plan")->source(), std::string("the test plan ") + e.what());
        }
    }
    c.cardRequired = Text(place, table, "card_required");
    c.terminalPrerequisites = Text(place, table, "terminal_prerequisites");
    c.hostPrerequisites = Text(place, table, "host_prerequisites");
    c.transaction = Text(place, table, "transaction");
    c.scriptDetails = Text(place, table, "script_details");
    c.observationRequired = Flag(place, table, "observation_required");
    c.scriptKeyFile = NamedFile(place, table, "script_key_file", folder, "the script key file");
    c.hostLog = NamedFile(place, table, "host_log", folder, "the host log");
    c.host = ReadHostCriteria(place, table);
    return c;
}

toml::table ParsePlanFile(const PlanPlace& place, const fs::path& file, const std::string& bytes) {
    try {
        return toml::parse(bytes, file.string());
    } catch (const toml::parse_error& e) {
        place.Fail(e.source(), std::string(e.description()));
    }
}

}  // namespace

bool HostCriteria::Empty() const {
    return traceNumber.empty() && pan.empty() && amount.empty() && authCode.empty() && from.empty() &&
           posEntryMode.empty();
}

const char* ExpectationText(Expectation e) { return e == Expectation::Fail ? "fail" : "pass"; }

std::string Sha256Hex(const std::string& bytes) {
    QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toUpper().toStdString();
}

std::string ReadFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("'" + file.string() + "' cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("'" + file.string() + "' cannot be read");
    return text.str();
}

Plan ReadPlan(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw PlanError(file.string() + ": plan not found");
    return ReadPlanText(ReadFileBytes(file), file);
}

Plan ReadPlanText(const std::string& bytes, const fs::path& file) {
    const PlanPlace place(file);
    Plan plan;
    std::error_code absolute;
    plan.file = fs::absolute(file, absolute).lexically_normal();
    plan.sha256 = Sha256Hex(bytes);
    const toml::table root = ParsePlanFile(place, file, bytes);
    RefuseUnknownKeys(place, root, {"title", "host_log", "case"}, "");
    plan.title = Text(place, root, "title");
    const fs::path folder = plan.file.parent_path();
    plan.hostLog = NamedFile(place, root, "host_log", folder, "the host log");

    const toml::node* cases = root.get("case");
    if (!cases) throw PlanError(file.string() + ": the plan has no [[case]]");
    const toml::array* list = cases->as_array();
    if (!list) place.Fail(cases->source(), "'case' must be written as [[case]] tables");
    std::set<std::string> ids;
    for (const toml::node& node : *list) {
        const toml::table* table = node.as_table();
        if (!table) place.Fail(node.source(), "'case' must be written as [[case]] tables");
        PlanCase c = ReadCase(place, *table, folder);
        if (!ids.insert(c.id).second)
            place.Fail(table->source(), "the case id " + Tavro::Quoted(c.id) + " is used twice");
        plan.cases.push_back(std::move(c));
    }
    if (plan.cases.empty()) throw PlanError(file.string() + ": the plan has no [[case]]");
    return plan;
}

}  // namespace TavroCampaign
