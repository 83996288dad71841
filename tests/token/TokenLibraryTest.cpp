// Loading the token library at run time: the product's copy is found and
// complete, and a library that cannot be used says which and why in one line.
#include "token/TokenLibrary.h"

#include <gtest/gtest.h>

namespace {

using TavroServer::OpenTokenLibrary;
using TavroServer::TokenFunctions;

bool HasEveryFunction(const TokenFunctions& f) {
    return f.initialize && f.openSession && f.createObject && f.encryptInit && f.encrypt && f.getFunctionStatus &&
           f.closeSession;
}

TEST(TokenLibrary, TheProductTokenIsLoadedWithEveryFunctionAndKept) {
    const auto& library = TavroServer::ProductTokenLibrary();
    EXPECT_EQ(library.failure, "");
    EXPECT_TRUE(HasEveryFunction(library.functions));
    EXPECT_EQ(&TavroServer::ProductTokenLibrary(), &library);
    EXPECT_EQ(library.functions.initialize(nullptr), CKR_OK);
}

struct UnusableLibrary {
    const char* file;
    const char* failureStart;  // the line up to the loader's own words
    const char* reason;        // a part of those words
};

TEST(TokenLibrary, AnUnusableLibraryGivesOneLineNamingItAndNoFunction) {
    const UnusableLibrary cases[] = {
        {"libzergotoken-not-there.so.0",
         "cannot load the token library libzergotoken-not-there.so.0: ", "cannot open shared object file"},
        {"/nonexistent/libzergotoken.so.0",
         "cannot load the token library /nonexistent/libzergotoken.so.0: ", "No such file"},
        // A library that loads but is no token: the first missing function is named.
        {"libm.so.6", "the token library libm.so.6 has no C_Initialize", ""},
    };
    for (const auto& c : cases) {
        const auto library = OpenTokenLibrary(c.file);
        EXPECT_EQ(library.failure.rfind(c.failureStart, 0), 0u) << library.failure;
        EXPECT_NE(library.failure.find(c.reason), std::string::npos) << library.failure;
        EXPECT_EQ(library.failure.find('\n'), std::string::npos) << library.failure;
        EXPECT_FALSE(library.functions.initialize) << c.file;
        EXPECT_FALSE(library.functions.closeSession) << c.file;
    }
}

}  // namespace
