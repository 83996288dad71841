// KestrixTavroServer is made of the static components of each folder; this file
// only gives the shared library a translation unit of its own.
namespace TavroServer {
const char* LibraryName() { return "KestrixTavroServer"; }
}  // namespace TavroServer
