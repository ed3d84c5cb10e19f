#pragma once

#include <functional>

#include "ui/pages/vocabulary/DictionaryWordSheet.h"

// "Edit Word": changes the word, sound-alike and category of an entry; its identity, switch
// and use count stay.
class EditDictionaryWordSheet : public DictionaryWordSheet
{
    Q_OBJECT
public:
    using OnSave = std::function<void(const DictionaryWord& changed)>;

    EditDictionaryWordSheet(const DictionaryWord& entry, OnSave onSave, QWidget* parent = nullptr);

    const DictionaryWord& entry() const { return m_entry; }

protected:
    void confirm() override;

private:
    DictionaryWord m_entry;
    OnSave m_onSave;
};
