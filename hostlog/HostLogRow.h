#pragma once
// Reading one raw line of an acquirer host log: which marks it carries, its
// cleaned cells, and the shaping that names each row after its data element.
#include <optional>
#include <string>
#include <string_view>

namespace KestrixTavroTIP {

enum class MessageKind { None, Request, Response };

// The marks that matter in a raw line. The host writes a message's first line
// with a class "BLK00" ending just before the message type, e.g.
// <td class="BLK00">0100 ...; rows carry BLK01 (outside any message), BLK02
// (data element), BLK03 (sub-element) or BLK04 (a level further down).
struct LineMarks {
    bool request = false;          // BLK00"> then 0100, 0200 or 0400
    bool response = false;         // BLK00"> then 0110, 0210 or 0410
    bool outside = false;          // BLK01
    bool element = false;          // BLK02
    bool subElement = false;       // BLK03
    bool belowSubElement = false;  // BLK04
    // Up to four characters after the first BLK00"> of the line (the message type).
    std::string_view firstMessageType;
};
LineMarks FindMarks(std::string_view rawLine);

// Cells joined by tabs, markup and &quot; removed, and the value of data
// element 55 rebuilt as hex. Not trimmed.
std::string CleanUp(std::string_view strHTML);
// The same into text, which it replaces: a scan of many lines reuses one buffer.
void CleanUpInto(std::string_view strHTML, std::string& text);

// The value cell of data element 55 as the host logs it (printable bytes as
// characters, others as #hh, spaces for layout) turned back into hex.
std::string RebuildEscapedHex(std::string_view value);

// An Issuer Script Template row (first cell beginning with 71) spread into its
// template line and one line "DE055.71.<tag>" a script element; nothing when
// the template's lengths run past its data or its digits are not hex.
std::optional<std::string> ExpandIssuerScriptTemplate(std::string_view row);

// Names of the data element and sub-element rows last seen in a message: their
// first cells, cut to 64 bytes, as each is put before every row below it.
struct RowNames {
    std::string element;     // e.g. DE055
    std::string subElement;  // e.g. DE055.71
};

// A cleaned, trimmed, non-empty row named in full by its level: DE004,
// DE055.9F26, DE055.71.86. Updates the names for the rows that follow.
std::string ShapeRow(std::string_view text, const LineMarks& marks, RowNames& names);
// The same into row, which it replaces (text must not lie in row): a scan of
// many lines reuses one buffer.
void ShapeRowInto(std::string_view text, const LineMarks& marks, RowNames& names, std::string& row);

}  // namespace KestrixTavroTIP
