#include "support/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace TavroFuzz {

namespace {

int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Removes the folder when the process ends normally.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        // Memory-backed where there is one: a target that writes a file for
        // each input runs several times faster there than on a disk.
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/tavro-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& ScratchDir() {
    // One per process: the fuzzer's inputs follow one another on one thread.
    static const ScratchFolder folder;
    return folder.path;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = ScratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write scratch file " + path.string());
    return path.string();
}

void KeepFilesInScratchDir() {
    const std::string root = ScratchDir().string();
    setenv("KESTRIX50_HOME", (root + "/Kestrix50").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::vector<std::string> SplitSections(std::string_view input, std::string_view separator, std::size_t count) {
    std::vector<std::string> sections;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = input.find(separator, start);
        if (at == std::string_view::npos) break;
        sections.emplace_back(input.substr(start, at - start));
        start = at + separator.size();
    }
    sections.emplace_back(input.substr(start));
    if (sections.size() < count) sections.resize(count);
    return sections;
}

std::vector<uint8_t> HexDigitsToBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        const int n = Nibble(c);
        if (n < 0) continue;
        if (high < 0) {
            high = n;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + n));
            high = -1;
        }
    }
    return bytes;
}

std::string HexDigitsOnly(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : HexDigitsToBytes(text)) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::vector<std::vector<uint8_t>> RepliesFromLines(std::string_view text) {
    std::vector<std::vector<uint8_t>> replies;
    for (const std::string& line : SplitSections(text, "\n")) replies.push_back(HexDigitsToBytes(line));
    return replies;
}

int32_t RepliesCard::ListReaders(std::vector<std::string>& readers) {
    readers = {"Fuzz Reader 0"};
    return 0;
}

int32_t RepliesCard::Connect(const std::string&, Norvane::SmartCard::ShareMode, uint32_t, uint32_t& activeProtocol) {
    activeProtocol = protocol_;
    return 0;
}

int32_t RepliesCard::Reconnect(uint32_t& activeProtocol) {
    activeProtocol = protocol_;
    return 0;
}

int32_t RepliesCard::Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) {
    atr = {0x3B, 0x02, 0x14, 0x50};
    activeProtocol = protocol_;
    return 0;
}

int32_t RepliesCard::Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) {
    sent_.push_back(command);
    if (next_ < replies_.size()) {
        response = replies_[next_++];
    } else if (rest_) {
        response = *rest_;
    } else {
        return Norvane::SmartCard::SCARD_W_REMOVED_CARD_CODE;
    }
    return 0;
}

FuzzReader MakeFuzzReader(std::vector<std::vector<uint8_t>> replies, uint32_t protocol,
                          std::optional<std::vector<uint8_t>> rest) {
    auto card = std::make_unique<RepliesCard>(std::move(replies), protocol, std::move(rest));
    FuzzReader made;
    made.card = card.get();
    made.reader = std::make_unique<Norvane::SmartCard::CWinScard>(std::move(card));
    made.reader->EstablishContext(0);
    if (made.reader->Connect("Fuzz Reader 0", 2) != 0) throw std::runtime_error("fuzz reader did not connect");
    return made;
}

void Show(const std::string& what, bool failed, const std::string& text) {
    static const bool bShow = std::getenv("TAVRO_FUZZ_SHOW") != nullptr;
    if (bShow) std::fprintf(stderr, "%s: %s %s\n", what.c_str(), failed ? "failed:" : "done", text.c_str());
}

void Finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace TavroFuzz
