#pragma once

#include <QList>

#include "platform/KeyGrabber.h"

// A keyboard the test presses: grabs are recorded, and only grabbed combinations deliver.
class FakeKeyGrabber : public platform::KeyGrabber
{
public:
    bool available = true;
    QList<platform::KeyCombination> grabbed;
    QList<platform::KeyCombination> heldByOtherPrograms;

    bool isAvailable() const override { return available; }
    GrabResult grab(const platform::KeyCombination& combination) override
    {
        if (!available) return GrabResult::unavailable;
        if (heldByOtherPrograms.contains(combination)) return GrabResult::heldByAnotherProgram;
        if (!grabbed.contains(combination)) grabbed.append(combination);
        return GrabResult::grabbed;
    }
    void ungrab(const platform::KeyCombination& combination) override
    {
        grabbed.removeAll(combination);
    }

    // False when the combination is not grabbed: the key then goes to other applications.
    bool press(const platform::KeyCombination& combination)
    {
        if (!grabbed.contains(combination)) return false;
        emit pressed(combination);
        return true;
    }
    bool release(const platform::KeyCombination& combination)
    {
        if (!grabbed.contains(combination)) return false;
        emit released(combination);
        return true;
    }
};
