#pragma once
// A small command-line reader shared by tavro's subcommands: options
// "--name value", "--name=value" and flags "--name", then positional words.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace TavroApp {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Args {
public:
    // valued: options that take a value; flags: options that do not. Anything
    // else that starts with "-" (but "-" alone) is refused with a UsageError
    // naming it; after "--" every word is positional.
    Args(const std::vector<std::string>& words, const std::set<std::string>& valued,
         const std::set<std::string>& flags);

    bool Has(const std::string& name) const { return flags_.count(name) || values_.count(name); }
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;
    // Every value of an option given several times, in order (Value gives the last).
    std::vector<std::string> Values(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // Exactly n positional words, or a UsageError naming what is missing or extra.
    void ExpectPositional(std::size_t n, const std::string& what) const;

private:
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::vector<std::string>> every_;
    std::vector<std::string> positional_;
};

// Every subcommand: arguments after its name; returns the exit status.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CommandEntry {
    const char* name;
    const char* summary;
    CommandFunction run;
};

const std::vector<CommandEntry>& Commands();

}  // namespace TavroApp
