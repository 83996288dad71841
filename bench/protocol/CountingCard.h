#pragma once
// A card device that passes every exchange on to another and keeps the
// commands it saw, so that a benchmark can count what a download or an upload
// really puts on the wire, by command kind.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"

namespace TavroBench {

class CountingCard : public Norvane::SmartCard::CardDevice {
public:
    explicit CountingCard(Norvane::SmartCard::CardDevice& card) : m_Card(card) {}

    bool IsPresent() override { return m_Card.IsPresent(); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override { return m_Card.PowerOn(); }
    void PowerOff() override { m_Card.PowerOff(); }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        m_Commands.push_back(command);
        return m_Card.Exchange(command);
    }

    const std::vector<std::vector<uint8_t>>& Commands() const { return m_Commands; }
    void Clear() { m_Commands.clear(); }

    // Commands whose class and instruction bytes are cla and one of ins.
    std::size_t Count(uint8_t cla, std::initializer_list<uint8_t> ins) const;
    // Distinct whole commands among those of class cla and one of ins.
    std::size_t Distinct(uint8_t cla, std::initializer_list<uint8_t> ins) const;

private:
    Norvane::SmartCard::CardDevice& m_Card;
    std::vector<std::vector<uint8_t>> m_Commands;
};

}  // namespace TavroBench
