#pragma once

#include "platform/KeyInjector.h"

namespace platform {

class X11Connection;

// Synthetic key events through the XTEST extension.
class X11KeyInjector : public KeyInjector
{
public:
    explicit X11KeyInjector(X11Connection* connection);
    Readiness preparePasteKeys(PasteKeys keys = PasteKeys::controlV) override;
    void postPasteKeys() override;

private:
    X11Connection* m_connection;
    unsigned m_modifier = 0;
    unsigned m_key = 0;
};

} // namespace platform
