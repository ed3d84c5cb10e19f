/*
 * Declares X11Connection, whose only declared member is a static pointer-returning accessor.
 */
#pragma once

#include <QString>

#include "platform/Clock.h"

class X11Connection
{
public:
    static X11Connection* shared();
};
