#pragma once

#include "ui/pages/configuration/ConfigurationSection.h"

class QCheckBox;
class QComboBox;
class QGraphicsOpacityEffect;
class ShortcutRow;
class UserSettings;

// "Language": the transcription language, the switch to translate into English (off limits
// while English is chosen, dimmed but showing what is stored) with its note, and the hint
// that other languages need a multilingual model.
class LanguageSettingsSection : public ConfigurationSection
{
    Q_OBJECT
public:
    explicit LanguageSettingsSection(UserSettings& settings, QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return m_picker; }
    QCheckBox* translateToggle() const { return m_translate; }
    ShortcutRow* translateRow() const { return m_translateRow; }
    double translateRowOpacity() const;
    QWidget* translationNote() const { return m_note; }
    QWidget* multilingualHint() const { return m_hint; }

private:
    void refresh();

    UserSettings& m_settings;
    QComboBox* m_picker;
    QCheckBox* m_translate;
    ShortcutRow* m_translateRow;
    QGraphicsOpacityEffect* m_dim;
    QWidget* m_note;
    QWidget* m_hint;
};
