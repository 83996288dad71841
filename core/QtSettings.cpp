// The settings store over QSettings: the module KestrixTavroSettings, which
// the server library loads when a program makes its settings (see
// core/Settings.cpp), so that a command that reads none loads no Qt.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <type_traits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include "core/PrivateFile.h"
#include "core/Settings.h"

namespace Tavro {
namespace {

// Strings are bytes (one byte a character, the tool's 8-bit code page), so
// they cross into Qt as Latin-1 and come back the same way.
QString ToQt(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQt(const QString& s) { return s.toLatin1().toStdString(); }

std::string LocalPath(const QString& file) { return file.toLocal8Bit().toStdString(); }

// The INI file is made owner-only before anything is written into it: its
// values include the log and VERIFY keys. The registry key on Windows is the
// user's own.
void CreateOwnerOnly(const QString& file) {
#ifndef _WIN32
    QDir().mkpath(QFileInfo(file).absolutePath());
    const std::string path = LocalPath(file);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#else
    (void)file;
#endif
}

// A settings file that is there but cannot be read would leave every value at
// its default, the log key among them: the public built-in one.
void CheckReadable(const QSettings& settings) {
#ifndef _WIN32
    const std::string path = LocalPath(settings.fileName());
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw SettingsError("the settings file " + path + " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) throw SettingsError("the settings file " + path + " is not a file");
    try {
        RefuseIfOthersCanReach(path, "the settings file");
    } catch (const PrivateFileError& e) {
        throw SettingsError(e.what());
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw SettingsError("the settings file " + path + " cannot be read: " + std::strerror(errno));
    ::close(fd);
#endif
    if (settings.status() != QSettings::NoError)
        throw SettingsError("the settings file " + LocalPath(settings.fileName()) + " cannot be read" +
                            (settings.status() == QSettings::FormatError ? ": it is no settings file" : ""));
}

class QtSettings : public Settings {
public:
    QtSettings() : settings_(kSettingsOrganisation, kSettingsApplication) { CheckReadable(settings_); }

    std::optional<std::string> Get(const std::string& name) const override {
        QVariant value = settings_.value(ToQt(name));
        if (!value.isValid()) return std::nullopt;
        return FromQt(value.toString());
    }

    void Set(const std::string& name, const std::string& value) override {
        const QString file = settings_.fileName();
        CreateOwnerOnly(file);
        settings_.setValue(ToQt(name), ToQt(value));
        settings_.sync();
#ifndef _WIN32
        // QSettings replaces the file through a temporary of its own.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
        if (settings_.status() != QSettings::NoError)
            throw SettingsError("the setting " + name + " cannot be saved in " + LocalPath(file));
    }

    void SetSecret(const std::string& name, const std::string& value) override { Set(name, value); }

private:
    mutable QSettings settings_;
};

}  // namespace
}  // namespace Tavro

// Throws SettingsError as the store's constructor does; the exception crosses
// into the server library, which is built with the same compiler and runtime.
extern "C" __attribute__((visibility("default"))) Tavro::Settings* KestrixTavroMakeUserSettings() {
    return new Tavro::QtSettings();
}

extern "C" __attribute__((visibility("default"))) const char* KestrixTavroSettingsQtVersion() { return qVersion(); }

// The entries have the types the library calls them through.
static_assert(std::is_same_v<decltype(&KestrixTavroMakeUserSettings), Tavro::MakeUserSettingsFunction>);
static_assert(std::is_same_v<decltype(&KestrixTavroSettingsQtVersion), Tavro::SettingsQtVersionFunction>);
