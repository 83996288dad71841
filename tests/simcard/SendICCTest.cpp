// The exchange primitive and the small card operations against a scripted
// card. SendICC is reached through the operations that send a case 2 command
// (the version read), a case 4 one (the selects, the record initialisation).
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "core/Checked.h"

namespace {

using SimcardTest::Bytes;
using SimcardTest::Card;
using TavroServer::clsJavaCard;
using TavroTest::ScriptedCard;

constexpr const char* kInternalError = "\n*** Internal Error on this command - please contact Norvane for support ***";

TEST(SendICC, T0SixtyOneIsFetchedWithGetResponseAndTheDataKeptWithTheFinalStatusWord) {
    Card c(ScriptedCard::kT0);
    c.scripted->Expect("F0A4000002001200", "611C").Expect("00C000001C", Bytes(28) + "9000");
    EXPECT_FALSE(c.java->JavaSelectFile1());
    EXPECT_EQ(c.java->csResponseData, Bytes(28) + "9000");
    EXPECT_EQ(c.java->StatusWord(), 0x9000);
    EXPECT_TRUE(c.scripted->Unexpected().empty());
    EXPECT_TRUE(c.scripted->Outstanding().empty());
}

TEST(SendICC, T1SixtyOneSendsNothingMoreAndKeepsTheDataThatCameWithIt) {
    Card c(ScriptedCard::kT1);
    c.scripted->Expect("F0A4000002001200", Bytes(28) + "611C");
    EXPECT_TRUE(c.java->JavaSelectFile1());  // 611C is not 9000
    EXPECT_EQ(c.java->csResponseData, Bytes(28) + "611C");
    EXPECT_EQ(c.scripted->Sent().size(), 1u);
}

TEST(SendICC, WrongLengthResendsWithLeForCase2AndLcOtherwise) {
    Card c;
    c.scripted->Expect("D050000004", "6C07").Expect("D050000007", "30373035AABBCC9000");
    EXPECT_FALSE(c.java->JavaReadVersion());
    EXPECT_EQ(c.java->csResponseData, "30373035AABBCC9000");

    c.scripted->Expect("F0A4000002001200", "6C07").Expect("F0A4000007001200", "9000");
    EXPECT_FALSE(c.java->JavaSelectFile1());
    EXPECT_TRUE(c.scripted->Unexpected().empty());
}

TEST(SendICC, T0WarningAsksAgainWithItsLeThenFetchesWhatThatAnnounces) {
    Card c(ScriptedCard::kT0);
    c.scripted->Expect("D050000004", "6283").Expect("D050000083", "6104").Expect("00C0000004", "000700059000");
    EXPECT_FALSE(c.java->JavaReadVersion());
    EXPECT_EQ(c.java->csResponseData, "000700059000");
}

TEST(SendICC, T1WarningKeepsItsData) {
    Card c(ScriptedCard::kT1);
    c.scripted->Expect("D050000004", "000700056283");
    EXPECT_TRUE(c.java->JavaReadVersion());
    EXPECT_EQ(c.java->csResponseData, "000700056283");
    EXPECT_EQ(c.java->ErrorMessage, "D050000004 ReadVersion ");
}

struct KeptCase {
    const char* answer;
    const char* kept;  // csResponseData after the version read
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.answer; }

class SendICCData : public ::testing::TestWithParam<KeptCase> {};

TEST_P(SendICCData, DataIsKeptForSuccessAndWarningsWithMoreThanTwoBytes) {
    Card c;
    c.scripted->Expect("D050000004", GetParam().answer);
    // Success or failure by the case: what the reply kept is what counts.
    static_cast<void>(c.java->JavaReadVersion());
    EXPECT_EQ(c.java->csResponseData, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Answers, SendICCData,
                         ::testing::Values(KeptCase{"AA9000", ""},    // one data byte is no data
                                           KeptCase{"AABB9000", ""},  // nor are two
                                           KeptCase{"AABBCC9000", "AABBCC9000"},
                                           KeptCase{"AABBCC6A82", ""},  // an error keeps nothing
                                           KeptCase{"AABBCC6310", "AABBCC6310"}, KeptCase{"9000", ""}));

TEST(SendICC, StatusByteZeroAndSW2FFLeaveTheirTextsForOperationsWithoutTextsOfTheirOwn) {
    Card c;
    c.scripted->Expect("D0140000010000", "0012");
    EXPECT_TRUE(c.java->JavaInitialiseLog());
    EXPECT_EQ(c.java->ErrorMessage, "Bad Card Status Data");

    c.scripted->Expect("D0140000010000", "6FFF");
    EXPECT_TRUE(c.java->JavaInitialiseLog());
    EXPECT_EQ(c.java->ErrorMessage, kInternalError);

    c.scripted->Expect("D0140000010000", "9000");
    EXPECT_FALSE(c.java->JavaInitialiseLog());
    EXPECT_EQ(c.java->ErrorMessage, "");
}

TEST(SendICC, AfterAWrongLengthResendTheStatusByteStillCountsAs6C) {
    Card c;
    c.scripted->Expect("F0A4000002001200", "6C04").Expect("F0A4000004001200", "0012");
    // The texts left behind are what counts here.
    static_cast<void>(c.java->JavaSelectFile1());
    EXPECT_EQ(c.java->ErrorMessage, "");
    c.scripted->Expect("F0A4000002001200", "6C04").Expect("F0A4000004001200", "6AFF");
    static_cast<void>(c.java->JavaSelectFile1());
    EXPECT_EQ(c.java->ErrorMessage, kInternalError);
}

TEST(SendICC, NoExchangeFailsWithTheOperationsText) {
    Card c;
    c.scripted->ExpectReaderError("D050000004");
    EXPECT_TRUE(c.java->JavaReadVersion());
    EXPECT_EQ(c.java->ErrorMessage, "D050000004 ReadVersion ");

    // A failed follow-up is a failed exchange too.
    Card t0(ScriptedCard::kT0);
    t0.scripted->Expect("D0140000010000", "6110").ExpectReaderError("00C0000010");
    EXPECT_TRUE(t0.java->JavaInitialiseLog());
    EXPECT_EQ(t0.java->ErrorMessage, "");
}

TEST(CardOperations, VetraCheckSendsOnlyForTheVetraEditionAndAsksForDataOnly) {
    Card standard(ScriptedCard::kT1, false);
    EXPECT_FALSE(standard.java->IsVetraCard());
    EXPECT_TRUE(standard.scripted->Sent().empty());

    Card wrong(ScriptedCard::kT1, true);
    wrong.scripted->Expect("D056000006", "6D00");
    EXPECT_FALSE(wrong.java->IsVetraCard());
    EXPECT_EQ(wrong.java->ErrorMessage, "Not a Vetra Card");

    Card vetra(ScriptedCard::kT1, true);
    vetra.scripted->Expect("D056000006", "0001000200036A82");  // any status word, as long as data came
    EXPECT_TRUE(vetra.java->IsVetraCard());
}

TEST(CardOperations, SelectsAndRecordInitialisationSendTheirCommands) {
    Card c;
    c.scripted->Expect("D0A40000023F0000", "9000")
        .Expect("F0A4000002001200", "9000")
        .Expect("F0A4000002500100", "6A82")
        .Expect("D0140000010000", "9000");
    EXPECT_FALSE(c.java->SelectMF());
    EXPECT_FALSE(c.java->JavaSelectFile1());
    EXPECT_TRUE(c.java->JavaSelectFile2());
    EXPECT_FALSE(c.java->JavaInitialiseLog());
    EXPECT_TRUE(c.scripted->Unexpected().empty());
}

// A card lost at the reader is a failed select, whatever the card answered
// before: the exchange fails and no status word arrives, as from pcsc-lite.
TEST(CardOperations, ASelectWhoseExchangeFailsIsAFailureAfterAnEarlierSuccess) {
    using Select = bool (clsJavaCard::*)();
    struct Case {
        Select select;
        const char* command;
    };
    const Case cases[] = {{&clsJavaCard::SelectMF, "D0A40000023F0000"},
                          {&clsJavaCard::JavaSelectFile1, "F0A4000002001200"},
                          {&clsJavaCard::JavaSelectFile2, "F0A4000002500100"}};
    for (const Case& k : cases) {
        for (const uint32_t protocol : {ScriptedCard::kT0, ScriptedCard::kT1}) {
            SCOPED_TRACE(std::string(k.command) + (protocol == ScriptedCard::kT0 ? " T=0" : " T=1"));
            Card c(protocol);
            c.scripted->Expect(k.command, "9000").ExpectReaderError(k.command);
            EXPECT_FALSE(((*c.java).*k.select)());
            EXPECT_TRUE(((*c.java).*k.select)());
            EXPECT_EQ(c.java->StatusWord(), -1);

            // The same when the fetch of the data that 61xx announced fails.
            Card t0(ScriptedCard::kT0);
            t0.scripted->Expect(k.command, "9000").Expect(k.command, "6110").ExpectReaderError("00C0000010");
            EXPECT_FALSE(((*t0.java).*k.select)());
            EXPECT_TRUE(((*t0.java).*k.select)());
            EXPECT_TRUE(t0.scripted->Outstanding().empty());
        }
    }
}

TEST(TextHelpers, IsHexAndReplaceFromPosition) {
    EXPECT_FALSE(clsJavaCard::IsHex(""));
    EXPECT_TRUE(clsJavaCard::IsHex("0a1F"));
    EXPECT_FALSE(clsJavaCard::IsHex("0a1G"));
    EXPECT_FALSE(clsJavaCard::IsHex(" 0A"));
    EXPECT_EQ(clsJavaCard::ReplaceFromPosition("07", "D020000080", 6), "D020000780");
    EXPECT_EQ(clsJavaCard::ReplaceFromPosition("2C", "D036000028", 8), "D03600002C");
    EXPECT_EQ(clsJavaCard::ReplaceFromPosition("ABCD", "D036000028", 8), "D0360000ABCD");
    EXPECT_THROW(clsJavaCard::ReplaceFromPosition("00", "D0", 3), Tavro::CutError);
}

}  // namespace
