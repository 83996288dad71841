#pragma once
// A server on the virtual reader whose status windows are recording views.
#include <functional>
#include <memory>
#include <vector>

#include "devices/FixedAnswerCard.h"
#include "server/RecordingStatusView.h"
#include "server/ServerFixture.h"

namespace TavroTest {

// A server on the virtual reader holding card, whose status windows are
// recording views prepared by prepare.
struct ServerWithWindow {
    explicit ServerWithWindow(std::shared_ptr<Norvane::SmartCard::CardDevice> card, bool vetra = false) {
        ::unsetenv("KESTRIX50_HOME");
        settings->Set("DataRoot", FreshTempDir("root").string());
        TavroServer::ReaderWiring wiring;
        wiring.backend = "virtual";
        wiring.virtualCard = [card] { return card; };
        TavroServer::ServerServices services;
        services.settings = settings;
        services.messageBox = boxes;
        services.sleeper = sleeper;
        services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
        services.statusWindowView = [this] {
            auto view = std::make_unique<RecordingStatusView>();
            records.push_back(view->Record());
            if (prepare) prepare(*view);
            return view;
        };
        server = std::make_unique<TavroServer::KestrixTavroServer>(vetra, std::move(services));
        // No keys: only the reader is chosen.
        static_cast<void>(server->ServerSettings("", "", "Kestrix Virtual Reader 0"));
    }
    const ViewRecord& LastWindow() const { return *records.back(); }

    std::shared_ptr<Tavro::MemorySettings> settings = std::make_shared<Tavro::MemorySettings>();
    std::shared_ptr<Tavro::RecordingMessageBox> boxes = std::make_shared<Tavro::RecordingMessageBox>();
    std::shared_ptr<Tavro::FastSleeper> sleeper = std::make_shared<Tavro::FastSleeper>();
    std::function<void(RecordingStatusView&)> prepare;
    std::vector<std::shared_ptr<ViewRecord>> records;
    std::unique_ptr<TavroServer::KestrixTavroServer> server;
};

inline std::shared_ptr<TavroDevices::FixedAnswerCard> FixedCard() {
    return std::make_shared<TavroDevices::FixedAnswerCard>();
}

}  // namespace TavroTest
