// Keys, default device and reader discovery of the server.
#include <gtest/gtest.h>

#include "server/ServerFixture.h"

namespace {

using TavroServer::ServerStatus::BadLogKeyLength;
using TavroServer::ServerStatus::BadScriptKeyLength;
using TavroServer::ServerStatus::UnknownDefaultDevice;

const std::string kOldScriptKey = "0123456789ABCDEF";
const std::string kOldLogKey = "FEDCBA9876543210";
const std::string kNewKey = "1111111111111111";

struct SettingsCase {
    const char* name;
    std::string scriptKey, logKey, device;
    int32_t status;
    std::string scriptKeyAfter, logKeyAfter, deviceAfter;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class ServerSettingsTable : public testing::TestWithParam<SettingsCase> {};

TEST_P(ServerSettingsTable, ChecksInOrderAndStoresWhatPassed) {
    const SettingsCase& c = GetParam();
    TavroTest::ServerOnScriptedReaders s;
    ASSERT_EQ(s.server->ServerSettings(kOldScriptKey, kOldLogKey, "Reader A"), 0);

    EXPECT_EQ(s.server->ServerSettings(c.scriptKey, c.logKey, c.device), c.status);
    EXPECT_EQ(s.server->ScriptKey(), c.scriptKeyAfter);
    EXPECT_EQ(s.server->LogKey(), c.logKeyAfter);
    EXPECT_EQ(s.server->DefaultDevice(), c.deviceAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerSettingsTable,
                         testing::Values(SettingsCase{"ScriptKeyOf15", "0123456789ABCDE", kNewKey, "Reader B",
                                                      BadScriptKeyLength, kOldScriptKey, kOldLogKey, "Reader A"},
                                         SettingsCase{"ScriptKeyOf17", kNewKey + "1", kNewKey, "Reader B",
                                                      BadScriptKeyLength, kOldScriptKey, kOldLogKey, "Reader A"},
                                         // The script key of the first step stays in force.
                                         SettingsCase{"LogKeyOf17", kNewKey, kNewKey + "2", "Reader B", BadLogKeyLength,
                                                      kNewKey, kOldLogKey, "Reader A"},
                                         SettingsCase{"BothKeysEmpty", "", "", "Reader B", 0, "", "", "Reader B"},
                                         // Only the length counts: the DES layer gives the characters their value.
                                         SettingsCase{"KeysNotHex", "zzzzzzzzzzzzzzzz", "                ", "Reader B",
                                                      0, "zzzzzzzzzzzzzzzz", "                ", "Reader B"},
                                         SettingsCase{"DeviceUnknown", kNewKey, kNewKey, "Reader C",
                                                      UnknownDefaultDevice, kNewKey, kNewKey, "Reader A"},
                                         SettingsCase{"DeviceNameIsExact", kNewKey, kNewKey, "reader b",
                                                      UnknownDefaultDevice, kNewKey, kNewKey, "Reader A"},
                                         SettingsCase{"DeviceEmpty", kNewKey, kNewKey, "", UnknownDefaultDevice,
                                                      kNewKey, kNewKey, "Reader A"}),
                         [](const testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

TEST(ServerSettings, TwoArgumentFormUsesTheStoredDevice) {
    TavroTest::ServerOnScriptedReaders s;
    // No device stored yet: the keys are stored and the readers discovered all the same.
    EXPECT_EQ(s.server->ServerSettings(kOldScriptKey, kOldLogKey), UnknownDefaultDevice);
    EXPECT_EQ(s.server->ScriptKey(), kOldScriptKey);
    EXPECT_EQ(s.server->ActiveCardCouplers(), (std::vector<std::string>{"Reader A", "Reader B"}));

    ASSERT_EQ(s.server->ServerSettings("", "", "Reader B"), 0);
    EXPECT_EQ(s.server->ServerSettings(kNewKey, kNewKey), 0);
    EXPECT_EQ(s.server->DefaultDevice(), "Reader B");

    // The stored reader has gone: refused, and the device stays as it was.
    s.backend->readers = {"Reader A"};
    EXPECT_EQ(s.server->ServerSettings("", ""), UnknownDefaultDevice);
    EXPECT_EQ(s.server->DefaultDevice(), "Reader B");
}

TEST(DiscoverDevices, NoReaderGivesNoneAndTheWarning) {
    TavroTest::ServerOnScriptedReaders s(std::vector<std::string>{});
    EXPECT_EQ(s.server->DiscoverDevices(), std::vector<std::string>{"none"});
    auto shown = s.boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Warning: no PC/SC Smart Card devices attached.\nPlease install drivers and connect device.");
    EXPECT_EQ(shown[0].caption, "Tavro Test Server");
    EXPECT_EQ(shown[0].buttons, Tavro::MessageButtons::OK);
    EXPECT_EQ(shown[0].icon, Tavro::MessageIcon::Warning);
    // "none" is then a reader name like any other.
    EXPECT_EQ(s.server->ServerSettings("", "", "none"), 0);
}

TEST(DiscoverDevices, RetriesTheContextOnlyWhenTheServiceComesUp) {
    constexpr int32_t kNoService = Norvane::SmartCard::SCARD_E_NO_SERVICE_CODE;
    {
        TavroTest::ServerOnScriptedReaders s;
        s.backend->establishCodes = {kNoService};
        s.backend->openAnswers = true;
        EXPECT_EQ(s.server->DiscoverDevices(), (std::vector<std::string>{"Reader A", "Reader B"}));
        EXPECT_TRUE(s.boxes->Shown().empty());
    }
    {
        TavroTest::ServerOnScriptedReaders s;
        s.backend->establishCodes = {kNoService};
        s.backend->openAnswers = false;
        EXPECT_EQ(s.server->DiscoverDevices(), std::vector<std::string>{"none"});
        EXPECT_EQ(s.boxes->Shown().size(), 1u);
    }
}

TEST(DiscoverDevices, OpensOnlyTheSdi010ReaderDirectlyAndEndsWithAFreshContext) {
    TavroTest::ServerOnScriptedReaders s({"Reader A", "SCM SDI010 0", "SCM SDI011 1"});
    s.server->DiscoverDevices();
    std::vector<std::string> direct;
    for (const auto& c : s.backend->calls)
        if (c.rfind("Connect direct ", 0) == 0) direct.push_back(c.substr(15));
    EXPECT_EQ(direct, std::vector<std::string>{"SCM SDI010 0"});
    EXPECT_TRUE(s.backend->SharedConnects().empty());
    EXPECT_EQ(s.backend->calls.back(), "EstablishContext");
}

}  // namespace
