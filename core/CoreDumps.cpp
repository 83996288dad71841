#include "core/CoreDumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace Tavro {

bool DisableCoreDumps() {
    bool done = true;
#ifndef _WIN32
    const rlimit none{0, 0};
    done = ::setrlimit(RLIMIT_CORE, &none) == 0;
#endif
#ifdef __linux__
    // Also covers a core_pattern that pipes to a handler, which ignores the limit.
    done = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && done;
#endif
    return done;
}

}  // namespace Tavro
