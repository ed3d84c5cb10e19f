/*
 * Keeps named shortcuts grabbed through a KeyGrabber in line with the combinations stored in
 * UserDefaults. Declaring a name, toggling it and any store change for its key all lead to sync().
 * sync() rereads every name, ungrabs combinations no longer wanted, grabs new ones and records
 * failed grabs per name. The grabber's press and release signals reach dispatch(), which runs the
 * actions of every name whose last-read combination matches.
 */
#include "platform/GlobalShortcuts.h"

#include "platform/KeyGrabber.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/X11KeyGrabber.h"

namespace platform {

GlobalShortcuts::GlobalShortcuts(UserDefaults& store, KeyGrabber& grabber, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_grabber(grabber)
{
    // Construction goes on without a grabber: names can still be declared and stored, and sync()
    // only ungrabs.
    if (!m_grabber.isAvailable())
        logOut(QStringLiteral("[GlobalShortcuts] Global shortcuts are unavailable: this session "
                              "has no X11 display; use the menu to start and stop recordings"));
    // Every store change arrives here; storeChanged acts only on keys of declared names.
    connect(&m_store, &UserDefaults::valueChanged, this, &GlobalShortcuts::storeChanged);
    connect(&m_grabber, &KeyGrabber::pressed, this,
        [this](const KeyCombination& combination) { dispatch(combination, true); });
    connect(&m_grabber, &KeyGrabber::released, this,
        [this](const KeyCombination& combination) { dispatch(combination, false); });
}

GlobalShortcuts& GlobalShortcuts::shared()
{
    static auto* shortcuts = new GlobalShortcuts(UserDefaults::standard(), X11KeyGrabber::shared());
    return *shortcuts;
}

QString GlobalShortcuts::storageKey(const QString& name)
{
    return QStringLiteral("globalShortcut_") + name;
}

void GlobalShortcuts::declare(const QString& name)
{
    // A repeated declaration is ignored, so there is no second sync.
    if (m_names.contains(name)) return;
    m_names.append(name);
    sync();
}

std::optional<KeyCombination> GlobalShortcuts::combination(const QString& name) const
{
    const auto text = m_store.string(storageKey(name));
    if (!text) return std::nullopt;
    return KeyCombination::fromStoredString(*text);
}

std::optional<KeyCombination> GlobalShortcuts::loadCombination(const QString& name)
{
    return m_store.loadString(storageKey(name), KeyCombination::fromStoredString);
}

void GlobalShortcuts::setCombination(
    const std::optional<KeyCombination>& combination, const QString& name)
{
    // The store's change notice registers the new combination.
    if (combination)
        m_store.setString(storageKey(name), combination->toStoredString());
    else
        m_store.remove(storageKey(name));
}

void GlobalShortcuts::reset(const QStringList& names)
{
    for (const auto& name : names)
        m_store.remove(storageKey(name));
}

void GlobalShortcuts::onKeyDown(const QString& name, Action action)
{
    m_downActions[name].append(std::move(action));
}

void GlobalShortcuts::onKeyUp(const QString& name, Action action)
{
    m_upActions[name].append(std::move(action));
}

void GlobalShortcuts::setEnabled(const QString& name, bool enabled)
{
    if (enabled == isEnabled(name)) return;
    if (enabled)
        m_disabled.remove(name);
    else
        m_disabled.insert(name);
    sync();
}

bool GlobalShortcuts::isAvailable() const
{
    return m_grabber.isAvailable();
}

bool GlobalShortcuts::isRegistered(const QString& name) const
{
    // False for a disabled name even when another enabled name has its combination grabbed.
    if (!m_names.contains(name) || !isEnabled(name)) return false;
    const auto current = combination(name);
    return current && m_registered.contains(*current);
}

std::optional<KeyGrabber::GrabResult> GlobalShortcuts::registrationFailure(
    const QString& name) const
{
    if (!m_names.contains(name) || !isEnabled(name) || !m_failed.contains(name))
        return std::nullopt;
    const auto current = combination(name);
    // Checked against the live stored value, so a failure for a combination since replaced is not
    // reported.
    if (!current || *current != m_failed.value(name).combination) return std::nullopt;
    return m_failed.value(name).result;
}

void GlobalShortcuts::storeChanged(const QString& key)
{
    for (const auto& name : std::as_const(m_names)) {
        if (storageKey(name) != key) continue;
        m_failed.remove(name); // a newly stored combination is tried again

        // Resynced before the signal, so a listener asking isRegistered sees the new state.
        sync();
        emit shortcutChanged(name);
        return;
    }
}

void GlobalShortcuts::sync()
{
    QList<KeyCombination> wanted;
    QHash<int, QString> owners; // index in wanted -> first name, for the log line
    m_current.clear();
    // Declaration order decides sharing: two names with one combination grab it once, and the
    // first declared name owns it for failure records and logs.
    for (const auto& name : std::as_const(m_names)) {
        const auto current = combination(name);
        // Disabled names are recorded too, since dispatch matches their releases.
        m_current.insert(name, current);
        if (!isEnabled(name)) continue;
        if (!current || wanted.contains(*current)) continue;
        owners.insert(int(wanted.size()), name);
        wanted.append(*current);
    }
    // Walks backwards, so removeAt does not shift entries still to be visited.
    for (qsizetype i = m_registered.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_registered[i])) continue;
        m_grabber.ungrab(m_registered[i]);
        m_registered.removeAt(i);
    }
    if (!m_grabber.isAvailable()) return;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const KeyCombination& combination = wanted[i];
        const QString owner = owners.value(int(i));
        if (m_registered.contains(combination)) continue;
        // A combination that already failed for this owner is skipped until storeChanged clears
        // the record, so the failure is logged once rather than on every sync.
        if (m_failed.contains(owner) && m_failed.value(owner).combination == combination) continue;
        const auto result = m_grabber.grab(combination);
        if (result == KeyGrabber::GrabResult::grabbed) {
            m_registered.append(combination);
            continue;
        }
        // Keyed by owner only: other names sharing the combination get no record, so
        // registrationFailure reports nothing for them.
        m_failed.insert(owner, { combination, result });
        const QString why = result == KeyGrabber::GrabResult::heldByAnotherProgram
            ? QStringLiteral("another program already uses it")
            : QStringLiteral("this key cannot be used as a global shortcut here");
        logBoth(QStringLiteral("[GlobalShortcuts] Could not register %1 for \"%2\": %3")
                    .arg(combination.description(), owner, why));
    }
}

void GlobalShortcuts::dispatch(const KeyCombination& combination, bool down)
{
    // Copies: an action may attach, store or reset shortcuts while it runs.
    QList<Action> actions;
    for (const auto& name : std::as_const(m_names)) {
        // Disabled names still get their key-up actions, so a release after disabling mid-press is
        // not lost.
        if (!isEnabled(name) && down) continue;
        // Matches the combination read at the last sync; an unset name holds none and never
        // matches.
        if (combination != m_current.value(name)) continue;
        actions += (down ? m_downActions : m_upActions).value(name);
    }
    for (const auto& action : actions)
        action();
}

} // namespace platform
