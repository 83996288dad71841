#pragma once
// A reader stack whose answers a test sets: the readers, the code each
// reader's Connect gives, what a reset and a status query give. It notes every
// call, so that a test can say which readers were tried and what was released.
// Like a real reader stack it keeps a handle only from a Connect that worked:
// a reset, status query or command without one gives SCARD_E_INVALID_HANDLE.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cardlib/ReaderBackend.h"

namespace TavroTest {

class ScriptedReaderBackend : public Norvane::SmartCard::ReaderBackend {
public:
    std::vector<std::string> readers;
    // Codes of successive EstablishContext calls; when used up, every further call gives 0.
    std::deque<int32_t> establishCodes;
    bool openAnswers = false;
    // Connect per reader; a reader not named here holds no card.
    std::map<std::string, int32_t> connectCodes;
    int32_t reconnectCode = 0;
    int32_t statusCode = 0;
    std::vector<uint8_t> atr{0x3B, 0x02, 0x14, 0x50};
    std::vector<std::string> calls;
    bool handle = false;  // a Connect worked and no Disconnect came since

    // The readers a shared Connect was tried on, in order.
    std::vector<std::string> SharedConnects() const {
        std::vector<std::string> names;
        for (const auto& c : calls)
            if (c.rfind("Connect shared ", 0) == 0) names.push_back(c.substr(15));
        return names;
    }
    bool Called(const std::string& what) const {
        for (const auto& c : calls)
            if (c == what) return true;
        return false;
    }

    int32_t EstablishContext() override {
        calls.push_back("EstablishContext");
        if (establishCodes.empty()) return 0;
        int32_t code = establishCodes.front();
        establishCodes.pop_front();
        return code;
    }
    bool Open() override {
        calls.push_back("Open");
        return openAnswers;
    }
    int32_t ReleaseContext() override {
        calls.push_back("ReleaseContext");
        return 0;
    }
    int32_t ListReaders(std::vector<std::string>& out) override {
        calls.push_back("ListReaders");
        out = readers;
        return readers.empty() ? Norvane::SmartCard::SCARD_E_NO_READERS_AVAILABLE_CODE : 0;
    }
    int32_t Connect(const std::string& reader, Norvane::SmartCard::ShareMode mode, uint32_t,
                    uint32_t& activeProtocol) override {
        bool direct = mode == Norvane::SmartCard::ShareMode::Direct;
        calls.push_back(std::string(direct ? "Connect direct " : "Connect shared ") + reader);
        handle = false;
        if (direct) {
            handle = true;
            return 0;
        }
        auto it = connectCodes.find(reader);
        int32_t code = it == connectCodes.end() ? Norvane::SmartCard::SCARD_E_NO_SMARTCARD_CODE : it->second;
        if (code == 0) activeProtocol = 2;
        handle = code == 0;
        return code;
    }
    int32_t Reconnect(uint32_t& activeProtocol) override {
        calls.push_back("Reconnect");
        if (!handle) return Norvane::SmartCard::SCARD_E_INVALID_HANDLE_CODE;
        if (reconnectCode == 0) activeProtocol = 2;
        return reconnectCode;
    }
    int32_t Status(std::vector<uint8_t>& out, uint32_t& activeProtocol) override {
        calls.push_back("Status");
        if (!handle) return Norvane::SmartCard::SCARD_E_INVALID_HANDLE_CODE;
        if (statusCode != 0) return statusCode;
        out = atr;
        activeProtocol = 2;
        return 0;
    }
    int32_t Transmit(const std::vector<uint8_t>&, std::vector<uint8_t>& response) override {
        calls.push_back("Transmit");
        response = {0x6D, 0x00};
        return 0;
    }
    int32_t BeginTransaction() override {
        calls.push_back("BeginTransaction");
        return 0;
    }
    int32_t EndTransaction() override {
        calls.push_back("EndTransaction");
        return 0;
    }
    // The test moves the card between two checks: every wait sees a change at once.
    void WaitForReaderChange(const std::vector<std::string>&, std::chrono::milliseconds) override {
        calls.push_back("WaitForReaderChange");
    }
    int32_t Disconnect() override {
        calls.push_back("Disconnect");
        handle = false;
        return 0;
    }
    std::string ErrorText(int32_t code) const override { return "scripted error " + std::to_string(code); }
    std::string Kind() const override { return "scripted"; }
};

}  // namespace TavroTest
