// The checked whole-file reader: every way a path can fail to be a file of its
// kind ends in one FileReadError that names the file (and the bound), never in
// std::bad_alloc, a hang or a short text taken for the whole file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/BoundedRead.h"

namespace fs = std::filesystem;
using Tavro::FileReadError;

namespace {

constexpr Tavro::FileKind kSmall{"small file", 100};

fs::path TempDir() {
    fs::path dir = fs::temp_directory_path() / ("tavro-bounded-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

FileReadError Failure(const fs::path& path, const Tavro::FileKind& kind = kSmall) {
    try {
        Tavro::ReadBoundedFile(path, kind);
    } catch (const FileReadError& e) {
        return e;
    }
    ADD_FAILURE() << path << " was read";
    return FileReadError(FileReadError::Reason::Missing, "");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BoundedRead, ReadsAWholeFileUpToItsBound) {
    const fs::path dir = TempDir();
    const std::string exact(100, '\0');
    EXPECT_EQ(Tavro::ReadBoundedFile(Write(dir / "exact", exact), kSmall), exact);
    EXPECT_EQ(Tavro::ReadBoundedFile(Write(dir / "empty", ""), kSmall), "");
    // A file larger than one read block arrives whole.
    const Tavro::FileKind big{"big file", 1 << 20};
    std::string blocks(200000, 'x');
    blocks[123456] = 'y';
    EXPECT_EQ(Tavro::ReadBoundedFile(Write(dir / "blocks", blocks), big), blocks);
}

TEST(BoundedRead, RefusesWhatIsNoFileOfItsKind) {
    const fs::path dir = TempDir();
    struct Case {
        const char* what;
        fs::path path;
        FileReadError::Reason reason;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"one byte over",
         Write(dir / "over", std::string(101, 'a')),
         FileReadError::Reason::TooLarge,
         {"small file " + (dir / "over").string(), "100 bytes"}},
        {"an endless device", "/dev/zero", FileReadError::Reason::TooLarge, {"small file /dev/zero", "100 bytes"}},
        {"missing", dir / "none", FileReadError::Reason::Missing, {"cannot open small file", "No such file"}},
        {"a folder", dir, FileReadError::Reason::Folder, {"it is a folder"}},
        // Opens as a regular file of size 0, and its first read fails (EIO).
        {"a read error after a good open",
         "/proc/self/mem",
         FileReadError::Reason::Unreadable,
         {"cannot read small file /proc/self/mem"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileReadError e = Failure(c.path);
        EXPECT_EQ(e.reason(), c.reason);
        for (const std::string& part : c.said) EXPECT_TRUE(Contains(e.what(), part)) << e.what();
    }
}

TEST(BoundedRead, APipeThatNeverEndsIsCutAtTheBound) {
    const fs::path fifo = TempDir() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader closes its end at the bound; the writer then sees EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (!out) return;
        const std::string block(4096, 'z');
        while (!stop && std::fwrite(block.data(), 1, block.size(), out) == block.size()) {
        }
        std::fclose(out);
    });
    const FileReadError e = Failure(fifo);
    stop = true;
    writer.join();
    EXPECT_EQ(e.reason(), FileReadError::Reason::TooLarge);
}

TEST(BoundedRead, AStreamHasTheSameBound) {
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fputs(std::string(100, 'k').c_str(), in);
    std::rewind(in);
    EXPECT_EQ(Tavro::ReadBoundedStream(in, "standard input", kSmall), std::string(100, 'k'));
    std::fputc('k', in);
    std::rewind(in);
    try {
        Tavro::ReadBoundedStream(in, "standard input", kSmall);
        ADD_FAILURE() << "101 bytes were read";
    } catch (const FileReadError& e) {
        EXPECT_TRUE(Contains(e.what(), "small file standard input is larger than 100 bytes")) << e.what();
    }
    std::fclose(in);
}

}  // namespace
