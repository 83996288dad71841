// The EMV field store: which element fills which field and by which rule, and
// the AFL and CID readings.
#include <gtest/gtest.h>

#include "DefsFixture.h"

namespace {

using InterpTest::DefsUnderTest;
using TavroServer::clsEMVFields;

enum Rule { Replace, First, Append };
struct FieldCase {
    const char* tag;
    std::string clsEMVFields::*field;
    Rule rule;
};
const FieldCase kFieldCases[] = {
    {"8C", &clsEMVFields::CDOL1, Replace},     {"8D", &clsEMVFields::CDOL2, Replace},
    {"4F", &clsEMVFields::AID, Append},        {"9F38", &clsEMVFields::PDOL, Replace},
    {"9F49", &clsEMVFields::DDOL, Replace},    {"5A", &clsEMVFields::PAN, Replace},
    {"5F34", &clsEMVFields::PANSeq, Replace},  {"94", &clsEMVFields::AFL, First},
    {"9F27", &clsEMVFields::CID, Replace},     {"82", &clsEMVFields::AIP, Replace},
    {"9F36", &clsEMVFields::ATC, Replace},     {"9F26", &clsEMVFields::ReadCrypto1, Replace},
    {"CVR0", &clsEMVFields::CVR, First},       {"ACVR", &clsEMVFields::ACVR, First},
    {"DKI0", &clsEMVFields::DKI, First},       {"CVN0", &clsEMVFields::CVN, First},
    {"9F37", &clsEMVFields::Tag9F37, Replace}, {"88", &clsEMVFields::SFI, Replace},
    {"8F", &clsEMVFields::Tag8F, Replace},     {"90", &clsEMVFields::Tag90, Replace},
    {"92", &clsEMVFields::Tag92, Replace},     {"9F32", &clsEMVFields::Tag9F32, Replace},
    {"93", &clsEMVFields::Tag93, Replace},     {"9F46", &clsEMVFields::Tag9F46, Replace},
    {"9F47", &clsEMVFields::Tag9F47, Replace}, {"9F48", &clsEMVFields::Tag9F48, Replace},
    {"9F2D", &clsEMVFields::Tag9F2D, Replace}, {"9F2E", &clsEMVFields::Tag9F2E, Replace},
    {"9F2F", &clsEMVFields::Tag9F2F, Replace}, {"9F4B", &clsEMVFields::Tag9F4B, First},
    {"9F4A", &clsEMVFields::Tag9F4A, Replace}, {"9F10", &clsEMVFields::IAD, First},
    {"BF10", &clsEMVFields::IAD, First},
};

TEST(EMVFieldsTest, EveryFieldAndItsRule) {
    for (const auto& c : kFieldCases) {
        DefsUnderTest t;
        t.defs.ObtainEMVFields(c.tag, "11", "command", "response");
        t.defs.ObtainEMVFields(c.tag, "22", "", "");
        const std::string expected = c.rule == Replace ? "22" : c.rule == First ? "11" : "11\n22";
        EXPECT_EQ(t.defs.EMVFields.*c.field, expected) << c.tag;
        t.defs.ObtainEMVFields(c.tag, "", "", "");
        if (c.rule == Replace) {
            EXPECT_EQ(t.defs.EMVFields.*c.field, "") << c.tag << ": an empty value replaces too";
        }
    }
}

// Each element fills its own field and no other; a tag that stops short of a
// rule's, or goes on differently after its first characters, fills none.
TEST(EMVFieldsTest, AnElementFillsItsOwnFieldAlone) {
    for (const auto& c : kFieldCases) {
        DefsUnderTest t;
        t.defs.ObtainEMVFields(c.tag, "11", "", "");
        for (const auto& other : kFieldCases) {
            if (other.field == c.field) continue;
            EXPECT_EQ(t.defs.EMVFields.*other.field, "") << c.tag << " filled the field of " << other.tag;
        }
    }
    for (const char* tag : {"9F3", "9F1", "CVR", "CV", "BF1", "5F3", "9F39", "9F2", "9E38", "8E", "ACV"}) {
        DefsUnderTest t;
        t.defs.ObtainEMVFields(tag, "11", "", "");
        for (const auto& c : kFieldCases) EXPECT_EQ(t.defs.EMVFields.*c.field, "") << tag << " filled " << c.tag;
    }
}

TEST(EMVFieldsTest, ElementsWithoutAField) {
    DefsUnderTest t;
    for (const char* tag : {"95", "9B", "9F", "4", "", "9F1A", "70"}) t.defs.ObtainEMVFields(tag, "AB", "", "");
    EXPECT_EQ(t.defs.EMVFields.TVR, "");
    EXPECT_EQ(t.defs.EMVFields.TSI, "");
    EXPECT_EQ(t.defs.EMVFields.AID, "");
    // A part name is matched by its beginning.
    t.defs.ObtainEMVFields("CVR0 extra", "03A000", "", "");
    EXPECT_EQ(t.defs.EMVFields.CVR, "03A000");
}

TEST(EMVFieldsTest, StoreOutlivesALogFirstAndAppendRules) {
    DefsUnderTest t;
    // First log: two applications and an AFL.
    t.defs.AnalyseTLV(
        "7012"
        "4F07A0000000031010"
        "4F07A0000000041010",
        "00B2010C00", "");
    t.defs.AnalyseTLV(
        "9404"
        "08010100",
        "80A8000002830000", "");
    // Second log of the same server: another AFL, which is not taken.
    t.defs.csLastCommandData.clear();
    const std::string text = t.defs.AnalyseTLV(
        "9404"
        "10010200",
        "80A8000002830000", "");
    EXPECT_EQ(t.defs.EMVFields.AID, "A0000000031010\nA0000000041010");
    EXPECT_EQ(t.defs.EMVFields.AFL, "08010100");
    EXPECT_EQ(text,
              "\n* Tag 94 * UNDEFINED TAG *\n*\t- Len\t04\n*\t- Value\t10 01 02 00 \n*\t- Inter\t"
              "\n*\t\tRead SFI 1 record(s) 1\n*\t\t- 00 B2 01 0C 00;");
    t.defs.AnalyseTLV("4F07A0000000651010", "00A4040000", "");
    EXPECT_EQ(t.defs.EMVFields.AID, "A0000000031010\nA0000000041010\nA0000000651010");
}

TEST(EMVInterpretAFLTest, Readings) {
    struct Case {
        const char* afl;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"08010300", "\n*\t\tRead SFI 1 record(s) 1 to 3\n*\t\t- 00 B2 01 0C 00;   00 B2 02 0C 00   00 B2 03 0C 00"},
        {"18020200", "\n*\t\tRead SFI 3 record(s) 2\n*\t\t- 00 B2 02 1C 00;"},
        {"1803010010010200",
         "\n*\t\tRead SFI 3 record(s) 3\n*\t\t- 00 B2 03 1C 00;\n*\t\tRead SFI 2 record(s) 1 to 2\n*\t\t- 00 B2 01 14 "
         "00;   00 B2 02 14 00"},
        {"FF0A0A00", "\n*\t\tRead SFI 31 record(s) 10\n*\t\t- 00 B2 0A FC 00;"},
        {"08030100", "\n*\t\tRead SFI 1 record(s) 3\n*\t\t- 00 B2 03 0C 00;"},  // last before first
        {"080103", ""},                                                         // no whole entry
    };
    for (const auto& c : cases) {
        DefsUnderTest t;
        t.defs.EMVFields.AFL = c.afl;
        EXPECT_EQ(t.defs.EMVInterpretAFL(), c.expected) << c.afl;
    }
}

TEST(EMVInterpretCIDTest, Readings) {
    struct Case {
        const char* cid;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"80", "Authorisation Request Cryptogram (ARQC) returned; "},
        {"48", "Transaction Certificate (TC) returned; Advice required; "},
        {"03", "Application Authentication Cryptogram (AAC) returned; Issuer Authentication failed; "},
        {"05", "Application Authentication Cryptogram (AAC) returned; Service not allowed; "},
        {"C2", "Application Authorisation Referral (AAR) returned; PIN try limit exceeded; "},
        {"4B", "Transaction Certificate (TC) returned; Advice required; Issuer Authentication failed; "},
    };
    for (const auto& c : cases) {
        DefsUnderTest t;
        t.defs.EMVFields.CID = c.cid;
        EXPECT_EQ(t.defs.EMVInterpretCID(), c.expected) << c.cid;
    }
}

}  // namespace
