// --json of every command that prints data: each output parses as JSON and
// has the shape docs/json.md gives it, members and their types.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TavroProcess.h"

namespace {

using TavroTest::RunTavro;

enum class Type { String, Number, Bool, StringOrNull, Array, Object };

struct Member {
    const char* name;
    Type type;
};

bool HasType(const QJsonValue& v, Type t) {
    switch (t) {
        case Type::String: return v.isString();
        case Type::Number: return v.isDouble();
        case Type::Bool: return v.isBool();
        case Type::StringOrNull: return v.isString() || v.isNull();
        case Type::Array: return v.isArray();
        case Type::Object: return v.isObject();
    }
    return false;
}

void ExpectShape(const QJsonObject& o, const std::vector<Member>& members, const std::string& where) {
    EXPECT_EQ(o.size(), static_cast<qsizetype>(members.size())) << where;
    for (const auto& m : members) {
        ASSERT_TRUE(o.contains(m.name)) << where << ": no member " << m.name;
        EXPECT_TRUE(HasType(o.value(m.name), m.type)) << where << ": " << m.name;
    }
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> args;
    bool array;  // an array of such objects, else one object
    std::vector<Member> members;
};

class JsonShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(JsonShape, ParsesWithTheDocumentedMembers) {
    const ShapeCase& c = GetParam();
    const auto r = RunTavro(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << r.out;
    if (!c.array) {
        ASSERT_TRUE(doc.isObject()) << r.out;
        ExpectShape(doc.object(), c.members, c.name);
        return;
    }
    ASSERT_TRUE(doc.isArray()) << r.out;
    ASSERT_FALSE(doc.array().isEmpty()) << r.out;
    for (const auto& item : doc.array()) {
        ASSERT_TRUE(item.isObject()) << r.out;
        ExpectShape(item.toObject(), c.members, c.name);
    }
}

const std::string kHostLog = TAVRO_SOURCE_DIR "/samples/hostlogs/acquirer-session.html";

INSTANTIATE_TEST_SUITE_P(
    EveryJsonCommand, JsonShape,
    ::testing::Values(
        ShapeCase{"Readers",
                  {"readers", "--json"},
                  true,
                  {{"index", Type::Number}, {"name", Type::String}, {"card", Type::Bool}, {"atr", Type::StringOrNull}}},
        ShapeCase{"Atr", {"atr", "--json"}, false, {{"reader", Type::String}, {"atr", Type::String}}},
        ShapeCase{"Version", {"version", "--json"}, false, {{"reader", Type::String}, {"version", Type::String}}},
        ShapeCase{"ScriptName",
                  {"script-name", "--json"},
                  false,
                  {{"reader", Type::String}, {"scriptName", Type::String}}},
        ShapeCase{"LookupTag",
                  {"lookup", "--json", "tag", "9f26"},
                  false,
                  {{"kind", Type::String}, {"key", Type::String}, {"text", Type::String}}},
        ShapeCase{"LookupSw",
                  {"lookup", "--json", "sw", "6A 82"},
                  false,
                  {{"kind", Type::String}, {"key", Type::String}, {"text", Type::String}}},
        ShapeCase{"CardShow",
                  {"card", "show", "--json"},
                  false,
                  {{"file", Type::String}, {"made", Type::Bool}, {"fields", Type::Array}}},
        ShapeCase{"Encode",
                  {"encode", "--json", TAVRO_SOURCE_DIR "/samples/scripts/sample1-pse-dda-online.txt"},
                  false,
                  {{"testFileName", Type::String}, {"testMode", Type::String}, {"entries", Type::Array},
                   {"inputArea", Type::Object}, {"pseByte", Type::String}, {"outputArea", Type::Object},
                   {"generateAcOffsets", Type::String}, {"internalAuthenticateOffsets", Type::String},
                   {"tvrTemplate", Type::StringOrNull}, {"tsiTemplate", Type::StringOrNull},
                   {"desData", Type::Object}, {"iccKeys", Type::Array}}},
        ShapeCase{"Hostlog",
                  {"hostlog", kHostLog, "--json"},
                  true,
                  {{"TraceAuditNumber", Type::String}, {"AppCryptogram", Type::String}, {"PAN", Type::String},
                   {"AmountTrans", Type::String}, {"AuthCode", Type::String}, {"DateTime", Type::String},
                   {"POSEntryMode", Type::String}, {"Request0100", Type::String}, {"Response0110", Type::String}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

TEST(JsonValues, CarryTheAnswerOfThePlainOutput) {
    const auto plain = RunTavro({"lookup", "tag", "9F26"});
    const auto json = RunTavro({"lookup", "--json", "tag", "9f 26"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(o.value("kind").toString(), "tag");
    EXPECT_EQ(o.value("key").toString(), "9F26");
    EXPECT_EQ(o.value("text").toString().toStdString() + "\n", plain.out);
    const auto readers = RunTavro({"readers", "--json"});
    const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(readers.out)).array().at(0).toObject();
    EXPECT_EQ(first.value("name").toString(), "Kestrix Virtual Reader 0");
    EXPECT_EQ(first.value("atr").toString(), "3BE000008131FE45EB");
}

}  // namespace
