#pragma once
// The version of the KestrixTavroServer library that is loaded, as built: a
// host or `tavro --version` asks it, so that a library installed apart from
// the program shows its own version.
namespace TavroServer {

const char* ServerLibraryVersion();

}  // namespace TavroServer
