// The card's own command set, as the tool's reader sends it: the card's make,
// its test file, card data and keys, and the read-back of its record.
#include <algorithm>

#include "devices/SimulatorCard.h"

namespace TavroDevices {

namespace {

constexpr uint16_t kOk = 0x9000;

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

Bytes SimulatorCard::ToolCommand(const Bytes& command, std::vector<CardEvent>& events) {
    Apdu a = Parse(command);
    const bool t0 = state_.variant.protocol == Protocol::T0;
    const bool vetra = state_.variant.edition == Edition::Vetra;
    if (a.cla == 0x00 && a.ins == 0xC0) {
        if (tool_.pendingResponse.empty()) return Sw(0x6985);
        Bytes out = std::move(tool_.pendingResponse);
        tool_.pendingResponse.clear();
        out.push_back(0x90);
        out.push_back(0x00);
        return out;
    }
    tool_.pendingResponse.clear();

    // A read of fixed or variable length. Le 00 asks for whatever there is; under
    // T=0 the card then says how much with 6Cxx, as a T=0 card must.
    auto reply = [&](const Bytes& data) -> Bytes {
        if (!IsRead(a)) return Sw(0x6700);
        bool lengthKnown = a.p3 != 0 || !t0;
        if (a.p3 != 0 && a.p3 != data.size()) {
            if (!t0 || data.size() > 255) return Sw(0x6700);
            lengthKnown = false;
        }
        if (!lengthKnown && !data.empty() && data.size() <= 255) return Sw(0x6C00 | static_cast<uint16_t>(data.size()));
        Bytes out = data;
        out.push_back(0x90);
        out.push_back(0x00);
        return out;
    };
    auto changed = [&](uint16_t sw = kOk) {
        events.push_back(CardEvent::Changed);
        return Sw(sw);
    };
    auto lengths = [&]() {
        return Concat({Be16Bytes(static_cast<uint16_t>(state_.commandRecord.size())),
                       Be16Bytes(static_cast<uint16_t>(state_.gacRecord.size())), Be16Bytes(state_.gacPosition)});
    };
    // A selected file answers with its FCI; under T=0 through GET RESPONSE.
    auto select = [&](uint16_t fileId) -> Bytes {
        tool_.selectedFile = fileId;
        Bytes fci = Fci(fileId);
        if (t0) {
            tool_.pendingResponse = fci;
            return Sw(0x6100 | static_cast<uint16_t>(fci.size()));
        }
        fci.push_back(0x90);
        fci.push_back(0x00);
        return fci;
    };
    auto writeBlock = [&](Bytes& area, std::size_t& written, uint8_t filler) -> Bytes {
        auto data = DataField(a);
        if (!data) return Sw(0x6700);
        if (data->size() > 192) return Sw(0x6700);
        std::size_t offset = a.p2 * 192u;
        if (offset + data->size() > area.size()) return Sw(0x6A84);
        // Block 0 begins a new test file: nothing of an earlier, longer one stays.
        if (a.p2 == 0) {
            ClearArea(area, filler);
            written = 0;
        }
        std::copy(data->begin(), data->end(), area.begin() + static_cast<std::ptrdiff_t>(offset));
        written = std::max(written, offset + data->size());
        return changed();
    };

    if (a.cla == 0xD0) {
        switch (a.ins) {
            case 0x50: return reply(Bytes(state_.variant.version.begin(), state_.variant.version.end()));
            case 0x56: return vetra ? reply(lengths()) : Sw(0x6D00);
            case 0x12: return vetra ? Sw(0x6D00) : reply(lengths());
            case 0x58:
                if (!vetra) return Sw(0x6D00);
                return reply(Block(state_.commandRecord, a.p2));
            case 0x10:
                if (vetra) return Sw(0x6D00);
                return reply(Block(state_.commandRecord, a.p2));
            case 0x16: return reply(state_.gacRecord);
            case 0x18: return reply(state_.iaDataRecord);
            case 0x24: return reply(state_.transactionBuffer);
            case 0x22: return reply(state_.iaDynamic);
            case 0x14: {
                if (!DataField(a) || a.p3 != 1) return Sw(0x6700);
                state_.ClearRecord();
                return changed();
            }
            case 0x40: {
                Bytes out(64, 0);
                std::copy(state_.name.begin(), state_.name.end(), out.begin());
                // Byte 62 marks an applet that works under T=0; a name of 63
                // characters has its last character there, and the name wins.
                if (state_.variant.protocol == Protocol::T0 && state_.name.size() < 63) out[62] = 0x99;
                out[63] = ModeCode(state_.modeByte);
                return reply(out);
            }
            case 0x70: {
                auto data = DataField(a);
                if (!data) return Sw(0x6700);
                if (data->size() > kMaxNameLength) return Sw(0x6A80);
                state_.name.assign(data->begin(), data->end());
                state_.hasName = !data->empty();
                state_.modeByte = a.p1;
                return changed();
            }
            case 0x32:
            case 0x52:
            case 0x62:
                if ((a.ins == 0x32 && vetra) || (a.ins == 0x52 && !vetra)) return Sw(0x6D00);
                return writeBlock(state_.inputArea, state_.inputWritten, 0x07);
            case 0x34:
            case 0x54:
            case 0x64:
                if ((a.ins == 0x34 && vetra) || (a.ins == 0x54 && !vetra)) return Sw(0x6D00);
                return writeBlock(state_.outputArea, state_.outputWritten, 0xFF);
            case 0x20: return reply(Block(state_.inputArea, a.p2));
            case 0x30: return reply(Block(state_.outputArea, a.p2));
            case 0x72: {
                auto data = DataField(a);
                if (!data) return Sw(0x6700);
                if (a.p2 + data->size() > kOutcomeSize) return Sw(0x6A84);
                std::copy(data->begin(), data->end(), state_.outcome.begin() + a.p2);
                if (a.p2 == 0x78) {
                    // The TSI template is the last thing a download writes.
                    state_.transactionDue = true;
                    events.push_back(CardEvent::DownloadFinished);
                }
                return changed();
            }
            case 0x42: return reply(state_.outcome);
            case 0x36:
            case 0x66: {
                auto data = DataField(a);
                if (!data || (data->size() != 0x28 && data->size() != 0x2C)) return Sw(0x6700);
                state_.desKey = Slice(*data, 0, 16);
                state_.aip = Slice(*data, 16, 2);
                state_.atc = Slice(*data, 18, 2);
                state_.cvr = Slice(*data, 20, 4);
                state_.gacOffsets = Slice(*data, 24, 16);
                if (data->size() == 0x2C) state_.cvr2 = Slice(*data, 40, 4);
                else state_.cvr2.reset();
                state_.transactionCounter = Be16(state_.atc, 0);
                state_.desDataClosed = false;
                return changed();
            }
            case 0x48: {
                auto data = DataField(a);
                if (!data || data->size() != 1) return Sw(0x6700);
                state_.desDataClosed = true;
                return changed();
            }
            case 0x38:
            case 0x68: {
                auto data = DataField(a);
                if (!data || data->size() != 7) return Sw(0x6700);
                state_.iaOffsets = *data;
                return changed();
            }
            case 0xA4: {
                auto data = DataField(a);
                if (!data || data->size() != 2) return Sw(0x6700);
                if (Be16(*data, 0) != 0x3F00) return Sw(0x6A82);
                return select(0x3F00);
            }
            default: return Sw(0x6D00);
        }
    }
    if (a.cla == 0xFC && a.ins == 0x00) {
        auto data = DataField(a);
        if (!data || data->empty()) return Sw(0x6700);
        if (a.p1 == 0x02) state_.publicKey = *data;
        else if (a.p1 == 0x01) state_.privateKey = *data;
        else return Sw(0x6A86);
        return changed();
    }
    if (a.cla == 0xF0) {
        switch (a.ins) {
            case 0xA4: {
                auto data = DataField(a);
                if (!data || data->size() != 2) return Sw(0x6700);
                uint16_t fid = Be16(*data, 0);
                if (fid != 0x0012 && fid != 0x5001) return Sw(0x6A82);
                return select(fid);
            }
            case 0xD6: {
                // The older generation's key file 0012: public key at 10, private at 77.
                auto data = DataField(a);
                if (!data || data->empty()) return Sw(0x6700);
                if (tool_.selectedFile != 0x0012) return Sw(0x6986);
                uint16_t offset = static_cast<uint16_t>(a.p1 << 8 | a.p2);
                if (offset == 0x000A) state_.publicKey = *data;
                else if (offset == 0x004D) state_.privateKey = *data;
                else return Sw(0x6A86);
                return changed();
            }
            case 0xB0: {
                if (!IsRead(a) || a.p3 == 0) return Sw(0x6700);
                std::size_t offset = static_cast<std::size_t>(a.p1 << 8 | a.p2);
                Bytes file;
                if (tool_.selectedFile == 0x5001) {
                    // The card data file holds what the terminal may see; never the DEA key.
                    file = Concat({state_.aip, state_.atc, state_.cvr, state_.gacOffsets, state_.iaOffsets,
                                   state_.cvr2.value_or(Bytes(4, 0))});
                } else if (tool_.selectedFile == 0x0012) {
                    // Up to the private key, which is never read out.
                    file.assign(77, 0);
                    for (std::size_t i = 0; i < state_.publicKey.size() && 10 + i < 77; ++i) file[10 + i] = state_.publicKey[i];
                } else {
                    return Sw(0x6986);
                }
                if (offset + a.p3 > file.size()) return Sw(0x6982);
                Bytes out(file.begin() + static_cast<std::ptrdiff_t>(offset),
                          file.begin() + static_cast<std::ptrdiff_t>(offset + a.p3));
                out.push_back(0x90);
                out.push_back(0x00);
                return out;
            }
            default: return Sw(0x6D00);
        }
    }
    return Sw(0x6D00);
}

}  // namespace TavroDevices
