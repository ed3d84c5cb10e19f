#pragma once

#include <QString>

namespace platform {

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
