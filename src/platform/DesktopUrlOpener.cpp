/*
 * Opens URLs through Qt's desktop services; system() hands every caller the same function-local
 * static instance.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace platform {
namespace {

class DesktopUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

UrlOpener& UrlOpener::system()
{
    static DesktopUrlOpener opener;
    return opener;
}

} // namespace platform
