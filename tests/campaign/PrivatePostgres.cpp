#include "PrivatePostgres.h"

#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace TavroTest {

namespace {

constexpr const char* kUser = "tavro";
constexpr const char* kPassword = "campaign-test-password";

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free loopback port");
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

fs::path PrivatePostgres::BinDir() {
    const fs::path dir = "/usr/lib/postgresql/15/bin";
    std::error_code ec;
    return fs::exists(dir / "postgres", ec) ? dir : fs::path();
}

int PrivatePostgres::RunAsServerUser(const std::vector<std::string>& command, bool wait, pid_t* child) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(m_Gid) != 0 || ::setuid(m_Uid) != 0))
            ::_exit(126);
        const std::string log = (m_Dir / "server.log").string();
        std::FILE* out = std::fopen(log.c_str(), "a");
        if (out) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        std::vector<char*> argv;
        for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child) *child = pid;
    if (!wait) return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PrivatePostgres::PrivatePostgres() {
    const fs::path bin = BinDir();
    if (bin.empty()) throw std::runtime_error("PostgreSQL 15 is not installed (Debian: postgresql)");
    // Under /tmp itself: the test's own temporary folder is closed to other users.
    std::string base = "/tmp/tavro-pg-XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("cannot make a folder for the server");
    m_Dir = base;
    if (::getuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) throw std::runtime_error("no user 'nobody' to run the server as");
        m_Uid = nobody->pw_uid;
        m_Gid = nobody->pw_gid;
        if (::chown(m_Dir.c_str(), m_Uid, m_Gid) != 0) throw std::runtime_error("cannot give the folder away");
    }
    const fs::path pwfile = m_Dir / "pwfile";
    std::ofstream(pwfile) << kPassword << "\n";
    if (::getuid() == 0 && ::chown(pwfile.c_str(), m_Uid, m_Gid) != 0) throw std::runtime_error("chown failed");
    if (RunAsServerUser(
            {(bin / "initdb").string(), "-D", (m_Dir / "data").string(), "-U", kUser, "--pwfile", pwfile.string(),
             "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8", "--no-instructions"},
            true) != 0)
        throw std::runtime_error("initdb failed; see " + (m_Dir / "server.log").string());
    m_Port = FreeLoopbackPort();
    RunAsServerUser({(bin / "postgres").string(), "-D", (m_Dir / "data").string(), "-p", std::to_string(m_Port), "-k",
                     m_Dir.string(), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off"},
                    false, &m_Server);
    WaitUntilReady();
    // The client's password comes from HOME's .pgpass, as a user's would.
    const fs::path home = m_Dir / "home";
    fs::create_directories(home);
    const fs::path pgpass = home / ".pgpass";
    std::ofstream(pgpass) << "127.0.0.1:" << m_Port << ":*:" << kUser << ":" << kPassword << "\n";
    fs::permissions(pgpass, fs::perms::owner_read | fs::perms::owner_write);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("PGPASSWORD");
    ::unsetenv("PGPASSFILE");
}

void PrivatePostgres::WaitUntilReady() {
    const fs::path isready = BinDir() / "pg_isready";
    for (int attempt = 0; attempt < 600; ++attempt) {
        int status = 0;
        if (::waitpid(m_Server, &status, WNOHANG) == m_Server) {
            m_Server = -1;
            throw std::runtime_error("the server ended at once; see " + (m_Dir / "server.log").string());
        }
        const std::string command =
            "'" + isready.string() + "' -q -h " + m_Dir.string() + " -p " + std::to_string(m_Port) + " -U " + kUser;
        if (std::system(command.c_str()) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the server did not answer within a minute");
}

void PrivatePostgres::CreateDatabase(const std::string& name) {
    if (RunAsServerUser(
            {(BinDir() / "createdb").string(), "-h", m_Dir.string(), "-p", std::to_string(m_Port), "-U", kUser, name},
            true) != 0)
        throw std::runtime_error("createdb " + name + " failed");
}

std::string PrivatePostgres::Address(const std::string& name) const {
    return "postgresql://" + std::string(kUser) + "@127.0.0.1:" + std::to_string(m_Port) + "/" + name;
}

PrivatePostgres::~PrivatePostgres() {
    if (m_Server > 0) {
        // Fast shutdown: open connections are ended rather than waited for.
        ::kill(m_Server, SIGINT);
        int status = 0;
        ::waitpid(m_Server, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(m_Dir, ec);
}

}  // namespace TavroTest
