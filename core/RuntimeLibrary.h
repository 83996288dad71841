#pragma once
// A shared library opened at run time, the first time a program needs it,
// instead of at every start: the token, pcsc-lite and the cipher and
// big-number libraries, which most commands never use. What goes wrong is
// one line naming the library and why.
#include <string>

namespace Tavro {

// What a loader gives: the functions it looked up, and why the library
// cannot be used (empty when it can; then every function is there).
template <typename Functions>
struct LoadedLibrary {
    std::string failure;
    Functions functions;
};

class RuntimeLibrary {
public:
    // Opens file: a soname is found as the dynamic loader finds it, through
    // the run path of the library that holds this code first. kind names it
    // in a failure ("token library").
    RuntimeLibrary(const std::string& file, const std::string& kind);
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;
    ~RuntimeLibrary() = default;

    // entry := the symbol name, or null when it is missing (the first name
    // missing is kept for the failure).
    template <typename Entry>
    void LookUp(const char* name, Entry& entry) {
        entry = reinterpret_cast<Entry>(Symbol(name));
    }

    // Empty when the library loaded and every symbol looked up was there;
    // otherwise the library is closed again and the failure returned. A
    // library kept stays loaded for the rest of the process, as what it
    // gives out may be used until the end.
    std::string Finish();

    // The same, with the functions found: all of them, or none when the
    // library cannot be used, so that no half-found set is ever called.
    template <typename Functions>
    LoadedLibrary<Functions> Finish(const Functions& found) {
        LoadedLibrary<Functions> loaded{Finish(), found};
        if (!loaded.failure.empty()) loaded.functions = Functions{};
        return loaded;
    }

private:
    void* Symbol(const char* name);

    void* m_Handle = nullptr;
    std::string m_File;
    std::string m_Kind;
    std::string m_Failure;
};

}  // namespace Tavro
