#include "X11Connection.h"

#include <QtCore/QByteArray>

X11Connection* X11Connection::shared()
{
    static X11Connection connection;
    return &connection;
}
