// --json of every command that prints data: each output parses as JSON and
// has the shape docs/json.md gives it, members and their types.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TavroProcess.h"

namespace {

using TavroTest::RunTavro;

enum class Type { String, Number, Bool, StringOrNull, Array, Object, ObjectOrNull };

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
        case Type::ObjectOrNull: return v.isObject() || v.isNull();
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
const std::vector<Member> kTlvMembers{{"data", Type::String},         {"command", Type::StringOrNull},
                                      {"notTlv", Type::StringOrNull}, {"elements", Type::Array},
                                      {"stop", Type::ObjectOrNull},   {"analysis", Type::String}};
const std::vector<Member> kTlvBatchMembers = [] {
    std::vector<Member> m{{"source", Type::String}, {"line", Type::Number}, {"text", Type::String}};
    m.insert(m.end(), kTlvMembers.begin(), kTlvMembers.end());
    return m;
}();
const std::string kTrace = TAVRO_SOURCE_DIR "/tests/fixtures/emv-traces/emv-utils-tests.txt";
// A whole cycle's card log file and its log (the card's older record layout).
const std::string kSample2 = TAVRO_SOURCE_DIR "/samples/scripts/sample2-t0-enciphered-pin.txt";
const std::string kSample2Golden = TAVRO_SOURCE_DIR "/tests/simcard/golden/sample2-t0-enciphered-pin.07.09.T0";
const std::string kSample2Record = kSample2Golden + ".CardLogFile.txt";
// An FCI: 6F holding 84 and A5, A5 holding 88 and 5F2D.
const std::string kFci = "6F1A840E315041592E5359532E4444463031A5088801025F2D02656E";

INSTANTIATE_TEST_SUITE_P(
    EveryJsonCommand, JsonShape,
    ::testing::Values(
        ShapeCase{"Readers",
                  {"readers", "--json"},
                  true,
                  {{"index", Type::Number}, {"name", Type::String}, {"card", Type::Bool}, {"atr", Type::StringOrNull}}},
        ShapeCase{"Atr", {"atr", "--json"}, false, {{"reader", Type::String}, {"atr", Type::String}}},
        ShapeCase{"Version", {"version", "--json"}, false, {{"reader", Type::String}, {"version", Type::String}}},
        ShapeCase{
            "ScriptName", {"script-name", "--json"}, false, {{"reader", Type::String}, {"scriptName", Type::String}}},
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
                  {{"testFileName", Type::String},
                   {"testMode", Type::String},
                   {"entries", Type::Array},
                   {"inputArea", Type::Object},
                   {"pseByte", Type::String},
                   {"outputArea", Type::Object},
                   {"generateAcOffsets", Type::String},
                   {"internalAuthenticateOffsets", Type::String},
                   {"tvrTemplate", Type::StringOrNull},
                   {"tsiTemplate", Type::StringOrNull},
                   {"desData", Type::Object},
                   {"iccKeys", Type::Array}}},
        ShapeCase{"Hostlog",
                  {"hostlog", kHostLog, "--json"},
                  true,
                  {{"TraceAuditNumber", Type::String},
                   {"AppCryptogram", Type::String},
                   {"PAN", Type::String},
                   {"AmountTrans", Type::String},
                   {"AuthCode", Type::String},
                   {"DateTime", Type::String},
                   {"POSEntryMode", Type::String},
                   {"Request0100", Type::String},
                   {"Response0110", Type::String}}},
        ShapeCase{"Tlv", {"tlv", "--json", kFci}, false, kTlvMembers},
        ShapeCase{"TlvBatch", {"tlv", "--json", kTrace}, true, kTlvBatchMembers},
        ShapeCase{"Interpret",
                  {"interpret", "--json", "--script", kSample2, "--record", kSample2Record, "--card-log-file",
                   "--version", "07.09", "--atr", "3B600000"},
                  false,
                  {{"appName", Type::String},
                   {"scriptName", Type::String},
                   {"version", Type::String},
                   {"atr", Type::String},
                   {"outcomeAnalysis", Type::String},
                   {"generateAcSummary", Type::String},
                   {"pdolSummary", Type::String},
                   {"blocks", Type::Array}}}),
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

QJsonValue ParsedJson(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << out;
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

TEST(TlvJson, NestsTemplatesNamesTagsAndKeepsThePlainAnalysis) {
    const auto plain = RunTavro({"tlv", kFci});
    const auto json = RunTavro({"tlv", "--json", kFci});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject o = ParsedJson(json.out).toObject();
    EXPECT_EQ(o.value("analysis").toString().toStdString() + "\n", plain.out);
    EXPECT_TRUE(o.value("stop").isNull());
    const QJsonArray top = o.value("elements").toArray();
    ASSERT_EQ(top.size(), 1);
    const QJsonObject fci = top.at(0).toObject();
    EXPECT_EQ(fci.value("tag").toString(), "6F");
    EXPECT_TRUE(fci.value("constructed").toBool());
    EXPECT_FALSE(fci.contains("value"));
    const QJsonArray inFci = fci.value("children").toArray();
    ASSERT_EQ(inFci.size(), 2);
    EXPECT_EQ(inFci.at(0).toObject().value("value").toString(), "315041592E5359532E4444463031");
    EXPECT_EQ(inFci.at(0).toObject().value("name").toString(), "Dedicated File (DF) Name");
    const QJsonObject language = inFci.at(1).toObject().value("children").toArray().at(1).toObject();
    EXPECT_EQ(language.value("tag").toString(), "5F2D");
    EXPECT_EQ(language.value("offset").toInt(), 23);
    EXPECT_EQ(language.value("length").toInt(), 2);
}

struct TlvStopCase {
    const char* name;
    std::vector<std::string> args;
    QJsonValue stopOffset;  // null: no stop
    const char* notTlv;     // nullptr: read as TLV
    int elements;
};

class TlvJsonStops : public ::testing::TestWithParam<TlvStopCase> {};

TEST_P(TlvJsonStops, SayWhereTheDataStoppedBeingTlv) {
    const TlvStopCase& c = GetParam();
    const auto plain = RunTavro(c.args);
    std::vector<std::string> jsonArgs = c.args;
    jsonArgs.insert(jsonArgs.begin() + 1, "--json");
    const auto json = RunTavro(jsonArgs);
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject o = ParsedJson(json.out).toObject();
    EXPECT_EQ(o.value("analysis").toString().toStdString() + "\n", plain.out) << "the text stays as it is";
    EXPECT_EQ(o.value("elements").toArray().size(), c.elements);
    if (c.stopOffset.isNull()) {
        EXPECT_TRUE(o.value("stop").isNull()) << json.out;
    } else {
        EXPECT_EQ(o.value("stop").toObject().value("offset"), c.stopOffset) << json.out;
        EXPECT_FALSE(o.value("stop").toObject().value("reason").toString().isEmpty());
    }
    if (c.notTlv) EXPECT_EQ(o.value("notTlv").toString().toStdString(), c.notTlv);
    else EXPECT_TRUE(o.value("notTlv").isNull());
}

INSTANTIATE_TEST_SUITE_P(Malformed, TlvJsonStops,
                         ::testing::Values(TlvStopCase{"CutTemplate", {"tlv", "6F1A8407A000"}, 1, nullptr, 0},
                                           TlvStopCase{"CutAfterAWholeElement", {"tlv", "5A0112 9F"}, 3, nullptr, 1},
                                           TlvStopCase{"GetChallengeAnswer",
                                                       {"tlv", "--command", "0084000000", "0102030405060708"},
                                                       QJsonValue(),
                                                       "the answer to GET CHALLENGE: random bytes",
                                                       0},
                                           TlvStopCase{
                                               "RecordOutsideTemplate70",
                                               {"tlv", "--command", "00B2011C00", "9A031301019F02060000000001009000"},
                                               QJsonValue(),
                                               "a record outside template 70",
                                               0}),
                         [](const ::testing::TestParamInfo<TlvStopCase>& p) { return std::string(p.param.name); });

TEST(TlvJson, BatchIsOneArrayOfTheResponsesWithTheirLines) {
    const std::string lines =
        "# an FCI, then a line that is not hex\n" + kFci + "\nnot hex\nC: 0084000000\nR: 01020304 9000\n";
    const auto r = RunTavro({"tlv", "--json", "-"}, lines);
    EXPECT_EQ(r.status, 1) << "a line was left out";
    EXPECT_NE(r.err.find("stdin:3:"), std::string::npos) << r.err;
    const QJsonArray items = ParsedJson(r.out).toArray();
    ASSERT_EQ(items.size(), 2) << r.out;
    EXPECT_EQ(items.at(0).toObject().value("line").toInt(), 2);
    EXPECT_EQ(items.at(0).toObject().value("source").toString(), "stdin");
    EXPECT_EQ(items.at(0).toObject().value("elements").toArray().size(), 1);
    EXPECT_EQ(items.at(1).toObject().value("line").toInt(), 5);
    EXPECT_EQ(items.at(1).toObject().value("command").toString(), "0084000000");
    EXPECT_EQ(items.at(1).toObject().value("data").toString(), "01020304");
    EXPECT_FALSE(items.at(1).toObject().value("notTlv").isNull());

    const auto none = RunTavro({"tlv", "--json", "-"}, "# nothing\n");
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(ParsedJson(none.out).toArray().isEmpty()) << none.out;
}

const std::vector<Member> kBlockMembers{{"recordLine", Type::Number},
                                        {"command", Type::String},
                                        {"name", Type::String},
                                        {"responses", Type::Array},
                                        {"interpretation", Type::ObjectOrNull},
                                        {"decipheredPinBlock", Type::StringOrNull},
                                        {"errors", Type::Array},
                                        {"text", Type::String}};

// The blocks are the log's own: their texts, one after another, are the log
// between the answer to reset and its end, and each says what its text says.
TEST(InterpretJson, BlocksAreTheLogsBlocksWithTheirExchangeAndInterpretation) {
    const std::vector<std::string> args{"--script",  kSample2, "--record", kSample2Record, "--card-log-file",
                                        "--version", "07.09",  "--atr",    "3B600000"};
    std::vector<std::string> jsonArgs{"interpret", "--json"};
    jsonArgs.insert(jsonArgs.end(), args.begin(), args.end());
    const auto json = RunTavro(jsonArgs);
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject log = ParsedJson(json.out).toObject();
    EXPECT_EQ(log.value("scriptName").toString(), "sample2-t0-enciphered-pin.txt");
    EXPECT_EQ(log.value("version").toString(), "07.09");
    EXPECT_EQ(log.value("atr").toString(), "3B600000");
    EXPECT_TRUE(log.value("outcomeAnalysis").toString().contains("TVR Analysis : PASS"));
    EXPECT_TRUE(log.value("generateAcSummary").toString().contains("1st Generate AC"));

    const std::string golden = TavroTest::ReadWhole(kSample2Golden + ".log");
    const std::string atrLine = "Kestrix Card Answer To Reset is 3B600000\n\n";
    const std::size_t bodyAt = golden.find(atrLine) + atrLine.size();
    const std::string body = golden.substr(bodyAt, golden.rfind("\n*** End of Terminal") - bodyAt);
    const QJsonArray blocks = log.value("blocks").toArray();
    ASSERT_EQ(blocks.size(), 20);
    std::string texts;
    for (const auto& b : blocks) {
        ExpectShape(b.toObject(), kBlockMembers, "block");
        texts += b.toObject().value("text").toString().toStdString();
    }
    EXPECT_EQ(texts, body);

    const QJsonObject select = blocks.at(0).toObject();
    EXPECT_EQ(select.value("recordLine").toInt(), 1);
    EXPECT_EQ(select.value("command").toString(), "00A4040007A0000000043060");
    EXPECT_EQ(select.value("name").toString(), "SELECT Definition File");
    const QJsonObject fci = select.value("interpretation").toObject();
    EXPECT_EQ(fci.value("statusWord").toString(), "9000");
    EXPECT_EQ(fci.value("statusText").toString(), "Normal processing: command successfully executed");
    EXPECT_TRUE(fci.value("data").toString().startsWith("6F1C84"));
    EXPECT_TRUE(fci.value("analysis").toString().contains("Tag 50 Application Label"));
    // A 6C answer, which the terminal asks again for, is not interpreted.
    const QJsonObject wrongLength = blocks.at(2).toObject();
    EXPECT_EQ(wrongLength.value("responses").toArray(), QJsonArray({"6C8C"}));
    EXPECT_TRUE(wrongLength.value("interpretation").isNull());
    const QJsonObject verify = blocks.at(16).toObject();
    EXPECT_EQ(verify.value("name").toString(), "VERIFY");
    EXPECT_TRUE(verify.value("decipheredPinBlock").toString().startsWith("7F241234"));
    EXPECT_TRUE(verify.value("interpretation").toObject().value("data").isNull());
}

// What the log marks as an error, each in its block: a command the test file
// does not hold, and one whose lengths do not fit (which is both).
TEST(InterpretJson, ErrorsStayInTheirBlocks) {
    const std::string record = "00A4040007A0000000043060\n00A4040007A0000000999999\n00A4040007A000\n";
    const auto r = RunTavro({"interpret", "--json", "--script", kSample2, "--record", "-"}, record);
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray blocks = ParsedJson(r.out).toObject().value("blocks").toArray();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_TRUE(blocks.at(0).toObject().value("errors").toArray().isEmpty());
    const QJsonObject notInFile = blocks.at(1).toObject();
    EXPECT_EQ(notInFile.value("responses").toArray(), QJsonArray({"6A82"}));
    EXPECT_EQ(notInFile.value("errors").toArray(),
              QJsonArray({"TERMINAL COMMAND DATA RECEIVED NOT SUPPORTED BY THIS TEST SCRIPT"}));
    const QJsonArray cut = blocks.at(2).toObject().value("errors").toArray();
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.at(0).toString().startsWith("TERMINAL COMMAND CANNOT BE PARSED: Lc 07")) << r.out;

    // A log that cannot be generated stays a failure, with no JSON.
    const auto bad = RunTavro({"interpret", "--json", "--script", kSample2, "--record", "-"}, "00B2GG\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.empty()) << bad.out;
}

}  // namespace
