#pragma once

#include <functional>

#include <QList>

#include "platform/WindowFocus.h"

// The desktop's windows as the test arranges them. After `activate`, the activated window
// comes to the front once `checksUntilFrontmost` more frontmost queries have been made
// (never when it is negative). The keyboard focus follows the front window unless `focus`
// names another one.
class FakeWindowFocus : public platform::WindowFocus
{
public:
    std::optional<platform::WindowInfo> front;
    QList<quint64> ownWindows;
    // Windows the test has closed.
    QList<quint64> closedWindows;
    QList<quint64> activated;
    int checksUntilFrontmost = 0;
    int frontmostQueries = 0;
    std::optional<quint64> focus;
    int focusQueries = 0;

    std::optional<platform::WindowInfo> frontmostWindow() override
    {
        ++frontmostQueries;
        if (m_pending && m_remaining-- <= 0) {
            front = m_pending;
            m_pending.reset();
        }
        return front;
    }
    bool isOwnWindow(const platform::WindowInfo& window) override
    {
        return ownWindows.contains(window.id);
    }
    bool hasInputFocus(const platform::WindowInfo& window) override
    {
        ++focusQueries;
        return focus ? *focus == window.id : front && front->id == window.id;
    }
    bool exists(const platform::WindowInfo& window) override
    {
        return !closedWindows.contains(window.id);
    }
    void activate(const platform::WindowInfo& window) override
    {
        activated.append(window.id);
        if (checksUntilFrontmost < 0) return;
        m_pending = window;
        m_remaining = checksUntilFrontmost - 1;
    }

private:
    std::optional<platform::WindowInfo> m_pending;
    int m_remaining = 0;
};
