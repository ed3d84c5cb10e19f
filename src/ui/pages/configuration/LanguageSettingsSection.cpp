/*
 * Builds the Language section: a picker over every transcription language, a translate-to-English
 * switch with a note, and a hint below the card. User edits go straight to UserSettings. The
 * settings' change signals call refresh, which writes the stored values back into the widgets with
 * their signals blocked. refresh also works out the translate row's state from whether the chosen
 * language is English.
 */
#include "ui/pages/configuration/LanguageSettingsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ShortcutRow.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

namespace {

// A caption with its symbol before it, both in one colour, 6 apart.
QWidget* captionLine(const QString& symbol, const QString& text, NamedColor colour, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(symbol, 10, colour, line), 0, Qt::AlignVCenter);
    auto* label = new StyledLabel(text, TextStyle::caption, colour, line);
    label->setMaximumLines(2);
    row->addWidget(label, 1, Qt::AlignVCenter);
    return line;
}

} // namespace

LanguageSettingsSection::LanguageSettingsSection(UserSettings& settings, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Language"), QStringLiteral("globe"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("languageSettingsSection"));
    m_picker = new QComboBox(card());
    m_picker->setObjectName(QStringLiteral("languagePicker"));
    m_picker->setFixedWidth(150);
    m_picker->setAccessibleName(QStringLiteral("Transcription Language"));
    // Each item carries its language as data, so refresh finds the stored value with findData, not
    // by its position.
    for (const TranscriptionLanguage language : allCases<TranscriptionLanguage>())
        m_picker->addItem(displayName(language), QVariant::fromValue(language));
    cardColumn()->addWidget(new ShortcutRow(QStringLiteral("Transcription Language"),
        QStringLiteral("Language spoken in your recordings"), m_picker, card()));
    cardColumn()->addWidget(new Divider(card()));

    m_translate = new QCheckBox(card());
    m_translate->setObjectName(QStringLiteral("translateToggle"));
    m_translate->setAccessibleName(QStringLiteral("Translate to English"));
    setOnCard(m_translate);
    m_translateRow = new ShortcutRow(QStringLiteral("Translate to English"),
        QStringLiteral("Automatically translate non-English speech to English"), m_translate,
        card());
    m_translateRow->setObjectName(QStringLiteral("translateRow"));
    // The effect is owned by the row; refresh turns it on only to dim the row.
    m_dim = new QGraphicsOpacityEffect(m_translateRow);
    m_translateRow->setGraphicsEffect(m_dim);
    cardColumn()->addWidget(m_translateRow);

    m_note = captionLine(QStringLiteral("info.circle"),
        QStringLiteral("Speech will be transcribed and translated to English in one step"),
        NamedColor::blue, card());
    m_note->setObjectName(QStringLiteral("translationNote"));
    m_note->setContentsMargins(0, 4, 0, 0);
    cardColumn()->addWidget(m_note);

    m_hint = captionLine(QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("Use a multilingual model (not English-only) for non-English languages"),
        NamedColor::secondary, this);
    m_hint->setObjectName(QStringLiteral("multilingualHint"));
    addBelowCard(m_hint, {});

    // activated fires only for a user's choice and not for setCurrentIndex, so refresh reloading
    // the picker does not write the setting back.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_settings.setTranscriptionLanguage(
            m_picker->itemData(index).value<TranscriptionLanguage>());
    });
    // toggled fires for programmatic changes too, which is why refresh blocks this switch's
    // signals.
    connect(m_translate, &QCheckBox::toggled, this,
        [this](bool on) { m_settings.setTranslateToEnglish(on); });
    connect(&m_settings, &UserSettings::transcriptionLanguageChanged, this,
        &LanguageSettingsSection::refresh);
    connect(&m_settings, &UserSettings::translateToEnglishChanged, this,
        &LanguageSettingsSection::refresh);
    refresh();
}

// Reports 1.0 while the effect is off, since a disabled effect leaves the row undimmed.
double LanguageSettingsSection::translateRowOpacity() const
{
    return m_dim->isEnabled() ? m_dim->opacity() : 1.0;
}

void LanguageSettingsSection::refresh()
{
    const TranscriptionLanguage language = m_settings.transcriptionLanguage();
    // A language counts as English only when its raw value is "en".
    const bool english = rawValue(language) == QLatin1String("en");
    {
        // Signals are blocked so that putting the stored values back does not store them again.
        const QSignalBlocker blockPicker(m_picker);
        // findData gives -1 for a language missing from the picker, which leaves no item selected.
        m_picker->setCurrentIndex(m_picker->findData(QVariant::fromValue(language)));
        const QSignalBlocker blockToggle(m_translate);
        m_translate->setChecked(m_settings.translateToEnglish());
    }
    // English speech needs no translation; a stored choice stays stored and shown.
    m_translateRow->setEnabled(!english);
    // For English the row is disabled and drawn at 0.5 opacity; for any other language it is
    // enabled and the effect is switched off.
    m_dim->setEnabled(english);
    m_dim->setOpacity(english ? 0.5 : 1.0);
    // The note shows only while translation is stored as on and the language is not English.
    m_note->setVisible(m_settings.translateToEnglish() && !english);
}
