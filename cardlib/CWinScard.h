#pragma once
// The maker's PC/SC reader library Norvane.SmartCard: one context and one card
// connection. The server owns one instance and lends it to every layer.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cardlib/CApdu.h"
#include "cardlib/ReaderBackend.h"

namespace Norvane::SmartCard {

enum class CardScopeType : int { User = 0, Terminal = 1, System = 2 };
enum class ProtocolType : uint32_t { Undefined = 0, T0 = 1, T1 = 2, Any = 3 };

class CWinScard {
public:
    explicit CWinScard(std::unique_ptr<ReaderBackend> backend);
    ~CWinScard();
    CWinScard(const CWinScard&) = delete;
    CWinScard& operator=(const CWinScard&) = delete;

    int EstablishContext(CardScopeType scope);
    int EstablishContext(int scope) { return EstablishContext(static_cast<CardScopeType>(scope)); }
    // true = retrying EstablishContext may now succeed.
    bool Open();
    // Reader names; empty when there are none.
    std::vector<std::string> ListReaders();
    // shareMode 2 = shared connection to the card; 3 = direct connection to the reader alone.
    int Connect(const std::string& reader, int shareMode);
    int Connect(const std::string& reader, int shareMode, ProtocolType protocol);
    // Resets the card; on 0, m_ActiveAtr / m_ActiveAtrLength / m_ActiveProtocol hold the new state.
    // After a card connection that failed, the reset is tried on that reader's card.
    int ReConnect();
    // 0 = the connected card is still present.
    int GetConnectedCardStatus(bool updateAtr);
    // Blocks until a card comes to or leaves one of readers, or timeout has passed.
    void WaitForReaderChange(const std::vector<std::string>& readers, std::chrono::milliseconds timeout) {
        m_Backend->WaitForReaderChange(readers, timeout);
    }
    void DisConnect();
    // From any thread, when the card action is stopped: an exchange waiting
    // for the card ends with no answer where the reader stack can break it off.
    void CancelExchange() { m_Backend->CancelExchange(); }
    void ReleaseContext();
    void Close();
    // Around each card operation, so that another program's work on the same
    // card waits instead of interleaving with it. false (m_LastError set) when
    // the card cannot be had.
    bool BeginTransaction();
    void EndTransaction();
    std::string GetActiveCardErrorString(int code) const;
    int GetLastWinScardError() const { return m_LastError; }
    // The name of the script loaded on the card / the card's software version,
    // read with the simulator card's own commands, each holding the card for
    // its command (BeginTransaction); empty on failure.
    std::string GetLoadedScriptName();
    std::string GetCardSoftwareVersion();
    // Never fails to return a response: m_CardStatus says whether the exchange took place.
    CApduResponse Transmit(const CApduCommand& command);

    uint8_t m_ActiveAtr[36] = {};
    uint16_t m_ActiveAtrLength = 0;
    uint32_t m_ActiveProtocol = 0;  // & 3: 1 = T=0, 2 = T=1

    ReaderBackend& Backend() { return *m_Backend; }
    const std::string& ConnectedReader() const { return m_Reader; }

private:
    // command within a transaction of its own; m_LastError is the command's.
    CApduResponse TransmitHeld(const CApduCommand& command);

    std::unique_ptr<ReaderBackend> m_Backend;
    std::string m_Reader;
    // The reader of the last card connection that failed; empty after one that worked.
    std::string m_FailedReader;
    bool m_Connected = false;
    int m_LastError = 0;
};

// One card operation as one reader transaction: begun when made, ended when it
// goes, also on an early return.
class CardTransaction {
public:
    explicit CardTransaction(CWinScard& card) : m_Card(card), m_Held(card.BeginTransaction()) {}
    ~CardTransaction() {
        if (m_Held) m_Card.EndTransaction();
    }
    CardTransaction(const CardTransaction&) = delete;
    CardTransaction& operator=(const CardTransaction&) = delete;
    bool Held() const { return m_Held; }

private:
    CWinScard& m_Card;
    bool m_Held;
};

}  // namespace Norvane::SmartCard
