#include "app/Args.h"

namespace TavroApp {

namespace {

// Options renamed so that every command calls a thing alike; the old name
// still works wherever the new one is taken, for the scripts users have.
struct RenamedOption {
    const char* old;
    const char* now;
};
constexpr RenamedOption kRenamedOptions[] = {
    {"key-file", "script-key-file"},  // encrypt, decrypt, encode and interpret called it so
};

std::string CurrentName(const std::string& name, const std::set<std::string>& valued,
                        const std::set<std::string>& flags) {
    for (const auto& r : kRenamedOptions)
        if (name == r.old && (valued.count(r.now) || flags.count(r.now))) return r.now;
    return name;
}

}  // namespace

Args::Args(const std::vector<std::string>& words, const std::set<std::string>& valued,
           const std::set<std::string>& flags) {
    bool onlyPositional = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (onlyPositional || w.size() < 2 || w[0] != '-') {
            positional_.push_back(w);
            continue;
        }
        // -h is --help, as in most tools. Any other short option (cycle -o
        // FILE) is none of ours: named as an option, never taken for a file
        // name. "-" alone is standard input.
        if (w == "-h" && flags.count("help")) {
            flags_.insert("help");
            continue;
        }
        if (w[1] != '-') throw UsageError("unknown option " + w);
        if (w == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = w.substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        name = CurrentName(name, valued, flags);
        if (valued.count(name)) {
            if (inlineValue) {
                values_[name] = *inlineValue;
            } else if (i + 1 < words.size()) {
                values_[name] = words[++i];
            } else {
                throw UsageError("option --" + name + " needs a value");
            }
            every_[name].push_back(values_[name]);
        } else if (flags.count(name)) {
            if (inlineValue) throw UsageError("option --" + name + " takes no value");
            flags_.insert(name);
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
}

std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::Values(const std::string& name) const {
    auto it = every_.find(name);
    return it == every_.end() ? std::vector<std::string>{} : it->second;
}

std::string Args::ValueOr(const std::string& name, const std::string& fallback) const {
    auto v = Value(name);
    return v ? *v : fallback;
}

void Args::ExpectPositional(std::size_t n, const std::string& what) const {
    if (positional_.size() < n) throw UsageError("missing " + what);
    if (positional_.size() > n) throw UsageError("unexpected argument '" + positional_[n] + "'");
}

}  // namespace TavroApp
