// The card's own command set, as the tool's reader sends it: the card's make,
// its test file, card data and keys, and the read-back of its record.
#include <algorithm>

#include "devices/SimulatorCard.h"
#include "devices/ToolCommandSet.h"

namespace TavroDevices {

namespace {

using namespace ToolCommandSet;

constexpr uint16_t kKeyFile = 0x0012;
constexpr uint16_t kCardDataFile = 0x5001;

struct Apdu {
    uint8_t cla, ins, p1, p2, p3;
    Bytes body;  // everything after the five header bytes
};

Apdu Parse(const Bytes& c) {
    Apdu a{c[0], c[1], c[2], c[3], c.size() > 4 ? c[4] : uint8_t{0}, {}};
    if (c.size() > 5) a.body.assign(c.begin() + 5, c.end());
    return a;
}

Bytes Sw(uint16_t sw) { return Be16Bytes(sw); }

Bytes WithOk(Bytes data) {
    data.push_back(0x90);
    data.push_back(0x00);
    return data;
}

// The data field of a command that carries P3 bytes, with or without an Le
// byte behind them; nothing when the lengths do not agree.
std::optional<Bytes> DataField(const Apdu& a) {
    if (a.body.size() != a.p3 && a.body.size() != a.p3 + 1u) return std::nullopt;
    return Bytes(a.body.begin(), a.body.begin() + a.p3);
}

// A read command: the header alone, or (as the tool sends its read binary) with
// one 00 behind it.
bool IsRead(const Apdu& a) { return a.body.empty() || (a.body.size() == 1 && a.body[0] == 0); }

Bytes Fci(uint16_t fileId) {
    return {0x62, 0x04, 0x83, 0x02, static_cast<uint8_t>(fileId >> 8), static_cast<uint8_t>(fileId & 0xFF)};
}

Bytes Block(const Bytes& store, std::size_t block) {
    Bytes out(128, 0);
    std::size_t from = block * 128;
    for (std::size_t i = 0; i < 128 && from + i < store.size(); ++i) out[i] = store[from + i];
    return out;
}

void ClearArea(Bytes& area, uint8_t filler) {
    std::fill(area.begin(), area.end(), 0);
    std::fill(area.begin(), area.begin() + kAreaIndexSize, filler);
}

}  // namespace

// One command from the tool's reader: its header, the card's state and the
// events the command raises. Each handler answers one command of the table
// below.
class SimulatorCard::ToolExchange {
public:
    ToolExchange(CardState& state, ToolSession& tool, const Apdu& apdu, std::vector<CardEvent>& events)
        : state_(state), tool_(tool), a(apdu), events_(events), t0(state.variant.protocol == Protocol::T0) {}

    Bytes GetResponse();
    Bytes ReadVersion() { return Reply(Bytes(state_.variant.version.begin(), state_.variant.version.end())); }
    Bytes ReadLogLengths();
    Bytes ReadRecordBlock() { return Reply(Block(state_.commandRecord, a.p2)); }
    Bytes ReadGacRecord() { return Reply(state_.gacRecord); }
    Bytes ReadInternalAuthData() { return Reply(state_.iaDataRecord); }
    Bytes ReadTransactionBuffer() { return Reply(state_.transactionBuffer); }
    Bytes ReadInternalAuthDynamic() { return Reply(state_.iaDynamic); }
    Bytes InitialiseRecord();
    Bytes ReadTestFileName();
    Bytes WriteTestFileName();
    Bytes WriteInputBlock() { return WriteBlock(state_.inputArea, state_.inputWritten, 0x07); }
    Bytes WriteOutputBlock() { return WriteBlock(state_.outputArea, state_.outputWritten, 0xFF); }
    Bytes ReadInputBlock() { return Reply(Block(state_.inputArea, a.p2)); }
    Bytes ReadOutputBlock() { return Reply(Block(state_.outputArea, a.p2)); }
    Bytes WriteOutcome();
    Bytes ReadOutcome() { return Reply(state_.outcome); }
    Bytes WriteDesData();
    Bytes CloseDesData();
    Bytes WriteInternalAuthOffsets();
    Bytes SelectMf();
    Bytes WriteRsaKey();
    Bytes SelectFile();
    Bytes UpdateKeyFile();
    Bytes ReadBinary();

private:
    Bytes Reply(const Bytes& data) const;
    Bytes Changed(uint16_t sw = kOk);
    Bytes Select(uint16_t fileId);
    Bytes WriteBlock(Bytes& area, std::size_t& written, uint8_t filler);

    CardState& state_;
    ToolSession& tool_;
    const Apdu& a;
    std::vector<CardEvent>& events_;
    const bool t0;
};

namespace {

// Which edition knows a command: the other one answers 6D 00 with no data,
// which is how the tool tells the editions apart.
enum class Editions { Both, StandardOnly, VetraOnly };

struct ToolHandler {
    Header header;
    Editions editions;
    Bytes (SimulatorCard::ToolExchange::*answer)();
};

using X = SimulatorCard::ToolExchange;
constexpr ToolHandler kToolHandlers[] = {
    {kReadVersion, Editions::Both, &X::ReadVersion},
    {kReadLogLengths, Editions::StandardOnly, &X::ReadLogLengths},
    {kReadLogLengthsVetra, Editions::VetraOnly, &X::ReadLogLengths},
    {kReadRecordBlock, Editions::StandardOnly, &X::ReadRecordBlock},
    {kReadRecordBlockVetra, Editions::VetraOnly, &X::ReadRecordBlock},
    {kReadGacRecord, Editions::Both, &X::ReadGacRecord},
    {kReadInternalAuthData, Editions::Both, &X::ReadInternalAuthData},
    {kReadTransactionBuffer, Editions::Both, &X::ReadTransactionBuffer},
    {kReadInternalAuthDynamic, Editions::Both, &X::ReadInternalAuthDynamic},
    {kInitialiseRecord, Editions::Both, &X::InitialiseRecord},
    {kReadTestFileName, Editions::Both, &X::ReadTestFileName},
    {kWriteTestFileName, Editions::Both, &X::WriteTestFileName},
    {kWriteInputBlock, Editions::StandardOnly, &X::WriteInputBlock},
    {kWriteInputBlockVetra, Editions::VetraOnly, &X::WriteInputBlock},
    {kWriteInputBlockOlder, Editions::Both, &X::WriteInputBlock},
    {kWriteOutputBlock, Editions::StandardOnly, &X::WriteOutputBlock},
    {kWriteOutputBlockVetra, Editions::VetraOnly, &X::WriteOutputBlock},
    {kWriteOutputBlockOlder, Editions::Both, &X::WriteOutputBlock},
    {kReadInputBlock, Editions::Both, &X::ReadInputBlock},
    {kReadOutputBlock, Editions::Both, &X::ReadOutputBlock},
    {kWriteOutcome, Editions::Both, &X::WriteOutcome},
    {kReadOutcome, Editions::Both, &X::ReadOutcome},
    {kWriteDesData, Editions::Both, &X::WriteDesData},
    {kWriteDesDataOlder, Editions::Both, &X::WriteDesData},
    {kCloseDesData, Editions::Both, &X::CloseDesData},
    {kWriteInternalAuthOffsets, Editions::Both, &X::WriteInternalAuthOffsets},
    {kWriteInternalAuthOffsetsOlder, Editions::Both, &X::WriteInternalAuthOffsets},
    {kSelectMf, Editions::Both, &X::SelectMf},
    {kWriteRsaKey, Editions::Both, &X::WriteRsaKey},
    {kSelectFile, Editions::Both, &X::SelectFile},
    {kUpdateKeyFile, Editions::Both, &X::UpdateKeyFile},
    {kReadBinary, Editions::Both, &X::ReadBinary},
};

bool Knows(Editions editions, bool vetra) {
    return editions == Editions::Both || (editions == Editions::VetraOnly) == vetra;
}

}  // namespace

Bytes SimulatorCard::ToolCommand(const Bytes& command, std::vector<CardEvent>& events) {
    const Apdu a = Parse(command);
    ToolExchange exchange(state_, tool_, a, events);
    const Header header{a.cla, a.ins};
    if (header == kGetResponse) return exchange.GetResponse();
    // Any other command ends what a 61xx announced.
    tool_.pendingResponse.clear();
    const bool vetra = state_.variant.edition == Edition::Vetra;
    for (const auto& handler : kToolHandlers) {
        if (handler.header != header) continue;
        return Knows(handler.editions, vetra) ? (exchange.*handler.answer)() : Sw(kInsNotSupported);
    }
    return Sw(kInsNotSupported);
}

// ---- The shapes every command shares ----------------------------------------

// A read of fixed or variable length. Le 00 asks for whatever there is; under
// T=0 the card then says how much with 6Cxx, as a T=0 card must.
Bytes SimulatorCard::ToolExchange::Reply(const Bytes& data) const {
    if (!IsRead(a)) return Sw(kWrongLength);
    bool lengthKnown = a.p3 != 0 || !t0;
    if (a.p3 != 0 && a.p3 != data.size()) {
        if (!t0 || data.size() > 255) return Sw(kWrongLength);
        lengthKnown = false;
    }
    if (!lengthKnown && !data.empty() && data.size() <= 255)
        return Sw(kExactLengthBase | static_cast<uint16_t>(data.size()));
    return WithOk(data);
}

Bytes SimulatorCard::ToolExchange::Changed(uint16_t sw) {
    events_.push_back(CardEvent::Changed);
    return Sw(sw);
}

// A selected file answers with its FCI; under T=0 through GET RESPONSE.
Bytes SimulatorCard::ToolExchange::Select(uint16_t fileId) {
    tool_.selectedFile = fileId;
    Bytes fci = Fci(fileId);
    if (t0) {
        tool_.pendingResponse = fci;
        return Sw(kResponseBytesBase | static_cast<uint16_t>(fci.size()));
    }
    return WithOk(fci);
}

Bytes SimulatorCard::ToolExchange::WriteBlock(Bytes& area, std::size_t& written, uint8_t filler) {
    auto data = DataField(a);
    if (!data) return Sw(kWrongLength);
    if (data->size() > 192) return Sw(kWrongLength);
    std::size_t offset = a.p2 * 192u;
    if (offset + data->size() > area.size()) return Sw(kNotEnoughSpace);
    // Block 0 begins a new test file: nothing of an earlier, longer one stays.
    if (a.p2 == 0) {
        ClearArea(area, filler);
        written = 0;
        // A new download replaces a transaction still due for the last one.
        state_.transactionDue = false;
        events_.push_back(CardEvent::DownloadStarted);
    }
    std::copy(data->begin(), data->end(), area.begin() + static_cast<std::ptrdiff_t>(offset));
    written = std::max(written, offset + data->size());
    return Changed();
}

// ---- The commands, in the order of the table ------------------------------------

Bytes SimulatorCard::ToolExchange::GetResponse() {
    if (tool_.pendingResponse.empty()) return Sw(kConditionsNotSatisfied);
    Bytes out = std::move(tool_.pendingResponse);
    tool_.pendingResponse.clear();
    return WithOk(out);
}

Bytes SimulatorCard::ToolExchange::ReadLogLengths() {
    // How the tool looks for a log: the operator's sign that it waits.
    events_.push_back(CardEvent::ToolLooksForLog);
    return Reply(Concat({Be16Bytes(static_cast<uint16_t>(state_.commandRecord.size())),
                         Be16Bytes(static_cast<uint16_t>(state_.gacRecord.size())), Be16Bytes(state_.gacPosition)}));
}

Bytes SimulatorCard::ToolExchange::InitialiseRecord() {
    if (!DataField(a) || a.p3 != 1) return Sw(kWrongLength);
    state_.ClearRecord();
    return Changed();
}

Bytes SimulatorCard::ToolExchange::ReadTestFileName() {
    Bytes out(64, 0);
    std::copy(state_.name.begin(), state_.name.end(), out.begin());
    // Byte 62 marks an applet that works under T=0; a name of 63 characters
    // has its last character there, and the name wins.
    if (state_.variant.protocol == Protocol::T0 && state_.name.size() < 63) out[62] = 0x99;
    out[63] = ModeCode(state_.modeByte);
    return Reply(out);
}

Bytes SimulatorCard::ToolExchange::WriteTestFileName() {
    auto data = DataField(a);
    if (!data) return Sw(kWrongLength);
    if (data->size() > kMaxNameLength) return Sw(kWrongData);
    state_.name.assign(data->begin(), data->end());
    state_.hasName = !data->empty();
    state_.modeByte = a.p1;
    return Changed();
}

Bytes SimulatorCard::ToolExchange::WriteOutcome() {
    auto data = DataField(a);
    if (!data) return Sw(kWrongLength);
    if (a.p2 + data->size() > kOutcomeSize) return Sw(kNotEnoughSpace);
    std::copy(data->begin(), data->end(), state_.outcome.begin() + a.p2);
    if (a.p2 == 0x78) {
        // The TSI template is the last thing a download writes.
        state_.transactionDue = true;
        events_.push_back(CardEvent::DownloadFinished);
    }
    return Changed();
}

Bytes SimulatorCard::ToolExchange::WriteDesData() {
    auto data = DataField(a);
    if (!data || (data->size() != 0x28 && data->size() != 0x2C)) return Sw(kWrongLength);
    state_.desKey = Slice(*data, 0, 16);
    state_.aip = Slice(*data, 16, 2);
    state_.atc = Slice(*data, 18, 2);
    state_.cvr = Slice(*data, 20, 4);
    state_.gacOffsets = Slice(*data, 24, 16);
    if (data->size() == 0x2C) state_.cvr2 = Slice(*data, 40, 4);
    else state_.cvr2.reset();
    state_.transactionCounter = Be16(state_.atc, 0);
    state_.desDataClosed = false;
    return Changed();
}

Bytes SimulatorCard::ToolExchange::CloseDesData() {
    auto data = DataField(a);
    if (!data || data->size() != 1) return Sw(kWrongLength);
    state_.desDataClosed = true;
    return Changed();
}

Bytes SimulatorCard::ToolExchange::WriteInternalAuthOffsets() {
    auto data = DataField(a);
    if (!data || data->size() != 7) return Sw(kWrongLength);
    state_.iaOffsets = *data;
    return Changed();
}

Bytes SimulatorCard::ToolExchange::SelectMf() {
    auto data = DataField(a);
    if (!data || data->size() != 2) return Sw(kWrongLength);
    if (Be16(*data, 0) != 0x3F00) return Sw(kFileNotFound);
    return Select(0x3F00);
}

Bytes SimulatorCard::ToolExchange::WriteRsaKey() {
    auto data = DataField(a);
    if (!data || data->empty()) return Sw(kWrongLength);
    if (a.p1 == 0x02) state_.publicKey = *data;
    else if (a.p1 == 0x01) state_.privateKey = *data;
    else return Sw(kWrongP1P2);
    return Changed();
}

Bytes SimulatorCard::ToolExchange::SelectFile() {
    auto data = DataField(a);
    if (!data || data->size() != 2) return Sw(kWrongLength);
    uint16_t fid = Be16(*data, 0);
    if (fid != kKeyFile && fid != kCardDataFile) return Sw(kFileNotFound);
    return Select(fid);
}

Bytes SimulatorCard::ToolExchange::UpdateKeyFile() {
    // The older generation's key file 0012: public key at 10, private at 77.
    auto data = DataField(a);
    if (!data || data->empty()) return Sw(kWrongLength);
    if (tool_.selectedFile != kKeyFile) return Sw(kNoCurrentFile);
    uint16_t offset = static_cast<uint16_t>(a.p1 << 8 | a.p2);
    if (offset == 0x000A) state_.publicKey = *data;
    else if (offset == 0x004D) state_.privateKey = *data;
    else return Sw(kWrongP1P2);
    return Changed();
}

Bytes SimulatorCard::ToolExchange::ReadBinary() {
    if (!IsRead(a) || a.p3 == 0) return Sw(kWrongLength);
    std::size_t offset = static_cast<std::size_t>(a.p1 << 8 | a.p2);
    Bytes file;
    if (tool_.selectedFile == kCardDataFile) {
        // The card data file holds what the terminal may see; never the DEA key.
        file = Concat({state_.aip, state_.atc, state_.cvr, state_.gacOffsets, state_.iaOffsets,
                       state_.cvr2.value_or(Bytes(4, 0))});
    } else if (tool_.selectedFile == kKeyFile) {
        // Up to the private key, which is never read out.
        file.assign(77, 0);
        for (std::size_t i = 0; i < state_.publicKey.size() && 10 + i < 77; ++i) file[10 + i] = state_.publicKey[i];
    } else {
        return Sw(kNoCurrentFile);
    }
    if (offset + a.p3 > file.size()) return Sw(kSecurityNotSatisfied);
    return WithOk(Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                        file.begin() + static_cast<std::ptrdiff_t>(offset + a.p3)));
}

}  // namespace TavroDevices
