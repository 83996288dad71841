#include "devices/CardSummary.h"

#include "devices/TestFileIndex.h"

namespace TavroDevices {

namespace {

// A template text: the characters of its half of the outcome area up to the first 00.
std::string TemplateText(const Bytes& outcome, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < from + 120 && i < outcome.size() && outcome[i] != 0; ++i)
        text.push_back(static_cast<char>(outcome[i]));
    return text.empty() ? "(none)" : text;
}

std::string Present(const Bytes& key) {
    return key.empty() ? "absent" : "present (" + std::to_string(key.size()) + " bytes)";
}

std::string Area(std::size_t written, std::size_t size, std::size_t entries) {
    return std::to_string(written) + " of " + std::to_string(size) + " bytes written, " + std::to_string(entries) +
           " expected command" + (entries == 1 ? "" : "s") + " in its index";
}

std::size_t RecordEntries(const Bytes& record) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < record.size(); ++n) pos += 1 + (record[pos] == 0 ? 254 : record[pos]);
    return n;
}

}  // namespace

CardSummary Summarise(const CardState& s) {
    CardSummary out;
    auto add = [&](std::string label, std::string value) {
        out.lines.emplace_back(std::move(label), std::move(value));
    };
    add("Edition", s.variant.edition == Edition::Vetra ? "Vetra" : "standard");
    add("Version",
        s.variant.VersionText() + (NewLogging(s.variant) ? " (newer record layout)" : " (older record layout)"));
    add("Protocol",
        std::string(s.variant.protocol == Protocol::T0 ? "T=0" : "T=1") + ", ATR " + ToHex(Atr(s.variant.protocol)));
    add("Test file name", s.hasName ? s.name : "(none)");
    add("Test mode", "byte " + ToHex(Bytes{s.modeByte}) + ", code " + std::to_string(ModeCode(s.modeByte)) +
                         (CddaCondition(s) ? " (Generate AC kept for CDDA)" : ""));
    add("Input area", Area(s.inputWritten, kInputAreaSize, DecodeArea(s.inputArea, false).size()));
    add("Output area", Area(s.outputWritten, kOutputAreaSize, DecodeArea(s.outputArea, true).size()));
    add("TVR template", TemplateText(s.outcome, 0));
    add("TSI template", TemplateText(s.outcome, 120));
    add("Unique DEA key", s.desKey.empty() ? "absent" : "present");
    add("Card data", s.desKey.empty() ? "not written"
                                      : "AIP " + ToHex(s.aip) + ", ATC " + ToHex(s.atc) + ", CVR " + ToHex(s.cvr) +
                                            (s.cvr2 ? ", CVR2 " + ToHex(*s.cvr2) : "") +
                                            (s.desDataClosed ? "" : " (write not closed)"));
    add("Generate AC offsets", ToHex(s.gacOffsets));
    add("Internal Authenticate offsets", ToHex(s.iaOffsets));
    add("ICC public key", Present(s.publicKey));
    add("ICC private key", Present(s.privateKey));
    add("Command record", std::to_string(s.commandRecord.size()) + " bytes, " +
                              std::to_string(RecordEntries(s.commandRecord)) + " entries");
    add("Generate AC record",
        std::to_string(s.gacRecord.size()) + " bytes at position " + std::to_string(s.gacPosition));
    add("Transaction counter", ToHex(Be16Bytes(s.transactionCounter)));
    add("Transaction due", s.transactionDue ? "yes (a download has not been followed by a transaction)" : "no");
    return out;
}

}  // namespace TavroDevices
