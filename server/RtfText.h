#pragma once
// A small reader of the rich text the host hands over for the test plan: RTF
// as word processors write it, reduced to paragraphs of text runs that are
// bold, italic or plain. Fonts, colours, tables and pictures are dropped; the
// text inside them is kept where it is body text.
//
// It never fails: unknown control words are skipped, unbalanced braces are
// tolerated, a cut-off file gives what was read. A text that is not RTF at
// all (no "{\rtf" at its start) is taken as plain text, one paragraph a line.
#include <string>
#include <string_view>
#include <vector>

namespace TavroServer {

struct RtfRun {
    std::string text;  // bytes of the 8-bit code page (Windows-1252), as every text here
    bool bold = false;
    bool italic = false;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
    bool operator==(const RtfParagraph&) const = default;
};

// True when text starts (after white space) with "{\rtf".
bool LooksLikeRtf(std::string_view text);

// The paragraphs of text; neighbouring runs of the same style are joined.
std::vector<RtfParagraph> ReadRtf(std::string_view text);

// The paragraphs as plain text, joined by line feeds.
std::string RtfPlainText(const std::vector<RtfParagraph>& paragraphs);

}  // namespace TavroServer
