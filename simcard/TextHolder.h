#pragma once
// A multi-line text: the script, the card's record of terminal commands and the
// log are kept in these. The whole text can be read or set, text appended, and
// lines read by index (split at LF). A text that ends with LF has an empty last
// line, which is why the card layer's walks stop one line short of the count.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace TavroServer {

class TextHolder {
public:
    TextHolder() = default;
    explicit TextHolder(std::string text) { SetText(std::move(text)); }
    // The line index points into this holder's own text, so a copy or a move
    // takes the text alone and indexes afresh.
    TextHolder(const TextHolder& other) : m_Text(other.m_Text) {}
    TextHolder(TextHolder&& other) noexcept : m_Text(std::move(other.m_Text)) { other.m_Indexed = false; }
    TextHolder& operator=(const TextHolder& other) {
        if (this != &other) SetText(other.m_Text);
        return *this;
    }
    TextHolder& operator=(TextHolder&& other) noexcept {
        if (this != &other) {
            m_Text = std::move(other.m_Text);
            m_Indexed = false;
            other.m_Indexed = false;
        }
        return *this;
    }

    const std::string& Text() const { return m_Text; }
    void SetText(std::string text);
    void Append(std::string_view text);
    void Clear() { SetText(std::string()); }
    // The pieces, one after the other, in front of what is there: the text is
    // moved along once, in place when the room reserved holds it all.
    void Prepend(std::initializer_list<std::string_view> pieces);
    // Room for a text of this many bytes, so that appending up to it never
    // copies what is there.
    void Reserve(std::size_t bytes) { m_Text.reserve(bytes); }
    // Hands the text over without a copy and leaves this holder empty.
    std::string TakeText();

    // Lines split at LF; never fewer than one (the empty text is one empty line).
    std::size_t LineCount() const;
    // Line i without its LF; throws Tavro::CutError when i is not a line.
    std::string_view Line(std::size_t i) const;
    // Every line, each without its LF (a view into this holder's text).
    const std::vector<std::string_view>& Lines() const;

private:
    void Reindex() const;

    std::string m_Text;
    // Line starts, rebuilt lazily after a change so that appending a log line by
    // line costs no rescans.
    mutable std::vector<std::string_view> m_Lines;
    mutable bool m_Indexed = false;
};

}  // namespace TavroServer
