#pragma once
// How the server's reader library object gets its reader stack: the backend
// choice (pcsc, virtual, auto), and for the virtual reader the card it holds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardlib/BackendChoice.h"
#include "cardlib/CardDevice.h"
#include "cardlib/ReaderBackend.h"

namespace Tavro {
class Settings;
class Sleeper;
}  // namespace Tavro

namespace TavroServer {

// Gives the card of the virtual reader, once, when that reader is made.
using CardDeviceFactory = Norvane::SmartCard::VirtualCardSource;
using ReaderBackendFactory =
    std::function<std::unique_ptr<Norvane::SmartCard::ReaderBackend>(const Tavro::Settings& settings)>;

// A fixed-answer card (answer to reset, version and test file name only), for
// callers that need a card without the simulator card's stored state.
CardDeviceFactory DefaultVirtualCard();

struct ReaderWiring {
    // "pcsc", "virtual" or "auto"; empty: the environment value
    // TAVRO_READER_BACKEND, then the setting ReaderBackend, then auto.
    std::string backend;
    // The card of the virtual reader; empty: the simulator card kept in the
    // data root (devices/VirtualCardFactory.h).
    CardDeviceFactory virtualCard;
    // The pauses of that stored card's operator (taking it out, bringing it
    // back): the server gives its own sleeper. Without one, a virtual reader
    // that would hold the stored card is refused (std::invalid_argument).
    std::shared_ptr<Tavro::Sleeper> sleeper;
    // When not empty and it names one of the readers (MatchReaders), the
    // backend lists that reader alone (a command line's --reader), so that
    // every search for a card stays in it; otherwise it lists them all, so
    // that choosing it is refused by name.
    std::string onlyReader;
};

// The readers that `given` names, as pcsc-tools and OpenSC users give one: the
// full name; else its index in the list from 0 (as `tavro readers` numbers
// them); else every reader whose name starts with it. One reader, or none, or
// several when a prefix is not unique.
std::vector<std::string> MatchReaders(const std::string& given, const std::vector<std::string>& readers);

// Throws std::invalid_argument naming the value and where it came from when the
// backend choice is not one of the three names.
std::unique_ptr<Norvane::SmartCard::ReaderBackend> MakeReaderBackend(const ReaderWiring& wiring,
                                                                     const Tavro::Settings& settings);

ReaderBackendFactory MakeReaderBackendFactory(ReaderWiring wiring);

// A reader stack that is not there: every call gives SCARD_E_NO_SERVICE and the
// error text names why. The server falls back to it when its reader stack
// could not be made, so that its reader library object always exists.
std::unique_ptr<Norvane::SmartCard::ReaderBackend> MakeUnavailableBackend(std::string reason);

}  // namespace TavroServer
