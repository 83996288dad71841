#pragma once
// The results store in an SQL database through Qt SQL: an SQLite file (the
// default, results.sqlite in the data root) or a lab's shared PostgreSQL
// server. The schema carries its version and is brought up to date in place
// when a store opens it; a database of a newer version is refused.
#include <memory>
#include <optional>
#include <string>

#include "campaign/ResultsStore.h"

class QSqlDatabase;
class QSqlQuery;

namespace TavroCampaign {

// Where the results go: "postgresql://USER@HOST:PORT/NAME" (PORT may be left
// out: 5432), or else the path of an SQLite file.
struct DatabaseAddress {
    bool postgresql = false;
    std::string sqliteFile;
    std::string user, host, database;
    int port = 5432;
    std::string Display() const;  // for messages: never a password, since none is taken
};

// Throws StoreError for an address that cannot be read, or one that carries a
// password (it comes from the user's .pgpass, never the command line).
DatabaseAddress ParseDatabaseAddress(const std::string& text);

inline constexpr int kResultsSchemaVersion = 2;

class SqlResultsStore : public ResultsStore {
public:
    // Opens (an SQLite file is made, readable by its owner only) and upgrades
    // the schema to upToVersion. Throws StoreError naming the database.
    explicit SqlResultsStore(const DatabaseAddress& address, int upToVersion = kResultsSchemaVersion);
    ~SqlResultsStore() override;
    SqlResultsStore(const SqlResultsStore&) = delete;
    SqlResultsStore& operator=(const SqlResultsStore&) = delete;

    int64_t BeginRun(const RunRecord& run) override;
    void RecordCase(const CaseRecord& c) override;
    void EndRun(int64_t runId, const std::string& ended) override;
    std::vector<RunRecord> Runs() override;
    std::optional<RunRecord> Run(int64_t runId) override;
    std::vector<CaseRecord> Cases(int64_t runId) override;
    std::vector<CaseRecord> CaseSummaries(int64_t runId) override;

    int SchemaVersion();

private:
    void Open();
    std::vector<CaseRecord> ReadCases(int64_t runId, bool whole);
    void Upgrade(int upToVersion);
    void Begin();
    void Commit();
    void Rollback();
    QSqlQuery Prepare(const char* sql);
    [[noreturn]] void Fail(const std::string& what, const QSqlQuery& query) const;

    DatabaseAddress m_Address;
    std::string m_Connection;
};

}  // namespace TavroCampaign

namespace Tavro {
class Settings;
}

namespace TavroCampaign {

// The database in force: the --db value when given, else the setting
// ResultsDatabase, else results.sqlite in the data root.
DatabaseAddress ResultsDatabaseAddress(const std::optional<std::string>& option, const Tavro::Settings& settings);

// The store for reading results back (list, show, report). An SQLite file
// that is not there is refused with its name instead of made: a mistyped --db
// would otherwise leave an empty database behind and list no runs, as if none
// had been kept. Throws StoreError.
std::unique_ptr<SqlResultsStore> OpenKeptResults(const DatabaseAddress& address);

}  // namespace TavroCampaign
