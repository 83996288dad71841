// An in-process reader holding one CardDevice. It answers as pcscd with a real
// reader does, so that the layers above cannot tell the two apart: no card on
// connect is SCARD_E_NO_SMARTCARD; a card that leaves during a session gives
// SCARD_E_NOT_TRANSACTED on the next transmit and SCARD_W_REMOVED_CARD after
// that, until a reconnect; a card that leaves in the middle of a command gives
// success with no bytes; a card no connection holds is powered down; an
// exchange broken off by CancelExchange gives SCARD_E_CANCELLED.
#include <winscard.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include "cardlib/PcscBackendLibrary.h"
#include "cardlib/ReaderBackend.h"

namespace Norvane::SmartCard {
namespace {

class VirtualBackend final : public ReaderBackend {
public:
    VirtualBackend(std::shared_ptr<CardDevice> device, std::string readerName)
        : m_Device(std::move(device)), m_ReaderName(std::move(readerName)) {}

    int32_t EstablishContext() override {
        ReleaseContext();
        m_HaveContext = true;
        return SCARD_S_SUCCESS_CODE;
    }

    bool Open() override { return true; }

    int32_t ReleaseContext() override {
        Disconnect();
        m_HaveContext = false;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t ListReaders(std::vector<std::string>& readers) override {
        readers.clear();
        if (!m_HaveContext) return SCARD_E_INVALID_HANDLE_CODE;
        readers.push_back(m_ReaderName);
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Connect(const std::string& reader, ShareMode mode, uint32_t protocols, uint32_t& activeProtocol) override {
        activeProtocol = 0;
        if (!m_HaveContext) return SCARD_E_INVALID_HANDLE_CODE;
        if (reader != m_ReaderName) return SCARD_E_UNKNOWN_READER_CODE;
        Disconnect();
        if (mode == ShareMode::Direct) {
            // The reader alone: no card needed, no protocol.
            m_Session = Session::Direct;
            m_Protocols = protocols;
            return SCARD_S_SUCCESS_CODE;
        }
        if (!m_Device->IsPresent()) return SCARD_E_NO_SMARTCARD_CODE;
        // pcscd powers an unused card down within a second, so a connection
        // nearly always begins with a cold start; here it always does.
        const int32_t rv = PowerOn();
        if (rv != SCARD_S_SUCCESS_CODE) return rv;
        if ((m_Protocol & protocols) == 0) {
            m_Device->PowerOff();
            return SCARD_E_PROTO_MISMATCH_CODE;
        }
        m_Session = Session::Card;
        m_Protocols = protocols;
        activeProtocol = m_Protocol;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Reconnect(uint32_t& activeProtocol) override {
        activeProtocol = 0;
        if (m_Session == Session::None) return SCARD_E_INVALID_HANDLE_CODE;
        if (!m_Device->IsPresent()) {
            if (m_Session == Session::Card) m_Session = Session::Removed;
            return SCARD_E_NO_SMARTCARD_CODE;
        }
        const int32_t rv = PowerOn();
        if (rv != SCARD_S_SUCCESS_CODE) {
            if (rv == SCARD_E_NO_SMARTCARD_CODE && m_Session == Session::Card) m_Session = Session::Removed;
            return rv;
        }
        const uint32_t wanted =
            m_Protocols != 0 ? m_Protocols : static_cast<uint32_t>(SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
        if ((m_Protocol & wanted) == 0) return SCARD_E_PROTO_MISMATCH_CODE;
        m_Session = Session::Card;
        activeProtocol = m_Protocol;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) override {
        atr.clear();
        activeProtocol = 0;
        // A direct session is the reader alone: it answers, with no card state to give.
        if (const auto refused = NoCardSessionAnswer(SCARD_S_SUCCESS_CODE)) return *refused;
        if (!NoticeRemoval()) return SCARD_W_REMOVED_CARD_CODE;
        atr = m_Atr;
        activeProtocol = m_Protocol;
        return SCARD_S_SUCCESS_CODE;
    }

    // From the thread that stops the card action.
    void CancelExchange() override {
        m_Cancelled = true;
        m_Device->CancelExchange();
    }

    int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override {
        response.clear();
        if (const auto refused = NoCardSessionAnswer(SCARD_E_PROTO_MISMATCH_CODE)) return *refused;
        if (!NoticeRemoval()) return SCARD_E_NOT_TRANSACTED_CODE;
        if (m_Cancelled) return SCARD_E_CANCELLED_CODE;
        std::optional<std::vector<uint8_t>> answer = m_Device->Exchange(command);
        if (!answer && m_Cancelled) return SCARD_E_CANCELLED_CODE;
        if (!answer) {
            // The card went away while it worked on the command.
            m_Session = Session::Removed;
            return SCARD_S_SUCCESS_CODE;
        }
        response = std::move(*answer);
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t BeginTransaction() override {
        if (m_Session == Session::None) return SCARD_E_INVALID_HANDLE_CODE;
        if (m_InTransaction) return SCARD_S_SUCCESS_CODE;
        if (!m_Device->BeginTransaction()) return SCARD_E_SHARING_VIOLATION_CODE;
        m_InTransaction = true;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t EndTransaction() override {
        if (m_Session == Session::None) return SCARD_E_INVALID_HANDLE_CODE;
        EndAnyTransaction();
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Disconnect() override {
        // Nobody else holds the card, so it is powered down as pcscd does
        // with a card no handle holds.
        // As pcscd does, a handle that goes ends its transaction.
        EndAnyTransaction();
        if (m_Session == Session::Card) m_Device->PowerOff();
        m_Session = Session::None;
        return SCARD_S_SUCCESS_CODE;
    }

    // The card tells no change itself: its presence is looked at every few
    // milliseconds, which costs next to nothing, until it differs from what
    // the last wait saw.
    void WaitForReaderChange(const std::vector<std::string>& /*readers*/, std::chrono::milliseconds timeout) override {
        constexpr std::chrono::milliseconds kLook{10};
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const std::optional<bool> known = m_SeenPresent;
        m_SeenPresent = m_Device->IsPresent();
        while (known == m_SeenPresent && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kLook);
            m_SeenPresent = m_Device->IsPresent();
        }
    }

    // pcsc-lite's words, as a real reader's: loaded only when a text is asked for.
    std::string ErrorText(int32_t code) const override { return PcscErrorText(ProductPcscLibrary(), code); }
    std::string Kind() const override { return "virtual"; }

private:
    enum class Session { None, Direct, Card, Removed };

    int32_t PowerOn() {
        const std::optional<PowerOnResult> result = m_Device->PowerOn();
        // A card taken out between the presence test and the reset is a card
        // gone, as a reader reports it, not one that does not answer.
        if (!result) return m_Device->IsPresent() ? SCARD_W_UNRESPONSIVE_CARD_CODE : SCARD_E_NO_SMARTCARD_CODE;
        // The reset ends what a stopped card action broke off, as on the card.
        m_Cancelled = false;
        m_Atr = result->atr;
        m_Protocol = result->protocol;
        return SCARD_S_SUCCESS_CODE;
    }

    // The answer of a handle with no card session to work in (none, a direct
    // one answering directAnswer, or one whose card has gone); nothing while
    // the card session is open.
    std::optional<int32_t> NoCardSessionAnswer(int32_t directAnswer) const {
        switch (m_Session) {
            case Session::None: return SCARD_E_INVALID_HANDLE_CODE;
            case Session::Direct: return directAnswer;
            case Session::Removed: return SCARD_W_REMOVED_CARD_CODE;
            case Session::Card: break;
        }
        return std::nullopt;
    }

    void EndAnyTransaction() {
        if (!m_InTransaction) return;
        m_InTransaction = false;
        m_Device->EndTransaction();
    }

    // false when the card of the session has left the reader.
    bool NoticeRemoval() {
        if (m_Device->IsPresent()) return true;
        m_Session = Session::Removed;
        return false;
    }

    std::shared_ptr<CardDevice> m_Device;
    std::string m_ReaderName;
    bool m_HaveContext = false;
    Session m_Session = Session::None;
    bool m_InTransaction = false;
    uint32_t m_Protocols = 0;
    std::vector<uint8_t> m_Atr;
    uint32_t m_Protocol = 0;
    std::optional<bool> m_SeenPresent;  // by the last wait for a change
    // Set by CancelExchange (any thread): every exchange until the next reset
    // ends with SCARD_E_CANCELLED, as pcscd's cancelled call does.
    std::atomic<bool> m_Cancelled{false};
};

}  // namespace

std::unique_ptr<ReaderBackend> MakeVirtualBackend(std::shared_ptr<CardDevice> device, std::string readerName) {
    if (!device) throw std::invalid_argument("the virtual reader needs a card device");
    return std::make_unique<VirtualBackend>(std::move(device), std::move(readerName));
}

std::unique_ptr<ReaderBackend> MakeVirtualBackend(CardDevice& device, std::string readerName) {
    // Not owned: the caller keeps the device alive for the backend's life.
    return MakeVirtualBackend(std::shared_ptr<CardDevice>(&device, [](CardDevice*) {}), std::move(readerName));
}

}  // namespace Norvane::SmartCard
