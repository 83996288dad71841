#include "core/Settings.h"

#include "core/RuntimeModule.h"

namespace Tavro {

std::string Settings::GetOr(const std::string& name, const std::string& fallback) const {
    auto value = Get(name);
    return value ? *value : fallback;
}

namespace {

// QSettings is a module's (core/QtSettings.cpp), loaded when a program first
// makes its settings: a command that needs none never loads Qt. Loaded once
// for the process, as the dynamic loader holds it once anyway.
void* SettingsModule() {
    static void* const module = OpenModule(kUserSettingsModuleFile);
    return module;
}

}  // namespace

std::unique_ptr<Settings> MakeUserSettings() {
    static const auto make =
        ModuleFunction<MakeUserSettingsFunction>(SettingsModule(), kMakeUserSettingsEntry, kUserSettingsModuleFile);
    return std::unique_ptr<Settings>(make());
}

const char* SettingsQtVersion() {
    static const auto version =
        ModuleFunction<SettingsQtVersionFunction>(SettingsModule(), kSettingsQtVersionEntry, kUserSettingsModuleFile);
    return version();
}

std::optional<std::string> MemorySettings::Get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySettings::Set(const std::string& name, const std::string& value) { values_[name] = value; }

}  // namespace Tavro
