/*
 * Presents the add-word sheet, starting with an empty word, no sounds-like value and the Other
 * category. On confirm it passes the trimmed word, the sounds-like value and the category to the
 * callback.
 */
#include "ui/pages/vocabulary/AddDictionaryWordSheet.h"

#include <QLineEdit>

#include "desktop/LinuxWording.h"
#include "ui/kit/InputText.h"

AddDictionaryWordSheet::AddDictionaryWordSheet(OnSave onSave, QWidget* parent)
    : DictionaryWordSheet({ tr("Add to Vocabulary"), tr("Auto-correct a misheard word"),
                              tr("Word or phrase"), LinuxWording::text(u"e.g., MacBook"),
                              tr("e.g., TensorFlow"), tr("Add to Vocabulary"), QSize(400, 380) },
        parent)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("addDictionaryWordSheet"));
    setInitialValues(QString(), QString(), WordCategory::other, false);
}

void AddDictionaryWordSheet::confirm()
{
    // Without a callback, confirming does nothing.
    if (m_onSave) m_onSave(trimSpaces(wordField()->text()), soundsLikeToSave(), category());
}
