#pragma once

#include <QString>

namespace platform {

// The desktop's clipboard (the CLIPBOARD selection on X11).
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Replaces whatever the clipboard held with this plain text; the primary selection gets
    // it too, which is what terminals paste on Shift+Insert.
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;

    static Clipboard& system();
};

} // namespace platform
