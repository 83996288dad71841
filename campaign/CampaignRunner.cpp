#include "campaign/CampaignRunner.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "campaign/HostPairing.h"
#include "campaign/Verdict.h"
#include "script/DesKey.h"
#include "script/NorvaneCrypto.h"

namespace TavroCampaign {

namespace fs = std::filesystem;

namespace {

struct CaseWork {
    int k = 0;         // 1..n in this run
    int position = 0;  // in the plan
    const PlanCase* planCase = nullptr;
    std::string previousScript;
};

void FillStatusWindow(TavroServer::KestrixTavroServer& server, const CaseWork& work) {
    const PlanCase& c = *work.planCase;
    server.currentTestCase = c.id + " " + c.name;
    server.TestScriptDetails = c.scriptDetails;
    server.TerminalConfig = c.terminalPrerequisites;
    server.HostConfig = c.hostPrerequisites;
    server.TransactionDetails = c.transaction;
    server.TestPlan = c.testPlanRtf;
    server.CardRequired = c.cardRequired;
    server.previousScript = work.previousScript;
    server.NoScript = false;
    server.ObsRequired = c.observationRequired;
}

// The log as text: deciphered when it came under the log key, without the fill.
std::string PlainLog(const std::string& log, const std::string& logKey) {
    if (logKey.empty() || log.empty()) return log;
    std::string text = TavroServer::NorvaneCrypto::DecryptText(log, logKey);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The script as the card keeps its name: relative to the current folder (the
// plan's, where tavro campaign runs its cases), since the card holds at most
// 63 characters.
std::string ScriptArgument(const fs::path& script) {
    std::error_code ec;
    fs::path near = fs::proximate(script, ec);
    return (ec || near.empty() ? script : near).string();
}

CaseRecord RunOneCase(Station& station, const CaseWork& work, const RunSetup& setup) {
    const PlanCase& c = *work.planCase;
    TavroServer::KestrixTavroServer& server = station.Server();
    CaseRecord r;
    r.runId = setup.runId;
    r.position = work.position;
    r.caseId = c.id;
    r.name = c.name;
    r.expect = ExpectationText(c.expect);
    r.script = c.scriptName;
    r.reader = station.Reader();
    r.testPlanRtf = c.testPlanRtf;
    r.started = UtcNow();
    const auto begin = std::chrono::steady_clock::now();
    CaseOutcome outcome;
    try {
        const std::string scriptBytes = ReadFileBytes(c.script);
        r.scriptSha256 = Sha256Hex(scriptBytes);
        const std::string scriptKey =
            c.scriptKeyFile ? TavroServer::LoadDesKey(*c.scriptKeyFile, "TAVRO_SCRIPT_KEY") : setup.scriptKey;
        if (server.ServerSettings(scriptKey, setup.logKey, station.Reader()) != TavroServer::ServerStatus::Success)
            throw std::runtime_error("the reader '" + station.Reader() + "' could not be chosen");
        FillStatusWindow(server, work);
        // An enciphered script gives the virtual card's operator nothing to follow.
        station.FollowScript(scriptKey.empty() ? scriptBytes
                                               : TavroServer::NorvaneCrypto::DecryptText(scriptBytes, scriptKey));
        server.LogText.clear();
        server.ErrorMessage.clear();
        r.status = server.TestCycle(ScriptArgument(c.script));
        r.errorText = server.ErrorMessage;
        r.log = server.LogText;
        r.logEnciphered = !setup.logKey.empty() && !r.log.empty();
        const std::string plain = PlainLog(r.log, setup.logKey);
        outcome = JudgeCycle(r.status, r.errorText, plain);
        r.atr = server.AnswerToReset().Response;
        std::optional<fs::path> hostLog = c.hostLog ? c.hostLog : setup.hostLog ? setup.hostLog : setup.plan->hostLog;
        std::error_code ec;
        if (!hostLog && !station.HostLog().empty() && fs::exists(station.HostLog(), ec)) hostLog = station.HostLog();
        if (hostLog && !plain.empty()) {
            HostMatch match = PairHostMessages(*hostLog, plain, c.host);
            r.hostRequest = match.request;
            r.hostResponse = match.response;
            r.hostNote = match.note;
        }
    } catch (const std::exception& e) {
        outcome.outcome = Outcome::Error;
        outcome.reason = e.what();
    }
    r.ended = UtcNow();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    r.outcome = OutcomeText(outcome.outcome);
    r.verdict = OutcomeText(VerdictFor(outcome.outcome, c.expect));
    r.reason = outcome.reason;
    r.analysis = Joined(outcome.analysis);
    return r;
}

std::vector<CaseWork> WorkList(const RunSetup& setup) {
    std::vector<CaseWork> list;
    std::string previous;
    for (int position : setup.positions) {
        const PlanCase& c = setup.plan->cases.at(static_cast<std::size_t>(position - 1));
        list.push_back({static_cast<int>(list.size()) + 1, position, &c, previous});
        previous = c.scriptName;
    }
    return list;
}

bool StopRequested(const RunSetup& setup) { return setup.stop && setup.stop->load(); }

std::vector<CaseRecord> RunInTurn(Station& station, const std::vector<CaseWork>& work, const RunSetup& setup,
                                  ResultsStore& store, ProgressSink& progress) {
    std::vector<CaseRecord> results;
    const int n = static_cast<int>(work.size());
    for (const CaseWork& w : work) {
        if (StopRequested(setup)) break;
        progress.CaseStarted(w.k, n, *w.planCase, station.Reader());
        CaseRecord r = RunOneCase(station, w, setup);
        store.RecordCase(r);
        progress.CaseEnded(w.k, n, *w.planCase, r);
        results.push_back(r);
        if (r.verdict == "stopped" && setup.stop) setup.stop->store(true);
        if (r.verdict == "stopped") break;
    }
    return results;
}

// What the stations' threads hand to the calling thread.
struct Event {
    bool ended = false;
    const CaseWork* work = nullptr;
    std::string reader;
    CaseRecord result;
};

class EventQueue {
public:
    void Push(Event e) {
        std::lock_guard lock(m_Lock);
        m_Events.push_back(std::move(e));
        m_Changed.notify_one();
    }
    Event Pop() {
        std::unique_lock lock(m_Lock);
        m_Changed.wait(lock, [this] { return !m_Events.empty(); });
        Event e = std::move(m_Events.front());
        m_Events.pop_front();
        return e;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<Event> m_Events;
};

std::vector<CaseRecord> RunSideBySide(std::vector<std::unique_ptr<Station>>& stations,
                                      const std::vector<CaseWork>& work, const RunSetup& setup, ResultsStore& store,
                                      ProgressSink& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> halt{false};
    EventQueue events;
    std::vector<std::jthread> threads;
    for (auto& station : stations) {
        threads.emplace_back([&, s = station.get()] {
            for (;;) {
                const std::size_t i = next++;
                if (i >= work.size() || halt || StopRequested(setup)) break;
                events.Push({false, &work[i], s->Reader(), {}});
                CaseRecord r = RunOneCase(*s, work[i], setup);
                if (r.verdict == "stopped") halt = true;
                events.Push({true, &work[i], s->Reader(), std::move(r)});
            }
            events.Push({});
        });
    }
    std::vector<CaseRecord> results;
    std::optional<StoreError> failure;
    const int n = static_cast<int>(work.size());
    for (int quiet = 0; quiet < static_cast<int>(stations.size());) {
        Event e = events.Pop();
        if (!e.work) {
            ++quiet;
            continue;
        }
        if (failure) continue;
        if (!e.ended) {
            progress.CaseStarted(e.work->k, n, *e.work->planCase, e.reader);
            continue;
        }
        try {
            store.RecordCase(e.result);
        } catch (const StoreError& error) {
            failure = error;
            halt = true;
            continue;
        }
        progress.CaseEnded(e.work->k, n, *e.work->planCase, e.result);
        if (e.result.verdict == "stopped" && setup.stop) setup.stop->store(true);
        results.push_back(std::move(e.result));
    }
    threads.clear();
    if (failure) throw *failure;
    return results;
}

}  // namespace

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return text;
}

std::vector<CaseRecord> RunCases(std::vector<std::unique_ptr<Station>>& stations, const RunSetup& setup,
                                 ResultsStore& store, ProgressSink& progress) {
    const std::vector<CaseWork> work = WorkList(setup);
    if (stations.size() == 1) return RunInTurn(*stations.front(), work, setup, store, progress);
    return RunSideBySide(stations, work, setup, store, progress);
}

}  // namespace TavroCampaign
