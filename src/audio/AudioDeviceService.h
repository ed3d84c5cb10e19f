#pragma once

#include <optional>

#include <QList>
#include <QObject>

#include "audio/AudioDevice.h"

namespace platform {
class AudioDeviceBackend;
}

// The input devices the user can record from and the one chosen for recording. Stores
// nothing: callers keep the chosen identifier in the settings.
class AudioDeviceService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QList<AudioDevice> availableDevices READ availableDevices NOTIFY availableDevicesChanged)
    Q_PROPERTY(
        std::optional<AudioDevice> selectedDevice READ selectedDevice NOTIFY selectedDeviceChanged)
public:
    explicit AudioDeviceService(platform::AudioDeviceBackend& backend, QObject* parent = nullptr);
    static AudioDeviceService& shared();

    const QList<AudioDevice>& availableDevices() const { return m_availableDevices; }
    const std::optional<AudioDevice>& selectedDevice() const { return m_selectedDevice; }
    // False while the sound server cannot be reached: the empty list then has another cause
    // than a missing microphone.
    bool isSoundServerReachable() const;

    // Rebuilds the list from the sound server; keeps a still-listed selection as it was,
    // otherwise selects the default device, else the first, else none.
    void refreshDevices();
    // The listed device with this identifier, or none.
    void selectDevice(const QString& id);

signals:
    // Every assignment announces, even of an equal value.
    void availableDevicesChanged(const QList<AudioDevice>& devices);
    void selectedDeviceChanged(const std::optional<AudioDevice>& device);

private:
    std::optional<AudioDevice> fallbackChoice() const;
    void setAvailableDevices(const QList<AudioDevice>& devices);
    void setSelectedDevice(const std::optional<AudioDevice>& device);

    platform::AudioDeviceBackend& m_backend;
    QList<AudioDevice> m_availableDevices;
    std::optional<AudioDevice> m_selectedDevice;
};
