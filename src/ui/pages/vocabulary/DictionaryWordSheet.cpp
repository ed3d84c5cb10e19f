#include "ui/pages/vocabulary/DictionaryWordSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "ui/kit/InputText.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/pages/vocabulary/WordCategoryText.h"

namespace {

QVBoxLayout* group()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    return column;
}

} // namespace

DictionaryWordSheet::DictionaryWordSheet(const Texts& texts, QWidget* parent)
    : EditorSheet(texts.title, texts.confirm, texts.size, parent)
    , m_texts(texts)
    , m_correction(new QCheckBox(texts.toggle, this))
    , m_soundsLikeGroup(new QWidget(this))
    , m_soundsLike(lineField(QStringLiteral("soundsLikeField"), m_soundsLikeGroup))
    , m_wordCaption(caption(QString(), this))
    , m_word(lineField(QStringLiteral("wordField"), this))
    , m_category(new QComboBox(this))
{
    m_correction->setObjectName(QStringLiteral("correctionToggle"));
    m_correction->setFont(textStyleFont(TextStyle::subheadline));
    form()->addWidget(m_correction);

    auto* soundsLike = group();
    soundsLike->setContentsMargins(0, 0, 0, 0);
    soundsLike->addWidget(caption(tr("When Quillmar hears..."), m_soundsLikeGroup));
    m_soundsLike->setPlaceholderText(LinuxWording::text(u"e.g., mackbook"));
    soundsLike->addWidget(m_soundsLike);
    m_soundsLikeGroup->setLayout(soundsLike);
    form()->addWidget(m_soundsLikeGroup);

    auto* word = group();
    word->addWidget(m_wordCaption);
    word->addWidget(m_word);
    form()->addLayout(word);

    auto* category = group();
    category->addWidget(caption(tr("Category"), this));
    m_category->setObjectName(QStringLiteral("categoryPicker"));
    m_category->setAccessibleName(tr("Category"));
    const QColor iconColour = Theme::color(NamedColor::primary, palette());
    for (const auto& [value, raw] : EnumCases<WordCategory>::table)
        m_category->addItem(ui::symbol(wordcategory::icon(value), iconColour),
            wordcategory::displayName(value), QVariant::fromValue(value));
    category->addWidget(m_category, 0, Qt::AlignLeft);
    form()->addLayout(category);

    connect(m_correction, &QCheckBox::toggled, this, &DictionaryWordSheet::refreshForm);
    connect(m_word, &QLineEdit::textChanged, this, &DictionaryWordSheet::refreshForm);
    refreshForm();
}

void DictionaryWordSheet::setInitialValues(
    const QString& word, const QString& soundsLike, WordCategory category, bool isCorrection)
{
    m_word->setText(word);
    m_soundsLike->setText(soundsLike);
    m_category->setCurrentIndex(m_category->findData(QVariant::fromValue(category)));
    m_correction->setChecked(isCorrection);
    refreshForm();
}

WordCategory DictionaryWordSheet::category() const
{
    return m_category->currentData().value<WordCategory>();
}

std::optional<QString> DictionaryWordSheet::soundsLikeToSave() const
{
    if (!m_correction->isChecked()) return std::nullopt;
    const QString heard = trimSpaces(m_soundsLike->text());
    if (heard.isEmpty()) return std::nullopt;
    return heard;
}

void DictionaryWordSheet::refreshForm()
{
    const bool correction = m_correction->isChecked();
    m_soundsLikeGroup->setVisible(correction);
    m_wordCaption->setText(correction ? tr("Replace with...") : m_texts.plainCaption);
    m_word->setPlaceholderText(
        correction ? m_texts.correctionPlaceholder : m_texts.plainPlaceholder);
    setValid(!trimSpaces(m_word->text()).isEmpty());
}
