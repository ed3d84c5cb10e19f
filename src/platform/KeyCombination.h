#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace platform {

// A global shortcut as it is stored: the Mac virtual key code and the classic Carbon
// modifier set, whatever desktop we run on; KeyCodeTable maps them to X11 and Qt.
struct KeyCombination
{
    static constexpr int commandKey = 256;
    static constexpr int shiftKey = 512;
    static constexpr int optionKey = 2048;
    static constexpr int controlKey = 4096;
    static constexpr int functionKey = 131072;

    // Event modifier flags, the form in which callers name a modifier set.
    static constexpr quint32 controlFlag = 0x40000;
    static constexpr quint32 shiftFlag = 0x20000;
    static constexpr quint32 optionFlag = 0x80000;
    static constexpr quint32 commandFlag = 0x100000;
    static constexpr quint32 functionFlag = 0x800000;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    static KeyCombination fromEventFlags(int keyCode, quint32 flags);
    quint32 eventFlags() const;

    // The stored form: a compact JSON object {"carbonKeyCode":n,"carbonModifiers":m}.
    QString toStoredString() const;
    // Absent unless the text is a JSON object with both members as whole numbers.
    static std::optional<KeyCombination> fromStoredString(const QString& text);

    // "Ctrl+Shift+Space", for log lines.
    QString description() const;
    // The combination as the desktop writes it for people (Qt's native text).
    QString nativeText() const;
    // The same, one key cap per modifier and one for the key: {"Ctrl", "Shift", "Space"}.
    QStringList nativeKeyCaps() const;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

} // namespace platform
