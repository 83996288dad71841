#pragma once
// How `tavro card move` and `tavro card return` reach a running `tavro vcard`:
// a Unix socket in the data root, next to the card's state file. One request
// line in, one answer line out ("ok TEXT" or "error TEXT"). The socket is the
// user's alone (mode 0600) and vcard answers only a peer of its own user.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace TavroApp {

std::filesystem::path VcardControlPath(const std::filesystem::path& dataRoot);

class VcardControlServer {
public:
    // Answers a request with the text for the user; throws std::exception
    // (its what() is sent back as the error) to refuse it.
    using Handler = std::function<std::string(const std::string& request)>;

    // Listens at path and serves requests on a thread of its own until
    // destroyed. Throws std::runtime_error when another vcard serves the same
    // data root or the socket cannot be made.
    VcardControlServer(std::filesystem::path path, Handler handler);
    ~VcardControlServer();
    VcardControlServer(const VcardControlServer&) = delete;
    VcardControlServer& operator=(const VcardControlServer&) = delete;

private:
    void Serve(std::stop_token stop);
    void Answer(int client);

    std::filesystem::path m_Path;
    Handler m_Handler;
    int m_Listen = -1;
    int m_WakeFd = -1;
    std::jthread m_Thread;
};

// Sends one request to the vcard serving the data root of path and returns
// its answer; throws std::runtime_error when none runs there or it refuses.
std::string AskVcard(const std::filesystem::path& path, const std::string& request);

}  // namespace TavroApp
