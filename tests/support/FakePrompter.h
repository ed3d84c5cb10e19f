#pragma once

#include <QList>

#include "platform/Prompter.h"

// Answers every alert at once with `answer` (a button index, or -1), and keeps the alerts.
class FakePrompter : public platform::Prompter
{
public:
    int answer = -1;
    QList<platform::Alert> alerts;

    QCoro::Task<int> showAlert(platform::Alert alert) override
    {
        alerts.append(alert);
        co_return answer;
    }
};
