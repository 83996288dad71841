#pragma once
// What the fuzz targets share: a scratch folder of the process for the parsers
// that read files, the splitting of an input into its sections, and a reader
// whose card answers every command with the next reply taken from the input.
//
// A libFuzzer process runs one input after another on one thread, so the
// scratch folder is made once per process; each input overwrites its files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardlib/CWinScard.h"
#include "cardlib/NullReaderBackend.h"

namespace TavroFuzz {

// The fuzzer's bytes as text (the tool's strings are bytes).
inline std::string AsText(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this process's own under TMPDIR (else /dev/shm, else /tmp), made on first use
// and removed when the process exits normally. A crashing run leaves it for
// the reproducer to be looked at.
const std::filesystem::path& ScratchDir();
// Writes bytes to the scratch folder's file name and gives its path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

// Points the data root and the per-user settings at the scratch folder, so that
// what the tool saves there (failure files, settings) stays out of the
// user's home. For LLVMFuzzerInitialize.
void KeepFilesInScratchDir();

// The input cut at every occurrence of separator, in order; n separators give
// n + 1 sections. Missing sections come back empty when at least count are asked.
std::vector<std::string> SplitSections(std::string_view input, std::string_view separator, std::size_t count = 0);

// The hex digits of text (any case) as bytes; everything else is skipped and
// an odd last digit dropped. A card's reply arrives as bytes, so any text the
// fuzzer makes becomes some reply.
std::vector<uint8_t> HexDigitsToBytes(std::string_view text);
// The same as upper-case hex, the form the card layer keeps a reply in.
std::string HexDigitsOnly(std::string_view text);

// A reader whose card answers the k-th command with the k-th reply. When the
// replies run out, a lenient card answers every further command with rest
// ("9000" and the like); without rest the card has left the reader: every
// further exchange fails at the reader, as a removed card does. An operation
// that keeps sending after that is caught by the fuzzer's timeout.
class RepliesCard : public Norvane::SmartCard::NullReaderBackend {
public:
    RepliesCard(std::vector<std::vector<uint8_t>> replies, uint32_t protocol,
                std::optional<std::vector<uint8_t>> rest = std::nullopt)
        : replies_(std::move(replies)), rest_(std::move(rest)), protocol_(protocol) {}

    // Commands received, as bytes.
    const std::vector<std::vector<uint8_t>>& Sent() const { return sent_; }

    int32_t ListReaders(std::vector<std::string>& readers) override;
    int32_t Connect(const std::string& reader, Norvane::SmartCard::ShareMode mode, uint32_t protocols,
                    uint32_t& activeProtocol) override;
    int32_t Reconnect(uint32_t& activeProtocol) override;
    int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) override;
    int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override;
    std::string ErrorText(int32_t code) const override { return "fuzz reader code " + std::to_string(code); }
    std::string Kind() const override { return "fuzz"; }

private:
    std::vector<std::vector<uint8_t>> replies_;
    std::optional<std::vector<uint8_t>> rest_;
    std::size_t next_ = 0;
    uint32_t protocol_;
    std::vector<std::vector<uint8_t>> sent_;
};

// A reader object over a RepliesCard, connected (so that the protocol is set).
struct FuzzReader {
    RepliesCard* card = nullptr;  // owned by reader
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader;
};
FuzzReader MakeFuzzReader(std::vector<std::vector<uint8_t>> replies, uint32_t protocol,
                          std::optional<std::vector<uint8_t>> rest = std::nullopt);

inline constexpr uint32_t kT0 = 1;
inline constexpr uint32_t kT1 = 2;

// One reply a line: the hex digits of each line of text (see HexDigitsToBytes).
std::vector<std::vector<uint8_t>> RepliesFromLines(std::string_view text);

// With TAVRO_FUZZ_SHOW set, writes what an operation gave to standard error:
// for replaying one input by hand (fuzz_<name> FILE), to see which way it went.
void Show(const std::string& what, bool failed, const std::string& text);

// Stops the run with a message on standard error: an invariant of the code
// under test did not hold. libFuzzer saves the input as a crash.
[[noreturn]] void Finding(const std::string& what);

}  // namespace TavroFuzz
