#include "cardlib/BackendChoice.h"

#include <gtest/gtest.h>

#include "cardlib/TestCard.h"

using namespace Norvane::SmartCard;

namespace {

TEST(BackendChoice, ParsesTheThreeNamesInAnyCase) {
    EXPECT_EQ(ParseBackendChoice("pcsc"), BackendChoice::Pcsc);
    EXPECT_EQ(ParseBackendChoice("PCSC"), BackendChoice::Pcsc);
    EXPECT_EQ(ParseBackendChoice("Virtual"), BackendChoice::Virtual);
    EXPECT_EQ(ParseBackendChoice("auto"), BackendChoice::Auto);
    for (BackendChoice c : {BackendChoice::Pcsc, BackendChoice::Virtual, BackendChoice::Auto}) {
        EXPECT_EQ(ParseBackendChoice(BackendChoiceText(c)), c);
    }
}

TEST(BackendChoice, ABadValueNamesItselfAndWhereItCameFrom) {
    Tavro::MemorySettings settings;
    settings.Set("ReaderBackend", "smartcard");
    try {
        ResolveBackendChoice(std::nullopt, std::nullopt, settings);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "the setting ReaderBackend: \"smartcard\" is not a reader backend; use pcsc, virtual or auto");
    }
    EXPECT_THROW(ResolveBackendChoice(std::nullopt, std::string("pcsc "), settings), std::invalid_argument);
    EXPECT_THROW(ResolveBackendChoice(std::string(""), std::nullopt, settings), std::invalid_argument);
}

TEST(BackendChoice, OptionThenEnvironmentThenSettingThenAuto) {
    struct Case {
        std::optional<std::string> option, environment, setting;
        BackendChoice expected;
    };
    for (const Case& c : {
             Case{"virtual", "pcsc", "pcsc", BackendChoice::Virtual},
             Case{std::nullopt, "virtual", "pcsc", BackendChoice::Virtual},
             Case{std::nullopt, "", "virtual", BackendChoice::Virtual},
             Case{std::nullopt, std::nullopt, "pcsc", BackendChoice::Pcsc},
             Case{std::nullopt, std::nullopt, std::nullopt, BackendChoice::Auto},
             // A lower source that is broken does not matter once a higher one decides.
             Case{"pcsc", "bogus", "bogus", BackendChoice::Pcsc},
         }) {
        Tavro::MemorySettings settings;
        if (c.setting) settings.Set("ReaderBackend", *c.setting);
        EXPECT_EQ(ResolveBackendChoice(c.option, c.environment, settings), c.expected);
    }
}

TEST(BackendChoice, TheVirtualReaderHoldsTheCallersCard) {
    auto card = std::make_shared<CardlibTest::TestCard>();
    int asked = 0;
    auto backend = MakeReaderBackend(
        BackendChoice::Virtual,
        [&] {
            ++asked;
            return card;
        },
        "Kestrix Virtual Reader 1");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(backend->Kind(), "virtual");
    ASSERT_EQ(backend->EstablishContext(), 0);
    std::vector<std::string> readers;
    ASSERT_EQ(backend->ListReaders(readers), 0);
    EXPECT_EQ(readers, std::vector<std::string>{"Kestrix Virtual Reader 1"});

    EXPECT_THROW(MakeReaderBackend(BackendChoice::Virtual, {}), std::invalid_argument);
    EXPECT_THROW(MakeReaderBackend(BackendChoice::Virtual, [] { return std::shared_ptr<CardDevice>(); }),
                 std::invalid_argument);
    // The PC/SC backend is made without asking for a card.
    EXPECT_EQ(MakeReaderBackend(BackendChoice::Pcsc, {})->Kind(), "pcsc");
}

}  // namespace
