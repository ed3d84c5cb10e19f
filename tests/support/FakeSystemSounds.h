#pragma once

#include <QStringList>

#include "platform/SystemSounds.h"

// Counts beeps and keeps the names of the sounds played.
class FakeSystemSounds : public platform::SystemSounds
{
public:
    int beeps = 0;
    QStringList played;
    void beep() override { ++beeps; }
    void play(const QString& name) override { played.append(name); }
};
