#include "platform/SystemSounds.h"

#include <cmath>

#include <QCoreApplication>

#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/PulsePlayback.h"

namespace platform {

// A 1.1 kHz tone with a fast decay.
QByteArray popSamples()
{
    const int count = kPopSampleRate * 70 / 1000;
    QByteArray bytes(count * int(sizeof(float)), Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kPopSampleRate;
        out[i] = float(0.35 * std::exp(-t * 60.0) * std::sin(2.0 * M_PI * 1100.0 * t));
    }
    return bytes;
}

namespace {

// Each sound is a playback of its own, so a sound server that restarted plays the next one.
class DesktopSystemSounds : public SystemSounds
{
public:
    void beep() override { platform::beep(); }

    void play(const QString& name) override
    {
        if (name != QStringLiteral("Pop")) return;
        // Owned by the application, so a sound still playing at quit is closed with it
        // rather than left to a thread of its own.
        auto* playback
            = new PulsePlayback(popSamples(), kPopSampleRate, 1, QCoreApplication::instance());
        QObject::connect(playback, &PulsePlayback::finished, playback, &QObject::deleteLater);
        QObject::connect(
            playback, &PulsePlayback::failed, playback, [playback](const QString& why) {
                logOut(QStringLiteral("[SystemSounds] Cannot play a sound: ") + why);
                playback->deleteLater();
            });
        playback->start();
    }
};

} // namespace

SystemSounds& SystemSounds::system()
{
    static DesktopSystemSounds sounds;
    return sounds;
}

} // namespace platform
