#pragma once
// A server on a scripted reader stack, with its settings in memory, its data
// root in a fresh temporary folder and its message boxes recorded.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/MessageBox.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "server/KestrixTavroServer.h"
#include "server/ScriptedReaderBackend.h"

namespace TavroTest {

inline std::filesystem::path FreshTempDir(const std::string& name) {
    static int serial = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("tavro-server-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct ServerOnScriptedReaders {
    explicit ServerOnScriptedReaders(std::vector<std::string> readers = {"Reader A", "Reader B"}, bool vetra = false,
                                     std::filesystem::path dataRoot = {}) {
        ::unsetenv("KESTRIX50_HOME");
        root = dataRoot.empty() ? FreshTempDir("root") : dataRoot;
        settings->Set("DataRoot", root.string());
        auto scripted = std::make_unique<ScriptedReaderBackend>();
        scripted->readers = std::move(readers);
        backend = scripted.get();
        TavroServer::ServerServices services;
        services.settings = settings;
        services.messageBox = boxes;
        services.sleeper = std::make_shared<Tavro::FastSleeper>();
        auto holder = std::make_shared<std::unique_ptr<ScriptedReaderBackend>>(std::move(scripted));
        services.readerBackend = [holder](const Tavro::Settings&) { return std::move(*holder); };
        server = std::make_unique<TavroServer::KestrixTavroServer>(vetra, std::move(services));
    }

    std::filesystem::path root;
    std::shared_ptr<Tavro::MemorySettings> settings = std::make_shared<Tavro::MemorySettings>();
    std::shared_ptr<Tavro::RecordingMessageBox> boxes = std::make_shared<Tavro::RecordingMessageBox>();
    ScriptedReaderBackend* backend = nullptr;  // owned by the server's reader object
    std::unique_ptr<TavroServer::KestrixTavroServer> server;
};

}  // namespace TavroTest
