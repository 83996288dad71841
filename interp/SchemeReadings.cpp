// Readings chosen by the selected application's scheme and by a value's own
// format bytes (Schemes.def beside the interpretation files).
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "core/Quoted.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using namespace TextHelpers;

namespace {

constexpr std::string_view kAnyApplication = "*";

bool IsHexText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) && !std::islower(c); });
}

}  // namespace

void clsInterpretationDefs::ReadSchemeReadings(InterpretationFileCache& files, std::vector<DefinitionIssue>& issues) {
    schemeRules_.clear();
    schemeTagWords_.clear();
    schemeLongTags_ = false;
    const std::filesystem::path path = interpretationFileDir_ / kSchemesFileName;
    if (!FileExists(path.string())) return;  // a host's own set may have none: TagInter.def alone applies
    const auto lines = SplitLines(ReadWholeFile(path));
    std::optional<std::string> section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line.starts_with("*")) continue;
        const int lineNo = static_cast<int>(i) + 1;
        const std::string_view key = BeforeFirst(line, '=');
        const std::string_view rest = Contains(line, "=") ? std::string_view(line).substr(key.size() + 1) : "";
        if (!Contains(line, "=")) {
            issues.push_back({path.string(), lineNo, "neither an AID= line nor a rule; skipped"});
        } else if (key == "AID") {
            const std::string prefix(BeforeFirst(rest, ' '));
            section = (prefix == kAnyApplication || (!prefix.empty() && IsHexText(prefix))) ? std::optional(prefix)
                                                                                            : std::nullopt;
            if (!section)
                issues.push_back({path.string(), lineNo,
                                  Tavro::Quoted(prefix) +
                                      " is neither an AID prefix in upper-case hex nor *; its rules are skipped"});
        } else if (section) {
            AddSchemeRule(*section, key, rest, files, issues, {path.string(), lineNo, ""});
        } else {
            issues.push_back({path.string(), lineNo, "rule outside a valid AID= section; skipped"});
        }
    }
}

void clsInterpretationDefs::AddSchemeRule(const std::string& aidPrefix, std::string_view key, std::string_view source,
                                          InterpretationFileCache& files, std::vector<DefinitionIssue>& issues,
                                          const DefinitionIssue& where) {
    SchemeRule rule;
    rule.aidPrefix = aidPrefix;
    rule.tag = Trim(BeforeFirst(key, '/'));
    rule.tagWord = PackShortKey(rule.tag);
    rule.valuePrefix = Contains(key, "/") ? Trim(key.substr(key.find('/') + 1)) : "";
    if (rule.tag.empty() || !IsHexText(rule.valuePrefix)) {
        issues.push_back(
            {where.File, where.Line, Tavro::Quoted(key) + " is not a tag with an optional /hex prefix; rule skipped"});
        return;
    }
    rule.reading.Tag = rule.tag;
    rule.reading.InterSourceType = std::string(BeforeFirst(source, '='));
    if (rule.reading.InterSourceType == "FILE")
        ReadInterpretationFile(rule.reading, std::string(FieldAfterFirst(source, '=')), files, issues);
    if (!rule.tagWord) schemeLongTags_ = true;
    else if (!MayHaveSchemeRule(rule.tagWord)) schemeTagWords_.push_back(*rule.tagWord);
    schemeRules_.push_back(std::move(rule));
}

bool clsInterpretationDefs::MayHaveSchemeRule(std::optional<std::uint64_t> tagWord) const {
    if (!tagWord) return schemeLongTags_;
    return std::find(schemeTagWords_.begin(), schemeTagWords_.end(), *tagWord) != schemeTagWords_.end();
}

const TagInterDef* clsInterpretationDefs::FindReading(std::string_view csTag, std::string_view csValue) const {
    // Every element comes here, and most tags have no rule at all.
    const auto tagWord = PackShortKey(csTag);
    if (!MayHaveSchemeRule(tagWord)) return TagInterDefs.Find(csTag, tagWord);
    // The selected application's own sections first, then those for any: one
    // pass over the rules keeps the first of each. Most rules are for other
    // tags: a short tag's word tells at once (equal words mean equal tags; a
    // short and a long tag always differ).
    const TagInterDef* forAny = nullptr;
    for (const SchemeRule& r : schemeRules_) {
        if (r.tagWord != tagWord || (!tagWord && r.tag != csTag)) continue;
        if (!csValue.starts_with(r.valuePrefix)) continue;
        if (r.aidPrefix != kAnyApplication) {
            if (csSelectedAID_.starts_with(r.aidPrefix)) return &r.reading;
        } else if (!forAny) {
            forAny = &r.reading;
        }
    }
    return forAny ? forAny : TagInterDefs.Find(csTag, tagWord);
}

}  // namespace TavroServer
