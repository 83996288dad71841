// tavro hostlog: splits an acquirer host log into request/response pairs and
// prints the pairs that a lookup or a set of criteria selects.
#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/GuiApplication.h"
#include "app/HexArgument.h"
#include "app/JsonText.h"
#include "hostlog/HostLogTime.h"
#include "hostlog/PleaseWaitQtModule.h"
#include "hostlog/TrafficSplitter.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVRO_LISTING_SSE2 1
#endif

namespace TavroApp {

namespace {

const char* const kUsage =
    "Usage: tavro hostlog FILE [CRITERIA | --ac HEX [--tan N] | --tan N | --index N] [--json] [--gui]\n"
    "Splits an acquirer host log (an HTML page of ISO 8583 messages) into request/response pairs\n"
    "(0100/0110, 0200/0210, 0400/0410, paired by trace number) and prints the pairs selected;\n"
    "all of them, in the splitter's order, when nothing selects. FILE - is standard input.\n\n"
    "Criteria (a pair matching any one of them is printed):\n"
    "  --pan PAN            data element 2 equals PAN\n"
    "  --amount A[/B...]    data element 4 equals one of the amounts joined by \"/\"\n"
    "  --auth CODE          the authorisation code (data element 38) equals CODE\n"
    "  --from MMddHHmm --to MMddHHmm\n"
    "                       data element 7 lies in this window of the current year, both ends included\n"
    "  --pos MODE           data element 22 begins with MODE; \"05x\" means begins with \"05\"\n"
    "Lookups (one pair):\n"
    "  --ac HEX             the first pair whose cryptogram (tag 9F26) is HEX\n"
    "  --tan N              the first pair whose trace number (data element 11) is N;\n"
    "                       with --ac, the first pair that has either\n"
    "  --index N            the pair at position N (from 0)\n"
    "Output:\n"
    "  --json               a JSON array of one object a pair with every field\n"
    "  --gui                show the scan's progress in the please-wait window (needs a display)\n"
    "  --help               this text\n\n"
    "Without --gui, a progress bar is drawn on standard error when it is a terminal. Exit status 0,\n"
    "or 1 when the file cannot be read, 2 for wrong options.\n";

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

void CheckWindowEnd(const std::string& option, const std::string& value, int year) {
    if (!KestrixTavroTIP::ReadMonthDayTimeMinutes(value, year)) {
        throw UsageError("--" + option + " '" + value + "' is not a date and time MMddHHmm of " + std::to_string(year));
    }
}

struct Field {
    const char* name;
    const char* label;
    std::string HostPair::*member;
};

const Field kFields[] = {
    {"TraceAuditNumber", "Trace audit number", &HostPair::TraceAuditNumber},
    {"AppCryptogram", "Application cryptogram", &HostPair::AppCryptogram},
    {"PAN", "PAN", &HostPair::PAN},
    {"AmountTrans", "Amount", &HostPair::AmountTrans},
    {"AuthCode", "Authorisation code", &HostPair::AuthCode},
    {"DateTime", "Date and time", &HostPair::DateTime},
    {"POSEntryMode", "POS entry mode", &HostPair::POSEntryMode},
    {"Request0100", "Request", &HostPair::Request0100},
    {"Response0110", "Response", &HostPair::Response0110},
};

void PrintJson(const std::vector<std::shared_ptr<HostPair>>& pairs) {
    std::fputs("[", stdout);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::fputs(i ? ",\n  {" : "\n  {", stdout);
        bool first = true;
        for (const Field& field : kFields) {
            std::printf("%s\"%s\": %s", first ? "" : ", ", field.name, JsonString((*pairs[i]).*field.member).c_str());
            first = false;
        }
        std::fputs("}", stdout);
    }
    std::fputs(pairs.empty() ? "]\n" : "\n]\n", stdout);
}

// Position of the first byte at or after from that the listing must not
// write as it is: a control byte but tab (a line feed among them) or DEL;
// text.size() when there is none. Sixteen bytes at a time where SSE2 is
// there: the listing of a large log is tens of megabytes of message rows.
std::size_t FindUnprintable(std::string_view text, std::size_t from) {
    std::size_t at = from;
#ifdef TAVRO_LISTING_SSE2
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // A byte is at most 0x1F when the unsigned minimum with 0x1F leaves it as it is.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
        const __m128i unprintable =
            _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, tab), control), _mm_cmpeq_epi8(bytes, del));
        const int found = _mm_movemask_epi8(unprintable);
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
#endif
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return at;
    }
    return text.size();
}

// The readable listing goes out through one buffer of its own: a host log of
// a million rows would otherwise cost a formatted print a row.
class Listing {
public:
    // out: where the text goes as it grows; null keeps it all, for Text().
    explicit Listing(std::FILE* out) : m_Out(out) { m_Buffer.reserve(kFlushAt + 4096); }
    ~Listing() { Flush(); }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    Listing& operator<<(std::string_view text) {
        m_Buffer.append(text);
        if (m_Buffer.size() >= kFlushAt && m_Out) Flush();
        return *this;
    }
    // A cell or message line from the host log: each control byte but tab
    // (a NUL among them) as \xNN, so that nothing is cut off and no byte
    // drives the terminal; code page characters above 0x7F stay as written.
    Listing& Text(std::string_view text) {
        std::size_t start = 0;
        for (std::size_t at = FindUnprintable(text, 0); at < text.size(); at = FindUnprintable(text, start)) {
            *this << text.substr(start, at - start);
            Escaped(text[at]);
            start = at + 1;
        }
        return *this << text.substr(start);
    }
    // The rows of a message, each ended by a line feed but perhaps the last,
    // one a line after the indent, written as Text writes a cell.
    void MessageRows(std::string_view text, std::string_view indent) {
        std::size_t start = 0;
        while (start < text.size()) {
            *this << indent;
            std::size_t at = FindUnprintable(text, start);
            for (; at < text.size() && text[at] != '\n'; at = FindUnprintable(text, start)) {
                *this << text.substr(start, at - start);
                Escaped(text[at]);
                start = at + 1;
            }
            *this << text.substr(start, at - start) << "\n";
            start = at + 1;
        }
    }
    void Flush() {
        if (!m_Out) return;
        std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), m_Out);
        m_Buffer.clear();
    }
    // The text kept, when there is nowhere to write it.
    std::string& Text() { return m_Buffer; }

private:
    void Escaped(char c) {
        static const char kDigits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        const char escaped[] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
        *this << std::string_view(escaped, sizeof escaped);
    }

    static constexpr std::size_t kFlushAt = 1 << 16;
    std::FILE* m_Out;
    std::string m_Buffer;
};

void PrintMessage(Listing& out, const char* label, const std::string& text) {
    if (text.empty()) {
        out << "  " << label << ": none\n";
        return;
    }
    out << "  " << label << ":\n";
    out.MessageRows(text, "    ");
}

// Pairs [from, to) of the selection, numbered from from + 1.
void ListPairs(Listing& out, const std::vector<std::shared_ptr<HostPair>>& pairs, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const HostPair& pair = *pairs[i];
        out << "\nPair " << std::to_string(i + 1) << "\n";
        for (const Field& field : kFields) {
            if (field.member == &HostPair::Request0100 || field.member == &HostPair::Response0110) continue;
            const std::string& value = pair.*field.member;
            const std::string_view label = field.label;
            out << "  " << label
                << std::string_view("                        ", 24 - std::min<std::size_t>(24, label.size()));
            out.Text(value.empty() ? std::string_view("-") : std::string_view(value)) << "\n";
        }
        PrintMessage(out, "Request", pair.Request0100);
        PrintMessage(out, "Response", pair.Response0110);
    }
}

// The listing of a large selection made on several threads, a batch of
// pairs each, and written in order by the caller as the batches are done: a
// large host log's listing is tens of megabytes of text. No more batches
// are made ahead of the writing than one a thread and two more, so that the
// text held stays a few megabytes.
class BatchListing {
public:
    static constexpr std::size_t kBatchPairs = 256;

    explicit BatchListing(const std::vector<std::shared_ptr<HostPair>>& pairs, std::size_t threads)
        : m_Pairs(pairs),
          m_Batches((pairs.size() + kBatchPairs - 1) / kBatchPairs),
          m_Ahead(threads + 2),
          m_Texts(m_Batches),
          m_Done(m_Batches, false),
          m_Failures(m_Batches) {
        try {
            for (std::size_t i = 0; i < threads; ++i) m_Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // The caller makes the batches that no thread takes.
        }
    }
    ~BatchListing() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
        }
        m_Room.notify_all();
        for (std::thread& thread : m_Threads) thread.join();
    }
    BatchListing(const BatchListing&) = delete;
    BatchListing& operator=(const BatchListing&) = delete;

    // Writes every batch to out, in order.
    void WriteTo(std::FILE* out) {
        for (std::size_t batch = 0; batch < m_Batches; ++batch) {
            const std::string text = Take(batch);
            std::fwrite(text.data(), 1, text.size(), out);
        }
    }

private:
    void Work() {
        for (std::optional<std::size_t> batch = Claim(); batch; batch = Claim()) Make(*batch);
    }
    // The next batch once there is room for it; none when all are claimed or
    // the listing stops. Claimed under the lock, so that any thread woken for
    // the room can take the batch the room is for.
    std::optional<std::size_t> Claim() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Room.wait(lock, [this] { return m_Stopping || m_Next >= m_Batches || m_Next < m_Written + m_Ahead; });
        if (m_Stopping || m_Next >= m_Batches) return std::nullopt;
        return m_Next++;
    }
    void Make(std::size_t batch) {
        Listing text(nullptr);
        std::exception_ptr failure;
        try {
            ListPairs(text, m_Pairs, batch * kBatchPairs, std::min(m_Pairs.size(), (batch + 1) * kBatchPairs));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Texts[batch] = std::move(text.Text());
            m_Failures[batch] = failure;
            m_Done[batch] = true;
        }
        m_Ready.notify_one();
    }
    std::string Take(std::size_t batch) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const bool unclaimed = m_Next == batch;
        if (unclaimed) ++m_Next;
        m_Written = batch;  // each batch written makes room for one more
        m_Room.notify_one();
        if (unclaimed) {
            lock.unlock();
            Make(batch);
            lock.lock();
        }
        m_Ready.wait(lock, [this, batch] { return m_Done[batch]; });
        if (m_Failures[batch]) std::rethrow_exception(m_Failures[batch]);
        return std::move(m_Texts[batch]);
    }

    const std::vector<std::shared_ptr<HostPair>>& m_Pairs;
    const std::size_t m_Batches;
    const std::size_t m_Ahead;
    std::mutex m_Mutex;  // all below
    std::condition_variable m_Room;
    std::condition_variable m_Ready;
    std::size_t m_Next = 0;  // the batch to be claimed next
    std::size_t m_Written = 0;
    bool m_Stopping = false;
    std::vector<std::string> m_Texts;
    std::vector<bool> m_Done;
    std::vector<std::exception_ptr> m_Failures;
    std::vector<std::thread> m_Threads;  // last: started once the rest is there
};

void PrintReadable(const std::vector<std::shared_ptr<HostPair>>& pairs) {
    Listing out(stdout);
    out << std::to_string(pairs.size()) << (pairs.size() == 1 ? " pair\n" : " pairs\n");
    const std::size_t batches = (pairs.size() + BatchListing::kBatchPairs - 1) / BatchListing::kBatchPairs;
    // Half the machine's threads keep ahead of the writing, as the scan's do.
    const std::size_t threads = std::min<std::size_t>({std::thread::hardware_concurrency() / 2, batches, 8});
    if (threads <= 1) {
        ListPairs(out, pairs, 0, pairs.size());
        return;
    }
    out.Flush();
    BatchListing(pairs, threads).WriteTo(stdout);
}

std::vector<std::shared_ptr<HostPair>> AllOf(const HostPairsList& list) {
    std::vector<std::shared_ptr<HostPair>> pairs;
    pairs.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t i = 0; i < list.Count(); ++i) pairs.push_back(list.GetHostPairByIndex(i));
    return pairs;
}

// How the pairs are chosen, read from the options before the log is read.
struct Selection {
    enum class Way { All, Criteria, Key, Index } way = Way::All;
    int year = 0;            // of the --from/--to window
    std::int32_t index = 0;  // --index
    std::string ac = "-";    // --ac in upper-case hex; "-" when left out
};

// Throws UsageError for options that contradict each other or a value that
// is not of its kind, the first such one.
Selection ReadSelection(const Args& parsed) {
    const bool byCriteria = parsed.Has("pan") || parsed.Has("amount") || parsed.Has("auth") || parsed.Has("from") ||
                            parsed.Has("to") || parsed.Has("pos");
    const bool byKey = parsed.Has("ac") || parsed.Has("tan");
    const bool byIndex = parsed.Has("index");
    if (int(byCriteria) + int(byKey) + int(byIndex) > 1) {
        throw UsageError("choose one way to select: criteria, --ac/--tan, or --index");
    }
    Selection selection;
    selection.way = byCriteria ? Selection::Way::Criteria
                    : byKey    ? Selection::Way::Key
                    : byIndex  ? Selection::Way::Index
                               : Selection::Way::All;
    selection.year = KestrixTavroTIP::CurrentLocalYear();
    if (parsed.Has("from") != parsed.Has("to")) throw UsageError("--from and --to go together");
    if (parsed.Has("from")) {
        CheckWindowEnd("from", *parsed.Value("from"), selection.year);
        CheckWindowEnd("to", *parsed.Value("to"), selection.year);
    }
    if (byIndex) {
        std::string text = *parsed.Value("index");
        if (!AllDigits(text) || text.size() > 9) throw UsageError("--index '" + text + "' is not a position from 0");
        selection.index = static_cast<std::int32_t>(std::stol(text));
    }
    for (const char* name : {"pan", "amount", "auth", "pos", "ac", "tan"}) {
        if (parsed.Has(name) && parsed.Value(name)->empty())
            throw UsageError(std::string("--") + name + " needs a value");
    }
    // Host logs write the cryptogram in upper-case hex, as HexArgument gives it.
    if (parsed.Has("ac")) selection.ac = HexArgument(*parsed.Value("ac"), "--ac");
    return selection;
}

std::vector<std::shared_ptr<HostPair>> SelectPairs(const HostPairsList& pairs, const Args& parsed,
                                                   const Selection& selection) {
    std::vector<std::shared_ptr<HostPair>> selected;
    switch (selection.way) {
        case Selection::Way::Criteria:
            return AllOf(pairs.ListMatchingPairs(parsed.ValueOr("pan", ""), parsed.ValueOr("amount", ""),
                                                 parsed.ValueOr("auth", ""), parsed.ValueOr("from", ""),
                                                 parsed.ValueOr("to", ""), parsed.ValueOr("pos", ""), selection.year));
        case Selection::Way::Key:
            // A key left out is "-", which no logged cryptogram or trace number is.
            if (auto pair = pairs.FindHostPair(selection.ac, parsed.ValueOr("tan", "-"))) selected.push_back(pair);
            return selected;
        case Selection::Way::Index:
            if (selection.index < pairs.Count()) selected.push_back(pairs.GetHostPairByIndex(selection.index));
            return selected;
        case Selection::Way::All: break;
    }
    return AllOf(pairs);
}

// Frees the pairs from the highest address down. The list holds them in the
// order their responses came, not the order their memory was taken in, so in
// list order the allocator joins each freed block to free neighbours spread
// over the heap, a cache miss each; from the top down nearly every block joins
// the free top of the heap the pairs were taken from, a third less time on a
// large log. Every pair is still freed; only the order changes.
void FreePairsFromTheTop(HostPairsList& list, std::vector<std::shared_ptr<HostPair>> held) {
    if (held.size() != static_cast<std::size_t>(list.Count())) held = AllOf(list);
    std::sort(held.begin(), held.end(), [](const std::shared_ptr<HostPair>& a, const std::shared_ptr<HostPair>& b) {
        return std::greater<const HostPair*>{}(a.get(), b.get());
    });
    list = HostPairsList();  // held is now the last owner of each pair
    for (std::shared_ptr<HostPair>& pair : held) pair.reset();
}

}  // namespace

int RunHostlog(const std::vector<std::string>& args) {
    Args parsed(args, {"pan", "amount", "auth", "from", "to", "pos", "ac", "tan", "index"}, {"json", "gui", "help"});
    if (parsed.Has("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    parsed.ExpectPositional(1, "host log FILE");
    const Selection selection = ReadSelection(parsed);

    // The window is the splitter's own choice once a Qt application runs.
    GuiApplication gui(parsed.Has("gui"), KestrixTavroTIP::MakeQtApplication);
    // "-" is standard input, which the splitter reads as it reads any pipe.
    const std::string& file = parsed.Positional()[0];
    KestrixTavroTIP::TrafficSplitter splitter(file == "-" ? std::string("/dev/stdin") : file);
    splitter.SplitFullLogIntoPairs();

    std::vector<std::shared_ptr<HostPair>> selected = SelectPairs(splitter.FullHostLogPairs, parsed, selection);
    if (parsed.Has("json")) {
        PrintJson(selected);
    } else {
        PrintReadable(selected);
    }
    // A full disk or a closed pipe fails the command, not only the listing.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tavro hostlog: writing to standard output failed\n", stderr);
        return 1;
    }
    FreePairsFromTheTop(splitter.FullHostLogPairs, std::move(selected));
    return 0;
}

}  // namespace TavroApp
