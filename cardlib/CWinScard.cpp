#include "cardlib/CWinScard.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "cardlib/CMiscFx.h"

namespace Norvane::SmartCard {
namespace {

// The simulator card's own commands for its version and its loaded test file.
constexpr const char* kReadVersionCommand = "D050000004";
constexpr const char* kReadTestFileNameCommand = "D040000040";
constexpr int kStatusOk = 0x9000;

void StoreAtr(CWinScard& reader, const std::vector<uint8_t>& atr) {
    reader.m_ActiveAtrLength = static_cast<uint16_t>(std::min(atr.size(), sizeof reader.m_ActiveAtr));
    std::fill(std::begin(reader.m_ActiveAtr), std::end(reader.m_ActiveAtr), uint8_t{0});
    std::copy_n(atr.begin(), reader.m_ActiveAtrLength, reader.m_ActiveAtr);
}

bool EqualsIgnoringCase(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// The card keeps the name in a 64-byte field, its last two bytes the test
// mode. Two zero bytes at the start mean no name: one blank. Otherwise the
// name is read, like the upload does, from the characters of the whole reply
// (status word included) up to the first ".txt" in any case, or all of them
// when there is none.
std::string DecodeTestFileName(const std::vector<uint8_t>& data, int statusWords) {
    if (data.size() < 2) return {};
    if (data[0] == 0 && data[1] == 0) return " ";
    std::string text(data.begin(), data.end());
    text += static_cast<char>(statusWords >> 8);
    text += static_cast<char>(statusWords & 0xFF);
    static constexpr std::string_view kSuffix = ".txt";
    const auto found = std::search(text.begin(), text.end(), kSuffix.begin(), kSuffix.end(), EqualsIgnoringCase);
    if (found != text.end()) text.erase(found + static_cast<std::ptrdiff_t>(kSuffix.size()), text.end());
    return text;
}

}  // namespace

CWinScard::CWinScard(std::unique_ptr<ReaderBackend> backend) : m_Backend(std::move(backend)) {
    if (!m_Backend) throw std::invalid_argument("CWinScard needs a reader backend");
}

CWinScard::~CWinScard() {
    if (m_Connected) m_Backend->Disconnect();
    m_Backend->ReleaseContext();
}

int CWinScard::EstablishContext(CardScopeType /*scope*/) {
    // PC/SC on Linux and macOS knows one scope only; the user scope the server
    // asks for is what every context gets.
    // The backend drops any earlier context and its connection first.
    m_Connected = false;
    m_Reader.clear();
    m_LastError = m_Backend->EstablishContext();
    return m_LastError;
}

bool CWinScard::Open() {
    const bool answers = m_Backend->Open();
    m_LastError = answers ? SCARD_S_SUCCESS_CODE : SCARD_E_NO_SERVICE_CODE;
    return answers;
}

std::vector<std::string> CWinScard::ListReaders() {
    std::vector<std::string> readers;
    m_LastError = m_Backend->ListReaders(readers);
    if (m_LastError != SCARD_S_SUCCESS_CODE) readers.clear();
    return readers;
}

int CWinScard::Connect(const std::string& reader, int shareMode) {
    const auto protocol =
        shareMode == static_cast<int>(ShareMode::Direct) ? ProtocolType::Undefined : ProtocolType::Any;
    return Connect(reader, shareMode, protocol);
}

int CWinScard::Connect(const std::string& reader, int shareMode, ProtocolType protocol) {
    if (shareMode < static_cast<int>(ShareMode::Exclusive) || shareMode > static_cast<int>(ShareMode::Direct)) {
        m_LastError = SCARD_E_INVALID_PARAMETER_CODE;
        return m_LastError;
    }
    // A second connect without a disconnect would leave the first handle
    // behind in the reader service.
    if (m_Connected) DisConnect();
    const auto mode = static_cast<ShareMode>(shareMode);
    uint32_t protocols = static_cast<uint32_t>(protocol) & static_cast<uint32_t>(ProtocolType::Any);
    if (mode != ShareMode::Direct && protocols == 0) protocols = static_cast<uint32_t>(ProtocolType::Any);
    uint32_t active = 0;
    m_LastError = m_Backend->Connect(reader, mode, protocols, active);
    if (m_LastError == SCARD_S_SUCCESS_CODE) {
        m_Connected = true;
        m_Reader = reader;
        m_ActiveProtocol = active;
    }
    if (mode != ShareMode::Direct) m_FailedReader = m_LastError == SCARD_S_SUCCESS_CODE ? std::string() : reader;
    return m_LastError;
}

int CWinScard::ReConnect() {
    uint32_t active = 0;
    if (!m_Connected && !m_FailedReader.empty()) {
        // A card that did not answer the connection leaves no handle to reset:
        // a connection to its reader alone gives one, and the reset then
        // powers the card up, so that a card that answers only a second reset
        // is still reached.
        m_LastError = m_Backend->Connect(m_FailedReader, ShareMode::Direct, 0, active);
        if (m_LastError != SCARD_S_SUCCESS_CODE) {
            StoreAtr(*this, {});
            return m_LastError;
        }
        m_Connected = true;
        m_Reader = m_FailedReader;
    }
    m_LastError = m_Backend->Reconnect(active);
    if (m_LastError != SCARD_S_SUCCESS_CODE) {
        // No stale answer to reset may be read after a failed reset.
        StoreAtr(*this, {});
        return m_LastError;
    }
    std::vector<uint8_t> atr;
    m_LastError = m_Backend->Status(atr, active);
    StoreAtr(*this, m_LastError == SCARD_S_SUCCESS_CODE ? atr : std::vector<uint8_t>{});
    if (m_LastError == SCARD_S_SUCCESS_CODE) m_ActiveProtocol = active;
    return m_LastError;
}

int CWinScard::GetConnectedCardStatus(bool updateAtr) {
    if (!m_Connected) {
        m_LastError = SCARD_E_INVALID_HANDLE_CODE;
        return m_LastError;
    }
    std::vector<uint8_t> atr;
    uint32_t active = 0;
    m_LastError = m_Backend->Status(atr, active);
    if (m_LastError == SCARD_S_SUCCESS_CODE && updateAtr) {
        StoreAtr(*this, atr);
        m_ActiveProtocol = active;
    }
    return m_LastError;
}

void CWinScard::DisConnect() {
    m_LastError = m_Backend->Disconnect();
    m_Connected = false;
    m_Reader.clear();
}

void CWinScard::ReleaseContext() {
    if (m_Connected) m_Backend->Disconnect();
    m_Connected = false;
    m_Reader.clear();
    m_LastError = m_Backend->ReleaseContext();
}

void CWinScard::Close() { ReleaseContext(); }

bool CWinScard::BeginTransaction() {
    m_LastError = m_Backend->BeginTransaction();
    return m_LastError == SCARD_S_SUCCESS_CODE;
}

void CWinScard::EndTransaction() { m_LastError = m_Backend->EndTransaction(); }

std::string CWinScard::GetActiveCardErrorString(int code) const { return m_Backend->ErrorText(code); }

CApduResponse CWinScard::Transmit(const CApduCommand& command) {
    CApduResponse response;
    std::vector<uint8_t> reply;
    m_LastError = m_Backend->Transmit(command.GetCommandBytes(), reply);
    if (m_LastError == SCARD_S_SUCCESS_CODE && reply.size() < 2) {
        // A card that leaves the reader in the middle of a command gives
        // "success" with no bytes: no exchange took place.
        m_LastError = SCARD_E_NOT_TRANSACTED_CODE;
    }
    response.m_CardStatus = m_LastError;
    if (m_LastError != SCARD_S_SUCCESS_CODE) return response;
    const std::size_t dataLength = reply.size() - 2;
    response.m_StatusWords = reply[dataLength] * 256 + reply[dataLength + 1];
    response.m_Data.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(dataLength));
    return response;
}

// A query is one command, yet another program's card action may be between
// two of its own: the card is held for the command, so that the query waits
// for that action instead of reading what it has half written.
CApduResponse CWinScard::TransmitHeld(const CApduCommand& command) {
    CApduResponse response;
    {
        const CardTransaction held(*this);
        if (!held.Held()) {
            response.m_CardStatus = m_LastError;
            return response;
        }
        response = Transmit(command);
    }
    // What the command gave, not the end of the transaction.
    m_LastError = response.m_CardStatus;
    return response;
}

std::string CWinScard::GetCardSoftwareVersion() {
    const CApduResponse response = TransmitHeld(CApduCommand(kReadVersionCommand));
    if (response.m_CardStatus != SCARD_S_SUCCESS_CODE || response.m_StatusWords != kStatusOk ||
        response.m_Data.size() < 4) {
        return {};
    }
    // Each byte carries one digit of the version in its low half: 00 07 00 02 is "07.02".
    const std::string hex = MiscFxClasses::CMiscFx::BinToHexStr(response.m_Data);
    return std::string{hex[1], hex[3], '.', hex[5], hex[7]};
}

std::string CWinScard::GetLoadedScriptName() {
    const CApduResponse response = TransmitHeld(CApduCommand(kReadTestFileNameCommand));
    if (response.m_CardStatus != SCARD_S_SUCCESS_CODE || response.m_StatusWords != kStatusOk) return {};
    return DecodeTestFileName(response.m_Data, response.m_StatusWords);
}

}  // namespace Norvane::SmartCard
