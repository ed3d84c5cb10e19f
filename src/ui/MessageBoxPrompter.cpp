/*
 * Shows a platform alert as a window-modal message box and suspends the calling coroutine until
 * the box finishes, without a nested event loop. The result is the index of the clicked button in
 * the alert's button list. The first button takes the accept role and is the default, and every
 * later button takes the reject role.
 */
#include "ui/MessageBoxPrompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroSignal>

QCoro::Task<int> MessageBoxPrompter::showAlert(platform::Alert alert)
{
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(alert.style == platform::Alert::Style::warning ? QMessageBox::Warning
                                                                : QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Quillmar"));
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    box->setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        auto* button = box->addButton(
            alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) box->setDefaultButton(button);
        buttons.append(button);
    }
    // The box deletes itself on close, so the guard tells whether it still exists after the await;
    // if it is gone, -1 is returned without touching it.
    QPointer<QMessageBox> guard(box);
    box->open();
    box->raise();
    box->activateWindow();
    co_await qCoro(box, &QMessageBox::finished);
    if (!guard) co_return -1;
    // indexOf yields -1 when the clicked button is not one of the added ones or no button was
    // clicked.
    co_return int(buttons.indexOf(box->clickedButton()));
}
