#include "core/Settings.h"

#include "core/RuntimeModule.h"

namespace Tavro {

std::string Settings::GetOr(const std::string& name, const std::string& fallback) const {
    auto value = Get(name);
    return value ? *value : fallback;
}

namespace {

// QSettings is a module's (core/QtSettings.cpp), loaded when a program first
// makes its settings: a command that needs none never loads Qt.
MakeUserSettingsFunction QtSettingsMaker() {
    static const MakeUserSettingsFunction make = ModuleFunction<MakeUserSettingsFunction>(
        OpenModule(kUserSettingsModuleFile), kMakeUserSettingsEntry, kUserSettingsModuleFile);
    return make;
}

}  // namespace

std::unique_ptr<Settings> MakeUserSettings() { return std::unique_ptr<Settings>(QtSettingsMaker()()); }

std::optional<std::string> MemorySettings::Get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySettings::Set(const std::string& name, const std::string& value) { values_[name] = value; }

}  // namespace Tavro
