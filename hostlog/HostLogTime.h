#pragma once
// The transmission date and time of ISO 8583 (data element 7) carries no year:
// a logged MMddHHmmss and a searched MMddHHmm are both read in the current year.
#include <optional>
#include <string_view>

namespace KestrixTavroTIP {

// Seconds since the start of the year; only comparisons within one year matter.
using SecondOfYear = long;

// "MMddHHmmss" as a moment of the given year; nothing unless the text is exactly
// ten digits forming a real date and time of that year (29 February only in a leap year).
std::optional<SecondOfYear> ReadMonthDayTimeSeconds(std::string_view text, int year);
// "MMddHHmm", seconds 0, the same way.
std::optional<SecondOfYear> ReadMonthDayTimeMinutes(std::string_view text, int year);

// The year of the local calendar now.
int CurrentLocalYear();

}  // namespace KestrixTavroTIP
