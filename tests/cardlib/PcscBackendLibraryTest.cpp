// The PC/SC backend with pcsc-lite loaded at run time: the loaded library
// speaks pcsc-lite's own words for every code, also through the virtual
// reader, and a backend whose library cannot be loaded fails as with no
// reader service, naming the library, without calling anything.
#include "cardlib/PcscBackendLibrary.h"

#include <gtest/gtest.h>
#include <winscard.h>

#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "cardlib/TestCard.h"

using namespace Norvane::SmartCard;

namespace {

// Codes of every kind: success, the errors the backends give, a warning, and
// one pcsc-lite does not know.
const int32_t kCodes[] = {SCARD_S_SUCCESS_CODE,           SCARD_E_CANCELLED_CODE,
                          SCARD_E_INVALID_HANDLE_CODE,    SCARD_E_NO_SMARTCARD_CODE,
                          SCARD_E_NOT_TRANSACTED_CODE,    SCARD_E_NO_SERVICE_CODE,
                          SCARD_E_SHARING_VIOLATION_CODE, SCARD_W_REMOVED_CARD_CODE,
                          SCARD_W_UNRESPONSIVE_CARD_CODE, static_cast<int32_t>(0x8010FFFFu)};

std::string PcscLiteText(int32_t code) { return pcsc_stringify_error(static_cast<LONG>(static_cast<uint32_t>(code))); }

TEST(PcscBackendLibrary, TheLoadedLibraryAndTheVirtualReaderUsePcscLitesWords) {
    ASSERT_EQ(ProductPcscLibrary().failure, "");
    CardlibTest::TestCard card;
    const auto virtualReader = MakeVirtualBackend(card);
    const auto pcscReader = MakePcscBackend();
    for (const int32_t code : kCodes) {
        EXPECT_EQ(PcscErrorText(ProductPcscLibrary(), code), PcscLiteText(code)) << std::hex << code;
        EXPECT_EQ(virtualReader->ErrorText(code), PcscLiteText(code)) << std::hex << code;
        EXPECT_EQ(pcscReader->ErrorText(code), PcscLiteText(code)) << std::hex << code;
    }
}

TEST(PcscBackendLibrary, AnUnusableLibraryIsNamedWithTheLoadersReason) {
    const struct {
        const char* file;
        const char* failure;  // how the line starts
    } cases[] = {
        {"libpcsclite-not-there.so.1", "cannot load the PC/SC library libpcsclite-not-there.so.1: "},
        {"libm.so.6", "the PC/SC library libm.so.6 has no SCardEstablishContext"},
    };
    for (const auto& c : cases) {
        const PcscLibrary library = OpenPcscLibrary(c.file);
        EXPECT_EQ(library.failure.rfind(c.failure, 0), 0u) << library.failure;
        EXPECT_EQ(library.failure.find('\n'), std::string::npos) << library.failure;
        EXPECT_FALSE(library.functions.establishContext) << c.file;
        EXPECT_FALSE(library.functions.pciT0) << c.file;
    }
    EXPECT_NE(OpenPcscLibrary("libpcsclite-not-there.so.1").failure.find("cannot open shared object file"),
              std::string::npos);
}

TEST(PcscBackendLibrary, WithoutTheLibraryEveryCallFailsAsWithNoReaderService) {
    const PcscLibrary missing = OpenPcscLibrary("libpcsclite-not-there.so.1");
    const std::string why = " (" + missing.failure + ")";
    const auto backend = MakePcscBackend(missing);
    EXPECT_FALSE(backend->Open());
    EXPECT_EQ(backend->EstablishContext(), SCARD_E_NO_SERVICE_CODE);
    EXPECT_EQ(backend->ErrorText(SCARD_E_NO_SERVICE_CODE), "Service not available." + why);
    EXPECT_EQ(backend->ErrorText(SCARD_E_INVALID_HANDLE_CODE), "Invalid handle." + why);
    EXPECT_EQ(backend->ErrorText(SCARD_S_SUCCESS_CODE), "Command successfully completed." + why);
    EXPECT_EQ(backend->ErrorText(static_cast<int32_t>(0x8010FFFFu)), "Unknown error: 0x8010FFFF" + why);

    std::vector<std::string> readers{"stale"};
    EXPECT_EQ(backend->ListReaders(readers), SCARD_E_INVALID_HANDLE_CODE);
    EXPECT_TRUE(readers.empty());
    uint32_t active = 7;
    EXPECT_EQ(backend->Connect("any reader", ShareMode::Shared, 3, active), SCARD_E_INVALID_HANDLE_CODE);
    EXPECT_EQ(active, 0u);
    std::vector<uint8_t> response;
    EXPECT_EQ(backend->Transmit({0x00, 0xA4, 0x04, 0x00}, response), SCARD_E_INVALID_HANDLE_CODE);
    EXPECT_EQ(backend->BeginTransaction(), SCARD_E_INVALID_HANDLE_CODE);
    backend->WaitForReaderChange({"any reader"}, std::chrono::milliseconds(0));
    EXPECT_EQ(backend->ReleaseContext(), SCARD_S_SUCCESS_CODE);

    // The reader object a command holds: its last error is the missing service.
    CWinScard reader(MakePcscBackend(missing));
    EXPECT_FALSE(reader.Open());
    EXPECT_NE(reader.EstablishContext(CardScopeType::System), 0);
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_NO_SERVICE_CODE);
    EXPECT_TRUE(reader.ListReaders().empty());
}

}  // namespace
