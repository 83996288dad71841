// The card in a terminal: it answers from its test file, follows up its own
// 61xx and 6Cxx answers, computes its cryptogram and signature, and records
// what the terminal sends in the layout the tool's upload reads.
#include <algorithm>

#include "devices/BuiltInRecords.h"
#include "devices/CardCrypto.h"
#include "devices/SimulatorCard.h"

namespace TavroDevices {

namespace {

Bytes Sw(uint16_t sw) { return Be16Bytes(sw); }

Bytes WithoutProcedureByte(const Bytes& second) {
    if (!second.empty() && second[0] == 0xC0) return Bytes(second.begin() + 1, second.end());
    return second;
}

bool BeginsWith(const Bytes& b, uint8_t first) { return !b.empty() && b[0] == first; }

// The data field of a command: Lc bytes after the header, fewer when the
// command stops early.
Bytes DataOf(const Bytes& c) {
    if (c.size() <= 5) return {};
    std::size_t lc = c[4];
    return Bytes(c.begin() + 5, c.begin() + 5 + static_cast<std::ptrdiff_t>(std::min(lc, c.size() - 5)));
}

std::optional<std::size_t> FindTag(const Bytes& response, const Bytes& tag) {
    if (response.size() < tag.size()) return std::nullopt;
    auto it = std::search(response.begin(), response.end(), tag.begin(), tag.end());
    if (it == response.end()) return std::nullopt;
    return static_cast<std::size_t>(it - response.begin()) + tag.size();
}

// Puts value at index of response unless it would cover the status word.
void Place(Bytes& response, std::optional<std::size_t> index, const Bytes& value) {
    if (!index || response.size() < 2 || *index + value.size() > response.size() - 2) return;
    std::copy(value.begin(), value.end(), response.begin() + static_cast<std::ptrdiff_t>(*index));
}

std::optional<std::size_t> IndexOf(std::size_t areaOffset, std::size_t templateOffset) {
    if (areaOffset < templateOffset) return std::nullopt;
    return areaOffset - templateOffset;
}

}  // namespace

void SimulatorCard::StartTerminalSession() {
    terminal_ = TerminalSession{};
    terminal_.input = DecodeArea(state_.inputArea, false);
    terminal_.output = DecodeArea(state_.outputArea, true);
    terminal_.inputUsed.assign(terminal_.input.size(), false);
    terminal_.outputUsed.assign(terminal_.output.size(), false);
    // A test file that selects the payment system environment.
    std::string inputHex = ToHex(state_.inputArea);
    terminal_.pseConfigured = inputHex.find("00A404000E") != std::string::npos;
}

void SimulatorCard::RecordEntry(const Bytes& entry) {
    std::size_t n = std::min<std::size_t>(entry.size(), 254);
    if (state_.commandRecord.size() + 1 + n > kCommandRecordCapacity) return;  // full: the rest is lost
    state_.commandRecord.push_back(n == 254 ? 0 : static_cast<uint8_t>(n));
    state_.commandRecord.insert(state_.commandRecord.end(), entry.begin(),
                                entry.begin() + static_cast<std::ptrdiff_t>(n));
}

void SimulatorCard::RecordResponse(const Bytes& response) {
    // A 77 81 FB template fills the 254 bytes an entry can say; its status
    // word follows outside the entry.
    if (response.size() == 256 && response[0] == 0x77 && response[1] == 0x81 && response[2] == 0xFB) {
        if (state_.commandRecord.size() + 257 > kCommandRecordCapacity) return;
        state_.commandRecord.push_back(0);
        state_.commandRecord.insert(state_.commandRecord.end(), response.begin(), response.end());
        return;
    }
    RecordEntry(response);
}

void SimulatorCard::RecordGac(const Bytes& command, bool& inCommandRecord) {
    int number = terminal_.gacCount++;
    Bytes header(command.begin(),
                 command.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, command.size())));
    header.resize(5, 0);
    Bytes data = DataOf(command);
    inCommandRecord = false;
    if (CddaCondition(state_) && number < 2) {
        if (number == 0) {
            state_.gacRecord = header;
            std::copy_n(data.begin(), std::min(data.size(), kTransactionBufferSize - 16),
                        state_.transactionBuffer.begin() + 16);
        } else {
            state_.gacRecord.resize(5, 0);
            state_.gacRecord.insert(state_.gacRecord.end(), header.begin(), header.end());
            if (header[2] == 0x00) {
                // A second Generate AC that asks for an AAC keeps its data here.
                state_.gacRecord.insert(state_.gacRecord.end(), data.begin(), data.end());
            } else {
                std::size_t at = SecondGacBufferOffset(state_.variant);
                std::copy_n(data.begin(), std::min(data.size(), kTransactionBufferSize - at),
                            state_.transactionBuffer.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        return;
    }
    if (!NewLogging(state_.variant) && number == 0 && !state_.commandRecord.empty()) {
        // The older layout keeps the first Generate AC whole, with the place in
        // the command record where it belongs.
        state_.gacRecord = command;
        state_.gacPosition = static_cast<uint16_t>(state_.commandRecord.size());
        return;
    }
    RecordEntry(command);
    inCommandRecord = true;
}

void SimulatorCard::ComputeGac(const TestFileEntry& entry, const Bytes& command, Bytes& response) {
    const Bytes& o = state_.gacOffsets;
    if (state_.desKey.size() != 16 || o.size() != 16 || response.size() < 3) return;
    const std::size_t t = entry.secondOffset + 1;  // the template tag follows C0
    const bool format1 = response[0] >= 0x80 && response[0] <= 0x8F;
    std::optional<std::size_t> ac, cid;
    if (o[10] == 1 && Be16(o, 0) == t) {
        ac = IndexOf(Be16(o, 2), t);
        cid = IndexOf(Be16(o, 4), t);
    } else if (o[11] == 1 && Be16(o, 6) == t) {
        cid = IndexOf(Be16(o, 8), t);
        ac = format1 ? std::optional<std::size_t>(5) : FindTag(response, {0x9F, 0x26, 0x08});
    } else {
        return;
    }
    Bytes atc = Be16Bytes(state_.transactionCounter);
    if (format1) {
        if (cid) Place(response, *cid + 1, atc);
    } else {
        Place(response, FindTag(response, {0x9F, 0x36, 0x02}), atc);
    }
    Bytes macInput = Concat({DataOf(command), state_.aip, atc, state_.cvr});
    Place(response, ac, RetailMac(state_.desKey, macInput));
}

bool SimulatorCard::SignIa(const TestFileEntry& entry, const Bytes& command, Bytes& response) {
    const Bytes& o = state_.iaOffsets;
    const std::size_t t = entry.secondOffset + 1;
    if (o.size() != 7 || o[4] != 1 || Be16(o, 0) != t || response.size() < 3) return false;
    auto index = IndexOf(Be16(o, 2), t);
    if (!index || Be16(o, 2) == 0) return false;
    Bytes modulus = state_.publicKey;
    while (!modulus.empty() && modulus.back() == 0xFF) modulus.pop_back();  // the tool's padding
    const std::size_t n = modulus.size();
    if (n < 32 || state_.privateKey.size() < n || *index + n > response.size() - 2) return false;
    Bytes exponent(state_.privateKey.begin(), state_.privateKey.begin() + static_cast<std::ptrdiff_t>(n));

    // Signed Dynamic Application Data (EMV Book 2, 6.5): the ICC dynamic data
    // is the ICC Dynamic Number, here the card's ATC.
    Bytes dynamic = Concat({{0x02}, Be16Bytes(state_.transactionCounter)});
    Bytes body = Concat({{0x05, 0x01, static_cast<uint8_t>(dynamic.size())}, dynamic});
    body.resize(n - 22, 0xBB);
    Bytes hash = Sha1(Concat({body, DataOf(command)}));
    Bytes block = Concat({{0x6A}, body, hash, {0xBC}});
    Place(response, index, RsaRaw(block, exponent, modulus));

    // The dynamic part as D0 22 gives it back: its place counts from the
    // card's response buffer, 100 bytes in, less a byte for each long
    // template header that the tool adds back.
    std::size_t inScripted = *index + 1;  // the scripted response keeps its C0
    std::size_t a = response[0] == 0x80 ? 1 : 0;
    std::size_t b = response[1] > 0x7F ? 1 : 0;
    // The status word is that of the D0 22 answer itself.
    state_.iaDynamic = Concat({Be16Bytes(static_cast<uint16_t>(inScripted + 100 - a - b)),
                               Bytes(response.begin() + static_cast<std::ptrdiff_t>(*index), response.end() - 2)});
    return true;
}

std::optional<Bytes> SimulatorCard::BuiltInRecord(const Bytes& c) const {
    if (c.size() != 5 || c[0] != 0x00 || c[1] != 0xB2) return std::nullopt;
    auto record = BuiltInRecordFor(c[2], c[3]);
    if (!record) return std::nullopt;
    const uint8_t le = c[4];
    const bool t1 = state_.variant.protocol == Protocol::T1;
    if (le == record->size() || (le == 0 && t1)) return Concat({*record, {0x90, 0x00}});
    return Sw(0x6C00 | static_cast<uint16_t>(record->size()));
}

std::optional<SimulatorCard::Answer> SimulatorCard::MatchOutput(const Bytes& c) {
    auto& s = terminal_;
    const std::size_t count = s.output.size();
    const std::size_t start = s.noPse && s.pseConfigured ? 1 : 0;
    if (start >= count || c.size() < 4) return std::nullopt;
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t i = (start + step) % count;
        const TestFileEntry& e = s.output[i];
        if (s.outputUsed[i] || !std::equal(c.begin(), c.begin() + 4, e.command.begin())) continue;
        // Le 00 gets the whole answer at once under T=1; under T=0 the card says
        // the length with 6Cxx first.
        const bool full = (c.size() > 4 && c[4] != 0) || state_.variant.protocol == Protocol::T1;
        if (!s.postGpo && (full || !e.secondResponse)) s.outputUsed[i] = true;
        Answer ans;
        if (BeginsWith(e.firstResponse, 0x6C) && e.secondResponse) {
            ans.reply = full ? WithoutProcedureByte(*e.secondResponse) : e.firstResponse;
        } else if (BeginsWith(e.firstResponse, 0x61) && e.secondResponse) {
            ans.reply = e.firstResponse;
            ans.followUp = WithoutProcedureByte(*e.secondResponse);
        } else {
            ans.reply = e.firstResponse;
        }
        return ans;
    }
    return std::nullopt;
}

SimulatorCard::Answer SimulatorCard::MatchInput(const Bytes& c) {
    auto& s = terminal_;
    const bool gac = c.size() >= 2 && c[0] == 0x80 && c[1] == 0xAE;
    const bool ia = c.size() >= 2 && c[0] == 0x00 && c[1] == 0x88;
    const bool gpo = c.size() >= 2 && c[0] == 0x80 && c[1] == 0xA8;
    std::optional<std::size_t> found;
    bool passedOver = false;
    for (std::size_t i = 0; i < s.input.size() && !found; ++i) {
        const Bytes& cmd = s.input[i].command;
        if (s.inputUsed[i] || !StartsWith(c, cmd)) continue;
        if (gpo && cmd.size() > 5 && c.size() > 8 && !(c[8] & 0x80) && !passedOver) {
            passedOver = true;
            continue;
        }
        found = i;
    }
    if (!found && (gac || ia) && s.input.size() > 1) {
        for (std::size_t i = 0; i + 1 < s.input.size() && !found; ++i) {
            const Bytes& cmd = s.input[i].command;
            if (!s.inputUsed[i] && cmd.size() >= 2 && cmd[0] == c[0] && cmd[1] == c[1]) found = i;
        }
    }
    Answer ans;
    if (!found) return ans;
    const TestFileEntry& e = s.input[*found];
    if (c.size() >= 5 && c[1] == 0xA4 && c[4] == 0x0E) s.noPse = false;
    if (gpo) s.inputUsed[*found] = true;
    if (c.size() >= 2 && c[0] == 0x00 && c[1] == 0x20 && e.firstResponse.size() >= 2 && e.firstResponse[0] == 0x63 &&
        (e.firstResponse[1] & 0xF0) == 0xC0)
        s.inputUsed[*found] = true;

    ans.reply = e.firstResponse;
    if (e.secondResponse && (BeginsWith(e.firstResponse, 0x61) || BeginsWith(e.firstResponse, 0x6C))) {
        Bytes second = WithoutProcedureByte(*e.secondResponse);
        if (gac) ComputeGac(e, c, second);
        if (ia) ans.signedIa = SignIa(e, c, second);
        if (BeginsWith(e.firstResponse, 0x61)) ans.followUp = second;
        else ans.repeatAnswer = second;
    }
    return ans;
}

// One terminal command in the card's order: the record begun, GET RESPONSE
// answered apart, the transaction counted, the answer found, the command
// recorded, and what the next command may fetch kept.
Bytes SimulatorCard::TerminalCommand(const Bytes& c, std::vector<CardEvent>& events) {
    events.push_back(CardEvent::Changed);
    BeginRecord();
    // GET RESPONSE is answered, never recorded.
    if (c[0] == 0x00 && c[1] == 0xC0) return AnswerGetResponse();
    terminal_.pendingGetResponse.reset();
    CountTransaction(c);
    const Answer ans = FindAnswer(c);
    RecordCommand(c, ans);
    KeepForNextCommand(c, ans);
    return ans.reply;
}

void SimulatorCard::BeginRecord() {
    // Every transaction begins a new record, with its first command; the
    // transaction a download made due is then under way.
    if (terminal_.recordBegun) return;
    state_.ClearRecord();
    state_.transactionDue = false;
    terminal_.recordBegun = true;
}

Bytes SimulatorCard::AnswerGetResponse() {
    auto& s = terminal_;
    if (!s.pendingGetResponse) return Sw(0x6985);
    Bytes out = std::move(*s.pendingGetResponse);
    s.pendingGetResponse.reset();
    return out;
}

void SimulatorCard::CountTransaction(const Bytes& c) {
    auto& s = terminal_;
    const bool gac = c[0] == 0x80 && c[1] == 0xAE;
    const bool gpo = (c[0] & 0xF0) == 0x80 && c[1] == 0xA8;
    if (gpo) s.postGpo = true;
    // The ATC counts transactions: once, at the first GET PROCESSING OPTIONS
    // or Generate AC of the session.
    if (!s.atcCounted && (gac || gpo)) {
        ++state_.transactionCounter;
        s.atcCounted = true;
    }
}

SimulatorCard::Answer SimulatorCard::FindAnswer(const Bytes& c) {
    auto& s = terminal_;
    Answer ans;
    // The repeat that a 6Cxx asked for, with the right Le.
    const bool repeat = s.pendingRepeatHeader && std::equal(c.begin(), c.begin() + 4, s.pendingRepeatHeader->begin());
    s.pendingRepeatHeader.reset();
    if (repeat) {
        ans.reply = s.pendingRepeatAnswer;
        return ans;
    }
    if (NewLogging(state_.variant)) {
        if (auto record = BuiltInRecord(c)) {
            ans.reply = *record;
            return ans;
        }
    }
    // A command with data is looked up among the input commands first.
    const bool withData = c.size() > 5;
    if (withData) {
        ans = MatchInput(c);
        if (!ans.reply.empty()) return ans;
    }
    if (auto out = MatchOutput(c)) return *out;
    if (!withData) {
        ans = MatchInput(c);
        if (!ans.reply.empty()) return ans;
    }
    ans.reply = Sw(c[1] == 0xA4 ? 0x6A82 : 0x6D00);
    return ans;
}

void SimulatorCard::RecordCommand(const Bytes& c, const Answer& ans) {
    auto& s = terminal_;
    const bool gac = c[0] == 0x80 && c[1] == 0xAE;
    const bool ia = c[0] == 0x00 && c[1] == 0x88;
    if (gac) {
        bool inCommandRecord = false;
        RecordGac(c, inCommandRecord);
        if (inCommandRecord && NewLogging(state_.variant))
            RecordResponse(ans.followUp ? *ans.followUp : ans.repeatAnswer ? *ans.repeatAnswer : ans.reply);
    } else if (ia && ans.signedIa && !s.iaKeptApart) {
        // The data the card signed is kept apart from the command's header.
        RecordEntry(Bytes(c.begin(), c.begin() + 5));
        state_.iaDataRecord = DataOf(c);
        s.iaKeptApart = true;
    } else {
        RecordEntry(c);
    }
}

void SimulatorCard::KeepForNextCommand(const Bytes& c, const Answer& ans) {
    auto& s = terminal_;
    if (ans.followUp) s.pendingGetResponse = *ans.followUp;
    if (ans.repeatAnswer) {
        s.pendingRepeatHeader = Bytes(c.begin(), c.begin() + 4);
        s.pendingRepeatAnswer = *ans.repeatAnswer;
    }
}

}  // namespace TavroDevices
