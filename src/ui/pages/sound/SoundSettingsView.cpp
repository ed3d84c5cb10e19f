/*
 * Builds the Sound page as one PageScrollArea holding five section widgets, each given the
 * services it reads or writes. The view keeps pointers to the sections so callers can reach them.
 * showingDiagnostics passes on the diagnostics card's expanded state.
 */
#include "ui/pages/sound/SoundSettingsView.h"

#include <QVBoxLayout>

#include "ui/kit/PageScrollArea.h"
#include "ui/pages/sound/AudioDiagnosticsSection.h"
#include "ui/pages/sound/AudioSettingsSection.h"
#include "ui/pages/sound/MicrophoneSelectionSection.h"
#include "ui/pages/sound/SilenceDetectionSection.h"
#include "ui/pages/sound/SoundEffectsSection.h"

SoundSettingsView::SoundSettingsView(AudioDeviceService& devices, UserSettings& settings,
    AudioDiagnostics& diagnostics, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("soundPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(page);

    // Every section is parented to the scroll area's content widget, so all of them are destroyed
    // with the page. The order of the addWidget calls below sets their order on the page.
    m_microphone = new MicrophoneSelectionSection(devices, settings, page->content());
    m_diagnostics = new AudioDiagnosticsSection(diagnostics, clock, page->content());
    m_audioSettings = new AudioSettingsSection(settings, page->content());
    m_silence = new SilenceDetectionSection(settings, page->content());
    m_soundEffects = new SoundEffectsSection(settings, page->content());
    page->column()->addWidget(m_microphone);
    page->column()->addWidget(m_diagnostics);
    page->column()->addWidget(m_audioSettings);
    page->column()->addWidget(m_silence);
    page->column()->addWidget(m_soundEffects);
    // The stretch keeps the cards at the top when the page is taller than their combined height.
    page->column()->addStretch(1);
}

bool SoundSettingsView::showingDiagnostics() const
{
    return m_diagnostics->isExpanded();
}
