#include "cardlib/PcscBackendLibrary.h"

#include <cstdio>

#include "cardlib/ReaderBackend.h"
#include "core/RuntimeLibrary.h"

namespace Norvane::SmartCard {

PcscLibrary OpenPcscLibrary(const std::string& file) {
    Tavro::RuntimeLibrary opened(file, "PC/SC library");
    PcscFunctions f;
    opened.LookUp("SCardEstablishContext", f.establishContext);
    opened.LookUp("SCardReleaseContext", f.releaseContext);
    opened.LookUp("SCardListReaders", f.listReaders);
    opened.LookUp("SCardConnect", f.connect);
    opened.LookUp("SCardReconnect", f.reconnect);
    opened.LookUp("SCardStatus", f.status);
    opened.LookUp("SCardTransmit", f.transmit);
    opened.LookUp("SCardBeginTransaction", f.beginTransaction);
    opened.LookUp("SCardEndTransaction", f.endTransaction);
    opened.LookUp("SCardDisconnect", f.disconnect);
    opened.LookUp("SCardGetStatusChange", f.getStatusChange);
    opened.LookUp("pcsc_stringify_error", f.stringifyError);
    opened.LookUp("g_rgSCardT0Pci", f.pciT0);
    opened.LookUp("g_rgSCardT1Pci", f.pciT1);
    opened.LookUp("g_rgSCardRawPci", f.pciRaw);
    return opened.Finish(f);
}

// Without pcsc-lite a call gives no service, or no context, or success for
// what needs none: those are told in pcsc-lite's words, then why it is missing.
std::string PcscErrorText(const PcscLibrary& library, int32_t code) {
    if (library.failure.empty())
        return library.functions.stringifyError(static_cast<LONG>(static_cast<uint32_t>(code)));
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
