// The reader backend over pcsc-lite, whose WinSCard API is the one of Windows.
// On Linux its DWORD and LONG are 64 bits wide and its codes are LONG values
// such as 0x8010000C; they cross our interface as the 32-bit pattern.
//
// pcsc-lite breaks off no call that waits for the card: SCardCancel ends only
// SCardGetStatusChange, and every other call on a context waits for the one in
// progress. So each call that can wait for the card (a command, a reset, a
// transaction another program holds) runs on a thread of its own, and a
// stopped card action leaves that thread behind with the context it runs on:
// the action goes on with a new context at once, and the thread releases the
// old one when the service answers at last.
//
// pcsc-lite itself is loaded when the first backend is made
// (PcscBackendLibrary.h). Without it no context can be had: every call fails
// as with no reader service, and the error text names the library.
#include <winscard.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "cardlib/PcscBackendLibrary.h"
#include "cardlib/ReaderBackend.h"

namespace Norvane::SmartCard {
namespace {

int32_t ToCode(LONG rv) { return static_cast<int32_t>(static_cast<uint32_t>(rv)); }

// One call that can wait for the card, shared by its own thread and the
// backend: whichever is last to need the context the call ran on releases it.
struct StoppableCall {
    explicit StoppableCall(const PcscFunctions& functions) : pcsc(functions) {}
    const PcscFunctions& pcsc;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool stopped = false;    // CancelExchange came while the call waited
    bool abandoned = false;  // the backend went on without it
    LONG rv = SCARD_F_UNKNOWN_ERROR;
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    bool haveCard = false;
    std::vector<BYTE> receive;  // a command's answer
    DWORD length = 0;
};
using CallBody = std::function<LONG(StoppableCall&)>;

// On the call's own thread; the body uses only what the call holds.
void RunCall(const std::shared_ptr<StoppableCall>& call, const CallBody& body) {
    const LONG rv = body(*call);
    std::unique_lock lock(call->mutex);
    call->rv = rv;
    call->done = true;
    if (!call->abandoned) {
        call->ended.notify_all();
        return;
    }
    lock.unlock();
    if (call->haveCard) call->pcsc.disconnect(call->card, SCARD_LEAVE_CARD);
    call->pcsc.releaseContext(call->context);
}

class PcscBackend final : public ReaderBackend {
public:
    explicit PcscBackend(const PcscLibrary& library) : m_Library(library), m_Pcsc(library.functions) {}
    ~PcscBackend() override { ReleaseContext(); }
    PcscBackend(const PcscBackend&) = delete;
    PcscBackend& operator=(const PcscBackend&) = delete;

    int32_t EstablishContext() override {
        // A context does not survive a restart of the service, so a new one is
        // taken every time rather than keeping one that may have gone stale.
        ReleaseContext();
        if (!Loaded()) return SCARD_E_NO_SERVICE_CODE;
        SCARDCONTEXT context = 0;
        const LONG rv = m_Pcsc.establishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
        if (rv == SCARD_S_SUCCESS) {
            m_Context = context;
            m_HaveContext = true;
        }
        return ToCode(rv);
    }

    bool Open() override {
        SCARDCONTEXT probe = 0;
        if (!Loaded()) return false;
        if (m_Pcsc.establishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &probe) != SCARD_S_SUCCESS) return false;
        m_Pcsc.releaseContext(probe);
        return true;
    }

    int32_t ReleaseContext() override {
        Disconnect();
        if (!m_HaveContext) return SCARD_S_SUCCESS_CODE;
        m_HaveContext = false;
        return ToCode(m_Pcsc.releaseContext(m_Context));
    }

    int32_t ListReaders(std::vector<std::string>& readers) override {
        readers.clear();
        if (!m_HaveContext) return SCARD_E_INVALID_HANDLE_CODE;
        std::vector<char> names;
        LONG rv = SCARD_E_INSUFFICIENT_BUFFER;
        // The list can grow between asking its size and reading it.
        for (int attempt = 0; attempt < 3 && rv == SCARD_E_INSUFFICIENT_BUFFER; ++attempt) {
            DWORD length = 0;
            rv = m_Pcsc.listReaders(m_Context, nullptr, nullptr, &length);
            if (rv != SCARD_S_SUCCESS) break;
            names.assign(length, '\0');
            rv = m_Pcsc.listReaders(m_Context, nullptr, names.data(), &length);
            if (rv == SCARD_S_SUCCESS) names.resize(length);
        }
        if (rv != SCARD_S_SUCCESS) return ToCode(rv);
        // A multi-string: names ended by NUL, the list by an empty name.
        for (std::size_t pos = 0; pos < names.size() && names[pos] != '\0';) {
            const std::size_t length = strnlen(names.data() + pos, names.size() - pos);
            readers.emplace_back(names.data() + pos, length);
            pos += length + 1;
        }
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Connect(const std::string& reader, ShareMode mode, uint32_t protocols, uint32_t& activeProtocol) override {
        activeProtocol = 0;
        if (!m_HaveContext) return SCARD_E_INVALID_HANDLE_CODE;
        Disconnect();
        ClearCancel();  // a new connection: what a stopped card action broke off is over
        SCARDHANDLE card = 0;
        DWORD active = 0;
        const LONG rv = m_Pcsc.connect(m_Context, reader.c_str(), static_cast<DWORD>(mode), protocols, &card, &active);
        if (rv != SCARD_S_SUCCESS) return ToCode(rv);
        m_Card = card;
        m_HaveCard = true;
        m_Mode = mode;
        m_Protocols = protocols;
        m_Active = static_cast<uint32_t>(active);
        activeProtocol = m_Active;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Reconnect(uint32_t& activeProtocol) override {
        activeProtocol = 0;
        if (!m_HaveCard) return SCARD_E_INVALID_HANDLE_CODE;
        DWORD active = 0;
        // A reset on a connection to the reader alone asks for the card: shared, either protocol.
        const bool direct = m_Mode == ShareMode::Direct;
        const ShareMode mode = direct ? ShareMode::Shared : m_Mode;
        const uint32_t protocols = direct ? SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1 : m_Protocols;
        // A reset starts the card afresh: what a stopped card action broke off is over.
        ClearCancel();
        const auto call = Stoppable([mode, protocols](StoppableCall& c) {
            return c.pcsc.reconnect(c.card, static_cast<DWORD>(mode), protocols, SCARD_RESET_CARD, &c.length);
        });
        const LONG rv = call->rv;
        if (rv != SCARD_S_SUCCESS) return ToCode(rv);
        active = call->length;
        m_Mode = mode;
        m_Protocols = protocols;
        m_Active = static_cast<uint32_t>(active);
        activeProtocol = m_Active;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) override {
        atr.clear();
        activeProtocol = 0;
        if (!m_HaveCard) return SCARD_E_INVALID_HANDLE_CODE;
        DWORD readerLength = 0;
        DWORD state = 0;
        DWORD protocol = 0;
        BYTE buffer[MAX_ATR_SIZE] = {};
        DWORD atrLength = sizeof buffer;
        const LONG rv = m_Pcsc.status(m_Card, nullptr, &readerLength, &state, &protocol, buffer, &atrLength);
        if (rv != SCARD_S_SUCCESS) return ToCode(rv);
        atr.assign(buffer, buffer + std::min<DWORD>(atrLength, sizeof buffer));
        activeProtocol = static_cast<uint32_t>(protocol);
        m_Active = activeProtocol;
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override {
        response.clear();
        if (Cancelled()) return SCARD_E_CANCELLED_CODE;
        if (!m_HaveCard) return SCARD_E_INVALID_HANDLE_CODE;
        const SCARD_IO_REQUEST* pci = m_Pcsc.pciRaw;
        if (m_Active == SCARD_PROTOCOL_T0) pci = m_Pcsc.pciT0;
        if (m_Active == SCARD_PROTOCOL_T1) pci = m_Pcsc.pciT1;
        const auto call = Stoppable([pci, command](StoppableCall& c) {
            c.receive.resize(MAX_BUFFER_SIZE_EXTENDED);
            c.length = static_cast<DWORD>(c.receive.size());
            return c.pcsc.transmit(c.card, pci, command.data(), static_cast<DWORD>(command.size()), nullptr,
                                   c.receive.data(), &c.length);
        });
        if (call->rv != SCARD_S_SUCCESS) return ToCode(call->rv);
        response.assign(call->receive.begin(), call->receive.begin() + static_cast<std::ptrdiff_t>(std::min<DWORD>(
                                                                           call->length, call->receive.size())));
        return SCARD_S_SUCCESS_CODE;
    }

    int32_t BeginTransaction() override {
        if (Cancelled()) return SCARD_E_CANCELLED_CODE;
        if (!m_HaveCard) return SCARD_E_INVALID_HANDLE_CODE;
        // pcsc-lite waits while another handle holds a transaction on the card.
        return ToCode(Stoppable([](StoppableCall& c) { return c.pcsc.beginTransaction(c.card); })->rv);
    }

    int32_t EndTransaction() override {
        if (!m_HaveCard) return SCARD_E_INVALID_HANDLE_CODE;
        return ToCode(m_Pcsc.endTransaction(m_Card, SCARD_LEAVE_CARD));
    }

    int32_t Disconnect() override {
        if (!m_HaveCard) return SCARD_S_SUCCESS_CODE;
        m_HaveCard = false;
        m_Active = 0;
        return ToCode(m_Pcsc.disconnect(m_Card, SCARD_LEAVE_CARD));
    }

    void CancelExchange() override;
    void WaitForReaderChange(const std::vector<std::string>& readers, std::chrono::milliseconds timeout) override;
    std::string ErrorText(int32_t code) const override;
    std::string Kind() const override { return "pcsc"; }

private:
    // Whether pcsc-lite could be loaded; without it no context is ever had,
    // so every call that needs one stops at that.
    bool Loaded() const { return m_Library.failure.empty(); }
    // body on a thread of its own, over the connected card; its call once it
    // has ended, or with SCARD_E_CANCELLED once CancelExchange left it behind.
    std::shared_ptr<StoppableCall> Stoppable(const CallBody& body);
    // The context and card of a call left behind are its thread's now.
    void LeaveBehind();
    bool Cancelled() {
        const std::lock_guard lock(m_CallMutex);
        return m_Cancelled;
    }
    void ClearCancel() {
        const std::lock_guard lock(m_CallMutex);
        m_Cancelled = false;
    }

    const PcscLibrary& m_Library;
    const PcscFunctions& m_Pcsc;
    SCARDCONTEXT m_Context = 0;
    bool m_HaveContext = false;
    SCARDHANDLE m_Card = 0;
    bool m_HaveCard = false;
    ShareMode m_Mode = ShareMode::Shared;
    uint32_t m_Protocols = 0;
    uint32_t m_Active = 0;
    // The call now waiting for the card, for CancelExchange to reach.
    std::mutex m_CallMutex;
    std::shared_ptr<StoppableCall> m_Call;
    bool m_Cancelled = false;  // under m_CallMutex
    // What the last wait saw of each reader, so that the next one waits for a change from there.
    std::map<std::string, DWORD> m_KnownStates;
};

std::shared_ptr<StoppableCall> PcscBackend::Stoppable(const CallBody& body) {
    auto call = std::make_shared<StoppableCall>(m_Pcsc);
    call->context = m_Context;
    call->card = m_Card;
    call->haveCard = m_HaveCard;
    {
        const std::lock_guard lock(m_CallMutex);
        if (m_Cancelled) {
            call->rv = SCARD_E_CANCELLED;
            return call;
        }
        m_Call = call;
    }
    std::thread(RunCall, call, body).detach();
    bool leftBehind = false;
    {
        std::unique_lock lock(call->mutex);
        call->ended.wait(lock, [&call] { return call->done || call->stopped; });
        leftBehind = !call->done;
        call->abandoned = leftBehind;
    }
    {
        const std::lock_guard lock(m_CallMutex);
        m_Call.reset();
    }
    if (!leftBehind) return call;
    LeaveBehind();
    auto cancelled = std::make_shared<StoppableCall>(m_Pcsc);
    cancelled->rv = SCARD_E_CANCELLED;
    return cancelled;
}

void PcscBackend::LeaveBehind() {
    m_HaveCard = false;
    m_Active = 0;
    m_HaveContext = false;
    m_KnownStates.clear();
    // Later calls (a presence check, the next action) need a context that no
    // call waits on; the service gives one at once.
    SCARDCONTEXT context = 0;
    if (m_Pcsc.establishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
        m_Context = context;
        m_HaveContext = true;
    }
}

// From the thread that stops the card action: the call waiting now ends, and
// every later one until a new connection or reset, as pcscd's cancelled call.
void PcscBackend::CancelExchange() {
    const std::lock_guard lock(m_CallMutex);
    m_Cancelled = true;
    if (!m_Call) return;
    const std::lock_guard callLock(m_Call->mutex);
    m_Call->stopped = true;
    m_Call->ended.notify_all();
}

// The reader service tells a change itself: the wait sleeps in
// SCardGetStatusChange. The service's own notification reader stands for a
// reader plugged in or out, and is all there is to watch with no reader.
void PcscBackend::WaitForReaderChange(const std::vector<std::string>& readers, std::chrono::milliseconds timeout) {
    static const std::string kPlugAndPlay = "\\\\?PnP?\\Notification";
    if (!m_HaveContext) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    std::vector<std::string> names;
    for (const auto& name : readers)
        if (name != "none") names.push_back(name);
    names.push_back(kPlugAndPlay);
    std::vector<SCARD_READERSTATE> states(names.size());
    bool known = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        states[i].szReader = names[i].c_str();
        const auto found = m_KnownStates.find(names[i]);
        known = known && found != m_KnownStates.end();
        states[i].dwCurrentState = found == m_KnownStates.end() ? SCARD_STATE_UNAWARE : found->second;
    }
    // A first look at a reader returns at once; its answer is the state to wait from.
    const auto waitFor = known ? timeout : std::chrono::milliseconds(0);
    const LONG rv = m_Pcsc.getStatusChange(m_Context, static_cast<DWORD>(waitFor.count()), states.data(),
                                           static_cast<DWORD>(states.size()));
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) {
        // A reader that is gone, or no service: nothing to wait on, so the time passes here.
        m_KnownStates.clear();
        if (known) std::this_thread::sleep_for(timeout);
        return;
    }
    if (rv == SCARD_E_TIMEOUT) return;  // nothing changed: the known states stand
    m_KnownStates.clear();
    for (std::size_t i = 0; i < names.size(); ++i)
        m_KnownStates[names[i]] = states[i].dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
}

std::string PcscBackend::ErrorText(int32_t code) const { return PcscErrorText(m_Library, code); }

}  // namespace

std::unique_ptr<ReaderBackend> MakePcscBackend(const PcscLibrary& library) {
    return std::make_unique<PcscBackend>(library);
}

std::unique_ptr<ReaderBackend> MakePcscBackend() { return MakePcscBackend(ProductPcscLibrary()); }

}  // namespace Norvane::SmartCard
