#pragma once
// The reader object as a card device, so that helpers written against a card
// device (the download and upload of the devices tests) go through PC/SC.
#include <cstdint>
#include <optional>
#include <vector>

#include "cardlib/CApdu.h"
#include "cardlib/CMiscFx.h"
#include "cardlib/CWinScard.h"
#include "cardlib/CardDevice.h"

namespace TavroTest {

class ThroughReader : public Norvane::SmartCard::CardDevice {
public:
    explicit ThroughReader(Norvane::SmartCard::CWinScard& reader) : reader_(reader) {}
    bool IsPresent() override { return true; }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override { return std::nullopt; }
    void PowerOff() override {}
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        auto r =
            reader_.Transmit(Norvane::SmartCard::CApduCommand(Norvane::MiscFxClasses::CMiscFx::BinToHexStr(command)));
        if (r.m_CardStatus != 0 || r.m_StatusWords < 0) return std::nullopt;
        std::vector<uint8_t> out = r.m_Data;
        out.push_back(static_cast<uint8_t>(r.m_StatusWords >> 8));
        out.push_back(static_cast<uint8_t>(r.m_StatusWords & 0xFF));
        return out;
    }

private:
    Norvane::SmartCard::CWinScard& reader_;
};

}  // namespace TavroTest
