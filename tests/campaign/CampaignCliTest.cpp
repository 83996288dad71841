// tavro campaign as a test lab runs it: the sample plan on the virtual
// readers, the results database read back, a run killed and resumed, the
// HTML report in headless Chromium, the JUnit report against a schema, and
// two stations writing into one PostgreSQL server at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "PrivatePostgres.h"
#include "support/FileText.h"

namespace fs = std::filesystem;

namespace {

using TavroTest::FileText;

const fs::path kSource = TAVRO_SOURCE_DIR;
const fs::path kSamplePlan = kSource / "samples" / "plans" / "contact-acceptance.toml";

struct CommandRun {
    int status;
    std::string out, err;
};

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// One station: a data root and settings of its own. The virtual card's
// operator keeps the given pace (milliseconds from download to pick-up and
// from the transaction to the card's return).
class Station {
public:
    Station(const fs::path& dir, int pace) : m_Dir(dir) {
        fs::create_directories(dir / "config" / "Norvane Limited.");
        std::ofstream(dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf")
            << "[General]\nVirtualCardPickUp=" << pace << "\nVirtualCardAway=" << pace << "\n";
        // tavro refuses a settings file that other users can read.
        fs::permissions(dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf",
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    std::string Environment() const {
        return "KESTRIX50_HOME=" + Quoted((m_Dir / "data").string()) +
               " XDG_CONFIG_HOME=" + Quoted((m_Dir / "config").string()) +
               " TAVRO_READER_BACKEND=virtual TAVRO_SCRIPT_KEY= TAVRO_LOG_KEY= ";
    }
    // timeout ends a run that hangs well before the test runner's limit; a
    // run in the background is tavro itself, so that a kill reaches it.
    // input: the operator's keys as lines on a pipe; none: no keys at all.
    std::string Command(const std::string& arguments, const std::string& name, bool background = false,
                        const std::string& input = "") const {
        const std::string keys = input.empty() ? " </dev/null" : "";
        return (input.empty() ? "" : "printf " + Quoted(input) + " | ") + Environment() + "exec " +
               (background ? "" : "timeout -k 5 100 ") + Quoted(TAVRO_PROGRAM) + " " + arguments + keys + " >" +
               Quoted((m_Dir / (name + ".out")).string()) + " 2>" + Quoted((m_Dir / (name + ".err")).string());
    }
    CommandRun Tavro(const std::string& arguments, const fs::path& folder = {}, const std::string& input = "") const {
        const std::string in = folder.empty() ? "" : "cd " + Quoted(folder.string()) + " && ";
        const int raw = std::system((in + Command(arguments, "last", false, input)).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(m_Dir / "last.out"), FileText(m_Dir / "last.err")};
    }
    // Started in the background; Wait gives what it did.
    pid_t Start(const std::string& arguments, const std::string& name) const {
        const std::string command = Command(arguments, name, true);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    CommandRun Wait(pid_t pid, const std::string& name) const {
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(m_Dir / (name + ".out")),
                FileText(m_Dir / (name + ".err"))};
    }
    std::string ErrOf(const std::string& name) const { return FileText(m_Dir / (name + ".err")); }
    const fs::path& Dir() const { return m_Dir; }

private:
    fs::path m_Dir;
};

QJsonObject ShowJson(const Station& station, const std::string& db) {
    const CommandRun show = station.Tavro("campaign show last --json" + db);
    EXPECT_EQ(show.status, 0) << show.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(show.out)).object();
}

// Every case of the plan once, each with the verdict pass.
void ExpectEveryCaseOnceAndPassing(const QJsonObject& run) {
    const QJsonArray results = run["results"].toArray();
    std::set<std::string> ids;
    for (const auto& value : results) {
        const QJsonObject c = value.toObject();
        ids.insert(c["id"].toString().toStdString());
        EXPECT_EQ(c["verdict"].toString(), "pass")
            << c["id"].toString().toStdString() << ": " << c["reason"].toString().toStdString();
        EXPECT_EQ(c["scriptSha256"].toString().size(), 64);
        EXPECT_FALSE(c["atr"].toString().isEmpty());
        EXPECT_TRUE(c["analysis"].toString().contains("TVR Analysis : ")) << c["analysis"].toString().toStdString();
    }
    EXPECT_EQ(results.size(), 4);
    EXPECT_EQ(ids, (std::set<std::string>{"2CM.001.00", "2CM.002.00", "2CM.003.00", "2CM.004.00"}));
    EXPECT_FALSE(run["ended"].isNull()) << "a complete run keeps no end time";
}

// Waits until the station's background run has reported n finished cases.
bool WaitForFinishedCases(const Station& station, const std::string& name, int n) {
    for (int i = 0; i < 900; ++i) {
        const std::string err = station.ErrOf(name);
        int finished = 0;
        for (std::size_t at = err.find(" ... pass"); at != std::string::npos; at = err.find(" ... pass", at + 1))
            ++finished;
        if (finished >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class Campaign : public testing::Test {
protected:
    fs::path Dir(const std::string& leaf) const { return fs::path(testing::TempDir()) / leaf; }

    // Runs the sample plan, kills the run after two cases, resumes it.
    void KillAndResume(const Station& station, const std::string& db) {
        const pid_t run = station.Start("campaign run " + Quoted(kSamplePlan.string()) + db, "killed");
        ASSERT_TRUE(WaitForFinishedCases(station, "killed", 2)) << station.ErrOf("killed");
        ::kill(run, SIGKILL);
        const CommandRun killed = station.Wait(run, "killed");
        EXPECT_NE(killed.status, 0);
        const QJsonObject cut = ShowJson(station, db);
        EXPECT_TRUE(cut["ended"].isNull());
        EXPECT_GE(cut["results"].toArray().size(), 2);

        const CommandRun resumed = station.Tavro("campaign run --resume last " + Quoted(kSamplePlan.string()) + db);
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(resumed.err.find("2CM.001.00"), std::string::npos) << "a case with a verdict ran again";
        ExpectEveryCaseOnceAndPassing(ShowJson(station, db));
    }
};

TEST_F(Campaign, RunsTheSamplePlanAndKeepsEveryCaseInTheDatabase) {
    const Station station(Dir("sample"), 0);
    const CommandRun run = station.Tavro("campaign run " + Quoted(kSamplePlan.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("case 1 of 4: 2CM.001.00 Online approval ... pass\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("case 4 of 4: 2CM.004.00 Both response formats ... pass\n"), std::string::npos);
    EXPECT_NE(run.out.find("4 cases: 4 pass, 0 fail, 0 error, 0 stopped, 0 not run"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(station.Dir() / "data" / "results.sqlite"));
    const QJsonObject shown = ShowJson(station, "");
    ExpectEveryCaseOnceAndPassing(shown);
    // The simulated terminal's host logged the online case, and the case found it.
    const QJsonObject online = shown["results"].toArray()[0].toObject();
    EXPECT_TRUE(online["hostNote"].toString().startsWith("by the cryptogram "))
        << online["hostNote"].toString().toStdString();
    EXPECT_TRUE(online["hostRequest"].toString().startsWith("0100 Authorisation Request\n"));
    EXPECT_TRUE(online["hostResponse"].toString().startsWith("0110 Authorisation Request Response\n"));
    EXPECT_EQ(shown["cardVersion"].toString().size(), 5);

    // Four readers, a card each in the data root, into the same database.
    const CommandRun four = station.Tavro("campaign run --jobs 4 " + Quoted(kSamplePlan.string()));
    EXPECT_EQ(four.status, 0) << four.err;
    for (int k = 1; k < 4; ++k)
        EXPECT_TRUE(fs::exists(station.Dir() / "data" / ("SimulatorCard." + std::to_string(k) + ".state")));
    const QJsonObject second = ShowJson(station, "");
    ExpectEveryCaseOnceAndPassing(second);
    std::set<std::string> readers;
    for (const auto& c : second["results"].toArray()) readers.insert(c.toObject()["reader"].toString().toStdString());
    EXPECT_EQ(readers.size(), 4u) << "the cases did not run on four readers";

    const CommandRun list = station.Tavro("campaign list --json");
    EXPECT_EQ(list.status, 0) << list.err;
    const QJsonArray runs = QJsonDocument::fromJson(QByteArray::fromStdString(list.out)).array();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].toObject()["verdicts"].toObject()["pass"].toInt(), 4);
}

TEST_F(Campaign, RefusesABadPlanBeforeAnyCardWork) {
    const Station station(Dir("bad"), 0);
    fs::create_directories(station.Dir() / "plan");
    std::ofstream(station.Dir() / "plan" / "plan.toml")
        << "title = \"t\"\n[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"missing.txt\"\n";
    const CommandRun run = station.Tavro("campaign run " + Quoted((station.Dir() / "plan" / "plan.toml").string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plan.toml:5: the script \"missing.txt\" not found"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(station.Dir() / "data" / "SimulatorCard.state")) << "the card was touched";
    EXPECT_FALSE(fs::exists(station.Dir() / "data" / "results.sqlite")) << "a run was recorded";

    const CommandRun unknownCase = station.Tavro("campaign run --case 2CM.999 " + Quoted(kSamplePlan.string()));
    EXPECT_EQ(unknownCase.status, 1);
    EXPECT_NE(unknownCase.err.find("--case 2CM.999: the plan has no case of this id"), std::string::npos);
    EXPECT_EQ(station.Tavro("campaign show last").status, 1);
    EXPECT_EQ(station.Tavro("campaign report last").status, 2);
}

// list, show and report read results: a database that is not there is named,
// and none is made, nor its folder.
TEST_F(Campaign, ReadingBackMakesNoDatabase) {
    const Station station(Dir("no-database"), 0);
    const fs::path missing = station.Dir() / "typo" / "results.sqlite";
    for (const std::string command : {"campaign list", "campaign show last", "campaign report last --junit r.xml"}) {
        const CommandRun read = station.Tavro(command + " --db " + Quoted(missing.string()), station.Dir());
        EXPECT_EQ(read.status, 1) << command;
        EXPECT_NE(read.err.find("there is no results database '" + missing.string() + "'"), std::string::npos)
            << command << ": " << read.err;
        EXPECT_TRUE(read.out.empty()) << command << ": " << read.out;
    }
    EXPECT_FALSE(fs::exists(missing.parent_path())) << "a folder was made for a database that is not there";
    EXPECT_EQ(station.Tavro("campaign list").status, 1);
    EXPECT_FALSE(fs::exists(station.Dir() / "data" / "results.sqlite")) << "list made an empty database";
}

TEST_F(Campaign, AKilledRunResumedOnSqliteHoldsEveryCaseOnce) { KillAndResume(Station(Dir("killed-sqlite"), 700), ""); }

TEST_F(Campaign, RunsChosenCasesAndJudgesAgainstExpect) {
    const Station station(Dir("judged"), 0);
    const fs::path plan = station.Dir() / "judged.toml";
    // The sample's TVR template asks for bit 8 of byte 4 set, which the
    // terminal sets; asking for it clear makes the TVR analysis fail.
    std::string script = FileText(kSource / "samples" / "scripts" / "sample1-pse-dda-online.txt");
    const std::string from = "BIT 4/8=1;", to = "BIT 4/8=0;";
    ASSERT_NE(script.find(from), std::string::npos);
    script.replace(script.find(from), from.size(), to);
    std::ofstream(station.Dir() / "tvr-fails.txt", std::ios::binary) << script;
    std::ofstream(station.Dir() / "plan.rtf") << "{\\rtf1\\ansi Check <b>escaping</b> & the TVR\\par}";
    std::ofstream(plan) << "title = \"Judged <here>\"\n"
                           "[[case]]\nid = \"F.1\"\nname = \"Fails its TVR\"\nscript = \"tvr-fails.txt\"\n"
                           "test_plan = \"plan.rtf\"\n"
                           "[[case]]\nid = \"F.2\"\nname = \"Expected to fail\"\nscript = \"tvr-fails.txt\"\n"
                           "expect = \"fail\"\n"
                           "[[case]]\nid = \"F.3\"\nname = \"Left out\"\nscript = \"tvr-fails.txt\"\n";
    // Run from a folder far from the plan's: the card still gets each script
    // by the short name the plan gives it.
    fs::path far = station.Dir();
    for (int depth = 0; depth < 24; ++depth) far /= "d";  // 72 characters of "../" back to the plan
    fs::create_directories(far);
    const CommandRun run = station.Tavro("campaign run --case F.1 --case F.2 " + Quoted(plan.string()), far);
    EXPECT_EQ(run.status, 1) << "a failing case gave exit status 0";
    EXPECT_NE(run.err.find("case 1 of 2: F.1 Fails its TVR ... fail: TVR Analysis : FAIL"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("case 2 of 2: F.2 Expected to fail ... pass"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("3 cases: 1 pass, 1 fail, 0 error, 0 stopped, 1 not run"), std::string::npos) << run.out;
    EXPECT_TRUE(ShowJson(station, "")["results"].toArray()[0].toObject()["log"].toString().contains(
        "Terminal Test Script Name is tvr-fails.txt"));

    const fs::path html = station.Dir() / "report.html", junit = station.Dir() / "report.xml";
    // What a report killed while it was written left behind (its writer's pid
    // is past pid_max, so no process has it): the next report clears it.
    std::string pidMax = FileText("/proc/sys/kernel/pid_max");
    pidMax.erase(pidMax.find_first_not_of("0123456789"));
    const fs::path leftOver = html.string() + ".tmp-" + pidMax + "-1";
    std::ofstream(leftOver) << "<html>half a report";
    const CommandRun report =
        station.Tavro("campaign report last --html " + Quoted(html.string()) + " --junit " + Quoted(junit.string()));
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_FALSE(fs::exists(leftOver)) << "a killed report's temporary file stays beside it";
    EXPECT_EQ(fs::status(html).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // What a browser makes of the page.
    const std::string dom = station.Dir() / "dom.html";
    const std::string chromium =
        "timeout -k 5 60 chromium --headless --no-sandbox --disable-gpu --no-first-run "
        "--dump-dom " +
        Quoted("file://" + html.string()) + " >" + Quoted(dom) + " 2>/dev/null";
    ASSERT_EQ(std::system(chromium.c_str()), 0) << "chromium could not render the report";
    const std::string shown = FileText(dom);
    EXPECT_NE(shown.find("<title>Judged &lt;here&gt;</title>"), std::string::npos);
    EXPECT_NE(shown.find("<tr class=\"fail\"><td><a href=\"#case-1\">F.1</a>"), std::string::npos)
        << shown.substr(0, 3000);
    EXPECT_NE(shown.find("<mark class=\"failure\">TVR Analysis : FAIL</mark>"), std::string::npos);
    EXPECT_NE(shown.find("Check &lt;b&gt;escaping&lt;/b&gt; &amp; the TVR"), std::string::npos);
    EXPECT_EQ(shown.find("<b>escaping"), std::string::npos) << "text of the plan became markup";
    EXPECT_NE(shown.find("3 cases:"), std::string::npos);
    EXPECT_NE(shown.find("1 not run"), std::string::npos);
    // Self-contained: nothing is fetched from elsewhere.
    for (const char* outside : {"<link", "<script", "src=", "@import", "url("})
        EXPECT_EQ(shown.find(outside), std::string::npos) << outside;
    EXPECT_NE(shown.find("@media print"), std::string::npos);

    const std::string xsd = (kSource / "tests" / "campaign" / "junit.xsd").string();
    const std::string validate = "xmllint --noout --schema " + Quoted(xsd) + " " + Quoted(junit.string()) + " 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << "the JUnit report does not validate";
    const std::string xml = FileText(junit);
    EXPECT_NE(xml.find("tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\""), std::string::npos)
        << xml.substr(0, 600);
    EXPECT_NE(xml.find("<failure message=\"TVR Analysis : FAIL\""), std::string::npos);
    // The exit status is that of the cases asked for: the one left out does not count.
    // One case takes one reader, whatever --jobs allows.
    const CommandRun passing = station.Tavro("campaign run --jobs 3 --case F.2 " + Quoted(plan.string()));
    EXPECT_EQ(passing.status, 0) << passing.err;
    EXPECT_EQ(ShowJson(station, "")["readers"].toString(), "Kestrix Virtual Reader 0");
    EXPECT_FALSE(fs::exists(station.Dir() / "data" / "SimulatorCard.1.state")) << "an idle reader got a card";
}

TEST_F(Campaign, StopEndsTheRunAndTheLogKeyKeepsEveryLogEnciphered) {
    const Station station(Dir("stopped"), 0);
    const fs::path key = station.Dir() / "log.key";
    std::ofstream(key) << "0123456789ABCDEF\n";
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    const std::string plan = " " + Quoted(kSamplePlan.string());
    const std::string withKey = " --log-key-file " + Quoted(key.string());

    // The operator presses STOP in the first case's window.
    const CommandRun stopped = station.Tavro("campaign run" + withKey + plan, {}, "s\n");
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("case 1 of 4: 2CM.001.00 Online approval ... stopped"), std::string::npos)
        << stopped.err;
    EXPECT_EQ(stopped.err.find("case 2 of 4"), std::string::npos) << "a case started after STOP";
    EXPECT_NE(stopped.out.find("4 cases: 0 pass, 0 fail, 0 error, 1 stopped, 3 not run"), std::string::npos);

    // Only the plan the run was made from can go on with it.
    fs::copy(kSamplePlan.parent_path(), station.Dir() / "plans");
    fs::create_directory_symlink(kSource / "samples" / "scripts", station.Dir() / "scripts");
    const fs::path changed = station.Dir() / "plans" / "changed.toml";
    std::ofstream(changed) << FileText(kSamplePlan) << "# edited\n";
    const CommandRun other = station.Tavro("campaign run --resume last " + Quoted(changed.string()));
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("was made from another plan"), std::string::npos) << other.err;

    // A stopped case has its verdict: the resumed run takes the three others.
    const CommandRun resumed = station.Tavro("campaign run --resume last" + withKey + plan);
    EXPECT_EQ(resumed.status, 1) << "a run with a stopped case gave exit status 0";
    EXPECT_NE(resumed.out.find("4 cases: 3 pass, 0 fail, 0 error, 1 stopped, 0 not run"), std::string::npos)
        << resumed.out << resumed.err;
    const QJsonArray results = ShowJson(station, "")["results"].toArray();
    ASSERT_EQ(results.size(), 4);
    const QJsonObject passed = results[1].toObject();
    EXPECT_EQ(passed["verdict"].toString(), "pass");
    EXPECT_TRUE(passed["logEnciphered"].toBool());
    EXPECT_FALSE(passed["log"].toString().contains("TVR Analysis"));
    EXPECT_TRUE(passed["analysis"].toString().contains("TVR Analysis : "));

    const fs::path plain = station.Dir() / "plain.html", hidden = station.Dir() / "hidden.html";
    ASSERT_EQ(station.Tavro("campaign report last" + withKey + " --html " + Quoted(plain.string())).status, 0);
    ASSERT_EQ(station.Tavro("campaign report last --html " + Quoted(hidden.string())).status, 0);
    EXPECT_NE(FileText(plain).find("Terminal Test Script Name is"), std::string::npos);
    EXPECT_EQ(FileText(hidden).find("Terminal Test Script Name is"), std::string::npos);
    EXPECT_NE(FileText(hidden).find("(kept enciphered under the log key"), std::string::npos);
}

class CampaignOnPostgres : public Campaign {
protected:
    void SetUp() override {
        if (TavroTest::PrivatePostgres::BinDir().empty()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
        server = std::make_unique<TavroTest::PrivatePostgres>();
        server->CreateDatabase("lab");
        db = " --db " + Quoted(server->Address("lab"));
    }
    std::unique_ptr<TavroTest::PrivatePostgres> server;
    std::string db;
};

TEST_F(CampaignOnPostgres, TwoStationsWriteAtOnceAndAThirdListsAndReports) {
    const Station first(Dir("station-1"), 0), second(Dir("station-2"), 0), office(Dir("office"), 0);
    const pid_t a = first.Start("campaign run " + Quoted(kSamplePlan.string()) + db, "run");
    const pid_t b = second.Start("campaign run --jobs 2 " + Quoted(kSamplePlan.string()) + db, "run");
    const CommandRun ranA = first.Wait(a, "run"), ranB = second.Wait(b, "run");
    EXPECT_EQ(ranA.status, 0) << ranA.err;
    EXPECT_EQ(ranB.status, 0) << ranB.err;

    const CommandRun list = office.Tavro("campaign list --json" + db);
    ASSERT_EQ(list.status, 0) << list.err;
    const QJsonArray runs = QJsonDocument::fromJson(QByteArray::fromStdString(list.out)).array();
    ASSERT_EQ(runs.size(), 2);
    for (const auto& run : runs) {
        EXPECT_EQ(run.toObject()["verdicts"].toObject()["pass"].toInt(), 4);
        const CommandRun show =
            office.Tavro("campaign show --json " + std::to_string(run.toObject()["id"].toInteger()) + db);
        ExpectEveryCaseOnceAndPassing(QJsonDocument::fromJson(QByteArray::fromStdString(show.out)).object());
    }
    const fs::path junit = office.Dir() / "lab.xml";
    ASSERT_EQ(office.Tavro("campaign report last --junit " + Quoted(junit.string()) + db).status, 0);
    const std::string xsd = (kSource / "tests" / "campaign" / "junit.xsd").string();
    EXPECT_EQ(std::system(("xmllint --noout --schema " + Quoted(xsd) + " " + Quoted(junit.string())).c_str()), 0);
}

TEST_F(CampaignOnPostgres, AKilledRunResumedHoldsEveryCaseOnce) { KillAndResume(Station(Dir("killed-pg"), 700), db); }

TEST_F(CampaignOnPostgres, APasswordOnTheCommandLineIsRefused) {
    const Station station(Dir("password"), 0);
    const std::string address = "postgresql://tavro:hunter2@127.0.0.1:" + std::to_string(server->Port()) + "/lab";
    const CommandRun run = station.Tavro("campaign list --db " + Quoted(address));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("~/.pgpass"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << "the password was shown";
}

}  // namespace
