#pragma once

#include <QWidget>

class AudioDeviceService;
class AudioDiagnostics;
class AudioDiagnosticsSection;
class AudioSettingsSection;
class MicrophoneSelectionSection;
class SilenceDetectionSection;
class SoundEffectsSection;
class UserSettings;

namespace platform {
class Clock;
}

// The Sound page: the microphone, the audio diagnostics, and the recording, silence and
// sound-effect settings on one scrolling page. Built afresh on each visit, so the diagnostics
// card starts collapsed.
class SoundSettingsView : public QWidget
{
    Q_OBJECT
public:
    SoundSettingsView(AudioDeviceService& devices, UserSettings& settings,
        AudioDiagnostics& diagnostics, platform::Clock& clock, QWidget* parent = nullptr);

    MicrophoneSelectionSection* microphoneSection() const { return m_microphone; }
    AudioDiagnosticsSection* diagnosticsSection() const { return m_diagnostics; }
    AudioSettingsSection* audioSettingsSection() const { return m_audioSettings; }
    SilenceDetectionSection* silenceSection() const { return m_silence; }
    SoundEffectsSection* soundEffectsSection() const { return m_soundEffects; }
    bool showingDiagnostics() const;

private:
    MicrophoneSelectionSection* m_microphone;
    AudioDiagnosticsSection* m_diagnostics;
    AudioSettingsSection* m_audioSettings;
    SilenceDetectionSection* m_silence;
    SoundEffectsSection* m_soundEffects;
};
