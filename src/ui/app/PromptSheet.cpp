#include "ui/app/PromptSheet.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroSignal>

QCoro::Task<int> PromptSheet::showAlert(platform::Alert alert)
{
    QPointer<QMessageBox> box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Quillmar"));
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    // Feed notes and other outside text must never be read as markup.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        box->setIconPixmap(appIcon.pixmap(64, 64));
    else
        box->setIcon(alert.style == platform::Alert::Style::warning ? QMessageBox::Warning
                                                                    : QMessageBox::Information);
    QList<QAbstractButton*> buttons;
    for (const QString& title : std::as_const(alert.buttons)) {
        auto* button = box->addButton(title, QMessageBox::AcceptRole);
        buttons.append(button);
    }
    if (!buttons.isEmpty()) box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));

    QPointer<QAbstractButton> clicked;
    connect(box, &QMessageBox::buttonClicked, box,
        [&clicked](QAbstractButton* button) { clicked = button; });
    bool finished = false;
    connect(box, &QMessageBox::finished, box, [&finished] { finished = true; });
    box->show();
    box->raise();
    box->activateWindow();
    emit shown(box);
    if (!finished) co_await qCoro(box.data(), &QMessageBox::finished);
    co_return clicked ? int(buttons.indexOf(clicked.data())) : -1;
}

QCoro::Task<std::optional<QString>> PromptSheet::chooseSaveFile(platform::SaveRequest request)
{
    // A window of its own, not attached to the sheet that asked; the event loop keeps running.
    QPointer<QFileDialog> dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    // The process's working folder means nothing to the user.
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(request.proposedName);
    bool finished = false;
    std::optional<QString> chosen;
    connect(dialog, &QFileDialog::finished, dialog, [&finished, &chosen, dialog](int result) {
        finished = true;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    emit saveDialogShown(dialog);
    if (!finished && dialog) co_await qCoro(dialog.data(), &QFileDialog::finished);
    co_return chosen;
}
