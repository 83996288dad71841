#pragma once
// A card that an in-process reader holds: the seam between the virtual reader of
// cardlib and the simulator-card model of devices/ (which implements it). Also
// what the vpcd bridge serves to a real pcscd.
#include <cstdint>
#include <optional>
#include <vector>

namespace Norvane::SmartCard {

struct PowerOnResult {
    std::vector<uint8_t> atr;
    uint32_t protocol = 2;  // PC/SC protocol bit: 1 = T=0, 2 = T=1
};

class CardDevice {
public:
    virtual ~CardDevice() = default;
    // The card is in (or on) the reader.
    virtual bool IsPresent() = 0;
    // Cold reset. Nothing when the card is absent or does not answer.
    virtual std::optional<PowerOnResult> PowerOn() = 0;
    virtual void PowerOff() = 0;
    // One command APDU in, the response (data + SW1 SW2) out. Nothing when the
    // card gives no answer (it left the reader in the middle of the command).
    virtual std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) = 0;
    // A reader's transaction: the card is the caller's alone until
    // EndTransaction, and a second caller waits for it. false when the card
    // cannot be had. A card that only one reader can reach has nothing to wait for.
    virtual bool BeginTransaction() { return true; }
    virtual void EndTransaction() {}
    // From any thread, for a card action that was stopped: an exchange that
    // waits for the card's answer ends now with no answer, and so does every
    // later one until the next PowerOn, as a command the reader broke off. A
    // card that answers at once has nothing to break off.
    virtual void CancelExchange() {}
};

}  // namespace Norvane::SmartCard
