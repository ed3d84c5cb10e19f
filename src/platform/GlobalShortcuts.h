#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "platform/KeyCombination.h"
#include "platform/KeyGrabber.h"

namespace platform {

class UserDefaults;

// Named global shortcuts: each name's key combination lives in the user defaults (one
// string entry per name holding the stored JSON form) and is registered system-wide while
// the name is enabled. Actions attached to a name run on every press or release of its
// current combination; a changed combination is registered again at once.
class GlobalShortcuts : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    GlobalShortcuts(UserDefaults& store, KeyGrabber& grabber, QObject* parent = nullptr);
    static GlobalShortcuts& shared();
    static QString storageKey(const QString& name);

    void declare(const QString& name);
    const QStringList& names() const { return m_names; }
    // Absent when nothing readable is stored for the name.
    std::optional<KeyCombination> combination(const QString& name) const;
    // The same, for a caller about to store a combination in its place: an unreadable value
    // is copied aside first.
    std::optional<KeyCombination> loadCombination(const QString& name);
    // Stores the combination (or, with none, removes the entry) and registers it.
    void setCombination(const std::optional<KeyCombination>& combination, const QString& name);
    // Names have no default of their own: resetting removes what is stored.
    void reset(const QStringList& names);
    // An action attached twice runs twice.
    void onKeyDown(const QString& name, Action action);
    void onKeyUp(const QString& name, Action action);

    // A disabled name keeps its stored combination but is not registered with the system.
    void setEnabled(const QString& name, bool enabled);
    bool isEnabled(const QString& name) const { return !m_disabled.contains(name); }
    // False when this session offers no global shortcuts (no X11 display).
    bool isAvailable() const;
    // Whether the name's combination is registered with the system right now.
    bool isRegistered(const QString& name) const;
    // Why the name's current combination could not be registered (another program holds
    // it, say); none when it is registered, disabled or unset.
    std::optional<KeyGrabber::GrabResult> registrationFailure(const QString& name) const;

signals:
    void shortcutChanged(const QString& name);

private:
    void storeChanged(const QString& key);
    void sync();
    void dispatch(const KeyCombination& combination, bool down);

    UserDefaults& m_store;
    KeyGrabber& m_grabber;
    QStringList m_names;
    QSet<QString> m_disabled;
    QHash<QString, QList<Action>> m_downActions;
    QHash<QString, QList<Action>> m_upActions;
    // Each declared name's combination as last read from the store.
    QHash<QString, std::optional<KeyCombination>> m_current;
    QList<KeyCombination> m_registered;
    // Per name, the combination that could not be registered; tried again once the name's
    // combination is stored anew.
    struct Failure
    {
        KeyCombination combination;
        KeyGrabber::GrabResult result;
    };
    QHash<QString, Failure> m_failed;
};

} // namespace platform
