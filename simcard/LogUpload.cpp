#include "simcard/LogUpload.h"

#include <map>
#include <optional>

#include "cardlib/CMiscFx.h"
#include "simcard/CardCommandText.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

constexpr std::string_view kFirstLine = "Kestrix Tavro card upload 1";

std::string TextOfHex(const std::string& hex) {
    std::string text;
    text.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(CMiscFx::HexStrToBin(hex.substr(i, 2)));
    return text;
}

void Field(std::string& out, const char* name, const std::string& hexValue) {
    out += name;
    out += '=';
    out += hexValue;
    out += '\n';
}

// The fields of the text by name, each a list of its values in order.
struct UploadFields {
    std::map<std::string, std::vector<std::string>> values;

    const std::string& One(const std::string& name) const {
        const auto it = values.find(name);
        if (it == values.end() || it->second.size() != 1)
            throw UploadTextError("the field " + name + " is missing or given more than once");
        return it->second.front();
    }
    std::vector<std::string> All(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::vector<std::string>{} : it->second;
    }
    bool Flag(const std::string& name) const {
        const std::string& v = One(name);
        if (v != "00" && v != "01") throw UploadTextError("the field " + name + " is neither 00 nor 01");
        return v == "01";
    }
};

UploadFields ReadFields(std::string_view text) {
    UploadFields fields;
    std::size_t pos = 0, lineNo = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (lineNo == 1) {
            if (line != kFirstLine) throw UploadTextError("line 1 is not \"" + std::string(kFirstLine) + "\"");
            continue;
        }
        const auto eq = line.find('=');
        const std::string value(eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
        if (eq == std::string_view::npos || eq == 0 || (!value.empty() && !IsHexBytes(value)))
            throw UploadTextError("line " + std::to_string(lineNo) + " is not NAME=hex");
        fields.values[std::string(line.substr(0, eq))].push_back(value);
    }
    if (lineNo == 0) throw UploadTextError("the text is empty");
    return fields;
}

}  // namespace

std::string UploadText(const UploadedTransaction& upload) {
    const RecordedTransaction& r = upload.recorded;
    std::string out(kFirstLine);
    out += '\n';
    Field(out, "AppName", CMiscFx::ConvertAscStrToHexStr(upload.csAppName));
    Field(out, "TestFile", CMiscFx::ConvertAscStrToHexStr(r.csTestFile));
    Field(out, "Version", CMiscFx::ConvertAscStrToHexStr(r.csVersion));
    Field(out, "NewLogging", HexByte(r.bNewLogging));
    Field(out, "AppletT0", HexByte(r.bAppletT0));
    Field(out, "Fudge8C", HexByte(r.bFudge8C));
    Field(out, "Fudge444C", HexByte(r.bFudge444C));
    std::string atr;
    for (std::uint8_t b : upload.atr) atr += HexByte(b);
    Field(out, "ATR", atr);
    Field(out, "Protocol", HexByte(upload.protocol & 0xFF));
    Field(out, "InputArea", r.csInputTestFileData);
    Field(out, "OutputArea", r.csOutputTestFileData);
    Field(out, "TVRTemplate", CMiscFx::ConvertAscStrToHexStr(r.TVRTemplate));
    Field(out, "TSITemplate", CMiscFx::ConvertAscStrToHexStr(r.TSITemplate));
    for (const std::string& gac : r.GACResponses) Field(out, "GACResponse", gac);
    for (const std::string& reply : r.IntAuthReplies) Field(out, "IntAuthReply", reply);
    // The record's lines, each a command in hex.
    std::size_t pos = 0;
    while (pos < r.CardLogFile.size()) {
        std::size_t end = r.CardLogFile.find('\n', pos);
        if (end == std::string::npos) end = r.CardLogFile.size();
        Field(out, "Record", r.CardLogFile.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

UploadedTransaction ParseUploadText(std::string_view text) {
    const UploadFields f = ReadFields(text);
    UploadedTransaction upload;
    RecordedTransaction& r = upload.recorded;
    upload.csAppName = TextOfHex(f.One("AppName"));
    r.csTestFile = TextOfHex(f.One("TestFile"));
    r.csVersion = TextOfHex(f.One("Version"));
    r.bNewLogging = f.Flag("NewLogging");
    r.bAppletT0 = f.Flag("AppletT0");
    r.bFudge8C = f.Flag("Fudge8C");
    r.bFudge444C = f.Flag("Fudge444C");
    const std::string& atr = f.One("ATR");
    if (atr.size() > 72) throw UploadTextError("the field ATR holds more than 36 bytes");
    for (std::size_t i = 0; i < atr.size(); i += 2)
        upload.atr.push_back(static_cast<std::uint8_t>(CMiscFx::HexStrToBin(atr.substr(i, 2))));
    const std::string& protocol = f.One("Protocol");
    if (protocol.size() != 2) throw UploadTextError("the field Protocol is not one byte");
    upload.protocol = CMiscFx::HexStrToBin(protocol);
    r.csInputTestFileData = f.One("InputArea");
    r.csOutputTestFileData = f.One("OutputArea");
    r.TVRTemplate = TextOfHex(f.One("TVRTemplate"));
    r.TSITemplate = TextOfHex(f.One("TSITemplate"));
    r.GACResponses = f.All("GACResponse");
    r.IntAuthReplies = f.All("IntAuthReply");
    for (const std::string& line : f.All("Record")) r.CardLogFile += line + "\n";
    return upload;
}

}  // namespace TavroServer
