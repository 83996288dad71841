#pragma once
// What CWinScard needs of a reader stack. PcscBackend speaks pcsc-lite (the same
// WinSCard API as Windows); VirtualBackend is an in-process reader that holds a
// CardDevice. Codes are PC/SC result codes (0 = success).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"

namespace Norvane::SmartCard {

// PC/SC result codes the server tests for.
inline constexpr int32_t SCARD_S_SUCCESS_CODE = 0;
inline constexpr int32_t SCARD_F_INTERNAL_ERROR_CODE = static_cast<int32_t>(0x80100001u);
inline constexpr int32_t SCARD_E_CANCELLED_CODE = static_cast<int32_t>(0x80100002u);
inline constexpr int32_t SCARD_E_INVALID_HANDLE_CODE = static_cast<int32_t>(0x80100003u);
inline constexpr int32_t SCARD_E_INVALID_PARAMETER_CODE = static_cast<int32_t>(0x80100004u);
inline constexpr int32_t SCARD_E_UNKNOWN_READER_CODE = static_cast<int32_t>(0x80100009u);
inline constexpr int32_t SCARD_E_SHARING_VIOLATION_CODE = static_cast<int32_t>(0x8010000Bu);
inline constexpr int32_t SCARD_E_NO_SMARTCARD_CODE = static_cast<int32_t>(0x8010000Cu);
inline constexpr int32_t SCARD_E_PROTO_MISMATCH_CODE = static_cast<int32_t>(0x8010000Fu);
inline constexpr int32_t SCARD_E_NOT_TRANSACTED_CODE = static_cast<int32_t>(0x80100016u);
inline constexpr int32_t SCARD_E_NO_SERVICE_CODE = static_cast<int32_t>(0x8010001Du);
inline constexpr int32_t SCARD_E_NO_READERS_AVAILABLE_CODE = static_cast<int32_t>(0x8010002Eu);
inline constexpr int32_t SCARD_W_REMOVED_CARD_CODE = static_cast<int32_t>(0x80100069u);
inline constexpr int32_t SCARD_W_UNRESPONSIVE_CARD_CODE = static_cast<int32_t>(0x80100066u);

enum class ShareMode { Exclusive = 1, Shared = 2, Direct = 3 };

class ReaderBackend {
public:
    virtual ~ReaderBackend() = default;
    virtual int32_t EstablishContext() = 0;
    // true = the reader service answers now, so that establishing a context may
    // succeed where it failed before.
    virtual bool Open() { return false; }
    virtual int32_t ReleaseContext() = 0;
    virtual int32_t ListReaders(std::vector<std::string>& readers) = 0;
    // protocols: mask of 1 (T=0) and 2 (T=1); 0 with Direct.
    virtual int32_t Connect(const std::string& reader, ShareMode mode, uint32_t protocols,
                            uint32_t& activeProtocol) = 0;
    // Cold reset of the connected card.
    virtual int32_t Reconnect(uint32_t& activeProtocol) = 0;
    virtual int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) = 0;
    virtual int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) = 0;
    // The connected card alone until EndTransaction (SCardBeginTransaction):
    // another holder's transaction is waited for, and a card that cannot be
    // had gives SCARD_E_SHARING_VIOLATION.
    virtual int32_t BeginTransaction() = 0;
    virtual int32_t EndTransaction() = 0;
    virtual int32_t Disconnect() = 0;
    // From any thread, when the card action is stopped: a call that waits for
    // the card (Transmit, Reconnect, BeginTransaction) ends now with
    // SCARD_E_CANCELLED, and so does every later one until the next Connect or
    // Reconnect (CardDevice::CancelExchange).
    virtual void CancelExchange() {}
    // Blocks until a card comes to or leaves one of readers, or timeout has
    // passed, so that a wait for a card costs nothing between two checks. The
    // first call after a change of the list returns at once. A stack that
    // cannot tell a change lets the time pass.
    virtual void WaitForReaderChange(const std::vector<std::string>& readers, std::chrono::milliseconds timeout);
    virtual std::string ErrorText(int32_t code) const = 0;
    // Short name for messages: "pcsc" or "virtual".
    virtual std::string Kind() const = 0;
};

std::unique_ptr<ReaderBackend> MakePcscBackend();
// An in-process reader named readerName holding device (not owned; it must
// outlive the backend).
std::unique_ptr<ReaderBackend> MakeVirtualBackend(CardDevice& device,
                                                  std::string readerName = "Kestrix Virtual Reader 0");
// The same, sharing ownership of the device.
std::unique_ptr<ReaderBackend> MakeVirtualBackend(std::shared_ptr<CardDevice> device,
                                                  std::string readerName = "Kestrix Virtual Reader 0");

}  // namespace Norvane::SmartCard
