#pragma once

#include <QList>
#include <QWidget>

#include "settings/SettingsEnums.h"

class OutputStyleCard;
class ToggleSettingRow;
class UserSettings;

// The Output Format page: one card per writing style and three text-processing switches,
// all bound straight to the settings; every click saves them.
class StyleView : public QWidget
{
    Q_OBJECT
public:
    explicit StyleView(UserSettings& settings, QWidget* parent = nullptr);

    bool isSelected(WritingStyle style) const;
    void selectStyle(WritingStyle style);

    QList<OutputStyleCard*> styleCards() const { return m_cards; }
    ToggleSettingRow* capitalizeRow() const { return m_capitalize; }
    ToggleSettingRow* fillersRow() const { return m_fillers; }
    ToggleSettingRow* grammarRow() const { return m_grammar; }

private:
    void refresh();

    UserSettings& m_settings;
    QList<OutputStyleCard*> m_cards;
    ToggleSettingRow* m_capitalize;
    ToggleSettingRow* m_fillers;
    ToggleSettingRow* m_grammar;
};
