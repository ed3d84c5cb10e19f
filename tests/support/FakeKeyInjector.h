#pragma once

#include "platform/KeyInjector.h"

class FakeKeyInjector : public platform::KeyInjector
{
public:
    Readiness readiness = Readiness::ready;
    int pastes = 0;

    Readiness preparePasteKeys() override { return readiness; }
    void postPasteKeys() override { ++pastes; }
};
