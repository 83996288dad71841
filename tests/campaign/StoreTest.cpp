// The results store on the two databases users meet: an SQLite file, and a
// PostgreSQL server of the test's own. The same behaviours hold on both.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <filesystem>
#include <memory>

#include "PrivatePostgres.h"
#include "campaign/SqlResultsStore.h"

namespace fs = std::filesystem;
using namespace TavroCampaign;

namespace {

RunRecord SampleRun() {
    RunRecord run;
    run.title = "Contact acceptance";
    run.planFile = "/plans/contact.toml";
    run.planSha256 = std::string(64, 'A');
    run.toolVersion = "0.1.0";
    run.cardVersion = "07.05";
    run.readers = "Kestrix Virtual Reader 0";
    run.station = "bench-1";
    run.started = "2026-12-24T10:00:00.000Z";
    run.planCases = 3;
    return run;
}

CaseRecord SampleCase(int64_t runId, int position, const std::string& id) {
    CaseRecord c;
    c.runId = runId;
    c.position = position;
    c.caseId = id;
    c.name = "Online approval";
    c.expect = "pass";
    c.script = "../scripts/sample1.txt";
    c.scriptSha256 = std::string(64, 'B');
    c.atr = "3BE000008131FE45EB";
    c.status = 0;
    c.outcome = "pass";
    c.verdict = "pass";
    c.analysis = "TVR Analysis : PASS\nTSI Analysis : PASS\n";
    // Logs are 8-bit text: a byte over 7F must come back as it went in.
    c.log = std::string("* Log \xA3 15.00\n\tT - 80 AE\n", 25);
    c.hostRequest = "0100\n";
    c.hostNote = "by the cryptogram 65F86422A7EF10B0";
    c.started = "2026-12-24T10:00:01.000Z";
    c.ended = "2026-12-24T10:00:07.000Z";
    c.seconds = 6.25;
    return c;
}

// Both databases, each made fresh for every test.
class Databases {
public:
    static DatabaseAddress Sqlite() {
        DatabaseAddress a;
        a.sqliteFile = (fs::path(testing::TempDir()) / ("results-" + std::to_string(++serial) + ".sqlite")).string();
        return a;
    }
    static DatabaseAddress Postgres() {
        if (!server) server = std::make_unique<TavroTest::PrivatePostgres>();
        const std::string name = "results" + std::to_string(++serial);
        server->CreateDatabase(name);
        return ParseDatabaseAddress(server->Address(name));
    }
    static inline std::unique_ptr<TavroTest::PrivatePostgres> server;
    static inline int serial = 0;
};

class Store : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "PostgreSQL" && TavroTest::PrivatePostgres::BinDir().empty())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        address = std::string(GetParam()) == "SQLite" ? Databases::Sqlite() : Databases::Postgres();
    }
    // The server is shared by the suite's tests and stopped with it.
    static void TearDownTestSuite() { Databases::server.reset(); }
    DatabaseAddress address;
};

TEST_P(Store, KeepsARunAndItsCasesWholeAcrossOpenings) {
    int64_t id = 0;
    {
        SqlResultsStore store(address);
        id = store.BeginRun(SampleRun());
        store.RecordCase(SampleCase(id, 2, "2CM.002.00"));
        store.RecordCase(SampleCase(id, 1, "2CM.001.00"));
    }
    SqlResultsStore again(address);
    const auto run = again.Run(id);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->title, "Contact acceptance");
    EXPECT_EQ(run->planCases, 3);
    EXPECT_TRUE(run->ended.empty());
    const auto cases = again.Cases(id);
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].caseId, "2CM.001.00");  // plan order, not the order they ended
    EXPECT_EQ(cases[0].log, SampleCase(id, 1, "x").log);
    EXPECT_EQ(cases[0].hostNote, "by the cryptogram 65F86422A7EF10B0");
    EXPECT_DOUBLE_EQ(cases[0].seconds, 6.25);
    again.EndRun(id, "2026-12-24T10:01:00.000Z");
    EXPECT_EQ(again.Run(id)->ended, "2026-12-24T10:01:00.000Z");
    EXPECT_EQ(again.SchemaVersion(), kResultsSchemaVersion);
    // A listing reads the verdicts, not the logs.
    const auto summaries = again.CaseSummaries(id);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[1].verdict, "pass");
    EXPECT_TRUE(summaries[1].log.empty());
}

TEST_P(Store, RefusesASecondResultForOneCaseAndKeepsTheFirst) {
    SqlResultsStore store(address);
    const int64_t id = store.BeginRun(SampleRun());
    store.RecordCase(SampleCase(id, 1, "2CM.001.00"));
    CaseRecord second = SampleCase(id, 1, "2CM.001.00");
    second.verdict = "fail";
    try {
        store.RecordCase(second);
        FAIL() << "a case was recorded twice";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("case 2CM.001.00 already has a result in run"), std::string::npos)
            << e.what();
    }
    ASSERT_EQ(store.Cases(id).size(), 1u);
    EXPECT_EQ(store.Cases(id)[0].verdict, "pass");
    // The store is still usable after the refused transaction.
    store.RecordCase(SampleCase(id, 2, "2CM.002.00"));
    EXPECT_EQ(store.Cases(id).size(), 2u);
}

TEST_P(Store, UpgradesAnOlderSchemaInPlaceKeepingItsResults) {
    int64_t id = 0;
    {
        SqlResultsStore old(address, 1);
        EXPECT_EQ(old.SchemaVersion(), 1);
        id = old.BeginRun(SampleRun());
    }
    SqlResultsStore store(address);
    EXPECT_EQ(store.SchemaVersion(), kResultsSchemaVersion);
    EXPECT_EQ(store.Run(id)->title, "Contact acceptance");
    store.RecordCase(SampleCase(id, 1, "2CM.001.00"));
    EXPECT_EQ(store.Cases(id)[0].hostRequest, "0100\n");
}

TEST_P(Store, RefusesADatabaseOfANewerSchema) {
    { SqlResultsStore store(address); }
    {
        // As a newer tavro would leave it, through a connection of the test's own.
        QSqlDatabase db = QSqlDatabase::addDatabase(address.postgresql ? "QPSQL" : "QSQLITE", "newer");
        db.setDatabaseName(QString::fromStdString(address.postgresql ? address.database : address.sqliteFile));
        db.setHostName(QString::fromStdString(address.host));
        db.setPort(address.port);
        db.setUserName(QString::fromStdString(address.user));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("UPDATE schema_version SET version = 99"));
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    try {
        SqlResultsStore newer(address);
        FAIL() << "a newer schema was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99, newer than this tavro's"), std::string::npos)
            << e.what();
    }
}

TEST_P(Store, FindsARunByIdOrAsLast) {
    SqlResultsStore store(address);
    EXPECT_THROW(FindRun(store, "last"), StoreError);
    const int64_t first = store.BeginRun(SampleRun());
    const int64_t second = store.BeginRun(SampleRun());
    EXPECT_EQ(FindRun(store, "last").id, second);
    EXPECT_EQ(FindRun(store, std::to_string(first)).id, first);
    EXPECT_THROW(FindRun(store, "77"), StoreError);
    EXPECT_THROW(FindRun(store, "1; DROP TABLE runs"), StoreError);
    EXPECT_EQ(store.Runs().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Campaign, Store, testing::Values("SQLite", "PostgreSQL"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST(SqliteStore, MakesItsFileReadableByItsOwnerOnly) {
    const DatabaseAddress address = Databases::Sqlite();
    SqlResultsStore store(address);
    struct stat st {};
    ASSERT_EQ(::stat(address.sqliteFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// No server listens on port 1: the refusal names the database on one line,
// though PostgreSQL's own message runs over several.
TEST(DatabaseAddress, AServerThatCannotBeReachedIsNamedOnOneLine) {
    try {
        SqlResultsStore store(ParseDatabaseAddress("postgresql://lab@127.0.0.1:1/results"));
        FAIL() << "a database was opened where no server listens";
    } catch (const StoreError& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with("the results database 'postgresql://lab@127.0.0.1:1/results' cannot be opened: "))
            << text;
        EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos) << text;
    }
}

TEST(DatabaseAddress, ReadsAPostgresqlAddressAndRefusesAPassword) {
    const DatabaseAddress a = ParseDatabaseAddress("postgresql://lab@db.example:6543/results");
    EXPECT_TRUE(a.postgresql);
    EXPECT_EQ(a.user, "lab");
    EXPECT_EQ(a.host, "db.example");
    EXPECT_EQ(a.port, 6543);
    EXPECT_EQ(a.database, "results");
    EXPECT_EQ(ParseDatabaseAddress("postgresql://lab@db/results").port, 5432);
    EXPECT_FALSE(ParseDatabaseAddress("/data/results.sqlite").postgresql);
    try {
        ParseDatabaseAddress("postgresql://lab:secret@db/results");
        FAIL() << "a password on the command line was taken";
    } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << "the refusal shows the password";
        EXPECT_NE(std::string(e.what()).find(".pgpass"), std::string::npos);
    }
    EXPECT_THROW(ParseDatabaseAddress("postgresql://db/results"), StoreError);
}

}  // namespace
