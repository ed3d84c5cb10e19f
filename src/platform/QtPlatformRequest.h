#pragma once

#include <memory>

#include <QByteArray>

namespace platform {

// Shortcuts and pasting work only through X11 (XWayland in a Wayland session): asks Qt for its
// X11 platform, so that it does not first look for a Wayland plugin and log that none was
// found. The user's own choice stands. Once Qt has read it, `release` gives the environment
// back as the user had it: programs the app starts later must not be pushed onto X11.
class QtPlatformRequest
{
public:
    QtPlatformRequest();
    QtPlatformRequest(const QtPlatformRequest&) = delete;
    QtPlatformRequest& operator=(const QtPlatformRequest&) = delete;

    void release();

    // The application object, made while the request stands: Qt reads the variable only then.
    template <class Application>
    static std::unique_ptr<Application> application(int& argc, char** argv)
    {
        QtPlatformRequest request;
        auto made = std::make_unique<Application>(argc, argv);
        request.release();
        return made;
    }

private:
    bool m_set = false;
};

} // namespace platform
