#pragma once

#include <functional>
#include <memory>

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "settings/SettingsEnums.h"

class UserSettings;
namespace platform {
class UserDefaults;
}

// A throw-away home for a run of the real application: its own XDG folders, a settings
// record written in advance and, when asked, the generated test model in place of a
// downloaded one.
class AppHome
{
public:
    AppHome();
    ~AppHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString configHome() const { return path() + QStringLiteral("/config"); }
    QString dataHome() const { return path() + QStringLiteral("/data"); }
    QString stateHome() const { return path() + QStringLiteral("/state"); }
    // The application's user defaults folder inside this home.
    platform::UserDefaults& defaults();

    // The caller's environment with HOME and the XDG folders pointing here.
    QProcessEnvironment environment() const;
    // Changes the stored settings record through the settings object itself.
    void editSettings(const std::function<void(UserSettings&)>& edit);
    // Writes a generated model as the file of `variant`; returns why not, or empty.
    // `size`: "mini" (fast), or "tiny" / "base" for the real dimensions.
    QString placeTestModel(WhisperModelVariant variant, const QString& buildDir,
        const QString& size = QStringLiteral("mini"));
    QString modelPath(WhisperModelVariant variant) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::UserDefaults> m_defaults;
};
