#pragma once
// A server on the virtual reader holding a fixed-answer card, whose status
// windows and message boxes are the views under test.
#include <functional>
#include <memory>

#include "server/WindowFixture.h"
#include "support/ShortSample.h"

namespace TavroTest {

inline std::unique_ptr<TavroServer::KestrixTavroServer> ServerWithViews(
    const std::function<void(TavroServer::ServerServices&)>& useViews,
    std::shared_ptr<Tavro::MemorySettings> settings) {
    ::unsetenv("KESTRIX50_HOME");
    settings->Set("DataRoot", FreshTempDir("views-root").string());
    auto card = FixedCard();
    TavroServer::ReaderWiring wiring;
    wiring.backend = "virtual";
    wiring.virtualCard = [card] { return card; };
    TavroServer::ServerServices services;
    services.settings = settings;
    services.sleeper = std::make_shared<Tavro::FastSleeper>();
    services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
    useViews(services);
    auto server = std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
    // No keys: only the reader is chosen.
    static_cast<void>(server->ServerSettings("", "", "Kestrix Virtual Reader 0"));
    return server;
}

// A short copy (support/ShortSample.h): the card keeps the script's full path
// as its test file name, and a checkout's path may be too long for it.
inline std::string SampleScript() { return ShortSample("sample1-pse-dda-online.txt"); }

}  // namespace TavroTest
