/*
 * forProcess returns the address of one function-local X11Connection, built on first call.
 */
#include "X11Connection.h"

#include <QtCore/QByteArray>

X11Connection* X11Connection::forProcess()
{
    static X11Connection connection;
    return &connection;
}
