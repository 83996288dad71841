// Each sample script downloaded through clsTermScript into the simulator-card
// model on the in-process reader: what the card then keeps must be what
// `tavro encode` shows for the script (the same download plan), and its
// areas must decode into the same entries.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "cardlib/CMiscFx.h"
#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "devices/SimulatorCard.h"
#include "interp/clsInterpretationDefs.h"
#include "script/DesKey.h"
#include "script/clsTermScript.h"
#include "simcard/DownloadPlan.h"
#include "simcard/clsJavaCard.h"
#include "support/ShortSample.h"

namespace {

using Norvane::MiscFxClasses::CMiscFx;
using TavroDevices::Bytes;
using TavroServer::clsTermScript;

const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";

std::string Hex(const Bytes& bytes) { return CMiscFx::BinToHexStr(bytes); }

// The half of the outcome area a template line fills: text, 00, FF filler, 00.
std::string OutcomeHalf(const std::string& line) {
    std::string half = CMiscFx::ConvertAscStrToHexStr(line) + "00";
    if (half.size() < 238) half.append(238 - half.size(), 'F');
    return half + "00";
}

struct SampleCase {
    const char* file;
    bool enciphered;
    TavroDevices::Protocol protocol;
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    std::string name;
    for (const char* p = c.file; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    *os << name << (c.protocol == TavroDevices::Protocol::T0 ? "_T0" : "_T1");
}

class SampleDownload : public ::testing::TestWithParam<SampleCase> {
protected:
    void SetUp() override { defs_.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def"); }

    TavroServer::clsInterpretationDefs defs_{TAVRO_DEFAULT_DEFS_DIR};
};

TEST_P(SampleDownload, TheCardKeepsWhatEncodeShows) {
    const SampleCase& sample = GetParam();
    TavroDevices::CardState fresh;
    fresh.variant.protocol = sample.protocol;
    TavroDevices::SimulatorCard model(fresh);
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(model.ReaderSide()));
    ASSERT_EQ(reader.EstablishContext(0), 0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);

    // Relative to the samples folder, so that the name fits the card's 63 characters.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(kSamples);
    const std::string file = sample.file;
    const std::string key =
        sample.enciphered ? TavroServer::LoadDesKey(std::filesystem::path(TavroTest::OwnerOnlySampleKey()), "") : "";

    clsTermScript script(reader, false);
    script.Interpretations = &defs_;
    const bool loaded = script.InitialiseScript(file, key);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded) << script.ErrorText();
    auto result = std::make_shared<TavroServer::StandaloneStatusBox>();
    script.Result = result;
    ASSERT_TRUE(script.DownloadToICC()) << script.ErrorText();
    EXPECT_EQ(script.Status(), 0);
    EXPECT_EQ(result->Text(), "Write Test Outcome OK");

    const TavroServer::clsInterpretationDefs& defs = defs_;
    const auto lookup = [&defs](const std::string& cla, const std::string& ins) {
        return defs.IsCommandTypeInput(cla, ins);
    };
    const TavroServer::DownloadPlan plan =
        TavroServer::PlanDownload(TavroServer::TextHolder(script.m_plaintextScript), file, lookup, "07.05");
    ASSERT_FALSE(plan.Failed()) << plan.FailureText;

    const TavroDevices::CardState card = model.State();
    const auto& tf = plan.TestFile;
    ASSERT_EQ(card.inputWritten, tf.csInputResponseArea.size() / 2);
    ASSERT_EQ(card.outputWritten, tf.csOutputResponseArea.size() / 2);
    const std::string inputArea = Hex(Bytes(card.inputArea.begin(), card.inputArea.begin() + card.inputWritten));
    const std::string outputArea = Hex(Bytes(card.outputArea.begin(), card.outputArea.begin() + card.outputWritten));
    EXPECT_EQ(inputArea, tf.csInputResponseArea);
    EXPECT_EQ(outputArea, tf.csOutputResponseArea);
    EXPECT_EQ(card.name, file);
    EXPECT_EQ(card.modeByte, plan.TestMode);
    EXPECT_EQ(Hex(card.outcome), OutcomeHalf(plan.Templates.TVR) + OutcomeHalf(plan.Templates.TSI));
    EXPECT_EQ(Hex(card.gacOffsets), tf.csGenACDataOffset);
    EXPECT_EQ(Hex(card.iaOffsets), tf.csIntAuthDataOffset);
    EXPECT_EQ(Hex(card.desKey), plan.DES.csKey);
    EXPECT_EQ(Hex(card.aip), plan.DES.csAIP);
    EXPECT_EQ(Hex(card.atc), plan.DES.csATC);
    EXPECT_EQ(Hex(card.cvr), plan.DES.csCVR);
    EXPECT_EQ(card.cvr2.has_value(), plan.DES.bCVR2Given);
    EXPECT_TRUE(card.desDataClosed);
    for (const auto& k : plan.Keys) EXPECT_EQ(Hex(k.bPublic ? card.publicKey : card.privateKey), k.csKey);

    // Decoded, the stored areas give the entries of the script's own encoding.
    TavroServer::clsJavaCard java(reader, false);
    EXPECT_EQ(java.DecodeTestFileData(inputArea, false), java.DecodeTestFileData(tf.csInputResponseArea, false));
    EXPECT_EQ(java.DecodeTestFileData(outputArea, true), java.DecodeTestFileData(tf.csOutputResponseArea, true));
    EXPECT_FALSE(java.DecodeTestFileData(inputArea, false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleDownload,
    ::testing::Values(SampleCase{"sample1-pse-dda-online.txt", false, TavroDevices::Protocol::T1},
                      SampleCase{"sample1-pse-dda-online.enc.txt", true, TavroDevices::Protocol::T1},
                      SampleCase{"sample2-t0-enciphered-pin.txt", false, TavroDevices::Protocol::T0},
                      SampleCase{"sample3-options-offline-decline.txt", false, TavroDevices::Protocol::T1}));

TEST(SampleDownloadEdition, TheVetraEditionNeedsItsOwnCard) {
    const std::string file = kSamples + "sample3-options-offline-decline.txt";
    for (const auto edition : {TavroDevices::Edition::Standard, TavroDevices::Edition::Vetra}) {
        TavroDevices::CardState fresh;
        fresh.variant.edition = edition;
        TavroDevices::SimulatorCard model(fresh);
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(model.ReaderSide()));
        reader.EstablishContext(0);
        ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, true);
        TavroServer::clsInterpretationDefs defs(TAVRO_DEFAULT_DEFS_DIR);
        defs.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
        script.Interpretations = &defs;
        ASSERT_TRUE(script.InitialiseScript(file, ""));
        // The full path is too long for the card's name: only the edition matters here.
        script.ScriptFilename = "sample3.txt";
        const bool written = script.DownloadToICC();
        if (edition == TavroDevices::Edition::Vetra) {
            EXPECT_TRUE(written) << script.ErrorText();
            EXPECT_EQ(model.State().name, "sample3.txt");
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(script.Status(), 6);
            EXPECT_FALSE(model.State().hasName);
        }
    }
}

TEST(SampleDownloadFaults, ACardLostAtTheVersionReadFailsWithItsTextAndARefusedStepStops) {
    const std::string file = kSamples + "sample3-options-offline-decline.txt";
    struct Case {
        TavroDevices::FaultPlan faults;
        const char* failure;
    };
    TavroDevices::FaultPlan lost;
    lost.loseAt = 1;
    TavroDevices::FaultPlan refused;
    refused.refuseAt = 2;  // the first input area block
    for (const Case& c :
         {Case{lost, "D050000004 ReadVersion "}, Case{refused, "D0320000C0 Sending csInputResponseArea block 00"}}) {
        TavroDevices::SimulatorCard model;
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(model.ReaderSide()));
        reader.EstablishContext(0);
        ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, false);
        TavroServer::clsInterpretationDefs defs(TAVRO_DEFAULT_DEFS_DIR);
        defs.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
        script.Interpretations = &defs;
        ASSERT_TRUE(script.InitialiseScript(file, ""));
        script.ScriptFilename = "sample3.txt";
        model.SetFaults(c.faults);
        EXPECT_FALSE(script.DownloadToICC());
        EXPECT_EQ(script.Status(), 65530);
        EXPECT_EQ(script.ErrorText(), c.failure);
    }
}

}  // namespace
