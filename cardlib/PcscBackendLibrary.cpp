#include "cardlib/PcscBackendLibrary.h"

#include <dlfcn.h>

#include <cstdio>

#include "cardlib/ReaderBackend.h"

namespace Norvane::SmartCard {
namespace {

// Looks name up into entry; the first name not found is kept in missing.
template <typename Entry>
void LookUp(void* library, const char* name, Entry& entry, std::string& missing) {
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    if (!entry && missing.empty()) missing = name;
}

std::string LookUpAll(void* library, PcscFunctions& f) {
    std::string missing;
    LookUp(library, "SCardEstablishContext", f.establishContext, missing);
    LookUp(library, "SCardReleaseContext", f.releaseContext, missing);
    LookUp(library, "SCardListReaders", f.listReaders, missing);
    LookUp(library, "SCardConnect", f.connect, missing);
    LookUp(library, "SCardReconnect", f.reconnect, missing);
    LookUp(library, "SCardStatus", f.status, missing);
    LookUp(library, "SCardTransmit", f.transmit, missing);
    LookUp(library, "SCardBeginTransaction", f.beginTransaction, missing);
    LookUp(library, "SCardEndTransaction", f.endTransaction, missing);
    LookUp(library, "SCardDisconnect", f.disconnect, missing);
    LookUp(library, "SCardGetStatusChange", f.getStatusChange, missing);
    LookUp(library, "pcsc_stringify_error", f.stringifyError, missing);
    LookUp(library, "g_rgSCardT0Pci", f.pciT0, missing);
    LookUp(library, "g_rgSCardT1Pci", f.pciT1, missing);
    LookUp(library, "g_rgSCardRawPci", f.pciRaw, missing);
    return missing;
}

}  // namespace

PcscLibrary OpenPcscLibrary(const std::string& file) {
    PcscLibrary library;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        library.failure = "cannot load the PC/SC library " + file + ": " + (why ? why : "unknown reason");
        return library;
    }
    const std::string missing = LookUpAll(handle, library.functions);
    if (!missing.empty()) {
        dlclose(handle);
        library = PcscLibrary{};
        library.failure = "the PC/SC library " + file + " has no " + missing;
    }
    return library;
}

// Without pcsc-lite a call gives no service, or no context, or success for
// what needs none: those are told in pcsc-lite's words, then why it is missing.
std::string PcscErrorText(const PcscLibrary& library, int32_t code) {
    if (library.failure.empty()) return library.functions.stringifyError(static_cast<LONG>(static_cast<uint32_t>(code)));
    std::string what;
    if (code == SCARD_S_SUCCESS_CODE) {
        what = "Command successfully completed.";
    } else if (code == SCARD_E_NO_SERVICE_CODE) {
        what = "Service not available.";
    } else if (code == SCARD_E_INVALID_HANDLE_CODE) {
        what = "Invalid handle.";
    } else {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
        what = std::string("Unknown error: ") + hex;
    }
    return what + " (" + library.failure + ")";
}

const PcscLibrary& ProductPcscLibrary() {
    static const PcscLibrary library = OpenPcscLibrary(kPcscLibraryFile);
    return library;
}

}  // namespace Norvane::SmartCard
