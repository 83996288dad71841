// The cipher and big-number libraries loaded at run time: the functions found
// are the very ones of the libraries these headers belong to (so the sonames
// are right), and a library that cannot be used is named in one line.
#include "core/CipherLibraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "core/RuntimeLibrary.h"

namespace {

std::string FileOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return "(unknown)";
    return info.dli_fname;
}

template <typename Function>
const void* Address(Function f) {
    return reinterpret_cast<const void*>(f);
}

TEST(CipherLibraries, TheFunctionsFoundAreThoseOfTheLinkedLibraries) {
    const Tavro::NettleFunctions& nettle = Tavro::Nettle();
    EXPECT_EQ(Address(nettle.desEncrypt), Address(&nettle_des_encrypt));
    EXPECT_EQ(Address(nettle.sha1Digest), Address(&nettle_sha1_digest));
    EXPECT_EQ(Address(nettle.cbcDecrypt), Address(&nettle_cbc_decrypt));
    const Tavro::GmpFunctions& gmp = Tavro::Gmp();
    EXPECT_EQ(Address(gmp.powm), Address(&__gmpz_powm));
    EXPECT_EQ(Address(gmp.exportTo), Address(&__gmpz_export));
    EXPECT_NE(FileOf(Address(nettle.desSetKey)).find(Tavro::kNettleLibraryFile), std::string::npos);
    EXPECT_NE(FileOf(Address(gmp.inits)).find(Tavro::kGmpLibraryFile), std::string::npos);
}

TEST(RuntimeLibrary, AnUnusableLibraryGivesOneLineAndIsNotKept) {
    const struct {
        const char* file;
        const char* symbol;
        const char* failure;  // how the line starts
    } cases[] = {
        {"libnot-there.so.3", "anything", "cannot load the test library libnot-there.so.3: "},
        {"libm.so.6", "no_such_function", "the test library libm.so.6 has no no_such_function"},
        {"libm.so.6", "cos", ""},
    };
    for (const auto& c : cases) {
        Tavro::RuntimeLibrary library(c.file, "test library");
        void* entry = reinterpret_cast<void*>(1);
        library.LookUp(c.symbol, entry);
        const std::string failure = library.Finish();
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
        EXPECT_EQ(entry != nullptr, failure.empty()) << c.file << " " << c.symbol;
        if (*c.failure == '\0') {
            EXPECT_EQ(failure, "");
        }
    }
}

}  // namespace
