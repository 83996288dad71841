#include "hostlog/TrafficSplitterVersion.h"

namespace KestrixTavroTIP {

const char* TrafficSplitterVersion() { return TAVRO_LIBRARY_VERSION; }

}  // namespace KestrixTavroTIP
