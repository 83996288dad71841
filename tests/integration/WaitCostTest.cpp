// What a wait for a card costs: tavro download through a private pcscd, with
// no card in the reader, for ten seconds. The wait sleeps in the reader
// service between two checks; tavro and pcscd together must stay far below
// a busy loop (which took about 80 % of a core each). The figure measured is
// printed; docs/performance.md keeps it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivatePcscd.h"
#include "support/ShortSample.h"

namespace {

using Clock = std::chrono::steady_clock;

// User and system time of a process so far, in seconds (fields 14 and 15 of
// /proc/PID/stat, after the command name in parentheses).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) user = std::stoull(field);
        if (number == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string MakeTempDir() {
    char pattern[] = "/tmp/tavro-wait-XXXXXX";
    return mkdtemp(pattern);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// true while the process runs. An exited one is left to be reaped.
bool StillRuns(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits until the status window asks for the card: the wait has begun. A
// command refused before its card work (a script that fails its check) never
// gets there, and a measure of it would measure nothing.
bool WaitsForTheCard(pid_t pid, const std::string& errFile) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && StillRuns(pid)) {
        if (ReadWhole(errFile).find("Place card in or on reader") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(WaitForACard, ThroughPcscCostsNextToNothingAndStopStillEndsIt) {
    TavroTest::PrivatePcscd pcscd;
    const std::string home = MakeTempDir(), config = MakeTempDir();
    // A script that passes the checks made before the card: no card comes,
    // so it is never written.
    const std::string script = TavroTest::ShortSample("sample1-pse-dda-online.txt");
    const std::string errFile = home + "/tavro.err";

    // Everything the child needs is made before the fork: it only calls execve.
    std::vector<std::string> env = {"KESTRIX50_HOME=" + home, "XDG_CONFIG_HOME=" + config, "TAVRO_READER_BACKEND=pcsc",
                                    "PCSCLITE_CSOCK_NAME=" + pcscd.SocketPath()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool ours = false;
        for (const char* name :
             {"KESTRIX50_HOME=", "XDG_CONFIG_HOME=", "TAVRO_READER_BACKEND=", "PCSCLITE_CSOCK_NAME="})
            ours = ours || v.rfind(name, 0) == 0;
        if (!ours) env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {"tavro", "download", "--reader", TavroTest::PrivatePcscd::ReaderName(0), script};
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDWR);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(none, 0);
        ::dup2(none, 1);
        ::dup2(err, 2);
        execve(TAVRO_BINARY, argp.data(), envp.data());
        _exit(127);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};

    ASSERT_TRUE(WaitsForTheCard(child, errFile)) << ReadWhole(errFile);
    // The program's start is over; the wait is measured from here.
    const double tavroBefore = CpuSeconds(child), pcscdBefore = CpuSeconds(pcscd.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double tavro = CpuSeconds(child) - tavroBefore, service = CpuSeconds(pcscd.Pid()) - pcscdBefore;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(StillRuns(child)) << "tavro ended before the wait was measured:\n" << ReadWhole(errFile);
    ASSERT_GE(tavroBefore, 0);
    const double share = (tavro + service) / seconds;
    std::printf("wait for a card through pcscd: tavro %.3f s, pcscd %.3f s of CPU in %.1f s: %.2f %% of one core\n",
                tavro, service, seconds, share * 100);
    RecordProperty("cpu_percent_of_one_core", std::to_string(share * 100));
    // The goal is under 2 %; the bound leaves room for a loaded machine's
    // scheduling, and still fails a loop that never sleeps.
    EXPECT_LT(share, 0.10);

    // Stop (Ctrl-C) still ends the wait: within a generous bound here, as
    // the wait blocks for a fifth of a second at most.
    const auto stopAt = Clock::now();
    ASSERT_EQ(kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    reaper.pid = -1;
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - stopAt).count();
    std::printf("Stop ended the wait in %.3f s\n", stopSeconds);
    EXPECT_LT(stopSeconds, 5.0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(config);
}

}  // namespace
