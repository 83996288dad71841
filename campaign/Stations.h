#pragma once
// The readers a campaign runs on, each with a server object of its own, so
// that every reader carries one card action at a time. On the virtual backend
// each station's reader holds its own simulator card, kept in the data root
// (station 0 the usual SimulatorCard.state, station k SimulatorCard.k.state),
// with its own operator. Through PC/SC each station is one reader.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/KestrixTavroServer.h"

namespace TavroDevices {
class VirtualCardHost;
}

namespace TavroCampaign {

class Station {
public:
    Station(std::unique_ptr<TavroServer::KestrixTavroServer> server, std::string reader,
            std::shared_ptr<TavroDevices::VirtualCardHost> virtualCard);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    TavroServer::KestrixTavroServer& Server() { return *m_Server; }
    const std::string& Reader() const { return m_Reader; }
    // On a virtual reader, the script the card's operator performs at the
    // terminal; through PC/SC a person does, so this does nothing.
    void FollowScript(const std::string& scriptText);
    // The host log the station's simulated terminal writes, or empty: a
    // virtual reader's cases pair their host messages without a --host-log.
    const std::filesystem::path& HostLog() const { return m_HostLog; }
    void SetHostLog(std::filesystem::path hostLog) { m_HostLog = std::move(hostLog); }

private:
    std::shared_ptr<TavroDevices::VirtualCardHost> m_VirtualCard;
    std::unique_ptr<TavroServer::KestrixTavroServer> m_Server;
    std::string m_Reader;
    std::filesystem::path m_HostLog;
};

struct StationSetup {
    int jobs = 1;
    std::string backend;               // pcsc, virtual or auto; empty: environment, setting, auto
    std::vector<std::string> readers;  // through PC/SC: these readers; empty: those holding a card
    std::shared_ptr<Tavro::Settings> settings;
    // The status window of station k.
    std::function<TavroServer::StatusWindowViewFactory(int)> view;
    // Makes a server with these services (the caller adds its definition files).
    std::function<std::unique_ptr<TavroServer::KestrixTavroServer>(TavroServer::ServerServices)> makeServer;
};

// Throws std::runtime_error when there are not as many readers as jobs, or a
// named reader is not there.
std::vector<std::unique_ptr<Station>> MakeStations(const StationSetup& setup);

// A status window without a display that presses STOP once stop is set: the
// window of a case that runs beside others, where no operator sits at each.
TavroServer::StatusWindowViewFactory StoppableSilentView(const std::shared_ptr<std::atomic<bool>>& stop);

}  // namespace TavroCampaign
