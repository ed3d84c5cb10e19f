#pragma once

#include "platform/KeyInjector.h"

namespace platform {

class X11Connection;

// Synthetic key events through the XTEST extension.
class X11KeyInjector : public KeyInjector
{
public:
    explicit X11KeyInjector(X11Connection* connection);
    Readiness preparePasteKeys() override;
    void postPasteKeys() override;

private:
    X11Connection* m_connection;
    unsigned m_control = 0;
    unsigned m_v = 0;
};

} // namespace platform
