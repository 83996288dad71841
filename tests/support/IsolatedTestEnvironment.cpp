// Linked into every test binary: each test process gets a temporary folder of
// its own for TMPDIR, GoogleTest's TempDir(), the settings store and the data
// root, so that tests running in parallel never share files, and no test
// writes into the settings or data of the user who runs them. A test that
// wants another data root still sets KESTRIX50_HOME or DataRoot itself.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class IsolatedTestEnvironment {
public:
    IsolatedTestEnvironment() {
        // Short: script paths under it become test file names, which the card limits to 63 characters.
        std::string base = "/tmp/tt-XXXXXX";
        if (!::mkdtemp(base.data())) {
            std::perror("tavro tests: cannot make a temporary folder");
            return;
        }
        dir_ = base;
        owner_ = ::getpid();
        Put("TMPDIR", dir_);
        Put("TEST_TMPDIR", dir_);
        Put("XDG_CONFIG_HOME", dir_ / "config");
        Put("XDG_DATA_HOME", dir_ / "data");
        Put("XDG_RUNTIME_DIR", dir_ / "runtime", 0700);
        // The data root then defaults to $XDG_DATA_HOME/Kestrix50; a data root
        // of the user's must not win over the one a test sets in its settings.
        ::unsetenv("KESTRIX50_HOME");
    }

    ~IsolatedTestEnvironment() {
        // A child that forked and exits must not take the parent's folder along.
        if (dir_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    IsolatedTestEnvironment(const IsolatedTestEnvironment&) = delete;
    IsolatedTestEnvironment& operator=(const IsolatedTestEnvironment&) = delete;

private:
    static void Put(const char* name, const std::filesystem::path& value, int mode = -1) {
        std::error_code ec;
        std::filesystem::create_directories(value, ec);
        if (mode >= 0) std::filesystem::permissions(value, static_cast<std::filesystem::perms>(mode), ec);
        ::setenv(name, value.c_str(), 1);
    }

    std::filesystem::path dir_;
    pid_t owner_ = 0;
};

const IsolatedTestEnvironment environment;

}  // namespace
