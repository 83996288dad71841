#pragma once
// The version of the TrafficSplitter library that is loaded, as built.
namespace KestrixTavroTIP {

const char* TrafficSplitterVersion();

}  // namespace KestrixTavroTIP
