#include "devices/CardStateFile.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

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

CardState ParseCardState(const std::string& text, const std::string& where) {
    std::istringstream in(text);
    std::string line;
    std::size_t lineNo = 0;
    std::map<std::string, std::pair<std::string, std::size_t>> values;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != kHeader) throw std::runtime_error(where + ": not a simulator card state file (first line)");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) throw std::runtime_error(where + " line " + std::to_string(lineNo) + ": no '='");
        values[line.substr(0, eq)] = {line.substr(eq + 1), lineNo};
    }
    if (lineNo == 0) throw std::runtime_error(where + ": empty file");

    CardState s;
    auto fail = [&](const std::string& name, const std::string& why) {
        std::string at = values.count(name) ? " line " + std::to_string(values[name].second) : "";
        throw std::runtime_error(where + at + ": " + name + " " + why);
    };
    auto bytes = [&](const std::string& name, std::optional<std::size_t> size) -> std::optional<Bytes> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        Bytes b;
        try {
            b = FromHex(it->second.first);
        } catch (const std::invalid_argument& e) {
            fail(name, std::string("is not hex: ") + e.what());
        }
        if (size && b.size() != *size) fail(name, "must be " + std::to_string(*size) + " bytes, not " + std::to_string(b.size()));
        return b;
    };
    // A record or key of its own length: no longer than the card keeps, so
    // that its length fits the card's two-byte length fields and its answer.
    auto record = [&](const std::string& name) -> std::optional<Bytes> {
        auto b = bytes(name, std::nullopt);
        if (b && b->size() > kCommandRecordCapacity) fail(name, "is longer than the card's record");
        return b;
    };
    auto flag = [&](const std::string& name) {
        auto it = values.find(name);
        if (it == values.end()) return false;
        if (it->second.first != "0" && it->second.first != "1") fail(name, "must be 0 or 1");
        return it->second.first == "1";
    };
    auto number = [&](const std::string& name, std::size_t max) -> std::size_t {
        auto it = values.find(name);
        if (it == values.end()) return 0;
        const std::string& v = it->second.first;
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 6 || std::stoul(v) > max)
            fail(name, "must be a number up to " + std::to_string(max));
        return std::stoul(v);
    };

    if (auto it = values.find("edition"); it != values.end()) {
        if (it->second.first == "vetra") s.variant.edition = Edition::Vetra;
        else if (it->second.first != "standard") fail("edition", "must be standard or vetra");
    }
    if (auto v = bytes("version", 4)) std::copy(v->begin(), v->end(), s.variant.version.begin());
    if (auto it = values.find("protocol"); it != values.end()) {
        if (it->second.first == "T0") s.variant.protocol = Protocol::T0;
        else if (it->second.first != "T1") fail("protocol", "must be T0 or T1");
    }
    s.hasName = flag("hasName");
    if (auto v = bytes("name", std::nullopt)) {
        if (v->size() > kMaxNameLength) fail("name", "is longer than 63 characters");
        s.name.assign(v->begin(), v->end());
    }
    if (auto v = bytes("modeByte", 1)) s.modeByte = (*v)[0];
    if (auto v = bytes("inputArea", kInputAreaSize)) s.inputArea = *v;
    if (auto v = bytes("outputArea", kOutputAreaSize)) s.outputArea = *v;
    s.inputWritten = number("inputWritten", kInputAreaSize);
    s.outputWritten = number("outputWritten", kOutputAreaSize);
    if (auto v = bytes("outcome", kOutcomeSize)) s.outcome = *v;
    if (auto v = bytes("desKey", std::nullopt)) {
        if (!v->empty() && v->size() != 16) fail("desKey", "must be 16 bytes or none");
        s.desKey = *v;
    }
    if (auto v = bytes("aip", 2)) s.aip = *v;
    if (auto v = bytes("atc", 2)) s.atc = *v;
    if (auto v = bytes("cvr", 4)) s.cvr = *v;
    if (auto v = bytes("gacOffsets", 16)) s.gacOffsets = *v;
    if (auto v = bytes("cvr2", 4)) s.cvr2 = *v;
    s.desDataClosed = flag("desDataClosed");
    if (auto v = bytes("iaOffsets", 7)) s.iaOffsets = *v;
    if (auto v = record("publicKey")) s.publicKey = *v;
    if (auto v = record("privateKey")) s.privateKey = *v;
    if (auto v = record("commandRecord")) s.commandRecord = *v;
    if (auto v = record("gacRecord")) s.gacRecord = *v;
    if (auto v = bytes("gacPosition", 2)) s.gacPosition = Be16(*v, 0);
    if (auto v = record("iaDataRecord")) s.iaDataRecord = *v;
    if (auto v = bytes("transactionBuffer", kTransactionBufferSize)) s.transactionBuffer = *v;
    if (auto v = record("iaDynamic")) s.iaDynamic = *v;
    if (auto v = bytes("transactionCounter", 2)) s.transactionCounter = Be16(*v, 0);
    s.transactionDue = flag("transactionDue");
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
