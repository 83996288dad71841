#pragma once
// Which reader stack a reader object is made on: the PC/SC service, the
// in-process virtual reader, or whichever is there (PC/SC when its service
// answers with at least one reader, else the virtual reader).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"

namespace Norvane::SmartCard {

enum class BackendChoice { Pcsc, Virtual, Auto };

inline constexpr const char* kReaderBackendEnvironment = "TAVRO_READER_BACKEND";
inline constexpr const char* kReaderBackendSetting = "ReaderBackend";

// "pcsc", "virtual" or "auto", in any case. Anything else throws
// std::invalid_argument naming the value, where it came from (source, e.g.
// "the setting ReaderBackend") and the values allowed.
BackendChoice ParseBackendChoice(std::string_view text, std::string_view source = "reader backend");
std::string BackendChoiceText(BackendChoice choice);

// The choice in force: option (a command-line value) when given, else the
// environment value (TAVRO_READER_BACKEND; empty counts as not set), else the
// setting ReaderBackend, else Auto. A bad value throws as above.
BackendChoice ResolveBackendChoice(const std::optional<std::string>& option,
                                   const std::optional<std::string>& environment, const Tavro::Settings& settings);
// The same, reading TAVRO_READER_BACKEND from the process environment.
BackendChoice ResolveBackendChoice(const std::optional<std::string>& option, const Tavro::Settings& settings);

// true when a PC/SC context can be had and the service lists at least one reader.
bool PcscServiceHasReaders();
// Auto resolved: Pcsc when PcscServiceHasReaders(), else Virtual. Other
// choices come back as they are.
BackendChoice ConcreteBackendChoice(BackendChoice choice);

// Gives the card the virtual reader holds; called only when the virtual reader
// is made, at most once.
using VirtualCardSource = std::function<std::shared_ptr<CardDevice>()>;

// The backend of a choice (Auto resolved as above). The virtual reader, named
// readerName, holds the card from virtualCard; when virtualCard is empty or
// gives nothing, std::invalid_argument is thrown.
std::unique_ptr<ReaderBackend> MakeReaderBackend(BackendChoice choice, const VirtualCardSource& virtualCard,
                                                 std::string readerName = "Kestrix Virtual Reader 0");

}  // namespace Norvane::SmartCard
