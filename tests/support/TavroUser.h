#pragma once
// A user of the built tavro (TAVRO_BINARY) with a data root, settings and a
// working folder of their own: runs commands as from a shell in that folder,
// and keeps one tavro vcard running in the background. The environment
// (PCSCLITE_CSOCK_NAME of a private pcscd, say) is passed on. A failed
// assertion must not leave a program running: the destructor kills it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TavroTest {

struct TavroRun {
    int status = -1;  // the exit status, -1 when the process did not exit
    std::string out;
    std::string err;
};

class TavroUser {
public:
    TavroUser() {
        char pattern[] = "/tmp/tavro-user-XXXXXX";
        root = mkdtemp(pattern);
        home = root + "/home";
        config = root + "/config";
        work = root + "/work";
        for (const auto& d : {home, config, work}) std::filesystem::create_directory(d);
    }
    ~TavroUser() {
        if (vcard > 0) {
            kill(vcard, SIGKILL);
            waitpid(vcard, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TavroUser(const TavroUser&) = delete;
    TavroUser& operator=(const TavroUser&) = delete;

    // tavro ARGS in the working folder, standard input from /dev/null; env:
    // "NAME=value" words (TAVRO_READER_BACKEND=virtual unless given).
    TavroRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
        const std::string out = root + "/stdout", err = root + "/stderr";
        std::string command = "cd " + Quoted(work) + " && </dev/null env KESTRIX50_HOME=" + Quoted(home) +
                              " XDG_CONFIG_HOME=" + Quoted(config) + " TAVRO_READER_BACKEND=virtual";
        for (const auto& e : env) command += " " + Quoted(e);
        command += " " + Quoted(TAVRO_BINARY);
        for (const auto& a : args) command += " " + Quoted(a);
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        const int raw = std::system(command.c_str());
        TavroRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadWhole(out);
        r.err = ReadWhole(err);
        return r;
    }

    // tavro vcard OPTIONS in the background, its standard error to vcard.err
    // in the root folder.
    void StartVcard(const std::vector<std::string>& options) {
        // Everything the child needs is made before the fork: it only calls execve.
        std::vector<std::string> env = {"KESTRIX50_HOME=" + home, "XDG_CONFIG_HOME=" + config};
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("KESTRIX50_HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(v);
        }
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv = {"tavro", "vcard"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char*> argp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        const std::string errFile = root + "/vcard.err";
        vcard = fork();
        if (vcard == 0) {
            if (const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); fd >= 0) dup2(fd, 2);
            execve(TAVRO_BINARY, argp.data(), envp.data());
            _exit(127);
        }
    }
    std::string VcardErrors() const { return ReadWhole(root + "/vcard.err"); }

    // Sends SIGTERM to vcard; its exit status, or nothing when it has not
    // ended within the wait.
    std::optional<int> TerminateVcard(std::chrono::seconds wait) {
        if (vcard <= 0 || kill(vcard, SIGTERM) != 0) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(vcard, &status, WNOHANG) == vcard) {
                vcard = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    static std::string ReadWhole(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string root, home, config, work;
    pid_t vcard = -1;

private:
    static std::string Quoted(const std::string& word) {
        std::string q = "'";
        for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
};

}  // namespace TavroTest
