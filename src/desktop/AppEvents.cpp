#include "desktop/AppEvents.h"

AppEvents& AppEvents::shared()
{
    static AppEvents events;
    return events;
}

void AppEvents::post(const QString& name, const QVariant& object)
{
    emit posted(name, object);
}
