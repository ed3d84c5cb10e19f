#include "ui/pages/vocabulary/EditDictionaryWordSheet.h"

#include <QLineEdit>

#include "ui/kit/InputText.h"

EditDictionaryWordSheet::EditDictionaryWordSheet(
    const DictionaryWord& entry, OnSave onSave, QWidget* parent)
    : DictionaryWordSheet({ tr("Edit Word"), tr("Auto-correction"), tr("Word"), QString(),
                              QString(), tr("Save Changes"), QSize(400, 350) },
        parent)
    , m_entry(entry)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("editDictionaryWordSheet"));
    setInitialValues(
        entry.word, entry.soundsLike.value_or(QString()), entry.category, entry.isCorrection);
}

void EditDictionaryWordSheet::confirm()
{
    DictionaryWord changed = m_entry;
    changed.word = trimSpaces(wordField()->text());
    changed.soundsLike = soundsLikeToSave();
    changed.isCorrection = changed.soundsLike.has_value();
    changed.category = category();
    if (m_onSave) m_onSave(changed);
}
