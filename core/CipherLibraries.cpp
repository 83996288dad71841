#include "core/CipherLibraries.h"

#include <stdexcept>
#include <string>

#include "core/RuntimeLibrary.h"

namespace Tavro {
namespace {

LoadedLibrary<NettleFunctions> OpenNettle() {
    RuntimeLibrary library(kNettleLibraryFile, "cipher library");
    NettleFunctions f;
    library.LookUp("nettle_des_set_key", f.desSetKey);
    library.LookUp("nettle_des_encrypt", f.desEncrypt);
    library.LookUp("nettle_des_decrypt", f.desDecrypt);
    library.LookUp("nettle_cbc_encrypt", f.cbcEncrypt);
    library.LookUp("nettle_cbc_decrypt", f.cbcDecrypt);
    library.LookUp("nettle_sha1_init", f.sha1Init);
    library.LookUp("nettle_sha1_update", f.sha1Update);
    library.LookUp("nettle_sha1_digest", f.sha1Digest);
    return library.Finish(f);
}

LoadedLibrary<GmpFunctions> OpenGmp() {
    RuntimeLibrary library(kGmpLibraryFile, "big-number library");
    GmpFunctions f;
    library.LookUp("__gmpz_inits", f.inits);
    library.LookUp("__gmpz_clears", f.clears);
    library.LookUp("__gmpz_import", f.import);
    library.LookUp("__gmpz_export", f.exportTo);
    library.LookUp("__gmpz_powm", f.powm);
    library.LookUp("__gmpz_sizeinbase", f.sizeInBase);
    return library.Finish(f);
}

template <typename Functions>
const Functions& Usable(const LoadedLibrary<Functions>& opened) {
    if (!opened.failure.empty()) throw std::runtime_error(opened.failure);
    return opened.functions;
}

}  // namespace

const NettleFunctions& Nettle() {
    static const LoadedLibrary<NettleFunctions> opened = OpenNettle();
    return Usable(opened);
}

const GmpFunctions& Gmp() {
    static const LoadedLibrary<GmpFunctions> opened = OpenGmp();
    return Usable(opened);
}

}  // namespace Tavro
