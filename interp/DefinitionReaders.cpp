// The six readers of the definition files. Each reads its file whole, replaces
// its table and notes every line it had to skip.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Quoted.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using namespace TextHelpers;

InterpretationLines::InterpretationLines(std::string text) {
    auto storage = std::make_shared<Storage>();
    storage->texts.push_back(std::move(text));
    storage->views = SplitLineViews(storage->texts.front());
    lines_ = std::move(storage);
}

InterpretationLines::InterpretationLines(std::initializer_list<std::string> lines) {
    auto storage = std::make_shared<Storage>();
    storage->texts.assign(lines);
    storage->views.assign(storage->texts.begin(), storage->texts.end());
    lines_ = std::move(storage);
}

ValueTextTable::ValueTextTable(InterpretationLines lines) {
    auto held = std::make_shared<Held>();
    // Twice the lines, rounded up to a power of two: never more than half full.
    std::size_t slots = 1;
    while (slots < 2 * lines.size()) slots *= 2;
    held->slots.resize(slots);
    held->texts.reserve(lines.size());
    for (const std::string_view line : lines) {
        // The first "=" sought once: the value before it, the text after it
        // up to the next one.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view value = line.substr(0, equals);
        std::uint32_t& slot = held->slots[SlotOf(*held, value)];
        if (slot != 0) continue;
        held->texts.push_back({value, BeforeFirst(line.substr(equals + 1), '=')});
        slot = static_cast<std::uint32_t>(held->texts.size());
    }
    held->lines = std::move(lines);
    texts_ = std::move(held);
}

std::size_t ValueTextTable::SlotOf(const Held& held, std::string_view value) {
    const std::size_t mask = held.slots.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(value)&mask;
    while (held.slots[i] != 0 && held.texts[held.slots[i] - 1].value != value) i = (i + 1) & mask;
    return i;
}

const std::string_view* ValueTextTable::Find(std::string_view value) const {
    if (!texts_ || texts_->texts.empty()) return nullptr;
    const std::uint32_t slot = texts_->slots[SlotOf(*texts_, value)];
    return slot != 0 ? &texts_->texts[slot - 1].text : nullptr;
}

clsInterpretationDefs::clsInterpretationDefs(std::filesystem::path interpretationFileDir)
    : interpretationFileDir_(std::move(interpretationFileDir)) {}

std::vector<DefinitionIssue> clsInterpretationDefs::DefinitionIssues() const {
    std::vector<DefinitionIssue> all;
    for (const auto& slot : issues_) all.insert(all.end(), slot.begin(), slot.end());
    return all;
}

namespace {

bool IsCommandKey(std::string_view key) {
    return key == "CLA" || key == "INS" || key == "COMMAND NAME" || key == "APDU TYPE";
}

// The one-a-line files skip comments and lines too short to hold a key, a
// separator and a text.
bool IsSkippedShortLine(std::string_view line) { return line.starts_with("*") || line.size() <= 5; }

}  // namespace

int32_t clsInterpretationDefs::ReadCommandDef(const std::string& filename) { return ReadCommandLines(filename, true); }

int32_t clsInterpretationDefs::CheckCommandDef(const std::string& filename) {
    return ReadCommandLines(filename, false);
}

int32_t clsInterpretationDefs::ReadCommandLines(const std::string& filename, bool keepRows) {
    if (!FileExists(filename)) return 0;
    const std::string text = ReadWholeFile(filename);
    const auto lines = SplitLineViews(text);
    std::vector<DefinitionIssue> issues;
    CommandDefs.clear();
    commandsByINS_.clear();

    std::optional<CommandDef> entry;
    int entryLine = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const int lineNo = static_cast<int>(i) + 1;
        if (entry) {
            std::string_view key = BeforeFirst(line, '=');
            if (IsCommandKey(key)) {
                if (!Contains(line, "=")) {
                    issues.push_back(
                        {filename, lineNo, "key " + std::string(key) + " without \"=\" and a value; line skipped"});
                } else if (keepRows) {
                    // A file that is only checked drops each entry at its END: no texts for it.
                    std::string value(FieldAfterFirst(line, '='));
                    if (key == "CLA") entry->CLA = std::move(value);
                    else if (key == "INS") entry->INS = std::move(value);
                    else if (key == "COMMAND NAME") entry->CommandName = std::move(value);
                    else entry->APDUtype = std::move(value);
                }
            }
        }
        if (line == "BEGIN") {
            if (entry)
                issues.push_back({filename, lineNo,
                                  "BEGIN inside the block of line " + std::to_string(entryLine) +
                                      ", which has no END; that entry is dropped"});
            entry = CommandDef{};
            entryLine = lineNo;
        }
        if (line == "END" && entry) {
            if (keepRows) {
                commandsByINS_[entry->INS].push_back(CommandDefs.size());
                CommandDefs.push_back(std::move(*entry));
            }
            entry.reset();
        }
    }
    if (entry) issues.push_back({filename, entryLine, "block has no END; entry not added"});
    issues_[kCommandIssues] = std::move(issues);
    return 0;
}

int32_t clsInterpretationDefs::ReadSW1SW2Def(const std::string& filename) { return ReadSW1SW2Lines(filename, true); }

int32_t clsInterpretationDefs::CheckSW1SW2Def(const std::string& filename) { return ReadSW1SW2Lines(filename, false); }

int32_t clsInterpretationDefs::ReadSW1SW2Lines(const std::string& filename, bool keepRows) {
    if (!FileExists(filename)) return -1;
    const std::string text = ReadWholeFile(filename);
    SW1SW2Defs.Clear();
    issues_[kSW1SW2Issues].clear();
    // No line of this file is ever noted: read whole, it is checked.
    if (!keepRows) return 0;
    const auto lines = SplitLineViews(text);
    SW1SW2Defs.Reserve(lines.size());
    for (const std::string_view line : lines) {
        if (IsSkippedShortLine(line)) continue;
        // Four digits, one separator of any kind, then the description.
        SW1SW2Def d{std::string(line.substr(0, 4)), std::string(line.substr(5))};
        std::string key = d.SW1SW2;
        SW1SW2Defs.Add(std::move(d), key);
    }
    return 0;
}

int32_t clsInterpretationDefs::ReadTagLines(const std::string& filename, Table<TagDef>* tags, Table<TagDescDef>* descs,
                                            IssueSlot slot, bool keepRows) {
    if (!FileExists(filename)) return -1;
    const std::string text = ReadWholeFile(filename);
    const auto lines = SplitLineViews(text);
    std::vector<DefinitionIssue> issues;
    if (tags) {
        tags->Clear();
        if (keepRows) tags->Reserve(lines.size());
    }
    if (descs) {
        descs->Clear();
        if (keepRows) descs->Reserve(lines.size());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (IsSkippedShortLine(line)) continue;
        auto space = line.find(' ');
        if (space == std::string_view::npos) {
            issues.push_back(
                {filename, static_cast<int>(i) + 1, "no space between the tag and its text; line skipped"});
            continue;
        }
        if (!keepRows) continue;
        std::string tag(line.substr(0, space));
        std::string name(line.substr(space + 1));
        if (tags) {
            const bool undefined = Contains(name, kUndefinedTagMark);
            tags->Add(TagDef{tag, std::move(name), undefined}, tag);
        } else {
            descs->Add(TagDescDef{tag, std::move(name)}, tag);
        }
    }
    issues_[slot] = std::move(issues);
    return 0;
}

int32_t clsInterpretationDefs::ReadTagsDef(const std::string& filename) {
    return ReadTagLines(filename, &TagsDefs, nullptr, kTagsIssues, true);
}

int32_t clsInterpretationDefs::ReadTagsDescDef(const std::string& filename) {
    return ReadTagLines(filename, nullptr, &TagsDescDefs, kTagsDescIssues, true);
}

int32_t clsInterpretationDefs::CheckTagsDescDef(const std::string& filename) {
    return ReadTagLines(filename, nullptr, &TagsDescDefs, kTagsDescIssues, false);
}

int32_t clsInterpretationDefs::ReadTagInterDef(const std::string& filename) {
    if (!FileExists(filename)) return -1;
    const std::string text = ReadWholeFile(filename);
    const auto lines = SplitLineViews(text);
    std::vector<DefinitionIssue> issues;
    Table<TagInterDef> table;
    table.Reserve(lines.size() / 2);
    // Several tags share one file (currencies, countries, TVR bits): each is read once.
    InterpretationFileCache files;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with("*") || line.size() <= 1) continue;
        const int lineNo = static_cast<int>(i) + 1;
        if (i + 1 >= lines.size()) {
            issues.push_back({filename, lineNo,
                              "tag line " + Tavro::Quoted(Trim(line)) + " has no source line after it; line skipped"});
            break;
        }
        // The line after a tag line is its source line, whatever it holds.
        TagInterDef entry;
        entry.Tag = Trim(line);
        const std::string_view source = TrimmedView(lines[i + 1]);
        entry.InterSourceType = std::string(BeforeFirst(source, '='));
        if (entry.InterSourceType == "FILE") {
            if (!Contains(source, "=")) {
                issues.push_back({filename, lineNo + 1,
                                  "FILE without \"=\" and a file name; tag " + Tavro::Quoted(entry.Tag) +
                                      " gets no interpretation"});
            } else {
                ReadInterpretationFile(entry, std::string(FieldAfterFirst(source, '=')), files, issues);
            }
        }
        std::string key = entry.Tag;
        table.Add(std::move(entry), key);
        ++i;
    }
    TagInterDefs = std::move(table);
    ReadSchemeReadings(files, issues);
    issues_[kTagInterIssues] = std::move(issues);
    return 0;
}

namespace {

// Notes the lines of an interpretation file (its type line first) that its
// type cannot use; the analysis skips the same lines. A BITS file's usable
// lines become the file's BitReadings, read once here for every value the
// analysis meets.
void CheckInterpretationLines(const InterpretationLines& lines, const std::string& path,
                              std::vector<DefinitionIssue>& issues, std::vector<BitReading>& bitReadings) {
    const std::string_view type = lines.front();
    const bool bits = type == "BITS";
    const bool construct = type == "CONSTRUCT";
    if (!bits && !construct && type != "VALUES") {
        issues.push_back(
            {path, 1,
             "type " + Tavro::Quoted(type) + " is not VALUES, BITS or CONSTRUCT; the tag gets the bare label"});
        return;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!Contains(line, "=")) continue;
        const int lineNo = static_cast<int>(i) + 1;
        if (construct) {
            std::string_view size = FieldAfterFirst(line, '=');
            if (size != "X" && !ParseDecimal(size))
                issues.push_back(
                    {path, lineNo, "size " + Tavro::Quoted(size) + " is neither X nor a decimal number; part skipped"});
        } else if (bits) {
            if (const auto reading = clsInterpretationDefs::ReadBitLine(line)) {
                bitReadings.push_back(*reading);
            } else {
                issues.push_back({path, lineNo,
                                  Tavro::Quoted(BeforeFirst(line, '=')) +
                                      " is not byte/bit with byte from 1 and bit 1 to 8; line skipped"});
            }
        }
    }
}

}  // namespace

void clsInterpretationDefs::ReadInterpretationFile(TagInterDef& entry, const std::string& fileName,
                                                   InterpretationFileCache& files,
                                                   std::vector<DefinitionIssue>& issues) const {
    auto known = files.find(fileName);
    if (known == files.end()) {
        const std::filesystem::path path = interpretationFileDir_ / fileName;
        if (fileName.empty() || !FileExists(path.string())) {
            issues.push_back({path.string(), 0,
                              "interpretation file for tag " + Tavro::Quoted(entry.Tag) +
                                  " not found; the tag gets the bare label"});
            return;
        }
        InterpretationFile file{path.string(), InterpretationLines(ReadWholeFile(path)), {}, {}, {}};
        if (!file.lines.empty()) {
            if (file.lines.front() == "VALUES") file.valueTexts = ValueTextTable(file.lines);
            CheckInterpretationLines(file.lines, file.path, file.notes, file.bitReadings);
        }
        known = files.emplace(fileName, std::move(file)).first;
    }
    const InterpretationFile& file = known->second;
    const InterpretationLines& lines = file.lines;
    if (lines.empty()) {
        issues.push_back(
            {file.path, 0,
             "interpretation file for tag " + Tavro::Quoted(entry.Tag) + " is empty; the tag gets the bare label"});
        return;
    }
    entry.InterType = std::string(lines.front());
    entry.InterData = lines;
    // Each tag that names the file gets its texts, readings and notes, as
    // when each read it.
    entry.ValueTexts = file.valueTexts;
    entry.BitReadings = file.bitReadings;
    issues.insert(issues.end(), file.notes.begin(), file.notes.end());
}

int32_t clsInterpretationDefs::ReadPrimDef(const std::string& filename) {
    if (!FileExists(filename)) return 0;
    const std::string text = ReadWholeFile(filename);
    const auto lines = SplitLineViews(text);
    std::vector<DefinitionIssue> issues;
    Table<PrimDef> table;
    PrimDef current;
    bool blockOpen = false;
    bool firstINS = true;
    auto append = [&table](PrimDef&& d) {
        std::string key = d.INS;
        table.Add(std::move(d), key);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TrimmedView(lines[i]);
        const int lineNo = static_cast<int>(i) + 1;
        if (line.empty()) {
            blockOpen = false;
        } else if (blockOpen) {
            // Also an INS line straight after a block: it is one of that block's parts.
            if (!Contains(line, "=")) {
                issues.push_back({filename, lineNo, "part line without \"=\"; skipped"});
            } else if (auto size = FieldAfterFirst(line, '='); size != "X" && !ParseDecimal(size)) {
                issues.push_back({filename, lineNo,
                                  "size " + Tavro::Quoted(size) + " is neither X nor a decimal number; part skipped"});
            }
            current.InterData.emplace_back(line);
        } else if (BeforeFirst(line, '=') == "INS") {
            if (!Contains(line, "=")) {
                issues.push_back({filename, lineNo, "INS without \"=\" and an instruction; line skipped"});
                continue;
            }
            if (!firstINS) append(std::move(current));
            firstINS = false;
            current = PrimDef{Trim(FieldAfterFirst(line, '=')), {}};
            blockOpen = true;
        }
    }
    append(std::move(current));
    PrimDefs = std::move(table);
    issues_[kPrimIssues] = std::move(issues);
    return 0;
}

}  // namespace TavroServer
