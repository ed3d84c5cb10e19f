/*
 * Sets up a throw-away home for one run of the application, with config, data and state folders
 * under a temporary directory and a user defaults store opened inside the config folder.
 * environment() points a child process's HOME and XDG variables at those folders. editSettings()
 * writes the settings record through the same defaults store. placeTestModel() runs a build tool
 * that writes a model file at the path modelPath() computes.
 */
#include "support/AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperModelFile.h"
#include "support/MemorySecretStore.h"

AppHome::AppHome()
{
    // mkpath also creates missing parents, so each folder exists before the defaults store below
    // is opened inside config.
    for (const QString& folder : { configHome(), dataHome(), stateHome() })
        QDir().mkpath(folder);
    m_defaults = std::make_unique<platform::UserDefaults>(
        configHome() + QStringLiteral("/Quillmar/defaults"));
}

AppHome::~AppHome() = default;

platform::UserDefaults& AppHome::defaults()
{
    return *m_defaults;
}

QProcessEnvironment AppHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
    // A session of its own: the one-instance lock of one test's app never meets another's.
    const QString runtime = path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG base directory rules expect the runtime folder to be usable by its owner alone, so
    // group and other access are left off.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

void AppHome::editSettings(const std::function<void(UserSettings&)>& edit)
{
    MemorySecretStore secrets;
    UserSettings settings(*m_defaults, secrets);
    // The edit runs on a settings object loaded from this home's defaults. Saving it afterwards
    // writes those changes into the record the launched app will read.
    edit(settings);
    settings.save();
}

QString AppHome::modelPath(WhisperModelVariant variant) const
{
    const QString name = modelName(variant);
    // For a variant whose name is N, this gives <home>/data/Quillmar/Models/N/ followed by the
    // file name that fileNameFor(N) gives.
    return dataHome() + QStringLiteral("/Quillmar/Models/") + name + QLatin1Char('/')
        + platform::WhisperModelFile::fileNameFor(name);
}

QString AppHome::placeTestModel(
    WhisperModelVariant variant, const QString& buildDir, const QString& size)
{
    const QString target = modelPath(variant);
    QDir().mkpath(QFileInfo(target).path());
    QProcess maker;
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(buildDir + QStringLiteral("/tools/quillmar-make-test-model"), { size, target });
    if (!maker.waitForFinished(60000)) return QStringLiteral("the model generator did not finish");
    // A crash and a nonzero exit code are both failures. The merged output carries the generator's
    // own message.
    if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        return QStringLiteral("the model generator failed: ")
            + QString::fromLocal8Bit(maker.readAll());
    // An empty string is the success signal that callers test with isEmpty().
    return {};
}
