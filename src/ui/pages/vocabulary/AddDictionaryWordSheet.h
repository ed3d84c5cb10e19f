#pragma once

#include <functional>

#include "ui/pages/vocabulary/DictionaryWordSheet.h"

// "Add to Vocabulary": a new entry, a plain word in "Other" unless the user says otherwise.
class AddDictionaryWordSheet : public DictionaryWordSheet
{
    Q_OBJECT
public:
    using OnSave = std::function<void(
        const QString& word, const std::optional<QString>& soundsLike, WordCategory category)>;

    explicit AddDictionaryWordSheet(OnSave onSave, QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    OnSave m_onSave;
};
