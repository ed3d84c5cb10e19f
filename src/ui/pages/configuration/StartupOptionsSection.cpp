#include "ui/pages/configuration/StartupOptionsSection.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"

StartupOptionsSection::StartupOptionsSection(UserSettings& settings, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Startup"), QStringLiteral("power"), parent)
    , m_settings(settings)
    , m_launch(new QCheckBox(QStringLiteral("Launch Quillmar at login"), card()))
    , m_dock(new QCheckBox(LinuxWording::text(u"Show in Dock"), card()))
{
    setObjectName(QStringLiteral("startupOptionsSection"));
    m_launch->setObjectName(QStringLiteral("launchAtLogin"));
    m_dock->setObjectName(QStringLiteral("showInDock"));
    setOnCard(m_launch);
    setOnCard(m_dock);
    cardColumn()->addWidget(m_launch);
    cardColumn()->addWidget(m_dock);
    connect(
        m_launch, &QCheckBox::toggled, this, [this](bool on) { m_settings.setLaunchAtLogin(on); });
    connect(m_dock, &QCheckBox::toggled, this, [this](bool on) { m_settings.setShowInDock(on); });
    connect(
        &m_settings, &UserSettings::launchAtLoginChanged, this, &StartupOptionsSection::refresh);
    connect(&m_settings, &UserSettings::showInDockChanged, this, &StartupOptionsSection::refresh);
    refresh();
}

void StartupOptionsSection::refresh()
{
    const QSignalBlocker blockLaunch(m_launch);
    const QSignalBlocker blockDock(m_dock);
    m_launch->setChecked(m_settings.launchAtLogin());
    m_dock->setChecked(m_settings.showInDock());
}
