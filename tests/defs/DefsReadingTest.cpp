// What the default dictionary makes of the data elements an EMV engineer reads
// first: names, the meaning of every bit-coded element, the value-coded ones,
// and the format 1 responses split by the command they answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"

namespace {

using namespace DefsTest;

struct Reading {
    const char* what;
    std::string data, command, previous;
    std::vector<std::string> expected;  // pieces that must appear in the analysis
};

const std::vector<Reading> kReadings = {
    {"TVR bits of bytes 1, 3, 4 and 5",
     "95058000048040",
     "",
     "",
     {"Tag 95 Terminal Verification Results (TVR)", "Byte 1 Bit 8 Offline data authentication was not performed",
      "Byte 3 Bit 3 Online PIN entered", "Byte 4 Bit 8 Transaction exceeds floor limit",
      "Byte 5 Bit 7 Issuer authentication failed"}},
    {"IAC Denial shares the TVR layout",
     "9F0E051000000000",
     "",
     "",
     {"Issuer Action Code - Denial", "Byte 1 Bit 5 Card appears on terminal exception file"}},
    {"TSI",
     "9B02E800",
     "",
     "",
     {"Transaction Status Information (TSI)", "Byte 1 Bit 8 Offline data authentication was performed",
      "Byte 1 Bit 7 Cardholder verification was performed", "Byte 1 Bit 6 Card risk management was performed",
      "Byte 1 Bit 4 Terminal risk management was performed"}},
    {"AIP with DDA, CVM, TRM and issuer authentication",
     "82023C00",
     "",
     "",
     {"Byte 1 Bit 6 DDA supported", "Byte 1 Bit 5 Cardholder verification is supported",
      "Byte 1 Bit 4 Terminal risk management is to be performed", "Byte 1 Bit 3 Issuer authentication is supported"}},
    {"AUC",
     "9F0702FFC0",
     "",
     "",
     {"Byte 1 Bit 8 Valid for domestic cash transactions", "Byte 1 Bit 1 Valid at terminals other than ATMs",
      "Byte 2 Bit 7 International cashback allowed"}},
    {"Terminal Capabilities",
     "9F3303E0F8C8",
     "",
     "",
     {"Byte 1 Bit 6 Card data input: IC with contacts", "Byte 2 Bit 8 CVM: plaintext PIN for ICC verification",
      "Byte 2 Bit 4 CVM: no CVM required", "Byte 3 Bit 7 Security: DDA", "Byte 3 Bit 4 Security: CDA"}},
    {"Additional Terminal Capabilities",
     "9F4005F000F0A001",
     "",
     "",
     {"Byte 1 Bit 8 Transaction type: cash", "Byte 1 Bit 5 Transaction type: cashback",
      "Byte 3 Bit 8 Data input: numeric keys", "Byte 4 Bit 8 Data output: print, attendant",
      "Byte 5 Bit 1 Data output: code table 1"}},
    {"CID with its reading",
     "9F270180",
     "",
     "",
     {"Byte 1 Bit 8 Cryptogram type bit 8 (10: ARQC; 11: AAR, RFU in EMV 4.x); Authorisation Request Cryptogram (ARQC) "
      "returned; "}},
    {"CVM Results split into method, condition and result",
     "9F3403420302",
     "",
     "",
     {"Tag CVMP CVM Code", "Enciphered PIN verified online; apply succeeding CV rule if unsuccessful",
      "Tag CVMC CVM Condition Code", "If terminal supports the CVM", "Tag CVMR CVM Result", "Successful"}},
    {"CVM List: amounts, then rules",
     "8E0E000000000000000042031E031F00",
     "",
     "",
     {"Tag CVMX CVM List Amount X", "Tag CVMY CVM List Amount Y",
      "Enciphered PIN verified online; apply succeeding CV rule if unsuccessful", "Signature (paper)",
      "No CVM required; fail cardholder verification if unsuccessful", "Always"}},
    {"Terminal Type", "9F350122", "", "", {"Attended, operated by merchant, offline with online capability"}},
    {"Transaction Type", "9C0109", "", "", {"Purchase with cashback"}},
    {"POS Entry Mode", "9F390105", "", "", {"Integrated circuit card read (contact chip)"}},
    {"Issuer Code Table Index", "9F110101", "", "", {"ISO/IEC 8859-1"}},
    {"Account Type", "5F570130", "", "", {"Account Type", "Credit"}},
    {"Currency and country",
     "5F2A0209785F280208269F1A020840",
     "",
     "",
     {"EUR, Euro", "United Kingdom", "United States of America"}},
    {"Application Priority Indicator", "870181", "", "", {"Priority 1; cardholder must confirm the selection"}},
    {"Text elements",
     "500456495341"
     "5F2D04656E6672"
     "8A023030",
     "",
     "",
     {"Application Label", "VISA", "Language Preference", "enfr", "Authorisation Response Code", "00"}},
    {"Log Entry", "9F4D020B0A", "", "", {"Tag LGSF Log SFI", "SFI 11, read with P2 5C", "Tag LGNR"}},
    {"GET PROCESSING OPTIONS format 1: AIP and AFL",
     "800A1C0008010100100103 00",
     "80A8000002830000",
     "",
     {"Response Message Template Format 1", "Tag 82 Application Interchange Profile (AIP)",
      "Byte 1 Bit 4 Terminal risk management is to be performed", "Tag 94 Application File Locator (AFL)",
      "Read SFI 1 record(s) 1", "Read SFI 2 record(s) 1 to 3"}},
    {"GENERATE AC format 1 with the issuer application data split",
     "8012800012"
     "6B3C09A1F27D5E48"
     "06010A03A00000",
     "80AE80001D",
     "",
     {"Tag 9F27 Cryptogram Information Data (CID)", "Authorisation Request Cryptogram (ARQC) returned; ",
      "Tag 9F36 Application Transaction Counter (ATC)", "Tag 9F26 Application Cryptogram (AC)",
      "Tag 9F10 Issuer Application Data (IAD)", "Tag IADL IAD Length", "Tag DKI0 Derivation Key Index (DKI)",
      "Tag CVN0 Cryptogram Version Number (CVN)", "Visa cryptogram version number 10",
      "Tag CVR0 Card Verification Results (CVR)",
      "Byte 2 Bit 8 AC returned in second GENERATE AC, high bit (10: second GENERATE AC not requested)",
      "Byte 2 Bit 6 AC returned in first GENERATE AC, high bit (10: ARQC)"}},
    {"GET RESPONSE after GENERATE AC takes the GENERATE AC block",
     "800B4000120102030405060708",
     "00C000000D",
     "80AE40001D",
     {"Tag 9F27", "Transaction Certificate (TC) returned; ", "Tag 9F26 Application Cryptogram (AC)"}},
    {"GENERATE AC straight after GET PROCESSING OPTIONS keeps its own block",
     "800B0000120102030405060708",
     "80AE00001D",
     "80A8000002830000",
     {"Tag 9F27", "Application Authentication Cryptogram (AAC) returned; "}},
    {"Tag 80 of an FCP template in a SELECT answer keeps its value",
     "6208 8002 0100 8202 0121",
     "00C0000010",
     "00A40000023F00",
     {"Tag 62 File Control Parameters (FCP) Template", "Tag Data80 Data of Tag 80", "01 00 "}},
    {"INTERNAL AUTHENTICATE format 1 after GET PROCESSING OPTIONS",
     "80041122 3344",
     "0088000004AABBCCDD00",
     "80A8000002830000",
     {"Tag 9F4B Signed Dynamic Application Data"}},
};

std::string Compact(std::string hex) {
    std::erase(hex, ' ');
    return hex;
}

TEST(DefaultDefsReading, ElementsReadAsTheEmvBooksSay) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    for (const auto& r : kReadings) {
        defs.csLastCommandData = r.previous;
        const std::string text = defs.AnalyseTLV(Compact(r.data), r.command, "");
        EXPECT_EQ(text.find("UNDEFINED TAG"), std::string::npos) << r.what << text;
        EXPECT_EQ(text.find("Failed to interpret"), std::string::npos) << r.what << text;
        EXPECT_EQ(text.find("TLV Parse Failure"), std::string::npos) << r.what << text;
        EXPECT_EQ(text.find("Insufficient data"), std::string::npos) << r.what << text;
        for (const auto& piece : r.expected) {
            EXPECT_NE(text.find(piece), std::string::npos) << r.what << ": missing \"" << piece << "\" in" << text;
        }
    }
}

// The common core layout, kept for cards that follow it: its CVR reads by the
// common core bits.
TEST(DefaultDefsReading, CommonCoreLayoutReadsItsOwnCvr) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const std::string text = defs.InterpretTag("ACVR", "", "A00A000000", "");
    EXPECT_NE(text.find("Byte 1 Bit 8 AC returned in second GENERATE AC, high bit"), std::string::npos) << text;
    EXPECT_NE(text.find("Byte 1 Bit 6 AC returned in first GENERATE AC, high bit (10: ARQC"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Byte 2 Bit 4 Offline PIN verification performed"), std::string::npos) << text;
    EXPECT_NE(text.find("Byte 2 Bit 2 PIN Try Limit exceeded"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "\n*\t\tByte "), 4u) << text;
    const auto layout = Lines("IADCCD.txt");
    EXPECT_EQ(layout,
              (std::vector<std::string>{"CONSTRUCT", "IADL=1", "CVN0=1", "DKI0=1", "ACVR=5", "IADC=8", "IsDD=X"}));
}

// The other layouts of the issuer application data work when a user's
// TagInter.def points 9F10 at them.
TEST(DefaultDefsReading, OtherIadLayoutsSplitWhenChosen) {
    struct Layout {
        const char* file;
        std::string data;
        std::vector<std::string> expected;
    };
    const Layout layouts[] = {
        {"IADMChip.txt",
         "9F1012"
         "0110600000000000DAC10000000000000000",
         {"Tag DKI0 Derivation Key Index (DKI)\n*\t- Len\t01\n*\t- Value\t01 ",
          "Tag CVN0 Cryptogram Version Number (CVN)\n*\t- Len\t01\n*\t- Value\t10 ",
          "Tag MCVR Card Verification Results (M/Chip layout)\n*\t- Len\t06", "Tag IDAC", "DA C1 ",
          "Tag IADC IAD Counters\n*\t- Len\t08"}},
        {"IADCCD.txt",
         "9F1020"
         "0FA501A000000000"
         "0000000000000000"
         "0F000000000000000000000000000000",
         {"Tag CVN0", "Common core IAD format A, cryptogram version 5", "Tag DKI0",
          "Tag ACVR Card Verification Results (common core CVR)",
          "Byte 1 Bit 8 AC returned in second GENERATE AC, high bit", "Tag IADC IAD Counters\n*\t- Len\t08",
          "Tag IsDD Issuer Discretionary Data", "Tag IDDL", "Tag IDDV Issuer Discretionary Data Value\n*\t- Len\t0F"}},
    };
    for (const auto& layout : layouts) {
        std::string tagInter;
        for (const auto& line : Lines("TagInter.def")) {
            tagInter += (line == "FILE=IAD.txt" ? std::string("FILE=") + layout.file : line) + "\n";
        }
        const auto path = std::filesystem::temp_directory_path() /
                          ("tavro-defs-" + std::to_string(::getpid()) + "-" + layout.file + ".def");
        {
            std::ofstream out(path, std::ios::binary);
            out << tagInter;
        }
        TavroServer::clsInterpretationDefs defs(DefaultDir());
        LoadDefaults(defs);
        ASSERT_EQ(defs.ReadTagInterDef(path.string()), 0);
        std::filesystem::remove(path);
        EXPECT_TRUE(defs.DefinitionIssues().empty()) << layout.file;
        const std::string text = defs.AnalyseTLV(layout.data, "", "");
        EXPECT_EQ(text.find("Insufficient data"), std::string::npos) << layout.file << text;
        EXPECT_EQ(text.find("UNDEFINED"), std::string::npos) << layout.file << text;
        for (const auto& piece : layout.expected) {
            EXPECT_NE(text.find(piece), std::string::npos) << layout.file << ": missing \"" << piece << "\" in" << text;
        }
    }
}

// A clear bit shows nothing: all-zero TVR and TSI give their value lines alone.
// The same tag read as the selected application's scheme and the value's own
// format bytes say, on values of real cards (Schemes.def).
TEST(DefaultDefsReading, ReadingsFollowTheSelectedApplicationsScheme) {
    const std::string mastercard = "A0000000041010", visa = "A0000000031010", amex = "A00000002501";
    const std::string mchipIad =
        "9F1012"
        "0110A50003040000000000000000000000FF";
    const std::string commonCoreIad =
        "9F1020"
        "0FA501A000000000"
        "0000000000000000"
        "0F000000000000000000000000000000";
    struct Case {
        const char* name;
        std::string aid, data;
        std::vector<std::string> shown, notShown;
    } cases[] = {
        {"M/Chip IAD on a Mastercard card",
         mastercard,
         mchipIad,
         {"Tag DKI0 Derivation Key Index (DKI)\n*\t- Len\t01\n*\t- Value\t01 ",
          "Value\t10 M/Chip cryptogram version 10", "Tag MCVR",
          "Byte 1 Bit 6 AC returned in first GENERATE AC, high bit (10: ARQC)",
          "Byte 1 Bit 3 Offline PIN verification performed", "Byte 1 Bit 1 Offline PIN verification successful",
          "Byte 3 Bit 2 Right nibble of the PIN Try Counter, bit value 2", "Byte 4 Bit 3 International transaction"},
         {"Common core", "Offline PIN verification failed", "Tag IADL"}},
        // Byte 1 bit 4 is named only by some M/Chip versions: the reading says so.
        {"M/Chip CVR byte 1 bit 4",
         mastercard,
         "9F1012"
         "0110A80003040000000000000000000000FF",
         {"Byte 1 Bit 4 Byte 1 bit 4, coded by the M/Chip application version"},
         {"Byte 1 Bit 4 Date check failed"}},
        {"the same IAD with no application selected: the Visa layout",
         "",
         mchipIad,
         {"Tag IADL", "Tag CVR0"},
         {"MCVR"}},
        {"common core IAD on a Mastercard card",
         mastercard,
         commonCoreIad,
         {"Tag ACVR", "Value\tA5 Common core IAD format A, cryptogram version 5"},
         {"M/Chip", "MCVR"}},
        {"common core IAD on a Visa card", visa, commonCoreIad, {"Tag ACVR"}, {"CVR0"}},
        {"common core IAD with no application selected", "", commonCoreIad, {"Tag ACVR"}, {"CVR0"}},
        {"Visa IAD on a Visa card",
         visa,
         "9F1007"
         "06010A03A00000",
         {"Tag CVR0", "Visa cryptogram version number 10"},
         {"MCVR", "ACVR"}},
        // Format 2 (CVN 22): its layout is not public, so it is not split in the 06 one.
        {"32-byte Visa IAD of format 2",
         visa,
         "9F1020"
         "1F220100A0000000005649534100000000"
         "000000000000000000000000000000",
         {"Inter\t** none **"},
         {"Tag IADL", "Tag DKI0", "Tag CVR0"}},
        {"two-byte 9F66 on a Mastercard card",
         mastercard,
         "9F6602"
         "8000",
         {"Inter\t** none **"},
         {"Contactless magnetic stripe (MSD) supported"}},
        {"TTQ on a Visa card",
         visa,
         "9F6604"
         "36000000",
         {"Byte 1 Bit 6 Contactless EMV mode (qVSDC) supported", "Byte 1 Bit 3 Online PIN supported"},
         {}},
        {"AIP of kernel 2",
         mastercard,
         "8202"
         "1981",
         {"Byte 1 Bit 1 CDA supported", "Byte 2 Bit 8 EMV mode is supported",
          "Byte 2 Bit 1 Relay resistance protocol is supported"},
         {"RFU"}},
        // The IAD of the "XP MOBILE 03" test card (emv-bertlv-cases.txt): the
        // layout is split, the CVR is not read in Visa's meanings.
        {"American Express IAD",
         amex,
         "9F1007"
         "06020203A40000",
         {"Tag CVR0 Card Verification Results (CVR)\n*\t- Len\t04\n*\t- Value\t03 A4 00 00 ** none **"},
         {"AC returned in first GENERATE AC", "Offline PIN verification performed"}},
        {"AIP of kernel 4",
         amex,
         "8202"
         "1940",
         {"Byte 2 Bit 7 Expresspay Mobile is supported"},
         {"RFU"}},
        {"AIP of a contact card with no application selected",
         "",
         "8202"
         "1940",
         {"Byte 2 Bit 7 RFU bit set"},
         {}},
        {"kernel identifier",
         "",
         "9F2A01"
         "02",
         {"Inter\tKernel 2 (Mastercard)"},
         {}},
        {"PIN try counter",
         mastercard,
         "9F1701"
         "03",
         {"Inter\t3 PIN tries left"},
         {}},
    };
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    for (const auto& c : cases) {
        defs.SelectApplication(c.aid);
        const std::string text = defs.AnalyseTLV(c.data, "", "");
        for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.name << ": " << s << "\n" << text;
        for (const auto& s : c.notShown)
            EXPECT_EQ(text.find(s), std::string::npos) << c.name << ": " << s << "\n" << text;
    }
}

TEST(DefaultDefsReading, ClearBitsShowNoLines) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    for (const char* data : {"95050000000000", "9B020000", "82020000", "9F33030000 00"}) {
        const std::string text = defs.AnalyseTLV(Compact(data), "", "");
        EXPECT_EQ(text.find("\n*\t\tByte "), std::string::npos) << data << text;
    }
}

struct CommandCase {
    const char* cla;
    const char* ins;
    const char* name;
    bool input;
};

TEST(DefaultDefsReading, CommandsCarryTheirNamesAndKinds) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const CommandCase cases[] = {
        {"00", "A4", "SELECT", true},
        {"00", "B2", "READ RECORD", false},
        {"80", "A8", "GET PROCESSING OPTIONS", true},
        {"80", "AE", "GENERATE AC", true},
        {"80", "CA", "GET DATA", false},
        {"00", "20", "VERIFY", true},
        {"00", "88", "INTERNAL AUTHENTICATE", true},
        {"00", "82", "EXTERNAL AUTHENTICATE", true},
        {"00", "84", "GET CHALLENGE", false},
        {"00", "C0", "GET RESPONSE", false},
        {"84", "1E", "APPLICATION BLOCK", true},
        {"84", "18", "APPLICATION UNBLOCK", true},
        {"84", "16", "CARD BLOCK", true},
        {"84", "24", "PIN CHANGE/UNBLOCK", true},
        {"00", "24", "CHANGE REFERENCE DATA", true},
        {"84", "DA", "PUT DATA (secure messaging)", true},
        {"80", "2A", "COMPUTE CRYPTOGRAPHIC CHECKSUM", true},
        {"00", "70", "MANAGE CHANNEL", false},
        {"00", "B0", "READ BINARY", false},
        {"00", "DC", "UPDATE RECORD", true},
        {"00", "D6", "UPDATE BINARY", true},
        {"01", "A4", "SELECT", true},  // logical channel 1 reaches the catch-all
        {"0C", "B2", "READ RECORD", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defs.GetCommandName(c.cla, c.ins), c.name) << c.cla << " " << c.ins;
        EXPECT_EQ(defs.IsCommandTypeInput(c.cla, c.ins), c.input) << c.cla << " " << c.ins;
    }
}

TEST(DefaultDefsReading, StatusWordsReadInFull) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const std::pair<const char*, const char*> cases[] = {
        {"9000", "command successfully executed"},
        {"6A82", "file or application not found"},
        {"63C2", "2 PIN tries left"},
        {"611A", "26 response bytes still available"},
        {"6C1D", "29 data bytes available"},
        {"6983", "authentication method blocked"},
        {"6985", "conditions of use not satisfied"},
        {"6D00", "Instruction code not supported"},
    };
    for (const auto& [sw, piece] : cases) {
        EXPECT_NE(defs.GetSW1SW2(sw).find(piece), std::string::npos) << sw << ": " << defs.GetSW1SW2(sw);
    }
    EXPECT_EQ(defs.GetSW1SW2(0x9000), defs.GetSW1SW2("9000"));
}

}  // namespace
