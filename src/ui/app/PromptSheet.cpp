#include "ui/app/PromptSheet.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <QCoroSignal>

namespace {

// A dialog lives until its answer has been taken. QCoro resumes the waiting coroutine through
// a queued call addressed to the dialog: a dialog that deleted itself on closing would take
// that call, and with it the answer, along.
struct DisposeLater
{
    void operator()(QWidget* dialog) const
    {
        dialog->disconnect();
        dialog->hide();
        dialog->deleteLater();
    }
};
template <typename Dialog> using Held = std::unique_ptr<Dialog, DisposeLater>;

// A box as narrow as its buttons (209 px for signing out) crams a short question: alerts are
// at least this wide, like the desktop's own.
constexpr int kAlertMinimumWidth = 400;

} // namespace

QCoro::Task<int> PromptSheet::showAlert(platform::Alert alert)
{
    Held<QMessageBox> box(new QMessageBox());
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
    const int cancel = alert.cancelButton >= 0 && alert.cancelButton < alert.buttons.size()
        ? alert.cancelButton
        : -1;
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.append(box->addButton(
            alert.buttons.at(i), i == cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    if (!buttons.isEmpty()) box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (cancel >= 0) box->setEscapeButton(buttons.at(cancel));

    // Taken as the box finishes: the button pressed, else (Escape, the window closed) the
    // cancel button.
    std::optional<int> answer;
    QMessageBox* shownBox = box.get();
    connect(shownBox, &QMessageBox::finished, shownBox, [&answer, &buttons, shownBox, cancel] {
        const auto index = buttons.indexOf(shownBox->clickedButton());
        answer = index >= 0 ? int(index) : cancel;
    });
    // The box sizes itself from its layout's minimum width on showing; the layout is complete
    // only now.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(
            new QSpacerItem(kAlertMinimumWidth, 0), grid->rowCount(), 0, 1, grid->columnCount());
    box->show();
    box->raise();
    box->activateWindow();
    emit shown(shownBox);
    if (!answer) co_await qCoro(shownBox, &QMessageBox::finished);
    co_return answer.value_or(cancel);
}

QCoro::Task<std::optional<QString>> PromptSheet::chooseSaveFile(platform::SaveRequest request)
{
    // A window of its own, not attached to the sheet that asked; the event loop keeps running.
    Held<QFileDialog> dialog(new QFileDialog());
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The process's working folder means nothing to the user.
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(request.proposedName);
    bool finished = false;
    std::optional<QString> chosen;
    QFileDialog* shownDialog = dialog.get();
    connect(shownDialog, &QFileDialog::finished, shownDialog,
        [&finished, &chosen, shownDialog](int result) {
            finished = true;
            if (result == QDialog::Accepted && !shownDialog->selectedFiles().isEmpty())
                chosen = shownDialog->selectedFiles().constFirst();
        });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    emit saveDialogShown(shownDialog);
    if (!finished) co_await qCoro(shownDialog, &QFileDialog::finished);
    co_return chosen;
}
