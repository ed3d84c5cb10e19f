#include "platform/AccessibilityQuery.h"

#include "platform/AccessibilityTrust.h"
#include "platform/Prompter.h"

namespace platform {
namespace {

// Linux has no grant to ask for: what a user can change is the session type, so the
// prompt says that and where the text went.
QCoro::Task<> explainMissingTrust()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = QStringLiteral("Automatic Pasting Is Not Available");
    alert.informativeText = QStringLiteral(
        "Quillmar pastes by sending Ctrl+V to the window you were using, which needs an X11 "
        "session with the XTEST extension. Your text is copied to the clipboard: paste it "
        "with Ctrl+V.");
    alert.buttons = { QStringLiteral("OK") };
    co_await Prompter::shared().showAlert(alert);
}

class SystemAccessibilityQuery : public AccessibilityQuery
{
public:
    bool isTrusted(bool prompt) override
    {
        const bool trusted = isAccessibilityTrusted();
        if (!trusted && prompt) explainMissingTrust();
        return trusted;
    }
};

} // namespace

AccessibilityQuery& AccessibilityQuery::system()
{
    static SystemAccessibilityQuery query;
    return query;
}

} // namespace platform
