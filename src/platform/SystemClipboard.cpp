/*
 * Backs Clipboard::system() with one shared object over Qt's clipboard; without a QGuiApplication,
 * text() returns empty and setText() only logs.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/Log.h"

namespace platform {
namespace {

// QClipboard serves the text to other applications for as long as this process runs.
class SystemClipboard : public Clipboard
{
public:
    void setText(const QString& text) override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            logOut(QStringLiteral("[Clipboard] No clipboard without a graphical session"));
            return;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(text, QClipboard::Clipboard);
        // The text also goes to the selection (middle-click paste) where the platform has one, so
        // either paste gives it; text() reads only the clipboard.
        if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
    }
    QString text() const override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    }
};

} // namespace

Clipboard& Clipboard::system()
{
    static SystemClipboard clipboard;
    return clipboard;
}

} // namespace platform
