/*
 * Assembles the Configuration page from five sections, each given only the settings objects it
 * needs, stacked in a scroll area's column in a fixed order.
 */
#include "ui/pages/configuration/ConfigurationView.h"

#include <QVBoxLayout>

#include "ui/kit/PageScrollArea.h"
#include "ui/pages/configuration/KeyboardShortcutsSection.h"
#include "ui/pages/configuration/LanguageSettingsSection.h"
#include "ui/pages/configuration/RecordingModeSection.h"
#include "ui/pages/configuration/RecordingWindowStyleSection.h"
#include "ui/pages/configuration/StartupOptionsSection.h"

ConfigurationView::ConfigurationView(UserSettings& settings, LaunchAtLogin& launchAtLogin,
    platform::GlobalShortcuts& shortcuts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("configurationView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    layout->addWidget(page);
    // Sections are parented to the scroll area's content widget and then added to its column; the
    // final stretch keeps them packed at the top when the page is taller than they are.
    m_shortcuts = new KeyboardShortcutsSection(shortcuts, page->content());
    m_windowStyle = new RecordingWindowStyleSection(settings, page->content());
    m_mode = new RecordingModeSection(settings, page->content());
    m_language = new LanguageSettingsSection(settings, page->content());
    m_startup = new StartupOptionsSection(settings, launchAtLogin, page->content());
    page->column()->addWidget(m_shortcuts);
    page->column()->addWidget(m_windowStyle);
    page->column()->addWidget(m_mode);
    page->column()->addWidget(m_language);
    page->column()->addWidget(m_startup);
    page->column()->addStretch(1);
}
