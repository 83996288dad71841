#include "campaign/SqlResultsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include "core/DataRoot.h"
#include "core/Settings.h"

namespace TavroCampaign {

namespace {

// Strings are bytes (the tool's 8-bit code page): Latin-1 maps each byte to
// one character and back, where UTF-8 would mangle a byte over 7F.
QString Q(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QVariant& value) { return value.toString().toLatin1().toStdString(); }

// The schema, one step per version: a database at version n runs the steps
// after n. The two databases differ only in how the run's id is counted.
const char* kRunsColumns =
    " title TEXT NOT NULL, plan_file TEXT NOT NULL, plan_sha256 TEXT NOT NULL, tool_version TEXT NOT NULL,"
    " card_version TEXT NOT NULL, readers TEXT NOT NULL, station TEXT NOT NULL, started TEXT NOT NULL, ended TEXT,"
    " plan_cases INTEGER NOT NULL)";

// 1: runs and their cases.
const char* kCasesTable =
    "CREATE TABLE cases (run_id BIGINT NOT NULL REFERENCES runs(id), position INTEGER NOT NULL,"
    " case_id TEXT NOT NULL, name TEXT NOT NULL, expect TEXT NOT NULL, script TEXT NOT NULL,"
    " script_sha256 TEXT NOT NULL, reader TEXT NOT NULL, atr TEXT NOT NULL, status INTEGER NOT NULL,"
    " error_text TEXT NOT NULL, outcome TEXT NOT NULL, verdict TEXT NOT NULL, reason TEXT NOT NULL,"
    " analysis TEXT NOT NULL, log TEXT NOT NULL, log_enciphered INTEGER NOT NULL, test_plan TEXT NOT NULL,"
    " started TEXT NOT NULL, ended TEXT NOT NULL, seconds DOUBLE PRECISION NOT NULL,"
    " PRIMARY KEY (run_id, case_id))";

// 2: the host messages paired with each case.
const char* kHostColumns[] = {"ALTER TABLE cases ADD COLUMN host_request TEXT NOT NULL DEFAULT ''",
                              "ALTER TABLE cases ADD COLUMN host_response TEXT NOT NULL DEFAULT ''",
                              "ALTER TABLE cases ADD COLUMN host_note TEXT NOT NULL DEFAULT ''"};

std::vector<std::string> StepStatements(int version, bool postgresql) {
    std::vector<std::string> out;
    if (version == 1) {
        out.push_back(std::string("CREATE TABLE runs (id ") +
                      (postgresql ? "BIGSERIAL PRIMARY KEY," : "INTEGER PRIMARY KEY AUTOINCREMENT,") + kRunsColumns);
        out.emplace_back(kCasesTable);
        out.emplace_back("CREATE TABLE schema_version (version INTEGER NOT NULL)");
        out.emplace_back("INSERT INTO schema_version (version) VALUES (0)");
    } else if (version == 2) {
        for (const char* s : kHostColumns) out.emplace_back(s);
    }
    out.push_back("UPDATE schema_version SET version = " + std::to_string(version));
    return out;
}

std::atomic<int> g_ConnectionCount{0};

// A driver's error text on one line: PostgreSQL's own messages run over
// several, with a tabbed hint below, and a refusal is one line.
std::string OneLine(const QString& text) { return text.simplified().toStdString(); }

// An SQLite file holds whole logs, which may show a deciphered PIN block: it
// is made readable by its owner only before SQLite opens it.
void MakePrivateFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("the results database '" + path + "' cannot be made: " + std::strerror(errno));
    ::close(fd);
}

RunRecord RunFrom(const QSqlQuery& q) {
    RunRecord r;
    r.id = q.value(0).toLongLong();
    r.title = S(q.value(1));
    r.planFile = S(q.value(2));
    r.planSha256 = S(q.value(3));
    r.toolVersion = S(q.value(4));
    r.cardVersion = S(q.value(5));
    r.readers = S(q.value(6));
    r.station = S(q.value(7));
    r.started = S(q.value(8));
    r.ended = q.value(9).isNull() ? "" : S(q.value(9));
    r.planCases = q.value(10).toInt();
    return r;
}

constexpr const char* kRunColumns =
    "id, title, plan_file, plan_sha256, tool_version, card_version, readers, station, started, ended, plan_cases";

}  // namespace

std::string DatabaseAddress::Display() const {
    if (!postgresql) return sqliteFile;
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

DatabaseAddress ParseDatabaseAddress(const std::string& text) {
    DatabaseAddress address;
    if (text.empty()) throw StoreError("the results database address is empty");
    if (text.rfind("postgresql://", 0) != 0 && text.rfind("postgres://", 0) != 0) {
        address.sqliteFile = text;
        return address;
    }
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) throw StoreError("the database address '" + text + "' cannot be read");
    if (!url.password().isEmpty())
        throw StoreError(
            "the database address carries a password: give it in ~/.pgpass instead, never on the command line");
    address.postgresql = true;
    address.user = url.userName().toStdString();
    address.host = url.host(QUrl::FullyDecoded).toStdString();
    address.port = url.port(5432);
    address.database = url.path().mid(1).toStdString();
    if (address.user.empty() || address.host.empty() || address.database.empty())
        throw StoreError("the database address '" + text + "' needs postgresql://USER@HOST:PORT/NAME");
    return address;
}

SqlResultsStore::SqlResultsStore(const DatabaseAddress& address, int upToVersion)
    : m_Address(address), m_Connection("tavro-results-" + std::to_string(++g_ConnectionCount)) {
    Open();
    Upgrade(upToVersion);
}

SqlResultsStore::~SqlResultsStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_Connection), false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(m_Connection));
}

void SqlResultsStore::Open() {
    const char* driver = m_Address.postgresql ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw StoreError(std::string("the Qt SQL driver ") + driver + " is not installed (Debian: " +
                         (m_Address.postgresql ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")");
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, QString::fromStdString(m_Connection));
    if (m_Address.postgresql) {
        db.setHostName(QString::fromStdString(m_Address.host));
        db.setPort(m_Address.port);
        db.setUserName(QString::fromStdString(m_Address.user));
        db.setDatabaseName(QString::fromStdString(m_Address.database));
        db.setConnectOptions("connect_timeout=10");
    } else {
        MakePrivateFile(m_Address.sqliteFile);
        db.setDatabaseName(QString::fromStdString(m_Address.sqliteFile));
        // Several campaigns may share one file; a writer waits for another's transaction.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
    }
    if (!db.open())
        throw StoreError("the results database '" + m_Address.Display() +
                         "' cannot be opened: " + OneLine(db.lastError().text()));
}

QSqlQuery SqlResultsStore::Prepare(const char* sql) {
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_Connection)));
    if (!q.prepare(QString::fromLatin1(sql))) Fail("cannot prepare a statement", q);
    return q;
}

void SqlResultsStore::Fail(const std::string& what, const QSqlQuery& query) const {
    throw StoreError("results database '" + m_Address.Display() + "': " + what + ": " +
                     OneLine(query.lastError().text()));
}

void SqlResultsStore::Begin() {
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_Connection)));
    // IMMEDIATE takes SQLite's write lock at once, so that two writers never
    // both read and then one fails to upgrade its lock.
    if (!q.exec(m_Address.postgresql ? "BEGIN" : "BEGIN IMMEDIATE")) Fail("cannot begin a transaction", q);
}

void SqlResultsStore::Commit() {
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_Connection)));
    if (!q.exec("COMMIT")) Fail("cannot commit", q);
}

void SqlResultsStore::Rollback() {
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_Connection)));
    q.exec("ROLLBACK");
}

int SqlResultsStore::SchemaVersion() {
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_Connection));
    if (!db.tables().contains("schema_version")) return 0;
    QSqlQuery q(db);
    if (!q.exec("SELECT version FROM schema_version") || !q.next()) Fail("cannot read the schema version", q);
    return q.value(0).toInt();
}

void SqlResultsStore::Upgrade(int upToVersion) {
    Begin();
    try {
        QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_Connection)));
        // Stations of a lab that start at once upgrade one after another.
        if (m_Address.postgresql && !q.exec("SELECT pg_advisory_xact_lock(7277180619)"))
            Fail("cannot lock the schema", q);
        const int version = SchemaVersion();
        if (version > kResultsSchemaVersion)
            throw StoreError("the results database '" + m_Address.Display() + "' has schema version " +
                             std::to_string(version) + ", newer than this tavro's " +
                             std::to_string(kResultsSchemaVersion) + ": use a newer tavro");
        for (int step = version + 1; step <= upToVersion; ++step)
            for (const std::string& sql : StepStatements(step, m_Address.postgresql))
                if (!q.exec(Q(sql))) Fail("cannot upgrade the schema to version " + std::to_string(step), q);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

int64_t SqlResultsStore::BeginRun(const RunRecord& run) {
    QSqlQuery q = Prepare(
        "INSERT INTO runs (title, plan_file, plan_sha256, tool_version, card_version, readers, station, started,"
        " plan_cases) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    for (const std::string* v : {&run.title, &run.planFile, &run.planSha256, &run.toolVersion, &run.cardVersion,
                                 &run.readers, &run.station, &run.started})
        q.addBindValue(Q(*v));
    q.addBindValue(run.planCases);
    if (!q.exec() || !q.next()) Fail("cannot record the run", q);
    return q.value(0).toLongLong();
}

void SqlResultsStore::RecordCase(const CaseRecord& c) {
    Begin();
    try {
        QSqlQuery q = Prepare(
            "INSERT INTO cases (run_id, position, case_id, name, expect, script, script_sha256, reader, atr, status,"
            " error_text, outcome, verdict, reason, analysis, log, log_enciphered, test_plan, started, ended, seconds,"
            " host_request, host_response, host_note)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.addBindValue(static_cast<qlonglong>(c.runId));
        q.addBindValue(c.position);
        for (const std::string* v : {&c.caseId, &c.name, &c.expect, &c.script, &c.scriptSha256, &c.reader, &c.atr})
            q.addBindValue(Q(*v));
        q.addBindValue(c.status);
        for (const std::string* v : {&c.errorText, &c.outcome, &c.verdict, &c.reason, &c.analysis, &c.log})
            q.addBindValue(Q(*v));
        q.addBindValue(c.logEnciphered ? 1 : 0);
        for (const std::string* v : {&c.testPlanRtf, &c.started, &c.ended}) q.addBindValue(Q(*v));
        q.addBindValue(c.seconds);
        for (const std::string* v : {&c.hostRequest, &c.hostResponse, &c.hostNote}) q.addBindValue(Q(*v));
        if (!q.exec()) {
            // PostgreSQL takes no further statement in a failed transaction.
            Rollback();
            QSqlQuery again = Prepare("SELECT COUNT(*) FROM cases WHERE run_id = ? AND case_id = ?");
            again.addBindValue(static_cast<qlonglong>(c.runId));
            again.addBindValue(Q(c.caseId));
            if (again.exec() && again.next() && again.value(0).toInt() > 0)
                throw StoreError("case " + c.caseId + " already has a result in run " + std::to_string(c.runId));
            Fail("cannot record case " + c.caseId, q);
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void SqlResultsStore::EndRun(int64_t runId, const std::string& ended) {
    QSqlQuery q = Prepare("UPDATE runs SET ended = ? WHERE id = ?");
    q.addBindValue(Q(ended));
    q.addBindValue(static_cast<qlonglong>(runId));
    if (!q.exec()) Fail("cannot record the end of run " + std::to_string(runId), q);
}

std::vector<RunRecord> SqlResultsStore::Runs() {
    QSqlQuery q = Prepare((std::string("SELECT ") + kRunColumns + " FROM runs ORDER BY id").c_str());
    if (!q.exec()) Fail("cannot list the runs", q);
    std::vector<RunRecord> runs;
    while (q.next()) runs.push_back(RunFrom(q));
    return runs;
}

std::optional<RunRecord> SqlResultsStore::Run(int64_t runId) {
    QSqlQuery q = Prepare((std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = ?").c_str());
    q.addBindValue(static_cast<qlonglong>(runId));
    if (!q.exec()) Fail("cannot read run " + std::to_string(runId), q);
    if (!q.next()) return std::nullopt;
    return RunFrom(q);
}

std::vector<CaseRecord> SqlResultsStore::Cases(int64_t runId) { return ReadCases(runId, true); }

std::vector<CaseRecord> SqlResultsStore::CaseSummaries(int64_t runId) { return ReadCases(runId, false); }

std::vector<CaseRecord> SqlResultsStore::ReadCases(int64_t runId, bool whole) {
    QSqlQuery q = Prepare(whole ? "SELECT run_id, position, case_id, name, expect, script, script_sha256, reader, atr,"
                                  " status, error_text, outcome, verdict, reason, analysis, log, log_enciphered,"
                                  " test_plan, started, ended, seconds, host_request, host_response, host_note"
                                  " FROM cases WHERE run_id = ? ORDER BY position"
                                : "SELECT run_id, position, case_id, name, expect, script, script_sha256, reader, atr,"
                                  " status, error_text, outcome, verdict, reason, analysis, '', log_enciphered,"
                                  " '', started, ended, seconds, '', '', host_note"
                                  " FROM cases WHERE run_id = ? ORDER BY position");
    q.addBindValue(static_cast<qlonglong>(runId));
    if (!q.exec()) Fail("cannot read the cases of run " + std::to_string(runId), q);
    std::vector<CaseRecord> cases;
    while (q.next()) {
        CaseRecord c;
        c.runId = q.value(0).toLongLong();
        c.position = q.value(1).toInt();
        std::string* texts[] = {&c.caseId, &c.name, &c.expect, &c.script, &c.scriptSha256, &c.reader, &c.atr};
        for (int i = 0; i < 7; ++i) *texts[i] = S(q.value(2 + i));
        c.status = q.value(9).toInt();
        std::string* more[] = {&c.errorText, &c.outcome, &c.verdict, &c.reason, &c.analysis, &c.log};
        for (int i = 0; i < 6; ++i) *more[i] = S(q.value(10 + i));
        c.logEnciphered = q.value(16).toInt() != 0;
        c.testPlanRtf = S(q.value(17));
        c.started = S(q.value(18));
        c.ended = S(q.value(19));
        c.seconds = q.value(20).toDouble();
        c.hostRequest = S(q.value(21));
        c.hostResponse = S(q.value(22));
        c.hostNote = S(q.value(23));
        cases.push_back(std::move(c));
    }
    return cases;
}

RunRecord FindRun(ResultsStore& store, const std::string& name) {
    if (name == "last") {
        std::vector<RunRecord> runs = store.Runs();
        if (runs.empty()) throw StoreError("there is no run in the results database yet");
        return runs.back();
    }
    if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != std::string::npos)
        throw StoreError("'" + name + "' is not a run: give its id as tavro campaign list shows it, or last");
    std::optional<RunRecord> run = store.Run(std::stoll(name));
    if (!run) throw StoreError("there is no run " + name + " in the results database");
    return *run;
}

}  // namespace TavroCampaign

namespace TavroCampaign {

DatabaseAddress ResultsDatabaseAddress(const std::optional<std::string>& option, const Tavro::Settings& settings) {
    if (option) return ParseDatabaseAddress(*option);
    if (auto setting = settings.Get("ResultsDatabase"); setting && !setting->empty())
        return ParseDatabaseAddress(*setting);
    DatabaseAddress address;
    address.sqliteFile = (Tavro::DataRoot(settings) / "results.sqlite").string();
    return address;
}

std::unique_ptr<SqlResultsStore> OpenKeptResults(const DatabaseAddress& address) {
    std::error_code ec;
    if (!address.postgresql && !std::filesystem::exists(address.sqliteFile, ec))
        throw StoreError("there is no results database '" + address.sqliteFile +
                         "': tavro campaign run makes it with the first run");
    return std::make_unique<SqlResultsStore>(address);
}

}  // namespace TavroCampaign
