/*
 * Fakes the key injector. preparePasteKeys() remembers the requested combination and answers with
 * `readiness`, and each postPasteKeys() counts a paste and logs the remembered keys.
 */
#pragma once

#include <QList>

#include "platform/KeyInjector.h"

class FakeKeyInjector : public platform::KeyInjector
{
public:
    Readiness readiness = Readiness::ready;
    int pastes = 0;
    QList<PasteKeys> posted; // the combination of each paste

    Readiness preparePasteKeys(PasteKeys keys = PasteKeys::controlV) override
    {
        m_keys = keys;
        return readiness;
    }
    void postPasteKeys() override
    {
        ++pastes;
        // Without an earlier prepare, the paste logs controlV; otherwise it logs the last prepared
        // combination, for every later paste.
        posted.append(m_keys);
    }

private:
    PasteKeys m_keys = PasteKeys::controlV;
};
