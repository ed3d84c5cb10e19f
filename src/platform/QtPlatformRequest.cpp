/*
 * Sets QT_QPA_PLATFORM to xcb only when the user left it unset or empty; release() removes it only
 * if this object set it.
 */
#include "platform/QtPlatformRequest.h"

#include <QtGlobal>

namespace platform {

namespace {
constexpr char kVariable[] = "QT_QPA_PLATFORM";
}

QtPlatformRequest::QtPlatformRequest()
{
    if (!qEnvironmentVariableIsEmpty(kVariable)) return;
    qputenv(kVariable, "xcb");
    m_set = true;
}

void QtPlatformRequest::release()
{
    if (!m_set) return;
    qunsetenv(kVariable);
    m_set = false;
}

} // namespace platform
