#include "simcard/TextHolder.h"

#include "core/Checked.h"

namespace TavroServer {

void TextHolder::SetText(std::string text) {
    m_Text = std::move(text);
    m_Indexed = false;
}

std::string TextHolder::TakeText() {
    std::string text = std::move(m_Text);
    m_Text.clear();
    m_Indexed = false;
    return text;
}

void TextHolder::Append(std::string_view text) {
    m_Text.append(text);
    m_Indexed = false;
}

void TextHolder::Prepend(std::initializer_list<std::string_view> pieces) {
    std::size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    m_Text.insert(std::size_t{0}, total, '\0');
    std::size_t at = 0;
    for (std::string_view piece : pieces) {
        at += piece.copy(m_Text.data() + at, piece.size());
    }
    m_Indexed = false;
}

void TextHolder::Reindex() const {
    m_Lines.clear();
    std::string_view all(m_Text);
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = all.find('\n', start);
        if (lf == std::string_view::npos) {
            m_Lines.push_back(all.substr(start));
            break;
        }
        m_Lines.push_back(all.substr(start, lf - start));
        start = lf + 1;
    }
    m_Indexed = true;
}

const std::vector<std::string_view>& TextHolder::Lines() const {
    if (!m_Indexed) Reindex();
    return m_Lines;
}

std::size_t TextHolder::LineCount() const { return Lines().size(); }

std::string_view TextHolder::Line(std::size_t i) const {
    const auto& lines = Lines();
    if (i >= lines.size())
        throw Tavro::CutError("line " + std::to_string(i) + " asked of a text of " + std::to_string(lines.size()) +
                              " lines");
    return lines[i];
}

}  // namespace TavroServer
