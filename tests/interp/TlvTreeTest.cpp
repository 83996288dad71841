// The TLV tree of tavro tlv --json: nesting, the BER-TLV forms cards use, and
// the offset and reason where malformed data stops being TLV.
#include <gtest/gtest.h>

#include <string>

#include "interp/TlvTree.h"

namespace {

using TavroServer::DecodeTlvTree;
using TavroServer::TlvNode;
using TavroServer::TlvTree;

// The tree written compactly: TAG@OFFSET:LENGTH=VALUE or TAG@OFFSET:LENGTH{...}.
std::string Outline(const std::vector<TlvNode>& nodes) {
    std::string out;
    for (const TlvNode& n : nodes) {
        if (!out.empty()) out += ' ';
        out += n.tag + "@" + std::to_string(n.offset) + ":" + std::to_string(n.length);
        out += n.constructed ? "{" + Outline(n.children) + "}" : "=" + n.value;
    }
    return out;
}

struct TreeCase {
    const char* name;
    std::string hex;
    std::string outline;
    long stopOffset;         // -1: the whole data is TLV
    const char* stopReason;  // a part of the reason
};

class TlvTreeDecoding : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TlvTreeDecoding, GivesTheTreeAndWhereItStopped) {
    const TreeCase& c = GetParam();
    const TlvTree tree = DecodeTlvTree(c.hex);
    EXPECT_EQ(Outline(tree.elements), c.outline);
    if (c.stopOffset < 0) {
        EXPECT_FALSE(tree.stop) << tree.stop->reason;
        return;
    }
    ASSERT_TRUE(tree.stop);
    EXPECT_EQ(tree.stop->offset, static_cast<std::size_t>(c.stopOffset));
    EXPECT_NE(tree.stop->reason.find(c.stopReason), std::string::npos) << tree.stop->reason;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TlvTreeDecoding,
    ::testing::Values(
        TreeCase{"NestedTemplates", "6F0B8402A0A1A5055F2D02656E", "6F@0:11{84@2:2=A0A1 A5@6:5{5F2D@8:2=656E}}", -1, ""},
        TreeCase{"BlankInTheData", "9f2701 80", "", 3, "not hex"},
        TreeCase{"LowerCaseDigits", "9f270180", "9F27@0:1=80", -1, ""},
        TreeCase{"ThreeByteTag", "DF810102ABCD", "DF8101@0:2=ABCD", -1, ""},
        TreeCase{"LengthInOneMoreByte", "578181" + std::string(2 * 0x81, 'A'), "57@0:129=" + std::string(2 * 0x81, 'A'),
                 -1, ""},
        TreeCase{"LengthInTwoMoreBytes", "57820003112233", "57@0:3=112233", -1, ""},
        TreeCase{"EmptyElementsAtTheEnd",
                 "70029200"
                 "9F4B00",
                 "70@0:2{92@2:0=} 9F4B@4:0=", -1, ""},
        TreeCase{"PaddingBetweenObjects", "00005A01120000", "5A@2:1=12", -1, ""}, TreeCase{"Empty", "", "", -1, ""},
        TreeCase{"TagCutOff", "9F", "", 0, "tag is cut off"},
        TreeCase{"TagCutInItsSecondByte", "5A0112DF81", "5A@0:1=12", 3, "tag is cut off"},
        TreeCase{"LengthMissing", "5A", "", 1, "length of tag 5A is missing"},
        TreeCase{"IndefiniteLength", "70805A011200", "", 1, "indefinite"},
        TreeCase{"LengthOfFiveBytes", "5A850000000001", "", 1, "5 bytes"},
        TreeCase{"LongLengthBytesMissing", "5A8201", "", 1, "length of tag 5A is cut off"},
        TreeCase{"ValueLongerThanTheData", "5A0512", "", 1, "length of 5 bytes, 1 are left"},
        TreeCase{"ChildLongerThanItsTemplate", "70045A0312345678", "70@0:4{}", 3, "length of 3 bytes, 2 are left"},
        TreeCase{"TemplateKeepsWhatCameBeforeTheStop", "70045A01129F", "70@0:4{5A@2:1=12}", 5, "tag is cut off"},
        TreeCase{"OddDigitCountAfterWholeObjects", "5A01123", "5A@0:1=12", 3, "one hex digit is left over"}),
    [](const ::testing::TestParamInfo<TreeCase>& p) { return std::string(p.param.name); });

TEST(TlvTreeDepth, StopsNestingPastTheLimitWithoutRecursingFurther) {
    // 40 templates each holding the next: E1 with the rest's length.
    std::string hex = "5A0112";
    for (int i = 0; i < 40; ++i) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const std::size_t bytes = hex.size() / 2;
        hex = std::string("E1") + kDigits[bytes >> 4 & 0xF] + kDigits[bytes & 0xF] + hex;
        if (bytes > 0x7F) FAIL() << "the test's data outgrew one length byte";
    }
    const TlvTree tree = DecodeTlvTree(hex);
    ASSERT_TRUE(tree.stop);
    EXPECT_NE(tree.stop->reason.find("nest more than 32"), std::string::npos);
    EXPECT_EQ(tree.stop->offset, 2u * (TavroServer::kMaxTlvDepth + 1));
    std::size_t depth = 0;
    for (const auto* level = &tree.elements; !level->empty(); level = &level->front().children) ++depth;
    EXPECT_EQ(depth, static_cast<std::size_t>(TavroServer::kMaxTlvDepth + 1));
}

}  // namespace
