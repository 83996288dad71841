#include "devices/FixedAnswerCard.h"

#include <algorithm>
#include <stdexcept>

namespace TavroDevices {
namespace {

const std::vector<uint8_t> kReadVersion{0xD0, 0x50, 0x00, 0x00, 0x04};
const std::vector<uint8_t> kReadTestFileName{0xD0, 0x40, 0x00, 0x00, 0x40};

std::vector<uint8_t> WithStatus(std::vector<uint8_t> data, uint8_t sw1, uint8_t sw2) {
    data.push_back(sw1);
    data.push_back(sw2);
    return data;
}

}  // namespace

// T=1 only: TD1 = 81 announces T=1, TD2 = 31 ends with T=1, TCK EB. T=0
// only: no interface bytes at all, so T=0 by default.
const std::vector<uint8_t> FixedAnswerCard::kAtrT1{0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB};
const std::vector<uint8_t> FixedAnswerCard::kAtrT0{0x3B, 0x60, 0x00, 0x00};

FixedAnswerCard::FixedAnswerCard(Protocol protocol) : m_Protocol(protocol) {}

void FixedAnswerCard::SetPresent(bool present) {
    const std::lock_guard lock(m_Lock);
    m_Present = present;
    if (!present) m_Powered = false;
}

void FixedAnswerCard::SetProtocol(Protocol protocol) {
    const std::lock_guard lock(m_Lock);
    m_Protocol = protocol;
}

void FixedAnswerCard::SetVersion(const std::vector<uint8_t>& fourBytes) {
    if (fourBytes.size() != 4) {
        throw std::invalid_argument("a card version is 4 bytes, not " + std::to_string(fourBytes.size()));
    }
    const std::lock_guard lock(m_Lock);
    m_Version = fourBytes;
}

void FixedAnswerCard::SetTestFileName(const std::string& name, uint8_t mode, bool appletT0) {
    std::vector<uint8_t> field(64, 0x00);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 62), field.begin());
    field[62] = appletT0 ? 0x99 : 0x00;
    field[63] = mode;
    const std::lock_guard lock(m_Lock);
    m_NameField = std::move(field);
}

std::vector<uint8_t> FixedAnswerCard::Atr() const {
    const std::lock_guard lock(m_Lock);
    return m_Protocol == Protocol::T1 ? kAtrT1 : kAtrT0;
}

uint32_t FixedAnswerCard::ProtocolBit() const {
    const std::lock_guard lock(m_Lock);
    return m_Protocol == Protocol::T1 ? 2u : 1u;
}

int FixedAnswerCard::PowerOnCount() const {
    const std::lock_guard lock(m_Lock);
    return m_PowerOns;
}

int FixedAnswerCard::ExchangeCount() const {
    const std::lock_guard lock(m_Lock);
    return m_Exchanges;
}

bool FixedAnswerCard::IsPresent() {
    const std::lock_guard lock(m_Lock);
    return m_Present;
}

std::optional<Norvane::SmartCard::PowerOnResult> FixedAnswerCard::PowerOn() {
    const std::lock_guard lock(m_Lock);
    if (!m_Present) return std::nullopt;
    ++m_PowerOns;
    m_Powered = true;
    Norvane::SmartCard::PowerOnResult result;
    result.atr = m_Protocol == Protocol::T1 ? kAtrT1 : kAtrT0;
    result.protocol = m_Protocol == Protocol::T1 ? 2u : 1u;
    return result;
}

void FixedAnswerCard::PowerOff() {
    const std::lock_guard lock(m_Lock);
    m_Powered = false;
}

std::optional<std::vector<uint8_t>> FixedAnswerCard::Exchange(const std::vector<uint8_t>& command) {
    const std::lock_guard lock(m_Lock);
    if (!m_Present || !m_Powered) return std::nullopt;
    ++m_Exchanges;
    if (command == kReadVersion) return WithStatus(m_Version, 0x90, 0x00);
    if (command == kReadTestFileName) return WithStatus(m_NameField, 0x90, 0x00);
    return std::vector<uint8_t>{0x6D, 0x00};
}

}  // namespace TavroDevices
