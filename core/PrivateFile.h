#pragma once
// Files that hold keys or what keys protect: settings, key files, the card's
// saved state, card logs.
//
// Such a file is written whole or not at all, readable by its owner only, and
// a file of this kind that other users can read or write is refused, as ssh
// refuses a private key that others can read.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Tavro {

class PrivateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws PrivateFileError when path exists, is no folder, and its group or other users may
// read or write it; what names the file in the message ("key file").
void RefuseIfOthersCanReach(const std::filesystem::path& path, const char* what);

// Replaces path with text: written to a new owner-only temporary file beside
// it (never one that was there already, nor through a planted link), flushed
// to the disk, then renamed over path. A failure leaves path as it was and
// throws std::runtime_error naming path and the reason. Temporary files of
// path left behind by a run that was killed are removed first.
void WriteOwnerOnlyFile(const std::filesystem::path& path, const std::string& text);

// Removes the temporary files beside path whose writing process is gone.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace Tavro
