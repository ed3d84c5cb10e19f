#pragma once

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// A user's answer to an alert or a save dialog, given a moment after it shows: by then the
// code that opened it is waiting for the answer, as it is when a person reads the question
// first. Each function returns at once; the answer comes from a timer.
namespace lateanswer {

// Many turns of the event loop: whatever the opener does right after showing has happened.
constexpr int kDelayMs = 80;

inline void later(QWidget* dialog, std::function<void(QWidget*)> act)
{
    QPointer<QWidget> guard(dialog);
    QTimer::singleShot(kDelayMs, [guard, act = std::move(act)] {
        if (guard) act(guard);
    });
}

inline QAbstractButton* buttonTitled(QWidget* alert, const QString& title)
{
    for (auto* button : alert->findChildren<QAbstractButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

// Clicks the alert's button titled `title` with the mouse.
inline void click(QWidget* alert, const QString& title)
{
    later(alert, [title](QWidget* box) {
        if (auto* button = buttonTitled(box, title))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            qWarning() << "no button titled" << title;
    });
}

// Presses `key` where the keyboard focus is in the dialog.
inline void press(QWidget* dialog, Qt::Key key)
{
    later(dialog, [key](QWidget* box) {
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, key);
    });
}

// Closes the dialog's window, as its title bar's close button does.
inline void closeWindow(QWidget* dialog)
{
    later(dialog, [](QWidget* box) { box->close(); });
}

// Answers "replace it?" with Yes if the save dialog asks.
inline void confirmReplaceIfAsked()
{
    QTimer::singleShot(kDelayMs, [] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question) return;
        if (auto* yes = question->button(QMessageBox::Yes)) QTest::mouseClick(yes, Qt::LeftButton);
    });
}

// Types `name` (a file name or a whole path) into the save dialog's name field and clicks its
// Save button; a "replace it?" question that follows is answered Yes. A dialog still setting
// itself up (a slow machine) may rewrite the field while the keys arrive: as a user would, the
// name is typed again a moment later until the field shows it.
inline void typeAndSave(QPointer<QWidget> dialog, const QString& name, int triesLeft)
{
    if (!dialog) return;
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!field || !buttons) {
        qWarning() << "the save dialog has no name field or buttons";
        return;
    }
    // Keys go to the field whether or not it has the focus, but the dialog reads a field
    // without the focus as one to fill from the folder view: a user types into the dialog once
    // its window is active, and so does the test (a busy window manager takes a while).
    if (!dialog->isActiveWindow() && triesLeft > 0) {
        dialog->activateWindow();
        QTimer::singleShot(
            kDelayMs, [dialog, name, triesLeft] { typeAndSave(dialog, name, triesLeft - 1); });
        return;
    }
    // The name field's completion list would open over the dialog at its own pace and take
    // the click meant for Save; a user closes it first, the test goes without it.
    field->setCompleter(nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, name);
    if (field->text() != name && triesLeft > 0) {
        QTimer::singleShot(
            kDelayMs, [dialog, name, triesLeft] { typeAndSave(dialog, name, triesLeft - 1); });
        return;
    }
    for (auto* button : buttons->buttons()) {
        if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole) continue;
        confirmReplaceIfAsked();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    qWarning() << "the save dialog has no Save button";
}

inline void saveAs(QWidget* dialog, const QString& name)
{
    later(dialog, [name](QWidget* box) { typeAndSave(box, name, 100); });
}

} // namespace lateanswer
