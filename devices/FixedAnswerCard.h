#pragma once
// A card that answers from fixed data: its answer to reset, the simulator
// card's version read (D0 50 00 00 04) and test file name read
// (D0 40 00 00 40), and 6D 00 (instruction not supported) to anything else.
// Enough to see a reader, a card, its reset and its identity, without the
// whole simulator-card model. Safe to use from several threads: the test
// changes presence while a reader or the vpcd bridge talks to it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cardlib/CardDevice.h"

namespace TavroDevices {

class FixedAnswerCard : public Norvane::SmartCard::CardDevice {
public:
    enum class Protocol { T0, T1 };

    // ATRs that make pcscd pick one protocol only.
    static const std::vector<uint8_t> kAtrT1;  // 3B E0 00 00 81 31 FE 45 EB
    static const std::vector<uint8_t> kAtrT0;  // 3B 60 00 00

    explicit FixedAnswerCard(Protocol protocol = Protocol::T1);

    void SetPresent(bool present);
    void SetProtocol(Protocol protocol);
    // The four version bytes (00 07 00 02 reads as "07.02").
    void SetVersion(const std::vector<uint8_t>& fourBytes);
    // The 64-byte name field: name (cut to 62 bytes), zero filler, then 99
    // when the applet runs under T=0 (else 00), then the test mode code. An
    // empty name leaves the field starting with two zero bytes: no name.
    void SetTestFileName(const std::string& name, uint8_t mode = 0, bool appletT0 = false);

    std::vector<uint8_t> Atr() const;
    uint32_t ProtocolBit() const;  // 1 = T=0, 2 = T=1
    int PowerOnCount() const;
    int ExchangeCount() const;

    bool IsPresent() override;
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override;
    void PowerOff() override;
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override;

private:
    mutable std::mutex m_Lock;
    bool m_Present = true;
    bool m_Powered = false;
    Protocol m_Protocol;
    std::vector<uint8_t> m_Version{0x00, 0x07, 0x00, 0x02};
    std::vector<uint8_t> m_NameField = std::vector<uint8_t>(64, 0x00);
    int m_PowerOns = 0;
    int m_Exchanges = 0;
};

}  // namespace TavroDevices
