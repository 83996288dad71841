#pragma once
// A reader stack with no reader and no card, as the base of the stand-ins that
// take a real stack's place (the offline reader, the tests' scripted cards,
// the fuzz targets' readers): each overrides only the calls it answers. As
// pcsc-lite does without readers, the context, transaction and disconnect
// calls succeed, the reader list is empty and every card call finds no card.
#include <string>

#include "cardlib/ReaderBackend.h"

namespace Norvane::SmartCard {

class NullReaderBackend : public ReaderBackend {
public:
    int32_t EstablishContext() override { return SCARD_S_SUCCESS_CODE; }
    int32_t ReleaseContext() override { return SCARD_S_SUCCESS_CODE; }
    int32_t ListReaders(std::vector<std::string>& readers) override {
        readers.clear();
        return SCARD_E_NO_READERS_AVAILABLE_CODE;
    }
    int32_t Connect(const std::string&, ShareMode, uint32_t, uint32_t&) override { return SCARD_E_NO_SMARTCARD_CODE; }
    int32_t Reconnect(uint32_t&) override { return SCARD_E_NO_SMARTCARD_CODE; }
    int32_t Status(std::vector<uint8_t>& atr, uint32_t&) override {
        atr.clear();
        return SCARD_E_NO_SMARTCARD_CODE;
    }
    int32_t Transmit(const std::vector<uint8_t>&, std::vector<uint8_t>& response) override {
        response.clear();
        return SCARD_E_NO_SMARTCARD_CODE;
    }
    int32_t BeginTransaction() override { return SCARD_S_SUCCESS_CODE; }
    int32_t EndTransaction() override { return SCARD_S_SUCCESS_CODE; }
    int32_t Disconnect() override { return SCARD_S_SUCCESS_CODE; }
    std::string ErrorText(int32_t code) const override { return "reader code " + std::to_string(code); }
    std::string Kind() const override { return "null"; }
};

}  // namespace Norvane::SmartCard
