#pragma once
// What a download or upload must end with when the card is lost, or a command
// refused, at a given exchange: read from the commands and answers of the same
// action without faults, with the card layer's rules for each command.
#include <string>
#include <vector>

#include "FaultSweep.h"

namespace FaultsTest {

inline bool Is(const std::string& command, const char* head) { return command.rfind(head, 0) == 0; }
// The first ten digits of a command, which a failure text begins with; the
// test file name's text is fixed, whatever its mode and length.
inline std::string Head(const std::string& command) {
    return Is(command, "D070") ? "D070000000" : command.substr(0, 10);
}

// What a run with a fault must end with, from the commands of the clean run:
// success, or FREE_FORMAT with the text that begins as given (empty: the
// operation has no text of its own and leaves none).
struct Expected {
    bool ok = false;
    std::string textBegins;
};

// Commands whose failure the sequence passes over: the file select before a
// key (its result is not tested), the version reads of an upload (at its head
// the upload goes on without the layout flag; the record read does not test
// its status) and the Internal Authenticate data of the test file's decoding
// (the entry keeps its scripted answer).
inline bool PassedOverWhenUnanswered(const std::vector<std::string>& clean, std::size_t index, bool upload) {
    return Is(clean[index], "F0A4") || (upload && (Is(clean[index], "D050") || Is(clean[index], "D022")));
}
// The operations with no failure text of their own.
inline bool HasNoTextOfItsOwn(const std::string& command) {
    return Is(command, "D014") || Is(command, "D040") || Is(command, "D042");
}

// The card lost at exchange k (from 1): the first operation that needs an
// answer from then on fails.
inline Expected WhenLost(const std::vector<std::string>& clean, const std::vector<std::string>& answers, std::size_t k,
                         bool upload) {
    for (std::size_t i = OwnerOf(answers, k - 1); i < clean.size(); ++i) {
        if (i > 0 && OwnerOf(answers, i) != i) continue;  // a follow-up of the command before
        if (PassedOverWhenUnanswered(clean, i, upload)) continue;
        return {false, HasNoTextOfItsOwn(clean[i]) ? "" : Head(clean[i])};
    }
    return {true, ""};
}

// Command k (from 1) refused with 6F00.
inline Expected WhenRefused(const std::vector<std::string>& clean, const std::vector<std::string>& answers,
                            std::size_t k, bool upload) {
    const std::size_t i = OwnerOf(answers, k - 1);
    const std::string& c = clean[i];
    // Not tested; sent again up to three times; the Internal Authenticate
    // entry then keeps its scripted answer.
    if (Is(c, "F0A4") || Is(c, "D036") || Is(c, "D048") || Is(c, "D022")) return {true, ""};
    if (HasNoTextOfItsOwn(c)) return {false, ""};
    if (upload && Is(c, "D050")) {
        // At the head: the newer layout's record is read as the older one; the
        // log goes on, its Generate AC answers shown as commands that cannot be
        // parsed. Inside the record read: the version cut from a reply without data.
        if (i == 0) return {true, ""};
        return {false, "JavaReadCardLogData "};
    }
    return {false, Head(c)};
}

}  // namespace FaultsTest
