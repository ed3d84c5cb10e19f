#pragma once

#include "platform/Prompter.h"

// Alerts as window-modal message boxes, awaited without a nested event loop.
class MessageBoxPrompter : public platform::Prompter
{
public:
    QCoro::Task<int> showAlert(platform::Alert alert) override;
};
