/*
 * Declares HotkeyService, a QObject with a static shared accessor and reload.
 */
#pragma once

#include <QObject>

#include "platform/GlobalShortcuts.h"
#include "settings/UserSettings.h"

class HotkeyService : public QObject
{
public:
    static HotkeyService& shared();
    void reload();
};
