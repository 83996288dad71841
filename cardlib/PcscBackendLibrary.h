#pragma once
// pcsc-lite's functions for PcscBackend (and its error texts for every
// backend), loaded at run time when the first
// PC/SC backend is made: a program on the virtual reader, or on none, loads
// no PC/SC library, and a machine without pcsc-lite gets the backend's own
// "no reader service" failure, naming the library, instead of a program that
// does not start.
#include <winscard.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/RuntimeLibrary.h"

namespace Norvane::SmartCard {

class ReaderBackend;

// pcsc-lite's soname: the library whose WinSCard functions winscard.h declares.
inline constexpr const char* kPcscLibraryFile = "libpcsclite.so.1";

// The functions and protocol records PcscBackend uses, looked up once.
struct PcscFunctions {
    decltype(&::SCardEstablishContext) establishContext = nullptr;
    decltype(&::SCardReleaseContext) releaseContext = nullptr;
    decltype(&::SCardListReaders) listReaders = nullptr;
    decltype(&::SCardConnect) connect = nullptr;
    decltype(&::SCardReconnect) reconnect = nullptr;
    decltype(&::SCardStatus) status = nullptr;
    decltype(&::SCardTransmit) transmit = nullptr;
    decltype(&::SCardBeginTransaction) beginTransaction = nullptr;
    decltype(&::SCardEndTransaction) endTransaction = nullptr;
    decltype(&::SCardDisconnect) disconnect = nullptr;
    decltype(&::SCardGetStatusChange) getStatusChange = nullptr;
    decltype(&::pcsc_stringify_error) stringifyError = nullptr;
    const SCARD_IO_REQUEST* pciT0 = nullptr;
    const SCARD_IO_REQUEST* pciT1 = nullptr;
    const SCARD_IO_REQUEST* pciRaw = nullptr;
};

// failure: one line naming the library and why it cannot be used, or empty.
using PcscLibrary = Tavro::LoadedLibrary<PcscFunctions>;

// Opens the library file and looks everything up; it stays loaded.
PcscLibrary OpenPcscLibrary(const std::string& file);

// pcsc-lite, opened on the first call and kept; later calls give the same
// result, also a failure.
const PcscLibrary& ProductPcscLibrary();

// pcsc-lite's words for a PC/SC result code, the text every backend gives.
// Without the library: the words of the few codes a call then gives, and why
// the library is missing.
std::string PcscErrorText(const PcscLibrary& library, int32_t code);

// The PC/SC backend over library, which must outlive it; MakePcscBackend()
// gives one over ProductPcscLibrary().
std::unique_ptr<ReaderBackend> MakePcscBackend(const PcscLibrary& library);

}  // namespace Norvane::SmartCard
