#pragma once
// The interpretation object: the definition tables read from the six
// definition files, the lookups of command names, status words and tags, the
// TLV analysis of responses and the EMV readings of a transaction.
//
// Lookups are exact, case-sensitive and take the first match in file order. The
// tables keep file order and are also indexed by key (first occurrence kept), so
// a lookup costs the same however long the dictionary is.
//
// One thread at a time; no locking.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cardlib/CApdu.h"
#include "interp/DefinitionRecords.h"
#include "interp/ShortKeyIndex.h"
#include "interp/clsEMVFields.h"

namespace TavroServer {

class clsInterpretationDefs {
public:
    // The parts of a value may name tags whose own interpretation splits them
    // again. Real dictionaries nest two or three levels; a definition that leads
    // back to itself (a part sized "X" never shrinks) is stopped at this depth.
    static constexpr int kMaxInterpretationDepth = 16;

    // Interpretation files named by "FILE" entries are read from this folder
    // (the server gives its data root's TermDef folder).
    explicit clsInterpretationDefs(std::filesystem::path interpretationFileDir);

    std::string csLastCommandData;  // the previous command of the log being built
    clsEMVFields EMVFields;

    // Beside the interpretation files: the readings that the selected
    // application's scheme, or a value's own format bytes, choose over
    // TagInter.def's. Read with TagInter.def; a folder without it has none.
    static constexpr const char* kSchemesFileName = "Schemes.def";
    // The application the terminal selected (its AID in hex, empty for none):
    // it chooses the sections of Schemes.def that apply.
    void SelectApplication(std::string aid) { csSelectedAID_ = std::move(aid); }
    const std::string& SelectedApplication() const { return csSelectedAID_; }

    // The folder of the interpretation files that "FILE" entries name (the
    // tool's "C:\Kestrix50\TermDef\"), whatever folder TagInter.def is read from.
    const std::filesystem::path& InterpretationFileDir() const { return interpretationFileDir_; }
    void SetInterpretationFileDir(std::filesystem::path dir) { interpretationFileDir_ = std::move(dir); }

    // Readers. A missing file leaves the table as it was; an existing file that
    // cannot be read throws std::runtime_error naming it.
    int32_t ReadCommandDef(const std::string& filename);   // always 0
    int32_t ReadSW1SW2Def(const std::string& filename);    // 0, or -1 when missing
    int32_t ReadTagsDef(const std::string& filename);      // 0, or -1 when missing
    int32_t ReadTagsDescDef(const std::string& filename);  // 0, or -1 when missing
    int32_t ReadTagInterDef(const std::string& filename);  // 0, or -1 when missing
    int32_t ReadPrimDef(const std::string& filename);      // always 0
    // Each as its reader, with the same result, exception and notes, but the
    // table is left empty: for a command that never looks in it.
    int32_t CheckCommandDef(const std::string& filename);
    int32_t CheckSW1SW2Def(const std::string& filename);
    int32_t CheckTagsDescDef(const std::string& filename);

    // Lines the last read of each file skipped or could only partly use, in the
    // order Command, SW1SW2, Tags, TagsDesc, TagInter (with its interpretation
    // files), Prim.
    std::vector<DefinitionIssue> DefinitionIssues() const;

    // Lookups.
    std::string GetCommandName(const std::string& CLA, const std::string& INS) const;
    std::string GetCommandName(const Norvane::SmartCard::CApduCommand& command, int32_t nGenACCount) const;
    bool IsCommandTypeInput(const std::string& CLA, const std::string& INS) const;
    bool IsCommandTypeInput(const Norvane::SmartCard::CApduCommand& command) const;
    std::string GetSW1SW2(const std::string& SW1SW2) const;
    std::string GetSW1SW2(int32_t SW1SW2) const;
    std::string GetTagName(const std::string& Tag) const;
    std::string GetTagName(int32_t Tag) const;
    std::string GetTag(const std::string& Tag) const;
    // GetTag's text appended to out.
    void AppendTag(std::string& out, std::string_view Tag) const;
    // The name GetTag shows after the tag, or nullptr for a tag it calls undefined.
    const std::string* KnownTagName(std::string_view Tag) const;
    std::string GetTag(int32_t Tag) const;
    std::string GetTagDesc(const std::string& Tag) const;
    std::string GetTagDesc(int32_t Tag) const;

    // TLV analysis of a response's data field (hex, without SW1 SW2) for the
    // command that it answers. Malformed data ends the text with
    // " Failed to interpret TLV message".
    std::string AnalyseTLV(const std::string& csTLVData, const std::string& csCommandData,
                           const std::string& csResponseData);
    // Why AnalyseTLV shows the data as one value instead of TLV (a GET
    // CHALLENGE answer, a record outside template 70), or nullptr when it is read as TLV.
    static const char* NotTlvReason(const std::string& csTLVData, const std::string& csCommandData);
    std::string InterpretTag(const std::string& csTag, const std::string& csLength, const std::string& csValue,
                             const std::string& csCommandData);
    std::string PrimitiveTag(const std::string& csTagInterpretation, const std::string& csCommandData,
                             const std::string& csValue);
    bool PrimitiveDone() const { return bPrimitiveDone; }
    // The lines of a BITS entry's set bits, read from its InterData lines
    // (the analysis uses the BitReadings built when the file was read).
    std::string DoBITSInterp(const TagInterDef& entry, const std::string& csValue) const;
    // The reading of a BITS file's line "byte/bit=text" (byte from 1, bit 1 to
    // 8), or nothing for a line the analysis skips; its text is a view into line.
    static std::optional<BitReading> ReadBitLine(std::string_view line);

    // EMV field store.
    void ObtainEMVFields(const std::string& csTag, const std::string& csValue, const std::string& csCommandData,
                         const std::string& csResponseData);
    std::string EMVInterpretAFL() const;
    std::string EMVInterpretCID() const;

    // EMV sections of the log.
    std::string EMVInterGenAC(const std::string& csCommandData, int32_t nGenACCount);
    std::string EMVInterPDOL(const std::string& csCommandData, bool PDOL);
    std::string EMVDoTVRTSI() const;
    std::string CheckBits(const std::string& csTemplate, const std::string& csValue) const;

private:
    // A table in file order with the index of each key's first row.
    //
    // Keys of up to seven characters (every tag, status word and command
    // prefix the files hold) are indexed by one word holding their bytes and
    // length, so the analysis's look-ups of each element need neither a string
    // hash nor a string compare; equal words mean equal keys, so both indexes
    // answer exactly as one string-keyed index would.
    template <typename Record>
    struct Table {
        std::vector<Record> rows;
        ShortKeyIndex firstShort;
        std::unordered_map<std::string, std::size_t> firstLong;
        void Clear() {
            rows.clear();
            firstShort.Clear();
            firstLong.clear();
        }
        // Room for a file's rows at once (a reader knows its line count).
        void Reserve(std::size_t n) {
            rows.reserve(n);
            firstShort.Reserve(n);
        }
        void Add(Record r, std::string_view key) {
            if (auto packed = PackShortKey(key)) {
                firstShort.AddFirst(*packed, rows.size());
            } else {
                firstLong.try_emplace(std::string(key), rows.size());
            }
            rows.push_back(std::move(r));
        }
        // The index of key's first row, or rows.size() for a key no row has.
        std::size_t FirstRow(std::string_view key) const { return FirstRow(key, PackShortKey(key)); }
        // The same for a key already packed (packed is PackShortKey(key)).
        std::size_t FirstRow(std::string_view key, std::optional<std::uint64_t> packed) const {
            if (packed) return firstShort.Find(*packed, rows.size());
            // Keys this long are rare: the string built here costs little.
            auto it = firstLong.find(std::string(key));
            return it == firstLong.end() ? rows.size() : it->second;
        }
        const Record* Find(std::string_view key) const { return Find(key, PackShortKey(key)); }
        const Record* Find(std::string_view key, std::optional<std::uint64_t> packed) const {
            const std::size_t row = FirstRow(key, packed);
            return row < rows.size() ? &rows[row] : nullptr;
        }
    };
    // The word of a key of at most seven characters: its bytes, then its
    // length in the last byte (so "A" and "A\0" differ); none for longer keys.
    static std::optional<std::uint64_t> PackShortKey(std::string_view key) {
        constexpr std::size_t kMaxShortKey = 7;
        if (key.size() > kMaxShortKey) return std::nullopt;
        // Byte by byte: a copy of a variable length would call memcpy, for
        // every element of every response.
        std::uint64_t packed = static_cast<std::uint64_t>(key.size()) << (8 * kMaxShortKey);
        for (std::size_t i = 0; i < key.size(); ++i)
            packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])) << (8 * i);
        return packed;
    }

    enum IssueSlot : std::size_t {
        kCommandIssues,
        kSW1SW2Issues,
        kTagsIssues,
        kTagsDescIssues,
        kTagInterIssues,
        kPrimIssues,
        kIssueSlots
    };

    const CommandDef* FindCommand(const std::string& CLA, const std::string& INS) const;
    const PrimDef* FindPrimBlock(const std::string& csCommandData) const;
    // The readers' own work; without keepRows a file is only checked.
    int32_t ReadCommandLines(const std::string& filename, bool keepRows);
    int32_t ReadSW1SW2Lines(const std::string& filename, bool keepRows);
    int32_t ReadTagLines(const std::string& filename, Table<TagDef>* tags, Table<TagDescDef>* descs, IssueSlot slot,
                         bool keepRows);
    // An interpretation file as read once: its path, its lines, the notes on
    // the lines its type cannot use, a VALUES file's texts and a BITS file's
    // readings (the same for every tag naming it).
    struct InterpretationFile {
        std::string path;
        InterpretationLines lines;
        std::vector<DefinitionIssue> notes;
        ValueTextTable valueTexts;
        std::vector<BitReading> bitReadings;
    };
    // The interpretation files already read by one ReadTagInterDef, by the name
    // that TagInter.def or Schemes.def gives.
    using InterpretationFileCache = std::unordered_map<std::string, InterpretationFile>;
    void ReadInterpretationFile(TagInterDef& entry, const std::string& fileName, InterpretationFileCache& files,
                                std::vector<DefinitionIssue>& issues) const;
    // A rule of Schemes.def: for applications whose AID begins with aidPrefix
    // ("*": any, also none), values of tag that begin with valuePrefix.
    struct SchemeRule {
        std::string aidPrefix, tag, valuePrefix;
        std::optional<std::uint64_t> tagWord;  // PackShortKey(tag), set with tag
        TagInterDef reading;
    };
    void ReadSchemeReadings(InterpretationFileCache& files, std::vector<DefinitionIssue>& issues);
    void AddSchemeRule(const std::string& aidPrefix, std::string_view key, std::string_view source,
                       InterpretationFileCache& files, std::vector<DefinitionIssue>& issues,
                       const DefinitionIssue& where);
    // The reading of a tag's value: the first rule of Schemes.def that fits,
    // else TagInter.def's entry (or nothing).
    const TagInterDef* FindReading(std::string_view csTag, std::string_view csValue) const;
    // InterpretTag's text appended to out, and PrimitiveTag's parts: the
    // analysis writes every reading into its one text in place.
    void AppendInterpretation(std::string& out, std::string_view csTag, std::string_view csValue,
                              const std::string& csCommandData);
    // A FILE entry's reading of the value appended to out; false where the
    // file's type has none for it (the bare label is shown then).
    bool AppendFileReading(std::string& out, const TagInterDef& entry, std::string_view csTag, std::string_view csValue,
                           const std::string& csCommandData);
    void AppendConstructParts(std::string& out, const TagInterDef& entry, std::string_view csTag,
                              std::string_view csValue, const std::string& csCommandData);
    void AppendPrimitiveParts(std::string& out, const std::string& csCommandData, std::string_view csValue);
    // One part of a Prim.def block after its length line: value line, reading
    // and EMV fields (part is emptied for the Issuer Application Data).
    void AppendPrimitivePart(std::string& out, std::string_view name, std::string_view part,
                             const std::string& csCommandData);
    std::string DepthLimitText(std::string_view csTag) const;
    // The elements of TLV data appended to out, as AnalyseTLV shows them;
    // false where the data stops being TLV.
    bool AnalyseElements(const std::string& data, const std::string& csCommandData, std::string& out);
    // What the log shows for one primitive element's value, appended to out:
    // its interpretation (which also fills the EMV field store), under the
    // value's bytes unless the value was split into parts. The EMV fields are
    // filled as ObtainEMVFields does, which needs no response text.
    void AppendValueText(std::string& out, std::string_view tag, std::string_view value,
                         const std::string& csCommandData);
    struct DolElement {
        std::string tag, lengthText, value;
    };
    // Each element of a data object list whose value lies within the command,
    // in list order; the values follow one another from dataStart (a digit index).
    static std::vector<DolElement> WalkDOL(const std::string& dol, const std::string& command, std::size_t dataStart);

    std::filesystem::path interpretationFileDir_;
    std::vector<CommandDef> CommandDefs;
    std::unordered_map<std::string, std::vector<std::size_t>> commandsByINS_;
    Table<SW1SW2Def> SW1SW2Defs;
    Table<TagDef> TagsDefs;
    Table<TagDescDef> TagsDescDefs;
    Table<TagInterDef> TagInterDefs;
    std::vector<SchemeRule> schemeRules_;
    // The words of the rules' short tags, each once, and whether a rule has a
    // longer tag: most elements' tags have no rule, which these tell at once.
    std::vector<std::uint64_t> schemeTagWords_;
    bool schemeLongTags_ = false;
    bool MayHaveSchemeRule(std::optional<std::uint64_t> tagWord) const;
    std::string csSelectedAID_;
    Table<PrimDef> PrimDefs;
    bool bPrimitiveDone = false;
    int nInterpretDepth_ = 0;
    std::array<std::vector<DefinitionIssue>, kIssueSlots> issues_;
};

}  // namespace TavroServer
