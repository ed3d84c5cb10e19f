#pragma once

#include <QList>
#include <QWidget>

#include "audio/AudioDevice.h"

class AudioDeviceService;
class CardFrame;
class MicrophoneDeviceRow;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class UserSettings;

// The Microphone card: the sound server's input devices, the chosen one marked. Choosing a row
// selects its device and stores the choice in the settings.
class MicrophoneSelectionSection : public QWidget
{
    Q_OBJECT
public:
    MicrophoneSelectionSection(
        AudioDeviceService& devices, UserSettings& settings, QWidget* parent = nullptr);

    void selectDevice(const AudioDevice& device);

    QList<MicrophoneDeviceRow*> rows() const { return m_rows; }
    QToolButton* refreshButton() const { return m_refresh; }
    QWidget* emptyState() const { return m_empty; }
    CardFrame* deviceList() const { return m_list; }

private:
    void rebuildRows();
    void markSelection();

    AudioDeviceService& m_devices;
    UserSettings& m_settings;
    QToolButton* m_refresh;
    CardFrame* m_list;
    QWidget* m_empty;
    StyledLabel* m_emptyText;
    QList<MicrophoneDeviceRow*> m_rows;
    QList<QWidget*> m_listItems;
};
