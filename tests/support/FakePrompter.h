#pragma once

#include <QList>

#include "platform/Prompter.h"

// Answers every alert at once with `answer` (a button index, or -1) and every save dialog
// with `savePath`, and keeps what was asked. With `forward` set, a real prompter shows each
// question and its user's answer is the one returned.
class FakePrompter : public platform::Prompter
{
public:
    int answer = -1;
    QList<platform::Alert> alerts;
    std::optional<QString> savePath;
    QList<platform::SaveRequest> saveRequests;
    platform::Prompter* forward = nullptr;

    QCoro::Task<int> showAlert(platform::Alert alert) override
    {
        alerts.append(alert);
        if (forward) co_return co_await forward->showAlert(alert);
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> chooseSaveFile(platform::SaveRequest request) override
    {
        saveRequests.append(request);
        if (forward) co_return co_await forward->chooseSaveFile(request);
        co_return savePath;
    }
};
