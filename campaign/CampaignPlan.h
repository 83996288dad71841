#pragma once
// A campaign plan: the test cases a person writes down in a TOML file, each a
// script with what the status window shows the operator, the key the script
// needs and how its host messages are found. Reading a plan checks every file
// it names, so that a plan with a typo is refused before any card work.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace TavroCampaign {

// A plan that cannot be used; the text starts "FILE:LINE: " where a line is known.
class PlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Expectation { Pass, Fail };

// How a case's host pair is found when its cryptogram is not in the host log:
// by trace number, else by the first pair that meets all of the rest.
struct HostCriteria {
    std::string traceNumber;  // data element 11
    std::string pan;
    std::string amount;  // data element 4, or several joined by "/"
    std::string authCode;
    std::string from, to;  // MMddHHmm, both ends included
    std::string posEntryMode;
    bool Empty() const;
};

struct PlanCase {
    std::string id;
    std::string name;
    std::filesystem::path script;  // absolute, as resolved against the plan's folder
    std::string scriptName;        // as the plan writes it
    Expectation expect = Expectation::Pass;
    // The status window's boxes.
    std::string testPlanRtf;  // the text of the test plan file
    std::filesystem::path testPlanFile;
    std::string cardRequired, terminalPrerequisites, hostPrerequisites, transaction, scriptDetails;
    bool observationRequired = false;
    std::optional<std::filesystem::path> scriptKeyFile;
    std::optional<std::filesystem::path> hostLog;
    HostCriteria host;
    int line = 0;  // where the case begins in the plan
};

struct Plan {
    std::filesystem::path file;  // absolute
    std::string title;
    std::string sha256;                            // of the plan file's bytes, upper-case hex
    std::optional<std::filesystem::path> hostLog;  // for every case without its own
    std::vector<PlanCase> cases;
};

// Throws PlanError naming the file, the line and what is wrong: a TOML error,
// an unknown key (a typo would otherwise be dropped silently), a key of the
// wrong type, a missing id, name or script, an id used twice, or a file the
// plan names (script, test plan, key file, host log) that is not there.
Plan ReadPlan(const std::filesystem::path& file);
// The same for the plan's bytes, as read from file (which names it in the
// errors and whose folder the plan's paths are relative to).
Plan ReadPlanText(const std::string& bytes, const std::filesystem::path& file);

const char* ExpectationText(Expectation e);

// SHA-256 of bytes, as upper-case hex.
std::string Sha256Hex(const std::string& bytes);
// The whole file; throws std::runtime_error naming it.
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace TavroCampaign
