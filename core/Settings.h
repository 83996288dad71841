#pragma once
// The per-user settings store: string values under one key path.
//
// The product stores its settings with QSettings under the organisation
// "Norvane Limited." and the application "KestrixTavro Server": the registry key
// HKEY_CURRENT_USER\Software\Norvane Limited.\KestrixTavro Server on Windows, an
// INI file under $XDG_CONFIG_HOME elsewhere. Tests use MemorySettings.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Tavro {

// A settings file that exists and cannot be read, or that other users can read.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Settings {
public:
    virtual ~Settings() = default;
    // The value stored under name, or nothing when it was never stored.
    virtual std::optional<std::string> Get(const std::string& name) const = 0;
    virtual void Set(const std::string& name, const std::string& value) = 0;
    // Values that hold key material: the store is made readable by its owner only.
    virtual void SetSecret(const std::string& name, const std::string& value) = 0;

    // The stored value, or fallback when there is none.
    std::string GetOr(const std::string& name, const std::string& fallback) const;
};

inline constexpr const char* kSettingsOrganisation = "Norvane Limited.";
inline constexpr const char* kSettingsApplication = "KestrixTavro Server";

// QSettings under the organisation and application names above. The file is
// created owner-only; throws SettingsError when it exists and cannot be read,
// or when users other than its owner can read or write it.
// QSettings lives in a module (below, in kestrix-tavro/, see
// core/RuntimeModule.h), loaded on the first call, so that a program that
// makes no settings loads no Qt; a module that cannot be loaded throws
// std::runtime_error.
std::unique_ptr<Settings> MakeUserSettings();

// The version of the Qt that the settings store runs on (its module is loaded).
const char* SettingsQtVersion();

// The module's file and entries.
inline constexpr const char* kUserSettingsModuleFile = "libKestrixTavroSettings.so";
using MakeUserSettingsFunction = Settings* (*)();
inline constexpr const char* kMakeUserSettingsEntry = "KestrixTavroMakeUserSettings";
using SettingsQtVersionFunction = const char* (*)();
inline constexpr const char* kSettingsQtVersionEntry = "KestrixTavroSettingsQtVersion";

class MemorySettings : public Settings {
public:
    std::optional<std::string> Get(const std::string& name) const override;
    void Set(const std::string& name, const std::string& value) override;
    void SetSecret(const std::string& name, const std::string& value) override { Set(name, value); }

private:
    std::map<std::string, std::string> values_;
};

}  // namespace Tavro
