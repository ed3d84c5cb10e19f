/*
 * Keeps the list of input sources reported by the sound backend together with one selected device,
 * and re-reads the list on every change notice from the backend. refreshDevices rebuilds the list,
 * marks the backend's default source, and replaces a selection that is missing or no longer listed
 * with the default device, or else the first one. Each setter emits its signal on every call, even
 * when nothing changed.
 */
#include "audio/AudioDeviceService.h"

#include <algorithm>

#include "platform/AudioDeviceBackend.h"

AudioDeviceService::AudioDeviceService(platform::AudioDeviceBackend& backend, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
{
    // The list is read once before connecting, so the service starts with devices and a selection.
    refreshDevices();
    // A notice only asks for a refresh, run after the current step like any other main-thread
    // task.
    connect(&m_backend, &platform::AudioDeviceBackend::sourcesChanged, this,
        &AudioDeviceService::refreshDevices, Qt::QueuedConnection);
}

AudioDeviceService& AudioDeviceService::shared()
{
    static AudioDeviceService service(platform::AudioDeviceBackend::system());
    return service;
}

void AudioDeviceService::refreshDevices()
{
    const std::optional<QString> defaultSource = m_backend.defaultSource();
    QList<AudioDevice> devices;
    for (const auto& source : m_backend.inputSources())
        devices.append({ source.name, source.description, defaultSource == source.name });
    setAvailableDevices(devices);

    if (!m_selectedDevice) {
        setSelectedDevice(fallbackChoice());
    }
    // Devices compare by id only, so a source whose description changed stays selected, while one
    // that vanished is replaced.
    if (m_selectedDevice && !m_availableDevices.contains(*m_selectedDevice)) {
        setSelectedDevice(fallbackChoice());
    }
}

bool AudioDeviceService::isSoundServerReachable() const
{
    return m_backend.isConnected();
}

void AudioDeviceService::selectDevice(const QString& id)
{
    const auto match = std::find_if(m_availableDevices.cbegin(), m_availableDevices.cend(),
        [&](const AudioDevice& device) { return device.id == id; });
    // An unknown id clears the selection; the next refresh then picks the fallback, because an
    // empty selection is replaced there.
    setSelectedDevice(match != m_availableDevices.cend() ? std::optional(*match) : std::nullopt);
}

std::optional<AudioDevice> AudioDeviceService::fallbackChoice() const
{
    // Example: with devices A and B, where B is the default, B is chosen; with neither marked
    // default, A is chosen; with no devices, nothing is selected.
    for (const auto& device : m_availableDevices)
        if (device.isDefault) return device;
    if (!m_availableDevices.isEmpty()) return m_availableDevices.first();
    return std::nullopt;
}

void AudioDeviceService::setAvailableDevices(const QList<AudioDevice>& devices)
{
    m_availableDevices = devices;
    emit availableDevicesChanged(m_availableDevices);
}

void AudioDeviceService::setSelectedDevice(const std::optional<AudioDevice>& device)
{
    m_selectedDevice = device;
    emit selectedDeviceChanged(m_selectedDevice);
}
