#include "devices/CardStateFile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/BoundedRead.h"
#include "core/PrivateFile.h"

namespace TavroDevices {

namespace {

const char* kHeader = "# Kestrix Tavro simulator card, state format 1";

std::string Hex16(uint16_t v) { return ToHex(Be16Bytes(v)); }

}  // namespace

std::filesystem::path CardStateFilePath(const std::filesystem::path& dataRoot) {
    return dataRoot / "SimulatorCard.state";
}

std::string CardStateText(const CardState& s) {
    std::ostringstream out;
    out << kHeader << "\n";
    out << "edition=" << (s.variant.edition == Edition::Vetra ? "vetra" : "standard") << "\n";
    out << "version=" << ToHex(s.variant.version.data(), s.variant.version.size()) << "\n";
    out << "protocol=" << (s.variant.protocol == Protocol::T0 ? "T0" : "T1") << "\n";
    out << "hasName=" << (s.hasName ? 1 : 0) << "\n";
    out << "name=" << ToHex(Bytes(s.name.begin(), s.name.end())) << "\n";
    out << "modeByte=" << ToHex(Bytes{s.modeByte}) << "\n";
    out << "inputArea=" << ToHex(s.inputArea) << "\n";
    out << "outputArea=" << ToHex(s.outputArea) << "\n";
    out << "inputWritten=" << s.inputWritten << "\n";
    out << "outputWritten=" << s.outputWritten << "\n";
    out << "outcome=" << ToHex(s.outcome) << "\n";
    out << "desKey=" << ToHex(s.desKey) << "\n";
    out << "aip=" << ToHex(s.aip) << "\n";
    out << "atc=" << ToHex(s.atc) << "\n";
    out << "cvr=" << ToHex(s.cvr) << "\n";
    out << "gacOffsets=" << ToHex(s.gacOffsets) << "\n";
    if (s.cvr2) out << "cvr2=" << ToHex(*s.cvr2) << "\n";
    out << "desDataClosed=" << (s.desDataClosed ? 1 : 0) << "\n";
    out << "iaOffsets=" << ToHex(s.iaOffsets) << "\n";
    out << "publicKey=" << ToHex(s.publicKey) << "\n";
    out << "privateKey=" << ToHex(s.privateKey) << "\n";
    out << "commandRecord=" << ToHex(s.commandRecord) << "\n";
    out << "gacRecord=" << ToHex(s.gacRecord) << "\n";
    out << "gacPosition=" << Hex16(s.gacPosition) << "\n";
    out << "iaDataRecord=" << ToHex(s.iaDataRecord) << "\n";
    out << "transactionBuffer=" << ToHex(s.transactionBuffer) << "\n";
    out << "iaDynamic=" << ToHex(s.iaDynamic) << "\n";
    out << "transactionCounter=" << Hex16(s.transactionCounter) << "\n";
    out << "transactionDue=" << (s.transactionDue ? 1 : 0) << "\n";
    return out.str();
}

namespace {

// The name=value lines of a state file, each with its line number, and the
// checked readings of their values; a refusal names the file, the line and
// the value.
class StateValues {
public:
    StateValues(const std::string& text, std::string where) : where_(std::move(where)) { ReadLines(text); }

    [[noreturn]] void Fail(const std::string& name, const std::string& why) const {
        const auto it = values_.find(name);
        const std::string at = it != values_.end() ? " line " + std::to_string(it->second.second) : "";
        throw std::runtime_error(where_ + at + ": " + name + " " + why);
    }

    const std::string* Text(const std::string& name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? nullptr : &it->second.first;
    }

    // The value as bytes, of the given size when one is given.
    std::optional<Bytes> Hex(const std::string& name, std::optional<std::size_t> size) const {
        const std::string* text = Text(name);
        if (!text) return std::nullopt;
        Bytes b;
        try {
            b = FromHex(*text);
        } catch (const std::invalid_argument& e) {
            Fail(name, std::string("is not hex: ") + e.what());
        }
        if (size && b.size() != *size)
            Fail(name, "must be " + std::to_string(*size) + " bytes, not " + std::to_string(b.size()));
        return b;
    }

    // A record or key of its own length: no longer than the card keeps, so
    // that its length fits the card's two-byte length fields and its answer.
    std::optional<Bytes> Record(const std::string& name) const {
        auto b = Hex(name, std::nullopt);
        if (b && b->size() > kCommandRecordCapacity) Fail(name, "is longer than the card's record");
        return b;
    }

    bool Flag(const std::string& name) const {
        const std::string* text = Text(name);
        if (!text) return false;
        if (*text != "0" && *text != "1") Fail(name, "must be 0 or 1");
        return *text == "1";
    }

    std::size_t Number(const std::string& name, std::size_t max) const {
        const std::string* text = Text(name);
        if (!text) return 0;
        if (text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 6 ||
            std::stoul(*text) > max)
            Fail(name, "must be a number up to " + std::to_string(max));
        return std::stoul(*text);
    }

private:
    void ReadLines(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        std::size_t lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (lineNo == 1) {
                if (line != kHeader)
                    throw std::runtime_error(where_ + ": not a simulator card state file (first line)");
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                throw std::runtime_error(where_ + " line " + std::to_string(lineNo) + ": no '='");
            values_[line.substr(0, eq)] = {line.substr(eq + 1), lineNo};
        }
        if (lineNo == 0) throw std::runtime_error(where_ + ": empty file");
    }

    std::string where_;
    std::map<std::string, std::pair<std::string, std::size_t>> values_;
};

// Edition, version and protocol: what the card is.
void ReadMake(const StateValues& v, CardState& s) {
    if (const std::string* edition = v.Text("edition")) {
        if (*edition == "vetra") s.variant.edition = Edition::Vetra;
        else if (*edition != "standard") v.Fail("edition", "must be standard or vetra");
    }
    if (auto version = v.Hex("version", 4)) std::copy(version->begin(), version->end(), s.variant.version.begin());
    if (const std::string* protocol = v.Text("protocol")) {
        if (*protocol == "T0") s.variant.protocol = Protocol::T0;
        else if (*protocol != "T1") v.Fail("protocol", "must be T0 or T1");
    }
}

// What a download writes: the name, the test mode, the areas and the outcome templates.
void ReadTestFile(const StateValues& v, CardState& s) {
    s.hasName = v.Flag("hasName");
    if (auto name = v.Hex("name", std::nullopt)) {
        if (name->size() > kMaxNameLength) v.Fail("name", "is longer than 63 characters");
        s.name.assign(name->begin(), name->end());
    }
    if (auto b = v.Hex("modeByte", 1)) s.modeByte = (*b)[0];
    if (auto b = v.Hex("inputArea", kInputAreaSize)) s.inputArea = *b;
    if (auto b = v.Hex("outputArea", kOutputAreaSize)) s.outputArea = *b;
    s.inputWritten = v.Number("inputWritten", kInputAreaSize);
    s.outputWritten = v.Number("outputWritten", kOutputAreaSize);
    if (auto b = v.Hex("outcome", kOutcomeSize)) s.outcome = *b;
}

// The card data and keys.
void ReadCardData(const StateValues& v, CardState& s) {
    if (auto key = v.Hex("desKey", std::nullopt)) {
        if (!key->empty() && key->size() != 16) v.Fail("desKey", "must be 16 bytes or none");
        s.desKey = *key;
    }
    if (auto b = v.Hex("aip", 2)) s.aip = *b;
    if (auto b = v.Hex("atc", 2)) s.atc = *b;
    if (auto b = v.Hex("cvr", 4)) s.cvr = *b;
    if (auto b = v.Hex("gacOffsets", 16)) s.gacOffsets = *b;
    if (auto b = v.Hex("cvr2", 4)) s.cvr2 = *b;
    s.desDataClosed = v.Flag("desDataClosed");
    if (auto b = v.Hex("iaOffsets", 7)) s.iaOffsets = *b;
    if (auto b = v.Record("publicKey")) s.publicKey = *b;
    if (auto b = v.Record("privateKey")) s.privateKey = *b;
}

// What the last transaction left: the records, the buffer and the counter.
void ReadTransactionRecord(const StateValues& v, CardState& s) {
    if (auto b = v.Record("commandRecord")) s.commandRecord = *b;
    if (auto b = v.Record("gacRecord")) s.gacRecord = *b;
    if (auto b = v.Hex("gacPosition", 2)) s.gacPosition = Be16(*b, 0);
    if (auto b = v.Record("iaDataRecord")) s.iaDataRecord = *b;
    if (auto b = v.Hex("transactionBuffer", kTransactionBufferSize)) s.transactionBuffer = *b;
    if (auto b = v.Record("iaDynamic")) s.iaDynamic = *b;
    if (auto b = v.Hex("transactionCounter", 2)) s.transactionCounter = Be16(*b, 0);
    s.transactionDue = v.Flag("transactionDue");
}

}  // namespace

CardState ParseCardState(const std::string& text, const std::string& where) {
    const StateValues values(text, where);
    CardState s;
    ReadMake(values, s);
    ReadTestFile(values, s);
    ReadCardData(values, s);
    ReadTransactionRecord(values, s);
    return s;
}

CardState LoadCardState(const std::filesystem::path& file) {
    std::string text;
    try {
        text = Tavro::ReadBoundedFile(file, Tavro::kCardStateFile);
    } catch (const Tavro::FileReadError& e) {
        // No file yet is a new card; any other failure must not pass as one.
        if (e.reason() == Tavro::FileReadError::Reason::Missing) return CardState();
        throw;
    }
    return ParseCardState(text, file.string());
}

void SaveCardState(const std::filesystem::path& file, const CardState& state) {
    Tavro::WriteOwnerOnlyFile(file, CardStateText(state));
}

}  // namespace TavroDevices
