#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace platform {

// A modal question with a few buttons, asked without blocking the event loop.
struct Alert
{
    enum class Style { informational, warning };
    Style style = Style::informational;
    QString messageText;
    QString informativeText; // shown as plain text
    QStringList buttons; // the first is the default
    // The button that Escape and the window's close button stand for; -1 for none.
    int cancelButton = -1;
};

// Where to save a file: the dialog proposes a name and offers one file type.
struct SaveRequest
{
    QString title;
    QString proposedName;
    QString nameFilter; // "Plain text (*.txt)"
    QString defaultSuffix; // "txt": added to a name typed without an extension
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    // The index of the button that closed the alert (Escape and closing the window give the
    // cancel button), or -1 when it was closed otherwise.
    virtual QCoro::Task<int> showAlert(Alert alert) = 0;
    // The chosen path, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(SaveRequest request) = 0;
};

} // namespace platform
