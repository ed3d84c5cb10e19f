#pragma once

#include <QToolButton>

struct AudioDevice;
class AudioDeviceService;
class QMenu;
class StyledLabel;
class UserSettings;

// The toolbar's microphone menu: the chosen input device's name (or "Select Microphone") on
// a soft rounded background; the menu lists every device, marks the system default and the
// chosen one, and offers "Refresh Devices". Choosing a device selects it in the device service
// and stores its identifier in the settings.
class MicrophoneToolbarButton : public QToolButton
{
    Q_OBJECT
public:
    MicrophoneToolbarButton(
        AudioDeviceService& devices, UserSettings& settings, QWidget* parent = nullptr);

    QString labelText() const;
    // Selects the device and stores the choice, also when it is the one already chosen.
    void selectDevice(const AudioDevice& device);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillMenu();
    void updateLabel();

    AudioDeviceService& m_devices;
    UserSettings& m_settings;
    QMenu* m_menu;
    StyledLabel* m_name;
};
