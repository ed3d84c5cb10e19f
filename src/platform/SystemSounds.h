#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The "Pop" sound: a short, soft click made here, so that no sound file needs installing.
constexpr int kPopSampleRate = 44100;
// Mono 32-bit floats at kPopSampleRate.
QByteArray popSamples();

// The alert beep and the short named sounds the dictation plays.
class SystemSounds
{
public:
    virtual ~SystemSounds() = default;
    virtual void beep() = 0;
    // Known names: "Pop". An unknown name plays nothing.
    virtual void play(const QString& name) = 0;

    static SystemSounds& system();
};

} // namespace platform
