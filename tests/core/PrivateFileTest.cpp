// Files that hold keys: written whole or not at all, owner-only, never through
// a planted link; those that others can reach are refused.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CoreDumps.h"
#include "core/PrivateFile.h"
#include "support/FileText.h"

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

using TavroTest::FileText;

fs::path TempDir(const char* name) {
    fs::path dir =
        fs::temp_directory_path() / (std::string("tavro-private-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::size_t Entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A process id that is surely not running: a child that has been reaped.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(PrivateFile, ReplacesWholeAndOwnerOnly) {
    const fs::path dir = TempDir("write");
    const fs::path file = dir / "state";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::all);
    Tavro::WriteOwnerOnlyFile(file, "new text");
    EXPECT_EQ(FileText(file), "new text");
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Entries(dir), 1u) << "no temporary is left beside it";
}

TEST(PrivateFile, TemporariesOfGoneRunsAreRemovedAndLinksNeverFollowed) {
    const fs::path dir = TempDir("stale");
    const fs::path file = dir / "state";
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "not to be touched";
    const std::string gone = std::to_string(GonePid());
    const std::string alive = std::to_string(::getppid());
    struct {
        std::string name;
        bool link;
        bool stays;
    } const temporaries[] = {
        {"state.tmp-" + gone + "-1", false, false},
        {"state.tmp" + gone, false, false},                // the card state's older form
        {"state.tmp1735000000000000000-7", false, false},  // a time stamp, no pid
        {"state.tmp-" + gone + "-2", true, false},         // a planted link goes, its target stays
        {"state.tmp-" + alive + "-3", false, true},        // a writer that still runs
        {"state.tmpl", false, true},                       // no temporary of ours
    };
    for (const auto& t : temporaries) {
        if (t.link) fs::create_symlink(victim, dir / t.name);
        else std::ofstream(dir / t.name) << "left";
    }
    Tavro::WriteOwnerOnlyFile(file, "saved");
    for (const auto& t : temporaries) EXPECT_EQ(fs::exists(fs::symlink_status(dir / t.name)), t.stays) << t.name;
    EXPECT_EQ(FileText(victim), "not to be touched");
    EXPECT_EQ(FileText(file), "saved");
}

// A full disk: the earlier file stays whole and nothing is left behind.
TEST(PrivateFile, AFullDiskLeavesTheEarlierFileWhole) {
    const fs::path dir = TempDir("full");
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path file = dir / "state";
    Tavro::WriteOwnerOnlyFile(file, "earlier");
    try {
        Tavro::WriteOwnerOnlyFile(file, std::string(256 * 1024, 'x'));
        ADD_FAILURE() << "a file larger than the disk was written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string() + ": cannot be written"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileText(file), "earlier");
    EXPECT_EQ(Entries(dir), 1u);
    ::umount(dir.c_str());
}

TEST(PrivateFile, AFileOthersCanReachIsRefused) {
    const fs::path file = TempDir("modes") / "key";
    std::ofstream(file) << "0123456789ABCDEF";
    EXPECT_NO_THROW(Tavro::RefuseIfOthersCanReach(file.parent_path() / "missing", "key file"));
    for (unsigned mode : {0600u, 0400u, 0700u}) {
        fs::permissions(file, static_cast<fs::perms>(mode));
        EXPECT_NO_THROW(Tavro::RefuseIfOthersCanReach(file, "key file")) << std::oct << mode;
    }
    for (unsigned mode : {0644u, 0640u, 0604u, 0620u, 0602u}) {
        fs::permissions(file, static_cast<fs::perms>(mode));
        try {
            Tavro::RefuseIfOthersCanReach(file, "key file");
            ADD_FAILURE() << "mode " << std::oct << mode << " passed";
        } catch (const Tavro::PrivateFileError& e) {
            std::ostringstream said;
            said << "key file " << file.string() << " can be read or written by other users (mode 0" << std::oct << mode
                 << "); make it yours alone: chmod 600";
            EXPECT_EQ(std::string(e.what()).rfind(said.str(), 0), 0u) << e.what();
        }
    }
}

#ifdef __linux__
TEST(CoreDumps, TheLimitIsZeroAndTheProcessNotDumpable) {
    // In a child, so that this test process keeps its own settings.
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        const bool done = Tavro::DisableCoreDumps();
        ::getrlimit(RLIMIT_CORE, &limit);
        ::_exit(done && limit.rlim_cur == 0 && limit.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

}  // namespace
