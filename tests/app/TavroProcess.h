#pragma once
// Runs the built tavro as a user does, from a shell: arguments, standard input
// from a file or a text, and standard output and error kept apart.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TavroTest {

struct TavroResult {
    int status = -1;  // the exit status, -1 when the process did not exit
    std::string out;
    std::string err;
};

inline std::string ShellQuoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// env: "NAME=value" words put before the command. stdinText comes through a
// pipe, as from another program (empty: /dev/null).
inline TavroResult RunTavro(const std::vector<std::string>& args, const std::string& stdinText = {},
                            const std::vector<std::string>& env = {}) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto in = dir / "tavro-stdin", out = dir / "tavro-stdout", err = dir / "tavro-stderr";
    std::string command;
    if (stdinText.empty()) {
        command = "</dev/null ";
    } else {
        std::ofstream(in, std::ios::binary) << stdinText;
        command = "cat " + ShellQuoted(in.string()) + " | ";
    }
    command += "env TAVRO_READER_BACKEND=virtual";
    for (const auto& e : env) command += " " + ShellQuoted(e);
    command += " " + ShellQuoted(TAVRO_BINARY);
    for (const auto& a : args) command += " " + ShellQuoted(a);
    command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
    const int raw = std::system(command.c_str());
    TavroResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadWhole(out);
    r.err = ReadWhole(err);
    return r;
}

}  // namespace TavroTest
