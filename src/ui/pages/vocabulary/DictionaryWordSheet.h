#pragma once

#include <optional>

#include "dictation/DictionaryWord.h"
#include "ui/kit/EditorSheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class StyledLabel;

// The form both vocabulary sheets share: the correction switch, the sound-alike (only while
// it is on), the word and the category. An entry is a correction exactly when it keeps a
// sound-alike, which it does only with the switch on and a sound-alike that is not blank.
class DictionaryWordSheet : public EditorSheet
{
    Q_OBJECT
public:
    QCheckBox* correctionToggle() const { return m_correction; }
    QLineEdit* soundsLikeField() const { return m_soundsLike; }
    QWidget* soundsLikeGroup() const { return m_soundsLikeGroup; }
    QLineEdit* wordField() const { return m_word; }
    StyledLabel* wordCaption() const { return m_wordCaption; }
    QComboBox* categoryPicker() const { return m_category; }

    WordCategory category() const;
    // The sound-alike to save: trimmed, none when the switch is off or it is blank.
    std::optional<QString> soundsLikeToSave() const;

protected:
    struct Texts
    {
        QString title;
        QString toggle;
        QString plainCaption;
        QString correctionPlaceholder;
        QString plainPlaceholder;
        QString confirm;
        QSize size;
    };
    DictionaryWordSheet(const Texts& texts, QWidget* parent);
    void setInitialValues(
        const QString& word, const QString& soundsLike, WordCategory category, bool isCorrection);

private:
    void refreshForm();

    Texts m_texts;
    QCheckBox* m_correction;
    QWidget* m_soundsLikeGroup;
    QLineEdit* m_soundsLike;
    StyledLabel* m_wordCaption;
    QLineEdit* m_word;
    QComboBox* m_category;
};
