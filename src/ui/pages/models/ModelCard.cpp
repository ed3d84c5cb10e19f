/*
 * Builds one model variant's card and decides which mark it shows. flags() derives four booleans
 * from the page's values, mark() picks at most one mark from them, and setFlags() applies them:
 * the outline, whether clicks count, the dimming, and which of the three title-row widgets is
 * visible. Everything fixed for a variant, such as name, speed, accuracy, size and language, is
 * set once in the constructor; afterwards only setFlags() changes the card.
 */
#include "ui/pages/models/ModelCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "models/ModelCatalogue.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

namespace {

// A small tag pill, used for "Rec" and for the language.
Pill* cardPill(const QString& text, NamedColor colour, QWidget* parent)
{
    auto* pill = new Pill(text, colour, parent);
    pill->setTextStyle(TextStyle::caption2);
    pill->setPadding(4, 2);
    pill->setRadius(3);
    return pill;
}

// A symbol and its text, both secondary: "speedometer Fast".
QWidget* statPill(const QString& icon, const QString& text, QWidget* parent)
{
    auto* pill = new QWidget(parent);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SymbolLabel(icon, 8, NamedColor::secondary, pill), 0, Qt::AlignVCenter);
    row->addWidget(new StyledLabel(text, TextStyle::caption2, NamedColor::secondary, pill), 0,
        Qt::AlignVCenter);
    return pill;
}

} // namespace

ModelCard::Flags ModelCard::flags(WhisperModelVariant variant, WhisperModelVariant selected,
    bool isReady, bool isModelLoading, std::optional<WhisperModelVariant> loaded)
{
    // The values fill isSelected, isLoaded, isLoading and isOtherModelLoading in that order.
    // isLoaded needs isReady, so a loaded variant gets no check while the controller is not ready.
    // During a load the selected card is loading and every other card is other-loading; for
    // example, while small loads, small gets isLoading and base gets isOtherModelLoading.
    return { selected == variant, isReady && loaded == variant,
        isModelLoading && selected == variant, isModelLoading && selected != variant };
}

ModelCard::Mark ModelCard::mark(WhisperModelVariant variant, const Flags& flags)
{
    // Loaded beats loading, which beats recommended, so only one mark ever shows; when a card is
    // both loaded and loading, the check wins over the spinner.
    if (flags.isLoaded) return Mark::loaded;
    if (flags.isLoading) return Mark::loading;
    if (modelIsRecommended(variant)) return Mark::recommended;
    return Mark::none;
}

ModelCard::ModelCard(WhisperModelVariant variant, QWidget* parent)
    : CardButton(Qt::Vertical, parent)
    , m_variant(variant)
{
    // Each card gets an object name of its own from the variant's raw value, so it can be found by
    // name.
    setObjectName(QStringLiteral("modelCard_") + rawValue(variant));
    setAccessibleName(displayName(variant));
    body()->setSpacing(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* titleRow = new QHBoxLayout;
    auto* name
        = new StyledLabel(displayName(variant), TextStyle::subheadline, NamedColor::primary, this);
    name->setObjectName(QStringLiteral("modelName"));
    name->setWeight(QFont::Medium);
    name->setMaximumLines(2);
    titleRow->addWidget(name, 1, Qt::AlignTop);
    m_loadedMark
        = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 13, NamedColor::green, this);
    m_loadedMark->setObjectName(QStringLiteral("loadedMark"));
    m_spinner = new BusySpinner(0.7, this);
    m_spinner->setObjectName(QStringLiteral("loadingMark"));
    m_recommended = cardPill(QStringLiteral("Rec"), NamedColor::orange, this);
    m_recommended->setObjectName(QStringLiteral("recommendedMark"));
    m_recommended->setFillOpacity(0.2);
    titleRow->addWidget(m_loadedMark, 0, Qt::AlignTop);
    titleRow->addWidget(m_spinner, 0, Qt::AlignTop);
    titleRow->addWidget(m_recommended, 0, Qt::AlignTop);
    body()->addLayout(titleRow);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(8);
    stats->addWidget(statPill(QStringLiteral("speedometer"), modelSpeedLabel(variant), this));
    stats->addWidget(statPill(QStringLiteral("star.fill"), modelAccuracyLabel(variant), this));
    stats->addStretch(1);
    body()->addLayout(stats);

    auto* footer = new QHBoxLayout;
    auto* size
        = new StyledLabel(modelSizeLabel(variant), TextStyle::caption, NamedColor::secondary, this);
    size->setObjectName(QStringLiteral("modelSize"));
    footer->addWidget(size);
    footer->addStretch(1);
    // Multilingual variants get a blue "Multi" pill; the others an "EN" pill with a secondary
    // fill.
    if (modelIsMultilingual(variant)) {
        m_language = cardPill(QStringLiteral("Multi"), NamedColor::blue, this);
    } else {
        m_language = cardPill(QStringLiteral("EN"), NamedColor::primary, this);
        m_language->setFillColor(NamedColor::secondary);
    }
    m_language->setObjectName(QStringLiteral("languagePill"));
    footer->addWidget(m_language);
    body()->addLayout(footer);

    // Empty flags: a new card starts unselected, selectable, undimmed and showing only the
    // recommended mark where it applies.
    setFlags({});
}

void ModelCard::setFlags(const Flags& flags)
{
    m_flags = flags;
    setOutline(flags.isSelected ? std::optional(NamedColor::blue) : std::nullopt, 2);
    // No card is selectable during any load, its own included; focus policy, cursor and
    // hitButton() all follow this flag.
    m_selectable = !flags.isLoading && !flags.isOtherModelLoading;
    setFocusPolicy(m_selectable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_selectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The effect only while dimmed: it renders the card through a pixmap of its own.
    if (flags.isOtherModelLoading && !m_dim) {
        m_dim = new QGraphicsOpacityEffect(this);
        m_dim->setOpacity(0.5);
        setGraphicsEffect(m_dim);
    } else if (!flags.isOtherModelLoading && m_dim) {
        setGraphicsEffect(nullptr);
        m_dim = nullptr;
    }
    const Mark shown = currentMark();
    m_loadedMark->setVisible(shown == Mark::loaded);
    m_spinner->setVisible(shown == Mark::loading);
    m_recommended->setVisible(shown == Mark::recommended);
}

bool ModelCard::hitButton(const QPoint& position) const
{
    // Only mouse presses go through this test; the grid checks isSelectable() again for key
    // presses on a card that kept its focus.
    return m_selectable && CardButton::hitButton(position);
}

double ModelCard::opacity() const
{
    // An undimmed card has no effect at all, so its opacity is reported as 1.0.
    return m_dim ? m_dim->opacity() : 1.0;
}

QString ModelCard::languageText() const
{
    return m_language->text();
}
