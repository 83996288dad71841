#pragma once
// Small host logs for tests, in the acquirer's HTML layout: one call a row.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostlog/TrafficSplitter.h"

namespace HostLogTest {

inline std::string Mark(const std::string& type, const std::string& note = "") {
    return "<tr><td colspan=\"4\" class=\"BLK00\">" + type + " message" + note + "</td></tr>";
}
inline std::string Row(const char* level, std::initializer_list<std::string> cells) {
    std::string line = std::string("<tr class=\"") + level + "\">";
    for (const std::string& cell : cells) line += "<td>" + cell + "</td>";
    return line + "</tr>";
}
// A data element row: number, format, value, description.
inline std::string Element(const std::string& number, const std::string& value) {
    return Row("BLK02", {number, "n", value, "DE " + number});
}
inline std::string Sub(const std::string& tag, const std::string& value) {
    return Row("BLK03", {tag, "b", value, "tag " + tag});
}
inline std::string Outside(const std::string& text) {
    return "<tr><td colspan=\"4\" class=\"BLK01\">" + text + "</td></tr>";
}
inline const std::string kEnd = "</BODY>";

struct Fields {
    std::string pan = "4761739001010010";
    std::string amount = "000000001000";
    std::string when = "1224120000";
    std::string entryMode = "051";
    std::string cryptogram;  // none: no data element 55
    std::string authCode;    // data element 38 in a request, rare but possible

    Fields& Pan(std::string v) {
        pan = std::move(v);
        return *this;
    }
    Fields& Amount(std::string v) {
        amount = std::move(v);
        return *this;
    }
    Fields& When(std::string v) {
        when = std::move(v);
        return *this;
    }
    Fields& EntryMode(std::string v) {
        entryMode = std::move(v);
        return *this;
    }
    Fields& Cryptogram(std::string v) {
        cryptogram = std::move(v);
        return *this;
    }
    Fields& AuthCode(std::string v) {
        authCode = std::move(v);
        return *this;
    }
};

inline std::vector<std::string> Request(const std::string& type, const std::string& tan, const Fields& f = {}) {
    std::vector<std::string> rows = {
        Mark(type),          Element("002", f.pan),      Element("004", f.amount), Element("007", f.when),
        Element("011", tan), Element("022", f.entryMode)};
    if (!f.authCode.empty()) rows.push_back(Element("038", f.authCode));
    if (!f.cryptogram.empty()) {
        rows.push_back(Element("055", "#9F#26#08" + f.cryptogram));
        rows.push_back(Sub("9F26", f.cryptogram));
    }
    return rows;
}
// authCode empty: the response carries no data element 38.
inline std::vector<std::string> Response(const std::string& type, const std::string& tan, const std::string& authCode) {
    std::vector<std::string> rows = {Mark(type), Element("011", tan)};
    if (!authCode.empty()) rows.push_back(Element("038", authCode));
    rows.push_back(Element("039", "00"));
    return rows;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A file in the test's own temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& text, const std::string& name = "host.html") {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string tag = info ? std::string(info->test_suite_name()) + "." + info->name() : "hostlog";
        for (char& c : tag) {
            if (c == '/') c = '_';
        }
        m_Dir = std::filesystem::path(::testing::TempDir()) / ("hostlog-" + tag + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_Dir);
        m_Path = (m_Dir / name).string();
        std::ofstream(m_Path, std::ios::binary) << text;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return m_Path; }
    const std::filesystem::path& Dir() const { return m_Dir; }

private:
    std::filesystem::path m_Dir;
    std::string m_Path;
};

inline std::string Lines(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

// Splits the lines as a host log file and returns the pairs in list order.
inline std::vector<std::shared_ptr<HostPair>> Split(const std::vector<std::string>& lines) {
    TempFile file(Lines(lines));
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    splitter.SplitFullLogIntoPairs();
    std::vector<std::shared_ptr<HostPair>> pairs;
    for (std::int32_t i = 0; i < splitter.FullHostLogPairs.Count(); ++i) {
        pairs.push_back(splitter.FullHostLogPairs.GetHostPairByIndex(i));
    }
    return pairs;
}

}  // namespace HostLogTest
