#pragma once
// Hex on the command line, as users have it: one rule for every command.
#include <string>

namespace TavroApp {

// A hex argument of a command in upper case (as the tool carries hex),
// in either case and with blanks between the digits ("6a 82"); throws
// UsageError naming `what` and the first character that is not a hex digit.
std::string HexArgument(const std::string& text, const std::string& what);

// A tag argument: hex digits as HexArgument gives them, or a part name (a word
// that is not all hex) as it was written.
std::string TagArgument(const std::string& text);

}  // namespace TavroApp
