#pragma once
// Text that came from outside (a script line, a definition file, a card's
// bytes) as a message may quote it: in double quotes, each control byte, DEL
// and byte above 0x7F written \xNN, so that a NUL cannot cut the message off
// and no byte reaches the terminal as a command; cut after maxShown bytes,
// with the whole length said, so that a 33 MB line is not echoed.
#include <cstddef>
#include <string>
#include <string_view>

namespace Tavro {

std::string Quoted(std::string_view text, std::size_t maxShown = 48);

// A whole message as the tool prints it on standard error, whatever its parts
// quoted or not (a command-line word, a file's path): each byte that could
// drive the terminal written \xNN (control bytes but line feed and tab, DEL,
// UTF-8's C1 controls and bytes that are no UTF-8), readable UTF-8 kept, and
// cut after maxShown bytes with the whole length said.
std::string PrintableMessage(std::string_view message, std::size_t maxShown = 4096);

}  // namespace Tavro
