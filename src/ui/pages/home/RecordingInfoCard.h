#pragma once

#include "ui/kit/CardFrame.h"

class AudioDeviceService;
class AudioHealthStatusRow;
class AudioQuickCheck;
class DictationControl;
class InfoRow;
class UserSettings;

// "Recording Settings": the chosen microphone, the shortcut, the recording mode and the
// maximum duration, then the audio status row.
class RecordingInfoCard : public CardFrame
{
    Q_OBJECT
public:
    RecordingInfoCard(DictationControl& dictation, AudioDeviceService& devices,
        UserSettings& settings, AudioQuickCheck& check, QWidget* parent = nullptr);

    // "300s" for 300 seconds, "90s" for 90.9: whole seconds, cut toward zero.
    static QString maxDurationText(double seconds);

    InfoRow* row(int index) const { return m_rows.at(index); }
    AudioHealthStatusRow* audioHealthRow() const { return m_audioHealth; }

private:
    void refresh();

    DictationControl& m_dictation;
    AudioDeviceService& m_devices;
    UserSettings& m_settings;
    QList<InfoRow*> m_rows;
    AudioHealthStatusRow* m_audioHealth;
};
