#pragma once

#include <QObject>

#include "platform/Prompter.h"

// Alerts as application-modal message boxes that do not block the event loop. The
// application makes one at start-up and hands it to every service that asks the user.
class PromptSheet : public QObject, public platform::Prompter
{
    Q_OBJECT
public:
    using QObject::QObject;
    QCoro::Task<int> showAlert(platform::Alert alert) override;
    QCoro::Task<std::optional<QString>> chooseSaveFile(platform::SaveRequest request) override;

signals:
    // The box is on screen (tests answer it from here).
    void shown(QWidget* box);
    void saveDialogShown(QWidget* dialog);
};
