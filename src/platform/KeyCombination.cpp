/*
 * Converts a stored shortcut between its Carbon form, event modifier flags, a compact JSON string
 * and text for people. The kModifiers table drives every modifier conversion here and fixes the
 * order of the spelled-out modifiers. Key names and Qt keys come from KeyCodeTable; when the key
 * or a modifier has no entry there, the native text forms fall back to description.
 */
#include "platform/KeyCombination.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>

#include "platform/KeyCodeTable.h"

namespace platform {
namespace {

struct ModifierPair
{
    int carbon;
    quint32 flag;
    const char* name;
};

// In the order a shortcut is usually spelled.
constexpr ModifierPair kModifiers[] = {
    { KeyCombination::controlKey, KeyCombination::controlFlag, "Ctrl" },
    { KeyCombination::optionKey, KeyCombination::optionFlag, "Alt" },
    { KeyCombination::shiftKey, KeyCombination::shiftFlag, "Shift" },
    { KeyCombination::commandKey, KeyCombination::commandFlag, "Super" },
    { KeyCombination::functionKey, KeyCombination::functionFlag, "Fn" },
};

// Whole numbers within int only: 49.5, 3e9, NaN and infinity are all refused.
std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < INT_MIN || number > INT_MAX) return std::nullopt;
    return int(number);
}

} // namespace

KeyCombination KeyCombination::fromEventFlags(int keyCode, quint32 flags)
{
    // Flag bits with no row in kModifiers are ignored, so unrelated event flags never reach the
    // stored set.
    KeyCombination combination { keyCode, 0 };
    for (const auto& modifier : kModifiers)
        if (flags & modifier.flag) combination.carbonModifiers |= modifier.carbon;
    return combination;
}

quint32 KeyCombination::eventFlags() const
{
    quint32 flags = 0;
    for (const auto& modifier : kModifiers)
        if (carbonModifiers & modifier.carbon) flags |= modifier.flag;
    return flags;
}

QString KeyCombination::toStoredString() const
{
    const QJsonObject object { { QStringLiteral("carbonKeyCode"), carbonKeyCode },
        { QStringLiteral("carbonModifiers"), carbonModifiers } };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<KeyCombination> KeyCombination::fromStoredString(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return std::nullopt;
    // A missing member reads as undefined, which is not a double, so wholeNumber refuses it;
    // members other than these two are ignored.
    const auto keyCode = wholeNumber(document.object().value(QStringLiteral("carbonKeyCode")));
    const auto modifiers = wholeNumber(document.object().value(QStringLiteral("carbonModifiers")));
    if (!keyCode || !modifiers) return std::nullopt;
    return KeyCombination { *keyCode, *modifiers };
}

// Example: controlKey | shiftKey with key code 49 gives "Ctrl+Shift+Space", while an unknown key
// code 200 ends in "key 200".
QString KeyCombination::description() const
{
    QString text;
    for (const auto& modifier : kModifiers)
        if (carbonModifiers & modifier.carbon) text += QLatin1String(modifier.name) + u'+';
    const auto* key = KeyCodeTable::byCarbonKeyCode(carbonKeyCode);
    return text + (key ? key->name : QStringLiteral("key %1").arg(carbonKeyCode));
}

QString KeyCombination::nativeText() const
{
    const auto* key = KeyCodeTable::byCarbonKeyCode(carbonKeyCode);
    const auto modifiers = KeyCodeTable::qtModifiers(carbonModifiers);
    // A key outside the table, or a modifier Qt cannot express such as Fn, leaves only the
    // description to show.
    if (!key || !modifiers) return description();
    return QKeySequence(QKeyCombination(*modifiers, Qt::Key(key->qtKey)))
        .toString(QKeySequence::NativeText);
}

QStringList KeyCombination::nativeKeyCaps() const
{
    const auto* key = KeyCodeTable::byCarbonKeyCode(carbonKeyCode);
    // The fallback splits the description on '+', which keeps modifiers and key apart because no
    // modifier or table key name holds a '+'.
    if (!key || !KeyCodeTable::qtModifiers(carbonModifiers)) return description().split(u'+');
    const QString keyText = QKeySequence(key->qtKey).toString(QKeySequence::NativeText);
    const QString whole = nativeText();
    // The key's own name may hold a "+" ("Ctrl++"): split only what comes before it.
    QStringList caps = whole.left(whole.size() - keyText.size()).split(u'+', Qt::SkipEmptyParts);
    // Traced: with whole "Ctrl++" and keyText "+", the left part "Ctrl+" splits to {"Ctrl"} and
    // "+" is appended as the last cap.
    caps.append(keyText);
    return caps;
}

} // namespace platform
