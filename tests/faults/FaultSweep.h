#pragma once
// What the fault sweeps share: the sample scripts they run, a card device that
// notes what the tool sent and what came back, a watchdog that ends a run that
// hangs, and the card log file read back.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/CMiscFx.h"
#include "cardlib/CardDevice.h"
#include "devices/CardState.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "devices/VirtualCardFactory.h"
#include "script/NorvaneCrypto.h"

namespace FaultsTest {

inline const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";

struct Sample {
    const char* file;
    const char* plainTwin;  // the plain script of an enciphered one, for the terminal
    bool enciphered;
    TavroDevices::Protocol protocol;
};
inline void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }
// A test name: the file's stem, "_enc" for the enciphered one.
inline std::string SampleName(const Sample& s) {
    std::string name = std::filesystem::path(s.file).stem().stem().string() + (s.enciphered ? "_enc" : "");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every sample script; sample 2 on a T=0 card, so that the 61xx and 6Cxx
// follow-ups of the tool's reads are swept too.
inline const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples{
        {"sample1-pse-dda-online.txt", "sample1-pse-dda-online.txt", false, TavroDevices::Protocol::T1},
        {"sample1-pse-dda-online.enc.txt", "sample1-pse-dda-online.txt", true, TavroDevices::Protocol::T1},
        {"sample2-t0-enciphered-pin.txt", "sample2-t0-enciphered-pin.txt", false, TavroDevices::Protocol::T0},
        {"sample3-options-offline-decline.txt", "sample3-options-offline-decline.txt", false,
         TavroDevices::Protocol::T1},
        {"sample4-pse-dda-formats.txt", "sample4-pse-dda-formats.txt", false, TavroDevices::Protocol::T1},
        {"sample5-pin-key-apart.txt", "sample5-pin-key-apart.txt", false, TavroDevices::Protocol::T1},
    };
    return samples;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    return Norvane::MiscFxClasses::CMiscFx::BinToHexStr(bytes);
}

// The tool's side of a card, noting each command and its answer (empty when
// the card gave none) in the order the card saw them.
class NotingDevice : public Norvane::SmartCard::CardDevice {
public:
    explicit NotingDevice(Norvane::SmartCard::CardDevice& inner) : m_Inner(inner) {}
    bool IsPresent() override { return m_Inner.IsPresent(); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override { return m_Inner.PowerOn(); }
    void PowerOff() override { m_Inner.PowerOff(); }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        auto answer = m_Inner.Exchange(command);
        std::lock_guard lock(m_Mutex);
        m_Commands.push_back(Hex(command));
        m_Answers.push_back(answer ? Hex(*answer) : std::string());
        return answer;
    }
    std::vector<std::string> Commands() const {
        std::lock_guard lock(m_Mutex);
        return m_Commands;
    }
    std::vector<std::string> Answers() const {
        std::lock_guard lock(m_Mutex);
        return m_Answers;
    }

private:
    Norvane::SmartCard::CardDevice& m_Inner;
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Commands, m_Answers;
};

// The command an exchange belongs to: a GET RESPONSE after 61xx and the
// repeat after 6Cxx carry on the command before them, whose first ten digits
// a failure text names.
inline std::size_t OwnerOf(const std::vector<std::string>& answers, std::size_t index) {
    while (index > 0) {
        const std::string& before = answers[index - 1];
        const std::string sw1 = before.size() >= 4 ? before.substr(before.size() - 4, 2) : "";
        if (sw1 != "61" && sw1 != "6C") break;
        --index;
    }
    return index;
}

// Ends the test program when a run takes longer than any run can: a hang fails
// the sweep rather than blocking it.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit) : m_What(std::move(what)) {
        m_Thread = std::thread([this, limit] {
            std::unique_lock lock(m_Mutex);
            if (!m_Done.wait_for(lock, limit, [this] { return m_Finished; })) {
                std::fprintf(stderr, "fault sweep: %s did not end within %lld s\n", m_What.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_all();
        m_Thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_What;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Thread;
};

inline std::optional<std::string> FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The card log file's text deciphered, without the padding of its last block.
inline std::string Deciphered(const std::string& cipher, const std::string& key) {
    std::string text = TavroServer::NorvaneCrypto::DecryptTextOrThrow(cipher, key);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// A terminal whose date and unpredictable number are fixed.
inline TavroDevices::TerminalProfile FixedTerminal() {
    TavroDevices::TerminalProfile profile;
    profile.Set("date", "261224");
    profile.Set("un", "11223344");
    return profile;
}

// The script's transaction on the card, away from the tool's reader; the card
// comes back to the reader.
inline void Transact(TavroDevices::SimulatorCard& card, const std::string& plainScript) {
    card.MoveTo(TavroDevices::CardPlace::Terminal);
    const TavroDevices::TransactionResult r =
        TavroDevices::SimulatedTerminal(card.TerminalSide(), FixedTerminal())
            .Run(TavroDevices::ExpectedCommands(TavroDevices::ReadScriptFile(plainScript)));
    card.MoveTo(TavroDevices::CardPlace::Reader);
    ASSERT_TRUE(r.completed) << r.error;
}

}  // namespace FaultsTest
