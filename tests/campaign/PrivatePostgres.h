#pragma once
// A PostgreSQL server of the test's own: a new cluster in a temporary folder,
// listening on loopback at a free port and on a private socket folder, run as
// an unprivileged user when the test runs as root (PostgreSQL refuses root,
// and CI runs as root), with password authentication over TCP and the
// password in a .pgpass of a HOME of the test's own. Stopped by its pid.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TavroTest {

class PrivatePostgres {
public:
    // Throws std::runtime_error when the server cannot be made or started.
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    // A new empty database on the server.
    void CreateDatabase(const std::string& name);
    // postgresql://tavro@127.0.0.1:PORT/name
    std::string Address(const std::string& name) const;
    int Port() const { return m_Port; }

    // Where PostgreSQL 15 is on Debian 12; empty when it is not installed.
    static std::filesystem::path BinDir();

private:
    int RunAsServerUser(const std::vector<std::string>& command, bool wait, pid_t* child = nullptr);
    void WaitUntilReady();

    std::filesystem::path m_Dir;
    int m_Port = 0;
    pid_t m_Server = -1;
    uid_t m_Uid = 0;
    gid_t m_Gid = 0;
};

}  // namespace TavroTest
