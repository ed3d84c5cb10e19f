/*
 * Fills the shared form from an existing QuickPhrase. On confirm it copies that phrase, replaces
 * only trigger and replacement with the trimmed values, and passes the copy to the callback.
 */
#include "ui/pages/shortcuts/EditShortcutSheet.h"

EditShortcutSheet::EditShortcutSheet(const QuickPhrase& phrase, OnSave onSave, QWidget* parent)
    : ShortcutSheet(tr("Edit Shortcut"), tr("Save Changes"), QSize(450, 350), false, parent)
    , m_phrase(phrase)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("editShortcutSheet"));
    setInitialValues(phrase.trigger, phrase.replacement);
}

void EditShortcutSheet::confirm()
{
    QuickPhrase changed = m_phrase;
    changed.trigger = trimmedTrigger();
    changed.replacement = trimmedExpansion();
    if (m_onSave) m_onSave(changed);
}
