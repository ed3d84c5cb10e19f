/*
 * Posting only re-emits the signal; listeners filter by name.
 */
#include "desktop/AppEvents.h"

void AppEvents::post(const QString& name, const QVariant& object)
{
    emit posted(name, object);
}
