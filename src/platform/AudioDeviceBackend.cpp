/*
 * Narrows the backend's source list to microphones, dropping sink monitors but keeping the
 * server's order.
 */
#include "platform/AudioDeviceBackend.h"

namespace platform {

QList<AudioSourceInfo> AudioDeviceBackend::inputSources() const
{
    QList<AudioSourceInfo> inputs;
    for (const auto& source : sources())
        if (!source.isMonitor) inputs.append(source);
    return inputs;
}

} // namespace platform
