#pragma once

#include <QWidget>

class AudioDeviceService;
class AudioQuickCheck;
class DictationControl;
class PasteboardService;
class QuickActionsCard;
class RecentActivityCard;
class RecordingInfoCard;
class StatusCard;
class UserSettings;

// The Home page: the status card, the quick actions, the recording information and the
// recent transcriptions, top to bottom in a scrolling column. It holds no state of its own.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    HomeView(DictationControl& dictation, AudioDeviceService& devices, UserSettings& settings,
        PasteboardService& pasteboard, AudioQuickCheck& audioCheck, QWidget* parent = nullptr);

    StatusCard* statusCard() const { return m_status; }
    QuickActionsCard* quickActionsCard() const { return m_actions; }
    RecordingInfoCard* recordingInfoCard() const { return m_recording; }
    RecentActivityCard* recentActivityCard() const { return m_recent; }

private:
    StatusCard* m_status;
    QuickActionsCard* m_actions;
    RecordingInfoCard* m_recording;
    RecentActivityCard* m_recent;
};
