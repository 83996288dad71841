#include "campaign/Stations.h"

#include <cstdio>
#include <stdexcept>

#include "cardlib/BackendChoice.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "devices/CardStateFile.h"
#include "devices/SimulatedHostLog.h"
#include "devices/VirtualCardFactory.h"
#include "devices/VirtualCardHost.h"
#include "server/QueuedStatusView.h"
#include "server/ReaderWiring.h"

namespace TavroCampaign {

namespace SC = Norvane::SmartCard;
namespace fs = std::filesystem;

namespace {

class StoppableView : public TavroServer::QueuedStatusView {
public:
    explicit StoppableView(std::shared_ptr<std::atomic<bool>> stop) : m_Stop(std::move(stop)) {}

protected:
    void AfterStep(TavroServer::StatusWindowEvents& events) override {
        if (!m_Pressed && m_Stop->load()) {
            m_Pressed = true;
            events.btnStop_Click();
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> m_Stop;
    bool m_Pressed = false;
};

// Absolute, since the cases run in the plan's folder.
fs::path StationCardFile(const fs::path& dataRoot, int k) {
    std::error_code ec;
    const fs::path root = fs::absolute(dataRoot, ec);
    if (k == 0) return TavroDevices::CardStateFilePath(root);
    return root / ("SimulatorCard." + std::to_string(k) + ".state");
}

std::unique_ptr<Station> VirtualStation(const StationSetup& setup, int k) {
    const Tavro::Settings& settings = *setup.settings;
    const std::string reader = "Kestrix Virtual Reader " + std::to_string(k);
    TavroDevices::OperatorPolicy policy = TavroDevices::OperatorPolicyFromSettings(settings);
    std::error_code ec;
    // One host log for every reader's terminal, as one acquirer host would keep.
    policy.hostLog = TavroDevices::HostLogPath(fs::absolute(Tavro::DataRoot(settings), ec));
    const fs::path hostLog = policy.hostLog;
    auto host = std::make_shared<TavroDevices::VirtualCardHost>(
        StationCardFile(Tavro::DataRoot(settings), k), std::move(policy), Tavro::DefaultSleeper(),
        [reader](const std::string& note) {
            std::fprintf(stderr, "virtual card operator (%s): %s\n", reader.c_str(), note.c_str());
        });
    auto backend = std::make_shared<std::unique_ptr<SC::ReaderBackend>>(SC::MakeReaderBackend(
        SC::BackendChoice::Virtual, [host] { return std::shared_ptr<SC::CardDevice>(host, &host->ReaderDevice()); },
        reader));
    TavroServer::ServerServices services;
    services.settings = setup.settings;
    services.readerBackend = [backend](const Tavro::Settings&) { return std::move(*backend); };
    services.statusWindowView = setup.view(k);
    auto server = setup.makeServer(std::move(services));
    auto station = std::make_unique<Station>(std::move(server), reader, host);
    station->SetHostLog(hostLog);
    return station;
}

std::unique_ptr<TavroServer::KestrixTavroServer> PcscServer(const StationSetup& setup, const std::string& reader,
                                                            int k) {
    TavroServer::ReaderWiring wiring;
    wiring.backend = "pcsc";
    wiring.onlyReader = reader;
    TavroServer::ServerServices services;
    services.settings = setup.settings;
    services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
    services.statusWindowView = setup.view(k);
    return setup.makeServer(std::move(services));
}

// The PC/SC readers that hold a card now, in the service's order.
std::vector<std::string> ReadersWithCard(const StationSetup& setup) {
    auto probe = PcscServer(setup, "", 0);
    std::vector<std::string> found;
    for (const std::string& name : probe->DiscoverDevices()) {
        if (name == "none") break;
        auto one = PcscServer(setup, name, 0);
        if (one->ServerSettings("", "", name) == 0 && one->CheckForCardPresence()) found.push_back(name);
    }
    return found;
}

std::vector<std::unique_ptr<Station>> PcscStations(const StationSetup& setup) {
    std::vector<std::string> readers = setup.readers;
    if (readers.empty()) {
        readers = ReadersWithCard(setup);
        if (static_cast<int>(readers.size()) < setup.jobs)
            throw std::runtime_error(std::to_string(setup.jobs) + " jobs need as many readers holding a card; " +
                                     std::to_string(readers.size()) + " hold one");
        readers.resize(static_cast<std::size_t>(setup.jobs));
    } else if (static_cast<int>(readers.size()) != setup.jobs) {
        throw std::runtime_error(std::to_string(setup.jobs) + " jobs need " + std::to_string(setup.jobs) +
                                 " --reader options, one reader each; " + std::to_string(readers.size()) + " given");
    }
    std::vector<std::unique_ptr<Station>> stations;
    for (std::size_t k = 0; k < readers.size(); ++k) {
        auto server = PcscServer(setup, readers[k], static_cast<int>(k));
        // A reader given by its number or the start of its name, as --reader takes it elsewhere.
        const std::vector<std::string> named = TavroServer::MatchReaders(readers[k], server->DiscoverDevices());
        if (named.size() != 1 || server->ServerSettings("", "", named.front()) != 0)
            throw std::runtime_error("'" + readers[k] + "' names " +
                                     (named.empty() ? "no reader" : "more than one reader") + " (see tavro readers)");
        for (const auto& s : stations)
            if (s->Reader() == named.front())
                throw std::runtime_error("the reader '" + named.front() + "' is given twice: one job a reader");
        stations.push_back(std::make_unique<Station>(std::move(server), named.front(), nullptr));
    }
    return stations;
}

}  // namespace

Station::Station(std::unique_ptr<TavroServer::KestrixTavroServer> server, std::string reader,
                 std::shared_ptr<TavroDevices::VirtualCardHost> virtualCard)
    : m_VirtualCard(std::move(virtualCard)), m_Server(std::move(server)), m_Reader(std::move(reader)) {}

Station::~Station() = default;

void Station::FollowScript(const std::string& scriptText) {
    if (m_VirtualCard) m_VirtualCard->FollowScript(scriptText);
}

std::vector<std::unique_ptr<Station>> MakeStations(const StationSetup& setup) {
    if (setup.jobs < 1) throw std::runtime_error("--jobs must be at least 1");
    std::optional<std::string> option;
    if (!setup.backend.empty()) option = setup.backend;
    SC::BackendChoice choice = SC::ConcreteBackendChoice(SC::ResolveBackendChoice(option, *setup.settings));
    if (choice == SC::BackendChoice::Pcsc) return PcscStations(setup);
    if (!setup.readers.empty() && !(setup.readers.size() == 1 && setup.readers[0] == "Kestrix Virtual Reader 0"))
        throw std::runtime_error("--reader names PC/SC readers; the virtual backend has one reader per job");
    std::vector<std::unique_ptr<Station>> stations;
    for (int k = 0; k < setup.jobs; ++k) stations.push_back(VirtualStation(setup, k));
    return stations;
}

TavroServer::StatusWindowViewFactory StoppableSilentView(const std::shared_ptr<std::atomic<bool>>& stop) {
    return [stop] { return std::make_unique<StoppableView>(stop); };
}

}  // namespace TavroCampaign
