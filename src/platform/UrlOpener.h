#pragma once

#include <QUrl>

namespace platform {

// Opens an address with the desktop's default handler (a web address in the browser).
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;

    static UrlOpener& system();
};

} // namespace platform
