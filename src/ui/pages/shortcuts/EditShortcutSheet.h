#pragma once

#include <functional>

#include "dictation/QuickPhrase.h"
#include "ui/pages/shortcuts/ShortcutSheet.h"

// "Edit Shortcut": changes the trigger and the expansion; identity, switch, category and use
// count stay.
class EditShortcutSheet : public ShortcutSheet
{
    Q_OBJECT
public:
    using OnSave = std::function<void(const QuickPhrase& changed)>;

    EditShortcutSheet(const QuickPhrase& phrase, OnSave onSave, QWidget* parent = nullptr);

    const QuickPhrase& phrase() const { return m_phrase; }

protected:
    void confirm() override;

private:
    QuickPhrase m_phrase;
    OnSave m_onSave;
};
