#pragma once
// Sample scripts at a short path, for tests that download one.
//
// A download writes the script's full path onto the card as its test file
// name, and the card keeps at most 63 characters of it: a script passed by its
// path inside the checkout fails to download once the checkout sits in a
// longer folder (as CI clones do). A test that downloads a sample takes a copy
// of it in the process's own temporary folder instead (TEST_TMPDIR, which
// tests/support/IsolatedTestEnvironment.cpp makes short), under the sample's
// own file name, so that what the card records and the log shows is the same
// from any checkout.
//
// Header only: the tests that include it need TAVRO_SOURCE_DIR, which
// tavro_add_test defines.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace TavroTest {

// The card's limit on its test file name.
inline constexpr std::size_t kCardTestFileNameLimit = 63;

// The checkout's samples/scripts folder, with its trailing slash: for reading
// a sample, never for a path that goes onto the card.
inline std::string SampleScriptsSource() { return std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/"; }

// The folder the copies go to, with its trailing slash: "<TEST_TMPDIR>/s/".
// Made when missing. Throws std::runtime_error when it cannot be made.
inline std::string ShortSampleFolder() {
    const char* tmp = std::getenv("TEST_TMPDIR");
    if (!tmp || !*tmp) tmp = std::getenv("TMPDIR");
    std::filesystem::path dir = (tmp && *tmp) ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
    dir /= "s";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot make the folder for sample copies " + dir.string() + ": " + ec.message());
    return dir.string() + "/";
}

// A copy of samples/scripts/<name> at "<ShortSampleFolder()><name>", made
// again on every call (a test may have changed the last one), and its path.
// Throws std::runtime_error when the sample is missing, the copy fails or the
// path would still be too long for the card, so that the test stops at once
// with the reason instead of failing later at the download.
inline std::string ShortSample(const std::string& name) {
    const std::filesystem::path from = SampleScriptsSource() + name;
    const std::string to = ShortSampleFolder() + name;
    if (to.size() > kCardTestFileNameLimit)
        throw std::runtime_error("the copy of sample " + name + " at " + to + " is longer than the card's " +
                                 std::to_string(kCardTestFileNameLimit) + " characters of test file name");
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy sample " + from.string() + " to " + to + ": " + ec.message());
    return to;
}

// The sample script key as a key file may be: a copy readable by its owner
// only ("<ShortSampleFolder()>sample-script-key.txt"), and its path. The
// checkout's own copy is readable by all, and key files such as that are refused.
inline std::string OwnerOnlySampleKey() {
    const std::string to = ShortSample("sample-script-key.txt");
    std::error_code ec;
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (ec) throw std::runtime_error("cannot make the sample key copy " + to + " owner-only: " + ec.message());
    return to;
}

}  // namespace TavroTest
