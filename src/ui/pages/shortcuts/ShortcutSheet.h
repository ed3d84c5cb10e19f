#pragma once

#include "ui/kit/EditorSheet.h"

class QLineEdit;
class QPlainTextEdit;

// The form both text shortcut sheets share: the trigger phrase and the multi-line expansion.
// Valid when neither is blank once spaces and tabs are trimmed (line breaks count).
class ShortcutSheet : public EditorSheet
{
    Q_OBJECT
public:
    QLineEdit* triggerField() const { return m_trigger; }
    QPlainTextEdit* expansionField() const { return m_expansion; }
    QString trimmedTrigger() const;
    // Trimmed as typed; an expansion left as it was stays exactly as stored.
    QString trimmedExpansion() const;

protected:
    ShortcutSheet(
        const QString& title, const QString& confirm, QSize size, bool withHelp, QWidget* parent);
    void setInitialValues(const QString& trigger, const QString& expansion);
    // Runs after every keystroke, once the validity is current.
    virtual void inputChanged() { }
    // The expansion as the editor holds it, no-break spaces included.
    QString shownExpansion() const;

private:
    void refreshValidity();

    QLineEdit* m_trigger;
    QPlainTextEdit* m_expansion;
    QString m_initialExpansion;
    QString m_initialShown;
};
