#include "platform/Prompter.h"

#include "platform/Log.h"

namespace platform {
namespace {

Prompter* g_installed = nullptr;

// Hands each alert to whichever prompter is installed when the alert is shown, so services
// made before the windows exist still reach them.
class ForwardingPrompter : public Prompter
{
public:
    QCoro::Task<int> showAlert(Alert alert) override
    {
        if (g_installed) co_return co_await g_installed->showAlert(std::move(alert));
        logOut(QStringLiteral("[Prompter] No window to show \"%1\"; answered as closed")
                   .arg(alert.messageText));
        co_return -1;
    }
};

} // namespace

Prompter& Prompter::shared()
{
    static ForwardingPrompter prompter;
    return prompter;
}

void Prompter::install(Prompter* prompter)
{
    g_installed = prompter;
}

} // namespace platform
