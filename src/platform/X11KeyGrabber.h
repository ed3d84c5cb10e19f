#pragma once

#include <QHash>
#include <QList>

#include "platform/KeyGrabber.h"

namespace platform {

class X11Connection;

// Passive key grabs on the root window, one per lock-key variant (Caps Lock, Num Lock), with
// XKB detectable auto-repeat so that a held key gives one press and one release.
class X11KeyGrabber : public KeyGrabber
{
    Q_OBJECT
public:
    // A null connection gives a grabber that is not available.
    explicit X11KeyGrabber(X11Connection* connection, QObject* parent = nullptr);
    ~X11KeyGrabber() override;
    static X11KeyGrabber& shared();

    bool isAvailable() const override { return m_connection != nullptr; }
    GrabResult grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;

private:
    struct Grab
    {
        unsigned keycode;
        unsigned modifiers;
        KeyCombination combination;
    };
    void handleKeyEvent(bool down, unsigned keycode, unsigned state);
    QList<unsigned> lockVariants() const;

    X11Connection* m_connection;
    unsigned m_numLockMask = 0;
    QList<Grab> m_grabs;
    // Keys pressed through a grab and not yet released, with what they matched.
    QHash<unsigned, KeyCombination> m_held;
};

} // namespace platform
