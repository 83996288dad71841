#include "hostlog/HostLogTime.h"

#include <ctime>

namespace KestrixTavroTIP {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Digit pairs of text as numbers; false unless every character is a digit.
bool ReadPairs(std::string_view text, int* out, std::size_t pairs) {
    if (text.size() != pairs * 2) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    for (std::size_t i = 0; i < pairs; ++i) out[i] = (text[2 * i] - '0') * 10 + (text[2 * i + 1] - '0');
    return true;
}

std::optional<SecondOfYear> Moment(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    long dayOfYear = day - 1;
    for (int m = 1; m < month; ++m) dayOfYear += DaysInMonth(m, year);
    return ((dayOfYear * 24 + hour) * 60 + minute) * 60L + second;
}

}  // namespace

std::optional<SecondOfYear> ReadMonthDayTimeSeconds(std::string_view text, int year) {
    int p[5];
    if (!ReadPairs(text, p, 5)) return std::nullopt;
    return Moment(year, p[0], p[1], p[2], p[3], p[4]);
}

std::optional<SecondOfYear> ReadMonthDayTimeMinutes(std::string_view text, int year) {
    int p[4];
    if (!ReadPairs(text, p, 4)) return std::nullopt;
    return Moment(year, p[0], p[1], p[2], p[3], 0);
}

int CurrentLocalYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_year + 1900;
}

}  // namespace KestrixTavroTIP
