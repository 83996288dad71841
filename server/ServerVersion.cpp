#include "server/ServerVersion.h"

namespace TavroServer {

const char* ServerLibraryVersion() { return TAVRO_LIBRARY_VERSION; }

}  // namespace TavroServer
