#include "server/RtfText.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "cardlib/CMiscFx.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

// Groups whose contents are not body text: tables of fonts, colours and
// styles, document information, pictures, embedded objects, headers and
// footers, field instructions (the field's shown result comes in \fldrslt).
constexpr std::array<std::string_view, 40> kSkippedDestinations = {
    "fonttbl",      "colortbl",   "stylesheet", "info",     "pict",      "object",
    "objdata",      "header",     "headerl",    "headerr",  "headerf",   "footer",
    "footerl",      "footerr",    "footerf",    "footnote", "listtable", "listoverridetable",
    "rsidtbl",      "generator",  "xmlnsrtf",   "mmathPr",  "themedata", "colorschememapping",
    "latentstyles", "datastore",  "filetbl",    "revtbl",   "pgdsctbl",  "fldinst",
    "userprops",    "nonshppict", "shpinst",    "template", "xe",        "tc",
    "bkmkstart",    "bkmkend",    "annotation", "private",
};

// Deeper nesting than this is read as if flat: the styles of the deepest
// kept group go on, so that a file of a million '{' costs no memory.
constexpr std::size_t kMaxDepth = 1024;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct GroupState {
    bool bold = false;
    bool italic = false;
    bool skipped = false;     // inside a destination that is not body text
    int unicodeFallback = 1;  // \ucN: characters that stand in for each \uN
};

class RtfReader {
public:
    explicit RtfReader(std::string_view text) : m_Text(text) { m_Stack.push_back(GroupState{}); }

    std::vector<RtfParagraph> Read() {
        while (m_Pos < m_Text.size()) {
            const char c = m_Text[m_Pos++];
            switch (c) {
                case '{': OpenGroup(); break;
                case '}': CloseGroup(); break;
                case '\\': ControlSequence(); break;
                case '\r':
                case '\n':
                case '\0': break;  // line ends in RTF are layout of the file, not text
                default: Text(std::string(1, c)); break;
            }
        }
        if (!m_Paragraph.runs.empty()) m_Paragraphs.push_back(std::move(m_Paragraph));
        return std::move(m_Paragraphs);
    }

private:
    GroupState& State() { return m_Stack.back(); }

    void OpenGroup() {
        m_PendingSkip = 0;
        if (m_Stack.size() >= kMaxDepth) {
            ++m_Overflow;
            return;
        }
        m_Stack.push_back(m_Stack.back());
    }

    void CloseGroup() {
        m_PendingSkip = 0;
        if (m_Overflow > 0) {
            --m_Overflow;
            return;
        }
        // A stray '}' past the outermost group closes nothing.
        if (m_Stack.size() > 1) m_Stack.pop_back();
    }

    void ControlSequence() {
        if (m_Pos >= m_Text.size()) return;
        const char c = m_Text[m_Pos];
        if (!IsLetter(c)) {
            ++m_Pos;
            ControlSymbol(c);
            return;
        }
        const std::size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsLetter(m_Text[m_Pos]) && m_Pos - start < 32) ++m_Pos;
        const std::string_view word = m_Text.substr(start, m_Pos - start);
        // Skip the rest of an over-long word rather than read it as text.
        while (m_Pos < m_Text.size() && IsLetter(m_Text[m_Pos])) ++m_Pos;

        bool hasParameter = false;
        bool negative = false;
        int64_t parameter = 0;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '-' && m_Pos + 1 < m_Text.size() && IsDigit(m_Text[m_Pos + 1])) {
            negative = true;
            ++m_Pos;
        }
        while (m_Pos < m_Text.size() && IsDigit(m_Text[m_Pos])) {
            hasParameter = true;
            parameter = std::min<int64_t>(parameter * 10 + (m_Text[m_Pos] - '0'), 1'000'000'000);
            ++m_Pos;
        }
        if (negative) parameter = -parameter;
        // One space after a control word delimits it and is not text.
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == ' ') ++m_Pos;
        ControlWord(word, hasParameter, parameter);
    }

    void ControlSymbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}': Text(std::string(1, c)); break;
            case '\'': HexCharacter(); break;
            case '~': Text(" "); break;
            case '_': Text("-"); break;
            case '*': State().skipped = true; break;  // a destination this reader need not know
            case '\r':
            case '\n': Paragraph(); break;
            default: break;  // \- optional hyphen, \: index entries, \| formulas
        }
    }

    void HexCharacter() {
        int value = -1;
        if (m_Pos + 1 < m_Text.size()) {
            const int high = CMiscFx::HexDigitValue(m_Text[m_Pos]);
            const int low = CMiscFx::HexDigitValue(m_Text[m_Pos + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                m_Pos += 2;
            }
        }
        if (value >= 0) Text(std::string(1, static_cast<char>(value)));
    }

    void ControlWord(std::string_view word, bool hasParameter, int64_t parameter) {
        if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) != kSkippedDestinations.end()) {
            State().skipped = true;
            return;
        }
        if (word == "bin") {
            // Raw bytes follow; none of them is RTF.
            if (hasParameter && parameter > 0)
                m_Pos +=
                    static_cast<std::size_t>(std::min<int64_t>(parameter, static_cast<int64_t>(m_Text.size() - m_Pos)));
            return;
        }
        if (word == "u") {
            Unicode(parameter);
            return;
        }
        m_PendingSkip = 0;
        if (word == "b") State().bold = !hasParameter || parameter != 0;
        else if (word == "i") State().italic = !hasParameter || parameter != 0;
        else if (word == "plain") State().bold = State().italic = false;
        else if (word == "uc") State().unicodeFallback = static_cast<int>(std::clamp<int64_t>(parameter, 0, 16));
        else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") Paragraph();
        else if (word == "tab" || word == "cell") Text("\t");
        else if (word == "emdash" || word == "endash") Text("-");
        else if (word == "lquote" || word == "rquote") Text("'");
        else if (word == "ldblquote" || word == "rdblquote") Text("\"");
        else if (word == "bullet") Text("\xB7");
        else if (word == "emspace" || word == "enspace" || word == "qmspace") Text(" ");
    }

    // \uN is a UTF-16 unit, signed. The 8-bit texts here are Windows-1252:
    // Latin-1 and, in 80-9F, the euro sign, typographic quotes and dashes.
    // Anything else is shown by the stand-in that follows it.
    void Unicode(int64_t value) {
        if (value < 0) value += 65536;
        m_PendingSkip = 0;
        const int byte = Windows1252Byte(value);
        if (byte >= 0) {
            Text(std::string(1, static_cast<char>(byte)));
            m_PendingSkip = State().unicodeFallback;
        }
    }

    static int Windows1252Byte(int64_t codePoint) {
        static constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        if ((codePoint >= 0 && codePoint < 0x80) || (codePoint >= 0xA0 && codePoint < 0x100))
            return static_cast<int>(codePoint);
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] != 0 && kHigh[i] == codePoint) return 0x80 + i;
        return -1;
    }

    void Text(const std::string& text) {
        if (m_PendingSkip > 0) {
            --m_PendingSkip;
            return;
        }
        if (State().skipped) return;
        auto& runs = m_Paragraph.runs;
        if (!runs.empty() && runs.back().bold == State().bold && runs.back().italic == State().italic)
            runs.back().text += text;
        else runs.push_back(RtfRun{text, State().bold, State().italic});
    }

    void Paragraph() {
        m_PendingSkip = 0;
        if (State().skipped) return;
        m_Paragraphs.push_back(std::move(m_Paragraph));
        m_Paragraph = RtfParagraph{};
    }

    std::string_view m_Text;
    std::size_t m_Pos = 0;
    std::vector<GroupState> m_Stack;
    std::size_t m_Overflow = 0;
    int m_PendingSkip = 0;
    RtfParagraph m_Paragraph;
    std::vector<RtfParagraph> m_Paragraphs;
};

std::vector<RtfParagraph> PlainParagraphs(std::string_view text) {
    std::vector<RtfParagraph> paragraphs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        RtfParagraph paragraph;
        if (!line.empty()) paragraph.runs.push_back(RtfRun{std::move(line), false, false});
        paragraphs.push_back(std::move(paragraph));
        start = end + 1;
    }
    return paragraphs;
}

}  // namespace

bool LooksLikeRtf(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first).starts_with("{\\rtf");
}

std::vector<RtfParagraph> ReadRtf(std::string_view text) {
    if (!LooksLikeRtf(text)) return PlainParagraphs(text);
    return RtfReader(text).Read();
}

std::string RtfPlainText(const std::vector<RtfParagraph>& paragraphs) {
    std::string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += '\n';
        for (const auto& run : paragraphs[i].runs) text += run.text;
    }
    return text;
}

}  // namespace TavroServer
