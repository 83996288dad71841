#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace Tavro {

std::string Settings::GetOr(const std::string& name, const std::string& fallback) const {
    auto value = Get(name);
    return value ? *value : fallback;
}

namespace {

// Strings are bytes (one byte a character, the system's 8-bit code page), so
// they cross into Qt as Latin-1 and come back the same way.
QString ToQt(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQt(const QString& s) { return s.toLatin1().toStdString(); }

class QtSettings : public Settings {
public:
    QtSettings() : settings_(kSettingsOrganisation, kSettingsApplication) {}

    std::optional<std::string> Get(const std::string& name) const override {
        QVariant value = settings_.value(ToQt(name));
        if (!value.isValid()) return std::nullopt;
        return FromQt(value.toString());
    }

    void Set(const std::string& name, const std::string& value) override {
        settings_.setValue(ToQt(name), ToQt(value));
        settings_.sync();
    }

    void SetSecret(const std::string& name, const std::string& value) override {
#ifndef _WIN32
        // The registry key on Windows is the user's own; the INI file elsewhere
        // is made owner-only before the key is written into it, and again after
        // QSettings replaced it.
        const QString file = settings_.fileName();
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!QFileInfo::exists(file)) {
            QFile create(file);
            (void)create.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Set(name, value);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
        Set(name, value);
#endif
    }

private:
    mutable QSettings settings_;
};

}  // namespace

std::unique_ptr<Settings> MakeUserSettings() { return std::make_unique<QtSettings>(); }

std::optional<std::string> MemorySettings::Get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySettings::Set(const std::string& name, const std::string& value) { values_[name] = value; }

}  // namespace Tavro
