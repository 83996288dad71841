#include "TransactionScript.h"

namespace DevicesTest {

const char* kModulus =
    "EFF29F1F88861DFAEF5A5280BF4AE51BBADF47B3640416853EA3C01E0495E5F2E62BE6324EBB30F4F3423AD5BB42E46BD2A469A3780093E9A2"
    "1B98D01E7742D1";
const char* kPrivateExponent =
    "9FF714BFB0596951F4E6E1AB2A31EE127C94DA779802B9AE29C28014030E994B4EF4525F3F67CB3B44F5BB974ABEB5CA50D788017D530329C3"
    "F29EB401ABD6AB";

namespace {
std::string Hex2(std::size_t v) {
    static const char* d = "0123456789ABCDEF";
    return {d[(v >> 4) & 15], d[v & 15]};
}
const char* kExpect = "* > EXPECT TERMINAL COMMAND DATA > ";
bool IsInput(const std::string& c) {
    std::string ins = c.substr(2, 2);
    return ins == "A4" || ins == "A8" || ins == "AE" || ins == "88" || ins == "20" || ins == "82";
}
}  // namespace

std::string Tlv(const std::string& tagHex, const std::string& valueHex) {
    std::size_t n = valueHex.size() / 2;
    return tagHex + (n > 127 ? "81" : "") + Hex2(n) + valueHex;
}

Script MakeScript(const std::vector<Step>& steps) {
    Script s;
    s.text = "* Start of test script\n* Test options\n";
    for (const auto& step : steps) {
        s.text += kExpect + step.command + "\n";
        Expected e{step.command, IsInput(step.command), {}};
        std::size_t dataBytes = step.response.size() / 2 - 2;
        if (dataBytes == 0) {
            e.responses = {step.response};
            s.text += step.response + "\n";
        } else if (e.input) {
            e.responses = {"61" + Hex2(dataBytes), "C0" + step.response};
            s.text += "61" + Hex2(dataBytes) + "\n" + kExpect + "00C00000" + Hex2(dataBytes) + "\n" + "C0" +
                      step.response + "\n";
        } else {
            e.responses = {"6C" + Hex2(dataBytes), "C0" + step.response};
            s.text += "6C" + Hex2(dataBytes) + "\n" + kExpect + step.command.substr(0, 8) + Hex2(dataBytes) + "\n" +
                      "C0" + step.response + "\n";
        }
        s.expected.push_back(e);
    }
    s.text += "* End of test script\n";
    return s;
}

Script SmallScript() {
    return MakeScript({
        {"00A4040007A0000000031010", Tlv("6F", Tlv("84", "A0000000031010")) + "9000"},
        {"80A8000002", Tlv("80", "1C0008010100") + "9000"},
        {"00B2010C00", Tlv("70", Tlv("5A", "4761739001010010")) + "9000"},
    });
}

}  // namespace DevicesTest
