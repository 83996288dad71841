// tavro: the command-line host of the Kestrix Tavro back end. It drives the
// server library and the host log splitter as the host test application does.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/CardActionChecks.h"
#include "core/CoreDumps.h"
#include "core/Quoted.h"
#include "core/Settings.h"
#include "hostlog/TrafficSplitterVersion.h"
#include "server/ServerVersion.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: tavro COMMAND [OPTIONS] [ARGS]\n"
                 "       tavro --version\n"
                 "Test tool back end for EMV chip-card payment terminals.\n\n"
                 "Commands:\n");
    for (const auto& c : TavroApp::Commands()) std::fprintf(to, "  %-14s %s\n", c.name, c.summary);
    std::fprintf(to,
                 "\nEvery command takes --help. Exit status 0 on success; otherwise the server's status code,\n"
                 "1 for a failure before any card work, or 2 for a wrong option or argument, with a one-line\n"
                 "reason on standard error.\n");
}

// The program's own version and those of the libraries it loaded, which an
// installation may have apart from the program; `tavro version` is the card's.
void PrintVersions() {
    std::printf("tavro %s\nKestrixTavroServer %s\nTrafficSplitter %s\nQt %s\n", TAVRO_VERSION,
                TavroServer::ServerLibraryVersion(), KestrixTavroTIP::TrafficSplitterVersion(),
                Tavro::SettingsQtVersion());
}

}  // namespace

int main(int argc, char** argv) {
    // Before any key is read from a file, the environment or the settings.
    if (!Tavro::DisableCoreDumps()) std::fprintf(stderr, "tavro: core dumps could not be turned off\n");
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        PrintVersions();
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::string name = argv[1];
    std::vector<std::string> rest(argv + 2, argv + argc);
    for (const auto& c : TavroApp::Commands()) {
        if (name != c.name) continue;
        try {
            return c.run(rest);
        } catch (const TavroApp::RefusedBeforeCardWork& e) {
            std::fprintf(stderr, "tavro %s: %s\n", c.name, Tavro::PrintableMessage(e.what()).c_str());
            return e.ExitStatus();
        } catch (const TavroApp::UsageError& e) {
            std::fprintf(stderr, "tavro %s: %s (see tavro %s --help)\n", c.name,
                         Tavro::PrintableMessage(e.what()).c_str(), c.name);
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tavro %s: %s\n", c.name, Tavro::PrintableMessage(e.what()).c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "tavro: unknown command %s (see tavro --help)\n", Tavro::Quoted(name).c_str());
    return 2;
}
