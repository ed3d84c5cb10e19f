/*
 * Builds the Startup section with a launch-at-login switch, a failure caption under it and a
 * show-in-dock switch. The first switch asks LaunchAtLogin to register or unregister, and it is
 * redrawn from isRegistered whenever LaunchAtLogin or UserSettings reports a change. A failed
 * signal shows its reason in the caption. The dock switch only writes UserSettings. refresh reads
 * both states back with the switches' signals blocked.
 */
#include "ui/pages/configuration/StartupOptionsSection.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/LaunchAtLogin.h"
#include "desktop/LinuxWording.h"
#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/StyledLabel.h"

StartupOptionsSection::StartupOptionsSection(
    UserSettings& settings, LaunchAtLogin& launchAtLogin, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Startup"), QStringLiteral("power"), parent)
    , m_settings(settings)
    , m_launchAtLogin(launchAtLogin)
    , m_launch(new QCheckBox(QStringLiteral("Launch Quillmar at login"), card()))
    , m_launchFailure(new StyledLabel(QString(), TextStyle::caption, NamedColor::red, card()))
    , m_dock(new QCheckBox(LinuxWording::text(u"Show in Dock"), card()))
{
    setObjectName(QStringLiteral("startupOptionsSection"));
    m_launch->setObjectName(QStringLiteral("launchAtLogin"));
    m_dock->setObjectName(QStringLiteral("showInDock"));
    setOnCard(m_launch);
    setOnCard(m_dock);
    m_launchFailure->setObjectName(QStringLiteral("launchAtLoginFailure"));
    m_launchFailure->setTextFormat(Qt::PlainText);
    m_launchFailure->setWordWrap(true);
    m_launchFailure->hide();
    cardColumn()->addWidget(m_launch);
    cardColumn()->addWidget(m_launchFailure);
    cardColumn()->addWidget(m_dock);
    connect(m_launch, &QCheckBox::toggled, this, [this](bool on) {
        // Any earlier failure message is hidden before each new attempt.
        m_launchFailure->hide();
        m_launchAtLogin.setLaunchAtLogin(on);
    });
    connect(&m_launchAtLogin, &LaunchAtLogin::changed, this, &StartupOptionsSection::refresh);
    // The reason is shown as plain text after a fixed prefix, and it stays until the switch is
    // toggled again.
    connect(&m_launchAtLogin, &LaunchAtLogin::failed, this, [this](const QString& reason) {
        m_launchFailure->setText(QStringLiteral("Failed to set launch at login: ") + reason);
        m_launchFailure->show();
    });
    connect(m_dock, &QCheckBox::toggled, this, [this](bool on) { m_settings.setShowInDock(on); });
    connect(
        &m_settings, &UserSettings::launchAtLoginChanged, this, &StartupOptionsSection::refresh);
    connect(&m_settings, &UserSettings::showInDockChanged, this, &StartupOptionsSection::refresh);
    refresh();
}

void StartupOptionsSection::refresh()
{
    // Signals are blocked so that restoring the states does not call setLaunchAtLogin or
    // setShowInDock again.
    const QSignalBlocker blockLaunch(m_launch);
    const QSignalBlocker blockDock(m_dock);
    m_launch->setChecked(m_launchAtLogin.isRegistered());
    m_dock->setChecked(m_settings.showInDock());
}
