// Whole transactions: a download, the simulated terminal against the card, and
// the record read back as the tool's upload and log read it.
#include <gtest/gtest.h>

#include "LogSide.h"
#include "SupportDownload.h"
#include "TransactionScript.h"
#include "devices/BuiltInRecords.h"
#include "devices/CardCrypto.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"

using namespace TavroDevices;
using namespace DevicesTest;

namespace {

const std::string kPse = "315041592E5359532E4444463031";
const std::string kAid = "A0000000031010";
const std::string kCdol1 = "9F02069F03069F1A0295055F2A029A039C019F3704";
const std::string kCdol2 = "8A0295059F3704";
const std::string kIad = "06010A03A00000";

std::vector<Step> EmvFlow() {
    return {
        {"00A404000E" + kPse, Tlv("6F", Tlv("84", kPse) + Tlv("A5", Tlv("88", "01"))) + "9000"},
        {"00B2010C00", Tlv("70", Tlv("61", Tlv("4F", kAid) + Tlv("50", "56495341") + Tlv("87", "01"))) + "9000"},
        {"00A4040007" + kAid,
         Tlv("6F", Tlv("84", kAid) + Tlv("A5", Tlv("50", "56495341") + Tlv("9F38", "9F1A029F3704"))) + "9000"},
        {"80A8000008", Tlv("77", Tlv("82", "1C00") + Tlv("94", "08010100")) + "9000"},
        {"00B2010C00", Tlv("70", Tlv("8C", kCdol1) + Tlv("8D", kCdol2) + Tlv("5A", "4761739001010010")) + "9000"},
        {"008800000411223344", Tlv("80", std::string(128, '5')) + "9000"},
        {"0020008008241234FFFFFFFFFF", "63C2"},
        {"0020008008241234FFFFFFFFFF", "9000"},
        {"80AE80001D", Tlv("80",
                           "80"
                           "0000"
                           "0000000000000000" +
                               kIad) +
                           "9000"},
        {"008200000A11223344556677883030", "9000"},
        {"80AE40000B", Tlv("80",
                           "40"
                           "0000"
                           "0000000000000000" +
                               kIad) +
                           "9000"},
    };
}

std::string Hex4(std::size_t v) { return ToHex(Be16Bytes(static_cast<uint16_t>(v))); }

// The offset records a download works out for this flow (format 1 templates).
Download DownloadFor(const Script& script, int mode, bool vetra = false) {
    Download d = DownloadOf(script.expected);
    d.mode = mode;
    d.vetra = vetra;
    d.publicKey = kModulus;
    d.privateKey = kPrivateExponent;
    std::size_t ia = d.file.offsets[5] + 5, gac1 = d.file.offsets[8] + 5, gac2 = d.file.offsets[10] + 5;
    d.iaOffsets = Hex4(ia) + Hex4(ia + 2) + "01" + "0000";
    d.gacOffsets = Hex4(gac1) + Hex4(gac1 + 5) + Hex4(gac1 + 2) + Hex4(gac2) + Hex4(gac2 + 2) + "0101" + "00000000";
    return d;
}

TerminalProfile Profile() {
    TerminalProfile p;
    p.Set("date", "261224");
    p.Set("un", "CAFEF00D");
    return p;
}

struct Variant {
    Edition edition;
    Protocol protocol;
    const char* version;
    int mode;
};
void PrintTo(const Variant& v, std::ostream* os) {
    *os << (v.protocol == Protocol::T0 ? "T0 " : "T1 ") << v.version << " mode " << v.mode;
}

class Transaction : public ::testing::TestWithParam<Variant> {};

// What the terminal received for each command it sent (GET RESPONSE folded
// into the command it followed up), against what the log shows for each line.
TEST_P(Transaction, LogShowsWhatTheTerminalReceived) {
    const Variant& v = GetParam();
    CardState state;
    state.variant.edition = v.edition;
    state.variant.protocol = v.protocol;
    state.variant.SetVersionText(v.version);
    SimulatorCard card(state);
    Script script = MakeScript(EmvFlow());
    ASSERT_EQ(RunDownload(card.ReaderSide(), DownloadFor(script, v.mode, v.edition == Edition::Vetra)), "");

    card.MoveTo(CardPlace::Terminal);
    TransactionResult r = SimulatedTerminal(card.TerminalSide(), Profile()).Run(ExpectedCommands(script.text));
    ASSERT_TRUE(r.completed) << r.error;
    card.MoveTo(CardPlace::Reader);

    // Where the card kept its Generate AC commands.
    CardState after = card.State();
    if (CddaCondition(after)) EXPECT_EQ(after.gacRecord.size(), 10u);
    else if (!NewLogging(after.variant)) EXPECT_GT(after.gacPosition, 0u);
    else EXPECT_TRUE(after.gacRecord.empty());

    ExpectLogShowsWhatTheTerminalReceived(card, r);
}

const auto T0 = Protocol::T0;
const auto T1 = Protocol::T1;
INSTANTIATE_TEST_SUITE_P(
    Variants, Transaction,
    ::testing::Values(Variant{Edition::Standard, T0, "07.05", 0}, Variant{Edition::Standard, T1, "07.05", 0},
                      Variant{Edition::Vetra, T0, "08.01", 0x0D}, Variant{Edition::Standard, T0, "07.09", 0},
                      Variant{Edition::Standard, T1, "07.09", 0x09}, Variant{Edition::Standard, T0, "07.19", 0x0D},
                      Variant{Edition::Standard, T1, "00.03", 0}, Variant{Edition::Standard, T0, "06.02", 0x08}));

TEST(Transaction, CardComputesCryptogramAndSignature) {
    CardState state;
    state.variant.protocol = T1;
    SimulatorCard card(state);
    Script script = MakeScript(EmvFlow());
    Download d = DownloadFor(script, 0);
    ASSERT_EQ(RunDownload(card.ReaderSide(), d), "");
    card.MoveTo(CardPlace::Terminal);
    TransactionResult r = SimulatedTerminal(card.TerminalSide(), Profile()).Run(ExpectedCommands(script.text));
    ASSERT_TRUE(r.completed) << r.error;

    auto answerTo = [&](const std::string& prefix) {
        for (std::size_t i = 0; i + 1 < r.exchanges.size(); ++i)
            if (ToHex(r.exchanges[i].command).rfind(prefix, 0) == 0)
                return std::make_pair(r.exchanges[i].command, r.exchanges[i + 1].response);
        return std::make_pair(Bytes{}, Bytes{});
    };
    // The signature opens to Signed Dynamic Application Data over the terminal's data.
    auto [ia, iaResponse] = answerTo("0088");
    ASSERT_EQ(iaResponse.size(), 68u);
    Bytes block = RsaRaw(Slice(iaResponse, 2, 64), {0x03}, FromHex(kModulus));
    EXPECT_EQ(ToHex(Slice(block, 0, 7)),
              "6A0501030200"
              "11");  // ATC 0010 + 1
    EXPECT_EQ(block.back(), 0xBC);
    Bytes hashed = Concat({Slice(block, 1, 64 - 22), FromHex("11223344")});
    EXPECT_EQ(ToHex(Slice(block, 43, 20)), ToHex(Sha1(hashed)));

    // The cryptogram: a retail MAC over the CDOL data, AIP, ATC and CVR.
    auto [gac, gacResponse] = answerTo("80AE8000");
    ASSERT_EQ(gacResponse.size(), 22u);
    EXPECT_EQ(ToHex(Slice(gacResponse, 3, 2)), "0011");
    Bytes mac = RetailMac(FromHex(d.desKey),
                          Concat({SliceFrom(gac, 5), FromHex("1980"), FromHex("0011"), FromHex("03A00000")}));
    EXPECT_EQ(ToHex(Slice(gacResponse, 5, 8)), ToHex(mac));
    // The terminal filled the CDOL from its profile.
    EXPECT_EQ(ToHex(gac),
              "80AE80001D"
              "000000001000"
              "000000000000"
              "0826"
              "0000000000"
              "0826"
              "261224"
              "00"
              "CAFEF00D");
}

TEST(Transaction, BuiltInRecordsOfTheNewerLayout) {
    struct Row {
        Protocol protocol;
        const char* version;
        const char* command;
        const char* reply;  // "" = the built-in record + 9000
    };
    for (auto r : {Row{T0, "07.05", "00B2058C00", "6C07"}, Row{T1, "07.05", "00B2058C00", ""},
                   Row{T0, "07.05", "00B2058C07", ""}, Row{T0, "07.05", "00B2054400", "6CFE"},
                   Row{T0, "07.05", "00B2054CFE", ""}, Row{T1, "07.05", "00B2054405", "6CFE"},
                   // Records 1 to 4 of SFI 8 come from the test file; an older layout has none built in.
                   Row{T1, "07.05", "00B2014400", "6D00"}, Row{T1, "07.09", "00B2058C00", "6D00"}}) {
        CardState state;
        state.variant.protocol = r.protocol;
        state.variant.SetVersionText(r.version);
        state.publicKey = FromHex(kModulus);
        SimulatorCard card(state);
        card.MoveTo(CardPlace::Terminal);
        ASSERT_TRUE(card.TerminalSide().PowerOn());
        std::string reply = Send(card.TerminalSide(), r.command);
        if (std::string(r.reply).empty()) {
            auto record = BuiltInRecordFor(FromHex(r.command)[2], FromHex(r.command)[3]);
            ASSERT_TRUE(record);
            EXPECT_EQ(reply, ToHex(*record) + "9000") << r.command;
        } else {
            EXPECT_EQ(reply, r.reply) << r.command << " " << r.version;
        }
    }
    EXPECT_EQ(ToHex(*BuiltInRecordFor(0x03, 0x8C)), "7005DF03021122");
    Bytes sfi8 = *BuiltInRecordFor(0x1B, 0x44);
    EXPECT_EQ(ToHex(Slice(sfi8, 0, 7)), "7081FB9F4981F7");
    EXPECT_EQ(ToHex(Slice(sfi8, 249, 5)), "DF4C019B02");  // the long DOL fills the record
    EXPECT_EQ(LongDol(false).size(), 247u);
    EXPECT_EQ(LongDol(true).size(), 248u);
    EXPECT_EQ(ToHex(*BuiltInRecordFor(0x0E, 0x4C)), std::string(508, '0'));
    EXPECT_EQ(ToHex(Slice(*BuiltInRecordFor(0x18, 0x44), 3, 45)),
              "9F482A6988983BB84A5EAA263DD9BCC0546CF45D12FDCBD00DB0BCB2CCE98CC40FDF0D031E42DC1A3C6A3CA7BD");
}

TEST(CardCrypto, RetailMacKnownAnswer) {
    // Worked outside with openssl: DES-CBC under the left key, then the last
    // block deciphered under the right key and enciphered under the left.
    Bytes text = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't', 'h', 'e', ' ', 't',
                  'i', 'm', 'e', ' ', 'f', 'o', 'r', ' ', 'a', 'l', 'l', ' '};
    EXPECT_EQ(ToHex(RetailMac(FromHex("0123456789ABCDEFFEDCBA9876543210"), text)), "E9086230CA3BE796");
}

}  // namespace
